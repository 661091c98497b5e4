// The chat edit line's state: the history of sent lines and its marker,
// the whisper partners, the names offered for completion.
#include "game/chat/chatedit.h"

#include "base/rtl/propctx.h"
#include "engine/frame/frame.h"
#include "engine/text/text.h"
#include "game/char/charint.h"
#include "game/friend/friend.h"
#include "game/party/cli/partycli.h"
#include "game/party/cli/partyint.h"
#include "game/uimsg/uimsg.h"
#include "net/gamemsg/partymsg.h"
#include "tools/testing/qvtest.h"

namespace {

u32 s_setChanges = 0;

u32 Proc(const FrameMsgHeader* hdr, void* msg, void* param) {
  if (hdr->msgId == UI_MSG_CHAT_NAME_SET_CHANGED) {
    ++s_setChanges;
    return 0;
  }
  return FrameCallBaseProc(hdr, msg, param);
}

class ChatEditTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_context = PropContextCreate(PROP_FLAG_INTERACTIVE);
    PropContextSet(m_context);
    FrameInitialize(640, 480);
    FrameRegisterMessage(FrameCreate(0, 0, 0, &Proc, nullptr, nullptr),
                         UI_MSG_CHAT_NAME_SET_CHANGED);
    FriendShutdown();
    ChatEditStart();
    ChatEditEnable();
    s_setChanges = 0;
  }
  void TearDown() override {
    ChatEditDisable();
    ChatEditStop();
    FriendShutdown();
    FrameShutdown();
    PropContextSet(nullptr);
    PropContextDestroy(m_context);
  }
  static std::u16string S(const char16_t* text) { return text ? text : u"(null)"; }
  PropContext* m_context = nullptr;
};

TEST_F(ChatEditTest, HistorySteps) {
  for (const char16_t* line : {u"a", u"b", u"c"})
    ChatEditHistoryAdd(line);
  EXPECT_EQ(S(ChatEditHistoryOlder()), u"c");
  EXPECT_EQ(S(ChatEditHistoryOlder()), u"b");
  EXPECT_EQ(S(ChatEditHistoryOlder()), u"a");
  EXPECT_EQ(S(ChatEditHistoryOlder()), u"a");
  EXPECT_EQ(S(ChatEditHistoryNewer()), u"b");
  ChatEditHistoryReset();
  EXPECT_EQ(S(ChatEditHistoryNewer()), u"(null)");
}

TEST_F(ChatEditTest, SameLineAfterOneStepBackIsNotStoredAgain) {
  ChatEditHistoryAdd(u"hi");
  EXPECT_EQ(S(ChatEditHistoryOlder()), u"hi");
  EXPECT_EQ(S(ChatEditHistoryNewer()), u"(null)");
  ChatEditHistoryAdd(u"hi");  // the line before the marker: nothing
  ChatEditHistoryReset();
  ChatEditHistoryAdd(u"hi");  // stored again
  EXPECT_EQ(S(ChatEditHistoryOlder()), u"hi");
  EXPECT_EQ(S(ChatEditHistoryOlder()), u"hi");
  EXPECT_EQ(S(ChatEditHistoryOlder()), u"hi");
}

TEST_F(ChatEditTest, HistoryKeepsFiftyLines) {
  for (u32 i = 0; i < 51; ++i)
    ChatEditHistoryAdd((u"line" + std::u16string(1, char16_t(0x100 + i))).c_str());
  const char16_t* oldest = nullptr;
  for (u32 i = 0; i < 60; ++i)
    oldest = ChatEditHistoryOlder();
  EXPECT_EQ(S(oldest), u"line" + std::u16string(1, char16_t(0x101)));
}

TEST_F(ChatEditTest, WhisperPartnersAndTheNameSet) {
  for (u32 i = 0; i < 9; ++i)
    ChatEditAddWhisperName((u"P" + std::u16string(1, char16_t(u'0' + i))).c_str());
  ChatEditAddWhisperName(u"P3");
  EXPECT_EQ(S(ChatEditGetLastWhisper()), u"P3");
  // Names equal on their first 19 characters are one partner.
  ChatEditAddWhisperName(u"ABCDEFGHIJKLMNOPQRSone");
  ChatEditAddWhisperName(u"ABCDEFGHIJKLMNOPQRStwo");
  std::vector<char16_t> set;
  ChatEditGetNameSet(&set);
  u32 names = 0;
  for (char16_t w : set)
    names += w == 0;
  EXPECT_EQ(names, 8u);
  const u32 changes = s_setChanges;
  ChatEditReset();
  EXPECT_EQ(s_setChanges, changes);  // nothing changed: no broadcast
  FriendAdd(u"Me", u"Online", 3);  // a local entry is online (status 1)
  ChatEditReset();
  EXPECT_EQ(s_setChanges, changes + 1);
}

// The names offered from the own party: the other players flagged 1, by
// their second name, as the server sends players (names kept as received,
// and as coded text).
TEST_F(ChatEditTest, PartyPlayersFlaggedOneJoinTheNameSet) {
  struct Player {
    u32 id;
    const char16_t* second;
  };
  for (const Player& p : {Player{1, u"Ayla Storm"}, Player{2, u"Brin Vale"},
                          Player{3, u"Cass Moor"}, Player{4, u""}}) {
    CharPlayer& player = ICharGetState()->players[p.id];
    player.secondName = p.second;
    player.codedSecond =
        p.second[0] ? TextEncodeParams(8, TEXT_PARAM_STR1, TextLiteral(p.second).c_str()) : u"";
  }
  PartyCliReset();
  struct Row {
    u32 player, flags;
  };
  auto rx = [](const auto& row) { IPartyMsgDispatch(&row, nullptr); };
  rx(GameMsgWord{PARTYMSG_BUILD_BEGIN, 7});
  // 1 is the local player, 3 is not flagged, 4 has no second name.
  for (const Row& r : {Row{1, 1}, Row{2, 1}, Row{3, 0}, Row{4, 1}}) {
    rx(GameMsgThreeWords{PARTYMSG_PLAYER_ADD, 7, r.player, r.flags});
  }
  rx(GameMsgWord{PARTYMSG_BUILD_END, 7});
  rx(GameMsgTwoWords{PARTYMSG_OWN_PARTY, 7, 1});
  ASSERT_EQ(PartyCliGetPlayerCount(0), 4u);
  ChatEditSetLocalPlayerProc([]() -> u32 { return 1; });
  ChatEditReset();
  ChatEditSetLocalPlayerProc(nullptr);
  std::vector<char16_t> set;
  ChatEditGetNameSet(&set);
  const std::u16string expected =
      TextEncodeParams(8, TEXT_PARAM_STR1, TextLiteral(u"Brin Vale").c_str());
  EXPECT_EQ(std::u16string(set.begin(), set.end()), expected + char16_t(0));
  PartyCliReset();
  ICharGetState()->players.clear();
}

}  // namespace
