#include <cmath>

#include "engine/event/event.h"
#include "engine/event/eventtest_util.h"

namespace {

void StartRecording(const EventHeader&, const void*) {
  RegisterRecorderForAll();
}

class EventInputTest : public EventTest {
 protected:
  void SetUp() override {
    EventTest::SetUp();
    m_context = EventContextCreate(&StartRecording, 0, nullptr, nullptr);
    ASSERT_TRUE(Step(m_context));
    WinSetClientSize(m_window, 640, 480);
    StepNow();
    s_seen.clear();
  }
  void StepNow() {
    FakeClock::Advance(16);
    ASSERT_TRUE(Step(m_context));
  }
  void Key(u32 scan, bool up, bool extended = false) {
    WinHeadlessKey(m_window, scan, extended, up);
  }
  EventContext* m_context = nullptr;
};

TEST_F(EventInputTest, KeysCarryModifierMasksAndFollowTheDeliveredState) {
  Key(0x2A, false);  // Shift
  Key(0x1E, false);  // A
  StepNow();
  auto downs = Seen(EVENT_KEY_DOWN);
  ASSERT_EQ(downs.size(), 2u);
  EXPECT_EQ(Word(downs[0], 0), KEY_SHIFT);
  EXPECT_EQ(Word(downs[0], 2), 1u << KEY_SHIFT);
  EXPECT_EQ(Word(downs[1], 0), 65u);
  EXPECT_EQ(Word(downs[1], 2), 1u << KEY_SHIFT);
  EXPECT_TRUE(EventIsKeyDown(65));
  EXPECT_TRUE(EventIsKeyDown(KEY_SHIFT));
  auto chars = Seen(EVENT_CHAR);
  ASSERT_EQ(chars.size(), 1u);
  EXPECT_EQ(Word(chars[0], 0), u'A');
  EXPECT_EQ(Word(chars[0], 2), 1u << KEY_SHIFT);
  EXPECT_ASSERT(EventIsKeyDown(KEYS), "key < KEYS");
}

TEST_F(EventInputTest, LosingActivationReleasesEveryHeldKey) {
  Key(0x2A, false);
  Key(0x1E, false);
  StepNow();
  s_seen.clear();
  WinHeadlessSetFocus(m_window, false);
  StepNow();
  auto ups = Seen(EVENT_KEY_UP);
  ASSERT_EQ(ups.size(), 2u);
  for (const SeenEvent& up : ups) {
    EXPECT_EQ(Word(up, 2), 0u);
    EXPECT_EQ(Word(up, 1), 0u);
  }
  EXPECT_FALSE(EventIsKeyDown(65));
  EXPECT_FALSE(EventIsKeyDown(KEY_SHIFT));
  auto activation = Seen(EVENT_ACTIVATE);
  ASSERT_EQ(activation.size(), 1u);
  EXPECT_EQ(Word(activation[0], 0), 0u);
  EXPECT_EQ(Seen(EVENT_FOCUS_LOST).size(), 1u);
}

TEST_F(EventInputTest, KeyUpsWithoutKeyDowns) {
  WinPostMessage(m_window, WINMSG_KEYUP, WIN_VK_SNAPSHOT,
                 WinPackKeyParam(0x37, true, true, true, false));
  Key(0x30, true);  // B never pressed
  StepNow();
  std::vector<u32> ids;
  for (const SeenEvent& event : InputSeen())
    ids.push_back(event.id);
  EXPECT_EQ(ids, (std::vector<u32>{EVENT_KEY_DOWN, EVENT_KEY_UP}));
  EXPECT_EQ(Word(Seen(EVENT_KEY_DOWN)[0], 0), KEY_PRINT_SCREEN);
}

TEST_F(EventInputTest, MousePositionsAreFractionsWithYFromTheBottom) {
  struct Case {
    s32 x, y;
    float fx, fy;
  };
  const Case cases[] = {{0, 0, 0.0f, 1.0f - 1.0f / 480.0f},
                        {0, 479, 0.0f, 0.0f},
                        {320, 239, 0.5f, 0.5f},
                        {639, 100, 639.0f / 640.0f, 1.0f - 101.0f / 480.0f}};
  for (const Case& c : cases) {
    s_seen.clear();
    WinHeadlessMouseMove(m_window, c.x, c.y);
    StepNow();
    auto moves = Seen(EVENT_MOUSE_MOVE);
    ASSERT_EQ(moves.size(), 1u) << c.x << "," << c.y;
    EXPECT_EQ(Word(moves[0], 0), BUTTON_NONE);
    EXPECT_FLOAT_EQ(FloatWord(moves[0], 2), c.fx);
    EXPECT_FLOAT_EQ(FloatWord(moves[0], 3), c.fy);
  }
  // A move to the same pixel gives nothing.
  s_seen.clear();
  WinHeadlessMouseMove(m_window, 639, 100);
  StepNow();
  EXPECT_TRUE(Seen(EVENT_MOUSE_MOVE).empty());
}

TEST_F(EventInputTest, ButtonsKeepAHeldMaskAndDropRepeatedDowns) {
  WinHeadlessMouseButton(m_window, 0, false, false, 10, 10);
  WinPostMessage(m_window, WINMSG_LBUTTONDOWN, 0, WinPackPoint(10, 10));
  WinHeadlessMouseButton(m_window, 2, false, false, 10, 10);
  WinHeadlessMouseWheel(m_window, 240, 10, 10);
  StepNow();
  auto downs = Seen(EVENT_BUTTON_DOWN);
  ASSERT_EQ(downs.size(), 2u);
  EXPECT_EQ(Word(downs[0], 4), 1u);
  EXPECT_EQ(Word(downs[1], 4), 5u);
  EXPECT_TRUE(EventIsButtonDown(0));
  EXPECT_TRUE(EventIsButtonDown(2));
  auto wheels = Seen(EVENT_WHEEL);
  ASSERT_EQ(wheels.size(), 1u);
  EXPECT_EQ(Word(wheels[0], 0), 240u);
  // Losing the capture releases every held button.
  s_seen.clear();
  WinReleaseCapture();
  StepNow();
  auto ups = Seen(EVENT_BUTTON_UP);
  ASSERT_EQ(ups.size(), 2u);
  EXPECT_EQ(Word(ups[0], 0), 0u);
  EXPECT_EQ(Word(ups[1], 0), 2u);
  EXPECT_EQ(Word(ups[1], 4), 0u);
  EXPECT_FALSE(EventIsButtonDown(0));
  EXPECT_ASSERT(EventIsButtonDown(BUTTONS), "button < BUTTONS");
}

TEST_F(EventInputTest, DraggingInRelativeModeReportsDeltasAndRestoresTheCursor) {
  WinHeadlessMouseButton(m_window, 0, false, false, 100, 100);
  StepNow();
  PropContextSet(m_context->prop);
  EventPostButtonState(0);
  PropContextSet(nullptr);
  StepNow();
  auto shown = Seen(EVENT_CURSOR_SHOWN);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(Word(shown[0], 0), 0u);
  EXPECT_FALSE(WinIsCursorShown());
  s_seen.clear();
  WinHeadlessMouseMove(m_window, 320 + 64, 240 - 48);
  StepNow();
  auto relative = Seen(EVENT_MOUSE_RELATIVE);
  ASSERT_EQ(relative.size(), 1u);
  EXPECT_FLOAT_EQ(FloatWord(relative[0], 2), 0.1f);
  EXPECT_FLOAT_EQ(FloatWord(relative[0], 3), 0.1f);
  EXPECT_TRUE(Seen(EVENT_MOUSE_MOVE).empty());
  s_seen.clear();
  WinHeadlessMouseButton(m_window, 0, true, false, 320, 240);
  StepNow();
  ASSERT_EQ(Seen(EVENT_CURSOR_SHOWN).size(), 1u);
  EXPECT_EQ(Word(Seen(EVENT_CURSOR_SHOWN)[0], 0), 1u);
  EXPECT_TRUE(WinIsCursorShown());
  auto ups = Seen(EVENT_BUTTON_UP);
  ASSERT_EQ(ups.size(), 1u);
  // The release reports the position before the drag.
  EXPECT_FLOAT_EQ(FloatWord(ups[0], 2), 100.0f / 640.0f);
}

TEST_F(EventInputTest, WindowEventsAndSize) {
  WinSetClientSize(m_window, 800, 600);
  WinPostMessage(m_window, WINMSG_MOVE, 0, WinPackPoint(30, 40));
  WinPostMessage(m_window, OS_MSG_APP_DRIVER, 0, 0);
  WinPostMessage(m_window, OS_MSG_APP_RESET, 0, 0);
  WinHeadlessSetFocus(m_window, true);
  StepNow();
  std::vector<u32> ids;
  for (const SeenEvent& event : InputSeen())
    ids.push_back(event.id);
  EXPECT_EQ(ids, (std::vector<u32>{EVENT_WINDOW_SIZE, EVENT_WINDOW_MOVE, EVENT_APP_DRIVER_ERROR,
                                   EVENT_APP_DEVICE_RESET, EVENT_ACTIVATE, EVENT_FOCUS_GAINED}));
  u32 size[2];
  EventGetWindowSize(size);
  EXPECT_EQ(size[0], 800u);
  EXPECT_EQ(size[1], 600u);
}

}  // namespace
