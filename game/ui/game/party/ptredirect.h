// The redirect panel (the game view's child "DlgRedirect"): shown when the
// party client reports that the party may go on; its leader's button sends
// the party on (party request 165), a member reads that the leader decides.
// Event-pump thread only.
#pragma once

#include "base/rtl/types.h"
#include "engine/frame/frame.h"

constexpr u32 PT_REDIRECT_CHILD_BUTTON = 0;
constexpr u32 PT_REDIRECT_CHILD_TEXT = 1;

u32 PtRedirectProc(const FrameMsgHeader* hdr, void* msg, void* param);
