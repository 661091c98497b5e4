// The comm client over a real channel-0 connection: typed texts go out as
// row 98 (cut to 137 characters), the ring keeps the last sixteen whole,
// row 261 forwards a slot's text; chat lines reach the interface.
#include "game/comm/commcli.h"

#include <string>

#include "base/rtl/propctx.h"
#include "engine/frame/frame.h"
#include "engine/text/text.h"
#include "game/comm/commint.h"
#include "game/uimsg/uimsg.h"
#include "net/gamemsg/commmsg.h"
#include "net/gamemsg/gamemsgtest_util.h"
#include "tools/testing/qvtest.h"

namespace {

std::vector<std::u16string> s_forwarded;
std::vector<std::pair<u32, std::u16string>> s_lines;
MsgConn* s_conn = nullptr;

u32 LineProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  if (hdr->msgId == UI_MSG_CHAT_TEXT) {
    const auto* m = static_cast<const UiMsgChatText*>(msg);
    s_lines.emplace_back(m->commType, m->text);
    return 0;
  }
  return FrameCallBaseProc(hdr, msg, param);
}

class CommCliTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_context = PropContextCreate(PROP_FLAG_INTERACTIVE);
    PropContextSet(m_context);
    FrameInitialize(640, 480);
    FrameRegisterMessage(FrameCreate(0, 0, 0, &LineProc, nullptr, nullptr), UI_MSG_CHAT_TEXT);
    GameMsgTest::RegisterGameConnRows();
    CommCliInitialize();
    CommCliReset();
    m_link.Open();
    s_conn = m_link.Conn();
    s_forwarded.clear();
    s_lines.clear();
    ICommSetSendProcs([] { return s_conn; },
                      [](const char16_t* text) -> s32 {
                        s_forwarded.push_back(text);
                        return 0;
                      });
  }
  void TearDown() override {
    ICommSetSendProcs(nullptr, nullptr);
    m_link.Close();
    CommCliReset();
    MsgChannelUnregister(GAMEMSG_CHANNEL, 0);
    FrameShutdown();
    PropContextSet(nullptr);
    PropContextDestroy(m_context);
  }
  PropContext* m_context = nullptr;
  GameMsgTest::Link m_link{CommMsgRows()};
};

std::vector<u32> Row98(u32 target, const std::u16string& text) {
  CommMsgChat m{};
  m.id = COMMMSG_SEND_CHAT;
  m.target = target;
  for (size_t i = 0; i < text.size() && i < COMM_SEND_CHARS; ++i)
    m.text[i] = text[i];
  std::vector<u32> words(sizeof(m) / 4);
  std::memcpy(words.data(), &m, sizeof(m));
  return words;
}

TEST_F(CommCliTest, LongTextGoesOutCutAndIsKeptWhole) {
  const std::u16string text(200, u'x');
  CommCliSendChat(text.c_str(), 7);
  EXPECT_EQ(m_link.Sent(), (std::vector<std::vector<u32>>{Row98(7, std::u16string(137, u'x'))}));
  EXPECT_EQ(std::u16string(CommCliGetSentText(0)), text);
}

TEST_F(CommCliTest, SeventeenthTextOverwritesSlotZeroAndIsForwarded) {
  for (u32 i = 0; i < 17; ++i)
    CommCliSendChat((u"line " + std::u16string(1, char16_t(u'a' + i))).c_str(), 0);
  m_link.Sent();
  ASSERT_EQ(m_link.Send(GameMsgWord{COMMMSG_FORWARD, 0}), 1);
  ASSERT_EQ(m_link.Send(GameMsgWord{COMMMSG_FORWARD, 16}), 1);
  ASSERT_EQ(m_link.Send(GameMsgWord{COMMMSG_FORWARD, 0xFFFFFFFF}), 1);
  EXPECT_EQ(s_forwarded, (std::vector<std::u16string>{u"line q"}));
  CommCliReset();
  ASSERT_EQ(m_link.Send(GameMsgWord{COMMMSG_FORWARD, 0}), 1);  // an empty slot
  EXPECT_EQ(s_forwarded.size(), 1u);
}

TEST_F(CommCliTest, PostedLinesReachTheInterface) {
  const std::u16string coded = TextEncode(17);
  CommCliPostText(COMM_TYPE_NOTICE, coded.c_str());
  ASSERT_EQ(s_lines.size(), 1u);
  EXPECT_EQ(s_lines[0].first, COMM_TYPE_NOTICE);
  EXPECT_EQ(s_lines[0].second, coded);
  // A player id the character client cannot name becomes an empty literal,
  // so the line decodes without the client that sent it.
  const std::u16string withId = TextEncodeParams(17, TEXT_PARAM_ID1, 77u, TEXT_PARAM_NUM1, 3u);
  CommCliPostText(COMM_TYPE_NOTICE, withId.c_str());
  ASSERT_EQ(s_lines.size(), 2u);
  EXPECT_EQ(s_lines[1].second, (std::u16string{char16_t(WORD_VALUE_BASE + 17),
                                               char16_t(WORD_VALUE_BASE + TEXT_PARAM_STR1),
                                               TERM_INTERMEDIATE,
                                               char16_t(WORD_VALUE_BASE + TEXT_PARAM_NUM1),
                                               char16_t(WORD_VALUE_BASE + 3)}));
  const char16_t invalid[] = {CONCAT_LITERAL, 0};  // a join with nothing after it
  EXPECT_ASSERT(CommCliPostText(0, invalid), "TextValidateCoded(codedText)");
}

TEST_F(CommCliTest, NoticeCodes) {
  const std::pair<u32, u32> cases[] = {{2, 1646}, {118, 1646}, {23, 501},  {123, 1294},
                                       {117, 1919}, {65, 1924}, {0, 0},    {124, 0}};
  for (const auto& [code, text] : cases)
    EXPECT_EQ(CommCliChannelTextId(code), text) << code;
}

}  // namespace
