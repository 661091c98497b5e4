// The descriptor tables of the preferences: per preference its name in the
// local profile section (local ones only), the key under which it travels
// in the account and character blobs, its location, and per family the
// extra columns (allowed enum values, string flags, value clamps and
// mappings, window visibility). The keys are part of the stored format: a
// key is never used again for another preference. Read-only data.
#pragma once

#include "base/rtl/types.h"
// The languages that audio exists in (LangIsValid) are the language table's.
#include "game/lang/lang.h"

constexpr u32 PREF_LOCATION_ACCT = 0;
constexpr u32 PREF_LOCATION_CHAR = 1;
constexpr u32 PREF_LOCATION_LOCAL = 2;

constexpr u32 PREF_ENUMS = 8;
constexpr u32 PREF_FLAGS = 93;
constexpr u32 PREF_STRINGS = 3;
constexpr u32 PREF_VALUES = 41;
constexpr u32 PREF_WINDOWS = 102;

// Where a preference's default comes from (the preference store sets it).
enum PrefDefaultKind : u32 {
  PREF_DEFAULT_NONE,             // nothing sets it: 0 at start, last value kept
  PREF_DEFAULT_VALUE,            // the row's default value
  PREF_DEFAULT_INDEX,            // enums: the index into the allowed values
  PREF_DEFAULT_DETECTED,         // from the graphics defaults detection
  PREF_DEFAULT_SYSTEM_LANGUAGE,  // the system's language
  PREF_DEFAULT_MAPPING_FIRST,    // the client value of the mapping's first pair
};

constexpr u32 PREF_STRING_CASE_SENSITIVE = 1;  // string flags
constexpr u32 PREF_VALUE_REPORT_CLAMP = 1;     // value flags
constexpr u32 PREF_WINDOW_VISIBLE = 1;         // window flags

struct PrefMapping {
  u32 clientValue;
  u32 storedValue;
};

using PrefClampProc = u32 (*)(u32 pref, u32 value);
using PrefMappingProc = void (*)(u32 pref, const PrefMapping** table, u32* count);
using PrefStringFilterProc = bool (*)(const char16_t* text);

struct PrefEnumInfo {
  const char16_t* name;
  u32 count;
  const u32* values;
  u32 key;
  u32 location;
  u32 defaultKind;
  u32 defaultValue;
};
struct PrefFlagInfo {
  const char16_t* name;  // null for flags without one
  u32 key;
  u32 location;
  u32 defaultKind;
  u32 defaultValue;
};
struct PrefStringInfo {
  const char16_t* name;
  u32 flags;
  PrefStringFilterProc filterProc;
  u32 key;
  u32 location;
};
struct PrefValueInfo {
  const char16_t* name;
  u32 flags;
  u32 key;
  u32 location;
  PrefClampProc clampProc;
  PrefMappingProc getMappingProc;
  u32 rangeMin, rangeMax;  // of the range clamp
  u32 defaultKind;
  u32 defaultValue;
};
struct PrefWindowInfo {
  const char16_t* name;  // null in every row
  u32 key;
  u32 location;
  u32 flags;
};

// Rows by index (an index beyond the table is an assertion).
const PrefEnumInfo* PrefGetEnumInfo(u32 pref);
const PrefFlagInfo* PrefGetFlagInfo(u32 pref);
const PrefStringInfo* PrefGetStringInfo(u32 pref);
const PrefValueInfo* PrefGetValueInfo(u32 pref);
const PrefWindowInfo* PrefGetWindowInfo(u32 pref);

// Iteration by location: the first row at or after `*position` whose
// location matches, with its index in `*position`; null when none is left.
// The caller goes on from *position + 1.
const PrefEnumInfo* PrefEnumNextAt(u32 location, u32* position);
const PrefFlagInfo* PrefFlagNextAt(u32 location, u32* position);
const PrefStringInfo* PrefStringNextAt(u32 location, u32* position);
const PrefValueInfo* PrefValueNextAt(u32 location, u32* position);
const PrefWindowInfo* PrefWindowNextAt(u32 location, u32* position);

// Lookup by key: the index of the first row with the key, or the table's
// count when none has it.
u32 PrefFlagFindKey(u32 key);
u32 PrefValueFindKey(u32 key);
u32 PrefWindowFindKey(u32 key);

// A value's clamp (the value itself when the row has no clamp procedure).
u32 PrefClampValue(u32 pref, u32 value);
// The mapping table of the values that have one.
void PrefGetMapping(u32 pref, const PrefMapping** table, u32* count);

