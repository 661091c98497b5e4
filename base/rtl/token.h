// Token tables: a fixed set of wide-text tokens mapped to 32-bit values,
// found again ignoring ASCII case, either as a whole text or as the token
// that begins at a cursor in a longer text. Tables are built once from
// constant pairs; the token texts are not copied and must outlive the table.
// Lookups never allocate.
#pragma once

#include "base/rtl/array.h"
#include "base/rtl/types.h"

struct TokenPair {
  const char16_t* text;
  u32 value;
};

struct TokenSlot {
  const char16_t* text;  // null: empty
  u32 value;
  u32 hash;
  u32 length;  // in characters
};

constexpr u32 TOKEN_NOT_FOUND = 0xFFFFFFFF;

struct CTokenTable {
  TArray<TokenSlot> m_slots;    // open addressing, a power of two
  u32 m_hashLength = 0;         // the shortest token's length; hashes cover this many characters
  u32 m_mask = 0;               // slot count - 1
  TArray<TokenPair> m_byValue;  // the same size, placed by value
};

// Builds the table from count pairs (count > 0, no empty token).
void TokenTableInit(CTokenTable* table, u32 count, const TokenPair* pairs);
// Matches a token at *cursor: on success moves the cursor past it and gives
// its value; otherwise the value is TOKEN_NOT_FOUND and the cursor stays.
bool TokenTableMatch(const CTokenTable* table, const char16_t** cursor, u32* value);
// The value of the token equal to the whole text, or TOKEN_NOT_FOUND.
bool TokenTableLookup(const CTokenTable* table, const char16_t* text, u32* value);
// The text of a token with the given value (the first given), or null.
const char16_t* TokenTableGetText(const CTokenTable* table, u32 value);
