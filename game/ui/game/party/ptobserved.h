// The observed-parties HUD of the game view (its child "ObservedPartiesHud"
// for observers): once the party client reports observed parties, a strip
// of roster columns for the teams the character client reports observed,
// hugging the nearer screen corner. Event-pump thread only.
#pragma once

#include <vector>

#include "base/rtl/types.h"
#include "engine/frame/frame.h"

constexpr u32 PT_OBSERVED_HUD_CHILD_STRIP = 0;
// A column's child id: the party id plus this.
constexpr u32 PT_OBSERVED_COLUMN_BASE = 0x1000000;
constexpr u32 PT_OBSERVED_COLUMN_WIDTH = 280;  // measured per party
constexpr u32 PT_OBSERVED_COLUMN_MIN = 220;    // a column's least width in the layout
constexpr u32 PT_OBSERVED_COLUMN_GAP = 4;
// The strip's party ids (param std::vector<u32>*), for tests and windows.
constexpr u32 PT_OBSERVED_MSG_GET_PARTIES = 70;

// How many columns a strip of `width` shows for `count` parties.
u32 PtObservedColumns(float width, u32 count);

u32 PtObservedPartiesHudProc(const FrameMsgHeader* hdr, void* msg, void* param);
u32 PtObservedPartiesProc(const FrameMsgHeader* hdr, void* msg, void* param);
