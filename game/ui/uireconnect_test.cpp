// The reconnect dialog: Yes held back by the three-second countdown, the
// timer text for each second, and the answers to the parent.
#include "game/ui/uireconnect.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctltest_util.h"
#include "engine/controls/ctltext.h"
#include "engine/text/text.h"
#include "game/ui/controls/uictlskin.h"

namespace uireconnect_test {

namespace {

using namespace ctltest;

// The close-key preference answered here instead of by the store.
struct CloseKeyFlagOff {
  CloseKeyFlagOff() { UiCtlSetPrefFlagProc([](u32) { return false; }); }
  ~CloseKeyFlagOff() { UiCtlSetPrefFlagProc(nullptr); }
};


class UiReconnectTest : public CtlTextFixture {
 protected:
  CloseKeyFlagOff m_closeKey;
  u32 Make(bool countdown) {
    const std::u16string question = TextEncode(1);
    UiReconnectParams params = {countdown ? 1u : 0u, question.c_str()};
    return FrameCreate(parent, 0x20, 9, &UiReconnectProc, &params, nullptr);
  }
  static void Tick(float seconds) {
    FrameTick(u32(seconds * 1000));
  }
  static std::u16string TimerText(u32 d) {
    TArray<char16_t> text;
    CtlTextGetStoredForTest(FrameGetChild(d, UI_RECONNECT_TIMER), &text);
    return std::u16string(text.Ptr(), text.Count() ? text.Count() - 1 : 0);
  }
  static void CtlTextGetStoredForTest(u32 timer, TArray<char16_t>* out) {
    FrameSendMessage(timer, CTLTEXT_MSG_GET_TEXT, nullptr, out);
  }
};

TEST_F(UiReconnectTest, CountdownHoldsYesForThreeSeconds) {
  u32 d = Make(true);
  ASSERT_TRUE(FrameIsValid(d));
  EXPECT_TRUE(FrameHasClass(d, &UiCtlDlgProc));
  u32 yes = FrameGetChild(d, UI_RECONNECT_YES);
  ASSERT_TRUE(yes);
  ASSERT_TRUE(FrameGetChild(d, UI_RECONNECT_TIMER));
  auto shown = [](const char16_t* seconds) {
    return std::u16string(TextEncodeParams(1130, 7, u"00", 8, seconds));
  };
  EXPECT_FALSE(FrameIsEnabled(yes));
  EXPECT_EQ(TimerText(d), shown(u"03"));
  Tick(0.5f);
  EXPECT_EQ(TimerText(d), shown(u"03"));
  Tick(0.6f);
  EXPECT_EQ(TimerText(d), shown(u"02"));
  Tick(1.0f);
  EXPECT_EQ(TimerText(d), shown(u"01"));
  EXPECT_FALSE(FrameIsEnabled(yes));
  Tick(1.0f);
  EXPECT_TRUE(FrameIsEnabled(yes));
  EXPECT_FALSE(FrameGetChild(d, UI_RECONNECT_TIMER));
}

TEST_F(UiReconnectTest, WithoutCountdownYesAtOnceAndAnswersGoToTheParent) {
  u32 d = Make(false);
  EXPECT_FALSE(FrameGetChild(d, UI_RECONNECT_TIMER));
  u32 yes = FrameGetChild(d, UI_RECONNECT_YES);
  EXPECT_TRUE(FrameIsEnabled(yes));
  for (u32 child : {UI_RECONNECT_YES, UI_RECONNECT_NO}) {
    NotifyLog().clear();
    FrameSendMessage(FrameGetChild(d, child), CTLBTN_MSG_CLICK, nullptr, nullptr);
    ASSERT_TRUE(FrameIsValid(d));  // the parent destroys it
    bool heard = false;
    for (const Notified& n : NotifyLog())
      heard = heard || (n.frameId == d && n.notifyId == (child == UI_RECONNECT_YES ? 6u : 7u));
    EXPECT_TRUE(heard) << child;
  }
}

}  // namespace

}  // namespace uireconnect_test
