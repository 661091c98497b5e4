// The game view context: the interface state of the logged-in account that
// outlives a single game view. The UI context creates it, clears it when the
// account changes and destroys it; the windows that keep state here (the
// hero commander windows, the skill list, the map window, the battle guide,
// the party search) give the fields their meaning. Exactly one exists
// between create and destroy; using it outside that span is a programming
// error. Main UI thread only.
#pragma once

#include "base/rtl/array.h"
#include "base/rtl/types.h"

constexpr u32 GM_HERO_COMMANDER_SLOTS = 7;
constexpr u32 GM_BATTLE_TYPE_NONE = 11;

// A hero commander window's entry, kept sorted by agent.
struct GmHeroCommanderEntry {
  s32 rosterIndex;  // -1 = unset
  u32 slot;         // 0..6
  u32 agent;
};

struct GmContext {
  // Word 0 the controlled character, words 1..7 the active heroes.
  u32 skillListState[8];
  TArray<GmHeroCommanderEntry> heroCommanderEntries{21};
  // The agent owning each commander window, 0 = free.
  u32 heroCommanderSlot[GM_HERO_COMMANDER_SLOTS];
  float mapZoom;
  u32 battleType;
  // The battle names typed in maps of type 4 and 15, zero-terminated.
  TArray<char16_t> battleNameType4{128};
  TArray<char16_t> battleNameType15{128};
  u32 partySearchTab;
  // The agent selected in every posse roster on screen; 0 while none is.
  u32 posseSelectedAgent;
};

void GmContextCreate();
// Nothing to free when there is no context.
void GmContextDestroy();
// Clears the context (an account change).
void GmContextReset();
GmContext* GmContextGet();
// Every field to its initial value: words 0, zoom 1.0, battle type 11, no
// hero commander entries, both names empty.
void GmContextClear(GmContext* context);
