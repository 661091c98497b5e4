#include "base/rtl/hashtable.h"

#include <memory>
#include <vector>

#include "tools/testing/qvtest.h"

namespace {

struct Entry {
  u32 key;
  u32 serial;
  THashLink link;
};

using EntryTable = THashTable<Entry, THashKeyVal>;
constexpr s32 ENTRY_LINK = offsetof(Entry, link);

// Keys that all land in one slot of a table of the given size.
std::vector<u32> KeysInOneSlot(u32 slots, u32 count) {
  std::vector<u32> keys;
  u32 target = HashDwordKey(0) & (slots - 1);
  for (u32 key = 0; keys.size() < count; ++key) {
    if ((HashDwordKey(key) & (slots - 1)) == target) {
      keys.push_back(key);
    }
  }
  return keys;
}

// Checks the table's invariants: every element in exactly the slot its hash
// names, in full-list order within each slot.
void CheckSlots(EntryTable& table) {
  THashTableBase* base = table.Base();
  u32 inSlots = 0;
  for (u32 slot = 0; slot < table.SlotCount(); ++slot) {
    TListBase* list = &base->m_slotListArray[slot];
    u32 lastSerial = 0;
    for (void* node = ListHead(list); node; node = ListNodeNextAt(list, node)) {
      Entry* entry = static_cast<Entry*>(node);
      EXPECT_EQ(entry->link.m_hash & base->m_slotMask, slot);
      EXPECT_GE(entry->serial, lastSerial);
      lastSerial = entry->serial;
      ++inSlots;
    }
  }
  u32 inFull = 0;
  for (Entry* entry = table.Head(); entry; entry = table.Next(entry)) {
    ++inFull;
  }
  EXPECT_EQ(inSlots, inFull);
}

TEST(HashTable, AddFindAndIterateInInsertionOrder) {
  EntryTable table(ENTRY_LINK);
  EXPECT_EQ(table.SlotCount(), HASH_SLOTS_MIN);
  std::vector<std::unique_ptr<Entry>> entries;
  for (u32 i = 0; i < 100; ++i) {
    entries.push_back(std::make_unique<Entry>(Entry{i * 7, i, {}}));
    table.Add(entries.back().get());
  }
  for (u32 i = 0; i < 100; ++i) {
    EXPECT_EQ(table.Find(i * 7), entries[i].get());
    EXPECT_EQ(HashTableFindDword(table.Base(), i * 7), entries[i].get());
  }
  EXPECT_EQ(table.Find(3), nullptr);
  u32 serial = 0;
  for (Entry* entry = table.Head(); entry; entry = table.Next(entry)) {
    EXPECT_EQ(entry->serial, serial++);
  }
  EXPECT_EQ(serial, 100u);
  CheckSlots(table);
}

TEST(HashTable, FifthElementInASlotDoublesTheSlots) {
  EntryTable table(ENTRY_LINK);
  std::vector<u32> keys = KeysInOneSlot(8, 5);
  std::vector<Entry> entries(5);
  for (u32 i = 0; i < 4; ++i) {
    entries[i] = {keys[i], i, {}};
    table.Add(&entries[i]);
  }
  EXPECT_EQ(table.SlotCount(), 8u);
  entries[4] = {keys[4], 4, {}};
  table.Add(&entries[4]);
  EXPECT_EQ(table.SlotCount(), 16u);
  CheckSlots(table);
  for (const Entry& entry : entries) {
    EXPECT_EQ(table.Find(entry.key), &entry);
  }
}

TEST(HashTable, GrowthStopsAtTheLimit) {
  struct Case {
    u32 slots;
    u32 after;
  };
  // A table of 512 slots may still double to 1024; one of 1024 no longer grows.
  for (const Case& c : {Case{512, 1024}, Case{1024, 1024}}) {
    EntryTable table(ENTRY_LINK, c.slots);
    EXPECT_EQ(table.SlotCount(), c.slots);
    std::vector<u32> keys = KeysInOneSlot(c.slots, 5);
    std::vector<Entry> entries(5);
    for (u32 i = 0; i < 5; ++i) {
      entries[i] = {keys[i], i, {}};
      table.Add(&entries[i]);
    }
    EXPECT_EQ(table.SlotCount(), c.after);
    CheckSlots(table);
  }
}

TEST(HashTable, EqualKeysFindTheFirstAdded) {
  EntryTable table(ENTRY_LINK);
  Entry first{42, 1, {}};
  Entry second{42, 2, {}};
  table.Add(&first);
  table.Add(&second);
  EXPECT_EQ(table.Find(42), &first);
  table.Remove(&first);
  EXPECT_EQ(table.Find(42), &second);
}

TEST(HashTable, RemoveRelinkAndDestroy) {
  Entry a{1, 0, {}};
  Entry b{2, 1, {}};
  Entry c{3, 2, {}};
  {
    EntryTable table(ENTRY_LINK);
    table.Add(&a);
    table.Add(&b);
    table.Add(&c);
    // Most-recently-used order: move c to the front.
    table.Relink(&c, LIST_LINK_AFTER, nullptr);
    EXPECT_EQ(table.Head(), &c);
    EXPECT_EQ(table.Next(&c), &a);
    EXPECT_EQ(table.Find(3), &c);

    table.Remove(&b);
    EXPECT_FALSE(b.link.IsLinked());
    EXPECT_FALSE(b.link.m_slotLink.IsLinked());
    EXPECT_EQ(table.Find(2), nullptr);
    EXPECT_ASSERT(table.Relink(&b, LIST_LINK_AFTER, nullptr), "link.m_linkToFull.IsLinked()");

    // A removed element can join another table.
    EntryTable other(ENTRY_LINK);
    other.Add(&b);
    EXPECT_EQ(other.Find(2), &b);
    other.Destroy();
    EXPECT_FALSE(b.link.IsLinked());
  }
  // Destroying the table left every former element unlinked.
  EXPECT_FALSE(a.link.IsLinked());
  EXPECT_FALSE(a.link.m_slotLink.IsLinked());
  EXPECT_FALSE(c.link.IsLinked());
}

TEST(HashTable, SlotCountAndOffsetChecks) {
  EntryTable table(ENTRY_LINK);
  EXPECT_ASSERT(table.SetSlotCount(12), "!(count & (count - 1))");
  EXPECT_ASSERT(table.SetSlotCount(1), "count >= 2");
  std::vector<Entry> entries(40);
  for (u32 i = 0; i < 40; ++i) {
    entries[i] = {i, i, {}};
    table.Add(&entries[i]);
  }
  table.SetSlotCount(2);  // shrinking by hand keeps every element findable
  EXPECT_EQ(table.SlotCount(), 2u);
  CheckSlots(table);
  for (const Entry& entry : entries) {
    EXPECT_EQ(table.Find(entry.key), &entry);
  }
  EXPECT_ASSERT(table.SetLinkOffset(ENTRY_LINK), "!m_fullList.Head()");

  EntryTable unset;
  unset.SetLinkOffset(ENTRY_LINK, 20);  // the hint rounds up to a power of two
  EXPECT_EQ(unset.SlotCount(), 32u);
  EXPECT_ASSERT(unset.SetLinkOffset(ENTRY_LINK), "!m_slotListArray.Count()");
}

struct Named {
  const char16_t* name;
  THashLink link;
};

struct Pair8 {
  u32 words[2];
  THashLink link;
};

TEST(HashTable, StringAndEightByteKeys) {
  THashTable<Named, THashKeyStrI<Named, &Named::name>> names(offsetof(Named, link));
  Named abc{u"ABC", {}};
  Named other{u"Other", {}};
  names.Add(&abc);
  names.Add(&other);
  EXPECT_EQ(names.Find(u"abc"), &abc);
  EXPECT_EQ(names.Find(u"OTHER"), &other);
  EXPECT_EQ(names.Find(u"ab"), nullptr);
  EXPECT_EQ(HashTableFindStrI(names.Base(), u"aBc", offsetof(Named, name)), &abc);

  THashTable<Pair8, THashKey8> pairs(offsetof(Pair8, link));
  Pair8 p{{1, 2}, {}};
  Pair8 q{{2, 1}, {}};
  pairs.Add(&p);
  pairs.Add(&q);
  const u32 key[2] = {2, 1};
  EXPECT_EQ(pairs.Find(key), &q);
  EXPECT_EQ(HashTableFindKey8(pairs.Base(), p.words), &p);
  const u32 absent[2] = {1, 1};
  EXPECT_EQ(pairs.Find(absent), nullptr);
}

}  // namespace
