#include "engine/frame/frame.h"

#include "engine/frame/frametest.h"

namespace {

using namespace frametest;

class FrameTreeTest : public FrameFixture {};

TEST_F(FrameTreeTest, RootIsIdOneAndIdZeroIsNeverValid) {
  EXPECT_TRUE(FrameIsValid(1));
  EXPECT_FALSE(FrameIsValid(0));
  EXPECT_EQ(FrameGetParent(1), 0u);
  u32 a = Create(0, 5);
  EXPECT_EQ(a, 2u);
  EXPECT_EQ(FrameGetParent(a), 1u);
  EXPECT_EQ(FrameGetChild(0, 5), a);
  EXPECT_EQ(FrameGetChild(1, 5), a);
  EXPECT_EQ(FrameGetChildId(a), 5u);
}

TEST_F(FrameTreeTest, DestroyedIdIsReusedOnlyAfterTheNextTick) {
  u32 a = Create(0);
  FrameDestroy(a);
  EXPECT_FALSE(FrameIsValid(a));
  u32 b = Create(0);
  EXPECT_NE(b, a) << "an id never names another frame within the tick its frame died";
  FrameTick(16);
  EXPECT_FALSE(FrameIsValid(a));
  u32 c = Create(0);
  EXPECT_EQ(c, a) << "the last released id is reused first";
  // A tick of 0 ms hands out no time and releases nothing.
  FrameDestroy(c);
  FrameShutdown();
  FrameInitialize(1024, 768);
  u32 d = Create(0);
  FrameDestroy(d);
  FrameTick(0);
  EXPECT_NE(Create(0), d);
}

TEST_F(FrameTreeTest, ZeroAndDeadIdsAssert) {
  EXPECT_ASSERT(FrameDestroy(0), "frameId");
  EXPECT_ASSERT(FrameShow(0, true), "frameId");
  EXPECT_ASSERT(FrameGetParent(0), "frameId");
  u32 a = Create(0);
  FrameDestroy(a);
  FrameDestroy(a);  // a dead id does nothing
  EXPECT_ASSERT(FrameGetParent(a), "Validate(id)");
  EXPECT_ASSERT(FrameIsAncestor(1, a), "Validate(id)");
}

TEST_F(FrameTreeTest, CreationSendsItsMessagesInOrder) {
  Handlers()[FRAME_MSG_NOTIFY] = [](const FrameMsgHeader*, void*, void*) {
    return std::optional<u32>(0);
  };
  u32 parent = Create(0);
  Messages().clear();
  u32 child = Create(parent);
  std::vector<std::pair<u32, u32>> got;
  for (const Received& r : Messages())
    got.push_back({r.frameId, r.msgId});
  std::vector<std::pair<u32, u32>> want = {{child, FRAME_MSG_CREATE},
                                           {child, FRAME_MSG_NOTIFY_SELF},
                                           {parent, FRAME_MSG_NOTIFY},
                                           {child, FRAME_MSG_CREATED}};
  EXPECT_EQ(got, want);
  EXPECT_TRUE(FrameGetState(child) & FRAME_STATE_CREATED);
}

TEST_F(FrameTreeTest, ChildrenCreatedDuringCreateAreCompleteOnReturn) {
  Handlers()[FRAME_MSG_CREATE] = [](const FrameMsgHeader* hdr, void*, void*) {
    if (FrameGetChildId(hdr->frameId) == 1)
      Create(hdr->frameId, 2);
    return std::optional<u32>();
  };
  u32 a = Create(0, 1);
  u32 inner = FrameGetChild(a, 2);
  ASSERT_NE(inner, 0u);
  EXPECT_TRUE(FrameGetState(inner) & FRAME_STATE_CREATED);
}

TEST_F(FrameTreeTest, FrameDestroyedByItsParentDuringCreation) {
  u32 p = Create(0);
  Handlers()[FRAME_MSG_NOTIFY] = [](const FrameMsgHeader*, void* msg, void*) {
    auto* n = static_cast<FrameNotifyRecord*>(msg);
    if (n->notifyId == FRAME_NOTIFY_CREATED)
      FrameDestroy(n->frameId);
    return std::optional<u32>(0);
  };
  Messages().clear();
  u32 f = Create(p);
  EXPECT_NE(f, 0u);
  EXPECT_FALSE(FrameIsValid(f));
  EXPECT_TRUE(Receivers(FRAME_MSG_CREATED).empty());
  EXPECT_EQ(FrameGetRelative(p, FRAME_RELATION_FIRST_CHILD, 0), 0u);
}

TEST_F(FrameTreeTest, ChildrenDieLastCreatedFirstBeforeTheirParent) {
  u32 p = Create(0);
  u32 a = Create(p);
  u32 a1 = Create(a);
  u32 b = Create(p);
  Messages().clear();
  FrameDestroy(p);
  EXPECT_EQ(Receivers(FRAME_MSG_DESTROY), (std::vector<u32>{b, a1, a, p}));
  for (u32 id : {p, a, a1, b})
    EXPECT_FALSE(FrameIsValid(id));
}

TEST_F(FrameTreeTest, DestroyChildrenKeepsTheFrame) {
  u32 p = Create(0);
  Create(p);
  Create(p);
  FrameDestroyChildren(p);
  EXPECT_TRUE(FrameIsValid(p));
  EXPECT_EQ(FrameGetRelative(p, FRAME_RELATION_FIRST_CHILD, 0), 0u);
}

TEST_F(FrameTreeTest, ParentDestroyingItselfFromAChildsDestroyNotification) {
  u32 p = Create(0);
  u32 a = Create(p);
  u32 a1 = Create(a);
  u32 b = Create(p);
  Handlers()[FRAME_MSG_NOTIFY] = [p](const FrameMsgHeader* hdr, void* msg, void*) {
    auto* n = static_cast<FrameNotifyRecord*>(msg);
    if (hdr->frameId == p && n->notifyId == FRAME_NOTIFY_DESTROYING)
      FrameDestroy(p);
    return std::optional<u32>(0);
  };
  Messages().clear();
  FrameDestroy(b);
  for (u32 id : {p, a, a1, b})
    EXPECT_FALSE(FrameIsValid(id));
  // Every frame was torn down exactly once.
  std::vector<u32> destroyed = Receivers(FRAME_MSG_DESTROY);
  std::sort(destroyed.begin(), destroyed.end());
  EXPECT_EQ(destroyed, (std::vector<u32>{p, a, a1, b}));
}

TEST_F(FrameTreeTest, FrameDestroyingItselfFromItsOwnMessage) {
  u32 a = Create(0);
  Handlers()[FRAME_MSG_EX] = [](const FrameMsgHeader* hdr, void*, void*) {
    FrameDestroy(hdr->frameId);
    return std::optional<u32>(7);
  };
  EXPECT_EQ(FrameSendMessage(a, FRAME_MSG_EX, nullptr, nullptr), 7u);
  EXPECT_FALSE(FrameIsValid(a));
}

struct CloseCase {
  const char* name;
  bool selfVeto;
  bool parentVeto;
  bool destroyInQuery;
  bool alive;
  bool parentAsked;
};

void PrintTo(const CloseCase& c, std::ostream* os) {
  *os << c.name;
}

class FrameCloseTest : public FrameFixture, public ::testing::WithParamInterface<CloseCase> {};

TEST_P(FrameCloseTest, AsksTheFrameThenItsParent) {
  const CloseCase& c = GetParam();
  u32 p = Create(0);
  u32 f = Create(p);
  Handlers()[FRAME_MSG_CLOSE_QUERY] = [&c](const FrameMsgHeader* hdr, void*, void* param) {
    if (c.destroyInQuery)
      FrameDestroy(hdr->frameId);
    else if (c.selfVeto)
      *static_cast<u32*>(param) = 1;
    return std::optional<u32>(0);
  };
  bool parentAsked = false;
  Handlers()[FRAME_MSG_NOTIFY] = [&](const FrameMsgHeader*, void* msg, void*) {
    auto* n = static_cast<FrameNotifyRecord*>(msg);
    if (n->notifyId == FRAME_NOTIFY_CLOSE) {
      parentAsked = true;
      if (c.parentVeto)
        *reinterpret_cast<u32*>(n->param) = 1;
    }
    return std::optional<u32>(0);
  };
  FrameClose(f);
  EXPECT_EQ(FrameIsValid(f), c.alive);
  EXPECT_EQ(parentAsked, c.parentAsked);
  EXPECT_TRUE(FrameIsValid(p));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FrameCloseTest,
    ::testing::Values(CloseCase{"nobody_vetoes", false, false, false, false, true},
                      CloseCase{"frame_vetoes", true, false, false, true, false},
                      CloseCase{"parent_vetoes", false, true, false, true, true},
                      CloseCase{"destroyed_in_query", false, false, true, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FrameTreeTest, ShowAndEnableSendOnlyOnChange) {
  u32 f = Create(0);
  Messages().clear();
  EXPECT_EQ(FrameShow(f, true), 1u);
  EXPECT_TRUE(Receivers(FRAME_MSG_SHOW).empty());
  FrameShow(f, false);
  EXPECT_EQ(Receivers(FRAME_MSG_SHOW), std::vector<u32>{f});
  EXPECT_FALSE(FrameIsShown(f));
  EXPECT_EQ(FrameShow(f, false), 0u);
  EXPECT_EQ(Receivers(FRAME_MSG_SHOW).size(), 1u);

  EXPECT_EQ(FrameEnable(f, true), 1u);
  FrameEnable(f, false);
  EXPECT_EQ(Receivers(FRAME_MSG_ENABLE), std::vector<u32>{f});
  EXPECT_FALSE(FrameIsEnabled(f));
}

TEST_F(FrameTreeTest, VisibilityFollowsAncestors) {
  u32 hidden = Create(0, 0, FRAME_STYLE_HIDDEN);
  EXPECT_FALSE(FrameIsShown(hidden));
  EXPECT_FALSE(FrameIsVisible(hidden));
  u32 child = Create(hidden);
  EXPECT_TRUE(FrameIsShown(child));
  EXPECT_FALSE(FrameIsVisible(child));
  FrameShow(hidden, true);
  EXPECT_TRUE(FrameIsVisible(child));
}

TEST_F(FrameTreeTest, EnabledTreeStopsAtPopups) {
  u32 disabled = Create(0, 0, FRAME_STYLE_DISABLED);
  u32 child = Create(disabled);
  u32 popup = Create(disabled, 0, FRAME_STYLE_POPUP);
  u32 inPopup = Create(popup);
  EXPECT_FALSE(FrameIsEnabledTree(child));
  EXPECT_TRUE(FrameIsEnabled(child));
  EXPECT_TRUE(FrameIsEnabledTree(inPopup));
}

TEST_F(FrameTreeTest, StateBitsAndData) {
  u32 f = Create(0);
  EXPECT_TRUE(FrameGetState(f) & FRAME_STATE_HIDE_WITHOUT_INPUT);
  FrameSetStateBit4000(f, nullptr);
  EXPECT_FALSE(FrameGetState(f) & FRAME_STATE_HIDE_WITHOUT_INPUT);
  FrameSetStateBit1024(f, true);
  EXPECT_TRUE(FrameGetState(f) & FRAME_STATE_OWN_OPACITY);
  FrameSetStateBit1000(f, false);
  EXPECT_TRUE(FrameGetState(f) & FRAME_STATE_NO_CACHE_RENDER);
  FrameSetStateBit1000(f, true);
  EXPECT_FALSE(FrameGetState(f) & FRAME_STATE_NO_CACHE_RENDER);
  FrameSetData(f, 0x1234);
  EXPECT_EQ(FrameGetData(f), 0x1234u);
  EXPECT_EQ(FrameTestStyles(Create(0, 0, 0x30), 0x21), 0x20u);

  EXPECT_TRUE(FrameStateVisibilityChanged(FRAME_STATE_HIDDEN, FRAME_STATE_HIDDEN));
  EXPECT_FALSE(
      FrameStateVisibilityChanged(FRAME_STATE_HIDDEN | FRAME_STATE_CLIPPED, FRAME_STATE_CLIPPED));
  EXPECT_FALSE(FrameStateVisibilityChanged(FRAME_STATE_FOCUS, FRAME_STATE_FOCUS));
}

TEST_F(FrameTreeTest, IsAncestor) {
  u32 a = Create(0);
  u32 b = Create(a);
  EXPECT_TRUE(FrameIsAncestor(a, b));
  EXPECT_TRUE(FrameIsAncestor(a, a));
  EXPECT_FALSE(FrameIsAncestor(b, a));
  EXPECT_FALSE(FrameIsAncestor(a, 0));
}

TEST_F(FrameTreeTest, TickSmoothingConvergesAndHandsOutTheCarry) {
  for (int i = 0; i < 200; ++i)
    FrameTick(16);
  EXPECT_NEAR(FrameGetSmoothedElapsed(), 0.016f, 1e-5f);
  FrameTick(300);
  EXPECT_GE(FrameGetSmoothedElapsed(), 0.3f - 1e-4f);
  EXPECT_LT(FrameGetSmoothedElapsed(), 0.31f);
  // The carry is gone: the next short tick starts from the average alone.
  FrameTick(16);
  EXPECT_NEAR(FrameGetSmoothedElapsed(), 0.016f, 1e-3f);
}

TEST_F(FrameTreeTest, TickBroadcastsToRegisteredFrames) {
  u32 f = Create(0);
  FrameRegisterMessage(f, FRAME_MSG_TICK);
  float raw = 0;
  Handlers()[FRAME_MSG_TICK] = [&raw](const FrameMsgHeader*, void* msg, void*) {
    raw = static_cast<FrameTickMsg*>(msg)->raw;
    return std::optional<u32>(0);
  };
  FrameTick(0);
  EXPECT_TRUE(Receivers(FRAME_MSG_TICK).empty());
  FrameTick(40);
  EXPECT_EQ(Receivers(FRAME_MSG_TICK), std::vector<u32>{f});
  EXPECT_FLOAT_EQ(raw, 0.04f);
}

TEST_F(FrameTreeTest, SecondInitializeAsserts) {
  EXPECT_ASSERT(FrameInitialize(1024, 768), "!s_initialized");
}

}  // namespace
