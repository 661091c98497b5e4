// Selectable text: a one-entry item of a selecting frame list. It shows a
// coded (decoded asynchronously) or plain text, optionally after a number in
// a fixed-width column, paints a hover and selection background, asks its
// list to select it (notify 7) and tells its owner when it is activated
// (notify 8). Selection itself is the list's: it answers with message 71 or
// takes the selection away with 70. The item draws through messages 80 to
// 82 to itself, so a skin stacked above it changes the look. The same module
// orders items by their text for frame lists: numbers inside texts compare
// by value ("a9" before "a10"; "0x" hexadecimal, a leading 0 octal).
#pragma once

#include "base/rtl/array.h"
#include "engine/controls/ctl.h"

constexpr u32 CTL_TEXTSEL_STYLE_ACTIVATE_ON_CLICK = 0x2000;
constexpr u32 CTL_TEXTSEL_STYLE_SINGLE_LINE = 0x4000;
constexpr u32 CTL_TEXTSEL_STYLE_SELECT_ON_HOVER = 0x8000;

// Control messages.
constexpr u32 CTL_TEXTSEL_MSG_DESELECT = 70;
constexpr u32 CTL_TEXTSEL_MSG_SELECT = 71;
constexpr u32 CTL_TEXTSEL_MSG_GET_PREFIX = 72;      // param: CtlTextSelPrefix*
constexpr u32 CTL_TEXTSEL_MSG_GET_SELECTABLE = 73;  // param: u32*
constexpr u32 CTL_TEXTSEL_MSG_GET_SELECTED = 74;    // param: u32*
constexpr u32 CTL_TEXTSEL_MSG_GET_TEXT = 75;        // param: TArray<char16_t>*
constexpr u32 CTL_TEXTSEL_MSG_SET_PREFIX = 76;      // msg: const CtlTextSelPrefix*
constexpr u32 CTL_TEXTSEL_MSG_SET_SELECTABLE = 77;  // msg: 0 or 1
constexpr u32 CTL_TEXTSEL_MSG_SET_CODED_TEXT = 78;  // msg: coded text or null
constexpr u32 CTL_TEXTSEL_MSG_SET_TEXT = 79;        // msg: plain text or null
constexpr u32 CTL_TEXTSEL_MSG_DRAW_TEXT = 80;       // msg: FrameTextLayoutRecord
constexpr u32 CTL_TEXTSEL_MSG_DRAW_PREFIX = 81;     // msg: FrameTextLayoutRecord
constexpr u32 CTL_TEXTSEL_MSG_DRAW_BACKGROUND = 82; // msg: FramePaintDoneMsg

// Notifications.
constexpr u32 CTL_TEXTSEL_NOTIFY_DROP_SELECTION = 6;
constexpr u32 CTL_TEXTSEL_NOTIFY_SELECT_ME = 7;
constexpr u32 CTL_TEXTSEL_NOTIFY_ACTIVATED = 8;  // param: the mouse record
constexpr u32 CTL_TEXTSEL_NOTIFY_DECODED = 9;    // value: the decode id

// The default look of the background.
constexpr u32 CTL_TEXTSEL_COLOR_SELECTED_HOVER = 0xFF969696;
constexpr u32 CTL_TEXTSEL_COLOR_SELECTED = 0xFF808080;
constexpr u32 CTL_TEXTSEL_COLOR_HOVER = 0xFF404040;
constexpr u32 CTL_TEXTSEL_TEXT_DISABLED = 0xFF808080;

struct CtlTextSelPrefix {
  s32 number;  // -1: no prefix
  float width;
};

u32 CtlTextSelectableProc(const FrameMsgHeader* hdr, void* msg, void* param);
void CtlTextSelectableGetText(u32 frameId, TArray<char16_t>* text);
void CtlTextSelectableSetPrefix(u32 frameId, s32 number, float width);
// 1 when A's text orders after B's.
u32 CtlTextSelectableSortByText(u32 frameA, u32 frameB);
// -1, 0 or 1.
s32 CtlTextSelectableCompare(const char16_t* str1, const char16_t* str2);
