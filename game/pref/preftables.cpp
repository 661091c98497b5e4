// The preference descriptor tables and their lookups.
#include "game/pref/preftables.h"

#include "base/os/errdump/ederror.h"
#include "base/os/sysinfo.h"

namespace IPrefTables {

// A value v with min <= v <= max is kept; anything else becomes min.
u32 ClampRange(u32 pref, u32 value) {
  const PrefValueInfo* info = PrefGetValueInfo(pref);
  return value >= info->rangeMin && value <= info->rangeMax ? value : info->rangeMin;
}

// The program's languages 0 to 10 and 17 are kept, any other becomes the
// system's; 7 then becomes 0.
u32 ClampLanguage(u32, u32 value) {
  if (value != 17 && value > 10)
    value = u32(OsGetDefaultLanguage());
  return value == 7 ? 0 : value;
}

u32 ClampAudioLanguage(u32, u32 value) {
  return LangIsValid(value) ? value : LangValidate(u32(OsGetDefaultLanguage()));
}

const u32 ENUM_VALUES_0[] = {0, 1, 2};
const u32 ENUM_VALUES_1[] = {0, 1, 2, 3, 4};
const u32 ENUM_VALUES_2[] = {0, 1, 2, 3};
const u32 ENUM_VALUES_3[] = {0, 1, 2, 3};
const u32 ENUM_VALUES_4[] = {0, 1, 2, 3, 4};
const u32 ENUM_VALUES_5[] = {0, 1, 2, 3, 4};
const u32 ENUM_VALUES_6[] = {0xFFFFFFFF, 0, 1, 2};
const u32 ENUM_VALUES_7[] = {0, 1, 2, 3};
const PrefEnumInfo s_enumInfo[] = {
    {u"CharSortOrder", 3, ENUM_VALUES_0, 7, PREF_LOCATION_LOCAL, PREF_DEFAULT_INDEX, 0},
    {u"MultiSample", 5, ENUM_VALUES_1, 3, PREF_LOCATION_LOCAL, PREF_DEFAULT_VALUE, 0},
    {u"Reflections", 4, ENUM_VALUES_2, 0, PREF_LOCATION_LOCAL, PREF_DEFAULT_DETECTED, 0},
    {u"ShaderQuality", 4, ENUM_VALUES_3, 6, PREF_LOCATION_LOCAL, PREF_DEFAULT_VALUE, 3},
    {u"ShadowQuality", 5, ENUM_VALUES_4, 2, PREF_LOCATION_LOCAL, PREF_DEFAULT_DETECTED, 0},
    {u"TerrainQuality", 5, ENUM_VALUES_5, 1, PREF_LOCATION_LOCAL, PREF_DEFAULT_DETECTED, 0},
    {u"UiScale", 4, ENUM_VALUES_6, 5, PREF_LOCATION_LOCAL, PREF_DEFAULT_VALUE, 0},
    {u"FpsLimit", 4, ENUM_VALUES_7, 8, PREF_LOCATION_LOCAL, PREF_DEFAULT_VALUE, 0},
};
const PrefStringInfo s_stringInfo[] = {
    {u"Email", 0, nullptr, 0, PREF_LOCATION_LOCAL},
    {u"SlotOrder", 1, nullptr, 1, PREF_LOCATION_ACCT},
    {u"SecurityCharacterName", 1, nullptr, 2, PREF_LOCATION_LOCAL},
};
const PrefValueInfo s_valueInfo[] = {
    {u"AutoTournPartySort", 0, 27, PREF_LOCATION_ACCT, nullptr, PrefGetMapping, 0, 0,
     PREF_DEFAULT_MAPPING_FIRST, 1},
    {u"ChatState", 0, 16, PREF_LOCATION_LOCAL, ClampRange, nullptr, 0, 0xFFFFFFFF,
     PREF_DEFAULT_VALUE, 0},
    {u"ChatTab", 0, 14, PREF_LOCATION_LOCAL, ClampRange, nullptr, 0, 0xFFFFFFFF, PREF_DEFAULT_VALUE,
     0},
    {u"DistrictLastVisitedLanguage", 0, 29, PREF_LOCATION_ACCT, nullptr, nullptr, 0, 0,
     PREF_DEFAULT_VALUE, 18},
    {u"DistrictLastVisitedLanguage", 0, 30, PREF_LOCATION_ACCT, nullptr, nullptr, 0, 0,
     PREF_DEFAULT_VALUE, 7},
    {u"DistrictLastVisitedNonInternationalLanguage", 0, 31, PREF_LOCATION_ACCT, nullptr, nullptr, 0,
     0, PREF_DEFAULT_VALUE, 18},
    {u"DistrictLastVisitedNonInternationalLanguage", 0, 32, PREF_LOCATION_ACCT, nullptr, nullptr, 0,
     0, PREF_DEFAULT_VALUE, 7},
    {u"FloaterScale", 1, 21, PREF_LOCATION_LOCAL, ClampRange, nullptr, 0, 100, PREF_DEFAULT_VALUE,
     50},
    {u"FullscreenGamma", 0, 15, PREF_LOCATION_LOCAL, ClampRange, nullptr, 0, 0x38000,
     PREF_DEFAULT_VALUE, 0},
    {u"InventoryBag", 1, 12, PREF_LOCATION_LOCAL, ClampRange, nullptr, 0, 5, PREF_DEFAULT_VALUE, 1},
    {u"Language", 1, 0, PREF_LOCATION_LOCAL, ClampLanguage, nullptr, 0, 0,
     PREF_DEFAULT_SYSTEM_LANGUAGE, 0},
    {u"LanguageAudio", 1, 20, PREF_LOCATION_LOCAL, ClampAudioLanguage, nullptr, 0, 0,
     PREF_DEFAULT_SYSTEM_LANGUAGE, 0},
    {u"LastDevice", 1, 13, PREF_LOCATION_LOCAL, ClampRange, nullptr, 0, 0xFFFF, PREF_DEFAULT_NONE,
     0},
    {u"Refresh", 0, 1, PREF_LOCATION_LOCAL, ClampRange, nullptr, 0, 0xFFFFFFFF, PREF_DEFAULT_VALUE,
     0},
    {u"ScreenSizeX", 0, 2, PREF_LOCATION_LOCAL, ClampRange, nullptr, 640, 0xFFFFFFFF,
     PREF_DEFAULT_VALUE, 1024},
    {u"ScreenSizeY", 0, 3, PREF_LOCATION_LOCAL, ClampRange, nullptr, 480, 0xFFFFFFFF,
     PREF_DEFAULT_VALUE, 768},
    {u"SkillListFilterRarity", 0, 24, PREF_LOCATION_ACCT, nullptr, PrefGetMapping, 0, 0,
     PREF_DEFAULT_MAPPING_FIRST, 2},
    {u"SkillListSortMethod", 0, 25, PREF_LOCATION_ACCT, nullptr, PrefGetMapping, 0, 0,
     PREF_DEFAULT_MAPPING_FIRST, 0},
    {u"SkillListViewMode", 0, 26, PREF_LOCATION_ACCT, nullptr, PrefGetMapping, 0, 0,
     PREF_DEFAULT_MAPPING_FIRST, 2},
    {u"SoundQuality", 1, 17, PREF_LOCATION_LOCAL, ClampRange, nullptr, 0, 4, PREF_DEFAULT_VALUE, 2},
    {u"StorageBagPage", 0, 23, PREF_LOCATION_LOCAL, ClampRange, nullptr, 0, 14, PREF_DEFAULT_NONE,
     0},
    {u"Territory", 0, 22, PREF_LOCATION_LOCAL, ClampRange, nullptr, 0, 6, PREF_DEFAULT_NONE, 0},
    {u"TextureLod", 0, 4, PREF_LOCATION_LOCAL, ClampRange, nullptr, 0, 2, PREF_DEFAULT_DETECTED, 0},
    {u"TexFilterMode", 0, 28, PREF_LOCATION_LOCAL, ClampRange, nullptr, 0, 0xFFFFFFFF,
     PREF_DEFAULT_VALUE, 0},
    {u"VolBackground", 1, 9, PREF_LOCATION_LOCAL, ClampRange, nullptr, 0, 100, PREF_DEFAULT_VALUE,
     75},
    {u"VolDialog", 1, 18, PREF_LOCATION_LOCAL, ClampRange, nullptr, 0, 100, PREF_DEFAULT_VALUE, 75},
    {u"VolEffect", 1, 10, PREF_LOCATION_LOCAL, ClampRange, nullptr, 0, 100, PREF_DEFAULT_VALUE, 75},
    {u"VolMusic", 1, 11, PREF_LOCATION_LOCAL, ClampRange, nullptr, 0, 100, PREF_DEFAULT_VALUE, 75},
    {u"VolUi", 1, 19, PREF_LOCATION_LOCAL, ClampRange, nullptr, 0, 100, PREF_DEFAULT_VALUE, 75},
    {u"Vote", 0, 33, PREF_LOCATION_ACCT, ClampRange, nullptr, 0, 0xFFFFFFFF, PREF_DEFAULT_NONE, 0},
    {u"WindowPosX", 0, 5, PREF_LOCATION_LOCAL, ClampRange, nullptr, 0, 0x7FFFFFFF,
     PREF_DEFAULT_VALUE, 0},
    {u"WindowPosY", 0, 6, PREF_LOCATION_LOCAL, ClampRange, nullptr, 0, 0x7FFFFFFF,
     PREF_DEFAULT_VALUE, 0},
    {u"WindowSizeX", 0, 7, PREF_LOCATION_LOCAL, ClampRange, nullptr, 20, 0xFFFFFFFF,
     PREF_DEFAULT_VALUE, 1024},
    {u"WindowSizeY", 0, 8, PREF_LOCATION_LOCAL, ClampRange, nullptr, 20, 0xFFFFFFFF,
     PREF_DEFAULT_VALUE, 768},
    {u"SealedSeed", 0, 34, PREF_LOCATION_LOCAL, ClampRange, nullptr, 0, 0xFFFFFFFF,
     PREF_DEFAULT_VALUE, 0},
    {u"SealedCount", 0, 35, PREF_LOCATION_LOCAL, ClampRange, nullptr, 0, 0xFFFFFFFF,
     PREF_DEFAULT_VALUE, 0},
    {u"CameraFov", 0, 36, PREF_LOCATION_LOCAL, ClampRange, nullptr, 50, 100, PREF_DEFAULT_VALUE,
     75},
    {u"CameraRotationSpeed", 0, 37, PREF_LOCATION_LOCAL, ClampRange, nullptr, 25, 175,
     PREF_DEFAULT_VALUE, 100},
    {u"ScreenBorderless", 0, 38, PREF_LOCATION_LOCAL, ClampRange, nullptr, 0, 0xFFFFFFFF,
     PREF_DEFAULT_VALUE, 2},
    {u"VolMaster", 1, 39, PREF_LOCATION_LOCAL, ClampRange, nullptr, 0, 0xFFFFFFFF,
     PREF_DEFAULT_VALUE, 100},
    {u"ClockMode", 1, 40, PREF_LOCATION_ACCT, ClampRange, nullptr, 0, 2, PREF_DEFAULT_VALUE, 0},
};
const PrefMapping MAPPING_0[] = {{1, 0}, {0, 1}};
const PrefMapping MAPPING_16[] = {{2, 2}, {0, 0}, {1, 1}};
const PrefMapping MAPPING_17[] = {{0, 0}, {1, 1}, {2, 2}, {3, 7}, {4, 3}, {5, 4}, {6, 5}, {7, 6}};
const PrefMapping MAPPING_18[] = {{2, 2}, {0, 0}, {1, 1}};
const PrefFlagInfo s_flagInfo[] = {
    {nullptr, 72, PREF_LOCATION_ACCT, PREF_DEFAULT_VALUE, 0},                          // 0
    {nullptr, 73, PREF_LOCATION_ACCT, PREF_DEFAULT_VALUE, 0},                          // 1
    {nullptr, 17, PREF_LOCATION_ACCT, PREF_DEFAULT_VALUE, 0},                          // 2
    {nullptr, 16, PREF_LOCATION_ACCT, PREF_DEFAULT_VALUE, 0},                          // 3
    {nullptr, 31, PREF_LOCATION_ACCT, PREF_DEFAULT_VALUE, 0},                          // 4
    {nullptr, 35, PREF_LOCATION_ACCT, PREF_DEFAULT_VALUE, 0},                          // 5
    {nullptr, 18, PREF_LOCATION_ACCT, PREF_DEFAULT_VALUE, 0},                          // 6
    {nullptr, 19, PREF_LOCATION_ACCT, PREF_DEFAULT_VALUE, 0},                          // 7
    {nullptr, 20, PREF_LOCATION_ACCT, PREF_DEFAULT_VALUE, 0},                          // 8
    {nullptr, 21, PREF_LOCATION_ACCT, PREF_DEFAULT_VALUE, 0},                          // 9
    {nullptr, 22, PREF_LOCATION_ACCT, PREF_DEFAULT_VALUE, 0},                          // 10
    {nullptr, 36, PREF_LOCATION_CHAR, PREF_DEFAULT_VALUE, 1},                          // 11
    {nullptr, 58, PREF_LOCATION_CHAR, PREF_DEFAULT_VALUE, 1},                          // 12
    {nullptr, 10, PREF_LOCATION_CHAR, PREF_DEFAULT_VALUE, 1},                          // 13
    {nullptr, 11, PREF_LOCATION_CHAR, PREF_DEFAULT_VALUE, 1},                          // 14
    {nullptr, 12, PREF_LOCATION_CHAR, PREF_DEFAULT_VALUE, 1},                          // 15
    {nullptr, 13, PREF_LOCATION_CHAR, PREF_DEFAULT_VALUE, 1},                          // 16
    {nullptr, 48, PREF_LOCATION_ACCT, PREF_DEFAULT_NONE, 0},                           // 17
    {nullptr, 76, PREF_LOCATION_ACCT, PREF_DEFAULT_VALUE, 1},                          // 18
    {u"LanguageAudioMatchText", 49, PREF_LOCATION_LOCAL, PREF_DEFAULT_VALUE, 1},       // 19
    {u"AutoHideUi", 40, PREF_LOCATION_LOCAL, PREF_DEFAULT_NONE, 0},                    // 20
    {nullptr, 9, PREF_LOCATION_ACCT, PREF_DEFAULT_VALUE, 1},                           // 21
    {nullptr, 5, PREF_LOCATION_ACCT, PREF_DEFAULT_VALUE, 0},                           // 22
    {nullptr, 3, PREF_LOCATION_ACCT, PREF_DEFAULT_VALUE, 1},                           // 23
    {nullptr, 47, PREF_LOCATION_ACCT, PREF_DEFAULT_VALUE, 1},                          // 24
    {nullptr, 38, PREF_LOCATION_ACCT, PREF_DEFAULT_NONE, 0},                           // 25
    {nullptr, 37, PREF_LOCATION_ACCT, PREF_DEFAULT_NONE, 0},                           // 26
    {nullptr, 63, PREF_LOCATION_ACCT, PREF_DEFAULT_NONE, 0},                           // 27
    {nullptr, 64, PREF_LOCATION_ACCT, PREF_DEFAULT_NONE, 0},                           // 28
    {nullptr, 65, PREF_LOCATION_ACCT, PREF_DEFAULT_NONE, 0},                           // 29
    {nullptr, 66, PREF_LOCATION_ACCT, PREF_DEFAULT_NONE, 0},                           // 30
    {nullptr, 67, PREF_LOCATION_ACCT, PREF_DEFAULT_NONE, 0},                           // 31
    {nullptr, 68, PREF_LOCATION_ACCT, PREF_DEFAULT_NONE, 0},                           // 32
    {nullptr, 69, PREF_LOCATION_ACCT, PREF_DEFAULT_NONE, 0},                           // 33
    {nullptr, 70, PREF_LOCATION_ACCT, PREF_DEFAULT_NONE, 0},                           // 34
    {nullptr, 71, PREF_LOCATION_ACCT, PREF_DEFAULT_NONE, 0},                           // 35
    {nullptr, 30, PREF_LOCATION_ACCT, PREF_DEFAULT_VALUE, 0},                          // 36
    {nullptr, 79, PREF_LOCATION_ACCT, PREF_DEFAULT_VALUE, 0},                          // 37
    {nullptr, 53, PREF_LOCATION_ACCT, PREF_DEFAULT_VALUE, 0},                          // 38
    {nullptr, 54, PREF_LOCATION_ACCT, PREF_DEFAULT_VALUE, 0},                          // 39
    {nullptr, 55, PREF_LOCATION_ACCT, PREF_DEFAULT_VALUE, 0},                          // 40
    {nullptr, 56, PREF_LOCATION_ACCT, PREF_DEFAULT_VALUE, 0},                          // 41
    {nullptr, 57, PREF_LOCATION_ACCT, PREF_DEFAULT_VALUE, 0},                          // 42
    {nullptr, 52, PREF_LOCATION_ACCT, PREF_DEFAULT_VALUE, 0},                          // 43
    {u"PostProcess", 1, PREF_LOCATION_LOCAL, PREF_DEFAULT_DETECTED, 0},                // 44
    {u"EmailAddress", 15, PREF_LOCATION_LOCAL, PREF_DEFAULT_VALUE, 1},                 // 45
    {u"Windowed", 2, PREF_LOCATION_LOCAL, PREF_DEFAULT_VALUE, 1},                      // 46
    {nullptr, 4, PREF_LOCATION_ACCT, PREF_DEFAULT_VALUE, 1},                           // 47
    {nullptr, 6, PREF_LOCATION_CHAR, PREF_DEFAULT_VALUE, 1},                           // 48
    {nullptr, 7, PREF_LOCATION_CHAR, PREF_DEFAULT_VALUE, 0},                           // 49
    {nullptr, 77, PREF_LOCATION_ACCT, PREF_DEFAULT_VALUE, 1},                          // 50
    {nullptr, 43, PREF_LOCATION_ACCT, PREF_DEFAULT_VALUE, 0},                          // 51
    {nullptr, 42, PREF_LOCATION_ACCT, PREF_DEFAULT_VALUE, 0},                          // 52
    {nullptr, 50, PREF_LOCATION_ACCT, PREF_DEFAULT_VALUE, 0},                          // 53
    {u"SoundEax", 34, PREF_LOCATION_LOCAL, PREF_DEFAULT_VALUE, 0},                     // 54
    {u"SoundGlobalFocus", 39, PREF_LOCATION_LOCAL, PREF_DEFAULT_VALUE, 0},             // 55
    {u"SoundHardware3d", 33, PREF_LOCATION_LOCAL, PREF_DEFAULT_VALUE, 0},              // 56
    {nullptr, 60, PREF_LOCATION_ACCT, PREF_DEFAULT_VALUE, 1},                          // 57
    {nullptr, 75, PREF_LOCATION_ACCT, PREF_DEFAULT_VALUE, 1},                          // 58
    {nullptr, 14, PREF_LOCATION_ACCT, PREF_DEFAULT_VALUE, 1},                          // 59
    {nullptr, 78, PREF_LOCATION_ACCT, PREF_DEFAULT_VALUE, 0},                          // 60
    {nullptr, 25, PREF_LOCATION_ACCT, PREF_DEFAULT_VALUE, 1},                          // 61
    {nullptr, 26, PREF_LOCATION_ACCT, PREF_DEFAULT_VALUE, 1},                          // 62
    {nullptr, 27, PREF_LOCATION_ACCT, PREF_DEFAULT_VALUE, 1},                          // 63
    {nullptr, 28, PREF_LOCATION_ACCT, PREF_DEFAULT_VALUE, 1},                          // 64
    {u"VerticalSync", 29, PREF_LOCATION_LOCAL, PREF_DEFAULT_VALUE, 1},                 // 65
    {nullptr, 8, PREF_LOCATION_ACCT, PREF_DEFAULT_VALUE, 0},                           // 66
    {u"WarnOnUrlLaunchGeneric", 61, PREF_LOCATION_LOCAL, PREF_DEFAULT_VALUE, 1},       // 67
    {u"WarnOnUrlLaunchWiki", 62, PREF_LOCATION_LOCAL, PREF_DEFAULT_VALUE, 1},          // 68
    {nullptr, 41, PREF_LOCATION_ACCT, PREF_DEFAULT_NONE, 0},                           // 69
    {nullptr, 74, PREF_LOCATION_ACCT, PREF_DEFAULT_VALUE, 1},                          // 70
    {u"MarketplaceDelistWarning", 80, PREF_LOCATION_LOCAL, PREF_DEFAULT_VALUE, 1},     // 71
    {u"MarketplaceOverdraftWarning", 81, PREF_LOCATION_LOCAL, PREF_DEFAULT_VALUE, 1},  // 72
    {u"SealedC0", 82, PREF_LOCATION_LOCAL, PREF_DEFAULT_VALUE, 1},                     // 73
    {u"SealedC1", 83, PREF_LOCATION_LOCAL, PREF_DEFAULT_VALUE, 1},                     // 74
    {u"SealedC2", 84, PREF_LOCATION_LOCAL, PREF_DEFAULT_VALUE, 1},                     // 75
    {u"SealedC3", 85, PREF_LOCATION_LOCAL, PREF_DEFAULT_VALUE, 1},                     // 76
    {u"SealedC4", 86, PREF_LOCATION_LOCAL, PREF_DEFAULT_VALUE, 1},                     // 77
    {u"SoundOptimizeStereo", 87, PREF_LOCATION_LOCAL, PREF_DEFAULT_VALUE, 0},          // 78
    {nullptr, 88, PREF_LOCATION_ACCT, PREF_DEFAULT_VALUE, 1},                          // 79
    {u"PortalAuth", 89, PREF_LOCATION_LOCAL, PREF_DEFAULT_NONE, 0},                    // 80
    {u"DisablePortal", 90, PREF_LOCATION_LOCAL, PREF_DEFAULT_NONE, 0},                 // 81
    {u"PlayerResolution", 91, PREF_LOCATION_LOCAL, PREF_DEFAULT_VALUE, 0},             // 82
    {u"WindowedFullscreen", 92, PREF_LOCATION_LOCAL, PREF_DEFAULT_VALUE, 0},           // 83
    {u"NoLod", 93, PREF_LOCATION_LOCAL, PREF_DEFAULT_VALUE, 0},                        // 84
    {nullptr, 94, PREF_LOCATION_ACCT, PREF_DEFAULT_VALUE, 0},                          // 85
    {nullptr, 95, PREF_LOCATION_ACCT, PREF_DEFAULT_VALUE, 0},                          // 86
    {nullptr, 96, PREF_LOCATION_ACCT, PREF_DEFAULT_VALUE, 0},                          // 87
    {nullptr, 97, PREF_LOCATION_ACCT, PREF_DEFAULT_VALUE, 0},                          // 88
    {nullptr, 98, PREF_LOCATION_ACCT, PREF_DEFAULT_VALUE, 0},                          // 89
    {nullptr, 99, PREF_LOCATION_ACCT, PREF_DEFAULT_VALUE, 0},                          // 90
    {nullptr, 100, PREF_LOCATION_ACCT, PREF_DEFAULT_VALUE, 0},                         // 91
    {nullptr, 101, PREF_LOCATION_ACCT, PREF_DEFAULT_NONE, 0},                          // 92
};
const PrefWindowInfo s_windowInfo[] = {
    {nullptr, 49, PREF_LOCATION_ACCT, 1},  {nullptr, 50, PREF_LOCATION_ACCT, 1},
    {nullptr, 55, PREF_LOCATION_ACCT, 1},  {nullptr, 44, PREF_LOCATION_ACCT, 1},
    {nullptr, 3, PREF_LOCATION_ACCT, 1},   {nullptr, 58, PREF_LOCATION_ACCT, 1},
    {nullptr, 103, PREF_LOCATION_ACCT, 1}, {nullptr, 0, PREF_LOCATION_ACCT, 1},
    {nullptr, 77, PREF_LOCATION_ACCT, 1},  {nullptr, 78, PREF_LOCATION_ACCT, 1},
    {nullptr, 7, PREF_LOCATION_ACCT, 1},   {nullptr, 82, PREF_LOCATION_ACCT, 1},
    {nullptr, 5, PREF_LOCATION_ACCT, 1},   {nullptr, 48, PREF_LOCATION_ACCT, 1},
    {nullptr, 56, PREF_LOCATION_ACCT, 1},  {nullptr, 76, PREF_LOCATION_ACCT, 1},
    {nullptr, 54, PREF_LOCATION_ACCT, 1},  {nullptr, 53, PREF_LOCATION_ACCT, 1},
    {nullptr, 57, PREF_LOCATION_ACCT, 1},  {nullptr, 59, PREF_LOCATION_ACCT, 1},
    {nullptr, 10, PREF_LOCATION_ACCT, 1},  {nullptr, 6, PREF_LOCATION_ACCT, 1},
    {nullptr, 60, PREF_LOCATION_ACCT, 1},  {nullptr, 4, PREF_LOCATION_ACCT, 1},
    {nullptr, 45, PREF_LOCATION_ACCT, 1},  {nullptr, 61, PREF_LOCATION_ACCT, 1},
    {nullptr, 29, PREF_LOCATION_ACCT, 1},  {nullptr, 62, PREF_LOCATION_ACCT, 1},
    {nullptr, 11, PREF_LOCATION_ACCT, 1},  {nullptr, 13, PREF_LOCATION_ACCT, 1},
    {nullptr, 12, PREF_LOCATION_ACCT, 1},  {nullptr, 8, PREF_LOCATION_ACCT, 1},
    {nullptr, 63, PREF_LOCATION_ACCT, 1},  {nullptr, 9, PREF_LOCATION_ACCT, 1},
    {nullptr, 1, PREF_LOCATION_ACCT, 1},   {nullptr, 14, PREF_LOCATION_ACCT, 1},
    {nullptr, 15, PREF_LOCATION_ACCT, 1},  {nullptr, 28, PREF_LOCATION_ACCT, 1},
    {nullptr, 18, PREF_LOCATION_ACCT, 1},  {nullptr, 19, PREF_LOCATION_ACCT, 1},
    {nullptr, 20, PREF_LOCATION_ACCT, 1},  {nullptr, 90, PREF_LOCATION_ACCT, 1},
    {nullptr, 21, PREF_LOCATION_ACCT, 1},  {nullptr, 22, PREF_LOCATION_ACCT, 1},
    {nullptr, 23, PREF_LOCATION_ACCT, 1},  {nullptr, 47, PREF_LOCATION_ACCT, 1},
    {nullptr, 24, PREF_LOCATION_ACCT, 1},  {nullptr, 25, PREF_LOCATION_ACCT, 1},
    {nullptr, 80, PREF_LOCATION_ACCT, 1},  {nullptr, 26, PREF_LOCATION_ACCT, 1},
    {nullptr, 27, PREF_LOCATION_ACCT, 1},  {nullptr, 68, PREF_LOCATION_ACCT, 0},
    {nullptr, 69, PREF_LOCATION_ACCT, 0},  {nullptr, 70, PREF_LOCATION_ACCT, 0},
    {nullptr, 31, PREF_LOCATION_ACCT, 0},  {nullptr, 17, PREF_LOCATION_ACCT, 0},
    {nullptr, 39, PREF_LOCATION_ACCT, 0},  {nullptr, 81, PREF_LOCATION_ACCT, 0},
    {nullptr, 32, PREF_LOCATION_ACCT, 0},  {nullptr, 33, PREF_LOCATION_ACCT, 0},
    {nullptr, 93, PREF_LOCATION_ACCT, 0},  {nullptr, 89, PREF_LOCATION_ACCT, 0},
    {nullptr, 34, PREF_LOCATION_ACCT, 0},  {nullptr, 42, PREF_LOCATION_ACCT, 0},
    {nullptr, 35, PREF_LOCATION_ACCT, 0},  {nullptr, 46, PREF_LOCATION_ACCT, 0},
    {nullptr, 36, PREF_LOCATION_ACCT, 0},  {nullptr, 91, PREF_LOCATION_ACCT, 0},
    {nullptr, 51, PREF_LOCATION_ACCT, 0},  {nullptr, 65, PREF_LOCATION_ACCT, 0},
    {nullptr, 66, PREF_LOCATION_LOCAL, 0}, {nullptr, 85, PREF_LOCATION_ACCT, 0},
    {nullptr, 30, PREF_LOCATION_ACCT, 0},  {nullptr, 16, PREF_LOCATION_ACCT, 0},
    {nullptr, 84, PREF_LOCATION_ACCT, 0},  {nullptr, 86, PREF_LOCATION_ACCT, 0},
    {nullptr, 87, PREF_LOCATION_ACCT, 0},  {nullptr, 88, PREF_LOCATION_ACCT, 0},
    {nullptr, 79, PREF_LOCATION_ACCT, 0},  {nullptr, 37, PREF_LOCATION_ACCT, 0},
    {nullptr, 64, PREF_LOCATION_ACCT, 0},  {nullptr, 38, PREF_LOCATION_ACCT, 0},
    {nullptr, 92, PREF_LOCATION_ACCT, 0},  {nullptr, 52, PREF_LOCATION_ACCT, 0},
    {nullptr, 83, PREF_LOCATION_ACCT, 0},  {nullptr, 71, PREF_LOCATION_ACCT, 0},
    {nullptr, 72, PREF_LOCATION_ACCT, 0},  {nullptr, 73, PREF_LOCATION_ACCT, 0},
    {nullptr, 74, PREF_LOCATION_ACCT, 0},  {nullptr, 75, PREF_LOCATION_ACCT, 0},
    {nullptr, 40, PREF_LOCATION_ACCT, 0},  {nullptr, 67, PREF_LOCATION_ACCT, 0},
    {nullptr, 43, PREF_LOCATION_ACCT, 0},  {nullptr, 94, PREF_LOCATION_CHAR, 0},
    {nullptr, 95, PREF_LOCATION_ACCT, 0},  {nullptr, 96, PREF_LOCATION_ACCT, 0},
    {nullptr, 97, PREF_LOCATION_ACCT, 0},  {nullptr, 98, PREF_LOCATION_ACCT, 0},
    {nullptr, 99, PREF_LOCATION_ACCT, 0},  {nullptr, 100, PREF_LOCATION_ACCT, 0},
    {nullptr, 101, PREF_LOCATION_ACCT, 0}, {nullptr, 102, PREF_LOCATION_ACCT, 0},
};

template <typename Row, size_t N>
const Row* NextAt(const Row (&table)[N], u32 location, u32* position) {
  for (u32 i = *position; i < N; ++i) {
    if (table[i].location == location) {
      *position = i;
      return &table[i];
    }
  }
  *position = u32(N);
  return nullptr;
}

template <typename Row, size_t N>
u32 FindKey(const Row (&table)[N], u32 key) {
  for (u32 i = 0; i < N; ++i)
    if (table[i].key == key)
      return i;
  return u32(N);
}

}  // namespace IPrefTables

using namespace IPrefTables;

static_assert(ArrSize(s_enumInfo) == PREF_ENUMS);
static_assert(ArrSize(s_flagInfo) == PREF_FLAGS);
static_assert(ArrSize(s_stringInfo) == PREF_STRINGS);
static_assert(ArrSize(s_valueInfo) == PREF_VALUES);
static_assert(ArrSize(s_windowInfo) == PREF_WINDOWS);

const PrefEnumInfo* PrefGetEnumInfo(u32 pref) {
  ASSERTMSG(pref < ArrSize(s_enumInfo), "pref < arrsize(s_enumInfo)");
  return &s_enumInfo[pref];
}
const PrefFlagInfo* PrefGetFlagInfo(u32 pref) {
  ASSERTMSG(pref < ArrSize(s_flagInfo), "pref < arrsize(s_flagInfo)");
  return &s_flagInfo[pref];
}
const PrefStringInfo* PrefGetStringInfo(u32 pref) {
  ASSERTMSG(pref < ArrSize(s_stringInfo), "pref < arrsize(s_stringInfo)");
  return &s_stringInfo[pref];
}
const PrefValueInfo* PrefGetValueInfo(u32 pref) {
  ASSERTMSG(pref < ArrSize(s_valueInfo), "pref < arrsize(s_valueInfo)");
  return &s_valueInfo[pref];
}
const PrefWindowInfo* PrefGetWindowInfo(u32 pref) {
  ASSERTMSG(pref < ArrSize(s_windowInfo), "pref < arrsize(s_windowInfo)");
  return &s_windowInfo[pref];
}

const PrefEnumInfo* PrefEnumNextAt(u32 location, u32* position) {
  return NextAt(s_enumInfo, location, position);
}
const PrefFlagInfo* PrefFlagNextAt(u32 location, u32* position) {
  return NextAt(s_flagInfo, location, position);
}
const PrefStringInfo* PrefStringNextAt(u32 location, u32* position) {
  return NextAt(s_stringInfo, location, position);
}
const PrefValueInfo* PrefValueNextAt(u32 location, u32* position) {
  return NextAt(s_valueInfo, location, position);
}
const PrefWindowInfo* PrefWindowNextAt(u32 location, u32* position) {
  return NextAt(s_windowInfo, location, position);
}

u32 PrefFlagFindKey(u32 key) {
  return FindKey(s_flagInfo, key);
}
u32 PrefValueFindKey(u32 key) {
  return FindKey(s_valueInfo, key);
}
u32 PrefWindowFindKey(u32 key) {
  return FindKey(s_windowInfo, key);
}

u32 PrefClampValue(u32 pref, u32 value) {
  const PrefValueInfo* info = PrefGetValueInfo(pref);
  return info->clampProc ? info->clampProc(pref, value) : value;
}

void PrefGetMapping(u32 pref, const PrefMapping** table, u32* count) {
  ASSERT(table && count);
  switch (pref) {
    case 0:
      *table = MAPPING_0, *count = ArrSize(MAPPING_0);
      break;
    case 16:
      *table = MAPPING_16, *count = ArrSize(MAPPING_16);
      break;
    case 17:
      *table = MAPPING_17, *count = ArrSize(MAPPING_17);
      break;
    case 18:
      *table = MAPPING_18, *count = ArrSize(MAPPING_18);
      break;
    default:
      *table = nullptr, *count = 0;
      break;
  }
}

