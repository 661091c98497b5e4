// The panel a window shows in place of its content while the client is not
// logged in to the login server (the friends list, its child 1): a short
// text and a button that opens the re-authentication dialog (child 2, from
// UiErrorAuthDialogCreate). The button stays disabled while the dialog is
// open, so one press opens one dialog. Frame-system thread only.
#pragma once

#include "base/rtl/types.h"
#include "engine/frame/frame.h"

constexpr u32 UI_REAUTH_BUTTON = 0;
constexpr u32 UI_REAUTH_TEXT = 1;
constexpr u32 UI_REAUTH_DIALOG = 2;

u32 UiReauthProc(const FrameMsgHeader* hdr, void* msg, void* param);
