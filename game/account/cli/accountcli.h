// The account client: what the game server reports about the account as a
// whole (feature counts, unlocked heroes, owned PvP unlocks with their item
// modifiers, unlocked skills), fed by the account rows of channel 0 and
// announced with UI messages. It sends nothing.
//
// State lives in property-context slot 10 (PROP_SLOT_ACCOUNT), used on the
// thread that pumps the client's event context; no locks. Received values
// are checked where they enter: unlock indexes at or above 390, skills at
// or above the skill count and hero ids beyond the hero set are logged and
// dropped; the modifier pool is compacted when its dead words outnumber its
// live ones; a complete list is sorted when committed.
#pragma once

#include <vector>

#include "base/rtl/types.h"

void AccountCliInitialize();  // registers the account rows (after NetCliInitialize)
void AccountCliClear();
void AccountCliReset();

u32 AccountCliGetTotalCount(u32 key);
u32 AccountCliGetUnusedCount(u32 key);
void AccountCliGetPvpUnlocks(const std::vector<u32>** set);
void AccountCliGetUnlockedSkills(const std::vector<u32>** set);
bool AccountCliHasPvpUnlocks();
// The modifier words of a PvP unlock: its own when owned, else the unlock
// table's defaults. False past the table.
bool AccountCliGetUnlockWords(u32 unlock, std::vector<u32>* words);
// The name and description of a PvP unlock built from those words by the
// item client (texts valid until its next name call; null when none).
// False, with both null, past the table.
bool AccountCliGetUnlockName(u32 unlock, u32 nameFlags, const char16_t** name,
                             const char16_t** description);
