// The network wait dialog: a modal message with a Cancel button shown while
// a login-server request runs for a screen. It stays hidden for its first
// three seconds, so a quick answer never flashes a window. Cancel notifies
// the owner with 7; the owner destroys the dialog when the request's answer
// arrives, whatever it is (a cancelled request answers with result 1).
#pragma once

#include "engine/frame/frame.h"

// Created by the owner as a child with styles 0 and no create parameter.
u32 DlgNetCancelProc(const FrameMsgHeader* hdr, void* msg, void* param);

constexpr float DLG_NET_CANCEL_DELAY = 3.0f;
