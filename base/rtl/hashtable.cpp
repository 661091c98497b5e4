#include "base/rtl/hashtable.h"

#include "base/os/errdump/ederror.h"
#include "base/rtl/crc.h"
#include "base/rtl/mathutil.h"

namespace IHashTable {

constexpr s32 FULL_LINK = offsetof(THashLink, m_linkToFull);
constexpr s32 SLOT_LINK = offsetof(THashLink, m_slotLink);

TListBase* Slot(const THashTableBase* table, u32 hash) {
  TFixedArray<TListBase>& slots = const_cast<TFixedArray<TListBase>&>(table->m_slotListArray);
  return &slots[hash & table->m_slotMask];
}

u32 ChainLength(const TListBase* slot) {
  u32 count = 0;
  for (void* node = ListHead(slot); node; node = ListNodeNextAt(slot, node)) {
    ++count;
  }
  return count;
}

// Unlinks every element from the slot lists and frees them.
void DropSlots(THashTableBase* table) {
  // Slot lists are destroyed empty: their terminators then have nothing to
  // unlink.
  for (u32 i = table->m_slotListArray.Count(); i-- > 0;) {
    ListUnlinkAll(&table->m_slotListArray[i]);
  }
  table->m_slotListArray.Free();
}

}  // namespace IHashTable

using namespace IHashTable;

void HashTableConstructUnset(THashTableBase* table) {
  ListConstruct(&table->m_fullList);
  table->m_linkOffset = LINK_OFFSET_UNINIT;
  new (&table->m_slotListArray) TFixedArray<TListBase>();
  table->m_slotMask = 0;
  table->m_growthLimit = HASH_GROWTH_LIMIT_DEFAULT;
}

void HashSetLinkOffset(THashTableBase* table, s32 linkOffset, u32 slotCountHint) {
  ASSERTMSG(table->m_fullList.m_linkOffset == LINK_OFFSET_UNINIT || !ListHead(&table->m_fullList),
            "!m_fullList.Head()");
  ASSERTMSG(!table->m_slotListArray.Count(), "!m_slotListArray.Count()");
  ASSERTMSG(!table->m_slotMask, "!m_slotMask");
  table->m_linkOffset = linkOffset;
  ListSetLinkOffset(&table->m_fullList, linkOffset + FULL_LINK);
  u32 slots = MathIsPow2(slotCountHint) ? slotCountHint : 1u << (MathHighBitPos(slotCountHint) + 1);
  HashTableSetSlotCount(table, slots < HASH_SLOTS_MIN ? HASH_SLOTS_MIN : slots);
}

void HashTableSetSlotCount(THashTableBase* table, u32 count) {
  ASSERT(!(count & (count - 1)));
  ASSERT(count >= 2);
  if (count == table->m_slotMask + 1 && table->m_slotListArray.Count() == count) {
    return;
  }
  table->m_slotMask = count - 1;
  DropSlots(table);
  table->m_slotListArray.Reallocate(count, count);
  for (TListBase& slot : table->m_slotListArray) {
    ListHeadInit(&slot, table->m_linkOffset + SLOT_LINK);
  }
  // Refill the slots in full-list order, so every chain keeps that order.
  for (void* element = ListHead(&table->m_fullList); element;
       element = ListNodeNextAt(&table->m_fullList, element)) {
    ListLinkNode(Slot(table, HashLinkOf(table, element)->m_hash), element, LIST_LINK_BEFORE,
                 nullptr);
  }
}

void HashTableAdd(THashTableBase* table, void* element, u32 hash) {
  HashLinkOf(table, element)->m_hash = hash;
  TListBase* slot = Slot(table, hash);
  u32 slots = table->m_slotMask + 1;
  if (2 * slots <= table->m_growthLimit && ChainLength(slot) >= HASH_CHAIN_GROWS) {
    HashTableSetSlotCount(table, 2 * slots);
    slot = Slot(table, hash);
  }
  ListLinkNode(&table->m_fullList, element, LIST_LINK_BEFORE, nullptr);
  ListLinkNode(slot, element, LIST_LINK_BEFORE, nullptr);
}

void* HashTableHead(const THashTableBase* table) {
  return ListHead(&table->m_fullList);
}

void* HashTableNext(const THashTableBase* table, const void* element) {
  return ListNodeNextAt(&table->m_fullList, element);
}

void HashTableRelink(THashTableBase* table, void* element, u32 linkType, void* existingElement) {
  THashLink& link = *HashLinkOf(table, element);
  ASSERT(link.m_linkToFull.IsLinked());
  ListLinkNode(&table->m_fullList, element, linkType, existingElement);
}

void* HashTableFind(const THashTableBase* table, u32 hash, HashEqualProc equal, const void* key) {
  const TListBase* slot = Slot(table, hash);
  for (void* element = ListHead(slot); element; element = ListNodeNextAt(slot, element)) {
    if (HashLinkOf(table, element)->m_hash == hash && equal(element, key)) {
      return element;
    }
  }
  return nullptr;
}

void HashTableDestroy(THashTableBase* table) {
  DropSlots(table);
  table->m_slotMask = 0;
  if (table->m_fullList.m_linkOffset != LINK_OFFSET_UNINIT) {
    ListUnlinkAll(&table->m_fullList);
  }
}

u32 HashDwordKey(u32 key) {
  return HashDword(&key);
}

u32 HashKey8Key(const void* key) {
  return HashKey8(key);
}

void* HashTableFindDword(const THashTableBase* table, u32 key) {
  return HashTableFind(table, HashDwordKey(key), &THashKeyVal::Equal, &key);
}

void* HashTableFindKey8(const THashTableBase* table, const void* key) {
  return HashTableFind(table, HashKey8Key(key), &THashKey8::Equal, key);
}

void* HashTableFindStrI(const THashTableBase* table, const char16_t* key, size_t stringOffset) {
  struct Search {
    const char16_t* key;
    size_t offset;
  } search{key, stringOffset};
  return HashTableFind(
      table, StrHashI(key),
      [](const void* element, const void* arg) {
        const Search* s = static_cast<const Search*>(arg);
        const char16_t* text;
        std::memcpy(&text, static_cast<const char*>(element) + s->offset, sizeof(text));
        return !StrCmpI(text, s->key);
      },
      &search);
}
