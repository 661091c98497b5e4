// Golden pictures of the chat window over the content's words, art and
// forms (testdata/, QV_GPU_WRITE_GOLDEN=1 rewrites them): the same five
// lines of four channels, one with a template link, in the window
// collapsed, open in full and while typing. The window takes its state from
// value preference 1, set before it is made, so it writes no preference.
#include <gtest/gtest.h>

#include <string>

#include "engine/controls/ctledit.h"
#include "engine/frame/framecontent.h"
#include "engine/text/text.h"
#include "game/chat/chatedit.h"
#include "game/chat/chatlog.h"
#include "game/param/param.h"
#include "game/pref/pref.h"
#include "game/pref/prefint.h"
#include "game/ui/game/gmchat.h"
#include "game/ui/game/gmchatlog.h"
#include "game/ui/game/gmgoldentest_util.h"
#include "game/uimsg/uimsg.h"

namespace gmchat_golden {

constexpr u32 PREF_VALUE_STATE = 1;
constexpr u32 PREF_VALUE_TAB = 2;
constexpr u32 TEXT_CHAT_LINE = 1643;

class ChatGoldenTest : public gmgoldentest::GmGoldenTest {
 protected:
  void SetUp() override {
    GmGoldenTest::SetUp();
    if (IsSkipped() || HasFatalFailure())
      return;
    StartPrefs();
    ChatInitialize();
    ChatLogEnable();
    ChatEditEnable();
  }
  void TearDown() override {
    if (m_window && FrameIsValid(m_window))
      FrameDestroy(m_window);
    GmGoldenTest::TearDown();
    ChatShutdown();
    StopPrefs();
  }
  static void Line(u32 channel, const char16_t* sender, const char16_t* message) {
    const std::u16string coded = TextEncodeParams(TEXT_CHAT_LINE, TEXT_PARAM_STR1, sender,
                                                  TEXT_PARAM_STR1 + 1, message);
    UiMsgChatText m{channel, coded.c_str()};
    FrameBroadcastMessage(UI_MSG_CHAT_TEXT, &m, nullptr);
  }
  // The window in a state, with the lines of four channels (an equipment
  // template's code becomes a link).
  u32 Window(u32 state, u32 tab = 0) {
    IPref::SetValue(PREF_VALUE_STATE, state, false);
    IPref::SetValue(PREF_VALUE_TAB, tab, false);
    m_window = FrameCreate(root, 0, 12, &GmChatProc, nullptr, u"Chat");
    const float pos[2] = {40, 40}, size[2] = {420, 260};
    FrameSetRect(m_window, pos, size);
    Line(3, u"Ada Vale", u"Anyone for the Valley?");
    Line(2, u"Bo Two", u"Ready when you are.");
    Line(1, u"Cy Rook", u"Guild hall at eight.");
    Line(0, u"Ada Vale", u"My kit: [Ranger's kit;PkJA] for the gate.");
    Line(9, u"Dee", u"Trading a bow, cheap.");
    for (int i = 0; i < 3; ++i) {
      Settle();
      FrameContentTick(0.5f);
    }
    return m_window;
  }
  u32 m_window = 0;
};

TEST_F(ChatGoldenTest, Collapsed) {
  if (IsSkipped())
    return;
  const u32 window = Window(CHAT_STATE_COLLAPSED);
  EXPECT_EQ(GmChatGetState(window), CHAT_STATE_COLLAPSED);
  ExpectFrame(window, "chat_collapsed");
}

TEST_F(ChatGoldenTest, OpenInFull) {
  if (IsSkipped())
    return;
  const u32 window = Window(CHAT_STATE_FULL);
  EXPECT_EQ(GmChatGetState(window), CHAT_STATE_FULL);
  ExpectFrame(window, "chat_full");
}

TEST_F(ChatGoldenTest, Typing) {
  if (IsSkipped())
    return;
  const u32 window = Window(CHAT_STATE_TYPING);
  EXPECT_EQ(GmChatGetState(window), CHAT_STATE_TYPING);
  CtlEditSetText(FrameGetChild(window, GM_CHAT_CHILD_MESSAGE), u"On my way");
  ExpectFrame(window, "chat_typing");
}

// What is typed on the guild tab shows in the guild's colour.
TEST_F(ChatGoldenTest, TypingOnTheGuildTab) {
  if (IsSkipped())
    return;
  const u32 window = Window(CHAT_STATE_TYPING, 1);
  EXPECT_EQ(GmChatGetTab(window), 1u);
  CtlEditSetText(FrameGetChild(window, GM_CHAT_CHILD_MESSAGE), u"On my way");
  ExpectFrame(window, "chat_typing_guild");
}

}  // namespace gmchat_golden
