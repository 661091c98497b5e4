// Hero commander slots: which agent each of the game view's seven hero
// commander windows ("AgentCommander0".."AgentCommander6") belongs to, and
// each of the local player's heroes' position among that player's heroes
// in the own party (its roster index). The state lives in the game view
// context (GmContextGet): heroCommanderSlot[7] and the entries sorted by
// agent id. The game view calls these when the party or a hero changes and
// when it opens, enumerates or looks up commander windows. An agent has at
// most one entry; its slot holds its agent id. Event-pump thread only; the
// context must exist.
#pragma once

#include "base/rtl/types.h"
#include "game/ui/game/context/gmcontext.h"

constexpr u32 UI_MSG_HERO_COMMANDER_REFRESH = 0x10000184;  // {hero agent}
constexpr u32 UI_MSG_HERO_COMMANDER_OPEN = 0x10000198;     // the hero id as the value
// Window preferences of the seven windows: 51 + slot for slots 0..2,
// 91 + slot for slots 3..6.
u32 GmHeroCommanderWindowPref(u32 slot);

GmHeroCommanderEntry* GmHeroCommanderFindSlot(u32 agent);
// The existing entry, or a new one in the lowest free slot (roster index -1).
GmHeroCommanderEntry* GmHeroCommanderAdd(u32 agent);
// Add with the hero's roster index among the local player's heroes.
GmHeroCommanderEntry* GmHeroCommanderAddHero(u32 heroAgent);
// From slot *index on, the entry of the next used slot, leaving *index
// after it; null when no slot up to 6 is used.
GmHeroCommanderEntry* GmHeroCommanderEnum(u32* index);
GmHeroCommanderEntry* GmHeroCommanderGetBySlot(u32 slot);
// Drops entries of agents that are no longer the player's heroes, adds the
// new ones and reopens the windows whose preference is visible.
void GmHeroCommanderRebuild();
// Frees the agent's slot; the heroes after it move up a roster place and
// their windows are refreshed.
void GmHeroCommanderRemove(u32 agent);
