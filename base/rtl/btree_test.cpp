#include "base/rtl/btree.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <random>
#include <vector>

#include "tools/testing/qvtest.h"

namespace {

struct Item {
  u32 key;
  u32 serial;  // tells equal keys apart
};

s32 CompareKeys(const void* key, const void* item, void*) {
  u32 a = static_cast<const Item*>(key)->key;
  u32 b = static_cast<const Item*>(item)->key;
  return a < b ? -1 : a > b ? 1 : 0;
}

class BTreeTest : public testing::Test {
 protected:
  void SetUp() override { BTreeInit(&m_tree, CompareKeys, sizeof(Item)); }
  void TearDown() override { BTreeDestroy(&m_tree); }

  void Insert(u32 key, u32 serial = 0) {
    Item item{key, serial};
    BTreeInsert(&m_tree, &item);
  }
  void Remove(u32 key) {
    Item item{key, 0};
    BTreeRemove(&m_tree, &item);
  }
  const Item* Find(u32 key) {
    Item item{key, 0};
    return static_cast<const Item*>(BTreeFind(&m_tree, &item, CompareKeys, nullptr));
  }

  // Checks the shape of the tree and returns its items in order.
  std::vector<Item> Walk() {
    std::vector<Item> items;
    int leafDepth = -1;
    if (m_tree.m_root) {
      WalkNode(m_tree.m_root, 0, &leafDepth, &items);
    }
    for (size_t i = 1; i < items.size(); ++i) {
      EXPECT_LE(items[i - 1].key, items[i].key);
    }
    return items;
  }

  void WalkNode(const BTreeNode* node, int depth, int* leafDepth, std::vector<Item>* items) {
    EXPECT_GE(node->count, 1u);
    EXPECT_LE(node->count, BTREE_NODE_ITEMS);
    if (node != m_tree.m_root) {
      EXPECT_GE(node->count, BTREE_NODE_MIN_ITEMS);
    }
    bool leaf = !node->child[0];
    if (leaf) {
      if (*leafDepth < 0) {
        *leafDepth = depth;
      }
      EXPECT_EQ(depth, *leafDepth) << "leaves at different depths";
    }
    for (u32 i = 0; i <= node->count; ++i) {
      EXPECT_EQ(!node->child[i], leaf);
      if (node->child[i]) {
        WalkNode(node->child[i], depth + 1, leafDepth, items);
      }
      if (i < node->count) {
        items->push_back(*static_cast<const Item*>(node->item[i + 1]));
      }
    }
  }

  CBTree m_tree;
};

TEST_F(BTreeTest, SeventeenItemsSplitTheRootOnce) {
  for (u32 key = 1; key <= 16; ++key) {
    Insert(key);
  }
  EXPECT_EQ(m_tree.m_root->count, 16u);
  EXPECT_EQ(m_tree.m_root->child[0], nullptr);
  Insert(17);
  ASSERT_EQ(m_tree.m_root->count, 1u);
  EXPECT_EQ(m_tree.m_root->child[0]->count, 8u);
  EXPECT_EQ(m_tree.m_root->child[1]->count, 8u);
  EXPECT_EQ(static_cast<const Item*>(m_tree.m_root->item[1])->key, 9u);
  EXPECT_EQ(Walk().size(), 17u);
}

TEST_F(BTreeTest, SplitPlacesTheNewItemOnEitherSide) {
  // Descending inserts put each new item at the front (the left side of a
  // split), ascending ones at the back (the right side).
  for (u32 key = 17; key >= 1; --key) {
    Insert(key * 2);
  }
  ASSERT_EQ(m_tree.m_root->count, 1u);
  EXPECT_EQ(m_tree.m_root->child[0]->count, 8u);
  EXPECT_EQ(m_tree.m_root->child[1]->count, 8u);
  for (u32 key = 1; key <= 17; ++key) {
    ASSERT_NE(Find(key * 2), nullptr);
    EXPECT_EQ(Find(key * 2 + 1), nullptr);
  }
}

TEST_F(BTreeTest, RemovalBorrowsOrMerges) {
  for (u32 key = 1; key <= 18; ++key) {
    Insert(key);
  }
  // Leaves of 8 and 9 items under a root of one.
  ASSERT_EQ(m_tree.m_root->count, 1u);
  ASSERT_EQ(m_tree.m_root->child[1]->count, 9u);
  // The left leaf drops to 7 and borrows from its right sibling of 9.
  Remove(1);
  ASSERT_EQ(m_tree.m_root->count, 1u);
  EXPECT_EQ(m_tree.m_root->child[0]->count, 8u);
  EXPECT_EQ(m_tree.m_root->child[1]->count, 8u);
  EXPECT_EQ(static_cast<const Item*>(m_tree.m_root->item[1])->key, 10u);
  // Now both hold 8: the next drop merges them and the root goes.
  Remove(2);
  ASSERT_NE(m_tree.m_root, nullptr);
  EXPECT_EQ(m_tree.m_root->count, 16u);
  EXPECT_EQ(m_tree.m_root->child[0], nullptr);
  EXPECT_EQ(Walk().size(), 16u);
}

TEST_F(BTreeTest, RemovingAnInternalItemAndAbsentKeys) {
  for (u32 key = 1; key <= 17; ++key) {
    Insert(key);
  }
  Remove(100);  // absent: nothing happens
  EXPECT_EQ(Walk().size(), 17u);
  Remove(9);  // the root's separator
  EXPECT_EQ(Find(9), nullptr);
  std::vector<Item> items = Walk();
  ASSERT_EQ(items.size(), 16u);
  for (u32 key = 1; key <= 17; ++key) {
    EXPECT_EQ(Find(key) != nullptr, key != 9);
  }
  for (u32 key = 1; key <= 17; ++key) {
    Remove(key);
  }
  EXPECT_EQ(m_tree.m_root, nullptr);
  Remove(1);  // an empty tree
}

TEST_F(BTreeTest, EqualKeysAreKept) {
  for (u32 serial = 0; serial < 40; ++serial) {
    Insert(7, serial);
    Insert(serial * 3, 100);
  }
  std::vector<Item> items = Walk();
  std::vector<u32> serials;
  for (const Item& item : items) {
    if (item.key == 7) {
      serials.push_back(item.serial);
    }
  }
  // Equal keys go after the existing ones.
  ASSERT_EQ(serials.size(), 40u);
  EXPECT_TRUE(std::is_sorted(serials.begin(), serials.end()));
  ASSERT_NE(Find(7), nullptr);
  EXPECT_EQ(Find(7)->key, 7u);
  for (int i = 0; i < 40; ++i) {
    Remove(7);
  }
  EXPECT_EQ(Find(7), nullptr);
  EXPECT_EQ(Walk().size(), 40u);
}

TEST_F(BTreeTest, RandomInsertsAndRemovesMatchAReference) {
  std::mt19937 random(12345);
  std::multimap<u32, u32> reference;
  for (int step = 0; step < 20000; ++step) {
    u32 key = random() % 2000;
    if (random() % 3 == 0) {
      Remove(key);
      auto it = reference.find(key);
      if (it != reference.end()) {
        reference.erase(it);
      }
    } else {
      Insert(key);
      reference.emplace(key, 0);
    }
    if (step % 1000 == 0) {
      ASSERT_EQ(Walk().size(), reference.size());
    }
  }
  std::vector<Item> items = Walk();
  ASSERT_EQ(items.size(), reference.size());
  auto it = reference.begin();
  for (const Item& item : items) {
    EXPECT_EQ(item.key, (it++)->first);
  }
}

// A find with its own compare procedure and user value: the smallest item
// whose key is at least a bound.
s32 CompareAtLeast(const void* key, const void* item, void* user) {
  u32 bound = *static_cast<const u32*>(key);
  const Item* stored = static_cast<const Item*>(item);
  const Item** best = static_cast<const Item**>(user);
  if (stored->key >= bound && (!*best || stored->key < (*best)->key)) {
    *best = stored;
  }
  return bound < stored->key ? -1 : bound > stored->key ? 1 : 0;
}

TEST_F(BTreeTest, FindUsesTheCallersCompareAndUserValue) {
  for (u32 key = 10; key <= 400; key += 10) {
    Insert(key);
  }
  u32 bound = 155;
  const Item* best = nullptr;
  EXPECT_EQ(BTreeFind(&m_tree, &bound, CompareAtLeast, &best), nullptr);
  ASSERT_NE(best, nullptr);
  EXPECT_EQ(best->key, 160u);
}

TEST_F(BTreeTest, IteratorFromTheEndBlocksChanges) {
  CBTreeIter iter;
  BTreeIterInit(&iter, false);
  EXPECT_EQ(BTreeIterLast(&iter, &m_tree), nullptr);
  EXPECT_EQ(m_tree.m_iterators, 0u);  // an empty tree leaves it detached
  for (u32 key = 1; key <= 100; ++key) {
    Insert(key * 7 % 101);
  }
  const Item* last = static_cast<const Item*>(BTreeIterLast(&iter, &m_tree));
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(last->key, 100u);
  EXPECT_EQ(m_tree.m_iterators, 1u);
  EXPECT_ASSERT(Insert(5), "!m_iterators");
  EXPECT_ASSERT(Remove(5), "!m_iterators");
  BTreeIterRelease(&iter);
  EXPECT_EQ(m_tree.m_iterators, 0u);
  Insert(5);

  CBTreeIter forward;
  BTreeIterInit(&forward, true);
  EXPECT_ASSERT(BTreeIterLast(&forward, &m_tree), "!m_forward");
}

// An item of twelve bytes: its copies in the tree must still be aligned for
// a pointer, as the tree's pool keeps a link in every free block.
#pragma pack(push, 4)
struct PackedPointerItem {
  u32 key;
  const char* name;
};
#pragma pack(pop)
static_assert(sizeof(PackedPointerItem) == 12);

s32 ComparePacked(const void* key, const void* item, void*) {
  u32 a, b;
  std::memcpy(&a, key, 4);
  std::memcpy(&b, item, 4);
  return a < b ? -1 : a > b ? 1 : 0;
}

TEST(BTreeAlignment, StoredItemsAreAlignedForPointers) {
  CBTree tree;
  BTreeInit(&tree, ComparePacked, sizeof(PackedPointerItem));
  static const char* const NAMES[] = {"zero", "one", "two"};
  for (u32 key = 0; key < 100; ++key) {
    PackedPointerItem item{key, NAMES[key % 3]};
    BTreeInsert(&tree, &item);
  }
  for (u32 key = 0; key < 100; ++key) {
    const PackedPointerItem probe{key, nullptr};
    const void* found = BTreeFind(&tree, &probe, ComparePacked, nullptr);
    ASSERT_NE(found, nullptr) << key;
    EXPECT_EQ(reinterpret_cast<uintptr_t>(found) % alignof(void*), 0u) << key;
  }
  BTreeDestroy(&tree);
}

}  // namespace
