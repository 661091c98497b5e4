// Controls driven through the window layer's headless input: keys typed
// into an edit and a mouse click on a button, delivered by the event pump.
#include <string>

#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctledit.h"
#include "engine/controls/ctltest_util.h"
#include "engine/frame/frameinputtest.h"

namespace {

using namespace frameinput;

class CtlInputTest : public FrameInputTest {
 protected:
  void SetUp() override {
    FrameInputTest::SetUp();
    ctltest::RecordNotifications();
  }
  // A control of w x h at (x, y) in a test frame that records notifications.
  u32 MakeControl(FrameProc proc, u32 styles, float x, float y, float w, float h) {
    holder = Make(0, 0, 0, m_screen[0], m_screen[1]);
    u32 f = FrameCreate(holder, styles, 1, proc, nullptr, nullptr);
    const float pos[2] = {x, y};
    const float size[2] = {w, h};
    FrameSetRect(f, pos, size);
    FrameLayoutPass();
    return f;
  }
  u32 holder = 0;
};

TEST_F(CtlInputTest, KeysTypedOnTheKeyboardReachTheFocusedEdit) {
  u32 edit = MakeControl(&CtlEditProc, CTL_EDIT_STYLE_UPPER, 100, 100, 200, 24);
  FrameSetFocus(edit);
  Tap(SCAN_H);
  Tap(SCAN_A);
  char16_t buffer[16];
  CtlEditGetText(edit, 16, buffer);
  EXPECT_EQ(std::u16string(buffer), u"HA");
  Tap(SCAN_ESCAPE);
  bool escaped = false;
  for (const ctltest::Notified& n : ctltest::NotifyLog())
    escaped |= n.notifyId == CTL_EDIT_NOTIFY_ESCAPE;
  EXPECT_TRUE(escaped);
}

TEST_F(CtlInputTest, AClickWithTheMouseClicksAButton) {
  u32 button = MakeControl(&CtlBtnProc, 0, 100, 100, 80, 24);
  CtlBtnSetText(button, u"Go");
  FrameLayoutPass();
  MoveTo(140, 112);
  ctltest::NotifyLog().clear();
  Click(0, 140, 112);
  ASSERT_EQ(ctltest::NotifyLog().size(), 1u);
  EXPECT_EQ(ctltest::NotifyLog()[0].notifyId, CTLBTN_NOTIFY_CLICK);
  // A press that ends off the button does not click.
  Button(0, false, 140, 112);
  MoveTo(400, 400);
  Button(0, true, 400, 400);
  EXPECT_EQ(ctltest::NotifyLog().size(), 1u);
}

}  // namespace
