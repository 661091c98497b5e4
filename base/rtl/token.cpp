#include "base/rtl/token.h"

#include "base/os/errdump/ederror.h"
#include "base/rtl/mathutil.h"
#include "base/rtl/str.h"

namespace IToken {

// Probes from the hash's slot to the first slot that is empty or that
// matches; the table is at most half full, so every probe ends.
template <typename Matches>
const TokenSlot* Probe(const CTokenTable* table, u32 hash, Matches matches) {
  for (u32 index = hash & table->m_mask;; index = (index + 1) & table->m_mask) {
    const TokenSlot& slot = table->m_slots[index];
    if (!slot.text) {
      return nullptr;
    }
    if (slot.hash == hash && matches(slot)) {
      return &slot;
    }
  }
}

}  // namespace IToken

using namespace IToken;

void TokenTableInit(CTokenTable* table, u32 count, const TokenPair* pairs) {
  ASSERT(count);
  u32 shortest = 0xFFFFFFFF;
  for (u32 i = 0; i < count; ++i) {
    u32 length = StrLen(pairs[i].text);
    shortest = length < shortest ? length : shortest;
  }
  table->m_hashLength = shortest;
  ASSERTMSG(table->m_hashLength, "m_hashLength");

  u32 slots = 2 * count;
  if (!MathIsPow2(slots)) {
    slots = 1u << (MathHighBitPos(slots) + 1);
  }
  table->m_mask = slots - 1;
  table->m_slots.Reallocate(slots, slots);
  table->m_slots.ZeroRange(0, slots);
  table->m_byValue.Reallocate(slots, slots);
  table->m_byValue.ZeroRange(0, slots);

  for (u32 i = 0; i < count; ++i) {
    u32 hash = StrHashI(pairs[i].text, table->m_hashLength);
    u32 index = hash & table->m_mask;
    while (table->m_slots[index].text) {
      index = (index + 1) & table->m_mask;
    }
    table->m_slots[index] = {pairs[i].text, pairs[i].value, hash, StrLen(pairs[i].text)};
  }
  for (u32 i = 0; i < count; ++i) {
    u32 index = pairs[i].value & table->m_mask;
    while (table->m_byValue[index].text) {
      index = (index + 1) & table->m_mask;
    }
    table->m_byValue[index] = pairs[i];
  }
}

bool TokenTableMatch(const CTokenTable* table, const char16_t** cursor, u32* value) {
  const char16_t* text = *cursor;
  const TokenSlot* slot =
      Probe(table, StrHashI(text, table->m_hashLength),
            [&](const TokenSlot& s) { return !StrCmpI(text, s.text, s.length); });
  if (!slot) {
    *value = TOKEN_NOT_FOUND;
    return false;
  }
  *value = slot->value;
  *cursor = text + slot->length;
  return true;
}

bool TokenTableLookup(const CTokenTable* table, const char16_t* text, u32* value) {
  const TokenSlot* slot = Probe(table, StrHashI(text, table->m_hashLength),
                                [&](const TokenSlot& s) { return !StrCmpI(text, s.text); });
  *value = slot ? slot->value : TOKEN_NOT_FOUND;
  return slot != nullptr;
}

const char16_t* TokenTableGetText(const CTokenTable* table, u32 value) {
  for (u32 index = value & table->m_mask;; index = (index + 1) & table->m_mask) {
    const TokenPair& pair = table->m_byValue[index];
    if (!pair.text) {
      return nullptr;
    }
    if (pair.value == value) {
      return pair.text;
    }
  }
}
