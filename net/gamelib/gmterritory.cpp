#include "net/gamelib/gmterritory.h"

namespace {

constexpr s32 REGIONS[TERRITORIES] = {0, 0, 0, 0, 0, 6, 7};
constexpr s32 MULTI_LANGUAGE_TERRITORY = 2;
constexpr s32 DISTRICT_LANGUAGES[] = {0, 2, 3, 4, 5, 9, 10};
constexpr s32 SINGLE_LANGUAGE[] = {0};

inline bool IValid(s32 territory) {
  return territory >= 0 && territory < TERRITORIES;
}

}  // namespace

bool GmTerritoryIsCompatible(s32 territory, s32 other) {
  if (!IValid(territory))
    return false;
  if (other == TERRITORY_INTERNATIONAL)
    return territory != 5 && territory != 6;
  if (!IValid(other))
    return false;
  return REGIONS[territory] == REGIONS[other];
}

s32 GmTerritoryGetLanguage(s32 territory, s32 language) {
  if (territory != MULTI_LANGUAGE_TERRITORY)
    return 0;
  for (s32 l : DISTRICT_LANGUAGES)
    if (l == language)
      return language;
  return 0;
}

const s32* GmTerritoryGetLanguages(s32 territory, u32* count) {
  if (territory == MULTI_LANGUAGE_TERRITORY) {
    *count = sizeof(DISTRICT_LANGUAGES) / sizeof(DISTRICT_LANGUAGES[0]);
    return DISTRICT_LANGUAGES;
  }
  *count = 1;
  return SINGLE_LANGUAGE;
}
