// The table of fix-up tags of the final text pass.
#pragma once

#include "base/rtl/types.h"

enum : u32 {
  FIXUP_TYPE_BREAK = 0,
  FIXUP_TYPE_ESCAPE = 1,
  FIXUP_TYPE_GENDER = 2,
  FIXUP_TYPE_PLURAL = 3,
  FIXUP_TYPE_ATTRIBUTE = 4,
  FIXUP_TYPE_ARTICLE = 5,
  FIXUP_TYPE_PARTICLE = 6,
};

// The gender markers: a text that carries one of them decides whether its
// [f:"..."] tags take their feminine text.
inline constexpr const char16_t* FIXUP_NAME_MASCULINE = u"male";
inline constexpr const char16_t* FIXUP_NAME_FEMININE = u"female";

struct TextFixupEntry {
  u32 language;  // TEXT_LANG_ANY for every language
  u32 type;
  u32 hash;      // StrHashI of the name
  u32 position;  // 0 after a word, 1 where no word precedes, 2 anywhere
  const char16_t* name;
};

// The entry for a tag name hash, language and position, or null.
const TextFixupEntry* TextFixupFind(u32 hash, u32 language, u32 position);
