// The interface's decoded view of a character's summary: the few facts the
// login server keeps with the character list (appearance, equipment look,
// chapter, level, last location) so that a screen can show and dress a
// character without entering a map. The UI state frame keeps one record
// for the character in play; screens make short-lived ones.
#pragma once

#include <vector>

#include "base/rtl/types.h"

constexpr u32 UI_CH_SUMMARY_ITEMS = 5;
constexpr u32 UI_CH_SUMMARY_MAP_PARAM_DEFAULT = 0x6E657762;

struct UiChSummaryItem {
  u32 id;      // composite item id
  u32 colour;  // dye colour
  u32 flags;
};

struct UiChSummary {
  u32 appearance;
  u32 chapter;
  u32 guildHall[4];
  std::vector<UiChSummaryItem> items;  // at most UI_CH_SUMMARY_ITEMS
  u32 level;
  u32 mapId;  // 877: none
  u32 mapParam;
  u32 pvp;
  u32 secondaryProfession;
  u32 flag;
};

// Sets every field to its default (chapter 1, map parameter
// UI_CH_SUMMARY_MAP_PARAM_DEFAULT, no items); returns the record.
UiChSummary* UiChSummaryInit(UiChSummary* record);
