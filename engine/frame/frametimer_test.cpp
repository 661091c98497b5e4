#include <cmath>
#include <limits>

#include "engine/frame/frame.h"
#include "engine/frame/framepriv.h"
#include "engine/frame/frametest.h"

namespace {

using namespace frametest;

class FrameTimerTest : public FrameFixture {
 protected:
  void SetUp() override {
    FrameFixture::SetUp();
    Handlers()[FRAME_MSG_TIMER] = [this](const FrameMsgHeader* hdr, void* msg, void*) {
      auto* t = static_cast<FrameTimerMsg*>(msg);
      fired.push_back({hdr->frameId, t->timerId, t->elapsed});
      if (onFire)
        onFire(hdr->frameId, t->timerId);
      return std::optional<u32>(0);
    };
  }
  struct Fired {
    u32 frameId;
    u32 timerId;
    float elapsed;
  };
  std::vector<u32> FiredIds() const {
    std::vector<u32> ids;
    for (const Fired& f : fired)
      ids.push_back(f.timerId);
    return ids;
  }
  std::vector<Fired> fired;
  std::function<void(u32 frameId, u32 timerId)> onFire;
};

TEST_F(FrameTimerTest, FiresOnceWhenItsTimeIsUp) {
  u32 f = Create(0);
  FrameSetTimer(f, 7, 0.5f);
  FrameRunTimers(0.2f);
  FrameRunTimers(0.2f);
  EXPECT_TRUE(fired.empty());
  FrameRunTimers(0.2f);
  ASSERT_EQ(fired.size(), 1u);
  EXPECT_EQ(fired[0].timerId, 7u);
  EXPECT_NEAR(fired[0].elapsed, 0.6f, 1e-6f);
  FrameRunTimers(0.2f);
  EXPECT_EQ(fired.size(), 1u);
}

TEST_F(FrameTimerTest, ZeroDelayFiresAtTheNextPass) {
  u32 f = Create(0);
  FrameSetTimer(f, 1, 0);
  FrameRunTimers(0.05f);
  ASSERT_EQ(fired.size(), 1u);
  EXPECT_FLOAT_EQ(fired[0].elapsed, 0.05f);
}

TEST_F(FrameTimerTest, SameIdTwiceFiresTwiceAndOneKillRemovesBoth) {
  u32 f = Create(0);
  FrameSetTimer(f, 3, 0.1f);
  FrameSetTimer(f, 3, 0.1f);
  FrameRunTimers(0.1f);
  EXPECT_EQ(FiredIds(), (std::vector<u32>{3, 3}));
  fired.clear();
  FrameSetTimer(f, 3, 0.1f);
  FrameSetTimer(f, 3, 0.1f);
  FrameSetTimer(f, 4, 0.1f);
  FrameKillTimer(f, 3);
  FrameRunTimers(0.1f);
  EXPECT_EQ(FiredIds(), (std::vector<u32>{4}));
}

TEST_F(FrameTimerTest, BadDelaysAssertAndSetNothing) {
  u32 f = Create(0);
  EXPECT_ASSERT(FrameSetTimer(f, 1, -1), "seconds >= 0");
  EXPECT_ASSERT(FrameSetTimer(f, 1, std::numeric_limits<float>::infinity()), "isfinite(seconds)");
  EXPECT_ASSERT(FrameSetTimer(0, 1, 1), "frameId");
  FrameRunTimers(100);
  EXPECT_TRUE(fired.empty());
}

TEST_F(FrameTimerTest, LaterTimersOfAFrameSurviveAnEarlierOneFiring) {
  u32 f = Create(0);
  FrameSetTimer(f, 1, 0.1f);
  FrameSetTimer(f, 2, 1.0f);
  FrameRunTimers(0.2f);
  EXPECT_EQ(FiredIds(), (std::vector<u32>{1}));
  FrameRunTimers(1.0f);
  EXPECT_EQ(FiredIds(), (std::vector<u32>{1, 2})) << "the second timer was lost";
}

TEST_F(FrameTimerTest, RepeatingTimerIsSetAgainFromItsHandler) {
  u32 f = Create(0);
  onFire = [](u32 frameId, u32 timerId) { FrameSetTimer(frameId, timerId, 0.1f); };
  FrameSetTimer(f, 5, 0.1f);
  FrameRunTimers(0.1f);
  EXPECT_EQ(fired.size(), 1u) << "the new timer waits for the next pass";
  FrameRunTimers(0.1f);
  EXPECT_EQ(fired.size(), 2u);
}

TEST_F(FrameTimerTest, HandlerDestroyingItsOwnFrameDropsItsOtherTimers) {
  u32 a = Create(0);
  u32 b = Create(0);
  FrameSetTimer(a, 1, 0);
  FrameSetTimer(a, 2, 0);
  FrameSetTimer(b, 3, 0);
  onFire = [a](u32 frameId, u32) {
    if (frameId == a)
      FrameDestroy(a);
  };
  FrameRunTimers(0.1f);
  EXPECT_EQ(FiredIds(), (std::vector<u32>{1, 3}));
}

TEST_F(FrameTimerTest, HandlerDestroyingAFrameWaitingInThePass) {
  u32 a = Create(0);
  u32 b = Create(0);
  u32 c = Create(0);
  FrameSetTimer(a, 1, 0);
  FrameSetTimer(b, 2, 0);
  FrameSetTimer(c, 3, 0);
  onFire = [b](u32, u32 timerId) {
    if (timerId == 1)
      FrameDestroy(b);
  };
  FrameRunTimers(0.1f);
  EXPECT_EQ(FiredIds(), (std::vector<u32>{1, 3}));
}

TEST_F(FrameTimerTest, FramesCreatedDuringThePassWaitForTheNext) {
  u32 a = Create(0);
  FrameSetTimer(a, 1, 0);
  u32 made = 0;
  onFire = [&made](u32, u32 timerId) {
    if (timerId == 1) {
      made = Create(0);
      FrameSetTimer(made, 9, 0);
    }
  };
  FrameRunTimers(0.1f);
  EXPECT_EQ(FiredIds(), (std::vector<u32>{1}));
  FrameRunTimers(0.1f);
  EXPECT_EQ(FiredIds(), (std::vector<u32>{1, 9}));
}

TEST_F(FrameTimerTest, DestroyedFrameTakesItsTimersAlong) {
  u32 a = Create(0);
  FrameSetTimer(a, 1, 0.5f);
  FrameDestroy(a);
  FrameRunTimers(1);
  EXPECT_TRUE(fired.empty());
}

class FrameTooltipTest : public FrameFixture {
 protected:
  void SetUp() override {
    FrameFixture::SetUp();
    Handlers()[FRAME_MSG_MEASURE] = [](const FrameMsgHeader* hdr, void* msg, void*) {
      if (FrameGetChildId(hdr->frameId) != FRAME_CHILD_TOOLTIP)
        return std::optional<u32>();
      auto* m = static_cast<FrameMeasureMsg*>(msg);
      m->outDims[0] = 80;
      m->outDims[1] = 20;
      return std::optional<u32>(0);
    };
    Handlers()[FRAME_MSG_CREATE] = [this](const FrameMsgHeader* hdr, void* msg, void*) {
      if (FrameGetChildId(hdr->frameId) == FRAME_CHILD_TOOLTIP)
        createParam = *static_cast<void**>(msg);
      return std::optional<u32>();
    };
    owner = Create(0);
    Place(owner, 100, 100, 100, 50);
    FrameLayoutPass();
  }
  static u32 Tip() { return FrameGetChild(0, FRAME_CHILD_TOOLTIP); }
  u32 owner = 0;
  void* createParam = nullptr;
};

struct TipCase {
  const char* name;
  bool setRect;
  u32 ownerPoint;
  u32 tipAlign;
  float offset[2];
  std::vector<float> rect;
};

void PrintTo(const TipCase& c, std::ostream* os) {
  *os << c.name;
}

class FrameTooltipPlaceTest : public FrameTooltipTest,
                              public ::testing::WithParamInterface<TipCase> {};

TEST_P(FrameTooltipPlaceTest, PlacesTheTipAgainstItsOwner) {
  const TipCase& c = GetParam();
  FrameSetTooltip(owner, 0, &TestProc, nullptr, 0);
  if (c.setRect)
    FrameSetTooltipRect(owner, c.ownerPoint, c.tipAlign, c.offset);
  FrameSetActiveTooltipFrame(owner);
  FrameLayoutPass();
  u32 tip = Tip();
  ASSERT_NE(tip, 0u);
  EXPECT_EQ(Rect(tip), c.rect);
  EXPECT_TRUE(FrameTestStyles(tip, FRAME_STYLE_POPUP));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FrameTooltipPlaceTest,
    ::testing::Values(TipCase{"defaults_upper_right", false, 0, 0, {0, 0}, {200, 150, 280, 170}},
                      TipCase{"below_left", true, 0x2 | 0x1, 0x4 | 0x8, {0, 0}, {20, 80, 100, 100}},
                      TipCase{"centred", true, 0, 0, {0, 0}, {110, 115, 190, 135}},
                      TipCase{"offset", true, 12, 3, {5, -5}, {205, 145, 285, 165}},
                      TipCase{"kept_on_screen", true, 12, 3, {900, 0}, {944, 150, 1024, 170}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FrameTooltipTest, HoveringTheTipKeepsIt) {
  FrameSetTooltip(owner, 0, &TestProc, nullptr, 0);
  FrameSetActiveTooltipFrame(owner);
  u32 tip = Tip();
  FrameSetActiveTooltipFrame(tip);
  EXPECT_EQ(Tip(), tip);
  EXPECT_EQ(FrameGetActiveTooltipOwner(), owner);
  FrameSetActiveTooltipFrame(0);
  EXPECT_EQ(Tip(), 0u);
  EXPECT_EQ(FrameGetActiveTooltipOwner(), 0u);
}

TEST_F(FrameTooltipTest, OwnerDeathTakesTheTipAlong) {
  FrameSetTooltip(owner, 0, &TestProc, nullptr, 0);
  FrameSetActiveTooltipFrame(owner);
  ASSERT_NE(Tip(), 0u);
  FrameDestroy(owner);
  EXPECT_EQ(Tip(), 0u);
  EXPECT_EQ(FrameGetActiveTooltipOwner(), 0u);
}

TEST_F(FrameTooltipTest, ClearingDestroysTheShownTip) {
  FrameSetTooltip(owner, 0, &TestProc, nullptr, 0);
  EXPECT_TRUE(FrameHasTooltip(owner));
  FrameSetActiveTooltipFrame(owner);
  FrameClearTooltip(owner);
  EXPECT_EQ(Tip(), 0u);
  EXPECT_FALSE(FrameHasTooltip(owner));
}

TEST_F(FrameTooltipTest, CreateParameterIsCopiedWhenSized) {
  u32 value = 0xABCD;
  FrameSetTooltip(owner, 0, &TestProc, &value, sizeof(value));
  value = 0;
  FrameSetActiveTooltipFrame(owner);
  ASSERT_TRUE(createParam);
  EXPECT_EQ(*static_cast<u32*>(createParam), 0xABCDu);
  // Setting it again while shown rebuilds the tip with the new description.
  u32 other = 0x1234;
  FrameSetTooltip(owner, 0, &TestProc, &other, sizeof(other));
  EXPECT_EQ(*static_cast<u32*>(createParam), 0x1234u);
  EXPECT_ASSERT(FrameSetTooltip(owner, 0, &TestProc, nullptr, 4), "!createBytes || createParam");
}

TEST_F(FrameTooltipTest, TipTakesNoMouseInput) {
  FrameSetTooltip(owner, 0, &TestProc, nullptr, 0);
  FrameSetActiveTooltipFrame(owner);
  EXPECT_EQ(IFrame::FromId(Tip())->mouseMask, 0u);
}

}  // namespace
