// The hide-UI box: the wait of a second, the ten-second countdown, the
// interface and cursor hidden at its end and back at the next input, a
// checked box by message, unchecking, a second box replacing the first,
// and a box that goes while the interface is hidden giving it back.
#include <string>
#include <vector>

#include "engine/controls/ctlbtn.h"
#include "game/pref/preftest_util.h"
#include "game/ui/uictlhideui.h"

namespace uictlhideui_test {

class HideUiTest : public PrefTest {
 protected:
  void SetUp() override {
    PrefTest::SetUp();
    Start();
    PropContextSet(m_context->prop);
  }
  void TearDown() override {
    if (FrameIsValid(UiCtlHideUiGetFrame()))
      FrameDestroy(UiCtlHideUiGetFrame());
    PropContextSet(nullptr);
    PrefTest::TearDown();
  }
  u32 Box(u32 childId) { return FrameCreate(m_frame, 0, childId, &UiCtlHideUiProc, nullptr, nullptr); }
  static void Ticks(float seconds) {
    for (float t = 0; t < seconds; t += 0.1f)
      FrameTick(100);
  }
  static void Input() {
    EventHeader header = {};
    header.id = EVENT_MOUSE_MOVE;
    UiCtlHideUiOnInput(header, nullptr);
  }
};

TEST_F(HideUiTest, TheInterfaceGoesTenSecondsAfterASecondWithoutInput) {
  const u32 box = Box(1);
  ASSERT_TRUE(box);
  EXPECT_TRUE(FrameTestStyles(box, CTLBTN_STYLE_CHECKBOX));
  struct Step {
    const char* what;
    enum { CHECK, UNCHECK, TIMERS, TICKS, INPUT } op;
    float seconds;
    bool counting, hidden;
  } steps[] = {
      {"checked by message: the wait begins", Step::CHECK, 0, false, false},
      {"half the wait", Step::TIMERS, 0.5f, false, false},
      {"the wait over: counting", Step::TIMERS, 0.5f, true, false},
      {"five of ten seconds", Step::TICKS, 5, true, false},
      {"a mouse movement: waiting again", Step::INPUT, 0, false, false},
      {"the new wait", Step::TIMERS, 1, true, false},
      {"ten seconds: hidden", Step::TICKS, 10.5f, false, true},
      {"hidden stays hidden", Step::TIMERS, 3, false, true},
      {"input brings it back", Step::INPUT, 0, false, false},
      {"the wait after it", Step::TIMERS, 1, true, false},
      {"unchecked: no countdown", Step::UNCHECK, 0, false, false},
      {"and no wait", Step::TIMERS, 2, false, false},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.what);
    switch (s.op) {
      case Step::CHECK:
        FrameSendMessage(box, UI_HIDE_UI_MSG_SET, FrameMsgValue(1), nullptr);
        break;
      case Step::UNCHECK:
        FrameSendMessage(box, UI_HIDE_UI_MSG_SET, FrameMsgValue(0), nullptr);
        break;
      case Step::TIMERS:
        FrameRunTimers(s.seconds);
        break;
      case Step::TICKS:
        Ticks(s.seconds);
        break;
      case Step::INPUT:
        Input();
        break;
    }
    EXPECT_EQ(UiCtlHideUiIsCounting(), s.counting);
    EXPECT_EQ(UiCtlHideUiIsHiding(), s.hidden);
    EXPECT_EQ(FrameIsInputEnabled(), !s.hidden);
  }
}

TEST_F(HideUiTest, ClickingTheBoxChecksAndUnchecksIt) {
  const u32 box = Box(1);
  struct Case {
    bool counting;
  } cases[] = {{true}, {false}, {true}};
  for (const Case& c : cases) {
    FrameSendMessage(box, CTLBTN_MSG_CLICK, nullptr, nullptr);
    FrameRunTimers(1);
    EXPECT_EQ(UiCtlHideUiIsCounting(), c.counting);
  }
}

TEST_F(HideUiTest, ASecondBoxReplacesTheFirst) {
  const u32 first = Box(1);
  const u32 second = Box(2);
  EXPECT_FALSE(FrameIsValid(first));
  EXPECT_EQ(UiCtlHideUiGetFrame(), second);
}

TEST_F(HideUiTest, ABoxThatGoesGivesTheInterfaceBack) {
  const u32 box = Box(1);
  FrameSendMessage(box, UI_HIDE_UI_MSG_SET, FrameMsgValue(1), nullptr);
  FrameRunTimers(1);
  Ticks(10.5f);
  ASSERT_FALSE(FrameIsInputEnabled());
  FrameDestroy(box);
  EXPECT_TRUE(FrameIsInputEnabled());
  EXPECT_EQ(UiCtlHideUiGetFrame(), 0u);
}

}  // namespace uictlhideui_test
