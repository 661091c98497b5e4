// The drop list: a closed field showing the selected item of a list of coded
// texts, which opens a list control (child 0) below itself, or above it when
// the list would reach below the screen, to choose another item. Items carry
// a data word, may be unselectable and may be sorted by a caller's function;
// they are chosen by mouse, by the arrow keys and, with CTL_STYLE_TAB_STOP,
// by typing the first letters of an item (the typed letters are forgotten
// one second after the last, on frame timer 0).
//
// Item texts decode asynchronously: an item shows nothing until its text
// arrives. The control owns its items; the open list is rebuilt from them
// each time it opens. Indices given by the caller are its invariants and
// assert. Runs on the interactive thread; notifications may re-enter it.
#pragma once

#include "engine/controls/ctl.h"

constexpr s32 CTL_DROPLIST_INDEX_NULL = -1;
constexpr u32 CTL_DROPLIST_CHILD_LIST = 0;

// Rows of the open list lay their text out on one line.
constexpr u32 CTL_DROPLIST_STYLE_SINGLE_LINE_ROWS = 0x2000;

// Control messages.
constexpr u32 CTL_DROPLIST_MSG_ADD = 70;              // msg: const CtlDropListEntry*
constexpr u32 CTL_DROPLIST_MSG_ADD_DISABLED = 71;     // msg: const CtlDropListEntry*
constexpr u32 CTL_DROPLIST_MSG_CLEAR = 72;
constexpr u32 CTL_DROPLIST_MSG_CLOSE = 73;
constexpr u32 CTL_DROPLIST_MSG_GET_COUNT = 74;        // msg: u32*
constexpr u32 CTL_DROPLIST_MSG_LIST_SETTINGS = 75;    // param: CtlDropListSettings* (a skin answers)
constexpr u32 CTL_DROPLIST_MSG_GET_SELECTION = 76;    // msg: u32*
constexpr u32 CTL_DROPLIST_MSG_GET_TEXT = 77;         // msg: const CtlDropListText*
constexpr u32 CTL_DROPLIST_MSG_GET_DATA = 78;         // msg: CtlDropListData*
constexpr u32 CTL_DROPLIST_MSG_OPEN = 79;
constexpr u32 CTL_DROPLIST_MSG_SET_MAX_HEIGHT = 80;   // msg: const float*
constexpr u32 CTL_DROPLIST_MSG_SELECT = 81;           // msg value: index, -1 the last
constexpr u32 CTL_DROPLIST_MSG_SET_SORT = 82;         // msg: CtlDropListSortFunc or null
constexpr u32 CTL_DROPLIST_MSG_SET_DATA = 83;         // msg: const u32[2] {index or -1, data}
constexpr u32 CTL_DROPLIST_MSG_DRAW_TEXT = 84;        // msg: FrameTextLayoutRecord

// Notifications.
constexpr u32 CTL_DROPLIST_NOTIFY_SELECTION = 6;  // value: the chosen index
constexpr u32 CTL_DROPLIST_NOTIFY_CLOSED = 7;
constexpr u32 CTL_DROPLIST_NOTIFY_OPENED = 8;

// The default look.
constexpr u32 CTL_DROPLIST_COLOR_FIELD = 0xFF202020;
constexpr u32 CTL_DROPLIST_COLOR_BUTTON = 0xFF404040;
constexpr u32 CTL_DROPLIST_COLOR_BUTTON_OPEN = 0xFF8080FF;
constexpr u32 CTL_DROPLIST_COLOR_LIST = 0xFF000000;

// Not 0 when item A belongs after item B.
using CtlDropListSortFunc = u32 (*)(const char16_t* textA, u32 dataA, const char16_t* textB,
                                   u32 dataB);

struct CtlDropListEntry {
  const char16_t* codedText;
  u32 data;
};

struct CtlDropListText {
  u32 index;
  u32 maxChars;
  char16_t* buffer;
};

struct CtlDropListData {
  u32 index;
  u32 data;  // out
};

// Zero-filled by the sender; a skin stacked above the drop list fills it.
struct CtlDropListSettings {
  FrameProc listProc;  // null: the default list
  float xOffset;
  float widthAdjust;
  float offsetBelow;
  float offsetAbove;
};

u32 CtlDropListProc(const FrameMsgHeader* hdr, void* msg, void* param);

void CtlDropListAddEntry(u32 frameId, const char16_t* codedText, u32 data);
void CtlDropListAddDisabledEntry(u32 frameId, const char16_t* codedText, u32 data);
void CtlDropListGetItemText(u32 frameId, u32 index, u32 maxChars, char16_t* buffer);
u32 CtlDropListGetItemData(u32 frameId, u32 index);
bool CtlDropListIsOpen(u32 frameId);
