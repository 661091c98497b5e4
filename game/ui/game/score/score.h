// The match's score displays: the summary line across the game view
// (scoresummary.cpp), the score boxes of the mission status window
// (scorebox.cpp), the score chart window and its history graph
// (scorechart.cpp, scorehistory.cpp).
#pragma once

#include "base/rtl/types.h"
#include "engine/frame/frame.h"

// ---- the summary: the game view's child 100 ----
// Create parameter and control message 70: const UiMsgScoreSummary*.
constexpr u32 SCORE_SUMMARY_MSG_SET = 70;
constexpr u32 SCORE_SUMMARY_CHILD_TEXT_A = 0;
constexpr u32 SCORE_SUMMARY_CHILD_TEXT_B = 1;
constexpr u32 SCORE_SUMMARY_CHILD_EFFECT_A = 2;
constexpr u32 SCORE_SUMMARY_CHILD_EFFECT_B = 3;
constexpr u32 SCORE_SUMMARY_CHILD_TEXT = 4;
constexpr u32 SCORE_SUMMARY_STYLES = 0x100;
constexpr s32 SCORE_SUMMARY_LAYER = 3;
constexpr u32 SCORE_SUMMARY_ONE_TEXT_COLOR = 0xFFFFFFFF;

u32 ScoreSummaryProc(const FrameMsgHeader* hdr, void* msg, void* param);
