#include "game/ui/game/context/gmapi.h"

#include "base/os/errdump/ederror.h"
#include "base/rtl/str.h"
#include "engine/text/text.h"
#include "game/char/charcli.h"
#include "game/const/const.h"
#include "game/pref/preftables.h"
#include "game/ui/game/camera/gmcamera.h"
#include "game/ui/game/gmskhelpers.h"

namespace {

constexpr u32 TEXT_NONE = 100298;

// Mission 38 counts as complete with these three bits of word 3 in either
// of two mission sets.
constexpr u32 MISSION_SPLIT = 38;
constexpr u32 MISSION_SPLIT_BITS[] = {0x100000, 0x200000, 0x400000};
constexpr u32 MISSION_SPLIT_DONE = 5;
constexpr u32 MISSION_FLAG_UNLOCKABLE = 0x100;
constexpr u32 PROGRESS_BIT_ALWAYS_OPEN = 1440;

// Text ids of item types: with the first upgrade kind, with the second.
struct ItemTypeTexts {
  u32 type;
  u32 first, second;
  bool firstNeedsSecond;  // the first kind's text only with the second kind too
};
constexpr ItemTypeTexts ITEM_TYPE_TEXTS[] = {
    {2, 8624, 8636, false},    {5, 8625, 8637, false},    {12, 39659, 39659, true},
    {15, 8626, 8638, false},   {22, 39660, 39660, true},  {24, 39661, 39661, true},
    {26, 8627, 8639, false},   {27, 8628, 8640, false},   {32, 21694, 21697, false},
    {35, 39535, 39539, false}, {36, 39536, 39540, false},
};

bool BitSetHas(const u32* set, u32 bit) {
  if (bit >= CHAR_BITS_WORDS * 32)  // past every set: never unlocked
    return false;
  return (set[bit / 32] >> (bit % 32)) & 1;
}

}  // namespace

float GmGetTextDisplaySeconds(const char16_t* text) {
  ASSERTMSG(text, "text");
  if (!text)
    return 1.0f;
  return 1.0f + 0.075f * float(StrLen(text));
}

u32 GmGetItemTypeTextId(u32 itemType, u32 flags) {
  if (flags & GM_ITEM_UPGRADE_THIRD)
    return 39906;
  const bool first = flags & GM_ITEM_UPGRADE_FIRST, second = flags & GM_ITEM_UPGRADE_SECOND;
  switch (itemType) {
    case 0:
    case 4:
    case 7:
    case 13:
    case 16:
    case 19:
      return first ? 53717 : 8629;
    default:
      break;
  }
  for (const ItemTypeTexts& t : ITEM_TYPE_TEXTS) {
    if (t.type != itemType)
      continue;
    if (first)
      return !t.firstNeedsSecond || second ? t.first : TEXT_NONE;
    return second ? t.second : TEXT_NONE;
  }
  return TEXT_NONE;
}

u32 GmGetMapLocationType(u32 mission) {
  if (mission == MISSION_SPLIT) {
    const u32* first = CharCliGetMissionSet2A();
    const u32* second = CharCliGetMissionSetA();
    for (u32 bit : MISSION_SPLIT_BITS)
      if (!(first[3] & bit) && !(second[3] & bit))
        return GM_LOCATION_TYPE_LOCKED;
    return MISSION_SPLIT_DONE;
  }
  const ConstMissionData* record = ConstMissionGetData(mission);
  if ((record->world == 4 || record->world == 5) && (record->flags & MISSION_FLAG_UNLOCKABLE) &&
      CharCliGetMissionStatus2(mission) == 0 && record->progressBit != PROGRESS_BIT_ALWAYS_OPEN &&
      !BitSetHas(CharCliGetMapBits518(), record->progressBit))
    return GM_LOCATION_TYPE_LOCKED;
  return record->type;
}

void GmPrefGetValueList(u32 pref, const PrefMapping** list, u32* count) {
  *list = nullptr;
  *count = 0;
  // The preference tables hold the lists: the tournament party sort (0)
  // and the skill list's filter, sort and view (16 to 18).
  switch (pref) {
    case 0:
    case 16:
    case 17:
    case 18:
      PrefGetMapping(pref, list, count);
      break;
    default:
      break;
  }
}

void GmCamSetFieldOfView(float degrees) {
  GmCamSetFovDegrees(degrees);
}

void GmCamSetRotateSpeed(float factor) {
  GmCamSetRotateFactor(factor);
}

void GmGetDefaultView(const float point[2], float yaw, float outEye[3], float outLookAt[3]) {
  GmCamGetDefaultView(point, yaw, outEye, outLookAt);
}

std::u16string GmSkillDescriptionTextConcise(u32 skill, u32 concise) {
  if (skill >= SKILLS)
    return {};
  const u32 top = ConstSkillGetData(skill)->title == TITLES ? 12 : 15;
  return GmSkillDescriptionText(skill, 0, top, concise);
}
