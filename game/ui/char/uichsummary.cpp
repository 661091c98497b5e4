// The character summary record.
#include "game/ui/char/uichsummary.h"

UiChSummary* UiChSummaryInit(UiChSummary* record) {
  record->appearance = 0;
  record->chapter = 1;
  for (u32& word : record->guildHall)
    word = 0;
  record->items.clear();
  record->level = 0;
  record->mapId = 0;
  record->mapParam = UI_CH_SUMMARY_MAP_PARAM_DEFAULT;
  record->pvp = 0;
  record->secondaryProfession = 0;
  record->flag = 0;
  return record;
}
