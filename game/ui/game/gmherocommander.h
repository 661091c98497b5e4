// The hero commander's slot search: the commander keeps one slot record per
// commanded hero agent in GmContext::heroCommanderEntries, sorted ascending
// by agent id. GmHeroCommanderSlotsFind looks an agent up there.
#pragma once

#include "base/rtl/array.h"
#include "base/rtl/types.h"
#include "game/ui/game/context/gmcontext.h"

// The record of the agent, or null. `index` gets the first position whose
// agent is not below the asked one: the record's position, or where a
// record for the agent would be inserted to keep the order.
GmHeroCommanderEntry* GmHeroCommanderSlotsFind(TArray<GmHeroCommanderEntry>* slots, u32 agent,
                                               u32* index);
