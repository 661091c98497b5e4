#include "base/rtl/str.h"
#include "engine/frame/frame.h"
#include "engine/frame/framepriv.h"
#include "engine/frame/frametest.h"

namespace {

using namespace frametest;

class FrameRelationTest : public FrameFixture {
 protected:
  static std::vector<u32> Walk(u32 parent, u32 first, u32 next) {
    std::vector<u32> ids;
    for (u32 f = FrameGetRelative(parent, first, 0); f; f = FrameGetRelative(parent, next, f))
      ids.push_back(f);
    return ids;
  }
  static std::vector<u32> DepthOrder(u32 parent) {
    return Walk(parent, FRAME_RELATION_DEPTH_FIRST, FRAME_RELATION_DEPTH_NEXT);
  }
  static std::vector<u32> ChildOrder(u32 parent) {
    return Walk(parent, FRAME_RELATION_FIRST_CHILD, FRAME_RELATION_NEXT_SIBLING);
  }
};

TEST_F(FrameRelationTest, WalksInBothDirections) {
  u32 p = Create(0);
  u32 a = Create(p), b = Create(p), c = Create(p);
  EXPECT_EQ(ChildOrder(p), (std::vector<u32>{a, b, c}));
  EXPECT_EQ(Walk(p, FRAME_RELATION_LAST_CHILD, FRAME_RELATION_PREV_SIBLING),
            (std::vector<u32>{c, b, a}));
  EXPECT_EQ(Walk(p, FRAME_RELATION_DEPTH_LAST, FRAME_RELATION_DEPTH_PREV),
            (std::vector<u32>{c, b, a}));
  EXPECT_ASSERT(FrameGetRelative(p, 8, 0), "No valid case for switch variable 'relation'");
}

TEST_F(FrameRelationTest, SameChildIdFallsBackToTheOtherChild) {
  u32 p = Create(0);
  u32 a = Create(p, 7), b = Create(p, 7);
  u32 found = FrameGetChild(p, 7);
  EXPECT_TRUE(found == a || found == b);
  FrameDestroy(found);
  EXPECT_EQ(FrameGetChild(p, 7), found == a ? b : a);
  EXPECT_EQ(FrameGetChild(p, 8), 0u);
}

TEST_F(FrameRelationTest, OnlyTheFirstChildOfANameIsFound) {
  u32 p = Create(0);
  u32 first = Create(p, 1, 0, u"OkButton");
  Create(p, 2, 0, u"okbutton");
  IFrame::FrameRecord* parent = IFrame::FromId(p);
  IFrame::FrameRecord* found = IFrame::FindChildByName(parent, StrHashI(u"OKBUTTON"));
  ASSERT_TRUE(found);
  EXPECT_EQ(found->id, first);
  FrameDestroy(first);
  EXPECT_FALSE(IFrame::FindChildByName(parent, StrHashI(u"OkButton")));
}

TEST_F(FrameRelationTest, DepthOrderFollowsLayers) {
  u32 p = Create(0);
  u32 a = Create(p), b = Create(p), c = Create(p);
  FrameSetLayer(b, 2);
  EXPECT_EQ(DepthOrder(p), (std::vector<u32>{a, c, b}));
  FrameSetLayer(a, 2);
  EXPECT_EQ(DepthOrder(p), (std::vector<u32>{c, b, a})) << "re-layered last comes last";
  EXPECT_EQ(ChildOrder(p), (std::vector<u32>{a, b, c})) << "child order is untouched";
  FrameSetLayer(c, -1);
  EXPECT_EQ(DepthOrder(p).front(), c);
}

struct OrderCase {
  const char* name;
  u32 where;
  int sibling;  // index into the children, -1 = none
  std::vector<int> order;
};

void PrintTo(const OrderCase& c, std::ostream* os) {
  *os << c.name;
}

class FrameOrderTest : public FrameRelationTest, public ::testing::WithParamInterface<OrderCase> {};

TEST_P(FrameOrderTest, MovesWithinTheChildOrder) {
  const OrderCase& c = GetParam();
  u32 p = Create(0);
  std::vector<u32> kids = {Create(p), Create(p), Create(p)};
  FrameSetOrder(kids[0], c.where, c.sibling < 0 ? 0 : kids[static_cast<size_t>(c.sibling)]);
  std::vector<u32> want;
  for (int i : c.order)
    want.push_back(kids[static_cast<size_t>(i)]);
  EXPECT_EQ(ChildOrder(p), want);
}

INSTANTIATE_TEST_SUITE_P(Cases, FrameOrderTest,
                         ::testing::Values(OrderCase{"to_tail", 1, -1, {1, 2, 0}},
                                           OrderCase{"to_head", 0, -1, {0, 1, 2}},
                                           OrderCase{"after_last", 0, 2, {1, 2, 0}},
                                           OrderCase{"before_last", 1, 2, {1, 0, 2}},
                                           OrderCase{"unknown_where", 5, -1, {0, 1, 2}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FrameRelationTest, SetOrderChecksTheSibling) {
  u32 a = Create(0);
  u32 other = Create(a);
  u32 b = Create(0);
  EXPECT_ASSERT(FrameSetOrder(b, 0, other), "!sibling || sibling->relation.GetParent() == parent");
  EXPECT_ASSERT(FrameSetOrder(1, 0, 0), "parent");
  FrameSetOrder(b, 1, 0);
  EXPECT_EQ(FrameGetRelative(1, FRAME_RELATION_LAST_CHILD, 0), b);
}

TEST_F(FrameRelationTest, MarkerWalkSurvivesDestructionOfTheCurrentChild) {
  u32 p = Create(0);
  std::vector<u32> kids = {Create(p), Create(p), Create(p), Create(p)};
  IFrame::FrameRecord* parent = IFrame::FromId(p);
  IFrame::Relation marker;
  IFrame::MarkerInit(&marker);
  std::vector<u32> seen;
  IFrame::FrameRecord* f = IFrame::MarkerStep(parent, FRAME_RELATION_FIRST_CHILD, &marker);
  while (f) {
    seen.push_back(f->id);
    FrameDestroy(f->id);  // the walk does not depend on the frame it is at
    f = IFrame::MarkerStep(parent, FRAME_RELATION_NEXT_SIBLING, &marker);
  }
  EXPECT_EQ(seen, kids);
  // Walks of others skip the marker.
  u32 x = Create(p);
  IFrame::MarkerStep(parent, FRAME_RELATION_DEPTH_FIRST, &marker);
  EXPECT_EQ(FrameGetRelative(p, FRAME_RELATION_FIRST_CHILD, 0), x);
  EXPECT_EQ(FrameGetRelative(p, FRAME_RELATION_DEPTH_LAST, 0), x);
  marker.childLink.Unlink();
  marker.depthLink.Unlink();
}

class FramePopupTest : public FrameFixture {
 protected:
  void SetUp() override {
    FrameFixture::SetUp();
    Handlers()[FRAME_MSG_ACTIVATE] = [this](const FrameMsgHeader* hdr, void* msg, void*) {
      activations.push_back({hdr->frameId, FrameMsgValueOf(msg)});
      return std::optional<u32>(0);
    };
  }
  std::vector<std::pair<u32, u32>> activations;
};

TEST_F(FramePopupTest, CreatingAPopupSendsNoActivationThatArrives) {
  u32 a = Create(0, 0, FRAME_STYLE_POPUP);
  u32 b = Create(0, 0, FRAME_STYLE_POPUP);
  // The new popup is already last when the activation runs, and its classes
  // are not dispatchable yet.
  EXPECT_TRUE(activations.empty());
  activations.clear();
  FrameActivate(a);
  EXPECT_EQ(activations, (std::vector<std::pair<u32, u32>>{{b, 0}, {a, 1}}));
}

TEST_F(FramePopupTest, DestroyingTheActivePopupActivatesThePreviousOne) {
  u32 a = Create(0, 0, FRAME_STYLE_POPUP);
  u32 b = Create(0, 0, FRAME_STYLE_POPUP);
  activations.clear();
  FrameDestroy(b);
  EXPECT_EQ(activations, (std::vector<std::pair<u32, u32>>{{b, 0}, {a, 1}}));
  u32 c = Create(0, 0, FRAME_STYLE_POPUP);
  u32 d = Create(0, 0, FRAME_STYLE_POPUP);
  activations.clear();
  FrameDestroy(c);  // not the active one
  EXPECT_TRUE(activations.empty());
  FrameActivate(a);
  EXPECT_EQ(activations, (std::vector<std::pair<u32, u32>>{{d, 0}, {a, 1}}));
}

TEST_F(FramePopupTest, DeactivatedPopupDestroyingTheNextOne) {
  u32 a = Create(0, 0, FRAME_STYLE_POPUP);
  u32 b = Create(0, 0, FRAME_STYLE_POPUP);
  Handlers()[FRAME_MSG_ACTIVATE] = [a, b](const FrameMsgHeader* hdr, void* msg, void*) {
    if (hdr->frameId == b && !FrameMsgValueOf(msg))
      FrameDestroy(a);
    return std::optional<u32>(0);
  };
  FrameActivate(a);
  EXPECT_FALSE(FrameIsValid(a));
  EXPECT_TRUE(FrameIsValid(b));
}

TEST_F(FramePopupTest, ActivateWalksUpToThePopup) {
  u32 a = Create(0, 0, FRAME_STYLE_POPUP);
  u32 inner = Create(Create(a));
  u32 b = Create(0, 0, FRAME_STYLE_POPUP);
  activations.clear();
  FrameActivate(inner);
  EXPECT_EQ(activations, (std::vector<std::pair<u32, u32>>{{b, 0}, {a, 1}}));
  activations.clear();
  FrameActivate(Create(0));  // no popup: only the deactivation
  EXPECT_EQ(activations, (std::vector<std::pair<u32, u32>>{{a, 0}}));
}

TEST_F(FramePopupTest, TooltipAndDragFramesStayOnTop) {
  u32 tip = Create(0, FRAME_CHILD_TOOLTIP, FRAME_STYLE_POPUP);
  u32 a = Create(0, 0, FRAME_STYLE_POPUP);
  // The new popup went below the tooltip: activating a again keeps the order,
  // and the active (last) popup is the tooltip.
  activations.clear();
  u32 b = Create(0, 0, FRAME_STYLE_POPUP);
  FrameActivate(a);
  EXPECT_EQ(activations.front().first, tip) << "the tooltip is the last popup";
  (void)b;
  activations.clear();
  u32 drag = Create(0, FRAME_CHILD_DRAG, FRAME_STYLE_POPUP);
  FrameActivate(b);
  EXPECT_EQ(activations.front().first, tip) << "the tooltip is still the last popup";
  (void)drag;
}

TEST_F(FramePopupTest, PopupOverlayIsAFault) {
  EXPECT_DEATH(
      {
        ErrorSetAssertHook(nullptr);
        Create(0, 0, FRAME_STYLE_POPUP | FRAME_STYLE_OVERLAY);
      },
      "A frame cannot be both a popup and an overlay.");
}

}  // namespace

namespace {

using namespace frametest;

class FrameRelationRecordTest : public FrameFixture {};

TEST_F(FrameRelationRecordTest, RootPopupsOverlaysAndLayers) {
  EXPECT_EQ(IFrame::GetRoot()->id, 1u);
  u32 popup = Create(0, 0, FRAME_STYLE_POPUP);
  u32 overlay = Create(0, 0, FRAME_STYLE_OVERLAY);
  TArray<IFrame::FrameRecord*> popups;
  TArray<IFrame::FrameRecord*> overlays;
  IFrame::CollectPopups(&popups);
  IFrame::CollectOverlays(&overlays);
  ASSERT_EQ(popups.Count(), 1u);
  EXPECT_EQ(popups[0]->id, popup);
  ASSERT_EQ(overlays.Count(), 1u);
  EXPECT_EQ(overlays[0]->id, overlay);
  FrameDestroy(overlay);
  overlays.Clear();
  IFrame::CollectOverlays(&overlays);
  EXPECT_EQ(overlays.Count(), 0u);

  u32 p = Create(0);
  u32 a = Create(p);
  u32 b = Create(p);
  FrameSetLayer(b, 3);
  bool changed = false;
  IFrame::FrameRecord* next =
      IFrame::RelativeLayer(FRAME_RELATION_DEPTH_NEXT, IFrame::FromId(a), &changed);
  ASSERT_TRUE(next);
  EXPECT_EQ(next->id, b);
  EXPECT_TRUE(changed);
  EXPECT_FALSE(IFrame::RelativeLayer(FRAME_RELATION_DEPTH_NEXT, next, &changed));
}

}  // namespace
