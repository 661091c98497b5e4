// The game's look of the engine's dialogs, buttons, scroll bars and views:
// class procedures stacked on the engine controls' procedures. Each names
// the engine procedure as its base and answers the engine control's look
// requests; shared art of a class is made at class start and freed at class
// end.
#pragma once

#include "base/rtl/types.h"
#include "engine/frame/frame.h"
#include "game/uimsg/uimsg.h"

// Dialog flags: the low byte of the dialog class entry's flags
// (FrameAddClass(frame, UiCtlDlgProc, flags)).
constexpr u32 UI_DLG_FLAG_CLOSE = 0x01;
constexpr u32 UI_DLG_FLAG_NO_CLOSE_KEY = 0x02;
constexpr u32 UI_DLG_FLAG_NO_MOVE_MSG = 0x04;
constexpr u32 UI_DLG_FLAG_SIZE_H = 0x08;
constexpr u32 UI_DLG_FLAG_SIZE_V = 0x10;
constexpr u32 UI_DLG_FLAG_THIN = 0x20;
constexpr u32 UI_DLG_FLAG_TITLE = 0x40;
constexpr u32 UI_DLG_FLAG_HIGHLIGHT = 0x80;

// Sets the dialog's backdrop colour (ARGB; a non-zero alpha tints it).
constexpr u32 UI_DLG_MSG_SET_COLOR = 0x7FFFFFFF;

// Style of a button that has the game's face.
constexpr u32 UI_BTN_STYLE_SKIN = 0x20000;
// Button class flags (FrameSetClassFlags on UiCtlBtnProc).
constexpr u32 UI_BTN_FLAG_SMALL = 0x1;
constexpr u32 UI_BTN_FLAG_MIN_100 = 0x2;
constexpr u32 UI_BTN_FLAG_MIN_120 = 0x4;

// The preference flag that turns the dialogs' close key off.
constexpr u32 UI_PREF_FLAG_DISABLE_CLOSE_KEY = 69;
constexpr u32 UI_DLG_CLOSE_KEY = 9;

u32 UiCtlDlgProc(const FrameMsgHeader* hdr, void* msg, void* param);
u32 UiCtlDlgMsgProc(const FrameMsgHeader* hdr, void* msg, void* param);
u32 UiCtlViewProc(const FrameMsgHeader* hdr, void* msg, void* param);
u32 UiCtlScrollProc(const FrameMsgHeader* hdr, void* msg, void* param);
u32 UiCtlBtnProc(const FrameMsgHeader* hdr, void* msg, void* param);

// Binds the close key when closable, allowed and not turned off by the
// player's preference; removes it otherwise.
void UiCtlDlgUpdateCloseKey(u32 frameId, bool closable, bool keyAllowed);
// Tests answer the close-key preference themselves; null (the program)
// asks the preference store.
using UiCtlPrefFlagProc = bool (*)(u32 flag);
void UiCtlSetPrefFlagProc(UiCtlPrefFlagProc proc);

// Adds delta to rect in place and copies the sum to out.
void MathRectAddTo(float rect[4], float out[4], const float delta[4]);
