// Profiles: sections of keys, each key an ordered list of text values, read
// from and written to UTF-16 text files in an INI-like syntax:
//   [Section]
//   key=value, "quoted, value" ; comment
// Names are compared without regard to ASCII case; enumeration and saving
// follow the order of first appearance.
#pragma once

#include "base/rtl/handle.h"
#include "base/rtl/types.h"

using HProfile = HHandle;
using HProfSectionEnum = HHandle;
using HProfKeyEnum = HHandle;

HProfile ProfileCreate();
// Queues a file (a path or a file id name) to be read at the next operation;
// files read later override earlier values. False when it cannot be opened.
bool ProfileAddFile(HProfile profile, const char16_t* path);

// The value at `index`, or `defaultValue` when it is missing or empty. The
// text belongs to the profile.
const char16_t* ProfileGetString(HProfile profile, const char16_t* section, const char16_t* key,
                                 const char16_t* defaultValue, u32 index = 0);
// Numbers as the C library reads them with base 0 (0x hexadecimal, leading
// 0 octal); a text that is no number gives the default.
s32 ProfileGetInt(HProfile profile, const char16_t* section, const char16_t* key, s32 defaultValue,
                  u32 index = 0);
u32 ProfileGetUnsigned(HProfile profile, const char16_t* section, const char16_t* key,
                       u32 defaultValue, u32 index = 0);
float ProfileGetFloat(HProfile profile, const char16_t* section, const char16_t* key,
                      float defaultValue, u32 index = 0);

void ProfileSetString(HProfile profile, const char16_t* section, const char16_t* key,
                      const char16_t* value, u32 index = 0);
void ProfileSetUnsigned(HProfile profile, const char16_t* section, const char16_t* key, u32 value,
                        u32 index = 0);
// Writes the whole profile to a file. False when it cannot be opened or
// written; the old file then stays as it was.
bool ProfileSaveFile(HProfile profile, const char16_t* path);

HProfSectionEnum ProfileEnumSections(HProfile profile);
const char16_t* ProfileSectionEnumNext(HProfSectionEnum enumerator);
HProfKeyEnum ProfileEnumKeys(HProfile profile, const char16_t* section);
const char16_t* ProfileKeyEnumNext(HProfKeyEnum enumerator);
