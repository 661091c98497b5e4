// Territories: which territories share districts and which district
// languages each one offers.
#pragma once

#include "base/rtl/types.h"

constexpr s32 TERRITORIES = 7;
constexpr s32 TERRITORY_INTERNATIONAL = -2;

bool GmTerritoryIsCompatible(s32 territory, s32 other);
s32 GmTerritoryGetLanguage(s32 territory, s32 language);
const s32* GmTerritoryGetLanguages(s32 territory, u32* count);
