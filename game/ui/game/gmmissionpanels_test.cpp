// The progress panel over the real mission client's progress rows, the
// spring of the spring mission, and the status panel's lines: their clocks,
// pulses, buttons and the messages that make and end them.
#include "game/ui/game/gmmissionpanels.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/controls/ctlprogress.h"
#include "engine/frame/framecontent.h"
#include "engine/text/text.h"
#include "game/const/consttest_util.h"
#include "game/mission/missiontest_util.h"
#include "tools/testing/qvlog.h"

namespace gmmissionpanels_test {

TEST(GmMissionProgressSpring, SettlesOnItsTargetWithoutOvershoot) {
  float shown = 0, velocity = 0, last = 0;
  for (int i = 0; i < 120; ++i) {
    GmMissionProgressSpring(&shown, &velocity, 1.0f, 1.0f / 60);
    EXPECT_GE(shown, last) << i;
    EXPECT_LE(shown, 1.0f) << i;
    last = shown;
  }
  EXPECT_NEAR(shown, 1.0f, 0.01f) << "two seconds are four smoothing times";
  // Half a smoothing time reaches about a quarter of the way.
  shown = velocity = 0;
  for (int i = 0; i < 15; ++i)
    GmMissionProgressSpring(&shown, &velocity, 1.0f, 1.0f / 60);
  EXPECT_NEAR(shown, 0.26f, 0.02f);
}

using namespace MissionTest;

class MissionPanelTest : public MissionClientTest {
 protected:
  void SetUp() override {
    MissionClientTest::SetUp();
    ConstTablesReset();
    ConstTestLoad("mission", "row\ttype\n0\t1\n1\t2\n");
    Enter(1, 1);
    const float pos[2] = {0, 0}, size[2] = {1024, 768};
    FrameSetRect(m_frame, pos, size);
  }
  void TearDown() override {
    ConstTablesReset();
    MissionClientTest::TearDown();
  }
  void Progress(u32 entry, u32 op, float fraction) {
    MissionMsgProgress p{};
    p.id = MISSIONMSG_PROGRESS;
    p.entry = entry;
    p.op = op;
    p.fraction = fraction;
    const std::u16string caption = TextEncode(3418);
    std::memcpy(p.content, caption.c_str(), (caption.size() + 1) * sizeof(char16_t));
    ASSERT_EQ(Send(p), 1);
  }
  static u32 BarValue(u32 line) {
    const u32 bar = FrameGetChild(line, MISSION_PROGRESS_LINE_CHILD_BAR);
    u32 value = 0;
    FrameSendMessage(FrameGetChild(bar, MISSION_PROGRESS_BAR_CHILD_CONTROL),
                     CTL_PROGRESS_MSG_GET_CURRENT, nullptr, &value);
    return value;
  }
  static MissionStatusLineState State(u32 line) {
    MissionStatusLineState s;
    GmMissionStatusLineGetState(line, &s);
    return s;
  }
  void Run(float seconds) {
    for (float t = 0; t < seconds; t += 0.25f) {
      FrameRunTimers(0.25f);
      FrameContentTick(0.25f);
    }
  }
};

// A line per entry, faded in; its bar follows the fraction (never below
// empty); a second set of the same entry keeps its line; a removal fades it
// out and destroys it.
TEST_F(MissionPanelTest, ProgressLinesFollowTheEntries) {
  const u32 panel = FrameCreate(m_frame, 0, 84, &GmMissionProgressProc, nullptr, nullptr);
  Progress(3, 1, -0.5f);
  const u32 line = FrameGetChild(panel, 3);
  ASSERT_TRUE(line);
  EXPECT_EQ(BarValue(line), 0u) << "below 0 shows empty";
  struct Case {
    float fraction;
    u32 value;
  } cases[] = {{0.25f, 512}, {1.0f, 2048}, {0.0f, 0}, {0.5f, 1024}};
  for (const Case& c : cases) {
    Progress(3, 1, c.fraction);
    EXPECT_EQ(BarValue(line), c.value) << c.fraction;
  }
  EXPECT_EQ(FrameGetChild(panel, 3), line) << "one line per entry";
  Run(0.5f);
  EXPECT_FLOAT_EQ(FrameGetOpacity(line), 1.0f);
  Progress(3, 0, 0);
  Run(0.75f);
  EXPECT_FALSE(FrameIsValid(line));
}

// A wide panel stacks its lines with the caption over the bar; a tall one
// stands them side by side as bars only.
TEST_F(MissionPanelTest, OrientationByThePanelsShape) {
  const u32 panel = FrameCreate(m_frame, 0, 84, &GmMissionProgressProc, nullptr, nullptr);
  Progress(0, 1, 0.5f);
  Progress(1, 1, 0.5f);
  const float pos[2] = {10, 10}, wide[2] = {300, 200};
  FrameSetRect(panel, pos, wide);
  FrameLayoutPass();
  float p0[2], s0[2], p1[2], s1[2];
  FrameGetGeometry(FrameGetChild(panel, 0), p0, s0, nullptr, nullptr);
  FrameGetGeometry(FrameGetChild(panel, 1), p1, s1, nullptr, nullptr);
  EXPECT_FLOAT_EQ(s0[0], 300.0f);
  EXPECT_FLOAT_EQ(p1[1], p0[1] + s0[1] + 3) << "stacked upward from the bottom, 3 apart";
  EXPECT_TRUE(FrameIsShown(FrameGetChild(FrameGetChild(panel, 0),
                                         MISSION_PROGRESS_LINE_CHILD_CAPTION)));
  const float tall[2] = {100, 400};
  FrameSetRect(panel, pos, tall);
  FrameLayoutPass();
  FrameGetGeometry(FrameGetChild(panel, 0), p0, s0, nullptr, nullptr);
  FrameGetGeometry(FrameGetChild(panel, 1), p1, s1, nullptr, nullptr);
  EXPECT_FLOAT_EQ(s0[0], 16.0f);
  EXPECT_FLOAT_EQ(p1[0], p0[0] + 16 + 2) << "side by side, 2 apart";
  EXPECT_FALSE(FrameIsShown(FrameGetChild(FrameGetChild(panel, 0),
                                          MISSION_PROGRESS_LINE_CHILD_CAPTION)));
}

// A countdown with button 0 pulses from 30 seconds on and stops when new
// content sets more than 30.
TEST_F(MissionPanelTest, CountdownPulsesInItsLastThirtySeconds) {
  const u32 line = FrameCreate(m_frame, 0, 1, &GmMissionStatusLineProc, nullptr, nullptr);
  const std::u16string text = TextEncode(3417);
  MissionStatusContent c{32, 0, MISSION_STATUS_FLAG_BUTTON_0, text.c_str(), TIMER_TYPE_COUNTDOWN,
                         7};
  FrameSendMessage(line, MISSION_STATUS_LINE_MSG_CONTENT, &c, nullptr);
  EXPECT_TRUE(FrameGetChild(line, MISSION_STATUS_LINE_CHILD_CLOCK));
  EXPECT_TRUE(FrameGetChild(line, MISSION_STATUS_LINE_CHILD_BUTTON_FIRST));
  EXPECT_EQ(State(line).flags & MISSION_STATUS_FLAG_PULSE, 0u);
  Run(1.5f);
  EXPECT_EQ(State(line).flags & MISSION_STATUS_FLAG_PULSE, 0u) << State(line).value;
  Run(1.0f);
  EXPECT_NE(State(line).flags & MISSION_STATUS_FLAG_PULSE, 0u) << State(line).value;
  c.seconds = 40;
  FrameSendMessage(line, MISSION_STATUS_LINE_MSG_CONTENT, &c, nullptr);
  EXPECT_EQ(State(line).flags & MISSION_STATUS_FLAG_PULSE, 0u);
  EXPECT_DOUBLE_EQ(State(line).value, 40.0);
}

// Seconds without a timer type are logged and ignored: no clock.
TEST_F(MissionPanelTest, SecondsWithoutATimerAreIgnored) {
  QvLogCapture log;
  const u32 line = FrameCreate(m_frame, 0, 1, &GmMissionStatusLineProc, nullptr, nullptr);
  const std::u16string text = TextEncode(3417);
  MissionStatusContent c{90, 0, 0, text.c_str(), TIMER_TYPE_NONE, 0};
  FrameSendMessage(line, MISSION_STATUS_LINE_MSG_CONTENT, &c, nullptr);
  EXPECT_EQ(FrameGetChild(line, MISSION_STATUS_LINE_CHILD_CLOCK), 0u);
  EXPECT_DOUBLE_EQ(State(line).value, 0.0);
  bool logged = false;
  for (const std::string& l : log.Take())
    logged |= l.find("without a timer type") != std::string::npos;
  EXPECT_TRUE(logged);
}

// The lines the messages make: the game clock (3), the redirect (1) and
// the party-wait line (2, raised here as nothing in this build raises it),
// with their flags; empty texts and the clearing messages end them.
TEST_F(MissionPanelTest, StatusLinesByTheirMessages) {
  const u32 panel = FrameCreate(m_frame, 0, 85, &GmMissionStatusProc, nullptr, nullptr);
  const std::u16string text = TextEncode(3417);
  UiMsgMissionClock clock{1, 0, text.c_str()};
  FrameBroadcastMessage(UI_MSG_MISSION_CLOCK_SET, &clock, nullptr);
  u32 line = FrameGetChild(panel, MISSION_STATUS_LINE_CLOCK);
  ASSERT_TRUE(line);
  EXPECT_EQ(State(line).timerType, TIMER_TYPE_MISSION);
  EXPECT_EQ(State(line).flags, MISSION_STATUS_FLAG_TIP);
  clock.noClock = 1;
  FrameBroadcastMessage(UI_MSG_MISSION_CLOCK_SET, &clock, nullptr);
  EXPECT_EQ(State(FrameGetChild(panel, MISSION_STATUS_LINE_CLOCK)).timerType, TIMER_TYPE_NONE);
  FrameBroadcastMessage(UI_MSG_MISSION_CLOCK_CLEARED, nullptr, nullptr);
  EXPECT_EQ(FrameGetChild(panel, MISSION_STATUS_LINE_CLOCK), 0u);

  struct Case {
    u32 options;
    u32 flags;
  } cases[] = {
      {0, 0},
      {1, MISSION_STATUS_FLAG_BUTTON_0 | MISSION_STATUS_FLAG_TIP_SELF},
      {2, MISSION_STATUS_FLAG_BUTTON_1},
      {4, MISSION_STATUS_FLAG_BUTTON_2},
      {7, MISSION_STATUS_FLAG_BUTTON_0 | MISSION_STATUS_FLAG_TIP_SELF |
              MISSION_STATUS_FLAG_BUTTON_1 | MISSION_STATUS_FLAG_BUTTON_2},
  };
  for (const Case& c : cases) {
    UiMsgPartyWait wait{text.c_str(), c.options, 9, 0};
    FrameBroadcastMessage(UI_MSG_PARTY_WAIT, &wait, nullptr);
    line = FrameGetChild(panel, MISSION_STATUS_LINE_WAIT);
    ASSERT_TRUE(line) << c.options;
    EXPECT_EQ(State(line).flags, c.flags) << c.options;
  }
  UiMsgPartyWait none{u"", 0, 0, 0};
  FrameBroadcastMessage(UI_MSG_PARTY_WAIT, &none, nullptr);
  EXPECT_EQ(FrameGetChild(panel, MISSION_STATUS_LINE_WAIT), 0u);

  UiMsgPartyNotice redirect{text.c_str(), 1, 20};
  FrameBroadcastMessage(UI_MSG_PARTY_NOTICE, &redirect, nullptr);
  line = FrameGetChild(panel, MISSION_STATUS_LINE_REDIRECT);
  ASSERT_TRUE(line);
  EXPECT_EQ(State(line).timerType, TIMER_TYPE_COUNTDOWN);
  EXPECT_EQ(State(line).flags, MISSION_STATUS_FLAG_BUTTON_1);
  UiMsgValue ended{0};
  FrameBroadcastMessage(UI_MSG_PARTY_TRAVEL, &ended, nullptr);
  EXPECT_EQ(FrameGetChild(panel, MISSION_STATUS_LINE_REDIRECT), 0u);
}

// Button 0 tells its line id, button 2 too; button 2 starts disabled when
// the query says so and follows its enabling message.
u32 s_pressed = 0, s_pressed2 = 0, s_disable = 0;
u32 ButtonListener(const FrameMsgHeader* hdr, void* msg, void* param) {
  if (hdr->msgId == UI_MSG_MISSION_STATUS_BUTTON && msg)
    s_pressed = static_cast<const UiMsgValue*>(msg)->value;
  if (hdr->msgId == UI_MSG_MISSION_STATUS_BUTTON2 && msg)
    s_pressed2 = static_cast<const UiMsgValue*>(msg)->value;
  if (hdr->msgId == UI_MSG_MISSION_STATUS_BUTTON2_QUERY && param)
    *static_cast<u32*>(param) = s_disable;
  return FrameBaseProc(hdr, msg, param);
}

TEST_F(MissionPanelTest, ButtonsTellTheirLine) {
  const u32 listener = FrameCreate(0, 0, 50, &ButtonListener, nullptr, nullptr);
  for (u32 id : {UI_MSG_MISSION_STATUS_BUTTON, UI_MSG_MISSION_STATUS_BUTTON2,
                 UI_MSG_MISSION_STATUS_BUTTON2_QUERY})
    FrameRegisterMessage(listener, id);
  s_disable = 1;
  const u32 line = FrameCreate(m_frame, 0, 2, &GmMissionStatusLineProc, nullptr, nullptr);
  const std::u16string text = TextEncode(3417);
  MissionStatusContent c{0, 0, MISSION_STATUS_FLAG_BUTTON_0 | MISSION_STATUS_FLAG_BUTTON_2,
                         text.c_str(), TIMER_TYPE_NONE, 12};
  FrameSendMessage(line, MISSION_STATUS_LINE_MSG_CONTENT, &c, nullptr);
  const u32 b0 = FrameGetChild(line, MISSION_STATUS_LINE_CHILD_BUTTON_FIRST);
  const u32 b2 = FrameGetChild(line, MISSION_STATUS_LINE_CHILD_BUTTON_FIRST + 2);
  ASSERT_TRUE(b0 && b2);
  EXPECT_FALSE(FrameIsEnabled(b2));
  UiMsgValue enable{0};
  FrameBroadcastMessage(UI_MSG_MISSION_STATUS_BUTTON2_ENABLE, &enable, nullptr);
  EXPECT_TRUE(FrameIsEnabled(b2));
  FrameNotify(b0, 6, 0, 0);
  FrameNotify(b2, 6, 0, 0);
  EXPECT_EQ(s_pressed, 12u);
  EXPECT_EQ(s_pressed2, 12u);
  s_disable = 0;
}

}  // namespace gmmissionpanels_test
