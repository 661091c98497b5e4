// The edit control: a caret and a selection, character filters set by
// styles, a length limit, a password mode with a Caps Lock warning, a hint
// shown while empty, clipboard copy, cut and paste, per-character marks and
// input-method composition with the candidate and reading windows (children
// 1 and 2). A single-line edit scrolls sideways. It draws through paint
// requests and message 79 to itself and asks itself for the Caps Lock text
// (message 80) and its child classes (message 81), so a skin stacked above
// it changes the look. A password is never copied and never reaches the
// input method; the input method is switched on while an edit with
// CTL_EDIT_STYLE_ENABLE_IME has the focus (window operation 1) and off when
// it loses it (5 cancel, 2 candidates closed, 0 off).
#pragma once

#include "engine/controls/ctl.h"

constexpr u32 CTL_EDIT_STYLE_ALPHA = 0x2000;
constexpr u32 CTL_EDIT_STYLE_LOWER = 0x4000;
constexpr u32 CTL_EDIT_STYLE_UPPER = 0x8000;
constexpr u32 CTL_EDIT_STYLE_WORD_CASE = 0xC000;
constexpr u32 CTL_EDIT_STYLE_NO_PASTE = 0x10000;
constexpr u32 CTL_EDIT_STYLE_ENABLE_IME = 0x20000;
constexpr u32 CTL_EDIT_STYLE_NO_SCROLL_BAR = 0x40000;  // multi-line: the scroll bar hidden
constexpr u32 CTL_EDIT_STYLE_MULTILINE = 0x80000;
constexpr u32 CTL_EDIT_STYLE_MULTIWORD = 0x100000;
constexpr u32 CTL_EDIT_STYLE_NO_LINE_FEED = 0x200000;
constexpr u32 CTL_EDIT_STYLE_NO_WHITESPACE = 0x400000;
constexpr u32 CTL_EDIT_STYLE_NUMERIC = 0x800000;
constexpr u32 CTL_EDIT_STYLE_PASSWORD = 0x1000000;
constexpr u32 CTL_EDIT_STYLE_KEEP_SELECTION = 0x2000000;

// Control messages.
constexpr u32 CTL_EDIT_MSG_GET_READ_ONLY = 70;  // param: u32*
constexpr u32 CTL_EDIT_MSG_GET_TEXT = 71;       // msg: maximum characters; param: char16_t*
constexpr u32 CTL_EDIT_MSG_GET_LENGTH = 72;     // param: u32*
constexpr u32 CTL_EDIT_MSG_SET_MARKS = 73;      // msg: const CtlEditMarks*
constexpr u32 CTL_EDIT_MSG_SET_MAX = 74;        // msg: maximum length with the terminator
constexpr u32 CTL_EDIT_MSG_SET_READ_ONLY = 75;  // msg: 0 or not 0
constexpr u32 CTL_EDIT_MSG_SET_HINT = 76;       // msg: coded text or null
constexpr u32 CTL_EDIT_MSG_SET_SELECTION = 77;  // msg: const CtlEditSelection*
constexpr u32 CTL_EDIT_MSG_SET_TEXT = 78;       // msg: text
constexpr u32 CTL_EDIT_MSG_DRAW_TEXT = 79;      // msg: FrameTextLayoutRecord
constexpr u32 CTL_EDIT_MSG_CAPS_WARNING = 80;   // param: CtlEditCapsWarning* (a skin answers)
constexpr u32 CTL_EDIT_MSG_CHILD_CLASSES = 81;  // param: CtlEditChildClasses*

// Notifications.
constexpr u32 CTL_EDIT_NOTIFY_CHANGED = 6;
constexpr u32 CTL_EDIT_NOTIFY_FOCUS_IN = 7;
constexpr u32 CTL_EDIT_NOTIFY_FOCUS_OUT = 8;
constexpr u32 CTL_EDIT_NOTIFY_ENTER = 9;
constexpr u32 CTL_EDIT_NOTIFY_ESCAPE = 10;
constexpr u32 CTL_EDIT_NOTIFY_TAB = 11;

// Children.
constexpr u32 CTL_EDIT_CHILD_SCROLL = 0;
constexpr u32 CTL_EDIT_CHILD_CANDIDATES = 1;
constexpr u32 CTL_EDIT_CHILD_READING = 2;
constexpr u32 CTL_EDIT_CHILD_CAPS = 3;

// Paint request types and the default look.
constexpr u32 CTL_EDIT_PAINT_BACKGROUND = 0;
constexpr u32 CTL_EDIT_PAINT_CARET = 1;
constexpr u32 CTL_EDIT_PAINT_INDICATOR = 12;
constexpr u32 CTL_EDIT_PAINT_SELECTION = 13;
constexpr u32 CTL_EDIT_COLOR_FOCUSED = 0xFF555555;
constexpr u32 CTL_EDIT_COLOR_BACKGROUND = 0xFF464646;
constexpr u32 CTL_EDIT_COLOR_CARET = 0xFFF0F0F0;
constexpr u32 CTL_EDIT_COLOR_SELECTION = 0x60A096DC;

struct CtlEditMarks {
  u32 count;
  const u32* marks;
};

struct CtlEditSelection {
  u32 cursorIndex;
  u32 selectionTermIndex;
};

struct CtlEditCapsWarning {
  const char16_t* codedText;
  FrameProc proc;
};

struct CtlEditChildClasses {
  FrameProc candidates;
  FrameProc reading;
  FrameProc scrollBar;
};

// An input-method clause: characters [min, max) and their attribute.
struct CtlEditClause {
  u32 min;
  u32 max;
  u32 attribute;
};

u32 CtlEditProc(const FrameMsgHeader* hdr, void* msg, void* param);
bool CtlEditIsReadOnly(u32 frameId);
void CtlEditGetText(u32 frameId, u32 maxChars, char16_t* buffer);
u32 CtlEditGetLength(u32 frameId);
void CtlEditSetSelection(u32 frameId, u32 cursorIndex, u32 selectionTermIndex);
void CtlEditSetText(u32 frameId, const char16_t* text);
