// Helpers the in-game windows share: how long a text stays up for reading,
// the text that names an item type, the location type a map shows on its
// labels, the value lists of the preferences that offer one, the game
// view's camera settings and a skill's concise or full description. Main UI thread only.
#pragma once

#include <string>

#include "base/rtl/types.h"

struct PrefMapping;

// Seconds a text stays up for reading: 1 + 0.075 per character.
float GmGetTextDisplaySeconds(const char16_t* text);

// The three upgrade kinds an item type may take (GmGetItemTypeTextId's
// flags); the third names one text for every type.
constexpr u32 GM_ITEM_UPGRADE_FIRST = 0x10000;
constexpr u32 GM_ITEM_UPGRADE_SECOND = 0x100000;
constexpr u32 GM_ITEM_UPGRADE_THIRD = 0x4000000;
// The text id that names an item type for the given upgrade kinds; 100298
// (no text) when there is none.
u32 GmGetItemTypeTextId(u32 itemType, u32 flags);

constexpr u32 GM_LOCATION_TYPE_LOCKED = 10;
// The location type a map's labels and title show: the mission record's
// type, or 10 for an outpost the character has not unlocked yet.
u32 GmGetMapLocationType(u32 mission);

// The allowed values of a value preference as {value, position} pairs;
// null and 0 for a preference without a list.
void GmPrefGetValueList(u32 pref, const PrefMapping** list, u32* count);

// The camera settings of the options: the field of view in degrees and the
// rotation speed factor (1 = normal).
void GmCamSetFieldOfView(float degrees);
void GmCamSetRotateSpeed(float factor);
// The view of a point on the ground seen from the yaw, before any camera
// controller runs (a map's first picture).
void GmGetDefaultView(const float point[2], float yaw, float outEye[3], float outLookAt[3]);

// A skill's whole coded description (category, body, attribute line) over
// the levels 0 to 12 (15 for a titled skill) in its concise form
// (concise != 0) or its full one, whatever preference 50 says; empty for a
// skill past the table.
std::u16string GmSkillDescriptionTextConcise(u32 skill, u32 concise);
