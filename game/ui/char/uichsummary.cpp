// The character summary record: defaults, parsing around the mission
// client's codec, the change test and the readers.
#include "game/ui/char/uichsummary.h"

#include <algorithm>

#include "base/os/errdump/ederror.h"
#include "base/rtl/bytes.h"
#include "base/rtl/log.h"
#include "game/char/charcli.h"
#include "game/const/const.h"
#include "game/mission/missioncli.h"

namespace {

constexpr u32 APPEARANCE_ONLY_BYTES = 8;

void ResetLocation(UiChSummary* record) {
  record->mapId = 0;
  record->mapParam = UI_CH_SUMMARY_MAP_PARAM_DEFAULT;
  std::fill(std::begin(record->guildHall), std::end(record->guildHall), 0u);
}

// Whether values of a map keep the location they carry: a valid location
// in no map, or in a map whose mission record does not keep the last one.
bool StoresLocation(const UiChSummaryValues& v) {
  if (!v.locationValid)
    return false;
  if (v.mapId >= UI_CH_SUMMARY_NO_MAP)
    return true;
  return !(ConstMissionGetData(v.mapId)->flags & UI_CH_SUMMARY_MAP_KEEPS_LOCATION);
}

}  // namespace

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

bool UiChSummaryParse(UiChSummary* record, u32 bytes, const void* data, u32* converted) {
  ASSERT(record);
  if (converted)
    *converted = 0;
  bytes = std::min(bytes, UI_CH_SUMMARY_MAX_BYTES);
  const u8* p = static_cast<const u8*>(data);
  if (bytes && !p)
    bytes = 0;
  // A bare appearance word, or a single zero byte for none.
  if (bytes == APPEARANCE_ONLY_BYTES || (bytes == 1 && p[0] == 0)) {
    record->appearance = bytes == APPEARANCE_ONLY_BYTES ? ByteGet32(p) : 0;
    ResetLocation(record);
    return true;
  }
  CharacterSummary decoded;
  if (!MissionCliDecodeCharacterSummary(bytes, p, &decoded, converted)) {
    LogPrintf(2, u"Character summary of %u bytes refused", bytes);
    record->appearance = 0;
    record->chapter = 1;
    record->level = 0;
    record->secondaryProfession = 0;
    ResetLocation(record);
    return false;
  }
  record->appearance = decoded.appearance;
  record->chapter = decoded.chapter;
  std::copy(std::begin(decoded.guildHall), std::end(decoded.guildHall), record->guildHall);
  const u32 count = std::min(decoded.itemCount, UI_CH_SUMMARY_ITEMS);
  record->items.resize(count);
  for (u32 i = 0; i < count; ++i)
    record->items[i] = {decoded.itemIds[i], decoded.itemColors[i], decoded.itemFlags[i]};
  record->level = decoded.level;
  record->mapId = decoded.mapId;
  record->mapParam = decoded.mapParam;
  record->pvp = decoded.pvp;
  record->secondaryProfession = decoded.secondary;
  record->flag = decoded.flag;
  return true;
}

void UiChSummaryEncode(const UiChSummary& record, std::vector<u8>* out) {
  ASSERT(out);
  CharacterSummary s{};
  s.appearance = record.appearance;
  s.chapter = record.chapter;
  std::copy(std::begin(record.guildHall), std::end(record.guildHall), s.guildHall);
  s.itemCount = std::min(u32(record.items.size()), UI_CH_SUMMARY_ITEMS);
  for (u32 i = 0; i < s.itemCount; ++i) {
    s.itemIds[i] = record.items[i].id;
    s.itemColors[i] = record.items[i].colour;
    s.itemFlags[i] = record.items[i].flags;
  }
  s.level = record.level;
  s.mapId = record.mapId;
  s.mapParam = record.mapParam;
  s.pvp = record.pvp;
  s.secondary = record.secondaryProfession;
  s.flag = record.flag;
  MissionCliEncodeCharacterSummary(s, out);
}

bool UiChSummaryUpdate(UiChSummary* record, const UiChSummaryValues& v) {
  ASSERT(record);
  const u32 count = std::min(v.itemCount, UI_CH_SUMMARY_ITEMS);
  ASSERT(!count || (v.itemIds && v.itemColours && v.itemFlags));
  // Compared as they would be stored, so that the same values twice are
  // one change, not one each time.
  const u32 chapter = v.pvp && v.chapter == 1 ? 0 : v.chapter;
  const bool location = StoresLocation(v);
  bool same = v.pvp == record->pvp && v.appearance == record->appearance &&
              v.level == record->level && chapter == record->chapter &&
              v.secondaryProfession == record->secondaryProfession;
  if (same && location)
    same = std::equal(std::begin(v.guildHall), std::end(v.guildHall), record->guildHall) &&
           v.mapId == record->mapId && v.mapParam == record->mapParam;
  if (same)
    same = count == record->items.size();
  for (u32 i = 0; same && i < count; ++i) {
    const UiChSummaryItem& item = record->items[i];
    same = v.itemIds[i] == item.id && v.itemColours[i] == item.colour &&
           v.itemFlags[i] == item.flags;
  }
  if (same)
    return false;

  if (location) {
    std::copy(std::begin(v.guildHall), std::end(v.guildHall), record->guildHall);
    record->mapId = v.mapId;
    record->mapParam = v.mapParam;
  }
  record->appearance = v.appearance;
  record->level = v.level;
  record->secondaryProfession = v.secondaryProfession;
  record->chapter = chapter;
  record->pvp = v.pvp;
  record->flag = v.flag;
  record->items.resize(count);
  for (u32 i = 0; i < count; ++i)
    record->items[i] = {v.itemIds[i], v.itemColours[i], v.itemFlags[i]};
  return true;
}

bool UiChSummaryGetComposite(const UiChSummary& record, u32 index, u32* compositeId, u32* color,
                             u32* flags) {
  ASSERTMSG(compositeId, "compositeId");
  ASSERTMSG(color, "color");
  const bool inside = index < record.items.size();
  const UiChSummaryItem item = inside ? record.items[index] : UiChSummaryItem{0, 0, 0};
  if (compositeId)
    *compositeId = item.id;
  if (color)
    *color = item.colour;
  if (flags)
    *flags = item.flags;
  return inside;
}

u32 UiChSummaryGetProfession(const UiChSummary& record) {
  return u32(CharCliAppearanceUnpack(CHAR_LOOK_PROFESSION, record.appearance));
}

bool UiChSummaryHasGuildHall(const UiChSummary& record) {
  for (u32 word : record.guildHall)
    if (word)
      return true;
  return false;
}
