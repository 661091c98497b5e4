// The options and log-out keys: a class the root frame pushes on its own
// class stack. The options key (and the interface customisation key in
// game) closes the options window, the root's child 0, when it is open;
// the log-out key asks in a message dialog, the root's child 1, whether to
// log out or, in game, to return to the character selection. Both ways out
// close an open options window; a loading screen's start closes both.
// The start menu and the login frame ask for the same through
// UI_MSG_REQUEST_LOGOUT and UI_MSG_REQUEST_OPTIONS.
//
// Event-pump thread only.
#pragma once

#include "engine/frame/frame.h"

// Key actions the class binds on the root.
constexpr u32 UI_KEY_ACTION_LOGOUT = 135;
constexpr u32 UI_KEY_ACTION_OPTIONS = 141;
constexpr u32 UI_KEY_ACTION_CUSTOMIZE = 193;

// The log-out dialog's texts and styles.
constexpr u32 UI_LOGOUT_TEXT_QUESTION = 1145;
constexpr u32 UI_LOGOUT_TEXT_LOG_OUT = 25;
constexpr u32 UI_LOGOUT_TEXT_CANCEL = 26;
constexpr u32 UI_LOGOUT_TEXT_CHARACTERS = 58772;
constexpr u32 UI_LOGOUT_STYLES = 0x354000;
constexpr u32 UI_LOGOUT_STYLES_IN_GAME = 0x355000;

u32 UiOptionsKeysProc(const FrameMsgHeader* hdr, void* msg, void* param);
// The frame styles of the options window for a key action in a UI state;
// 0 when the key opens nothing there.
u32 UiOptionsKeysWindowStyles(u32 keyAction, u32 uiState);
// The log-out dialog's styles in a UI state; 0 when there is none.
u32 UiOptionsKeysLogoutStyles(u32 uiState);
