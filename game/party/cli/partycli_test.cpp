// The party client over a real channel-0 connection: parties built by the
// server's rows, the gates of the requests with their refusals, the travel
// state and the membership lock, the search list, hostile rows.
#include "game/party/cli/partycli.h"

#include <string>

#include "base/rtl/propctx.h"
#include "engine/frame/frame.h"
#include "engine/text/text.h"
#include "game/comm/commcli.h"
#include "game/party/cli/partyint.h"
#include "game/uimsg/uimsg.h"
#include "net/gamemsg/gamemsgtest_util.h"
#include "net/gamemsg/partymsg.h"
#include "tools/testing/qvtest.h"

namespace {

using Log = std::vector<std::vector<u32>>;

Log s_ui;
std::vector<std::u16string> s_texts;  // the coded texts of code payloads
MsgConn* s_conn = nullptr;

u32 Proc(const FrameMsgHeader* hdr, void* msg, void* param) {
  const u32 id = hdr->msgId;
  if (id < UI_MSG_PARTY_OWN_PARTY || id > UI_MSG_PARTY_MESSAGE_BOX)
    return FrameCallBaseProc(hdr, msg, param);
  std::vector<u32> row{id};
  switch (id) {
    case UI_MSG_PARTY_ERROR:
    case UI_MSG_PARTY_BATTLE_REFUSED:
    case UI_MSG_PARTY_CANCEL_REFUSED:
    case UI_MSG_PARTY_MESSAGE_BOX: {
      const auto* m = static_cast<const UiMsgPartyCode*>(msg);
      row.push_back(m->code);
      s_texts.push_back(m->text ? m->text : u"");
      break;
    }
    case UI_MSG_PARTY_TRAVEL_REFUSED: {
      const auto* m = static_cast<const UiMsgPartyTravelRefused*>(msg);
      row.push_back(m->code);
      row.push_back(m->notice);
      s_texts.push_back(m->text ? m->text : u"");
      break;
    }
    case UI_MSG_PARTY_PLAYER_ADD:
    case UI_MSG_PARTY_PLAYER_READY: {
      const auto* m = static_cast<const UiMsgPartyRecord*>(msg);
      row.push_back(m->party);
      row.push_back(static_cast<const PartyPlayer*>(m->record)->player);
      break;
    }
    case UI_MSG_PARTY_OWN_PARTY:
    case UI_MSG_PARTY_INVITE_REMOVE:
    case UI_MSG_PARTY_EXTRA_MEMBERS:
    case UI_MSG_PARTY_PLAYER_REMOVE: {
      u32 w[2];
      std::memcpy(w, msg, 8);
      row.insert(row.end(), w, w + 2);
      break;
    }
    case UI_MSG_PARTY_LOCKED:
    case UI_MSG_PARTY_MEMBERSHIP_LOCK:
    case UI_MSG_PARTY_TRAVEL:
    case UI_MSG_PARTY_INVITE_IN_ADD: {
      u32 w;
      std::memcpy(&w, msg, 4);
      row.push_back(w);
      break;
    }
    default: break;
  }
  s_ui.push_back(row);
  return 0;
}

class PartyCliTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_context = PropContextCreate(PROP_FLAG_INTERACTIVE);
    PropContextSet(m_context);
    FrameInitialize(640, 480);
    const u32 frame = FrameCreate(0, 0, 0, &Proc, nullptr, nullptr);
    for (u32 id = UI_MSG_PARTY_OWN_PARTY; id <= UI_MSG_PARTY_MESSAGE_BOX; ++id)
      FrameRegisterMessage(frame, id);
    GameMsgTest::RegisterGameConnRows();
    PartyCliInitialize();
    PartyCliReset();
    m_link.Open();
    s_conn = m_link.Conn();
    IPartySetConnProc([] { return s_conn; });
    s_ui.clear();
    s_texts.clear();
  }
  void TearDown() override {
    IPartySetConnProc(nullptr);
    m_link.Close();
    PartyCliReset();
    MsgChannelUnregister(GAMEMSG_CHANNEL, 0);
    FrameShutdown();
    PropContextSet(nullptr);
    PropContextDestroy(m_context);
  }
  template <typename T>
  void Rx(const T& m) {
    ASSERT_EQ(m_link.Send(m), 1);
  }
  // The own party 7 with players 1 and 2, the player leading.
  void OwnParty(bool leader = true) {
    Rx(GameMsgWord{PARTYMSG_BUILD_BEGIN, 7});
    Rx(GameMsgThreeWords{PARTYMSG_PLAYER_ADD, 7, 1, 2});
    Rx(GameMsgThreeWords{PARTYMSG_PLAYER_ADD, 7, 2, 0});
    Rx(GameMsgWord{PARTYMSG_BUILD_END, 7});
    Rx(GameMsgTwoWords{PARTYMSG_OWN_PARTY, 7, leader ? 1u : 0u});
    s_ui.clear();
  }
  void Travel(u32 state) {
    PartyMsgText m{};
    m.id = PARTYMSG_TRAVEL;
    m.value = state;
    Rx(m);
  }
  PropContext* m_context = nullptr;
  GameMsgTest::Link m_link{PartyMsgRows()};
};

TEST_F(PartyCliTest, BuiltPartyBecomesTheOwnParty) {
  Rx(GameMsgWord{PARTYMSG_BUILD_BEGIN, 7});
  Rx(GameMsgThreeWords{PARTYMSG_PLAYER_ADD, 7, 1, 3});
  Rx(PartyMsgHero{PARTYMSG_HERO_ADD, 7, 1, 40, 5, 0});
  Rx(PartyMsgHero{PARTYMSG_HERO_ADD, 7, 9, 41, 6, 0});  // its owner is no player
  Rx(GameMsgWord{PARTYMSG_BUILD_END, 7});
  EXPECT_TRUE(s_ui.empty());  // the building party announces nothing
  Rx(GameMsgTwoWords{PARTYMSG_OWN_PARTY, 7, 1});
  EXPECT_EQ(s_ui, (Log{{UI_MSG_PARTY_OWN_PARTY, 7, 1}, {UI_MSG_PARTY_LEADER}}));
  EXPECT_EQ(PartyCliGetOwnPartyId(), 7u);
  EXPECT_EQ(PartyCliGetPlayer(0, 0), PartyCliGetPlayer(7, 0));
  EXPECT_EQ(PartyCliGetPlayer(0, 0)->flags, 3u);
  EXPECT_EQ(PartyCliGetHeroCount(0), 2u);
  ASSERT_NE(PartyCliFindAgentMember(0, 40), nullptr);
  EXPECT_EQ(PartyCliFindAgentMember(0, 40)->position, 1u);
  EXPECT_EQ(PartyCliFindAgentMember(0, 41), nullptr);
  EXPECT_EQ(PartyCliGetPlayer(900, 0), nullptr);
  // The own party's rows carry 0 for it.
  s_ui.clear();
  Rx(GameMsgThreeWords{PARTYMSG_PLAYER_ADD, 7, 2, 0});
  Rx(GameMsgThreeWords{PARTYMSG_PLAYER_READY, 7, 2, 1});
  EXPECT_EQ(s_ui, (Log{{UI_MSG_PARTY_PLAYER_ADD, 0, 2}, {UI_MSG_PARTY_PLAYER_READY, 0, 2}}));
  EXPECT_TRUE(PartyCliIsPlayerReady(0, 2));
  EXPECT_TRUE(PartyCliIsPlayerReady(900, 2));
}

TEST_F(PartyCliTest, GatesRefuseWithTheirCodes) {
  OwnParty(false);
  PartyCliBattleStart();  // not the leader
  EXPECT_FALSE(PartyCliHasPendingJoin());
  Rx(GameMsgWord{PARTYMSG_LEADER, 1});
  PartyCliBattleStart();  // sent, now pending
  EXPECT_TRUE(PartyCliHasPendingJoin());
  PartyCliBattleStart();  // pending: code 2, which shows text 2599
  PartyCliJoinBattle(0, u"");
  EXPECT_EQ(s_ui, (Log{{UI_MSG_PARTY_ERROR, 55},
                       {UI_MSG_PARTY_LEADER},
                       {UI_MSG_PARTY_ERROR, 2},
                       {UI_MSG_PARTY_TRAVEL_REFUSED, 2, 8}}));
  EXPECT_EQ(s_texts[1], std::u16string(TextEncode(2599)));
  EXPECT_EQ(m_link.Sent(), (Log{{PARTYMSG_SEND_BATTLE_START}}));
  // Locked, the start answered: joining slot 0 is still refused with 42.
  Rx(GameMsgEmpty{PARTYMSG_LOCK});
  EXPECT_FALSE(PartyCliHasPendingJoin()) << "answered";
  PartyMsgBattleEntry entry{};
  entry.id = PARTYMSG_BATTLE_ENTRY;
  Rx(entry);
  s_ui.clear();
  PartyCliJoinBattle(0, u"");
  EXPECT_EQ(s_ui, (Log{{UI_MSG_PARTY_TRAVEL_REFUSED, 42, 8}}));
}

TEST_F(PartyCliTest, TravelRequestsAndTheirRows) {
  OwnParty();
  PartyCliTravelTo(PARTY_MAP_NONE, 5, 6);
  Rx(GameMsgWord{PARTYMSG_TRAVEL_RESULT, 80});
  PartyCliTravelTo(12, 5, 6);
  Travel(0);
  PartyCliLeave();
  EXPECT_EQ(m_link.Sent(), (Log{{PARTYMSG_SEND_TRAVEL, 6},
                                {PARTYMSG_SEND_TRAVEL_TO, 12, 5, 6},
                                {PARTYMSG_SEND_LEAVE}}));
}

TEST_F(PartyCliTest, MembershipLockCountsHolders) {
  OwnParty();
  Travel(2);
  Travel(3);
  Rx(GameMsgEmpty{PARTYMSG_LOCK});
  Rx(GameMsgEmpty{PARTYMSG_UNLOCK});
  Travel(0);
  Log locks;
  for (const auto& row : s_ui)
    if (row[0] == UI_MSG_PARTY_MEMBERSHIP_LOCK || row[0] == UI_MSG_PARTY_TRAVEL)
      locks.push_back(row);
  EXPECT_EQ(locks, (Log{{UI_MSG_PARTY_MEMBERSHIP_LOCK, 1},
                        {UI_MSG_PARTY_TRAVEL, 1},
                        {UI_MSG_PARTY_TRAVEL, 0},
                        {UI_MSG_PARTY_MEMBERSHIP_LOCK, 0}}));
  EXPECT_FALSE(PartyCliIsMembershipLocked());
  EXPECT_FALSE(PartyCliIsBusy());
}

TEST_F(PartyCliTest, SearchListRequests) {
  OwnParty();
  PartyMsgSearchEntry e{};
  e.id = PARTYMSG_SEARCH_ENTRY;
  e.entry = 3;
  Rx(e);
  e.entry = 5;
  Rx(e);
  Rx(GameMsgWord{PARTYMSG_SEARCH_OWN, 3});
  Rx(GameMsgTwoWords{PARTYMSG_SEARCH_REQUEST, 5, 3});
  Rx(GameMsgTwoWords{PARTYMSG_SEARCH_REQUEST, 9, 3});  // no entry 9: nothing
  EXPECT_TRUE(PartyCliSearchIsJoinPending(5));
  EXPECT_FALSE(PartyCliSearchIsJoinPending(9));
  Rx(GameMsgThreeWords{PARTYMSG_SEARCH_EF, 5, 0, 0});  // unchanged: nothing
  Rx(GameMsgWord{PARTYMSG_SEARCH_REMOVE, 5});
  EXPECT_FALSE(PartyCliSearchIsJoinPending(5));
  EXPECT_EQ(PartyCliSearchGetEntry(5), nullptr);
  PartyCliSearchPost(1, u"team", 4);  // no entry 4: index 0
  PartyCliSearchRequestJoin(3);
  PartyCliSearchRequestJoin(5);
  const Log sent = m_link.Sent();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].back(), 0u);
  EXPECT_EQ(sent[1], (std::vector<u32>{PARTYMSG_SEND_SEARCH_JOIN, 3}));
}

// Hostile rows: codes and notices beyond their tables, missing parties and
// players; each logged and dropped or shown with the fallback text.
TEST_F(PartyCliTest, HostileRowsAreRefused) {
  OwnParty();
  Rx(GameMsgWord{PARTYMSG_ERROR, 200});
  ASSERT_EQ(s_texts.size(), 1u);
  EXPECT_EQ(s_texts[0], std::u16string(TextEncode(2599)));
  s_ui.clear();
  Rx(GameMsgWord{PARTYMSG_NOTICE_BOX, 9});
  Rx(GameMsgWord{PARTYMSG_TRAVEL_NOTICE, 200});
  Rx(GameMsgTwoWords{PARTYMSG_PLAYER_FLAG1_SET, 900, 1});
  Rx(GameMsgTwoWords{PARTYMSG_PLAYER_FLAG1_SET, 7, 99});
  Rx(GameMsgWord{PARTYMSG_INVITE_IN_ADD, 900});
  Rx(GameMsgWord{PARTYMSG_INVITE_OUT_REMOVE, 7});
  Rx(GameMsgWord{PARTYMSG_BUILD_END, 3});
  Rx(GameMsgWord{PARTYMSG_BATTLE_REMOVE, 30});
  Rx(GameMsgEmpty{PARTYMSG_UNLOCK});  // no holder: the release is ignored
  EXPECT_EQ(s_ui, (Log{{UI_MSG_PARTY_BATTLE_ENTRIES}, {UI_MSG_PARTY_LOCKED, 0}}));
  // The battle array holds at most 20 slots.
  PartyMsgBattleEntry entry{};
  entry.id = PARTYMSG_BATTLE_ENTRY_QUIET;
  for (u32 i = 0; i < 40; ++i) {
    entry.entry = i;
    Rx(entry);
  }
  EXPECT_LE(IPartyState()->battle.size(), size_t(PARTY_BATTLE_SLOTS));
  // Members per party are bounded.
  for (u32 i = 0; i < 100; ++i)
    Rx(GameMsgThreeWords{PARTYMSG_PLAYER_ADD, 7, 100 + i, 0});
  EXPECT_EQ(PartyCliGetPlayerCount(0), PARTY_MEMBERS_MAX);
}

}  // namespace
