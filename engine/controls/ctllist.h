// The list control: a table of rows and columns inside one frame. Every cell
// is an item with coded text, a row of image-list cells, a block of caller
// data and a parameter word; the list copies everything it is given and owns
// its items until the row is deleted or cleared or the list destroyed (each
// freed row is announced first with notify 7). Child 0 is the vertical scroll
// bar. The list draws only its items: borders and row spacing (message 78),
// the text colours (messages 89 to 91) and the selection highlight (a paint
// request of kind 1 on layer 4) are asked of its own class stack, so a skin
// stacked above CtlListProc decides the look. Indices and record pointers
// handed in are the caller's invariants and assert; everything runs on the
// interactive thread, and the notifications may re-enter the list.
#pragma once

#include "engine/controls/ctl.h"
#include "engine/frame/framecontent.h"
#include "engine/frame/frameimagelist.h"

constexpr u32 CTL_LIST_STYLE_HEADER = 0x2000;
constexpr u32 CTL_LIST_STYLE_SCROLL_LEFT = 0x4000;
constexpr u32 CTL_LIST_STYLE_NO_SELECT = 0x8000;
constexpr u32 CTL_LIST_STYLE_ORIGIN_BOTTOM = 0x10000;
constexpr u32 CTL_LIST_STYLE_OWNER_DRAW = 0x20000;
constexpr u32 CTL_LIST_STYLE_SCROLL_ALWAYS = 0x40000;

constexpr u32 CTL_LIST_INDEX_HEADER = 0;
constexpr u32 CTL_LIST_ITEM_UNSELECTABLE = 0x1;
constexpr u32 CTL_LIST_ITEM_TEXT_LAYOUT = 0x2;  // lays the text out with layout flag 0x10

// CtlListItem::fieldMask.
constexpr u32 FIELD_DATA = 0x01;
constexpr u32 FIELD_FLAGS = 0x02;
constexpr u32 FIELD_IMAGES = 0x04;
constexpr u32 FIELD_INDEX = 0x08;
constexpr u32 FIELD_PARAM = 0x10;
constexpr u32 FIELD_TEXT = 0x20;
constexpr u32 FIELD_COLOR = 0x40;

// Control messages.
constexpr u32 CTL_LIST_MSG_INSERT = 70;        // msg: CtlListItem[columns]
constexpr u32 CTL_LIST_MSG_CLEAR = 71;
constexpr u32 CTL_LIST_MSG_DELETE = 72;        // msg value: row or -1 (the selection)
constexpr u32 CTL_LIST_MSG_REMEASURE = 73;     // msg: s32[2] {row or -1, column or -1}
constexpr u32 CTL_LIST_MSG_FIND = 74;          // msg: CtlListItem template; index set
constexpr u32 CTL_LIST_MSG_HIT_TEST = 75;      // msg: CtlListHit
constexpr u32 CTL_LIST_MSG_GET_ITEM = 76;      // msg: CtlListItem
constexpr u32 CTL_LIST_MSG_GET_COUNT = 77;     // param: u32*
constexpr u32 CTL_LIST_MSG_METRICS = 78;       // param: CtlListMetrics* (a skin answers)
constexpr u32 CTL_LIST_MSG_GET_TOP = 79;       // param: u32*
constexpr u32 CTL_LIST_MSG_GET_SELECTION = 80; // param: u32*
constexpr u32 CTL_LIST_MSG_ACTIVATE = 81;      // msg: CtlListPoint
constexpr u32 CTL_LIST_MSG_MOVE = 82;          // msg: u32[2] {srcIndex, dstIndex}
constexpr u32 CTL_LIST_MSG_CONTEXT = 83;       // msg: CtlListPoint
constexpr u32 CTL_LIST_MSG_SET_IMAGES = 84;    // msg: HFrameImageList or null
constexpr u32 CTL_LIST_MSG_SET_ITEM = 85;      // msg: CtlListItem
constexpr u32 CTL_LIST_MSG_SET_TOP = 86;       // msg value: row
constexpr u32 CTL_LIST_MSG_SCROLL_CLASS = 87;  // msg: FrameProc
constexpr u32 CTL_LIST_MSG_SELECT = 88;        // msg value: row or -1, no notify
constexpr u32 CTL_LIST_MSG_TEXT = 89;          // msg: FrameTextLayoutRecord
constexpr u32 CTL_LIST_MSG_TEXT_UNSELECTABLE = 90;
constexpr u32 CTL_LIST_MSG_TEXT_SELECTED = 91;

// Notifications.
constexpr u32 CTL_LIST_NOTIFY_DOUBLE_CLICK = 6;  // CtlListNotifyPoint*
constexpr u32 CTL_LIST_NOTIFY_FREE_ROW = 7;      // value: row
constexpr u32 CTL_LIST_NOTIFY_PRESS = 8;         // CtlListNotifyPress*
constexpr u32 CTL_LIST_NOTIFY_DRAW_ITEM = 9;     // CtlListNotifyDraw*
constexpr u32 CTL_LIST_NOTIFY_ACTIVATE = 10;     // CtlListNotifyRow*
constexpr u32 CTL_LIST_NOTIFY_MEASURE_ITEM = 11; // CtlListNotifyMeasure*
constexpr u32 CTL_LIST_NOTIFY_DRAG_END = 12;     // CtlListNotifyDrag*, 12 to 15
constexpr u32 CTL_LIST_NOTIFY_DRAG_MOVE = 13;
constexpr u32 CTL_LIST_NOTIFY_DROP = 14;
constexpr u32 CTL_LIST_NOTIFY_DRAG_OVER = 15;
constexpr u32 CTL_LIST_NOTIFY_CONTEXT = 16;      // CtlListNotifyRow*
constexpr u32 CTL_LIST_NOTIFY_SELECTION = 17;    // value: the selection
constexpr u32 CTL_LIST_NOTIFY_ENTER = 18;        // CtlListNotifyHover*
constexpr u32 CTL_LIST_NOTIFY_LEAVE = 19;

// Paint kind of the selection highlight (layer 4) and the default text.
constexpr u32 CTL_LIST_PAINT_SELECTION = 1;
constexpr u32 CTL_LIST_LAYER_SELECTION = 4;
constexpr u32 CTL_LIST_LAYER_ITEMS = 6;
constexpr u32 CTL_LIST_COLOR_PLACEHOLDER = 0xFF000000;

struct CtlListItem {
  u32 fieldMask;
  u32 dataBytes;
  const void* data;
  u32 flags;
  u32 imageCount;
  const u32* images;
  u32 index;
  u32 column;
  u32 param;
  u32 textChars;
  char16_t* text;  // coded text when writing, buffer when reading
  u32 color;
  u32 textFlags;
};

struct CtlListCreate {
  u32 columns;
  const float* widths;  // columns - 1 fractions of the inner width
  const CtlListItem* headerItems;
};

struct CtlListMetrics {
  FrameProc scrollClass;
  float leftBorder;
  float bottomBorder;
  float rightBorder;
  float topBorder;
  float rowSpacing;
  float columnSpacing;
};

struct CtlListHit {
  float x;
  float y;
  s32 row;
  s32 column;
};

struct CtlListPoint {
  s32 row;
  u32 unused;
  float x;
  float y;
};

struct CtlListNotifyPoint {
  s32 row;
  s32 column;
  float x;
  float y;
};
using CtlListNotifyRow = CtlListNotifyPoint;  // column not set

struct CtlListNotifyPress {
  s32 row;
  s32 column;
  u32 param;
  float x, y;
  float itemX, itemY;
  float itemWidth, itemHeight;
  u32 buttons;
  u32 modifiers;
};

struct CtlListNotifyHover {
  s32 row;
  s32 column;
  u32 param;
  float x, y;
  float itemX, itemY;
};

struct CtlListNotifyDrag {
  s32 row;
  u32 param;
  float x, y;
  float itemX, itemY;
  const FrameDragMsg* drag;
};

struct CtlListNotifyDraw {
  s32 row;
  s32 column;
  float rect[4];
  float itemX, itemY;
  TArray<HGrModel>* models;  // the owner adds models in list coordinates, inside rect
};

struct CtlListNotifyMeasure {
  s32 row;
  s32 column;
  float availWidth;
  float availHeight;
  float* outDims;  // preset to 0, 0
};

u32 CtlListProc(const FrameMsgHeader* hdr, void* msg, void* param);
