// The language table: the languages the client knows, their name texts,
// which are valid choices, and the list with the system's language first.
// Read-only after the list is built (on first use); any thread.
#pragma once

#include "base/rtl/types.h"

constexpr u32 LANG_COUNT = 12;

u32 LangGetCount();
u32 LangGetEnum(u32 index);
u32 LangGetNameTextId(u32 language);
u32 LangGetNativeNameTextId(u32 language);
bool LangIsValid(u32 language);
// The language when valid, else the system language when that is valid,
// else English.
u32 LangValidate(u32 language);
