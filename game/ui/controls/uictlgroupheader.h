// The collapsible group header: the bullet art's mark that shows whether the group is
// open, and the group's title. A press with the left button flips the open
// flag and tells the parent (notify 6 with the new flag); setting the flag
// by message tells nothing. When the title's text has been decoded the
// parent hears notify 7 with 0, so it can put the group back in order.
#pragma once

#include "engine/frame/frame.h"

// Control messages.
constexpr u32 UI_GROUP_HEADER_MSG_GET_OPEN = 70;   // param: u32*
constexpr u32 UI_GROUP_HEADER_MSG_GET_TITLE = 71;  // param: std::u16string* (decoded)
constexpr u32 UI_GROUP_HEADER_MSG_SET_OPEN = 72;   // msg: flag
constexpr u32 UI_GROUP_HEADER_MSG_SET_TITLE = 73;  // msg: coded text
constexpr u32 UI_GROUP_HEADER_NOTIFY_TOGGLED = 6;
constexpr u32 UI_GROUP_HEADER_NOTIFY_TITLE = 7;

constexpr u32 UI_GROUP_HEADER_CHILD_TITLE = 1;
constexpr float UI_GROUP_HEADER_GAP = 4;

u32 UiCtlGroupHeaderProc(const FrameMsgHeader* hdr, void* msg, void* param);
