// The message dialog: an optional icon, a scrolling markup text, one to
// three buttons and an optional check box, in a popup frame whose base is
// CtlDefDlgProc. A button click (and Enter or Escape through the buttons'
// key bindings) or an anchor clicked in the text is reported to the owner
// and closes the dialog unless DLG_MSG_STYLE_KEEP_OPEN is set. After it is
// made the dialog asks itself for the classes to push on its buttons and
// its text (message 70), so a skin stacked above it gives them their look.
//
// One image list of icons serves every message dialog; the dialog keeps a
// reference to it until it is replaced or the program quits. Runs on the
// interactive thread; the owner's handlers may destroy the dialog.
#pragma once

#include "engine/controls/ctl.h"
#include "engine/frame/frameimagelist.h"

// Styles: which buttons exist (see the table in dlgmsg.cpp), the check box,
// the icon and the behaviour.
constexpr u32 DLG_MSG_STYLE_BTN_2_ESCAPE = 0x1000;
constexpr u32 DLG_MSG_STYLE_BTN_CHECK = 0x2000;
constexpr u32 DLG_MSG_STYLE_BTN_4 = 0x4000;
constexpr u32 DLG_MSG_STYLE_BTN_5 = 0x8000;
constexpr u32 DLG_MSG_STYLE_BTN_6 = 0x10000;
constexpr u32 DLG_MSG_STYLE_ICON_2 = 0x20000;
constexpr u32 DLG_MSG_STYLE_ICON_1 = 0x40000;
constexpr u32 DLG_MSG_STYLE_ICON_0 = 0x80000;
constexpr u32 DLG_MSG_STYLE_KEEP_OPEN = 0x100000;
constexpr u32 DLG_MSG_STYLE_WIDE = 0x400000;

// Child ids.
constexpr u32 DLG_MSG_CHILD_ICON = 0;
constexpr u32 DLG_MSG_CHILD_TEXT = 1;
constexpr u32 DLG_MSG_CHILD_BTN_2 = 2;
constexpr u32 DLG_MSG_CHILD_CHECK = 3;
constexpr u32 DLG_MSG_CHILD_BTN_4 = 4;
constexpr u32 DLG_MSG_CHILD_BTN_5 = 5;
constexpr u32 DLG_MSG_CHILD_BTN_6 = 6;

// Control messages.
constexpr u32 DLG_MSG_MSG_GET_CLASSES = 70;  // param: DlgMsgClasses* (zero-filled; a skin answers)
constexpr u32 DLG_MSG_MSG_GET_CHECKED = 71;  // param: u32*
constexpr u32 DLG_MSG_MSG_SET_TEXT = 72;     // msg: coded text
constexpr u32 DLG_MSG_MSG_SET_BTN_2 = 73;    // msg: coded label
constexpr u32 DLG_MSG_MSG_SET_CHECKED = 74;  // msg: flag
constexpr u32 DLG_MSG_MSG_SET_CHECK = 75;    // msg: coded label
constexpr u32 DLG_MSG_MSG_SET_BTN_4 = 76;
constexpr u32 DLG_MSG_MSG_SET_BTN_5 = 77;
constexpr u32 DLG_MSG_MSG_SET_BTN_6 = 78;
constexpr u32 DLG_MSG_MSG_SET_ICON = 79;     // msg: const CtlImgArt*

// Notifications.
constexpr u32 DLG_MSG_NOTIFY_TEXT = 6;     // value: the text's notify 7 value (an anchor id)
constexpr u32 DLG_MSG_NOTIFY_BTN_2 = 7;
constexpr u32 DLG_MSG_NOTIFY_CHECK = 8;    // value: 1 checked, 0 unchecked
constexpr u32 DLG_MSG_NOTIFY_BTN_4 = 9;
constexpr u32 DLG_MSG_NOTIFY_BTN_5 = 10;
constexpr u32 DLG_MSG_NOTIFY_BTN_6 = 11;

// The smallest dialog.
constexpr float DLG_MSG_MIN_WIDTH = 330;
constexpr float DLG_MSG_MIN_HEIGHT = 130;

struct DlgMsgClasses {
  FrameProc buttonClass;
  FrameProc textClass;
};

u32 DlgMsgProc(const FrameMsgHeader* hdr, void* msg, void* param);

// Keeps a duplicate of the icon list (closing the one before) until the
// next call or the program's quit event.
void DlgMsgSetImageList(HFrameImageList imageList);
// Lets the icon list go (the frames that set it are gone): its image file
// is closed in the archive it came from, and message dialogs show no icon
// until the next DlgMsgSetImageList.
void DlgMsgClearImageList();
