// The announcement window: the game view's floating dialog "Announcement",
// a scrolling markup text of the coded text it is created with.
//
// The person notices (short-lived records about friends and guild members,
// keyed by character name, which the game view makes from friend and guild
// changes and ages every frame) are kept by their context
// (context/gmmodulectx.h), which lives with the game view's.
#pragma once

#include "base/rtl/types.h"
#include "engine/frame/frame.h"
#include "game/ui/game/context/gmmodulectx.h"

constexpr u32 GM_ANNOUNCEMENT_CHILD_VIEW = 0;
// Create parameter: the coded text.
u32 GmAnnouncementProc(const FrameMsgHeader* hdr, void* msg, void* param);
