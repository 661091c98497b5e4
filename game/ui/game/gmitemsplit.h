// The item split dialog (GmItemSplitProc, form "GmItemSplit"): how many
// items of a stack to take, for dropping part of a stack, moving part of
// it to another bag slot, or putting part of it into the trade cart. The
// opener creates it as its child with {item id, OK text id, prompt text
// id} and pushes the game dialog class on it. The count starts at 1; a
// typed number above the stack is refused ("010" is 10); the dialog
// follows the stack's size (UI_MSG_ITEM_CHANGED) and closes silently once
// the stack is taken away (UI_MSG_ITEM_TAKEN). OK notifies the opener 6
// with a pointer to {item id, count}, then the dialog destroys itself.
// Main thread only.
#pragma once

#include "base/rtl/types.h"
#include "engine/frame/frame.h"

constexpr u32 GM_ITEM_SPLIT_CHILD_PROMPT = 0;  // "TxtPrompt"
constexpr u32 GM_ITEM_SPLIT_CHILD_EDIT = 1;    // "EditValue"
constexpr u32 GM_ITEM_SPLIT_CHILD_SPIN = 2;    // "Spinner"
constexpr u32 GM_ITEM_SPLIT_CHILD_OK = 3;      // "BtnOk"
constexpr u32 GM_ITEM_SPLIT_CHILD_MAX = 4;     // "BtnMax"
constexpr u32 GM_ITEM_SPLIT_CHILD_CANCEL = 5;  // "BtnCancel"

constexpr u32 GM_ITEM_SPLIT_MSG_GET_SLOT = 70;  // param: u32[2] {bag, slot}
constexpr u32 GM_ITEM_SPLIT_MSG_SET_SLOT = 71;  // msg: const u32[2] {bag, slot}
constexpr u32 GM_ITEM_SPLIT_NOTIFY_OK = 6;      // param: const GmItemSplitResult*
constexpr u32 GM_ITEM_SPLIT_TEXT_MAX = 962;     // "Max" with the stack size

struct GmItemSplitParams {
  u32 item;
  u32 okText;
  u32 promptText;
};
struct GmItemSplitResult {
  u32 item;
  u32 count;
};

u32 GmItemSplitProc(const FrameMsgHeader* hdr, void* msg, void* param);
