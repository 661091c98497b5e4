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
#include "game/ui/account/acttest_util.h"
#include "game/ui/controls/uictlskin.h"
#include "net/cli/netcli_eventtest.h"
#include "net/cli/netcli_testutil.h"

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

class LoginRoadTest : public NetCliEventTest {
 protected:
  void SetUp() override {
    NetCliEventTest::SetUp();
    m_install = std::make_unique<CInstallFolder>(-1);
    UiCtlSetPrefFlagProc([](u32) { return false; });
    HeardLog().clear();
    Handlers().clear();
    Handlers()[FRAME_MSG_NOTIFY] = [](const FrameMsgHeader*, void* msg, void*) {
      const auto* n = static_cast<const FrameNotifyRecord*>(msg);
      if (n->notifyId >= FRAME_NOTIFY_EX) {
        Heard h{n->notifyId, n->value, {}, 0};
        if (n->notifyId == ACT_DLG_LOGIN_NOTIFY_ACCEPTED && n->param) {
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
    if (m_context)
      Within([] { FrameShutdown(); });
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
      Place(m_dialog, 0, 0, 400, 300);
      const u32 control = FrameGetChild(FrameGetChild(m_dialog, ACT_DLG_LOGIN_PAGE), 0);
      Place(FrameGetChild(m_dialog, ACT_DLG_LOGIN_PAGE), 10, 100, 380, 190);
      Place(control, 0, 0, 380, 190);
      m_account = FrameGetChild(control, ACT_LOGIN_EDIT_ACCOUNT);
      m_password = FrameGetChild(control, ACT_LOGIN_EDIT_PASSWORD);
      Place(m_account, 10, 120, 300, 24);
      Place(m_password, 10, 60, 300, 24);
      FrameLayoutPass();
    });
  }

  static void Place(u32 frameId, float x, float y, float w, float h) {
    const float pos[2] = {x, y};
    const float size[2] = {w, h};
    FrameSetRect(frameId, pos, size);
  }
  static void Type(u32 edit, const std::u16string& text) {
    FrameSetFocus(edit);
    for (char16_t c : text) {
      const u32 key[3] = {100, 0, 0};
      const u32 record[3] = {c, 0, 0};
      IFrame::KeyDown(key);
      IFrame::KeyChar(record);
      IFrame::KeyUp(key);
    }
  }
  static std::u16string Text(u32 edit) {
    char16_t buffer[128] = {};
    CtlEditGetText(edit, 128, buffer);
    return buffer;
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

}  // namespace
