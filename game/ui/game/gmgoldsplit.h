// The gold split dialog (GmGoldSplitProc, form "GmGoldSplit"): a prompt, a
// gold edit and Max, OK and Cancel that ask how much gold to drop, deposit
// or withdraw. The opener creates it as its own child with the create
// parameter {prompt text id, OK text id} and the style 0x1000 (deposit),
// 0x2000 (withdraw) or 0 (the carried gold), and pushes the game dialog
// class on it. On OK it notifies the opener 6 with the amount as value and
// a pointer to it as parameter, then destroys itself; Cancel and a maximum
// that falls below the minimum destroy it without a word.
// Main thread only.
#pragma once

#include "base/rtl/types.h"
#include "engine/frame/frame.h"

constexpr u32 GM_GOLD_SPLIT_STYLE_DEPOSIT = 0x1000;
constexpr u32 GM_GOLD_SPLIT_STYLE_WITHDRAW = 0x2000;

constexpr u32 GM_GOLD_SPLIT_CHILD_PROMPT = 0;  // "TxtPrompt"
constexpr u32 GM_GOLD_SPLIT_CHILD_EDIT = 1;    // "GoldEdit"
constexpr u32 GM_GOLD_SPLIT_CHILD_MAX = 2;     // "BtnMax"
constexpr u32 GM_GOLD_SPLIT_CHILD_OK = 3;      // "BtnOk"
constexpr u32 GM_GOLD_SPLIT_CHILD_CANCEL = 4;  // "BtnCancel"

constexpr u32 GM_GOLD_SPLIT_NOTIFY_OK = 6;
constexpr u32 GM_GOLD_SPLIT_TEXT_MAX = 963;  // "Max" with the formatted maximum

// Create parameter: two text ids.
struct GmGoldSplitParams {
  u32 promptText;
  u32 okText;
};

u32 GmGoldSplitProc(const FrameMsgHeader* hdr, void* msg, void* param);
