// The character summary blob: version 6 (37 + 5n bytes) and version 5,
// which lacks the PvP flag, the secondary profession and the flag byte.
//
//   u16 version; u32 appearance; 16 bytes guild hall id; u8 chapter;
//   u16 level; u32 map id; u32 map parameter; [u8 PvP; u8 secondary;
//   u8 flag (version 6 only)]; u8 item count n <= 5;
//   n x {u16 composite id, u16 colour, u8 flags}
#include <cstring>

#include "base/rtl/bytes.h"
#include "game/mission/missioncli.h"

namespace {

constexpr u32 SUMMARY_V5_FIXED = 34;
constexpr u32 SUMMARY_V6_FIXED = 37;
constexpr u32 SUMMARY_ITEM_BYTES = 5;

}  // namespace

bool MissionCliDecodeCharacterSummary(u32 bytes, const void* data, CharacterSummary* out,
                                      u32* converted) {
  const u8* p = static_cast<const u8*>(data);
  if (bytes < 2 || !p)
    return false;
  const u32 version = ByteGet16(p);
  if (version != 5 && version != MISSION_SUMMARY_VERSION)
    return false;
  const u32 fixed = version == 5 ? SUMMARY_V5_FIXED : SUMMARY_V6_FIXED;
  if (bytes < fixed)
    return false;
  const u32 items = p[fixed - 1];
  if (items > MISSION_SUMMARY_ITEMS || bytes < fixed + items * SUMMARY_ITEM_BYTES)
    return false;

  CharacterSummary s{};
  s.appearance = ByteGet32(p + 2);
  for (u32 i = 0; i < 4; ++i)
    s.guildHall[i] = ByteGet32(p + 6 + 4 * i);
  s.chapter = p[22];
  s.level = ByteGet16(p + 23);
  s.mapId = ByteGet32(p + 25);
  s.mapParam = ByteGet32(p + 29);
  if (version == MISSION_SUMMARY_VERSION) {
    s.pvp = p[33];
    s.secondary = p[34];
    s.flag = p[35];
  }
  s.itemCount = items;
  const u8* item = p + fixed;
  for (u32 i = 0; i < items; ++i, item += SUMMARY_ITEM_BYTES) {
    s.itemIds[i] = ByteGet16(item);
    s.itemColors[i] = ByteGet16(item + 2);
    s.itemFlags[i] = item[4];
  }
  *out = s;
  if (converted)
    *converted = version == MISSION_SUMMARY_VERSION ? 0 : 1;
  return true;
}

bool MissionCliEncodeCharacterSummary(const CharacterSummary& s, std::vector<u8>* out) {
  if (s.itemCount > MISSION_SUMMARY_ITEMS)
    return false;
  u8 blob[MISSION_SUMMARY_MAX_BYTES] = {};
  BytePut16(blob, MISSION_SUMMARY_VERSION);
  BytePut32(blob + 2, s.appearance);
  for (u32 i = 0; i < 4; ++i)
    BytePut32(blob + 6 + 4 * i, s.guildHall[i]);
  blob[22] = u8(s.chapter);
  BytePut16(blob + 23, u16(s.level));
  BytePut32(blob + 25, s.mapId);
  BytePut32(blob + 29, s.mapParam);
  blob[33] = u8(s.pvp);
  blob[34] = u8(s.secondary);
  blob[35] = u8(s.flag);
  blob[36] = u8(s.itemCount);
  u8* item = blob + SUMMARY_V6_FIXED;
  for (u32 i = 0; i < s.itemCount; ++i, item += SUMMARY_ITEM_BYTES) {
    BytePut16(item, u16(s.itemIds[i]));
    BytePut16(item + 2, u16(s.itemColors[i]));
    item[4] = u8(s.itemFlags[i]);
  }
  out->insert(out->end(), blob, item);
  return true;
}
