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
#include "engine/frame/framecontent.h"
#include "engine/frame/framepriv.h"
#include "game/ui/uioptkeys.h"
#include "engine/gr/grddi.h"
#include "engine/gr/grdevice.h"
#include "engine/gr/grperf.h"
#include "engine/gr/grrecord.h"
#include "engine/text/text.h"
#include "game/agentview/av.h"
#include "game/char/charcli.h"
#include "game/chat/chatlog.h"
#include "game/mission/missionint.h"
#include "game/ui/account/acttest_util.h"
#include "game/ui/controls/uictlskin.h"
#include "game/ui/uiapi.h"
#include "game/ui/uigame.h"
#include "net/cli/gcinternal.h"
#include "net/gamemsg/charmsg.h"
#include "platform/sys/shell.h"

// The character client's receive path, for an agent's name.
int ICharMsgDispatch(const void* msg, void* param);

namespace uiroot_test {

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
  // The pre-game screen's login frame asks for the install's territory.
  CInstallFolder m_install{-1};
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

// Leaving the game ends a pending map request; the game view's own
// {0, 0}, sent as it is destroyed for the map a travel loads, does not.
TEST_F(UiRootTest, OnlyAnActualLeaveEndsTheMapRequest) {
  struct Case {
    u32 leave[2];
    bool pending;
  };
  for (const Case& c : {Case{{0, 0}, true}, Case{{1, 0}, false}, Case{{1, 1}, false}}) {
    IMissionGetState()->requestState = MISSION_REQUEST_CONNECT;
    u32 leave[2] = {c.leave[0], c.leave[1]};
    FrameBroadcastMessage(UI_MSG_LEAVE_GAME, leave, nullptr);
    EXPECT_EQ(MissionCliIsMapRequestPending(), c.pending) << c.leave[0] << ", " << c.leave[1];
    IMissionGetState()->requestState = MISSION_REQUEST_NONE;
  }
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
  // An agent's speech (the name the character client knows for it), also
  // the one a dialogue window passes on with its monologue suppressed.
  CharMsgAgentName named{};
  named.id = CHARMSG_AGENT_NAME;
  named.agent = 12;
  const std::u16string speaker = TextEncode(25);
  std::copy(speaker.begin(), speaker.end(), named.name);
  ICharMsgDispatch(&named, nullptr);
  UiMsgChatSpeech speech = {11, text.c_str(), 0, 12, 1};
  FrameBroadcastMessage(UI_MSG_CHAT_SPEECH, &speech, nullptr);
  UiMsgChatSpeech silent = {11, nullptr, 0, 12, 0};
  FrameBroadcastMessage(UI_MSG_CHAT_SPEECH, &silent, nullptr);
  const auto lines = logged();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], (std::pair<u32, std::u16string>{3, text}));
  EXPECT_EQ(lines[1].first, 4u);
  EXPECT_NE(lines[1].second.find(u"Aldric"), std::u16string::npos);
  EXPECT_EQ(lines[2].first, 11u);
  EXPECT_EQ(lines[2].second, TextEncodeParams(1643, 10u, speaker.c_str(), 11u, text.c_str()));
  CharCliReset();
  ChatShutdown();
}

// A key pressed and released with modifiers (1 Alt, 2 Ctrl, 4 Shift),
// through the frame system's key bindings.
void PressKey(u32 key, u32 modifiers) {
  const u32 record[3] = {key, 0, modifiers};
  IFrame::KeyDown(record);
  IFrame::KeyUp(record);
}

// Ctrl+Shift+H hides the interface and shows it again; any other
// modifiers leave it alone. Hiding is one counted hide of the frame
// system, however often it is asked for.
TEST_F(UiRootTest, ControlShiftHTogglesTheHiddenInterface) {
  struct Step {
    u32 modifiers;
    bool hidden;  // afterwards
  };
  const Step steps[] = {{2, false},    {4, false}, {1 | 2 | 4, false},
                        {2 | 4, true}, {2, true},  {2 | 4, false}};
  for (const Step& step : steps) {
    PressKey(72, step.modifiers);
    EXPECT_EQ(UiRootIsInterfaceHidden(), step.hidden) << step.modifiers;
    EXPECT_EQ(FrameIsInputEnabled(), !step.hidden) << step.modifiers;
    EXPECT_EQ(AvIsSuspended(), step.hidden) << "the markers go with the interface";
  }
  UiRootShowInterface(false);
  UiRootShowInterface(false);
  UiRootShowInterface(true);
  EXPECT_TRUE(FrameIsInputEnabled()) << "one hide, however often asked";
  EXPECT_FALSE(AvIsSuspended()) << "one hide of the markers, however often asked";
  UiRootShowInterface(true);
  EXPECT_TRUE(FrameIsInputEnabled());
  EXPECT_FALSE(AvIsSuspended());
  // The root going away leaves the interface shown.
  UiRootShowInterface(false);
  FrameDestroy(root);
  EXPECT_FALSE(UiRootIsInterfaceHidden());
  EXPECT_TRUE(FrameIsInputEnabled());
  EXPECT_FALSE(AvIsSuspended());
}

// Shift+F10 turns the performance display on and off; the graphs are made
// once, at the first turn on (the ping graph for a game master), and get a
// sample a second while the root lives, the display on or off.
TEST_F(UiRootTest, ShiftF10ShowsThePerformanceGraphs) {
  struct Case {
    bool gameMaster;
    std::vector<std::u16string> titles;
  };
  const Case cases[] = {{false, {u"Network Traffic"}}, {true, {u"Network Traffic", u"Ping (ms)"}}};
  for (const Case& c : cases) {
    if (FrameIsValid(root))
      FrameDestroy(root);
    IMissionGetState()->playerFlags = c.gameMaster ? 1u << 3 : 0;
    root = UiCreateRootFrame();
    // The titles of the graphs whose samples the device received, and the
    // samples of the traffic graph.
    std::vector<std::u16string> titles;
    std::vector<std::vector<float>> traffic;  // bytes in and out
    auto flush = [&] {
      titles.clear();
      traffic.clear();
      m_recorder->Clear();
      GrDeviceFlush(device);
      for (const GrRecordedCommand* cmd : m_recorder->OfType(DDI_CMD_PERF_GRAPH_SAMPLE)) {
        const char16_t* title = nullptr;
        u32 series = 0, toggles = 0, state = 0;
        const char16_t* const* names;
        const char16_t* const* toggleNames;
        const u32* colors;
        const float* range;
        DdiPerfGraphGetData(cmd->As<DdiCmdPerfGraphSample>().graphId, &title, &series, &names,
                            &colors, &range, &toggles, &toggleNames, &state);
        ASSERT_EQ(series, 2u);
        titles.push_back(title);
        if (titles.back() == u"Network Traffic")
          traffic.push_back(cmd->samples);
      }
    };
    GrDeviceValidate(device);
    PressKey(41, 2 | 4);  // Ctrl+Shift: not the key
    EXPECT_EQ(GrDeviceGetDebugMode(device), 0u);
    PressKey(41, 4);
    EXPECT_EQ(GrDeviceGetDebugMode(device), 1u);
    FrameRunTimers(0.01f);  // the first sample at once
    flush();
    EXPECT_EQ(titles, c.titles) << c.gameMaster;
    EXPECT_EQ(traffic.size(), 1u);
    PressKey(41, 4);
    EXPECT_EQ(GrDeviceGetDebugMode(device), 0u);
    FrameRunTimers(0.5f);
    flush();
    EXPECT_TRUE(titles.empty()) << "one sample a second";
    FrameRunTimers(0.6f);
    flush();
    EXPECT_EQ(titles, c.titles) << "the display off keeps the graphs";
    PressKey(41, 4);
    FrameRunTimers(1.1f);
    flush();
    EXPECT_EQ(titles, c.titles) << "turned on again: the same graphs";
    GrDeviceSetDebugMode(device, 0);
  }
  FrameDestroy(root);
  FrameRunTimers(1.1f);
  m_recorder->Clear();
  GrDeviceFlush(device);
  EXPECT_TRUE(m_recorder->OfType(DDI_CMD_PERF_GRAPH_SAMPLE).empty()) << "closed with the root";
  IMissionGetState()->playerFlags = 0;
}

// Once an hour the rating notice shows for 3.5 s where the home territory
// asks for it and the account wants it; stopping the notice stops it.
TEST_F(UiRootTest, RatingNoticeByTerritoryAndAccountFlag) {
  struct Case {
    u32 territory;
    u32 wanted;
    bool shown;
  };
  const Case cases[] = {{1, 1, true}, {1, 0, false}, {2, 1, false}};
  for (const Case& c : cases) {
    GcApiSetHomeTerritoryForTests(c.territory);
    Flags()[18] = c.wanted;
    FrameBroadcastMessage(UI_MSG_RATING_NOTICE_START, nullptr, nullptr);
    FrameRunTimers(0.5f);
    EXPECT_FALSE(FrameGetChild(root, 6)) << "a second after the start";
    FrameRunTimers(0.6f);
    const u32 notice = FrameGetChild(root, 6);
    EXPECT_EQ(notice != 0, c.shown) << c.territory << " " << c.wanted;
    // The root keeps one class of the options keys: a second one took every
    // options key twice (the window opened and closed again at once).
    u32 optionsKeys = 0;
    for (const IFrame::ClassEntry& entry : IFrame::FromId(root)->classes)
      optionsKeys += entry.proc == &UiOptionsKeysProc;
    EXPECT_EQ(optionsKeys, 1u);
    if (!notice)
      continue;
    FrameRunTimers(3.6f);
    for (int i = 0; i < 4; ++i)
      FrameContentTick(0.1f);
    EXPECT_FALSE(FrameGetChild(root, 6)) << "faded out and gone";
    FrameRunTimers(3600);
    EXPECT_TRUE(FrameGetChild(root, 6)) << "an hour later";
    FrameRunTimers(3.6f);
    for (int i = 0; i < 4; ++i)
      FrameContentTick(0.1f);
    FrameBroadcastMessage(UI_MSG_RATING_NOTICE_STOP, nullptr, nullptr);
    FrameRunTimers(3600);
    EXPECT_FALSE(FrameGetChild(root, 6)) << "stopped";
  }
  GcApiSetHomeTerritoryForTests(0);
}

}  // namespace

}  // namespace uiroot_test
