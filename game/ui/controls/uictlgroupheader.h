// The group header: the expand button ("CheckOpen", child 0) and the
// group's name ("TxtName", child 1, a text button) on one line, laid out by
// the form "UiCtlGroupHeader". Create it with a pointer to the name's coded
// text as the create parameter. The parent hears notify 6 with value 1 when
// the group opens and 0 when it closes, and notify 7 with the decode id when
// the name's text is ready. A press of the left button on the name clicks
// the expand button.
#pragma once

#include "engine/frame/frame.h"

constexpr u32 UI_GROUP_HEADER_STYLE_FIXED = 0x1000;     // cannot be collapsed
constexpr u32 UI_GROUP_HEADER_STYLE_NAME_INERT = 0x2000;  // the name takes no mouse input
constexpr u32 UI_GROUP_HEADER_CHILD_OPEN = 0;
constexpr u32 UI_GROUP_HEADER_CHILD_NAME = 1;
constexpr u32 UI_GROUP_HEADER_NAME_COLOR = 0xFFFFEAB8;
constexpr u32 UI_GROUP_HEADER_NAME_HOVER = 0xFFFFF5DF;

// Control messages.
constexpr u32 UI_GROUP_HEADER_MSG_IS_OPEN = 70;   // param: u32* (1 open)
constexpr u32 UI_GROUP_HEADER_MSG_GET_NAME = 71;  // param: UiGroupHeaderName*
constexpr u32 UI_GROUP_HEADER_MSG_SET_OPEN = 72;  // msg: value, non-zero opens
constexpr u32 UI_GROUP_HEADER_MSG_SET_NAME = 73;  // msg: coded text

// Notifications.
constexpr u32 UI_GROUP_HEADER_NOTIFY_OPEN = 6;  // value: 1 opened, 0 closed
constexpr u32 UI_GROUP_HEADER_NOTIFY_NAME = 7;  // value: the decode id

struct UiGroupHeaderName {
  char16_t* text;  // filled, always ended
  u32 maxChars;
};

u32 UiCtlGroupHeaderProc(const FrameMsgHeader* hdr, void* msg, void* param);
