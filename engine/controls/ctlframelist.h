// Frame lists: a frame whose items are child frames it creates under
// caller-chosen codes (child ids) and procedures, kept in sibling order,
// optionally sorted by a caller's comparison (a stable merge sort), stacked
// top to bottom when laid out, found by code; the items' notifications go to
// the owner as the list's notify 6. CtlFrameListProc names no base and
// passes nothing on, so a plain list draws nothing. CtlFrameListSelectProc
// adds one selection on top: an item's notify 7 selects it, the items get
// message 71 (selected) and 70 (deselected), the owner notify 8 and 7.
#pragma once

#include "base/rtl/array.h"
#include "engine/controls/ctl.h"

constexpr u32 CTL_FRAMELIST_STYLE_KEEP_HIDDEN = 0x2000;
constexpr u32 CTL_FRAMELIST_STYLE_FIT_WIDTH = 0x4000;
constexpr u32 CTL_FRAMELIST_STYLE_KEEP_SELECTION = 0x8000;
constexpr u32 CTL_FRAMELIST_STYLE_SELECT_FIRST = 0x10000;

// Control messages.
constexpr u32 CTL_FRAMELIST_MSG_CLEAR = 70;
constexpr u32 CTL_FRAMELIST_MSG_ADD = 71;            // msg: CtlFrameListAdd*; param: u32* frame
constexpr u32 CTL_FRAMELIST_MSG_REMOVE = 72;         // msg: code
constexpr u32 CTL_FRAMELIST_MSG_RELATIVE = 73;       // msg: CtlFrameListRelative*
constexpr u32 CTL_FRAMELIST_MSG_RELATIVE_SHOWN = 74; // msg: CtlFrameListRelative*
constexpr u32 CTL_FRAMELIST_MSG_ITEM_FRAME = 75;     // msg: code; param: u32*
constexpr u32 CTL_FRAMELIST_MSG_ITEM_RECT = 76;      // msg: code; param: float[4]
constexpr u32 CTL_FRAMELIST_MSG_IS_EMPTY = 77;       // param: u32*
constexpr u32 CTL_FRAMELIST_MSG_IS_SHOWN = 78;       // msg: code; param: u32*
constexpr u32 CTL_FRAMELIST_MSG_MOVE = 79;           // msg: CtlFrameListMove*
constexpr u32 CTL_FRAMELIST_MSG_SORT = 80;
constexpr u32 CTL_FRAMELIST_MSG_SORT_ITEM = 81;      // msg: code
constexpr u32 CTL_FRAMELIST_MSG_SET_LAYOUT = 82;     // msg: CtlFrameListLayoutFunc
constexpr u32 CTL_FRAMELIST_MSG_SET_MEASURE = 83;    // msg: CtlFrameListMeasureFunc
constexpr u32 CTL_FRAMELIST_MSG_SET_SORT = 84;       // msg: CtlFrameListSortFunc
constexpr u32 CTL_FRAMELIST_MSG_SHOW_ITEM = 85;      // msg: CtlFrameListShow*
constexpr u32 CTL_FRAMELIST_MSG_DESELECT = 86;
constexpr u32 CTL_FRAMELIST_MSG_GET_SELECTION = 87;  // param: CtlFrameListSelection*
constexpr u32 CTL_FRAMELIST_MSG_SELECT = 88;         // msg: code

// Relations.
constexpr u32 CTL_FRAMELIST_AFTER = 0;
constexpr u32 CTL_FRAMELIST_BEFORE = 1;
constexpr u32 CTL_FRAMELIST_FIRST = 2;
constexpr u32 CTL_FRAMELIST_LAST = 3;

// Notifications.
constexpr u32 CTL_FRAMELIST_NOTIFY_ITEM = 6;        // value: const FrameNotifyRecord*
constexpr u32 CTL_FRAMELIST_NOTIFY_DESELECTED = 7;  // value: the code
constexpr u32 CTL_FRAMELIST_NOTIFY_SELECTED = 8;    // value: the code

// Item messages of the selecting list.
constexpr u32 CTL_FRAMELIST_ITEM_DESELECTED = 70;
constexpr u32 CTL_FRAMELIST_ITEM_SELECTED = 71;

// Non-zero when item A must come after item B.
using CtlFrameListSortFunc = u32 (*)(u32 frameA, u32 frameB);
using CtlFrameListLayoutFunc = void (*)(const TArray<u32>& items, const FrameLayoutMsg* layout);
using CtlFrameListMeasureFunc = void (*)(const TArray<u32>& items, const FrameMeasureMsg* measure);

struct CtlFrameListAdd {
  u32 styles;
  u32 code;
  FrameProc proc;
  void* createParam;
};

struct CtlFrameListRelative {
  u32 relation;
  u32 siblingCode;
  u32* outFrame;
  u32* outCode;
};

struct CtlFrameListMove {
  u32 code;
  u32 relation;
  u32 siblingCode;
};

struct CtlFrameListShow {
  u32 code;
  u32 show;
};

struct CtlFrameListSelection {
  u32 hasSelection;
  u32 code;
};

u32 CtlFrameListProc(const FrameMsgHeader* hdr, void* msg, void* param);
u32 CtlFrameListSelectProc(const FrameMsgHeader* hdr, void* msg, void* param);

u32 CtlFrameListAddItem(u32 frameId, u32 styles, u32 code, FrameProc proc, void* createParam);
void CtlFrameListGetRelativeItem(u32 frameId, u32 relation, u32 siblingCode, u32* outFrame,
                                 u32* outCode);
void CtlFrameListGetRelativeShownItem(u32 frameId, u32 relation, u32 siblingCode, u32* outFrame,
                                      u32* outCode);
u32 CtlFrameListGetItemFrameId(u32 listFrame, u32 code);
void CtlFrameListGetItemRect(u32 frameId, u32 code, float outItemRect[4]);
void CtlFrameListMoveItem(u32 frameId, u32 code, u32 relation, u32 siblingCode);
bool CtlFrameListGetSelection(u32 frameId, u32* outSelectedCode);
void CtlFrameListShowItem(u32 frameId, u32 code, bool show);
