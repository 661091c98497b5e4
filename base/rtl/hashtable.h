// Intrusive chained hash tables. Every element embeds a THashLink, through
// which it is at the same time in the table's full list (insertion order
// unless relinked) and in the list of its slot, so adding and removing never
// allocate. The slot count is a power of two that doubles when a chain gets
// long, up to a growth limit. Keys need not be unique.
#pragma once

#include <cstddef>
#include <cstring>

#include "base/rtl/array.h"
#include "base/rtl/list.h"
#include "base/rtl/str.h"
#include "base/rtl/types.h"

// The link embedded in every element of a hash table.
struct THashLink {
  u32 m_hash = 0;      // the element's key hash, stored when it is added
  TLink m_linkToFull;  // in the table's full list
  TLink m_slotLink;    // in the list of its slot

  bool IsLinked() const { return m_linkToFull.IsLinked(); }
  // Takes the element out of its table; no table is needed.
  void Unlink() {
    m_slotLink.Unlink();
    m_linkToFull.Unlink();
  }
};

constexpr u32 HASH_GROWTH_LIMIT_DEFAULT = 1024;  // largest slot count reached by growth
constexpr u32 HASH_SLOTS_MIN = 8;                // slots created with the link offset
constexpr u32 HASH_CHAIN_GROWS = 4;  // a slot holding this many grows the table on the next add

struct THashTableBase {
  TListBase m_fullList;
  s32 m_linkOffset;  // of the THashLink in each element
  TFixedArray<TListBase> m_slotListArray;
  u32 m_slotMask;  // slot count - 1; 0 while there are no slots
  u32 m_growthLimit;
};

// No slots, link offset unset, growth limit 1024.
void HashTableConstructUnset(THashTableBase* table);
// Sets the hash link offset of an empty, unsized table and creates the slots:
// the hint rounded up to a power of two, at least 8.
void HashSetLinkOffset(THashTableBase* table, s32 linkOffset, u32 slotCountHint);
// Sets the slot count (a power of two, at least 2) and rebuilds the slots.
void HashTableSetSlotCount(THashTableBase* table, u32 count);
// Adds the element with the given hash at the end of the full list.
void HashTableAdd(THashTableBase* table, void* element, u32 hash);
// Iteration in full-list order.
void* HashTableHead(const THashTableBase* table);
void* HashTableNext(const THashTableBase* table, const void* element);
// Moves an element within the full list (for most-recently-used order).
void HashTableRelink(THashTableBase* table, void* element, u32 linkType, void* existingElement);
// The first element of the hash's slot whose stored hash equals hash and for
// which equal(element, key) holds, or null.
using HashEqualProc = bool (*)(const void* element, const void* key);
void* HashTableFind(const THashTableBase* table, u32 hash, HashEqualProc equal, const void* key);
// Unlinks every element (elements are not freed) and frees the slots.
void HashTableDestroy(THashTableBase* table);

// The element's hash link.
inline THashLink* HashLinkOf(const THashTableBase* table, const void* element) {
  return reinterpret_cast<THashLink*>(const_cast<char*>(static_cast<const char*>(element)) +
                                      table->m_linkOffset);
}

// Hashes of the table's key types (the table hash of the key's bytes).
u32 HashDwordKey(u32 key);
u32 HashKey8Key(const void* key);

// Finds by the common key types: a u32 at the element's start, 8 bytes at
// its start, or a wide string (compared ignoring ASCII case) through a
// pointer the element holds at stringOffset.
void* HashTableFindDword(const THashTableBase* table, u32 key);
void* HashTableFindKey8(const THashTableBase* table, const void* key);
void* HashTableFindStrI(const THashTableBase* table, const char16_t* key, size_t stringOffset);

// Key types of the typed table: each gives the key of an element, the hash
// of a key and the key comparison.
struct THashKeyVal {  // a u32 at the element's start
  using Arg = u32;
  template <class T>
  static u32 Of(const T* element) {
    u32 key;
    std::memcpy(&key, element, sizeof(key));
    return key;
  }
  static u32 Hash(u32 key) { return HashDwordKey(key); }
  static bool Equal(const void* element, const void* key) {
    return !std::memcmp(element, key, sizeof(u32));
  }
  static const void* Pointer(const u32& key) { return &key; }
};

struct THashKey8 {  // 8 bytes at the element's start
  using Arg = const void*;
  template <class T>
  static const void* Of(const T* element) {
    return element;
  }
  static u32 Hash(const void* key) { return HashKey8Key(key); }
  static bool Equal(const void* element, const void* key) { return !std::memcmp(element, key, 8); }
  static const void* Pointer(const void* key) { return key; }
};

template <class T, const char16_t* T::*STRING>
struct THashKeyStrI {  // a wide string the element points to, ASCII case ignored
  using Arg = const char16_t*;
  static const char16_t* Of(const T* element) { return element->*STRING; }
  static u32 Hash(const char16_t* key) { return StrHashI(key); }
  static bool Equal(const void* element, const void* key) {
    return !StrCmpI(static_cast<const T*>(element)->*STRING, static_cast<const char16_t*>(key));
  }
  static const void* Pointer(const char16_t* key) { return key; }
};

// A hash table of T keyed by Key; T embeds a THashLink at the link offset.
template <class T, class Key>
class THashTable : private THashTableBase {
 public:
  THashTable() { HashTableConstructUnset(this); }
  explicit THashTable(s32 linkOffset, u32 slotCountHint = HASH_SLOTS_MIN) {
    HashTableConstructUnset(this);
    HashSetLinkOffset(this, linkOffset, slotCountHint);
  }
  ~THashTable() { HashTableDestroy(this); }
  THashTable(const THashTable&) = delete;
  THashTable& operator=(const THashTable&) = delete;

  void SetLinkOffset(s32 linkOffset, u32 slotCountHint = HASH_SLOTS_MIN) {
    HashSetLinkOffset(this, linkOffset, slotCountHint);
  }
  void SetSlotCount(u32 count) { HashTableSetSlotCount(this, count); }
  void SetGrowthLimit(u32 limit) { m_growthLimit = limit; }
  u32 SlotCount() const { return m_slotListArray.Count(); }

  void Add(T* element) { HashTableAdd(this, element, Key::Hash(Key::Of(element))); }
  T* Find(typename Key::Arg key) const {
    return static_cast<T*>(HashTableFind(this, Key::Hash(key), &Key::Equal, Key::Pointer(key)));
  }
  T* Head() const { return static_cast<T*>(HashTableHead(this)); }
  T* Next(const T* element) const { return static_cast<T*>(HashTableNext(this, element)); }
  void Relink(T* element, u32 linkType, T* existingElement) {
    HashTableRelink(this, element, linkType, existingElement);
  }
  void Remove(T* element) { HashLinkOf(this, element)->Unlink(); }
  void Destroy() { HashTableDestroy(this); }

  THashTableBase* Base() { return this; }
};
