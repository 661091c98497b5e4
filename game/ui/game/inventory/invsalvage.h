// The salvage window (floating dialog `Salvage`): the materials an item
// yields and its upgrade component as choices, the odds of keeping the
// component, and the player's choice, salvage or cancellation sent to the
// item client. The item upgrade dialog (floating dialog `InvUpgrade`)
// answers the server's upgrade offer with exactly one of accept or decline.
// Main thread only.
#pragma once

#include "base/rtl/types.h"
#include "engine/frame/frame.h"

constexpr u32 INV_SALVAGE_CHILD_CONFIRM = 0;
constexpr u32 INV_SALVAGE_CHILD_CANCEL = 1;
constexpr u32 INV_SALVAGE_CHILD_SALVAGE = 2;
constexpr u32 INV_SALVAGE_CHILD_ODDS = 3;
constexpr u32 INV_SALVAGE_CHILD_PROMPT = 4;
constexpr u32 INV_SALVAGE_CHILD_LIST = 5;
constexpr u32 INV_SALVAGE_CHILD_IMAGE = 6;
constexpr u32 INV_SALVAGE_COMPONENT = 3;  // the option code of the upgrade component

// The create parameter: the item the texts name, three material items (0:
// no option), the salvaged item and the tool.
struct InvSalvageCreate {
  u32 named;
  u32 options[3];
  u32 salvaged;
  u32 tool;
};
struct InvSalvageOption {
  u32 item;  // 0: unknown
};

// The odds of keeping the component, in percent: 0 for tool kind 6, else
// (0.5 - 0.03 x the ranks of titles 45 and 46) x 100 truncated, never
// below 0.
u32 InvSalvageOdds(u32 toolKind, u32 rankSum);

u32 InvSalvageProc(const FrameMsgHeader* hdr, void* msg, void* param);
u32 InvSalvageOptionProc(const FrameMsgHeader* hdr, void* msg, void* param);

// The upgrade dialog's create parameter.
struct InvUpgradeCreate {
  u32 itemA;
  u32 reserved;
  u32 result;
  u32 itemB;
};
u32 InvUpgradeProc(const FrameMsgHeader* hdr, void* msg, void* param);
