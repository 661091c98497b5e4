#include "base/rtl/btree.h"

#include <cstring>

#include "base/os/errdump/ederror.h"
#include "base/os/exe/memory.h"

namespace IBTree {

constexpr u32 FULL = BTREE_NODE_ITEMS;
constexpr u32 HALF = BTREE_NODE_MIN_ITEMS;

BTreeNode* NewNode() {
  return static_cast<BTreeNode*>(ALLOCZERO(sizeof(BTreeNode)));
}

// The position of key in a node: 0 when key is before item 1, else the
// largest i with key not before item i. found tells whether key equals it.
u32 Position(const BTreeNode* node, const void* key, BTreeCompareProc compare, void* user,
             bool* found) {
  *found = false;
  for (u32 i = node->count; i >= 1; --i) {
    s32 result = compare(key, node->item[i], user);
    if (result >= 0) {
      *found = result == 0;
      return i;
    }
  }
  return 0;
}

// Puts item (with its right child) at position p + 1 of a node with room.
void InsertAt(BTreeNode* node, u32 p, void* item, BTreeNode* right) {
  for (u32 i = node->count; i > p; --i) {
    node->item[i + 1] = node->item[i];
    node->child[i + 1] = node->child[i];
  }
  node->item[p + 1] = item;
  node->child[p + 1] = right;
  ++node->count;
}

// Removes item p and its right child from a node.
void RemoveAt(BTreeNode* node, u32 p) {
  for (u32 i = p; i < node->count; ++i) {
    node->item[i] = node->item[i + 1];
    node->child[i] = node->child[i + 1];
  }
  node->item[node->count] = nullptr;
  node->child[node->count] = nullptr;
  --node->count;
}

// Inserts below node. When the node splits, returns true with the separator
// and the new right node, which the caller inserts into the parent.
bool Insert(CBTree* tree, BTreeNode* node, void* item, void** upItem, BTreeNode** upRight) {
  bool found;
  u32 p = Position(node, item, tree->m_compare, nullptr, &found);
  BTreeNode* right = nullptr;
  if (node->child[p]) {
    if (!Insert(tree, node->child[p], item, &item, &right)) {
      return false;
    }
  }
  if (node->count < FULL) {
    InsertAt(node, p, item, right);
    return false;
  }
  // Split: the left node keeps m items, the new node takes the rest.
  u32 m = p <= HALF ? HALF : HALF + 1;
  BTreeNode* split = NewNode();
  for (u32 i = m + 1; i <= FULL; ++i) {
    split->item[i - m] = node->item[i];
    split->child[i - m] = node->child[i];
    node->item[i] = nullptr;
    node->child[i] = nullptr;
  }
  split->count = FULL - m;
  node->count = m;
  if (p <= HALF) {
    InsertAt(node, p, item, right);
  } else {
    InsertAt(split, p - m, item, right);
  }
  // The left node's last item moves up; its right child leads the new node.
  *upItem = node->item[node->count];
  split->child[0] = node->child[node->count];
  node->item[node->count] = nullptr;
  node->child[node->count] = nullptr;
  --node->count;
  *upRight = split;
  return true;
}

// Refills child c of node, which fell below half, from a sibling.
void Rebalance(BTreeNode* node, u32 c) {
  BTreeNode* child = node->child[c];
  BTreeNode* left = c > 0 ? node->child[c - 1] : nullptr;
  if (left && (c == node->count || left->count > HALF)) {
    if (left->count > HALF) {
      // Borrow the left sibling's last item through the parent.
      InsertAt(child, 0, node->item[c], child->child[0]);
      child->child[0] = left->child[left->count];
      node->item[c] = left->item[left->count];
      left->item[left->count] = nullptr;
      left->child[left->count] = nullptr;
      --left->count;
      return;
    }
    // Merge the child into the left sibling with the separator.
    InsertAt(left, left->count, node->item[c], child->child[0]);
    for (u32 i = 1; i <= child->count; ++i) {
      InsertAt(left, left->count, child->item[i], child->child[i]);
    }
    RemoveAt(node, c);
    MemFree(child);
    return;
  }
  BTreeNode* right = node->child[c + 1];
  if (right->count > HALF) {
    // Borrow the right sibling's first item through the parent.
    InsertAt(child, child->count, node->item[c + 1], right->child[0]);
    node->item[c + 1] = right->item[1];
    right->child[0] = right->child[1];
    RemoveAt(right, 1);
    return;
  }
  // Merge the right sibling into the child with the separator.
  InsertAt(child, child->count, node->item[c + 1], right->child[0]);
  for (u32 i = 1; i <= right->count; ++i) {
    InsertAt(child, child->count, right->item[i], right->child[i]);
  }
  RemoveAt(node, c + 1);
  MemFree(right);
}

// Removes one item equal to key below node; returns it, or null.
void* Remove(CBTree* tree, BTreeNode* node, const void* key) {
  bool found;
  u32 p = Position(node, key, tree->m_compare, nullptr, &found);
  BTreeNode* child = node->child[p];
  if (!child) {
    if (!found) {
      return nullptr;
    }
    void* item = node->item[p];
    RemoveAt(node, p);
    return item;
  }
  if (found) {
    // Swap with the smallest item of the subtree to the right, then remove
    // it from there.
    BTreeNode* smallest = child;
    while (smallest->child[0]) {
      smallest = smallest->child[0];
    }
    void* item = node->item[p];
    node->item[p] = smallest->item[1];
    smallest->item[1] = item;
    key = item;
  }
  void* removed = Remove(tree, child, key);
  if (child->count < HALF) {
    Rebalance(node, p);
  }
  return removed;
}

void FreeNodes(CBTree* tree, BTreeNode* node) {
  if (!node) {
    return;
  }
  for (u32 i = 0; i <= node->count; ++i) {
    FreeNodes(tree, node->child[i]);
  }
  for (u32 i = 1; i <= node->count; ++i) {
    BlockPoolFree(&tree->m_pool, node->item[i]);
  }
  MemFree(node);
}

}  // namespace IBTree

using namespace IBTree;

void BTreeInit(CBTree* tree, BTreeCompareProc compare, u32 itemSize) {
  ASSERT(compare);
  tree->m_root = nullptr;
  tree->m_compare = compare;
  BlockPoolInit(&tree->m_pool);
  tree->m_itemSize = itemSize;
  tree->m_iterators = 0;
}

void BTreeInsert(CBTree* tree, const void* item) {
  ASSERTMSG(!tree->m_iterators, "!m_iterators");
  // Pool blocks hold a link while free, so they are at least a pointer long.
  u32 blockSize = tree->m_itemSize < sizeof(void*) ? u32{sizeof(void*)} : tree->m_itemSize;
  void* copy = BlockPoolAlloc(&tree->m_pool, blockSize, "BTreeSpare");
  std::memcpy(copy, item, tree->m_itemSize);
  if (!tree->m_root) {
    tree->m_root = NewNode();
    InsertAt(tree->m_root, 0, copy, nullptr);
    return;
  }
  void* upItem;
  BTreeNode* upRight;
  if (Insert(tree, tree->m_root, copy, &upItem, &upRight)) {
    BTreeNode* root = NewNode();
    root->child[0] = tree->m_root;
    InsertAt(root, 0, upItem, upRight);
    tree->m_root = root;
  }
}

void* BTreeFind(const CBTree* tree, const void* key, BTreeCompareProc compare, void* user) {
  for (const BTreeNode* node = tree->m_root; node;) {
    bool found;
    u32 p = Position(node, key, compare, user, &found);
    if (found) {
      return node->item[p];
    }
    node = node->child[p];
  }
  return nullptr;
}

void BTreeRemove(CBTree* tree, const void* key) {
  ASSERTMSG(!tree->m_iterators, "!m_iterators");
  if (!tree->m_root) {
    return;
  }
  void* removed = Remove(tree, tree->m_root, key);
  if (removed) {
    BlockPoolFree(&tree->m_pool, removed);
  }
  if (!tree->m_root->count) {
    BTreeNode* old = tree->m_root;
    tree->m_root = old->child[0];
    MemFree(old);
  }
}

void BTreeDestroy(CBTree* tree) {
  ASSERTMSG(!tree->m_iterators, "!m_iterators");
  FreeNodes(tree, tree->m_root);
  tree->m_root = nullptr;
  BlockPoolDestroy(&tree->m_pool);
}

void BTreeIterInit(CBTreeIter* iter, bool forward) {
  iter->m_tree = nullptr;
  iter->m_forward = forward;
  iter->m_depth = 0;
}

void* BTreeIterLast(CBTreeIter* iter, CBTree* tree) {
  ASSERTMSG(!iter->m_forward, "!m_forward");
  BTreeIterRelease(iter);
  if (!tree->m_root) {
    return nullptr;
  }
  iter->m_tree = tree;
  ++tree->m_iterators;
  BTreeNode* node = tree->m_root;
  for (;;) {
    ASSERT(iter->m_depth < BTREE_ITER_DEPTH);
    iter->m_path[iter->m_depth].node = node;
    iter->m_path[iter->m_depth].position = node->count;
    ++iter->m_depth;
    if (!node->child[node->count]) {
      return node->item[node->count];
    }
    node = node->child[node->count];
  }
}

void BTreeIterRelease(CBTreeIter* iter) {
  if (iter->m_tree) {
    ASSERT(iter->m_tree->m_iterators);
    --iter->m_tree->m_iterators;
    iter->m_tree = nullptr;
  }
  iter->m_depth = 0;
}
