// The root frame: caption buttons, the quit confirmation, URL launch with
// its warning flags and the shell that only ever gets web addresses.
#include "game/ui/uiroot.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctltest_util.h"
#include "engine/dialog/dlgmsg.h"
#include "game/ui/controls/uictlskin.h"
#include "game/ui/uiapi.h"
#include "game/chat/chatlog.h"
#include "game/ui/uigame.h"
#include "engine/text/text.h"
#include "platform/sys/shell.h"

namespace {

using namespace ctltest;

// The close-key preference answered here instead of by the store.
struct CloseKeyFlagOff {
  CloseKeyFlagOff() { UiCtlSetPrefFlagProc([](u32) { return false; }); }
  ~CloseKeyFlagOff() { UiCtlSetPrefFlagProc(nullptr); }
};


std::map<u32, u32>& Flags() {
  static std::map<u32, u32> s_flags;
  return s_flags;
}

std::vector<std::string>& Opened() {
  static std::vector<std::string> s_opened;
  return s_opened;
}

class UiRootTest : public CtlTextFixture {
 protected:
  CloseKeyFlagOff m_closeKey;
  void SetUp() override {
    CtlTextFixture::SetUp();
    Flags() = {{UI_PREF_FLAG_WARN_URL_GENERIC, 1}, {UI_PREF_FLAG_WARN_URL_WIKI, 1}};
    Opened().clear();
    m_previousHook = SysSetShellOpenHook([](const char* address) {
      Opened().push_back(address);
      return true;
    });
    UiRootSetPrefAccess({[](u32 flag) { return Flags()[flag]; },
                         [](u32 flag, u32 value) { Flags()[flag] = value; }});
    root = UiCreateRootFrame();
    listener = FrameCreate(parent, 0, 7, &TestProc, nullptr, nullptr);
    for (u32 id : {UI_MSG_URL_LAUNCH_DECLINED, UI_MSG_URL_LAUNCHED, UI_MSG_LEAVE_GAME})
      FrameRegisterMessage(listener, id);
    for (u32 id : {UI_MSG_URL_LAUNCH_DECLINED, UI_MSG_URL_LAUNCHED}) {
      Handlers()[id] = [this, id](const FrameMsgHeader*, void* msg, void*) {
        heard.push_back({id, static_cast<const char*>(msg)});
        return std::optional<u32>(0);
      };
    }
    Handlers()[UI_MSG_LEAVE_GAME] = [this](const FrameMsgHeader*, void* msg, void*) {
      const u32* words = static_cast<const u32*>(msg);
      leaves.push_back({words[0], words[1]});
      return std::optional<u32>(0);
    };
  }
  void TearDown() override {
    if (FrameIsValid(root))
      FrameDestroy(root);
    UiRootSetPrefAccess({nullptr, nullptr});
    SysSetShellOpenHook(m_previousHook);
    CtlTextFixture::TearDown();
  }
  void Click(u32 dialog, u32 child) {
    FrameSendMessage(FrameGetChild(dialog, child), CTLBTN_MSG_CLICK, nullptr, nullptr);
  }
  u32 root = 0;
  u32 listener = 0;
  std::vector<std::pair<u32, std::string>> heard;
  std::vector<std::pair<u32, u32>> leaves;
  SysShellOpenHook m_previousHook = nullptr;
};

TEST_F(UiRootTest, StandsWithItsCaptionButtonsAndTheStateFrame) {
  ASSERT_TRUE(FrameIsValid(root));
  EXPECT_TRUE(FrameHasClass(FrameGetChild(root, UI_ROOT_CHILD_GAME), &UiStateFrameProc));
  EXPECT_EQ(UiGetState(), UI_STATE_PREGAME_LOGIN);
  for (u32 child : {UI_ROOT_CHILD_EXIT, UI_ROOT_CHILD_RESTORE, UI_ROOT_CHILD_MINIMIZE})
    EXPECT_TRUE(FrameHasClass(FrameGetChild(root, child), &UiWindowButtonProc)) << child;
}

TEST_F(UiRootTest, QuitConfirmationLeavesTheGameOnOk) {
  u32 no = 0;
  FrameBroadcastMessage(UI_MSG_CONFIRM_QUIT, &no, nullptr);
  EXPECT_FALSE(FrameGetChild(root, UI_ROOT_CHILD_QUIT));
  u32 ask = 1;
  FrameBroadcastMessage(UI_MSG_CONFIRM_QUIT, &ask, nullptr);
  u32 dialog = FrameGetChild(root, UI_ROOT_CHILD_QUIT);
  ASSERT_TRUE(dialog);
  EXPECT_TRUE(FrameHasClass(dialog, &UiCtlDlgProc));
  Click(dialog, DLG_MSG_CHILD_BTN_5);
  EXPECT_EQ(leaves, (std::vector<std::pair<u32, u32>>{{1, 1}}));
}

TEST_F(UiRootTest, UrlLaunchByItsWarningFlag) {
  struct Case {
    const char* url;
    u32 generic, wiki;
    bool dialog;
  };
  const Case cases[] = {
      {"https://example.org/", 0, 1, false},  // generic flag off: opened at once
      {"https://example.org/", 1, 0, true},
      {"https://wiki.example.org/", 1, 0, false},  // the wiki flag governs wiki pages
      {"https://wiki.example.org/", 0, 1, true},
  };
  for (const Case& c : cases) {
    Flags()[UI_PREF_FLAG_WARN_URL_GENERIC] = c.generic;
    Flags()[UI_PREF_FLAG_WARN_URL_WIKI] = c.wiki;
    Opened().clear();
    UiLaunchUrl(c.url);
    u32 dialog = FrameGetChild(root, UI_ROOT_CHILD_URL);
    EXPECT_EQ(dialog != 0, c.dialog) << c.url << " " << c.generic << c.wiki;
    EXPECT_EQ(Opened().size(), c.dialog ? 0u : 1u) << c.url;
    if (dialog)
      FrameDestroy(dialog);
  }
}

TEST_F(UiRootTest, DeclineKeepsTheFlagConfirmWithTheBoxClearsIt) {
  UiLaunchUrl("https://wiki.example.org/Page");
  u32 dialog = FrameGetChild(root, UI_ROOT_CHILD_URL);
  ASSERT_TRUE(dialog);
  Click(dialog, DLG_MSG_CHILD_BTN_2);
  EXPECT_EQ(heard, (std::vector<std::pair<u32, std::string>>{
                       {UI_MSG_URL_LAUNCH_DECLINED, "https://wiki.example.org/Page"}}));
  EXPECT_EQ(Flags()[UI_PREF_FLAG_WARN_URL_WIKI], 1u);
  EXPECT_TRUE(Opened().empty());

  heard.clear();
  UiLaunchUrl("https://wiki.example.org/Page");
  dialog = FrameGetChild(root, UI_ROOT_CHILD_URL);
  ASSERT_TRUE(dialog);
  FrameSendMessage(dialog, DLG_MSG_MSG_SET_CHECKED, FrameMsgValue(1), nullptr);
  Click(dialog, DLG_MSG_CHILD_BTN_5);
  EXPECT_EQ(Flags()[UI_PREF_FLAG_WARN_URL_WIKI], 0u);
  EXPECT_EQ(Flags()[UI_PREF_FLAG_WARN_URL_GENERIC], 1u);
  EXPECT_EQ(Opened(), std::vector<std::string>{"https://wiki.example.org/Page"});
  EXPECT_EQ(heard, (std::vector<std::pair<u32, std::string>>{
                       {UI_MSG_URL_LAUNCHED, "https://wiki.example.org/Page"}}));
}

TEST_F(UiRootTest, ANonWebAddressNeverReachesTheShell) {
  for (u32 warn : {0u, 1u}) {
    Flags()[UI_PREF_FLAG_WARN_URL_GENERIC] = warn;
    heard.clear();
    UiLaunchUrl("file:///etc/passwd");
    if (u32 dialog = FrameGetChild(root, UI_ROOT_CHILD_URL))
      Click(dialog, DLG_MSG_CHILD_BTN_5);  // even when the player confirms
    EXPECT_TRUE(Opened().empty()) << warn;
    EXPECT_EQ(heard, (std::vector<std::pair<u32, std::string>>{
                         {UI_MSG_URL_LAUNCH_DECLINED, "file:///etc/passwd"}}))
        << warn;
  }
}

// The chat reaches the chat log only during a play session; a speech line
// carries its sender.
TEST_F(UiRootTest, ChatIsLoggedDuringAPlaySession) {
  ChatInitialize();
  auto logged = [] {
    std::vector<std::pair<u32, std::u16string>> lines;
    u32 position = 0;
    u32 channel = 0;
    u64 time = 0;
    while (const char16_t* text = ChatLogGetEntry(&position, &channel, &time))
      lines.push_back({channel, text});
    return lines;
  };
  const std::u16string before = TextEncode(23);
  UiMsgChatText early = {3, before.c_str()};
  FrameBroadcastMessage(UI_MSG_CHAT_TEXT, &early, nullptr);
  EXPECT_TRUE(logged().empty()) << "a line before the session";

  const u32 session[2] = {1, 0};
  FrameBroadcastMessage(UI_MSG_PLAY_SESSION, const_cast<u32*>(session), nullptr);
  const std::u16string text = TextEncode(24);
  UiMsgChatText line = {3, text.c_str()};
  FrameBroadcastMessage(UI_MSG_CHAT_TEXT, &line, nullptr);
  UiMsgChatTagged tagged = {4, text.c_str(), u"Aldric", u""};
  FrameBroadcastMessage(UI_MSG_CHAT_MESSAGE_TAGGED, &tagged, nullptr);
  UiMsgChatTagged missing = {4, nullptr, u"Aldric", u""};
  FrameBroadcastMessage(UI_MSG_CHAT_MESSAGE_TAGGED, &missing, nullptr);
  const auto lines = logged();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], (std::pair<u32, std::u16string>{3, text}));
  EXPECT_EQ(lines[1].first, 4u);
  EXPECT_NE(lines[1].second.find(u"Aldric"), std::u16string::npos);
  ChatShutdown();
}

}  // namespace
