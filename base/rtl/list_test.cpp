#include "base/rtl/list.h"

#include "base/rtl/array.h"

#include <cstddef>
#include <vector>

#include "tools/testing/qvtest.h"

namespace {

struct Node {
  int value = 0;
  TLink link;
};

constexpr s32 NODE_LINK = static_cast<s32>(offsetof(Node, link));

using NodeList = TListDeclare<Node, NODE_LINK>;

std::vector<int> Forward(const NodeList& list) {
  std::vector<int> values;
  for (Node* n = list.Head(); n; n = list.Next(n))
    values.push_back(n->value);
  return values;
}

std::vector<int> Backward(const NodeList& list) {
  std::vector<int> values;
  for (Node* n = list.Tail(); n; n = list.Prev(n))
    values.insert(values.begin(), n->value);
  return values;
}

// Both directions of the ring must agree on the order.
void ExpectOrder(const NodeList& list, const std::vector<int>& expected) {
  EXPECT_EQ(Forward(list), expected);
  EXPECT_EQ(Backward(list), expected);
}

class ListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int i = 0; i < 6; ++i)
      nodes[i].value = i;
  }
  void FillTail(NodeList* list, std::initializer_list<int> indices) {
    for (int i : indices)
      list->LinkTail(&nodes[i]);
  }
  Node nodes[6];
  NodeList list;
};

TEST_F(ListTest, EmptyListHasNoHeadOrTail) {
  EXPECT_EQ(list.Head(), nullptr);
  EXPECT_EQ(list.Tail(), nullptr);
  EXPECT_TRUE(list.Empty());
}

TEST_F(ListTest, LinkPlacesNodes) {
  struct Step {
    int node;
    u32 linkType;
    int existing;  // -1: none (the terminator)
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
    std::vector<int> expected;
  };
  const Case cases[] = {
      {"after null makes the head",
       {{0, LIST_LINK_AFTER, -1}, {1, LIST_LINK_AFTER, -1}, {2, LIST_LINK_AFTER, -1}},
       {2, 1, 0}},
      {"before null makes the tail",
       {{0, LIST_LINK_BEFORE, -1}, {1, LIST_LINK_BEFORE, -1}, {2, LIST_LINK_BEFORE, -1}},
       {0, 1, 2}},
      {"after an existing node",
       {{0, LIST_LINK_BEFORE, -1}, {1, LIST_LINK_BEFORE, -1}, {2, LIST_LINK_AFTER, 0}},
       {0, 2, 1}},
      {"before an existing node",
       {{0, LIST_LINK_BEFORE, -1}, {1, LIST_LINK_BEFORE, -1}, {2, LIST_LINK_BEFORE, 1}},
       {0, 2, 1}},
      {"relinking in the same list moves the node",
       {{0, LIST_LINK_BEFORE, -1},
        {1, LIST_LINK_BEFORE, -1},
        {2, LIST_LINK_BEFORE, -1},
        {0, LIST_LINK_BEFORE, -1}},
       {1, 2, 0}},
      {"relinking the head after its successor",
       {{0, LIST_LINK_BEFORE, -1}, {1, LIST_LINK_BEFORE, -1}, {0, LIST_LINK_AFTER, 1}},
       {1, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NodeList local;
    Node n[3];
    for (int i = 0; i < 3; ++i)
      n[i].value = i;
    for (const Step& s : c.steps)
      local.Link(&n[s.node], s.linkType, s.existing < 0 ? nullptr : &n[s.existing]);
    ExpectOrder(local, c.expected);
  }
}

TEST_F(ListTest, LinkingIntoAnotherListMovesTheNode) {
  NodeList other;
  FillTail(&list, {0, 1, 2});
  other.LinkHead(&nodes[1]);
  ExpectOrder(list, {0, 2});
  ExpectOrder(other, {1});
}

TEST_F(ListTest, UnlinkLeavesNodeSelfLinked) {
  FillTail(&list, {0, 1, 2});
  list.Unlink(&nodes[1]);
  EXPECT_FALSE(nodes[1].link.IsLinked());
  ExpectOrder(list, {0, 2});
  // A second unlink, and unlinking through the link alone, change nothing.
  list.Unlink(&nodes[1]);
  LinkUnlink(&nodes[1].link);
  EXPECT_FALSE(nodes[1].link.IsLinked());
  ExpectOrder(list, {0, 2});
  nodes[2].link.Unlink();
  nodes[0].link.Unlink();
  EXPECT_TRUE(list.Empty());
  EXPECT_EQ(list.Tail(), nullptr);
}

TEST_F(ListTest, UnlinkAllLeavesEveryElementUnlinkedAndRelinkable) {
  FillTail(&list, {0, 1, 2, 3});
  list.UnlinkAll();
  EXPECT_TRUE(list.Empty());
  for (int i = 0; i < 4; ++i)
    EXPECT_FALSE(nodes[i].link.IsLinked()) << i;
  // Elements unlinked this way can be unlinked again and linked anew.
  nodes[2].link.Unlink();
  FillTail(&list, {3, 2});
  ExpectOrder(list, {3, 2});
}

TEST_F(ListTest, DestroyingAnElementOrAListUnlinks) {
  {
    Node temporary;
    temporary.value = 9;
    FillTail(&list, {0});
    list.LinkTail(&temporary);
    list.LinkTail(&nodes[1]);
    ExpectOrder(list, {0, 9, 1});
  }
  ExpectOrder(list, {0, 1});
  {
    NodeList scoped;
    scoped.LinkTail(&nodes[2]);
  }
  EXPECT_FALSE(nodes[2].link.IsLinked());
}

TEST_F(ListTest, CopiedElementStartsUnlinked) {
  FillTail(&list, {0});
  Node copy = nodes[0];
  EXPECT_FALSE(copy.link.IsLinked());
  ExpectOrder(list, {0});
}

TEST_F(ListTest, LinkOffsetsOtherThanZeroWork) {
  struct Wide {
    u64 pad[5];
    TLink first;
    TLink second;
    int value;
  };
  TList<Wide> byFirst(static_cast<s32>(offsetof(Wide, first)));
  TList<Wide> bySecond(static_cast<s32>(offsetof(Wide, second)));
  Wide items[3];
  for (int i = 0; i < 3; ++i) {
    items[i].value = i;
    byFirst.LinkTail(&items[i]);
    bySecond.LinkHead(&items[i]);
  }
  EXPECT_EQ(byFirst.Head()->value, 0);
  EXPECT_EQ(byFirst.Next(byFirst.Head())->value, 1);
  EXPECT_EQ(bySecond.Head()->value, 2);
  EXPECT_EQ(bySecond.Tail()->value, 0);
  byFirst.Unlink(&items[1]);
  EXPECT_EQ(bySecond.Next(bySecond.Head())->value, 1);
}

TEST_F(ListTest, MoveRange) {
  struct Case {
    const char* name;
    int after;   // -1: from the source head
    int before;  // -1: to the source tail
    u32 linkType;
    int existing;  // -1: destination terminator
    std::vector<int> source;
    std::vector<int> destination;
  };
  // Source holds 0 1 2 3, destination holds 4 5.
  const Case cases[] = {
      {"whole source to the tail", -1, -1, LIST_LINK_BEFORE, -1, {}, {4, 5, 0, 1, 2, 3}},
      {"whole source to the head", -1, -1, LIST_LINK_AFTER, -1, {}, {0, 1, 2, 3, 4, 5}},
      {"inner run after an element", 0, 3, LIST_LINK_AFTER, 4, {0, 3}, {4, 1, 2, 5}},
      {"inner run before an element", 0, 3, LIST_LINK_BEFORE, 5, {0, 3}, {4, 1, 2, 5}},
      {"head part", -1, 2, LIST_LINK_BEFORE, -1, {2, 3}, {4, 5, 0, 1}},
      {"tail part after the tail", 1, -1, LIST_LINK_AFTER, 5, {0, 1}, {4, 5, 2, 3}},
      {"adjacent bounds move nothing", 1, 2, LIST_LINK_BEFORE, -1, {0, 1, 2, 3}, {4, 5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NodeList source, destination;
    Node n[6];
    for (int i = 0; i < 6; ++i) {
      n[i].value = i;
      (i < 4 ? source : destination).LinkTail(&n[i]);
    }
    destination.MoveRange(&source, c.after < 0 ? nullptr : &n[c.after],
                          c.before < 0 ? nullptr : &n[c.before], c.linkType,
                          c.existing < 0 ? nullptr : &n[c.existing]);
    ExpectOrder(source, c.source);
    ExpectOrder(destination, c.destination);
  }
}

TEST_F(ListTest, MoveRangeFromEmptySourceChangesNothing) {
  NodeList empty;
  FillTail(&list, {0, 1});
  list.MoveRange(&empty, nullptr, nullptr, LIST_LINK_BEFORE, nullptr);
  ExpectOrder(list, {0, 1});
  EXPECT_TRUE(empty.Empty());
}

TEST_F(ListTest, MisuseAsserts) {
  TList<Node> unset;
  EXPECT_ASSERT(unset.LinkTail(&nodes[0]), "m_linkOffset != LINK_OFFSET_UNINIT");
  EXPECT_ASSERT(unset.Head(), "m_linkOffset != LINK_OFFSET_UNINIT");
  EXPECT_ASSERT(list.Link(&nodes[0], LIST_LINK_AFTER, &nodes[0]), "node != existingNode");
  EXPECT_ASSERT(list.Link(&nodes[0], 3, nullptr),
                "(linkType == LIST_LINK_AFTER) || (linkType == LIST_LINK_BEFORE)");
  EXPECT_ASSERT(list.Next(nullptr), "node");
  EXPECT_ASSERT(list.Prev(nullptr), "node");
  EXPECT_ASSERT(list.Unlink(nullptr), "node");

  FillTail(&list, {0});
  EXPECT_ASSERT(list.SetLinkOffset(NODE_LINK), "!Head()");

  TList<Node> otherOffset(0);
  EXPECT_ASSERT(otherOffset.MoveRange(&list, nullptr, nullptr, LIST_LINK_BEFORE, nullptr),
                "m_linkOffset == list->m_linkOffset");
  EXPECT_ASSERT(list.MoveRange(&list, nullptr, nullptr, LIST_LINK_BEFORE, nullptr),
                "sourceTerminator != &m_terminator");
  NodeList destination;
  EXPECT_ASSERT(destination.MoveRange(&list, nullptr, nullptr, 0, nullptr),
                "No valid case for switch variable 'linkType'");
  ExpectOrder(list, {0});
}

TEST_F(ListTest, UnalignedLinkAndElementAssert) {
  alignas(8) unsigned char buffer[sizeof(TLink) + 8];
  EXPECT_ASSERT(new (buffer + 2) TLink(), "!((unsigned_ptr)this & 3)");

  // An element at an odd address would collide with the terminator tag.
  alignas(8) unsigned char storage[64];
  TList<unsigned char> bytes(0);
  new (storage + 8) TLink();
  bytes.LinkTail(storage + 8);
  EXPECT_ASSERT(bytes.Link(storage + 9, LIST_LINK_BEFORE, nullptr), "!TermCheck(ptr)");
}

TEST(ListHeadInit, FixedOffsetsAreSetAndEmpty) {
  struct Case {
    void (*init)(TListBase*);
    s32 offset;
  };
  const Case cases[] = {{ListHeadInit0, 0},   {ListHeadInit4, 4},   {ListHeadInit20, 20},
                        {ListHeadInit48, 48}, {ListHeadInit76, 76}, {ListHeadInit88, 88}};
  for (const Case& c : cases) {
    TListBase list;
    c.init(&list);
    EXPECT_EQ(list.m_linkOffset, c.offset);
    EXPECT_EQ(ListHead(&list), nullptr);
    EXPECT_EQ(ListTail(&list), nullptr);
  }
}

// Heads kept in an array survive the array's growth as valid empty lists.
TEST(ListHeadCopy, IsAnEmptyListWithTheSameOffset) {
  Node node;
  TListBase original;
  ListHeadInit(&original, NODE_LINK);
  ListLinkNode(&original, &node, LIST_LINK_BEFORE, nullptr);
  TListBase copy(original);
  EXPECT_EQ(copy.m_linkOffset, NODE_LINK);
  EXPECT_EQ(ListHead(&copy), nullptr);
  EXPECT_EQ(ListHead(&original), &node);
  ListLinkNode(&copy, &node, LIST_LINK_BEFORE, nullptr);
  EXPECT_EQ(ListHead(&copy), &node);
  EXPECT_EQ(ListHead(&original), nullptr);

  TListBase assigned;
  ListHeadInit(&assigned, 0);
  assigned = copy;
  EXPECT_EQ(assigned.m_linkOffset, NODE_LINK);
  EXPECT_EQ(ListHead(&assigned), nullptr);
  ListUnlinkAll(&copy);

  TFixedArray<TListBase> heads;
  heads.Reallocate(2, 2);
  for (u32 i = 0; i < 2; ++i)
    ListHeadInit(&heads[i], NODE_LINK);
  heads.Reallocate(64, 64);  // moves the block
  ListLinkNode(&heads[1], &node, LIST_LINK_AFTER, nullptr);
  EXPECT_EQ(ListTail(&heads[1]), &node);
  EXPECT_EQ(ListHead(&heads[0]), nullptr);
  ListUnlinkAll(&heads[1]);
}

TEST(ListNodeArray, UnlinksEveryRecord) {
  Node records[4];
  NodeList list;
  for (Node& r : records)
    list.LinkTail(&r);
  ListNodeArrayUnlinkAll(records, 4, sizeof(Node), NODE_LINK);
  EXPECT_TRUE(list.Empty());
  for (Node& r : records)
    EXPECT_FALSE(r.link.IsLinked());
}

TEST(OwnerRing, SetOwnerAndUnlinkAll) {
  TRingNode nodes[3];
  int owner = 0, newOwner = 0;
  for (TRingNode& n : nodes)
    RingInit(&n, &owner);
  RingLinkAfter(&nodes[0], &nodes[1]);
  RingLinkAfter(&nodes[1], &nodes[2]);
  RingSetOwner(&nodes[1], &newOwner);
  for (TRingNode& n : nodes)
    EXPECT_EQ(n.owner, &newOwner);
  RingUnlinkAll(&nodes[2]);
  for (TRingNode& n : nodes) {
    EXPECT_EQ(n.owner, nullptr);
    EXPECT_EQ(n.next, &n);
    EXPECT_EQ(n.prev, &n);
  }
}

}  // namespace
