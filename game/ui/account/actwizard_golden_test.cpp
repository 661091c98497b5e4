// Golden pictures of the account wizards' pages and the re-authentication
// dialog, drawn by the real frame system on the headless software device
// with the content's own words, art and forms. QV_GPU_WRITE_GOLDEN=1
// rewrites them.
#include <gtest/gtest.h>

#include <string>

#include "base/rtl/file.h"
#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctldroplist.h"
#include "engine/controls/ctltest_util.h"
#include "engine/frame/framepriv.h"
#include "engine/text/text.h"
#include "game/ui/account/actcraddress.h"
#include "game/ui/account/actcreate.h"
#include "game/ui/account/actctllogin.h"
#include "game/ui/account/actcremail.h"
#include "game/ui/account/actedit.h"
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

class WizardGoldenTest : public UiGoldenTest, protected ActEditKeys {
 protected:
  u32 Open(FrameProc proc, u32 styles, float w, float h, const char16_t* name) {
    const u32 frame = FrameCreate(game, styles, 20, proc, nullptr, name);
    const float pos[2] = {30, 30};
    const float size[2] = {w, h};
    FrameSetRect(frame, pos, size);
    Settle();
    return frame;
  }
  static void Click(u32 button) { FrameSendMessage(button, CTLBTN_MSG_CLICK, nullptr, nullptr); }
  // A wizard's form is the screen's: its picture is the whole screen.
  void ExpectScreen(const char* name) {
    Settle();
    ExpectPicture(name, WIDTH, HEIGHT, 0, 0);
  }
};

TEST_F(WizardGoldenTest, CreationWizardChoice) {
  if (IsSkipped())
    return;
  const u32 wizard = Open(&ActCreateProc, 0, 720, 470, u"ActCreate");
  Click(FrameGetChild(FrameGetChild(wizard, ACT_CREATE_LOGIN), ACT_CREATE_LOGIN_BTN_CREATE));
  ExpectScreen("act_wizard_choice");
}

TEST_F(WizardGoldenTest, CreationWizardNewLogin) {
  if (IsSkipped())
    return;
  const u32 wizard = Open(&ActCreateProc, 0, 720, 470, u"ActCreate");
  Click(FrameGetChild(FrameGetChild(wizard, ACT_CREATE_LOGIN), ACT_CREATE_LOGIN_BTN_CREATE));
  Click(FrameGetChild(wizard, ACT_CREATE_BTN_NEXT));
  Settle();
  const u32 page = FrameGetChild(wizard, ACT_CREATE_EMAIL);
  Type(FrameGetChild(page, ACT_CR_EMAIL_EDIT), u"ayla@example.org");
  Type(FrameGetChild(page, ACT_CR_EMAIL_VERIFY_EDIT), u"ayla@example.org");
  Type(FrameGetChild(page, ACT_CR_PASSWORD_EDIT), u"six666");
  ExpectScreen("act_wizard_new_login");
}

TEST_F(WizardGoldenTest, AddressPage) {
  if (IsSkipped())
    return;
  const u32 page = Open(&ActCrAddressProc, 0, 400, 400, u"Address");
  ActCrAddressRecord r = {};
  const std::u16string fields[] = {u"Ayla", u"Venn", u"1 Mill Road", u"Kestra", u"K1A 0B1",
                                   u"Canada"};
  std::copy(fields[0].begin(), fields[0].end(), r.first);
  std::copy(fields[1].begin(), fields[1].end(), r.last);
  std::copy(fields[2].begin(), fields[2].end(), r.address1);
  std::copy(fields[3].begin(), fields[3].end(), r.city);
  std::copy(fields[4].begin(), fields[4].end(), r.postal);
  std::copy(fields[5].begin(), fields[5].end(), r.country);
  FrameSendMessage(page, ACT_CR_ADDRESS_MSG_WRITE, &r, nullptr);
  ExpectFrame(page, "act_address_page");
}

TEST_F(WizardGoldenTest, EditingWizardMenu) {
  if (IsSkipped())
    return;
  const u32 wizard = Open(&ActEditProc, 0, 720, 470, u"ActEdit");
  Click(FrameGetChild(wizard, ACT_EDIT_TYPE_PASSWORD));
  ExpectScreen("act_wizard_edit_menu");
}

TEST_F(WizardGoldenTest, EditingWizardPasswordReset) {
  if (IsSkipped())
    return;
  ASSERT_NE(Open(&ActEditProc, ACT_EDIT_STYLE_PASSWORD_RESET, 720, 470, u"ActEdit"), 0u);
  ExpectScreen("act_wizard_password_reset");
}

TEST_F(WizardGoldenTest, ReauthenticationDialog) {
  if (IsSkipped())
    return;
  const u32 dialog = Open(&ActDlgAuthProc, 0, 360, 240, u"ActDlgAuth");
  FrameAddClass(dialog, &UiCtlDlgProc, 0);
  const u32 control = FrameGetChild(FrameGetChild(dialog, ACT_AUTH_LOGIN), 0);
  Type(FrameGetChild(control, ACT_LOGIN_EDIT_PASSWORD), u"secret");
  ExpectFrame(dialog, "act_reauth_dialog");
}

}  // namespace
