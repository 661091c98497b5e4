// The account wizards on the frame system: their first states, the routes
// the menu and the choice take, and what the forward buttons follow.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/services/url.h"
#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctledit.h"
#include "engine/frame/framepriv.h"
#include "game/uimsg/uimsg.h"
#include "game/ui/account/actcreate.h"
#include "game/ui/account/actcremail.h"
#include "game/ui/account/actctllogin.h"
#include "game/ui/account/actedit.h"
#include "game/ui/uierror.h"
#include "game/ui/uireauth.h"
#include "game/ui/account/acttest_util.h"
#include "game/ui/controls/uictlskin.h"
#include "game/ui/controls/uictltest_util.h"

namespace {

using namespace ctltest;

TEST(AccountEditRules, FirstStateByStyleAndAccountType) {
  struct Case {
    u32 styles, type, state;
  } cases[] = {
      {ACT_EDIT_STYLE_PASSWORD_RESET, 8, 13}, {0, 4, 19},  {0, 13, 19}, {0, 8, 21},
      {0, 9, 18},                             {0, 10, 15}, {0, 12, 15}, {0, 0, 15},
      {0, 77, 15},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ActEditStartState(c.styles, c.type), c.state) << c.styles << " " << c.type;
}

TEST(AccountEditRules, MenuChoicesByState) {
  struct Case {
    u32 state, choice, next;
  } cases[] = {
      {15, 0, 11}, {17, 0, 5},  {15, 1, 3}, {18, 1, 7}, {19, 1, 6}, {20, 1, 9}, {21, 1, 3},
      {15, 2, 2},  {18, 2, 7},  {19, 2, 6}, {20, 2, 8}, {21, 2, 10}, {17, 2, 2},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ActEditMenuNext(c.state, c.choice), c.next) << c.state << " " << c.choice;
}

class WizardTest : public CtlTextFixture, protected ActEditKeys {
 protected:
  // Typing into a given field, not the fixture's into the focus.
  using ActEditKeys::Type;
  void SetUp() override {
    CtlTextFixture::SetUp();
    UiCtlSetPrefFlagProc([](u32) { return false; });
    m_install = std::make_unique<CInstallFolder>(-1);
    Handlers()[UI_MSG_LAUNCH_URL] = [this](const FrameMsgHeader*, void* msg, void*) {
      m_urls.push_back(static_cast<const char*>(msg));
      return std::optional<u32>(0);
    };
    FrameRegisterMessage(parent, UI_MSG_LAUNCH_URL);
  }
  void TearDown() override {
    CtlTextFixture::TearDown();
    UiCtlSetPrefFlagProc(nullptr);
    m_install.reset();
  }
  static void Click(u32 button) {
    ASSERT_NE(button, 0u);
    FrameSendMessage(button, CTLBTN_MSG_CLICK, nullptr, nullptr);
  }
  static std::string Url(u32 id) {
    char url[512] = {};
    UrlGet(id, sizeof(url), url);
    return url;
  }
  std::unique_ptr<CInstallFolder> m_install;
  std::vector<std::string> m_urls;
};

// Every menu choice followed by Next opens the account web page and the
// wizard stays in its menu.
TEST_F(WizardTest, EditingMenuChoicesOpenTheAccountPageWithoutLeavingTheMenu) {
  const u32 wizard = FrameCreate(parent, 0, 2, &ActEditProc, nullptr, u"ActEdit");
  Place(wizard, 0, 0, 400, 300);
  Redraw();
  const u32 next = FrameGetChild(wizard, ACT_EDIT_BTN_NEXT);
  ASSERT_NE(next, 0u);
  EXPECT_FALSE(FrameIsEnabled(next)) << "nothing chosen yet";
  struct Case {
    u32 button;
    u32 next;
  } cases[] = {
      {ACT_EDIT_TYPE_ACCOUNT_NAME, 11}, {ACT_EDIT_TYPE_PASSWORD, 3}, {ACT_EDIT_TYPE_ADDRESS, 2}};
  for (const Case& c : cases) {
    m_urls.clear();
    Click(FrameGetChild(wizard, c.button));
    u32 state[2] = {};
    FrameSendMessage(wizard, ACT_EDIT_MSG_GET_STATE, nullptr, state);
    EXPECT_EQ(state[1], c.next) << c.button;
    EXPECT_TRUE(FrameIsEnabled(next)) << c.button;
    Click(next);
    FrameSendMessage(wizard, ACT_EDIT_MSG_GET_STATE, nullptr, state);
    EXPECT_EQ(state[0], ACT_EDIT_STATE_MENU) << c.button;
    EXPECT_EQ(m_urls, std::vector<std::string>{Url(17)}) << c.button;
    EXPECT_TRUE(FrameIsShown(FrameGetChild(wizard, c.button)));
  }
  // Cancel closes it: the parent hears 6.
  NotifyLog().clear();
  Click(FrameGetChild(wizard, ACT_EDIT_BTN_CANCEL));
  ASSERT_FALSE(NotifyLog().empty());
  EXPECT_EQ(NotifyLog().back(), (Notified{wizard, 6, 0}));
}

TEST_F(WizardTest, PasswordResetStyleStartsOnTheResetPage) {
  const u32 wizard = FrameCreate(parent, ACT_EDIT_STYLE_PASSWORD_RESET, 2, &ActEditProc, nullptr,
                                 u"ActEdit");
  Redraw();
  u32 state[2] = {};
  FrameSendMessage(wizard, ACT_EDIT_MSG_GET_STATE, nullptr, state);
  EXPECT_EQ(state[0], ACT_EDIT_STATE_RESET);
  EXPECT_TRUE(FrameIsShown(FrameGetChild(wizard, ACT_EDIT_PASSWORD_RESET)));
  EXPECT_EQ(FrameGetChild(wizard, ACT_EDIT_TYPE_PASSWORD), 0u) << "no menu made";
}

u32 CreateState(u32 wizard) {
  u32 state = 0;
  FrameSendMessage(wizard, ACT_CREATE_MSG_GET_STATE, nullptr, &state);
  return state;
}

// The choice of a new login enables Next; the new-login page's Create
// stays disabled until all four fields pass; Back returns to the choice
// with the choice unchanged.
TEST_F(WizardTest, CreationNewLoginRouteAndItsButtons) {
  const u32 wizard = FrameCreate(parent, 0, 1, &ActCreateProc, nullptr, u"ActCreate");
  Place(wizard, 0, 0, 400, 300);
  Redraw();
  EXPECT_EQ(CreateState(wizard), ACT_CREATE_STATE_CHOOSE);
  const u32 next = FrameGetChild(wizard, ACT_CREATE_BTN_NEXT);
  const u32 page = FrameGetChild(wizard, ACT_CREATE_LOGIN);
  ASSERT_NE(page, 0u);
  EXPECT_FALSE(FrameIsEnabled(next));
  const u32 newLogin = FrameGetChild(page, ACT_CREATE_LOGIN_BTN_CREATE);
  Click(newLogin);
  EXPECT_FALSE(FrameIsEnabled(FrameGetChild(page, ACT_CREATE_LOGIN_AUTH)));
  EXPECT_TRUE(FrameIsEnabled(next));
  Click(next);
  EXPECT_EQ(CreateState(wizard), ACT_CREATE_STATE_NEW_LOGIN);
  EXPECT_FALSE(FrameIsShown(page));
  const u32 email = FrameGetChild(wizard, ACT_CREATE_EMAIL);
  const u32 create = FrameGetChild(wizard, ACT_CREATE_BTN_CREATE);
  ASSERT_NE(email, 0u);
  struct Step {
    u32 edit;
    std::u16string text;
    bool enabled;
  } steps[] = {
      {ACT_CR_EMAIL_EDIT, u"ayla@example.org", false},
      {ACT_CR_EMAIL_VERIFY_EDIT, u"ayla@example.org", false},
      {ACT_CR_PASSWORD_EDIT, u"seven77", false},
      {ACT_CR_PASSWORD_VERIFY_EDIT, u"seven77", true},
      {ACT_CR_PASSWORD_VERIFY_EDIT, u"six666", false},
  };
  EXPECT_FALSE(FrameIsEnabled(create));
  for (const Step& s : steps) {
    Type(FrameGetChild(email, s.edit), s.text);
    EXPECT_EQ(FrameIsEnabled(create), s.enabled) << s.edit;
  }
  Click(FrameGetChild(wizard, ACT_CREATE_BTN_PREV));
  EXPECT_EQ(CreateState(wizard), ACT_CREATE_STATE_CHOOSE);
  EXPECT_TRUE(FrameIsShown(page));
  EXPECT_TRUE(FrameIsEnabled(next)) << "the choice of a new login kept";
  u32 checked = 0;
  FrameSendMessage(newLogin, CTLBTN_MSG_GET_CHECKED, nullptr, &checked);
  EXPECT_NE(checked, 0u);
  EXPECT_FALSE(FrameIsEnabled(FrameGetChild(page, ACT_CREATE_LOGIN_AUTH)));
}

// Signing in replaces the choice by the sign-in state: Back from the new
// login's way is not recorded, and choosing a new login again goes back.
TEST_F(WizardTest, CreationSignInReplacesTheChoice) {
  const u32 wizard = FrameCreate(parent, 0, 1, &ActCreateProc, nullptr, u"ActCreate");
  Place(wizard, 0, 0, 400, 300);
  Redraw();
  const u32 page = FrameGetChild(wizard, ACT_CREATE_LOGIN);
  Click(FrameGetChild(page, ACT_CREATE_LOGIN_BTN_ADD));
  EXPECT_EQ(CreateState(wizard), ACT_CREATE_STATE_LOGIN);
  EXPECT_TRUE(FrameIsEnabled(FrameGetChild(page, ACT_CREATE_LOGIN_AUTH)));
  const u32 login = FrameGetChild(wizard, ACT_CREATE_BTN_LOGIN);
  ASSERT_NE(login, 0u);
  EXPECT_FALSE(FrameIsEnabled(login)) << "no credentials yet";
  EXPECT_FALSE(FrameIsShown(FrameGetChild(wizard, ACT_CREATE_BTN_NEXT)));
  Click(FrameGetChild(page, ACT_CREATE_LOGIN_BTN_CREATE));
  EXPECT_EQ(CreateState(wizard), ACT_CREATE_STATE_CHOOSE);
  EXPECT_TRUE(FrameIsEnabled(FrameGetChild(wizard, ACT_CREATE_BTN_NEXT)));
}

}  // namespace

namespace {

// The re-authentication dialog: the account fixed, Log In following the
// password, Cancel telling the parent 7.
TEST_F(WizardTest, ReauthenticationKeepsTheAccountAndFollowsThePassword) {
  const u32 dialog = FrameCreate(parent, 0, 3, &ActDlgAuthProc, nullptr, u"ActDlgAuth");
  Place(dialog, 0, 0, 400, 300);
  Redraw();
  const u32 control = FrameGetChild(FrameGetChild(dialog, ACT_AUTH_LOGIN), 0);
  ASSERT_NE(control, 0u);
  const u32 account = FrameGetChild(control, ACT_LOGIN_EDIT_ACCOUNT);
  const u32 password = FrameGetChild(control, ACT_LOGIN_EDIT_PASSWORD);
  EXPECT_FALSE(FrameIsEnabled(account)) << "the account name cannot be edited";
  EXPECT_EQ(FrameGetChild(control, ACT_LOGIN_BTN_REMEMBER), 0u) << "no remember box";
  const u32 login = FrameGetChild(dialog, ACT_AUTH_BTN_LOGIN);
  EXPECT_FALSE(FrameIsEnabled(login)) << "nothing to submit";
  // The account as the signed-in e-mail fills it.
  struct Case {
    const char16_t* account;
    const char16_t* password;
    bool enabled;
  } cases[] = {
      {u"ayla@example.org", u"", false},
      {u"ayla@example.org", u"pw", true},
      {u"domain\\ayla", u"", true},
  };
  for (const Case& c : cases) {
    CtlEditSetText(account, c.account);
    CtlEditSetText(password, c.password);
    FrameNotify(password, CTL_EDIT_NOTIFY_CHANGED, 0, 0);
    EXPECT_EQ(FrameIsEnabled(login), c.enabled)
        << std::string(c.account, c.account + std::char_traits<char16_t>::length(c.account));
  }
  NotifyLog().clear();
  Click(FrameGetChild(dialog, ACT_AUTH_BTN_CANCEL));
  ASSERT_FALSE(NotifyLog().empty());
  EXPECT_EQ(NotifyLog().back(), (Notified{dialog, 7, 0}));
}

// Code 14 asks for the password again: the re-authentication dialog in its
// wrapper, whose ways on reach the parent swapped, and the wrapper goes.
TEST_F(WizardTest, ErrorCode14OpensTheReauthenticationDialog) {
  struct Case {
    u32 dialogSays, parentHears;
  } cases[] = {{6, 7}, {7, 6}};
  for (const Case& c : cases) {
    const u32 wrapper = UiErrorDialogOpen(parent, 5, u"", 14);
    ASSERT_NE(wrapper, 0u);
    const u32 dialog = FrameGetChild(wrapper, 0);
    ASSERT_NE(dialog, 0u);
    EXPECT_NE(FrameGetChild(dialog, ACT_AUTH_LOGIN), 0u) << "the re-authentication dialog";
    NotifyLog().clear();
    FrameNotify(dialog, c.dialogSays, 0, 0);
    ASSERT_FALSE(NotifyLog().empty());
    EXPECT_EQ(NotifyLog().back(), (Notified{wrapper, c.parentHears, 0}));
    EXPECT_FALSE(FrameIsValid(wrapper) && !FrameIsDestroying(wrapper)) << c.dialogSays;
  }
}

// The prompt's button opens one dialog and stays disabled until it closes.
TEST_F(WizardTest, ReauthenticationPromptOpensOneDialog) {
  const u32 prompt = FrameCreate(parent, 0, 1, &UiReauthProc, nullptr, u"Reauth");
  Place(prompt, 0, 0, 400, 300);
  Redraw();
  const u32 button = FrameGetChild(prompt, UI_REAUTH_BUTTON);
  Click(button);
  const u32 dialog = FrameGetChild(prompt, UI_REAUTH_DIALOG);
  ASSERT_NE(dialog, 0u);
  EXPECT_FALSE(FrameIsEnabled(button));
  Click(button);
  EXPECT_EQ(FrameGetChild(prompt, UI_REAUTH_DIALOG), dialog) << "one dialog";
  FrameNotify(FrameGetChild(dialog, 0), 7, 0, 0);
  EXPECT_TRUE(FrameIsEnabled(button)) << "cancelled: usable again";
}

}  // namespace
