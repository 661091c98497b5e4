// Small composite controls of the game's windows: a button framed by a tip
// box, a two-state image toggle whose owner's class draws its images, and
// a container that comes up from 0.7 to full opacity while the mouse is
// inside it. (The web-page links are in game/ui, which opens the pages.)
#pragma once

#include "engine/frame/frame.h"

// The framed button: child 0 is the game button, captioned with the
// frame's create parameter (coded text); its notifications past 5 reach
// the framed button's parent unchanged and control messages from 70 up go
// to the button.
constexpr u32 UI_FRAMED_BTN_CHILD = 0;
constexpr u32 UI_FRAMED_BTN_CHILD_STYLES = 0x280;
constexpr float UI_FRAMED_BTN_BORDER_INSET = 2;
u32 UiCtlFramedBtnProc(const FrameMsgHeader* hdr, void* msg, void* param);

// The toggle: bit 0 highlighted, bit 1 on. A click of the left button
// flips it and notifies 7 when it turns on, 6 when it turns off. With style
// 0x1000 it draws no background part and ignores the mouse.
constexpr u32 UI_TOGGLE_STYLE_PLAIN = 0x1000;
constexpr u32 UI_TOGGLE_FLAG_HIGHLIGHT = 0x1;
constexpr u32 UI_TOGGLE_FLAG_ON = 0x2;
constexpr u32 UI_TOGGLE_MSG_SET_HIGHLIGHT = 70;  // msg: flag
constexpr u32 UI_TOGGLE_MSG_SET_IMAGE = 71;      // msg: image index; 0 when changed
constexpr u32 UI_TOGGLE_MSG_SET_ON = 72;         // msg: flag
constexpr u32 UI_TOGGLE_NOTIFY_OFF = 6;
constexpr u32 UI_TOGGLE_NOTIFY_ON = 7;
// The parts it asks its class stack to draw (FRAME_MSG_PAINT, word 1; word
// 2 the image index): the background on and off, the hover mark, the image
// on and off.
constexpr u32 UI_TOGGLE_PART_BACK_ON = 1;
constexpr u32 UI_TOGGLE_PART_BACK_OFF = 2;
constexpr u32 UI_TOGGLE_PART_HOVER = 3;
constexpr u32 UI_TOGGLE_PART_IMAGE_ON = 4;
constexpr u32 UI_TOGGLE_PART_IMAGE_OFF = 5;
constexpr float UI_TOGGLE_MAX_SIDE = 24;
u32 UiCtlToggleProc(const FrameMsgHeader* hdr, void* msg, void* param);
// The toggle's flags, 0 for a frame that is none.
u32 UiCtlToggleGetFlags(u32 frame);

// The hover-fade container.
constexpr float UI_HOVER_FADE_REST = 0.7f;
constexpr float UI_HOVER_FADE_SECONDS = 0.2f;
u32 UiCtlHoverFadeProc(const FrameMsgHeader* hdr, void* msg, void* param);
