// The interface's decoded view of a character's summary: the few facts the
// login server keeps with the character list (appearance, equipment look,
// chapter, level, last location) so that a screen can show and dress a
// character without entering a map. The UI state frame keeps one record
// for the character in play; screens make short-lived ones. The bytes are
// packed and unpacked by the mission client's codec
// (MissionCliEncodeCharacterSummary, MissionCliDecodeCharacterSummary);
// this module holds the record, its defaults, the rules around the codec,
// the change test and the readers the screens use.
//
// Summary bytes come from the server: UiChSummaryParse never reads more
// than UI_CH_SUMMARY_MAX_BYTES of them and answers a malformed summary with
// false and a log line, never an assertion. Interface thread only.
#pragma once

#include <vector>

#include "base/rtl/types.h"

constexpr u32 UI_CH_SUMMARY_ITEMS = 5;
constexpr u32 UI_CH_SUMMARY_MAP_PARAM_DEFAULT = 0x6E657762;
// Summary byte counts from the server are clamped to this wherever they are
// copied or parsed.
constexpr u32 UI_CH_SUMMARY_MAX_BYTES = 64;
// The map id that names no map (the mission table's size).
constexpr u32 UI_CH_SUMMARY_NO_MAP = 877;
// The mission record's flag that keeps the last location when the
// character is in such a map.
constexpr u32 UI_CH_SUMMARY_MAP_KEEPS_LOCATION = 0x400;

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
  u32 mapId;  // UI_CH_SUMMARY_NO_MAP: none
  u32 mapParam;
  u32 pvp;
  u32 secondaryProfession;
  u32 flag;
};

// Sets every field to its default (chapter 1, map parameter
// UI_CH_SUMMARY_MAP_PARAM_DEFAULT, no items); returns the record.
UiChSummary* UiChSummaryInit(UiChSummary* record);

// Reads a character-list entry's summary into the record; true when the
// record now holds a valid summary. 8 bytes carry only the appearance word
// (the location is reset, everything else kept); a single zero byte clears
// the appearance as well; anything else goes through the codec, and a
// summary it refuses resets the record's appearance, chapter, level,
// location and secondary profession (items, PvP flag and flag are left)
// and logs the byte count. *converted (optional) is set when the summary
// was of an older version: callers treat it, like false, as invalid.
bool UiChSummaryParse(UiChSummary* record, u32 bytes, const void* data, u32* converted = nullptr);

// Appends the summary blob of the record (at most UI_CH_SUMMARY_ITEMS
// items) to the byte array.
void UiChSummaryEncode(const UiChSummary& record, std::vector<u8>* out);

// The values of the character in play; item arrays hold itemCount entries
// (at most UI_CH_SUMMARY_ITEMS are kept).
struct UiChSummaryValues {
  u32 pvp;
  u32 locationValid;
  u32 mapId;
  u32 mapParam;
  u32 guildHall[4];
  u32 appearance;
  u32 chapter;
  u32 itemCount;
  const u32* itemIds;
  const u32* itemColours;
  const u32* itemFlags;
  u32 secondaryProfession;
  u32 level;
  u32 flag;
};

// Stores the values; true when the record changed. A PvP character of
// chapter 1 is kept as chapter 0; the location is kept only when it is
// valid and its map (a map id of UI_CH_SUMMARY_NO_MAP or above, or a
// mission without UI_CH_SUMMARY_MAP_KEEPS_LOCATION) does not keep the last
// one. The flag alone is not a change.
bool UiChSummaryUpdate(UiChSummary* record, const UiChSummaryValues& values);

// The item's composite id, colour and flags; false (and zeros) outside the
// items. compositeId and color must be given; flags may be null.
bool UiChSummaryGetComposite(const UiChSummary& record, u32 index, u32* compositeId, u32* color,
                             u32* flags);
// The primary profession (the appearance word's profession field).
u32 UiChSummaryGetProfession(const UiChSummary& record);
// True when the last location is a guild hall (any word of its id set).
bool UiChSummaryHasGuildHall(const UiChSummary& record);
