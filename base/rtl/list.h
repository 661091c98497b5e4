// Intrusive doubly linked lists. Every element embeds a TLink at a fixed
// offset, so linking and unlinking never allocate and an element can unlink
// itself from nothing but its link.
//
// The ring: each link holds a pointer to the previous link and a tagged next
// word. The next word is the address of the next element (not of its link);
// when its low bit is set, the next link is a list's terminator and the word
// holds (terminator address - link offset) + 1. A link in no list is
// self-linked.
#pragma once

#include <cstddef>

#include "base/rtl/types.h"

// Byte offset of a link (or priority record) inside its element. Elements
// may be classes with bases of their own, where offsetof is conditionally
// supported; the compiler used here supports it for every non-virtual base.
#define LINK_OFFSET(type, member)                             \
  ([]() -> s32 {                                              \
    _Pragma("GCC diagnostic push");                           \
    _Pragma("GCC diagnostic ignored \"-Winvalid-offsetof\""); \
    return static_cast<s32>(offsetof(type, member));          \
    _Pragma("GCC diagnostic pop");                            \
  }())

constexpr s32 LINK_OFFSET_UNINIT = static_cast<s32>(0xDDDDDDDD);

constexpr u32 LIST_LINK_AFTER = 1;   // after the existing element (after the terminator = head)
constexpr u32 LIST_LINK_BEFORE = 2;  // before the existing element (before the terminator = tail)

class TLink {
 public:
  TLink();
  // A link that dies unlinks itself, so freeing an element never leaves a
  // dangling pointer in its list.
  ~TLink();
  // Copies never share a ring: a copied element starts unlinked.
  TLink(const TLink&);
  TLink& operator=(const TLink&) { return *this; }

  bool IsLinked() const { return m_prevLink != this; }
  // Takes the link out of its ring and leaves it self-linked.
  void Unlink();

  // The link after this one in its ring (itself when unlinked).
  TLink* NextLink() const;

  TLink* m_prevLink;
  unsigned_ptr m_next;  // tagged, see above
};

// Free-standing form of TLink::Unlink.
void LinkUnlink(TLink* link);

// The untyped list head that every TList shares.
struct TListBase {
  TListBase() = default;
  // A copy is an empty list with the same link offset: elements stay in the
  // list they were linked into.
  TListBase(const TListBase& other);
  TListBase& operator=(const TListBase& other);

  s32 m_linkOffset = LINK_OFFSET_UNINIT;
  TLink m_terminator;
};

void ListConstruct(TListBase* list);
void ListSetLinkOffset(TListBase* list, s32 linkOffset);
void* ListHead(const TListBase* list);
void* ListTail(const TListBase* list);
void* ListNodeNextAt(const TListBase* list, const void* node);
void* ListNodePrev(const TListBase* list, const void* node);
void ListLinkNode(TListBase* list, void* node, u32 linkType, void* existingNode);
void ListUnlinkNode(TListBase* list, void* node);
void ListUnlinkAll(TListBase* list);
// Moves the source elements strictly between afterNode and beforeNode (null
// afterNode = from the source head, null beforeNode = to the source tail) to
// the destination, after or before existingNode (null = the terminator),
// keeping their order.
void ListMoveRange(TListBase* destination, TListBase* source, void* afterNode, void* beforeNode,
                   u32 linkType, void* existingNode);

// Constructs the head and sets a fixed link offset in one step.
void ListHeadInit(TListBase* list, s32 linkOffset);
inline void ListHeadInit0(TListBase* list) {
  ListHeadInit(list, 0);
}
inline void ListHeadInit4(TListBase* list) {
  ListHeadInit(list, 4);
}
inline void ListHeadInit20(TListBase* list) {
  ListHeadInit(list, 20);
}
inline void ListHeadInit48(TListBase* list) {
  ListHeadInit(list, 48);
}
inline void ListHeadInit76(TListBase* list) {
  ListHeadInit(list, 76);
}
inline void ListHeadInit88(TListBase* list) {
  ListHeadInit(list, 88);
}

// Unlinks the link of each record of an array, last record first.
void ListNodeArrayUnlinkAll(void* elements, u32 count, size_t elementBytes, s32 linkOffset);

// Typed list of T whose TLink sits at the list's link offset.
template <class T>
class TList : private TListBase {
 public:
  TList() { ListConstruct(this); }
  explicit TList(s32 linkOffset) { ListHeadInit(this, linkOffset); }
  ~TList() { ListUnlinkAll(this); }
  TList(const TList&) = delete;
  TList& operator=(const TList&) = delete;

  void SetLinkOffset(s32 linkOffset) { ListSetLinkOffset(this, linkOffset); }
  s32 LinkOffset() const { return m_linkOffset; }

  T* Head() const { return static_cast<T*>(ListHead(this)); }
  T* Tail() const { return static_cast<T*>(ListTail(this)); }
  T* Next(const T* node) const { return static_cast<T*>(ListNodeNextAt(this, node)); }
  T* Prev(const T* node) const { return static_cast<T*>(ListNodePrev(this, node)); }
  bool Empty() const { return !Head(); }

  void Link(T* node, u32 linkType = LIST_LINK_BEFORE, T* existingNode = nullptr) {
    ListLinkNode(this, node, linkType, existingNode);
  }
  void LinkHead(T* node) { ListLinkNode(this, node, LIST_LINK_AFTER, nullptr); }
  void LinkTail(T* node) { ListLinkNode(this, node, LIST_LINK_BEFORE, nullptr); }
  void Unlink(T* node) { ListUnlinkNode(this, node); }
  void UnlinkAll() { ListUnlinkAll(this); }
  void MoveRange(TList* source, T* afterNode, T* beforeNode, u32 linkType, T* existingNode) {
    ListMoveRange(this, source, afterNode, beforeNode, linkType, existingNode);
  }

  TListBase* Base() { return this; }
};

// A list whose offset is fixed by its declaration.
template <class T, s32 OFFSET>
class TListDeclare : public TList<T> {
 public:
  TListDeclare() : TList<T>(OFFSET) {}
};

// Owner ring: a circular doubly linked ring of records that all name one
// owner.
struct TRingNode {
  TRingNode* prev;
  TRingNode* next;
  void* owner;
};

void RingInit(TRingNode* node, void* owner);
// Links node into ring after the record `after`.
void RingLinkAfter(TRingNode* after, TRingNode* node);
// Writes the owner into the record and every other record of its ring.
void RingSetOwner(TRingNode* ring, void* owner);
// Leaves every record of the ring self-linked and ownerless.
void RingUnlinkAll(TRingNode* ring);
