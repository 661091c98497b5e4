// Hero commander slots (gmheroslots.h).
#include "game/ui/game/gmheroslots.h"

#include <vector>

#include "base/os/errdump/ederror.h"
#include "base/rtl/log.h"
#include "engine/frame/frame.h"
#include "game/char/charcli.h"
#include "game/mission/missioncli.h"
#include "game/party/cli/partycli.h"
#include "game/pref/pref.h"

namespace gmheroslots_impl {

constexpr u32 HEROES_MAX = GM_HERO_COMMANDER_SLOTS;

GmContext* Context() {
  GmContext* context = GmContextGet();
  ASSERTMSG(context, "GmContextGet()");
  return context;
}

// Lower-bound search of the entries by agent: the entry's position, or
// where one for the agent would go.
GmHeroCommanderEntry* Find(GmContext* c, u32 agent, u32* index) {
  TArray<GmHeroCommanderEntry>& entries = c->heroCommanderEntries;
  u32 lo = 0, hi = entries.Count();
  while (lo < hi) {
    const u32 mid = (lo + hi) / 2;
    if (entries[mid].agent < agent)
      lo = mid + 1;
    else
      hi = mid;
  }
  *index = lo;
  return lo < entries.Count() && entries[lo].agent == agent ? &entries[lo] : nullptr;
}

// The local player's heroes of the own party, in party order.
std::vector<u32> OwnHeroes() {
  std::vector<u32> heroes;
  const u32 party = PartyCliGetOwnPartyId();
  const u32 player = MissionCliGetPlayerId();
  const u32 count = PartyCliGetHeroCount(party);
  for (u32 j = 0; j < count; ++j)
    if (const PartyHero* hero = PartyCliGetHero(party, j); hero && hero->owner == player)
      heroes.push_back(hero->agent);
  return heroes;
}

void Broadcast(u32 msgId, u32 agent) {
  FrameBroadcastMessage(msgId, &agent, nullptr);
}

}  // namespace gmheroslots_impl

u32 GmHeroCommanderWindowPref(u32 slot) {
  return slot < 3 ? 51 + slot : 91 + slot;
}

GmHeroCommanderEntry* GmHeroCommanderFindSlot(u32 agent) {
  using namespace gmheroslots_impl;
  GmContext* c = Context();
  u32 index = 0;
  return c ? Find(c, agent, &index) : nullptr;
}

GmHeroCommanderEntry* GmHeroCommanderAdd(u32 agent) {
  using namespace gmheroslots_impl;
  GmContext* c = Context();
  if (!c)
    return nullptr;
  u32 index = 0;
  if (GmHeroCommanderEntry* existing = Find(c, agent, &index))
    return existing;
  u32 slot = 0;
  while (slot < GM_HERO_COMMANDER_SLOTS && c->heroCommanderSlot[slot])
    ++slot;
  // The heroes come from the party's rows: an eighth is logged, not kept.
  if (slot >= GM_HERO_COMMANDER_SLOTS) {
    LogPrintfAnsi(1, "hero commander: no free slot for agent %u", agent);
    return nullptr;
  }
  c->heroCommanderSlot[slot] = agent;
  c->heroCommanderEntries.InsertAt(index, GmHeroCommanderEntry{-1, slot, agent});
  return &c->heroCommanderEntries[index];
}

GmHeroCommanderEntry* GmHeroCommanderAddHero(u32 heroAgent) {
  using namespace gmheroslots_impl;
  const std::vector<u32> heroes = OwnHeroes();
  s32 roster = -1;
  for (u32 j = 0; j < heroes.size(); ++j)
    if (heroes[j] == heroAgent)
      roster = s32(j);
  if (roster < 0)
    LogPrintfAnsi(1, "hero commander: agent %u is none of the player's heroes", heroAgent);
  GmHeroCommanderEntry* entry = GmHeroCommanderAdd(heroAgent);
  if (entry)
    entry->rosterIndex = roster;
  return entry;
}

GmHeroCommanderEntry* GmHeroCommanderGetBySlot(u32 slot) {
  using namespace gmheroslots_impl;
  GmContext* c = Context();
  if (!c || slot >= GM_HERO_COMMANDER_SLOTS || !c->heroCommanderSlot[slot])
    return nullptr;
  u32 index = 0;
  return Find(c, c->heroCommanderSlot[slot], &index);
}

GmHeroCommanderEntry* GmHeroCommanderEnum(u32* index) {
  using namespace gmheroslots_impl;
  GmContext* c = Context();
  if (!c || !index)
    return nullptr;
  for (u32 slot = *index; slot < GM_HERO_COMMANDER_SLOTS; ++slot)
    if (c->heroCommanderSlot[slot]) {
      *index = slot + 1;
      return GmHeroCommanderGetBySlot(slot);
    }
  *index = GM_HERO_COMMANDER_SLOTS;
  return nullptr;
}

void GmHeroCommanderRebuild() {
  using namespace gmheroslots_impl;
  GmContext* c = Context();
  if (!c)
    return;
  std::vector<u32> heroes = OwnHeroes();
  if (heroes.size() > HEROES_MAX) {
    LogPrintfAnsi(1, "hero commander: %u heroes, the first %u kept", u32(heroes.size()), HEROES_MAX);
    heroes.resize(HEROES_MAX);
  }
  TArray<GmHeroCommanderEntry>& entries = c->heroCommanderEntries;
  for (u32 i = entries.Count(); i-- > 0;) {
    bool kept = false;
    for (u32 h : heroes)
      kept = kept || h == entries[i].agent;
    if (!kept) {
      c->heroCommanderSlot[entries[i].slot] = 0;
      entries.RemoveAt(i);
    }
  }
  for (u32 j = 0; j < heroes.size(); ++j) {
    GmHeroCommanderEntry* entry = GmHeroCommanderAdd(heroes[j]);
    if (!entry)
      continue;
    entry->rosterIndex = s32(j);
    // The game view opens a hero's commander by its hero id.
    const CharActiveHero* hero = CharCliHeroFindByAgent(heroes[j]);
    if (hero && PrefIsWindowVisible(GmHeroCommanderWindowPref(entry->slot)))
      FrameBroadcastMessage(UI_MSG_HERO_COMMANDER_OPEN, FrameMsgValue(hero->hero), nullptr);
  }
}

void GmHeroCommanderRemove(u32 agent) {
  using namespace gmheroslots_impl;
  GmContext* c = Context();
  if (!c)
    return;
  u32 index = 0;
  GmHeroCommanderEntry* entry = Find(c, agent, &index);
  if (!entry)
    return;
  const s32 removed = entry->rosterIndex;
  c->heroCommanderSlot[entry->slot] = 0;
  c->heroCommanderEntries.RemoveAt(index);
  std::vector<u32> refreshed;
  TArray<GmHeroCommanderEntry>& entries = c->heroCommanderEntries;
  for (u32 i = 0; i < entries.Count(); ++i)
    if (entries[i].rosterIndex > removed) {
      --entries[i].rosterIndex;
      refreshed.push_back(entries[i].agent);
    }
  for (u32 hero : refreshed)
    Broadcast(UI_MSG_HERO_COMMANDER_REFRESH, hero);
}
