// Buttons whose only work is a fixed caption and fixed style bits on top of
// the game button (UiCtlBtnProc): Cancel (text 24), Next (text 28) and
// Previous (text 27, also the caption of a step's Cancel). The wizards and
// character creation create them by child name ("BtnCancel", "StateNext",
// "StatePrev", "StateCancel" ...) without a create parameter.
#pragma once

#include "engine/frame/frame.h"

constexpr u32 UI_BTN_TEXT_CANCEL = 24;
constexpr u32 UI_BTN_TEXT_NEXT = 28;
constexpr u32 UI_BTN_TEXT_PREV = 27;

u32 UiBtnCancelProc(const FrameMsgHeader* hdr, void* msg, void* param);
u32 UiBtnNextProc(const FrameMsgHeader* hdr, void* msg, void* param);
u32 UiBtnPrevProc(const FrameMsgHeader* hdr, void* msg, void* param);

// The class info of a control with a fixed caption: the style bits added,
// the base procedure and the coded caption of the text as its create
// parameter (kept until the next such class info).
void UiBtnFixedCaption(FrameClassInfo* info, u32 styles, FrameProc base, u32 textId);
