// An in-memory B-tree of fixed-size items ordered by a compare procedure.
// Items are copied into blocks of a pool; nodes hold pointers to them. Equal
// keys are allowed and keep their insertion order.
#pragma once

#include "base/rtl/blockpool.h"
#include "base/rtl/types.h"

// Negative, zero or positive as key is before, equal to or after item.
using BTreeCompareProc = s32 (*)(const void* key, const void* item, void* user);

// Most items in a node; every node but the root holds at least half of them.
constexpr u32 BTREE_NODE_ITEMS = 16;
constexpr u32 BTREE_NODE_MIN_ITEMS = BTREE_NODE_ITEMS / 2;

struct BTreeNode {
  u32 count;  // items, 1..16
  // child[i] holds the items between item[i] and item[i + 1]; all null in a
  // leaf. item[0] is unused.
  BTreeNode* child[BTREE_NODE_ITEMS + 1];
  void* item[BTREE_NODE_ITEMS + 1];
};

struct CBTree {
  BTreeNode* m_root;
  BTreeCompareProc m_compare;
  CBlockPool m_pool;
  u32 m_itemSize;
  u32 m_iterators;  // attached iterators; the tree may only change while 0
};

void BTreeInit(CBTree* tree, BTreeCompareProc compare, u32 itemSize);
// Copies the item into the tree, after any equal items.
void BTreeInsert(CBTree* tree, const void* item);
// A stored item equal to key under compare (called with user), or null.
void* BTreeFind(const CBTree* tree, const void* key, BTreeCompareProc compare, void* user);
// Removes one stored item equal to key; nothing happens when there is none.
void BTreeRemove(CBTree* tree, const void* key);
void BTreeDestroy(CBTree* tree);

// The path from the root is kept so that a walk can continue from an item.
constexpr u32 BTREE_ITER_DEPTH = 32;
struct CBTreeIter {
  CBTree* m_tree;  // the tree it is attached to, or null
  bool m_forward;
  u32 m_depth;
  struct {
    BTreeNode* node;
    u32 position;
  } m_path[BTREE_ITER_DEPTH];
};

// A detached iterator walking forward or backward.
void BTreeIterInit(CBTreeIter* iter, bool forward);
// Attaches a backward iterator to the tree and returns the largest item;
// null (and still detached) for an empty tree.
void* BTreeIterLast(CBTreeIter* iter, CBTree* tree);
// Detaches the iterator from its tree, if any.
void BTreeIterRelease(CBTreeIter* iter);
