// The statistic control: a name on the left and a value on the right, the
// value in a small framed box never narrower than 23 units. Beside it the
// small classes windows share: the text control in text style 3 that option
// pages use for their notes, a 20-unit title band with border art and the
// window's title (added to a window with FrameAddClass), and the small "+"
// button.
#pragma once

#include "engine/frame/frame.h"

// Control messages of the statistic control.
constexpr u32 UI_STAT_MSG_SET_NAME = 70;   // msg: coded name
constexpr u32 UI_STAT_MSG_SET_TEXT = 71;   // msg: coded value text
constexpr u32 UI_STAT_MSG_SET_VALUE = 72;  // msg: signed 32-bit value (FrameMsgValue)

constexpr u32 UI_STAT_CHILD_NAME = 0;
constexpr u32 UI_STAT_CHILD_VALUE = 1;
// The value's texts: a value of 0 and above, the negation of one below.
constexpr u32 UI_STAT_TEXT_VALUE = 4;
constexpr u32 UI_STAT_TEXT_NEGATIVE = 5;
constexpr float UI_STAT_VALUE_MIN_WIDTH = 23;

u32 UiCtlStatProc(const FrameMsgHeader* hdr, void* msg, void* param);
u32 UiCtlStatValueProc(const FrameMsgHeader* hdr, void* msg, void* param);
u32 UiCtlStatValuePanelProc(const FrameMsgHeader* hdr, void* msg, void* param);
u32 UiCtlStatTextProc(const FrameMsgHeader* hdr, void* msg, void* param);
u32 UiCtlTitleBandProc(const FrameMsgHeader* hdr, void* msg, void* param);
u32 UiCtlPlusBtnProc(const FrameMsgHeader* hdr, void* msg, void* param);

constexpr float UI_TITLE_BAND_HEIGHT = 20;
constexpr u32 UI_TITLE_BAND_ART = 134732;
constexpr float UI_PLUS_BTN_EXTRA_WIDTH = 16;
