// Wide-text services over the settings store (platform/registry) and the
// clipboard. A key is a handle of the store; null stands for no key, and the
// operations on no key do nothing (reads give empty results).
#pragma once

#include "base/rtl/array.h"
#include "base/rtl/types.h"

struct RegKey;
using HOsRegKey = RegKey*;

// The two roots: settings of the installed program for every user, and the
// current user's.
enum OsRegRoot : u32 {
  OS_REG_LOCAL_MACHINE,
  OS_REG_CURRENT_USER,
};
constexpr u32 OS_REG_ACCESS_READ = 1;
constexpr u32 OS_REG_ACCESS_ALL = 3;  // read and change

// Value types as stored.
constexpr u32 OS_REG_TYPE_STRING = 1;
constexpr u32 OS_REG_TYPE_DWORD = 4;

HOsRegKey OsRegOpenKey(OsRegRoot root, const char16_t* keyName, u32 access);
// Opens the key, creating it (and its parents) when missing.
HOsRegKey OsRegCreateKey(OsRegRoot root, const char16_t* keyName, u32 access);
void OsRegCloseKey(HOsRegKey key);
// The store's result: 0, 2 (missing), 5 (refused: sub-keys or read-only).
int OsRegDeleteKey(OsRegRoot root, const char16_t* keyName);
void OsRegDeleteValue(HOsRegKey key, const char16_t* valueName);
// At most chars - 1 characters and a terminator; empty unless the value is
// a string.
void OsRegReadString(HOsRegKey key, const char16_t* valueName, unsigned chars, char16_t* dest);
// True with the value when it is a 32-bit number; else false and 0 (no key:
// false with the result untouched).
bool OsRegReadDword(HOsRegKey key, const char16_t* valueName, u32* result);
void OsRegSetString(HOsRegKey key, const char16_t* valueName, const char16_t* text);
void OsRegSetDword(HOsRegKey key, const char16_t* valueName, u32 value);
// "Software\<programName>", the machine's value, else the user's; empty
// when neither key opens.
void OsRegReadProgramString(const char16_t* programName, const char16_t* valueName, unsigned chars,
                            char16_t* dest);

// Copies at most maxChars - 1 characters of the clipboard's text into the
// empty array and always terminates it.
void ClipboardGetText(TArray<char16_t>* text, unsigned maxChars);
void ClipboardSetText(const char16_t* text);
