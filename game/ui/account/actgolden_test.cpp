// Golden pictures of the login dialog, drawn by the real frame system
// through the back end on the headless software device with the content's
// own words (content/texts/en.txt), art (content/art, built by the content
// builder's recipe painter) and forms (content/forms): the dialog as it
// opens and with an account, a hidden password and the remember box
// ticked. QV_GPU_WRITE_GOLDEN=1 rewrites them.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "base/rtl/file.h"
#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctltest_util.h"
#include "engine/frame/framepriv.h"
#include "engine/text/strfile.h"
#include "engine/text/text.h"
#include "engine/text/text_testutil.h"
#include "game/ui/account/actctllogin.h"
#include "game/ui/account/actdlglogin.h"
#include "game/ui/account/acttest_util.h"
#include "game/ui/controls/uictlskin.h"
#include "game/ui/uiapi.h"
#include "game/ui/uigame.h"
#include "game/ui/uigolden_util.h"
#include "game/ui/uiroot.h"
#include "platform/sys/shell.h"
#include "tools/content/contentsrc.h"
#include "tools/formwrite/formwrite.h"

namespace {

using namespace uigolden;

// The interface's golden fixture over an install without a territory.
class LoginGoldenTest : public UiGoldenTest {
 protected:
  void SetUp() override {
    m_install = std::make_unique<CInstallFolder>(-1);
    UiGoldenTest::SetUp();
  }
  void TearDown() override {
    UiGoldenTest::TearDown();
    m_install.reset();
  }
  std::unique_ptr<CInstallFolder> m_install;
};

// The login dialog as the login frame opens it: the game dialog skin and
// the title, at the place a test gives it.
u32 OpenLoginDialog(u32 parent) {
  const u32 dialog = FrameCreate(parent, 0, 20, &ActDlgLoginProc, nullptr, u"Login");
  FrameAddClass(dialog, &UiCtlDlgProc, 0);
  FrameSetTitle(dialog, TextEncode(173));
  const float pos[2] = {40, 40};
  const float size[2] = {360, 340};
  FrameSetRect(dialog, pos, size);
  return dialog;
}

TEST_F(LoginGoldenTest, LoginDialogEmpty) {
  if (IsSkipped())
    return;
  const u32 dialog = OpenLoginDialog(game);
  ExpectFrame(dialog, "act_login_empty");
}

TEST_F(LoginGoldenTest, LoginDialogFilled) {
  if (IsSkipped())
    return;
  const u32 dialog = OpenLoginDialog(game);
  Settle();
  const u32 control = FrameGetChild(FrameGetChild(dialog, ACT_DLG_LOGIN_PAGE), 0);
  ActEditKeys::Type(FrameGetChild(control, ACT_LOGIN_EDIT_ACCOUNT), u"ayla@example.org");
  ActEditKeys::Type(FrameGetChild(control, ACT_LOGIN_EDIT_PASSWORD), u"secret");
  FrameSendMessage(FrameGetChild(control, ACT_LOGIN_BTN_REMEMBER), CTLBTN_MSG_SET_CHECKED,
                   FrameMsgValue(1), nullptr);
  EXPECT_TRUE(FrameIsEnabled(FrameGetChild(dialog, ACT_DLG_LOGIN_BTN_LOGIN)));
  ExpectFrame(dialog, "act_login_filled");
}

}  // namespace
