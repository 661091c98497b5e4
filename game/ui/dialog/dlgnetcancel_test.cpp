// The network wait dialog: unseen for 3 seconds, then shown with Cancel;
// Cancel only tells the owner.
#include "game/ui/dialog/dlgnetcancel.h"

#include <gtest/gtest.h>

#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctltest_util.h"
#include "engine/dialog/dlgmsg.h"
#include "game/ui/controls/uictlskin.h"

namespace {

using namespace ctltest;

// The close-key preference answered here instead of by the store.
struct CloseKeyFlagOff {
  CloseKeyFlagOff() { UiCtlSetPrefFlagProc([](u32) { return false; }); }
  ~CloseKeyFlagOff() { UiCtlSetPrefFlagProc(nullptr); }
};


class DlgNetCancelTest : public CtlTextFixture {
 protected:
  CloseKeyFlagOff m_closeKey;
  u32 Make() { return FrameCreate(parent, 0, 13, &DlgNetCancelProc, nullptr, nullptr); }
};

TEST_F(DlgNetCancelTest, AnAnswerWithinThreeSecondsEndsItUnseen) {
  u32 d = Make();
  ASSERT_TRUE(FrameIsValid(d));
  EXPECT_TRUE(FrameHasClass(d, &UiCtlDlgProc));
  EXPECT_TRUE(FrameHasClass(d, &DlgMsgProc));
  EXPECT_FALSE(FrameIsShown(d));
  FrameRunTimers(2.9f);
  EXPECT_FALSE(FrameIsShown(d));
  FrameDestroy(d);  // the answer arrived
  FrameRunTimers(1.0f);
  EXPECT_FALSE(FrameIsValid(d));
}

TEST_F(DlgNetCancelTest, ShownAfterThreeSecondsAndCancelOnlyNotifies) {
  u32 d = Make();
  FrameRunTimers(3.0f);
  EXPECT_TRUE(FrameIsShown(d));
  u32 cancel = FrameGetChild(d, DLG_MSG_CHILD_BTN_2);
  ASSERT_TRUE(cancel);
  EXPECT_TRUE(FrameHasClass(cancel, &UiCtlBtnProc));
  NotifyLog().clear();
  FrameSendMessage(cancel, CTLBTN_MSG_CLICK, nullptr, nullptr);
  ASSERT_TRUE(FrameIsValid(d));  // waits for the cancelled request's answer
  ASSERT_FALSE(NotifyLog().empty());
  EXPECT_EQ(NotifyLog().back().frameId, d);
  EXPECT_EQ(NotifyLog().back().notifyId, 7u);
  FrameDestroy(d);  // result 1 arrived
}

}  // namespace
