// What every window that shows or uses a skill asks: the skill's
// description as coded text at an attribute level or a range of levels, its
// category line, the attribute level that scales it for an agent, whether
// it may be used on the current map, and using the skill of a hot key on
// the right target. The texts read the skill constant table and flag
// preference 50 (concise descriptions); the rest reads the character and
// mission clients and the agent view's selection. Coded texts are returned
// by value. Main UI thread only; nothing here keeps state.
#pragma once

#include <string>

#include "base/rtl/types.h"

// Skill flags the texts and the availability read (the table's flag word).
constexpr u32 GM_SKILLFLAG_TOUCH = 0x2;
constexpr u32 GM_SKILLFLAG_ELITE = 0x4;
constexpr u32 GM_SKILLFLAG_HALF_RANGE = 0x8;
// Either of these keeps a skill off maps whose mission flags have
// GM_MISSIONFLAG_RESTRICTED.
constexpr u32 GM_SKILLFLAG_LIMITED = 0x80000;
constexpr u32 GM_SKILLFLAG_RESTRICTED = 0x2000000;
// In sealed missions the substitute skill is the one the deck must allow.
constexpr u32 GM_SKILLFLAG_SUBSTITUTED = 0x400000;
// Type 6 skills with this flag have a category line of their own.
constexpr u32 GM_SKILLFLAG_TYPE6_VARIANT = 0x800000;
constexpr u32 GM_MISSIONFLAG_RESTRICTED = 0x40000;

// Flag preference 50: skill descriptions in their concise form.
constexpr u32 GM_PREF_SKILL_CONCISE = 50;

// Text ids the texts are built from: the empty line, one number, one
// literal, a range of two numbers, and "unknown" for a skill the tables
// have no words for.
constexpr u32 GM_SK_TEXT_EMPTY = 1;
constexpr u32 GM_SK_TEXT_UNKNOWN = 3;
constexpr u32 GM_SK_TEXT_NUMBER = 4;
constexpr u32 GM_SK_TEXT_LITERAL = 8;
constexpr u32 GM_SK_TEXT_RANGE = 859;

// A value pair {level 0, level 15} shown for the levels low..high: one
// number when both ends agree, else a range; green when the value scales
// with the attribute (the two levels differ).
std::u16string GmSkFormatValueRange(u32 low, u32 high, s32 value0, s32 value15);

// The whole description: category, body with its three value texts, and
// the attribute (or title) line, for the levels low..high.
std::u16string GmSkillDescriptionText(u32 skill, u32 low, u32 high, u32 concise);
// At levels 0 to 12 (15 for a titled skill) in the form preference 50 asks.
std::u16string GmSkGetDescriptionText(u32 skill);
// At one level in the form preference 50 asks.
std::u16string GmSkGetDescriptionTextFor(u32 skill, u32 level);

// The category line's text id; 1 for none. `plain` leaves out the elite,
// half-range and touch variants.
u32 GmSkGetCategoryTextId(u32 skill, u32 plain);
std::u16string GmSkGetCategoryText(u32 skill);
// A skill type's text id for the variant flags; 3 (logged) for an unknown
// type.
u32 GmSkGetTypeTextId(u32 skill, u32 type, u32 flags);
// An attack's text id by its weapon compatibility and combo state; 3
// (logged) for a combination without words.
u32 GmSkGetAttackTextId(u32 skill, u32 attackCompat, u32 combo, u32 flags);

// The attribute's name (text 1 for none); the activation time in seconds.
std::u16string GmSkGetAttributeText(u32 skill);
float GmSkGetActivationTime(u32 skill);

// The attribute level that scales the skill for an agent: the agent's
// attribute value, or for a titled skill the controlled character's rank in
// that title mapped onto 0..15 (0 for a hero).
u32 GmSkGetAttributeLevel(u32 skill, u32 agent);

// Whether the skill may be used on the current map (sealed and draft
// missions, elite limits, limited maps).
bool GmSkIsSkillAvailable(u32 skill);

// Uses the skill on the hot key of the controlled character on the
// selected target, the character itself or the automatic target; false for
// an empty hot key.
bool GmSkUseHotkey(u32 agent, u32 hotKey);

// A non-negative number in quarters as coded text: the whole part (none
// below 1) followed by 1/4, 1/2 or 3/4.
std::u16string GmSkFormatFraction(float value);
