// The login dialog and control on the frame system: the rules of the Login
// button, the territory suffix of the account name, the territory list, and
// what the credentials record and the password field hold after reading,
// hiding and clearing.
#include <gtest/gtest.h>

#include <string>
#include <vector>


#include <filesystem>
#include <fstream>
#include <iterator>

#include "base/os/install/install.h"
#include "base/os/ospath.h"
#include "engine/controls/ctledit.h"
#include "engine/controls/ctltextbtn.h"
#include "net/diag/diag.h"
#include "engine/frame/framepriv.h"
#include "game/ui/account/actctllogin.h"
#include "game/ui/account/actdlglogin.h"
#include "game/ui/account/actfrlogin.h"
#include "net/cli/netcli.h"
#include "game/ui/account/acttest_util.h"
#include "game/ui/controls/uictlskin.h"
#include "game/ui/controls/uictltest_util.h"

namespace {

using namespace ctltest;

// The Login button's rule.
TEST(LoginRules, CanSubmitNeedsAnAccountAndAPasswordOrABackslash) {
  struct Case {
    const char16_t* account;
    const char16_t* password;
    bool can;
  } cases[] = {
      {u"", u"secret", false},
      {u"ayla@example.org", u"", false},
      {u"ayla@example.org", u"secret", true},
      {u"domain\\ayla", u"", true},
      {u"\\", u"", true},
      {u"ayla", u"s", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ActLoginCanSubmit(c.account, c.password), c.can)
        << std::string(c.account, c.account + std::char_traits<char16_t>::length(c.account));
  }
}

// The suffix after a name without "@": the login territory first, then the
// text language, then the login server's territory.
TEST(LoginRules, SuffixByTerritoryLanguageAndServer) {
  struct Case {
    u32 loginTerritory, language, server, suffix;
  } cases[] = {
      {2, 1, 1, 6}, {1, 8, 4, 5}, {0, 1, 3, 1}, {3, 6, 1, 3}, {3, 8, 0, 4},
      {3, 0, 1, 1}, {3, 0, 3, 3}, {3, 0, 4, 4}, {3, 0, 2, 7}, {3, 0, ~0u, 7}, {0, 7, 5, 7},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ActLoginSuffixIndex(c.loginTerritory, c.language, c.server), c.suffix)
        << c.loginTerritory << " " << c.language << " " << c.server;
    const char16_t* text = ActLoginSuffixText(c.suffix);
    EXPECT_EQ(text != nullptr, c.suffix != 7);
    if (text) {
      EXPECT_EQ(text[0], u'@');
    }
  }
}

// The territory choice: Simplified Chinese picks the second server; the
// server's territory 5 or 6 picks its own; anything else the first. The list
// shows only for install territories 5 and 6 or Simplified Chinese.
TEST(LoginRules, TerritoryChoiceAndItsVisibility) {
  struct Choice {
    u32 language;
    s32 server;
    u32 index;
  } choices[] = {{7, 6, 1}, {7, -1, 1}, {0, 5, 1}, {0, 6, 2}, {0, 1, 0}, {0, -1, 0}, {1, 7, 0}};
  for (const Choice& c : choices)
    EXPECT_EQ(ActLoginTerritoryFor(c.language, c.server), c.index) << c.language << " " << c.server;
  struct Shown {
    s32 install;
    u32 language;
    bool shown;
  } shown[] = {{5, 0, true}, {6, 1, true}, {0, 7, true}, {0, 0, false}, {4, 6, false}, {-1, 0, false}};
  for (const Shown& s : shown)
    EXPECT_EQ(ActLoginTerritoryListShown(s.install, s.language), s.shown)
        << s.install << " " << s.language;
}

// The logo row: Traditional Chinese wins over Simplified Chinese when the
// text and the system language differ.
TEST(LoginRules, LogoRowByLanguage) {
  struct Case {
    u32 text;
    s32 system;
    u32 row;
  } cases[] = {{0, 0, 0}, {6, 0, 1}, {0, 6, 1}, {7, 0, 2}, {0, 7, 2}, {7, 6, 1}, {6, 7, 1}, {1, -1, 0}};
  for (const Case& c : cases)
    EXPECT_EQ(ActFrLoginLogoRow(c.text, c.system), c.row) << c.text << " " << c.system;
}

class LoginDialogTest : public CtlTextFixture, protected ActEditKeys {
 protected:
  // Typing into a given field, not the fixture's into the focus.
  using ActEditKeys::Type;
  void SetUp() override {
    CtlTextFixture::SetUp();
    m_install = std::make_unique<CInstallFolder>(InstallTerritory());
    UiCtlSetPrefFlagProc([](u32) { return false; });
    dialog = FrameCreate(parent, 0, 11, &ActDlgLoginProc, nullptr, u"Login");
    Place(dialog, 0, 0, 400, 300);
    Redraw();
    control = FrameGetChild(FrameGetChild(dialog, ACT_DLG_LOGIN_PAGE), 0);
    account = FrameGetChild(control, ACT_LOGIN_EDIT_ACCOUNT);
    password = FrameGetChild(control, ACT_LOGIN_EDIT_PASSWORD);
    ASSERT_NE(account, 0u);
    ASSERT_NE(password, 0u);
    // No form file here: the fields get a place of their own.
    Place(FrameGetChild(dialog, ACT_DLG_LOGIN_PAGE), 10, 100, 380, 190);
    Place(control, 0, 0, 380, 190);
    Place(account, 10, 120, 300, 24);
    Place(password, 10, 60, 300, 24);
    Redraw();
  }
  ActLoginCredentials Read() {
    ActLoginCredentials c;
    FrameSendMessage(dialog, ACT_DLG_LOGIN_MSG_READ, &c, nullptr);
    return c;
  }
  bool LoginEnabled() { return FrameIsEnabled(FrameGetChild(dialog, ACT_DLG_LOGIN_BTN_LOGIN)); }
  u32 Suffix() { return FrameGetChild(account, ACT_ACCOUNT_SUFFIX); }
  bool ListShown() {
    return FrameIsShown(FrameGetChild(dialog, ACT_DLG_LOGIN_DRP_TERRITORY)) &&
           FrameIsShown(FrameGetChild(dialog, ACT_DLG_LOGIN_TXT_TERRITORY));
  }
  virtual s32 InstallTerritory() { return -1; }
  void TearDown() override {
    CtlTextFixture::TearDown();
    UiCtlSetPrefFlagProc(nullptr);
    m_install.reset();
  }

  std::unique_ptr<CInstallFolder> m_install;
  u32 dialog = 0, control = 0, account = 0, password = 0;
};

class LoginDialogTerritory5Test : public LoginDialogTest {
 protected:
  s32 InstallTerritory() override { return 5; }
};

// The territory list shows for install territory 5, not for an install
// without one; a language change to Simplified Chinese shows it and picks
// the second server, whose suffix the name then carries.
TEST_F(LoginDialogTest, TheTerritoryListHidesWithoutItsTerritoryOrLanguage) {
  EXPECT_FALSE(ListShown());
  Type(account, u"ayla");
  FrameSetLanguage(7, 1);
  EXPECT_TRUE(ListShown());
  ASSERT_NE(Suffix(), 0u);
  EXPECT_EQ(FrameGetData(Suffix()), 5u);
  FrameSetLanguage(0, 1);
  EXPECT_FALSE(ListShown());
}

TEST_F(LoginDialogTerritory5Test, TheTerritoryListShowsForItsTerritory) {
  EXPECT_TRUE(ListShown());
}

// The Login button follows the fields: a backslash account needs no
// password.
TEST_F(LoginDialogTest, TheLoginButtonFollowsTheFields) {
  EXPECT_FALSE(LoginEnabled());
  Type(account, u"ayla@example.org");
  EXPECT_FALSE(LoginEnabled()) << "no password";
  Type(password, u"pw");
  EXPECT_TRUE(LoginEnabled());
  FrameSendMessage(dialog, ACT_DLG_LOGIN_MSG_CLEAR, nullptr, nullptr);
  EXPECT_FALSE(LoginEnabled());
  EXPECT_EQ(Text(account), u"");
  Type(account, u"domain\\ayla");
  EXPECT_TRUE(LoginEnabled()) << "a backslash account with an empty password";
}

// A suffix shows after a name without "@" once a login territory asks for
// one; "@" removes it; the credentials carry it after the typed name.
TEST_F(LoginDialogTest, TheTerritorySuffixFollowsTheAccountName) {
  Type(account, u"ayla");
  EXPECT_EQ(Suffix(), 0u) << "no territory, no language, no server: no suffix";
  FrameSendMessage(control, ACT_LOGIN_MSG_SET_TERRITORY, FrameMsgValue(1), nullptr);
  ASSERT_NE(Suffix(), 0u);
  EXPECT_EQ(FrameGetData(Suffix()), 5u);
  ActLoginCredentials c = Read();
  EXPECT_EQ(std::u16string(c.account), u"ayla@cn.vardenholm.example");
  Type(account, u"@example.org");
  EXPECT_EQ(Suffix(), 0u) << "\"@\" removes the suffix";
  c = Read();
  EXPECT_EQ(std::u16string(c.account), u"ayla@example.org");
  ActLoginWipe(&c);
  EXPECT_EQ(c.account[0], 0);
}

// Hiding the dialog clears the password and keeps the account name; the
// fields take no more than their records hold.
TEST_F(LoginDialogTest, HidingClearsThePasswordOnly) {
  Type(account, u"ayla@example.org");
  Type(password, u"secret");
  ActLoginCredentials c = Read();
  EXPECT_EQ(std::u16string(c.password), u"secret");
  ActLoginWipe(&c);
  FrameShow(dialog, false);
  EXPECT_EQ(Text(password), u"");
  EXPECT_EQ(Text(account), u"ayla@example.org");
  FrameShow(dialog, true);
  EXPECT_FALSE(LoginEnabled());
  EXPECT_EQ(FrameGetFocus(), password) << "the account is typed: the password is next";

  Type(password, std::u16string(200, u'x'));
  EXPECT_EQ(CtlEditGetLength(password), ACT_LOGIN_PASSWORD_CHARS - 1);
  Type(account, std::u16string(100, u'a'));
  EXPECT_EQ(CtlEditGetLength(account), ACT_LOGIN_ACCOUNT_CHARS - 1);
}

// A malformed e-mail never reaches the network: the name check shows the
// validator's copy and the dialog stays disabled until it is closed.
TEST_F(LoginDialogTest, AMalformedEmailIsRefusedBeforeTheNetwork) {
  Type(account, u"ayla");
  Type(password, u"secret");
  FrameNotify(FrameGetChild(dialog, ACT_DLG_LOGIN_BTN_LOGIN), 6, 0, 0);
  EXPECT_FALSE(FrameIsEnabled(dialog));
  const u32 message = FrameGetChild(dialog, ACT_DLG_LOGIN_MESSAGE);
  ASSERT_NE(message, 0u);
  EXPECT_EQ(FrameGetChild(dialog, ACT_DLG_LOGIN_NET_WAIT), 0u) << "nothing was sent";
  FrameNotify(message, 6, 0, 0);
  EXPECT_TRUE(FrameIsEnabled(dialog));
  EXPECT_EQ(Text(password), u"") << "the password is asked again";
  EXPECT_EQ(Text(account), u"ayla");
}

// A login record shorter than the dialog reads, or none at all, is a
// failure: the error dialog shows and, once closed, the dialog is usable
// again (never left disabled, never handed over).
TEST_F(LoginDialogTest, AShortLoginRecordIsShownAsAFailure) {
  for (u32 bytes : {0u, 2u, 4u, NET_LOGIN_EVENT_BYTES - 1}) {
    SCOPED_TRACE(bytes);
    Type(account, u"ayla@example.org");
    Type(password, u"secret");
    FrameNotify(FrameGetChild(dialog, ACT_DLG_LOGIN_BTN_LOGIN), 6, 0, 0);
    ASSERT_FALSE(FrameIsEnabled(dialog));
    const std::vector<u8> record(bytes, 0);  // result word 0, were it read
    FrameSystemEventMsg event = {0, NET_EVENT_LOGIN, bytes, bytes ? record.data() : nullptr};
    IFrame::Broadcast(FRAME_MSG_SYSTEM_EVENT, &event, nullptr);  // as the event pump does
    EXPECT_EQ(FrameGetChild(dialog, ACT_DLG_LOGIN_NET_WAIT), 0u);
    const u32 message = FrameGetChild(dialog, ACT_DLG_LOGIN_MESSAGE);
    ASSERT_NE(message, 0u);
    FrameNotify(message, 6, 0, 0);
    EXPECT_TRUE(FrameIsEnabled(dialog));
  }
}

}  // namespace

namespace {

// The age-rating notice of the login frame follows the login server's
// territory (event 10): shown for 1 only, made once while the value stays,
// removed when another territory comes.
TEST_F(LoginDialogTest, TheRatingNoticeFollowsTheServersTerritory) {
  const u32 frame = FrameCreate(parent, 0, 0, &ActFrLoginProc, nullptr, u"ActFrLogin");
  ASSERT_NE(frame, 0u);
  const auto hello = [](u32 territory) {
    FrameSystemEventMsg event = {0, NET_EVENT_SERVER_HELLO, 4, &territory};
    IFrame::Broadcast(FRAME_MSG_SYSTEM_EVENT, &event, nullptr);  // as the event pump does
  };
  EXPECT_EQ(FrameGetChild(frame, ACT_FR_LOGIN_RATING), 0u) << "country kind 0 before any hello";
  hello(1);
  const u32 mark = FrameGetChild(frame, ACT_FR_LOGIN_RATING);
  ASSERT_NE(mark, 0u);
  EXPECT_EQ(FrameGetData(mark), 1u);
  EXPECT_NE(FrameGetChild(frame, ACT_FR_LOGIN_RATING_REASON), 0u);
  EXPECT_NE(FrameGetChild(frame, ACT_FR_LOGIN_RATING_TEXT), 0u);
  hello(1);
  EXPECT_EQ(FrameGetChild(frame, ACT_FR_LOGIN_RATING), mark) << "not made again";
  hello(3);
  for (u32 child : {ACT_FR_LOGIN_RATING, ACT_FR_LOGIN_RATING_REASON, ACT_FR_LOGIN_RATING_TEXT})
    EXPECT_EQ(FrameGetChild(frame, child), 0u) << child;
  EXPECT_NE(FrameGetChild(frame, DLG_LOGIN + ACT_FR_LOGIN_DIALOG_CHILD), 0u);
  FrameDestroy(frame);
}

// The diagnostics link runs the tests (no desktop: to their end, without
// a window) and writes their log into the user-data folder, which it makes
// when it is missing.
TEST_F(LoginDialogTest, TheDiagnosticsLinkWritesItsLogIntoTheUserDataFolder) {
  char16_t folder[MAX_PATH] = {};
  InstallGetUserDataPath(folder, MAX_PATH);
  ASSERT_TRUE(folder[0]);
  const std::filesystem::path dir = PathToSystemText(folder);
  std::filesystem::remove_all(dir);
  DiagSettings settings;  // commands that exist everywhere, nothing slow
  settings.commands[0] = "echo adapters";
  settings.commands[1] = "echo connections";
  settings.routeCommand = "echo trace";
  settings.stepTimeoutMs = 2000;
  ActDlgLoginSetDiagSettings(&settings);
  FrameNotify(FrameGetChild(dialog, ACT_DLG_LOGIN_BTN_NET_DIAG), CTL_TEXTBTN_NOTIFY_ACTIVATED, 0,
              0);
  ActDlgLoginSetDiagSettings(nullptr);
  const std::filesystem::path log = dir / "NetworkDiag.log";
  ASSERT_TRUE(std::filesystem::exists(log));
  std::ifstream in(log);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("adapters"), std::string::npos) << text;
  EXPECT_NE(text.find("<EOF>"), std::string::npos) << text;
  std::filesystem::remove_all(dir);
}

}  // namespace
