// The drop menu: a button that opens a pop-up list of entries below it.
// The owner fills the list each time it opens (notify 6, then control
// messages 70 to 72) and hears which entry was chosen (notify 7 with the
// entry's data word). The click that closes the list never reopens it in
// the same frame. Entries are UiCtlDropMenuEntryProc unless the owner
// names another procedure; separators are the divider (uictldivider.h).
#pragma once

#include "engine/frame/frame.h"

struct UiDropMenuParams {
  FrameProc buttonProc;
  void* buttonCreateParam;
};
// The record of control messages 70 and 71.
struct UiDropMenuEntry {
  unsigned_ptr data;  // the entry frame's data word, told back when chosen
  FrameProc proc;     // null: UiCtlDropMenuEntryProc
  void* createParam;
};
// Create parameter of a menu entry.
struct UiDropMenuEntryParams {
  FrameProc iconProc;  // null: no icon
  void* iconCreateParam;
  const char16_t* label;  // coded; null: no label
};

constexpr u32 UI_DROP_MENU_CHILD_BUTTON = 0;
constexpr u32 UI_DROP_MENU_CHILD_LIST = 1;
constexpr u32 UI_DROP_MENU_BUTTON_STYLES = 0x80;
constexpr u32 UI_DROP_MENU_LIST_STYLES = 0x4028;
// Control messages: 70 and 71 msg UiDropMenuEntry* (enabled, disabled);
// 72 param the separator's procedure or null; 73 param u32* the button's
// frame id; 74 refill an open list; 75 msg a value for the button's 71.
constexpr u32 UI_DROP_MENU_MSG_ADD = 70;
constexpr u32 UI_DROP_MENU_MSG_ADD_DISABLED = 71;
constexpr u32 UI_DROP_MENU_MSG_ADD_SEPARATOR = 72;
constexpr u32 UI_DROP_MENU_MSG_GET_BUTTON = 73;
constexpr u32 UI_DROP_MENU_MSG_REFILL = 74;
constexpr u32 UI_DROP_MENU_MSG_BUTTON_VALUE = 75;
// The button's own messages: 72 lets it go up; 71 the value of 75.
constexpr u32 UI_DROP_MENU_BUTTON_MSG_RELEASE = 72;
constexpr u32 UI_DROP_MENU_BUTTON_MSG_VALUE = 71;
constexpr u32 UI_DROP_MENU_NOTIFY_FILL = 6;
constexpr u32 UI_DROP_MENU_NOTIFY_CHOSEN = 7;

// Entry colours.
constexpr u32 UI_DROP_MENU_COLOR = 0xFFF0F0F0;
constexpr u32 UI_DROP_MENU_COLOR_HOVER = 0xFFFFEAB8;
constexpr u32 UI_DROP_MENU_COLOR_DISABLED = 0xFFA0A0A0;
constexpr u32 UI_DROP_MENU_ENTRY_ICON = 0;
constexpr u32 UI_DROP_MENU_ENTRY_LABEL = 1;

u32 UiCtlDropMenuProc(const FrameMsgHeader* hdr, void* msg, void* param);
u32 UiCtlDropMenuEntryProc(const FrameMsgHeader* hdr, void* msg, void* param);
// The label colour an entry shows now, 0 for a frame that is none.
u32 UiCtlDropMenuEntryColor(u32 entry);
