// The hero commander's slot search.
#include "game/ui/game/gmherocommander.h"

GmHeroCommanderEntry* GmHeroCommanderSlotsFind(TArray<GmHeroCommanderEntry>* slots, u32 agent,
                                               u32* index) {
  u32 lo = 0, hi = slots ? slots->Count() : 0;
  while (lo < hi) {
    const u32 mid = lo + (hi - lo) / 2;
    if ((*slots)[mid].agent < agent)
      lo = mid + 1;
    else
      hi = mid;
  }
  if (index)
    *index = lo;
  if (!slots || lo == slots->Count() || (*slots)[lo].agent != agent)
    return nullptr;
  return &(*slots)[lo];
}
