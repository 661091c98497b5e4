// The character doll over the composite world of the composite tests (a
// skeleton, body parts and items written into the test archive): what a
// hidden model leaves drawn, the zoom kept or dropped by view mode 6, the
// field of view of a given model, and the slots a given composite keeps.
#include "game/ui/game/controls/gmdoll.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/frame/framepriv.h"
#include "engine/gr/grdevice.h"
#include "game/composite/compositetest_util.h"

namespace {

using namespace CompositeTestData;

class GmDollTest : public CompositeTest {
 protected:
  void SetUp() override {
    CompositeTest::SetUp();
    FrameInitialize(1024, 768);
  }
  void TearDown() override {
    FrameShutdown();
    CompositeTest::TearDown();
  }
  u32 Doll(u32 styles) {
    const u32 f = FrameCreate(0, styles, 3, &GmDollProc, nullptr, nullptr);
    const float pos[2] = {10, 10};
    const float size[2] = {200, 300};
    FrameSetRect(f, pos, size);
    return f;
  }
  // Builds what waits and draws the doll once.
  void Draw(u32 doll, float seconds = 0.016f) {
    CompositeUpdatePending();
    io.RunAll();
    CompositeUpdatePending();
    IFrame::Send(IFrame::FromId(doll), FRAME_MSG_RENDER, &seconds, nullptr);
    GrDeviceEndFrame(nullptr);
  }
  static GmDollState State(u32 doll) {
    GmDollState s = {};
    EXPECT_TRUE(GmDollGetState(doll, &s));
    return s;
  }
  static void Send(u32 doll, u32 msgId, const void* msg) {
    FrameSendMessage(doll, msgId, const_cast<void*>(msg), nullptr);
  }
  static void SendValue(u32 doll, u32 msgId, u32 value) {
    FrameSendMessage(doll, msgId, FrameMsgValue(value), nullptr);
  }
  static void Wheel(u32 doll, s32 delta) {
    FrameMouseMsg m = {};
    m.button = u32(delta);
    IFrame::Send(IFrame::FromId(doll), FRAME_MSG_WHEEL, &m, nullptr);
  }
};

TEST_F(GmDollTest, AHiddenModelLeavesOnlyTheBackground) {
  struct Case {
    u32 styles;
    s32 mask;
    bool ring, model;
  };
  for (const Case& c : std::vector<Case>{{DOLL_STYLE_BACKGROUND, DOLL_PART_MASK_HIDDEN, true, false},
                                         {DOLL_STYLE_BACKGROUND, 0, true, true},
                                         {0, DOLL_PART_MASK_HIDDEN, false, false},
                                         {0, 0, false, true}}) {
    SCOPED_TRACE(testing::Message() << c.styles << " " << c.mask);
    const u32 doll = Doll(c.styles);
    SendValue(doll, DOLL_MSG_APPEARANCE, Look(1, 0));
    SendValue(doll, DOLL_MSG_PART_MASK, u32(c.mask));
    Draw(doll);
    Draw(doll);
    const GmDollState s = State(doll);
    EXPECT_TRUE(s.hasModel);
    EXPECT_EQ(s.partMask, c.mask);
    const u32 ringModels = c.ring ? 1 : 0;
    if (c.model) {
      EXPECT_GT(s.renderedModels, ringModels);
    } else {
      EXPECT_EQ(s.renderedModels, ringModels);
    }
    FrameDestroy(doll);
  }
}

TEST_F(GmDollTest, EachPartMaskReplacesTheOneBefore) {
  struct Case {
    std::vector<s32> masks;
    u16 visible;  // the composite's base parts shown after the last mask
  };
  for (const Case& c : std::vector<Case>{{{5}, 0xFFFA}, {{5, 3}, 0xFFFC}, {{5, 0}, 0xFFFF}}) {
    SCOPED_TRACE(testing::Message() << c.masks.size() << " masks, last " << c.masks.back());
    const u32 doll = Doll(0);
    SendValue(doll, DOLL_MSG_APPEARANCE, Look(1, 0));
    for (s32 mask : c.masks)
      SendValue(doll, DOLL_MSG_PART_MASK, u32(mask));
    const GmDollState s = State(doll);
    ASSERT_NE(s.ownComposite, nullptr);
    EXPECT_EQ(Object(s.ownComposite)->m_baseVisible, c.visible);
    EXPECT_EQ(Object(s.ownComposite)->m_itemVisible, c.visible);
    FrameDestroy(doll);
  }
}

TEST_F(GmDollTest, ViewModeSixDropsOnlyAFullZoom) {
  struct Case {
    s32 wheel;  // from no zoom; 500 is a zoom of 1.0
    float targetAfter;
  };
  for (const Case& c : std::vector<Case>{{500, 0.0f}, {400, 0.8f}, {250, 0.5f}}) {
    SCOPED_TRACE(c.wheel);
    const u32 doll = Doll(0);
    SendValue(doll, DOLL_MSG_APPEARANCE, Look(1, 0));
    Draw(doll);
    const GmDollMouse mouse = {1, 0, 2};
    Send(doll, DOLL_MSG_MOUSE, &mouse);
    Wheel(doll, c.wheel);
    const GmDollView six = {6, 0};
    Send(doll, DOLL_MSG_VIEW, &six);
    Send(doll, DOLL_MSG_VIEW, &six);
    EXPECT_FLOAT_EQ(State(doll).zoomTarget, c.targetAfter);
    EXPECT_EQ(State(doll).focusedMode, 6u);
    FrameDestroy(doll);
  }
}

TEST_F(GmDollTest, AWheelStepZoomsOnlyWithAViewMode) {
  const u32 doll = Doll(0);
  SendValue(doll, DOLL_MSG_APPEARANCE, Look(1, 0));
  Draw(doll);
  Wheel(doll, 120);
  EXPECT_EQ(State(doll).zoomTarget, 0.0f) << "view mode 14: no zoom";
  const GmDollMouse mouse = {1, 0, 0};
  Send(doll, DOLL_MSG_MOUSE, &mouse);
  Wheel(doll, 120);
  EXPECT_FLOAT_EQ(State(doll).zoomTarget, 0.24f);
  Wheel(doll, 1200);
  EXPECT_FLOAT_EQ(State(doll).zoomTarget, 1.0f) << "held at 1";
  FrameDestroy(doll);
}

TEST_F(GmDollTest, AGivenModelFocusesAtTenDegrees) {
  HModel model = nullptr;
  float scale = 0;
  HComposite composite = CompositeCreatePlayer(2, 0, Look(1, 0), {0, 0, 0}, &model, &scale);
  ASSERT_NE(composite, nullptr);
  m_handles.push_back(composite);
  if (model)
    m_handles.push_back(model);
  CompositeUpdatePending();
  io.RunAll();
  CompositeUpdatePending();
  HModel built = CompositeGetModel(composite);
  ASSERT_NE(built, nullptr) << "the composite's model is built";
  m_handles.push_back(built);
  struct Case {
    u32 msgId;
    u32 mode;
    float fov;
  };
  for (const Case& c : std::vector<Case>{{DOLL_MSG_COMPOSITE_MODEL, 0, DOLL_MIN_FOV},
                                         {DOLL_MSG_COMPOSITE_MODEL, 9, DOLL_MIN_FOV},
                                         {DOLL_MSG_COMPOSITE, 0, 0.22f},
                                         {DOLL_MSG_COMPOSITE, 9, 0.33f}}) {
    SCOPED_TRACE(testing::Message() << c.msgId << " mode " << c.mode);
    const u32 doll = Doll(0);
    const GmDollComposite given = {composite};
    Send(doll, c.msgId, &given);
    Draw(doll);
    const GmDollView view = {c.mode, 1};
    Send(doll, DOLL_MSG_VIEW, &view);
    Draw(doll);  // a view asked for before the model is ready applies here
    const GmDollState s = State(doll);
    EXPECT_EQ(s.givenModel, c.msgId == DOLL_MSG_COMPOSITE_MODEL);
    EXPECT_FLOAT_EQ(s.fovTarget, c.fov);
    FrameDestroy(doll);
  }
}

TEST_F(GmDollTest, FixedSlotsIgnoreSlotMessages) {
  struct Case {
    u32 styles;
    u32 kept;
  };
  for (const Case& c : std::vector<Case>{{0, 77}, {DOLL_STYLE_FIXED_SLOTS, 0}}) {
    SCOPED_TRACE(c.styles);
    const u32 doll = Doll(c.styles);
    SendValue(doll, DOLL_MSG_APPEARANCE, Look(1, 0));
    const GmDollSlot slot = {77, 3, 0};
    const GmDollSlot outside = {78, DOLL_SLOTS, 0};
    Send(doll, DOLL_MSG_SLOT, &slot);
    Send(doll, DOLL_MSG_SLOT, &outside);
    const GmDollState s = State(doll);
    EXPECT_EQ(s.slotItems[3], c.kept);
    EXPECT_TRUE(s.hasModel) << "the appearance applies either way";
    FrameDestroy(doll);
  }
}

}  // namespace
