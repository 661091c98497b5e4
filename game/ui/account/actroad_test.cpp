// The login road through the real network client against the qvserver
// program on loopback: the login dialog typed into and pressed, and what
// its parent hears for each account setting of the server (a wrong
// password, the e-mail status, several game accounts, a security code).
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/rtl/bytes.h"
#include "engine/controls/ctledit.h"
#include "engine/frame/framepriv.h"
#include "engine/frame/frametest.h"
#include "engine/gr/grdevice.h"
#include "engine/gr/grrecord.h"
#include "game/ui/account/actctllogin.h"
#include "game/ui/account/actdlglogin.h"
#include "game/ui/account/actfrlogin.h"
#include "game/ui/account/actdlgchooseacct.h"
#include "game/ui/account/actdlgeula.h"
#include "game/ui/account/actdlgsecuritycode.h"
#include "game/ui/account/actmatrixcard.h"
#include "game/const/const.h"
#include "engine/controls/ctlbtn.h"
#include "game/ui/account/acttest_util.h"
#include "game/ui/controls/uictlskin.h"
#include "game/pref/prefint.h"
#include "net/cli/netcli_eventtest.h"
#include "net/cli/netcli_testutil.h"

namespace actroad_test {

namespace {

using namespace frametest;

// What the login dialog's parent heard.
struct Heard {
  u32 notifyId;
  u32 value;
  std::vector<u8> result;  // notify 6: the login-result record
  u32 emailStatus = 0;
};
std::vector<Heard>& HeardLog() {
  static std::vector<Heard> s_log;
  return s_log;
}
// The login frame under test, whose notify 6 carries the result itself.
u32 s_frame = 0;

class LoginRoadTest : public NetCliEventTest, protected ActEditKeys {
 protected:
  void SetUp() override {
    NetCliEventTest::SetUp();
    m_install = std::make_unique<CInstallFolder>(-1);
    UiCtlSetPrefFlagProc([](u32) { return false; });
    HeardLog().clear();
    Handlers().clear();
    s_frame = 0;
    Handlers()[FRAME_MSG_NOTIFY] = [](const FrameMsgHeader*, void* msg, void*) {
      const auto* n = static_cast<const FrameNotifyRecord*>(msg);
      if (n->notifyId >= FRAME_NOTIFY_EX) {
        Heard h{n->notifyId, n->value, {}, 0};
        if (n->notifyId == 6 && n->param && n->frameId == s_frame) {
          const auto* result = reinterpret_cast<const u8*>(n->param);
          h.result.assign(result, result + NET_LOGIN_EVENT_BYTES);
        } else if (n->notifyId == ACT_DLG_LOGIN_NOTIFY_ACCEPTED && n->param) {
          const auto* accepted = reinterpret_cast<const ActLoginAccepted*>(n->param);
          h.result.assign(accepted->result, accepted->result + NET_LOGIN_EVENT_BYTES);
          h.emailStatus = accepted->emailStatus;
        }
        HeardLog().push_back(h);
      }
      return std::optional<u32>(0);
    };
  }
  void TearDown() override {
    // The game started the preference store in the context; the next
    // test's windows must not find it running with its flush timer.
    if (m_context)
      Within([] {
        FrameShutdown();
        IPref::ResetForTests();
      });
    if (m_device)
      HandleClose(m_device);
    m_recorder.reset();
    Handlers().clear();
    UiCtlSetPrefFlagProc(nullptr);
    NetCliEventTest::TearDown();
    m_install.reset();
  }

  // The client on the server, the frame system, and the login dialog under
  // a test frame that hears its notifications.
  void Start(CQvServerProcess& server) {
    ASSERT_TRUE(server.Start());
    StartClient(u"127.0.0.1");
    ASSERT_TRUE(PumpUntil([] { return !s_posted.empty(); }));
    Within([&] {
      m_recorder = std::make_unique<CGrRecorder>();
      m_device = GrDeviceCreate(DDI_INTERFACE_DX9, 0, nullptr);
      // With the device the frame system hears the context's events.
      FrameInitialize(static_cast<HandleRec*>(m_device));
      m_parent = FrameCreate(0, 0, 0, &TestProc, nullptr, nullptr);
      Place(m_parent, 0, 0, 640, 480);
      m_dialog = FrameCreate(m_parent, 0, 11, &ActDlgLoginProc, nullptr, u"Login");
      PlaceLoginFields();
    });
  }

  // No form file here: the dialog and its fields get places of their own.
  void PlaceLoginFields() {
    Place(m_dialog, 0, 0, 400, 300);
    const u32 control = FrameGetChild(FrameGetChild(m_dialog, ACT_DLG_LOGIN_PAGE), 0);
    Place(FrameGetChild(m_dialog, ACT_DLG_LOGIN_PAGE), 10, 100, 380, 190);
    Place(control, 0, 0, 380, 190);
    m_account = FrameGetChild(control, ACT_LOGIN_EDIT_ACCOUNT);
    m_password = FrameGetChild(control, ACT_LOGIN_EDIT_PASSWORD);
    Place(m_account, 10, 120, 300, 24);
    Place(m_password, 10, 60, 300, 24);
    FrameLayoutPass();
  }

  static void Place(u32 frameId, float x, float y, float w, float h) {
    const float pos[2] = {x, y};
    const float size[2] = {w, h};
    FrameSetRect(frameId, pos, size);
  }

  // Types the credentials, presses Log In and waits until the parent hears
  // something or an error dialog opens.
  void LogIn(const std::u16string& email, const std::u16string& password) {
    Within([&] {
      FrameSendMessage(m_dialog, ACT_DLG_LOGIN_MSG_CLEAR, nullptr, nullptr);
      Type(m_account, email);
      Type(m_password, password);
      ASSERT_TRUE(FrameIsEnabled(FrameGetChild(m_dialog, ACT_DLG_LOGIN_BTN_LOGIN)));
      FrameNotify(FrameGetChild(m_dialog, ACT_DLG_LOGIN_BTN_LOGIN), 6, 0, 0);
      EXPECT_EQ(Text(m_password), password) << "the field keeps it while the login runs";
    });
    const size_t heard = HeardLog().size();
    ASSERT_TRUE(PumpUntil([&] {
      bool error = false;
      Within([&] { error = FrameGetChild(m_dialog, ACT_DLG_LOGIN_MESSAGE) != 0; });
      return error || HeardLog().size() > heard;
    }));
  }

  std::unique_ptr<CInstallFolder> m_install;
  std::unique_ptr<CGrRecorder> m_recorder;
  HHandle m_device = nullptr;
  u32 m_parent = 0, m_dialog = 0, m_account = 0, m_password = 0;
};

// Each account setting of the server, through the dialog: the accepted
// login reaches the parent with its record and e-mail status, several game
// accounts ask for the choice (9), a security code for the code (10 with
// its kind); a wrong password shows the server's code and leaves the
// dialog usable.
TEST_F(LoginRoadTest, WhatTheParentHearsForEachAccount) {
  CQvServerProcess server;
  const std::string code = server.WriteFile("code.txt", "4711\n");
  ASSERT_TRUE(server.AddAccount("plain@example.org", "password one"));
  ASSERT_TRUE(server.AddAccount("returned@example.org", "password one", {"--email-status", "2"}));
  ASSERT_TRUE(server.AddAccount("two@example.org", "password one", {"--game-accounts", "2"}));
  ASSERT_TRUE(server.AddAccount("code@example.org", "password one", {"--security-code", code}));
  Start(server);
  if (HasFatalFailure())
    return;

  struct Case {
    const char16_t* email;
    const char16_t* password;
    u32 notifyId;  // 0: an error dialog
    u32 value, emailStatus;
  } cases[] = {
      {u"plain@example.org", u"password one", ACT_DLG_LOGIN_NOTIFY_ACCEPTED, 0, 0},
      {u"returned@example.org", u"password one", ACT_DLG_LOGIN_NOTIFY_ACCEPTED, 0, 2},
      {u"two@example.org", u"password one", ACT_DLG_LOGIN_NOTIFY_CHOOSE_ACCOUNT, 0, 0},
      {u"code@example.org", u"password one", ACT_DLG_LOGIN_NOTIFY_SECURITY_CODE, 1, 0},
      {u"plain@example.org", u"wrong password", 0, 0, 0},
  };
  for (const Case& c : cases) {
    const std::string name(c.email, c.email + std::char_traits<char16_t>::length(c.email));
    const size_t before = HeardLog().size();
    LogIn(c.email, c.password);
    if (HasFatalFailure())
      return;
    if (c.notifyId) {
      ASSERT_EQ(HeardLog().size(), before + 1) << name;
      const Heard& h = HeardLog().back();
      EXPECT_EQ(h.notifyId, c.notifyId) << name;
      EXPECT_EQ(h.value, c.value) << name;
      if (c.notifyId == ACT_DLG_LOGIN_NOTIFY_ACCEPTED) {
        ASSERT_EQ(h.result.size(), NET_LOGIN_EVENT_BYTES);
        EXPECT_EQ(ByteGet32(h.result.data()), 0u) << name;
        EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(h.result.data() + 4)),
                  c.email);
        EXPECT_EQ(h.emailStatus, c.emailStatus) << name;
      }
    } else {
      EXPECT_EQ(HeardLog().size(), before) << name << ": nothing reaches the parent";
    }
    // Every login starts from the same dialog: log out, close what is open.
    Within([&] {
      NetCliCancel(1);
      NetCliLogout();
      if (!c.notifyId) {
        EXPECT_FALSE(FrameIsEnabled(m_dialog)) << "disabled while the error shows";
        const u32 error = FrameGetChild(m_dialog, ACT_DLG_LOGIN_MESSAGE);
        FrameNotify(error, 6, 0, 0);
        EXPECT_TRUE(FrameIsEnabled(m_dialog)) << "usable once the error is closed";
        EXPECT_EQ(Text(m_password), u"") << "the password is asked again";
        EXPECT_EQ(Text(m_account), u"plain@example.org");
      } else {
        if (const u32 wait = FrameGetChild(m_dialog, ACT_DLG_LOGIN_NET_WAIT))
          FrameDestroy(wait);
        FrameUnregisterMessage(m_dialog, FRAME_MSG_SYSTEM_EVENT);
        FrameEnable(m_dialog, true);
        FrameEnable(FrameGetChild(m_dialog, ACT_DLG_LOGIN_PAGE), true);
      }
    });
  }
  EXPECT_EQ(server.Log().find("password one"), std::string::npos);
}

// ---- the login frame on the road ----

class LoginFrameRoadTest : public LoginRoadTest {
 protected:
  // A login frame of its own under the test frame; its login dialog's
  // fields are placed as the dialog's are above.
  void NewFrame() {
    Within([&] {
      if (m_frame)
        FrameDestroy(m_frame);
      m_frame = FrameCreate(m_parent, 0, 0, &ActFrLoginProc, nullptr, u"ActFrLogin");
      s_frame = m_frame;
      Place(m_frame, 0, 0, 640, 480);
      m_dialog = FrameGetChild(m_frame, DLG_LOGIN + ACT_FR_LOGIN_DIALOG_CHILD);
      PlaceLoginFields();
    });
  }
  u32 Step(u32 dialog) {
    u32 frame = 0;
    Within([&] { frame = FrameGetChild(m_frame, dialog + ACT_FR_LOGIN_DIALOG_CHILD); });
    return frame;
  }
  // Logs in and waits until a step dialog opens or the frame hands over.
  void LogInTo(const std::u16string& email, const std::u16string& password, u32 dialog) {
    NewFrame();
    const size_t heard = HeardLog().size();
    Within([&] {
      Type(m_account, email);
      Type(m_password, password);
      FrameNotify(FrameGetChild(m_dialog, ACT_DLG_LOGIN_BTN_LOGIN), 6, 0, 0);
    });
    ASSERT_TRUE(PumpUntil([&] {
      return (dialog < DIALOGS && Step(dialog)) || HeardLog().size() > heard;
    })) << "waiting for dialog " << dialog;
  }
  bool HandedOver() {
    bool disabled = false;
    Within([&] { disabled = !FrameIsEnabled(m_frame); });
    return disabled && !HeardLog().empty() && HeardLog().back().notifyId == ACT_FR_LOGIN_NOTIFY_DONE;
  }
  bool LoginShown() {
    bool shown = false;
    Within([&] { shown = FrameIsShown(m_dialog); });
    return shown;
  }
  void Press(u32 button) {
    Within([&] { FrameNotify(button, CTLBTN_NOTIFY_CLICK, 0, 0); });
  }
  void AwaitHandOver(const char* what) {
    EXPECT_TRUE(PumpUntil([&] { return HandedOver(); })) << what;
  }
  void LogOut() {
    Within([] { NetCliLogout(); });
  }

  u32 m_frame = 0;
};

// A login no step asks for (no e-mail trouble, the agreement accepted, no
// matrix card) is handed over at once: the parent hears 6 with the result
// and the frame is disabled; the login dialog stays hidden behind nothing.
TEST_F(LoginFrameRoadTest, ALoginWithoutStepsIsHandedOver) {
  CQvServerProcess server;
  const std::string accepted = std::to_string(ConstEulaGet(1)->version);
  ASSERT_TRUE(server.AddAccount("plain@example.org", "password one",
                                {"--email-status", "1", "--eula-version", accepted}));
  Start(server);
  if (HasFatalFailure())
    return;
  LogInTo(u"plain@example.org", u"password one", DIALOGS);
  ASSERT_TRUE(HandedOver());
  const std::vector<u8>& result = HeardLog().back().result;
  ASSERT_EQ(result.size(), NET_LOGIN_EVENT_BYTES);
  EXPECT_EQ(ByteGet32(result.data()), 0u);
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(result.data() + 4)),
            u"plain@example.org");
  for (u32 dialog = 0; dialog < DIALOGS; ++dialog) {
    if (dialog != DLG_LOGIN) {
      EXPECT_EQ(Step(dialog), 0u) << dialog;
    }
  }
  LogOut();
}


// A matrix card whose cell c holds the three digits of 100 + c.
std::string DigitCard() {
  std::string text;
  for (u32 c = 0; c < 81; ++c)
    text += std::to_string(100 + c) + (c % 9 == 8 ? "\n" : " ");
  return text;
}


// The steps come in their order, each only when the login result asks for
// it: e-mail status 2 or 3 opens the validation dialog first; an accepted
// agreement equal to the territory's skips the agreement; a login without
// a matrix card hands over right after the agreement, disabling the frame.
TEST_F(LoginFrameRoadTest, TheStepsComeInTheirOrder) {
  CQvServerProcess server;
  const std::string card = server.WriteFile("card.txt", DigitCard());
  // qvserver's accounts live in territory 1.
  const u32 version = ConstEulaGet(1)->version;
  const std::string accepted = std::to_string(version);
  struct Case {
    const char* email;
    std::vector<std::string> args;
    u32 dialog;  // DIALOGS: handed over
  } cases[] = {
      {"returned@example.org", {"--email-status", "2", "--eula-version", accepted}, DLG_VALIDATION_ERROR},
      {"rejected@example.org", {"--email-status", "3", "--eula-version", accepted}, DLG_VALIDATION_ERROR},
      {"valid@example.org", {"--email-status", "1", "--eula-version", accepted}, DIALOGS},
      {"eula@example.org", {"--eula-version", "0"}, version ? DLG_EULA : DIALOGS},
      {"card@example.org", {"--eula-version", accepted, "--matrix-card", card}, DLG_MATRIX_CARD},
  };
  for (const Case& c : cases)
    ASSERT_TRUE(server.AddAccount(c.email, "password one", c.args)) << c.email;
  Start(server);
  if (HasFatalFailure())
    return;
  for (const Case& c : cases) {
    const std::u16string email(c.email, c.email + std::strlen(c.email));
    LogInTo(email, u"password one", c.dialog);
    if (HasFatalFailure())
      return;
    if (c.dialog == DIALOGS) {
      EXPECT_TRUE(HandedOver()) << c.email;
      ASSERT_FALSE(HeardLog().empty());
      EXPECT_EQ(ByteGet32(HeardLog().back().result.data()), 0u);
    } else {
      EXPECT_NE(Step(c.dialog), 0u) << c.email;
      EXPECT_FALSE(LoginShown()) << c.email << ": the login dialog hides";
      for (u32 other = 0; other < DIALOGS; ++other) {
        if (other != c.dialog && other != DLG_LOGIN) {
          EXPECT_EQ(Step(other), 0u) << c.email << ": dialog " << other;
        }
      }
    }
    LogOut();
  }
}

// The agreement accepted hands over (no matrix card) and is kept: the next
// login skips it. Declined, it logs out and shows the login dialog.
TEST_F(LoginFrameRoadTest, TheAgreementAcceptedIsKept) {
  CQvServerProcess server;
  ASSERT_TRUE(server.AddAccount("eula@example.org", "password one", {"--eula-version", "0"}));
  Start(server);
  if (HasFatalFailure())
    return;
  const u32 version = ConstEulaGet(1)->version;
  if (!version)
    GTEST_SKIP() << "no territory asks for an agreement";
  LogInTo(u"eula@example.org", u"password one", DLG_EULA);
  u32 eula = Step(DLG_EULA);
  ASSERT_NE(eula, 0u);
  Within([&] { FrameNotify(eula, ACT_EULA_NOTIFY_DECLINED, 0, 0); });
  EXPECT_EQ(Step(DLG_EULA), 0u);
  EXPECT_TRUE(LoginShown());
  Within([] { EXPECT_FALSE(NetCliIsLoggedIn()); });

  LogInTo(u"eula@example.org", u"password one", DLG_EULA);
  eula = Step(DLG_EULA);
  ASSERT_NE(eula, 0u);
  Within([&] { FrameNotify(eula, ACT_EULA_NOTIFY_ACCEPTED, version, 0); });
  AwaitHandOver("after the agreement");
  LogOut();
  LogInTo(u"eula@example.org", u"password one", DIALOGS);
  EXPECT_TRUE(HandedOver()) << "the accepted version was kept";
  LogOut();
}

// The matrix card answered through the dialog: a wrong answer shows the
// error dialog, whose OK logs out; the right one hands over.
TEST_F(LoginFrameRoadTest, MatrixCardAnswers) {
  CQvServerProcess server;
  const std::string card = server.WriteFile("card.txt", DigitCard());
  const std::string accepted = std::to_string(ConstEulaGet(1)->version);
  ASSERT_TRUE(server.AddAccount("card@example.org", "password one",
                                {"--eula-version", accepted, "--matrix-card", card}));
  Start(server);
  if (HasFatalFailure())
    return;
  for (bool right : {false, true}) {
    LogInTo(u"card@example.org", u"password one", DLG_MATRIX_CARD);
    const u32 matrix = Step(DLG_MATRIX_CARD);
    ASSERT_NE(matrix, 0u);
    // The cells the server chose, as the login event brought them.
    std::u16string answer;
    const NetPosted* login = nullptr;
    for (auto it = s_posted.rbegin(); it != s_posted.rend() && !login; ++it)
      if (it->code == NET_EVENT_LOGIN)
        login = &*it;
    ASSERT_NE(login, nullptr);
    for (u32 i = 0; i < 3; ++i) {
      const std::string cell = std::to_string(100 + ByteGet32(login->data.data() + 292 + 4 * i));
      answer += std::u16string(cell.begin(), cell.end());
    }
    if (!right)
      answer[0] = answer[0] == u'1' ? u'2' : u'1';
    Within([&] {
      Type(FrameGetChild(matrix, ACT_MATRIX_CHILD_EDIT), answer);
      FrameNotify(FrameGetChild(matrix, ACT_MATRIX_CHILD_SUBMIT), CTLBTN_NOTIFY_CLICK, 0, 0);
      EXPECT_FALSE(FrameIsEnabled(matrix)) << "disabled while the answer is out";
    });
    if (right) {
      AwaitHandOver("after the right answer");
      EXPECT_EQ(Step(DLG_MATRIX_CARD), 0u);
      LogOut();
      continue;
    }
    u32 error = 0;
    ASSERT_TRUE(PumpUntil([&] {
      Within([&] { error = FrameGetChild(m_frame, ACT_FR_LOGIN_MATRIX_ERROR); });
      return error != 0;
    }));
    Within([&] {
      EXPECT_TRUE(FrameIsEnabled(matrix)) << "enabled again behind the error";
      FrameNotify(error, 6, 0, 0);
      EXPECT_EQ(FrameGetChild(m_frame, ACT_FR_LOGIN_MATRIX_ERROR), 0u);
      EXPECT_EQ(FrameGetChild(m_frame, DLG_MATRIX_CARD + ACT_FR_LOGIN_DIALOG_CHILD), 0u);
      EXPECT_FALSE(NetCliIsLoggedIn()) << "the error's OK logs out";
    });
    EXPECT_TRUE(LoginShown());
  }
}

// A matrix-card answer without its result word is no acceptance: the
// error dialog shows (its OK logs out) and nothing is handed over.
TEST_F(LoginFrameRoadTest, AMatrixCardResultWithoutItsWordIsAFailure) {
  CQvServerProcess server;
  const std::string card = server.WriteFile("card.txt", DigitCard());
  const std::string accepted = std::to_string(ConstEulaGet(1)->version);
  ASSERT_TRUE(server.AddAccount("card@example.org", "password one",
                                {"--eula-version", accepted, "--matrix-card", card}));
  Start(server);
  if (HasFatalFailure())
    return;
  LogInTo(u"card@example.org", u"password one", DLG_MATRIX_CARD);
  ASSERT_NE(Step(DLG_MATRIX_CARD), 0u);
  Within([&] {
    FrameSystemEventMsg event = {0, NET_EVENT_MATRIX_CARD, 0, nullptr};
    IFrame::Broadcast(FRAME_MSG_SYSTEM_EVENT, &event, nullptr);
    const u32 error = FrameGetChild(m_frame, ACT_FR_LOGIN_MATRIX_ERROR);
    ASSERT_NE(error, 0u);
    FrameNotify(error, 6, 0, 0);
    EXPECT_FALSE(NetCliIsLoggedIn()) << "the error's OK logs out";
  });
  EXPECT_FALSE(HandedOver());
  EXPECT_TRUE(LoginShown());
}

// Two game accounts: the choice opens, its Login goes on with the chosen
// account and the login hands over. A security code: its edit takes 8
// characters, and the right code hands over.
TEST_F(LoginFrameRoadTest, AccountChoiceAndSecurityCode) {
  CQvServerProcess server;
  const std::string code = server.WriteFile("code.txt", "4711\n");
  const std::string accepted = std::to_string(ConstEulaGet(1)->version);
  ASSERT_TRUE(server.AddAccount("two@example.org", "password one",
                                {"--game-accounts", "2", "--eula-version", accepted}));
  ASSERT_TRUE(server.AddAccount("code@example.org", "password one",
                                {"--security-code", code, "--eula-version", accepted}));
  Start(server);
  if (HasFatalFailure())
    return;

  LogInTo(u"two@example.org", u"password one", DLG_CHOOSE_ACCOUNT);
  const u32 choose = Step(DLG_CHOOSE_ACCOUNT);
  ASSERT_NE(choose, 0u);
  EXPECT_FALSE(LoginShown());
  u32 chooseLogin = 0;
  Within([&] { chooseLogin = FrameGetChild(choose, ACT_CHOOSE_CHILD_LOGIN); });
  Press(chooseLogin);
  EXPECT_EQ(Step(DLG_CHOOSE_ACCOUNT), 0u);
  AwaitHandOver("after the account choice");
  LogOut();

  LogInTo(u"code@example.org", u"password one", DLG_SECURITY_CODE);
  const u32 security = Step(DLG_SECURITY_CODE);
  ASSERT_NE(security, 0u);
  Within([&] {
    const u32 edit = FrameGetChild(security, ACT_SECURITY_CHILD_EDIT);
    Type(edit, u"0123456789");
    EXPECT_EQ(CtlEditGetLength(edit), 8u);
    FrameSendMessage(edit, CTL_EDIT_MSG_SET_TEXT, const_cast<char16_t*>(u"4711"), nullptr);
    FrameNotify(FrameGetChild(security, ACT_SECURITY_CHILD_LOGIN), CTLBTN_NOTIFY_CLICK, 0, 0);
  });
  AwaitHandOver("after the security code");
  EXPECT_EQ(Step(DLG_SECURITY_CODE), 0u);
  LogOut();
}

}  // namespace

}  // namespace actroad_test
