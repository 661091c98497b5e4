// The slider: track presses stepping on frame timers, drags snapping to a
// value, keys, measuring, and a slider made without a range.
#include "engine/controls/ctlslider.h"

#include <vector>

#include "engine/controls/ctltest_util.h"

namespace {

using namespace ctltest;

class CtlSliderTest : public CtlTextFixture {
 protected:
  // 0..10 on a track of 100 units of travel (thumb 8 wide): a value every
  // 10 units.
  u32 MakeSlider(const s32* range) {
    u32 f = FrameCreate(parent, 0, 1, &CtlSliderProc, const_cast<s32*>(range), nullptr);
    Place(f, 0, 0, 108, 16);
    Redraw();
    return f;
  }
  static s32 Value(u32 f) {
    s32 value = -1;
    FrameSendMessage(f, CTL_SLIDER_MSG_GET_VALUE, nullptr, &value);
    return value;
  }
  static void Mouse(u32 f, u32 msgId, float x, u32 held) {
    FrameMouseMsg m = {0, 0, x, 8, 1, held, 0};
    IFrame::Send(IFrame::FromId(f), msgId, &m, nullptr);
  }
  std::vector<u32> Values() {
    std::vector<u32> values;
    for (const Notified& n : NotifyLog()) {
      if (n.notifyId == CTL_SLIDER_NOTIFY_VALUE)
        values.push_back(n.value);
    }
    NotifyLog().clear();
    return values;
  }
};

const s32 RANGE[2] = {0, 10};

TEST_F(CtlSliderTest, ATrackPressStepsAtOnceAfterAQuarterThenEveryTenth) {
  u32 f = MakeSlider(RANGE);
  Mouse(f, FRAME_MSG_MOUSE_DOWN, 84, 1);  // value 8
  EXPECT_EQ(NotifyLog().front().notifyId, CTL_SLIDER_NOTIFY_PRESS);
  EXPECT_EQ(Values(), std::vector<u32>{1});
  FrameRunTimers(0.2f);
  EXPECT_TRUE(Values().empty());
  FrameRunTimers(0.05f);
  EXPECT_EQ(Values(), std::vector<u32>{2});
  for (int i = 0; i < 10; ++i)
    FrameRunTimers(0.1f);
  EXPECT_EQ(Values(), (std::vector<u32>{3, 4, 5, 6, 7, 8}));
  EXPECT_EQ(Value(f), 8);
  Mouse(f, FRAME_MSG_CLICK, 84, 0);
  ASSERT_EQ(NotifyLog().size(), 1u);
  EXPECT_EQ(NotifyLog()[0].notifyId, CTL_SLIDER_NOTIFY_RELEASE);
  EXPECT_EQ(NotifyLog()[0].value, 8u);
}

TEST_F(CtlSliderTest, ADragSnapsToTheNearestValueOnRelease) {
  u32 f = MakeSlider(RANGE);
  Mouse(f, FRAME_MSG_MOUSE_DOWN, 4, 1);  // the thumb's middle
  Mouse(f, FRAME_MSG_MOUSE_MOVE, 37, 1);  // 3.3
  EXPECT_EQ(Values(), std::vector<u32>{3});
  Mouse(f, FRAME_MSG_MOUSE_MOVE, 42, 1);  // 3.8
  EXPECT_EQ(Values(), std::vector<u32>{4});
  Mouse(f, FRAME_MSG_CLICK, 42, 0);
  EXPECT_EQ(Value(f), 4);
  ASSERT_EQ(NotifyLog().size(), 1u);
  EXPECT_EQ(NotifyLog()[0].notifyId, CTL_SLIDER_NOTIFY_RELEASE);
  EXPECT_EQ(NotifyLog()[0].value, 4u);
}

TEST_F(CtlSliderTest, KeysAndValuesMoveOneStep) {
  u32 f = MakeSlider(RANGE);
  FrameSendMessage(f, CTL_SLIDER_MSG_SET_VALUE, FrameMsgValue(5), nullptr);
  FrameSendMessage(f, CTL_SLIDER_MSG_SET_VALUE, FrameMsgValue(5), nullptr);
  EXPECT_TRUE(NotifyLog().empty());
  for (u32 key : {30u, 28u, 29u, 31u, 31u}) {
    FrameKeyMsg k = {key, 0, 0};
    IFrame::Send(IFrame::FromId(f), FRAME_MSG_KEY_DOWN, &k, nullptr);
  }
  EXPECT_EQ(Values(), (std::vector<u32>{6, 7, 6, 5, 4}));
  EXPECT_ASSERT(FrameSendMessage(f, CTL_SLIDER_MSG_SET_VALUE, FrameMsgValue(11), nullptr),
                "value <= m_range.max");
  EXPECT_EQ(Value(f), 4);
  float size[2];
  FrameMeasureDefault(size, f);
  EXPECT_EQ(size[0], 10 * 16 / 2);
  EXPECT_EQ(size[1], 16);
}

TEST_F(CtlSliderTest, WithoutARangeNothingDividesByZero) {
  u32 f = MakeSlider(nullptr);
  Mouse(f, FRAME_MSG_MOUSE_DOWN, 84, 1);
  FrameKeyMsg k = {30, 0, 0};
  IFrame::Send(IFrame::FromId(f), FRAME_MSG_KEY_DOWN, &k, nullptr);
  FrameRunTimers(1);
  Mouse(f, FRAME_MSG_CLICK, 84, 0);
  EXPECT_TRUE(Values().empty());
  EXPECT_EQ(Value(f), 0);
  float size[2];
  FrameMeasureDefault(size, f);
  EXPECT_EQ(size[0], 8);  // one value long
  Redraw();
}

}  // namespace
