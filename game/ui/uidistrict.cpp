// The district chooser's lists (uidistrict.h).
#include "game/ui/uidistrict.h"

#include <algorithm>

#include "base/os/errdump/ederror.h"
#include "net/gamelib/gmterritory.h"

namespace uidistrict_impl {

constexpr u32 DISTRICT_MISSION_INTERNATIONAL_ONLY = 19;
constexpr s32 DISTRICT_LANGUAGES_WITH_COUNTS = 11;
constexpr s32 kOtherTerritories[] = {0, 2, 1, 4, 3, 6, 5, TERRITORY_INTERNATIONAL};
constexpr u32 kRegionOrder[] = {0, 4, 3, 1, 2, 5};

bool Compatible(s32 home, s32 territory) {
  return GmTerritoryIsCompatible(home, territory);
}

void AddAny(std::vector<u32>* items, s32 territory, s32 language) {
  items->push_back(UiDistrictItem(territory, language, UI_DISTRICT_KIND_ANY, 0));
}

}  // namespace uidistrict_impl

using namespace uidistrict_impl;

u32 UiDistrictItem(s32 territory, s32 language, u32 kind, u32 number) {
  return u32(u8(territory)) << 24 | u32(u8(language)) << 16 | (kind & 0xF) << 12 | (number & 0xFFF);
}
s32 UiDistrictItemTerritory(u32 item) {
  return s32(s8(item >> 24));
}
s32 UiDistrictItemLanguage(u32 item) {
  return s32(s8(item >> 16));
}
u32 UiDistrictItemKind(u32 item) {
  return (item >> 12) & 0xF;
}
u32 UiDistrictItemNumber(u32 item) {
  return item & 0xFFF;
}

u32 UiDistrictRegionOf(s32 territory) {
  switch (territory) {
    case TERRITORY_INTERNATIONAL:
      return 5;
    case 0:
      return 0;
    case 1:
    case 3:
    case 4:
      return 3;
    case 2:
      return 4;
    case 5:
      return 2;
    case 6:
      return 1;
    default:
      ASSERTMSG(false, "No valid case for switch variable '\"\"'");
      return UI_DISTRICT_REGIONS;
  }
}

s32 UiDistrictForcedLanguage(s32 territory, s32 language) {
  switch (territory) {
    case 1:
      return 1;
    case 3:
      return 6;
    case 4:
      return 8;
    case 5:
    case 6:
      return 7;
    default:
      return language;
  }
}

s32 UiDistrictTerritoryOf(u32 region, s32 language) {
  if (region >= UI_DISTRICT_REGIONS || language == UI_DISTRICT_NO_LANGUAGE)
    return UI_DISTRICT_NO_TERRITORY;
  switch (region) {
    case 0:
      return 0;
    case 1:
      return 6;
    case 2:
      return 5;
    case 3:
      return language == 1 ? 1 : language == 6 ? 3 : language == 8 ? 4 : UI_DISTRICT_NO_TERRITORY;
    case 4:
      return 2;
    default:
      return TERRITORY_INTERNATIONAL;
  }
}

std::vector<u32> UiDistrictCompactItems(const UiDistrictListInputs& in) {
  std::vector<u32> items;
  const UiDistrict& cur = in.current;
  AddAny(&items, cur.territory, cur.language);
  const s32 count = in.countsKnown && in.count > 1 ? s32(std::min<u32>(in.count, 0xFFF)) : 1;
  for (s32 n = 1; n <= count; ++n)
    items.push_back(UiDistrictItem(cur.territory, cur.language, UI_DISTRICT_KIND_NUMBER, u32(n)));
  if (cur.instance > count)
    items.push_back(
        UiDistrictItem(cur.territory, cur.language, UI_DISTRICT_KIND_NUMBER, u32(cur.instance)));
  const UiDistrict& pend = in.pending;
  const bool pendingDiffers =
      pend.territory != cur.territory || pend.language != cur.language ||
      (pend.instance > count && pend.instance != cur.instance);
  if (pendingDiffers && pend.mission != UI_DISTRICT_NO_MISSION) {
    if (pend.instance == 0)
      AddAny(&items, pend.territory, pend.language);
    else if (pend.instance > 0)
      items.push_back(UiDistrictItem(pend.territory, pend.language, UI_DISTRICT_KIND_NUMBER,
                                     u32(pend.instance)));
  }
  u32 languageCount = 0;
  const s32* languages = GmTerritoryGetLanguages(cur.territory, &languageCount);
  // The territory's own language stands for what its list says (the list
  // names 0 for the territories with a language of their own).
  for (u32 i = 0; languages && i < languageCount; ++i) {
    const s32 l = UiDistrictForcedLanguage(cur.territory, languages[i]);
    if (l != cur.language && (l == 0 || l == in.textLanguage))
      AddAny(&items, cur.territory, l);
  }
  const bool internationalOnly = in.missionType == DISTRICT_MISSION_INTERNATIONAL_ONLY &&
                                 Compatible(in.homeTerritory, TERRITORY_INTERNATIONAL);
  if (internationalOnly)
    return items;
  bool another = false;
  for (s32 t : kOtherTerritories) {
    if (another || !Compatible(in.homeTerritory, t))
      continue;
    u32 n = 0;
    const s32* ls = GmTerritoryGetLanguages(t, &n);
    for (u32 i = 0; ls && i < n; ++i)
      if (t != cur.territory || UiDistrictForcedLanguage(t, ls[i]) != cur.language)
        another = true;
  }
  if (!another)
    return items;
  if (cur.territory == TERRITORY_INTERNATIONAL) {
    const s32 t = in.lastTerritory, l = in.lastLanguage;
    if (t >= 0 && t < TERRITORIES && l >= 0 && l < DISTRICT_LANGUAGES_WITH_COUNTS &&
        Compatible(in.homeTerritory, t) && GmTerritoryGetLanguage(t, l) == l)
      AddAny(&items, t, l);
    else
      AddAny(&items, in.homeTerritory, GmTerritoryGetLanguage(in.homeTerritory, in.textLanguage));
  } else if (Compatible(in.homeTerritory, TERRITORY_INTERNATIONAL)) {
    AddAny(&items, TERRITORY_INTERNATIONAL, GmTerritoryGetLanguage(TERRITORY_INTERNATIONAL, 0));
  }
  items.push_back(UI_DISTRICT_ITEM_MORE);
  return items;
}

std::vector<u32> UiDistrictRegionItems(s32 homeTerritory) {
  bool present[UI_DISTRICT_REGIONS] = {};
  for (s32 t = TERRITORIES - 1; t >= 0; --t)
    if (Compatible(homeTerritory, t))
      present[UiDistrictRegionOf(t)] = true;
  if (Compatible(homeTerritory, TERRITORY_INTERNATIONAL))
    present[UiDistrictRegionOf(TERRITORY_INTERNATIONAL)] = true;
  std::vector<u32> items;
  for (u32 g : kRegionOrder)
    if (present[g])
      items.push_back(g);
  return items;
}

std::vector<s32> UiDistrictLanguageItems(u32 region, s32 homeTerritory) {
  std::vector<s32> items;
  if (region == 5) {
    u32 n = 0;
    const s32* ls = GmTerritoryGetLanguages(TERRITORY_INTERNATIONAL, &n);
    ASSERTMSG(ls && n, "outpostLanguageCount");
    if (ls && n)
      items.push_back(ls[0]);
    return items;
  }
  u32 bits = 0;
  for (s32 t = TERRITORIES - 1; t >= 0; --t) {
    if (UiDistrictRegionOf(t) != region || !Compatible(homeTerritory, t))
      continue;
    u32 n = 0;
    const s32* ls = GmTerritoryGetLanguages(t, &n);
    for (u32 i = 0; ls && i < n; ++i) {
      const s32 l = UiDistrictForcedLanguage(t, ls[i]);
      if (l >= 0 && l < 32)
        bits |= 1u << l;
    }
  }
  for (s32 l = 0; l < 32; ++l)
    if (bits & (1u << l))
      items.push_back(l);
  return items;
}

std::vector<u32> UiDistrictNumberItems(bool countsKnown, u32 count, s32 requested) {
  const u32 shown = countsKnown && count > 1 ? std::min<u32>(count, 0xFFF) : 1;
  std::vector<u32> items = {0};
  for (u32 n = 1; n <= shown; ++n)
    items.push_back(n);
  if (requested > s32(shown))
    items.push_back(u32(requested));
  return items;
}
