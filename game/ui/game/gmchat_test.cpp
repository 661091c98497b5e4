// The chat window: its tables and rules (lines, limits, tabs, commands) and
// the window itself on the frame system (tabs when the guild is left, the
// restored state, the history keys, what a sent line becomes), with the
// real chat, comm, mission and preference modules underneath.
#include "game/ui/game/gmchat.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/services/url.h"
#include "engine/controls/ctledit.h"
#include "engine/controls/ctlpage.h"
#include "engine/event/event.h"
#include "engine/frame/framecontent.h"
#include "engine/frame/frame.h"
#include "engine/frame/framepriv.h"
#include "engine/gr/grdevice.h"
#include "engine/gr/grrecord.h"
#include "base/rtl/handle.h"
#include "base/rtl/propctx.h"
#include "game/chat/chatedit.h"
#include "game/chat/chatlog.h"
#include "game/comm/commcli.h"
#include "game/mission/missionint.h"
#include "game/pref/pref.h"
#include "game/pref/prefint.h"
#include "game/ui/char/uicharmodel.h"
#include "game/ui/uipreftest_util.h"
#include "game/uimsg/uimsg.h"
#include "game/ui/game/gmchatlog.h"
#include "engine/controls/ctltextml.h"
#include "engine/text/text.h"

namespace {

std::string Ascii(const std::u16string& s) {
  std::string out;
  for (char16_t c : s)
    out.push_back(c < 128 ? char(c) : '?');
  return out;
}

TEST(GmChatRules, FullLines) {
  struct Case {
    u32 tab;
    std::u16string message;
    std::u16string name;
    std::u16string line;
  };
  const Case cases[] = {
      {0, u"hello", u"", u"!hello"},
      {3, u"@party words", u"", u"@party words"},  // another tab's designator: as typed
      {2, u"/wave", u"", u"/wave"},
      {1, u"guild", u"", u"%guild"},
      {5, u"psst", u"Bo", u"\"Bo,psst"},
      {5, u"#trade", u"Bo", u"#trade"},
      {4, u"", u"", u"$"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Ascii(GmChatBuildLine(c.tab, c.message, c.name)), Ascii(c.line)) << c.tab;
}

TEST(GmChatRules, MessageLimits) {
  struct Case {
    u32 tab;
    u32 nameLength;
    u32 max;  // with the terminator
  };
  const Case cases[] = {{0, 0, 121}, {4, 19, 121}, {5, 0, 120}, {5, 19, 101}, {5, 5, 115}};
  for (const Case& c : cases)
    EXPECT_EQ(GmChatMessageMax(c.tab, c.nameLength), c.max) << c.tab << " " << c.nameLength;
  // The longest whisper fills the sent line exactly: designator, name,
  // comma and message with the terminator.
  EXPECT_EQ(1 + 19 + 1 + GmChatMessageMax(5, 19), CHAT_LINE_CHARS);
}

TEST(GmChatRules, TabsForObserversAndGuilds) {
  struct Case {
    u32 tab;
    bool observer;
    bool inGuild;
    bool available;
    u32 text;
  };
  const Case cases[] = {
      {0, false, true, true, 722},   {0, true, true, false, 722},  {1, false, false, false, 16194},
      {2, false, false, false, 723}, {2, true, true, true, 723},   {3, true, false, true, 724},
      {3, false, true, true, 725},   {4, true, true, false, 726},  {5, true, false, true, 727},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GmChatTabAvailable(c.tab, c.observer, c.inGuild), c.available) << c.tab;
    EXPECT_EQ(GmChatTabText(c.tab, c.observer), c.text) << c.tab;
  }
  EXPECT_EQ(GmChatFilterLabel(2, true), 719u);
  EXPECT_EQ(GmChatFilterLabel(2, false), 720u);
  EXPECT_EQ(GmChatFilterChannel(2), 11u);
}

TEST(GmChatRules, KeysAndStates) {
  const u32 keys[][2] = {{49, 0}, {50, 2}, {51, 3}, {52, 4}, {53, 1}, {3, 5}, {54, CHAT_TAB_NONE}};
  for (const auto& k : keys)
    EXPECT_EQ(GmChatKeyToTab(k[0]), k[1]) << k[0];
  const u32 states[][2] = {{0, 0}, {1, 1}, {2, 2}, {3, 0}, {9, 0}};
  for (const auto& s : states)
    EXPECT_EQ(GmChatRestoredState(s[0]), s[1]) << s[0];
}

// ---- on the frame system ----

struct Heard {
  u32 id;
  std::string text;  // the address, the name
};
std::vector<Heard>& HeardMessages() {
  static std::vector<Heard> s_heard;
  return s_heard;
}
u32 ListenerProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  switch (hdr->msgId) {
    case UI_MSG_LAUNCH_URL:
      HeardMessages().push_back({hdr->msgId, static_cast<const char*>(msg)});
      return 0;
    case UI_MSG_REPORT_PLAYER: {
      const auto* r = static_cast<const UiMsgReportPlayer*>(msg);
      HeardMessages().push_back({hdr->msgId, Ascii(r->name)});
      return 0;
    }
    case UI_MSG_HELP_OPEN:
    case UI_MSG_EXAMINE_TOGGLE:
      HeardMessages().push_back({hdr->msgId, ""});
      return 0;
  }
  return FrameCallBaseProc(hdr, msg, param);
}

// The event context with the preference store and the frame system, the
// chat module's log and edit line, the comm client's ring.
class GmChatWindowTest : public uipreftest::PrefScreenTest {
 protected:
  void SetUp() override {
    PrefScreenTest::SetUp();
    // A recording device measures the texts.
    m_recorder = std::make_unique<CGrRecorder>();
    m_device = GrDeviceCreate(DDI_INTERFACE_DX9, 0, nullptr);
    ChatInitialize();
    ChatLogEnable();
    ChatEditEnable();
    CommCliReset();
    IMissionGetState()->playerFlags = 0;
    HeardMessages().clear();
    listener = FrameCreate(0, 0, 77, &ListenerProc, nullptr, nullptr);
    for (u32 id : {UI_MSG_LAUNCH_URL, UI_MSG_REPORT_PLAYER, UI_MSG_HELP_OPEN, UI_MSG_EXAMINE_TOGGLE})
      FrameRegisterMessage(listener, id);
  }
  void TearDown() override {
    IMissionGetState()->playerFlags = 0;
    CommCliReset();
    ChatShutdown();
    if (m_context)
      Within([] { FrameShutdown(); });
    PropContextSet(m_context->prop);
    if (m_device)
      HandleClose(m_device);
    m_recorder.reset();
    PrefScreenTest::TearDown();
  }
  static void Place(u32 frame, float x, float y, float w, float h) {
    const float pos[2] = {x, y}, size[2] = {w, h};
    FrameSetRect(frame, pos, size);
  }
  static void Redraw() { FrameLayoutPass(); }
  u32 Window() {
    const u32 w = FrameCreate(parent, 0, 12, &GmChatProc, nullptr, u"Chat");
    Place(w, 0, 0, 400, 300);
    Redraw();
    return w;
  }
  // A key as the frame system delivers it to the frame.
  static u32 Key(u32 frame, u32 key, u32 modifiers = 0) {
    FrameKeyMsg k{key, 0, modifiers};
    return IFrame::Send(IFrame::FromId(frame), FRAME_MSG_KEY_DOWN, &k, nullptr);
  }
  // Types the characters into a line as the keyboard would.
  static void Type(u32 edit, const std::u16string& text) {
    for (char16_t c : text) {
      FrameKeyMsg k{c, 0, 0};
      IFrame::Send(IFrame::FromId(edit), FRAME_MSG_CHAR, &k, nullptr);
    }
  }
  static std::u16string Text(u32 edit) {
    char16_t buffer[200] = {};
    CtlEditGetText(edit, 200, buffer);
    return buffer;
  }
  static bool TabEnabled(u32 window, u32 tab) {
    u32 enabled = 0;
    FrameSendMessage(FrameGetChild(window, GM_CHAT_CHILD_TABS), CTL_PAGE_MSG_TAB_ENABLED,
                     reinterpret_cast<void*>(unsigned_ptr(tab)), &enabled);
    return enabled != 0;
  }
  // Types a line into the message line and presses Enter.
  static void Say(u32 window, const std::u16string& text) {
    const u32 edit = FrameGetChild(window, GM_CHAT_CHILD_MESSAGE);
    CtlEditSetText(edit, text.c_str());
    Key(edit, 20);
  }
  u32 listener = 0;
  std::unique_ptr<CGrRecorder> m_recorder;
  HHandle m_device = nullptr;
};

TEST_F(GmChatWindowTest, CommandsTakeTheirLinesAndTheRestIsChat) {
  struct Case {
    const char* what;
    std::u16string message;
    u32 tab;
    std::u16string name;
    bool gameMaster;
    bool taken;
    u32 heard;  // 0: nothing
    std::string text;
  };
  char home[256] = {};
  UrlGet(20, sizeof(home), home);
  char search[256] = {};
  UrlBuildSearch(u"foo bar", sizeof(search), search);
  const Case cases[] = {
      {"wiki searches its words", u"/WIKI foo bar", 0, u"", false, true, UI_MSG_LAUNCH_URL, search},
      {"wiki alone", u"/wiki", 0, u"", false, true, UI_MSG_LAUNCH_URL, home},
      {"report on the party tab", u"/report", 2, u"", false, false, 0, ""},
      {"report a whisper partner", u"/report", 5, u"Bo Two", false, true, UI_MSG_REPORT_PLAYER,
       "Bo Two"},
      {"report with words", u"/report now", 5, u"Bo Two", false, false, 0, ""},
      {"report with no name", u"/report", 5, u"", false, false, 0, ""},
      {"a player's chat dump", u"/.chatDump", 0, u"", false, false, 0, ""},
      {"a game master's toggle", u"/.toggleexamine", 0, u"", true, true, UI_MSG_EXAMINE_TOGGLE, ""},
      {"examine without a selection", u"/.examine", 0, u"", true, false, 0, ""},
      {"help", u"/help", 0, u"", false, true, UI_MSG_HELP_OPEN, ""},
      {"help in German", u"/Hilfe", 0, u"", false, true, UI_MSG_HELP_OPEN, ""},
      {"an emote", u"/wave", 0, u"", false, false, 0, ""},
      {"no slash", u"wiki", 0, u"", false, false, 0, ""},
  };
  for (const Case& c : cases) {
    HeardMessages().clear();
    IMissionGetState()->playerFlags = c.gameMaster ? 1u << 3 : 0;
    EXPECT_EQ(GmChatRunCommand(c.message, c.tab, c.name), c.taken) << c.what;
    if (!c.heard) {
      EXPECT_TRUE(HeardMessages().empty()) << c.what;
      continue;
    }
    ASSERT_EQ(HeardMessages().size(), 1u) << c.what;
    EXPECT_EQ(HeardMessages()[0].id, c.heard) << c.what;
    EXPECT_EQ(HeardMessages()[0].text, c.text) << c.what;
  }
  EXPECT_NE(std::string(search).find("?search=foo+bar"), std::string::npos) << search;
}

TEST_F(GmChatWindowTest, ASentLineGoesOutWithItsTabsDesignator) {
  const u32 w = Window();
  EXPECT_EQ(UiCharModelGetSharedValue(), 1u);
  struct Case {
    u32 tabKey;  // 0: the tab before
    std::u16string typed;
    std::u16string sent;
  };
  const Case cases[] = {
      {49, u"hello", u"!hello"},
      {51, u"@party words", u"@party words"},
      {51, u"trade", u"#trade"},
      {0, u"   ", u""},  // blanks only: nothing goes
  };
  u32 slot = 0;
  for (const Case& c : cases) {
    if (c.tabKey)
      {
      Key(w, c.tabKey);
    }
    Say(w, c.typed);
    if (c.sent.empty()) {
      EXPECT_EQ(CommCliGetSentText(slot), nullptr);
      continue;
    }
    ASSERT_NE(CommCliGetSentText(slot), nullptr) << Ascii(c.typed);
    EXPECT_EQ(Ascii(CommCliGetSentText(slot)), Ascii(c.sent));
    ++slot;
    // Sent from the typing state, the window collapses.
    EXPECT_EQ(GmChatGetState(w), CHAT_STATE_COLLAPSED);
  }
  EXPECT_EQ(PrefGetValue(2), 3u);  // the tab of the first line on
  FrameDestroy(w);
  EXPECT_EQ(UiCharModelGetSharedValue(), 0u);
}

TEST_F(GmChatWindowTest, UpUpDownRecallsTheLinesSent) {
  const u32 w = Window();
  Say(w, u"one");
  Say(w, u"two");
  const u32 edit = FrameGetChild(w, GM_CHAT_CHILD_MESSAGE);
  std::vector<std::string> recalled;
  for (u32 key : {31u, 31u, 28u}) {
    Key(edit, key);
    recalled.push_back(Ascii(Text(edit)));
  }
  EXPECT_EQ(recalled, (std::vector<std::string>{"two", "one", "two"}));
}

TEST_F(GmChatWindowTest, TheWhisperTabLeavesRoomForTheName) {
  const u32 w = Window();
  const std::u16string name = u"N" + std::u16string(18, u'n');
  FrameSendMessage(w, GM_CHAT_MSG_WHISPER, const_cast<char16_t*>(name.c_str()), nullptr);
  EXPECT_EQ(GmChatGetTab(w), CHAT_TAB_WHISPER);
  EXPECT_EQ(GmChatGetState(w), CHAT_STATE_TYPING);
  EXPECT_EQ(Text(FrameGetChild(w, GM_CHAT_CHILD_NAME)), name);
  const u32 edit = FrameGetChild(w, GM_CHAT_CHILD_MESSAGE);
  CtlEditSetText(edit, std::u16string(150, u'x').c_str());
  EXPECT_EQ(Text(edit).size(), 100u);
  Say(w, std::u16string(100, u'y'));
  ASSERT_NE(CommCliGetSentText(0), nullptr);
  EXPECT_EQ(std::u16string(CommCliGetSentText(0)).size(), CHAT_LINE_CHARS - 1);
}

// The message line asks its window for its text colour (notification 12):
// each tab has its own, a slash line and a line the check refuses are plain.
TEST_F(GmChatWindowTest, TheMessageLineTakesItsTabsColour) {
  const u32 w = Window();
  const u32 edit = FrameGetChild(w, GM_CHAT_CHILD_MESSAGE);
  struct Case {
    u32 tabKey;  // 0: the whisper tab
    std::u16string typed;
    u32 colour;
  };
  const Case cases[] = {
      {49, u"hi", 0xFFFFFFFF}, {53, u"hi", 0xFFFFC060},    {50, u"hi", 0xFF00FF60},
      {51, u"hi", 0xFF80C0FF}, {52, u"hi", 0xFFFFC0C4},    {0, u"hi", 0xFFE0E0E0},
      {53, u"", 0xFFFFC060},   {53, u"/wave", 0xFFFFFFFF}, {50, u"a\u2000b", 0xFFFFFFFF},
  };
  for (const Case& c : cases) {
    if (c.tabKey)
      Key(w, c.tabKey);
    else
      FrameSendMessage(w, GM_CHAT_MSG_WHISPER, const_cast<char16_t*>(u"Bo"), nullptr);
    CtlEditSetText(edit, u"");
    Type(edit, c.typed);
    u32 colour = 0;
    FrameNotify(edit, 12, 0, reinterpret_cast<unsigned_ptr>(&colour));
    EXPECT_EQ(colour, c.colour) << c.tabKey << " " << Ascii(c.typed);
  }
}

// A refused line shows its warning at the message line's corner toward the
// middle of the screen: right and above from the lower left, left and below
// from the upper right.
TEST_F(GmChatWindowTest, TheWarningStandsBesideTheLineTowardTheMiddle) {
  struct Case {
    float x, y;  // the window's place on the 1024 x 768 screen
    bool right, above;
  };
  const Case cases[] = {{0, 0, true, true}, {620, 460, false, false}};
  for (const Case& c : cases) {
    const u32 w = Window();
    Place(w, c.x, c.y, 400, 300);
    Key(w, 49);  // typing on the first tab
    const u32 edit = FrameGetChild(w, GM_CHAT_CHILD_MESSAGE);
    Type(edit, u"a\u2000b");
    Redraw();
    const u32 hint = FrameGetChild(edit, 0x1000000);
    ASSERT_NE(hint, 0u) << c.x;
    float line[4], tip[4];
    FrameGetRect(line, edit);
    FrameGetRect(tip, hint);
    EXPECT_GT(tip[2] - tip[0], 0) << c.x;
    EXPECT_GT(tip[3] - tip[1], 0) << c.x;
    EXPECT_LE(tip[2] - tip[0], 400) << c.x;
    if (c.right)
      EXPECT_GE(tip[0], line[2] - 0.5f) << c.x;
    else
      EXPECT_LE(tip[2], line[0] + 0.5f) << c.x;
    if (c.above)
      EXPECT_GE(tip[1], line[3] - 0.5f) << c.x;
    else
      EXPECT_LE(tip[3], line[1] + 0.5f) << c.x;
    FrameDestroy(w);
  }
}

TEST_F(GmChatWindowTest, LeavingTheGuildDisablesItsTabsAndMovesOn) {
  const u32 w = Window();
  Key(w, 53);
  ASSERT_EQ(GmChatGetTab(w), 1u);
  FrameBroadcastMessage(UI_MSG_GUILD_LEFT, nullptr, nullptr);
  EXPECT_FALSE(TabEnabled(w, 1));
  EXPECT_FALSE(TabEnabled(w, 2));
  EXPECT_TRUE(TabEnabled(w, 0));
  EXPECT_EQ(GmChatGetTab(w), 0u);
  // A shortcut to a disabled tab does nothing.
  Key(w, 50);
  EXPECT_EQ(GmChatGetTab(w), 0u);
  UiMsgGuildOwn own{};
  FrameBroadcastMessage(UI_MSG_GUILD_OWN_GUILD, &own, nullptr);
  EXPECT_TRUE(TabEnabled(w, 2));
}

TEST_F(GmChatWindowTest, AnObserverHasNoLocalOrTradeTab) {
  IMissionGetState()->playerFlags = 1u << 4;
  PrefSetValue(2, 0);
  const u32 w = Window();
  EXPECT_FALSE(TabEnabled(w, 0));
  EXPECT_FALSE(TabEnabled(w, 4));
  EXPECT_TRUE(TabEnabled(w, 3));
  EXPECT_EQ(GmChatGetTab(w), 1u);  // the first enabled tab
}

TEST_F(GmChatWindowTest, SavedStatesComeBack) {
  struct Case {
    u32 state;
    u32 tab;
    u32 restoredState;
    u32 restoredTab;
  };
  const Case cases[] = {
      {3, 0, 0, 0},
      {1, 3, 1, 3},
      {2, 5, 2, 0},  // the whisper tab without a name
  };
  for (const Case& c : cases) {
    PrefSetValue(1, c.state);
    PrefSetValue(2, c.tab);
    const u32 w = Window();
    EXPECT_EQ(GmChatGetState(w), c.restoredState) << c.state;
    EXPECT_EQ(GmChatGetTab(w), c.restoredTab) << c.tab;
    EXPECT_LT(PrefGetValue(1), 3u);
    FrameDestroy(w);
  }
}

// The chat lies over the world: collapsed or typing, a press on the log's
// area goes past the window to what is under it; the full log stops it.
TEST_F(GmChatWindowTest, OnlyTheFullLogStopsTheMouse) {
  const struct {
    u32 state;
    bool stops;
  } cases[] = {{CHAT_STATE_COLLAPSED, false}, {CHAT_STATE_TYPING, false}, {CHAT_STATE_FULL, true}};
  for (const auto& c : cases) {
    PrefSetValue(1, c.state);
    const u32 w = Window();
    ASSERT_EQ(GmChatGetState(w), c.state);
    const u32 log = FrameGetChild(w, GM_CHAT_CHILD_LOG);
    ASSERT_NE(log, 0u);
    Place(log, 20, 20, 360, 200);
    Redraw();
    float rect[4], dims[2];
    FrameGetRect(rect, log);
    FrameGetScreenDims(dims);
    const float fractions[2] = {(rect[0] + rect[2]) / 2 / dims[0],
                                (rect[1] + rect[3]) / 2 / dims[1]};
    u32 record[6] = {0, 0, 0, 0, 0, 0};
    std::memcpy(&record[2], &fractions[0], 4);
    std::memcpy(&record[3], &fractions[1], 4);
    FrameCacheRender(0.0f);  // the frames drawn are the frames hit
    IFrame::MouseDispatch(EVENT_MOUSE_MOVE, record);
    bool inLog = false, inWindow = false;
    for (u32 f = FrameGetMouseFrame(); f; f = FrameGetParent(f)) {
      inLog = inLog || f == log;
      inWindow = inWindow || f == w;
    }
    EXPECT_EQ(inLog, c.stops) << c.state;
    if (!c.stops) {
      EXPECT_FALSE(inWindow) << c.state;
    }
    FrameDestroy(w);
  }
}

TEST_F(GmChatWindowTest, TimeStampsRebuildEveryEntryFromTheRing) {
  for (int i = 0; i < 3; ++i)
    ChatLogAdd(TextEncode(5), 0);
  const u32 log = FrameCreate(parent, 0, GM_CHAT_CHILD_LOG, &GmChatLogProc, nullptr, u"Log");
  const std::u16string stampText = TextEncode(100270);
  const std::u16string stamp = stampText.substr(0, stampText.size());
  auto coded = [](u32 entry) {
    TArray<char16_t> words;
    CtlTextMlGetCodedText(FrameGetChild(entry, 0), &words);
    return std::u16string(words.Ptr(), words.Count());
  };
  const std::vector<u32> entries = GmChatLogEntries(log);
  ASSERT_EQ(entries.size(), 3u);
  for (u32 e : entries) {
    GmChatEntryState state;
    ASSERT_TRUE(GmChatLogGetEntry(e, &state));
    EXPECT_TRUE(state.timedOut);  // restored from the ring
    EXPECT_NE(coded(e).substr(0, stamp.size()), stamp);
  }
  PrefSetFlag(86, 1);
  for (u32 e : GmChatLogEntries(log))
    EXPECT_EQ(coded(e).substr(0, stamp.size()), stamp);
}

}  // namespace
