#include "base/rtl/list.h"

#include <new>

#include "base/os/errdump/ederror.h"

namespace {

constexpr unsigned_ptr TAG = 1;

unsigned_ptr Addr(const void* p) {
  return reinterpret_cast<unsigned_ptr>(p);
}

TLink* LinkAt(unsigned_ptr address) {
  return reinterpret_cast<TLink*>(address);
}

// An element address stored in a next word must leave the tag bit free.
unsigned_ptr ElementWord(const void* node) {
  ASSERTMSG(!(Addr(node) & TAG), "!TermCheck(ptr)");
  return Addr(node);
}

TLink* NodeLink(const TListBase* list, const void* node) {
  return LinkAt(Addr(node) + static_cast<unsigned_ptr>(static_cast<intptr_t>(list->m_linkOffset)));
}

TLink* NodeLinkOrTerminator(TListBase* list, const void* node) {
  return node ? NodeLink(list, node) : &list->m_terminator;
}

void* WordNode(unsigned_ptr word) {
  return (word & TAG) ? nullptr : reinterpret_cast<void*>(word);
}

void SelfLink(TLink* link) {
  ASSERTMSG(!(Addr(link) & 3), "!((unsigned_ptr)this & 3)");
  link->m_prevLink = link;
  link->m_next = Addr(link) + TAG;
}

void FormEmptyTerminator(TListBase* list) {
  TLink* term = &list->m_terminator;
  term->m_prevLink = term;
  term->m_next =
      (Addr(term) - static_cast<unsigned_ptr>(static_cast<intptr_t>(list->m_linkOffset))) + TAG;
}

// Offset of the element that link belongs to, found from the previous link's
// next word.
unsigned_ptr CalcLinkOffset(const TLink* link) {
  return Addr(link) - (link->m_prevLink->m_next & ~TAG);
}

void RemoveFromRing(TLink* link) {
  TLink* next = link->NextLink();
  next->m_prevLink = link->m_prevLink;
  link->m_prevLink->m_next = link->m_next;
}

void CheckOffsetSet(const TListBase* list) {
  ASSERTMSG(list->m_linkOffset != LINK_OFFSET_UNINIT, "m_linkOffset != LINK_OFFSET_UNINIT");
}

}  // namespace

TLink::TLink() {
  SelfLink(this);
}

TLink::TLink(const TLink&) {
  SelfLink(this);
}

TLink::~TLink() {
  Unlink();
}

TLink* TLink::NextLink() const {
  return LinkAt((m_next & ~TAG) + CalcLinkOffset(this));
}

void TLink::Unlink() {
  RemoveFromRing(this);
  SelfLink(this);
}

void LinkUnlink(TLink* link) {
  link->Unlink();
}

TListBase::TListBase(const TListBase& other) : m_linkOffset(other.m_linkOffset) {
  if (m_linkOffset != LINK_OFFSET_UNINIT)
    FormEmptyTerminator(this);
}

TListBase& TListBase::operator=(const TListBase& other) {
  if (this != &other) {
    ListUnlinkAll(this);
    m_linkOffset = other.m_linkOffset;
    if (m_linkOffset != LINK_OFFSET_UNINIT)
      FormEmptyTerminator(this);
  }
  return *this;
}

void ListConstruct(TListBase* list) {
  list->m_linkOffset = LINK_OFFSET_UNINIT;
  new (&list->m_terminator) TLink();
}

void ListSetLinkOffset(TListBase* list, s32 linkOffset) {
  ASSERTMSG(!WordNode(list->m_terminator.m_next), "!Head()");
  list->m_linkOffset = linkOffset;
  FormEmptyTerminator(list);
}

void ListHeadInit(TListBase* list, s32 linkOffset) {
  ListConstruct(list);
  ListSetLinkOffset(list, linkOffset);
}

void* ListHead(const TListBase* list) {
  CheckOffsetSet(list);
  return WordNode(list->m_terminator.m_next);
}

void* ListTail(const TListBase* list) {
  CheckOffsetSet(list);
  const TLink* last = list->m_terminator.m_prevLink;
  if (last == &list->m_terminator)
    return nullptr;
  return reinterpret_cast<void*>(
      Addr(last) - static_cast<unsigned_ptr>(static_cast<intptr_t>(list->m_linkOffset)));
}

void* ListNodeNextAt(const TListBase* list, const void* node) {
  CheckOffsetSet(list);
  ASSERT(node);
  return WordNode(NodeLink(list, node)->m_next);
}

void* ListNodePrev(const TListBase* list, const void* node) {
  CheckOffsetSet(list);
  ASSERT(node);
  return WordNode(NodeLink(list, node)->m_prevLink->m_prevLink->m_next);
}

void ListLinkNode(TListBase* list, void* node, u32 linkType, void* existingNode) {
  ASSERT(node != existingNode);
  CheckOffsetSet(list);
  ASSERT((linkType == LIST_LINK_AFTER) || (linkType == LIST_LINK_BEFORE));
  unsigned_ptr nodeWord = ElementWord(node);
  TLink* link = NodeLink(list, node);
  TLink* existing = NodeLinkOrTerminator(list, existingNode);
  RemoveFromRing(link);
  if (linkType == LIST_LINK_AFTER) {
    link->m_prevLink = existing;
    link->m_next = existing->m_next;
    unsigned_ptr linkOffset = static_cast<unsigned_ptr>(static_cast<intptr_t>(list->m_linkOffset));
    ASSERTMSG(linkOffset == CalcLinkOffset(existing), "linkOffset == CalcLinkOffset()");
    LinkAt((existing->m_next & ~TAG) + linkOffset)->m_prevLink = link;
    existing->m_next = nodeWord;
  } else {
    TLink* prev = existing->m_prevLink;
    link->m_prevLink = prev;
    link->m_next = prev->m_next;
    prev->m_next = nodeWord;
    existing->m_prevLink = link;
  }
}

void ListUnlinkNode(TListBase* list, void* node) {
  ASSERT(node);
  CheckOffsetSet(list);
  NodeLink(list, node)->Unlink();
}

void ListUnlinkAll(TListBase* list) {
  if (list->m_linkOffset == LINK_OFFSET_UNINIT)
    return;  // an unset list can hold nothing
  TLink* term = &list->m_terminator;
  unsigned_ptr offset = static_cast<unsigned_ptr>(static_cast<intptr_t>(list->m_linkOffset));
  for (TLink* link = term->m_prevLink; link != term;) {
    TLink* prev = link->m_prevLink;
    link->m_prevLink = link;
    link->m_next = (Addr(link) - offset) + TAG;
    link = prev;
  }
  FormEmptyTerminator(list);
}

void ListMoveRange(TListBase* destination, TListBase* source, void* afterNode, void* beforeNode,
                   u32 linkType, void* existingNode) {
  CheckOffsetSet(destination);
  ASSERTMSG(destination->m_linkOffset == source->m_linkOffset,
            "m_linkOffset == list->m_linkOffset");
  ASSERTMSG(&source->m_terminator != &destination->m_terminator,
            "sourceTerminator != &m_terminator");

  TLink* afterLink = NodeLinkOrTerminator(source, afterNode);
  TLink* beforeLink = NodeLinkOrTerminator(source, beforeNode);
  TLink* lastLink = beforeLink->m_prevLink;
  if (lastLink == afterLink)
    return;
  TLink* firstLink = afterLink->NextLink();
  ASSERT(firstLink != beforeLink);
  void* firstNode = WordNode(afterLink->m_next);
  ASSERT(firstNode);
  unsigned_ptr lastNextNode = lastLink->m_next;
  ASSERT(lastNextNode);

  TLink* existing = NodeLinkOrTerminator(destination, existingNode);
  TLink* afterDest;
  switch (linkType) {
    case LIST_LINK_AFTER:
      afterDest = existing;
      existing = existing->NextLink();
      break;
    case LIST_LINK_BEFORE:
      afterDest = existing->m_prevLink;
      break;
    default:
      ErrorAssert("No valid case for switch variable 'linkType'", __FILE__, __LINE__);
  }

  firstLink->m_prevLink = afterDest;
  lastLink->m_next = afterDest->m_next;
  existing->m_prevLink = lastLink;
  afterDest->m_next = ElementWord(firstNode);
  afterLink->m_next = lastNextNode;
  beforeLink->m_prevLink = afterLink;
}

void ListNodeArrayUnlinkAll(void* elements, u32 count, size_t elementBytes, s32 linkOffset) {
  u8* base = static_cast<u8*>(elements);
  for (u32 i = count; i-- > 0;)
    reinterpret_cast<TLink*>(base + i * elementBytes + linkOffset)->Unlink();
}

void RingInit(TRingNode* node, void* owner) {
  node->prev = node;
  node->next = node;
  node->owner = owner;
}

void RingLinkAfter(TRingNode* after, TRingNode* node) {
  node->prev = after;
  node->next = after->next;
  after->next->prev = node;
  after->next = node;
}

void RingSetOwner(TRingNode* ring, void* owner) {
  TRingNode* node = ring;
  do {
    node->owner = owner;
    node = node->next;
  } while (node != ring);
}

void RingUnlinkAll(TRingNode* ring) {
  TRingNode* node = ring;
  while (node->next != node) {
    TRingNode* next = node->next;
    node->owner = nullptr;
    node->prev = node;
    node->next = node;
    node = next;
  }
  node->owner = nullptr;
}
