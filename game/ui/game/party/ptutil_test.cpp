// The party windows' shared helpers against the real party, mission and
// frame modules: counts, the search type order, hero keys, the reading of
// party message payloads, entry styles and the map tests.
#include "game/ui/game/party/ptutil.h"

#include <gtest/gtest.h>

#include <memory>

#include "base/rtl/propctx.h"
#include "engine/frame/frame.h"
#include "game/const/consttest_util.h"
#include "game/mission/missioncli.h"
#include "game/mission/missionint.h"
#include "game/party/cli/partyint.h"
#include "game/uimsg/uimsg.h"

namespace {

// Missions by type and flags; 40 asks for parties of six.
const char* const kMissions =
    "row\ttype\tflags\tpartySize\n"
    "10\t0\t0\t4\n"
    "11\t2\t0\t4\n"
    "12\t4\t0\t8\n"
    "13\t15\t0\t8\n"
    "14\t15\t0x1000000\t8\n"
    "15\t1\t0x80000\t4\n"
    "16\t3\t0\t4\n"
    "17\t10\t0\t4\n"
    "18\t14\t0\t4\n"
    "40\t0\t0\t6\n";

class PtUtilTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_context = PropContextCreate(PROP_FLAG_INTERACTIVE);
    PropContextSet(m_context);
    ConstTablesReset();
    ConstTestLoad("mission", kMissions);
  }
  void TearDown() override {
    IPartyState()->own = nullptr;
    ConstTablesReset();
    PropContextSet(nullptr);
    PropContextDestroy(m_context);
  }
  static void EnterMap(u32 mission, u32 kind) {
    MissionState* state = IMissionGetState();
    state->mission = mission;
    state->mapKind = kind;
  }
  // An own party of `players` players, `heroes` heroes, `henchmen`
  // henchmen and an extra member counter.
  PartyRec* OwnParty(u32 players, u32 heroes, u32 henchmen, u32 extra) {
    m_own = std::make_unique<PartyRec>();
    for (u32 i = 0; i < players; ++i)
      m_own->players.push_back({100 + i, 0, 0});
    for (u32 i = 0; i < heroes; ++i)
      m_own->heroes.push_back({200 + i, 100, 1 + i, {}, 0});
    for (u32 i = 0; i < henchmen; ++i) {
      PartyHenchman h{};
      h.agentId = 300 + i;
      m_own->henchmen.push_back(h);
    }
    m_own->extra = extra;
    IPartyState()->own = m_own.get();
    return m_own.get();
  }

  PropContext* m_context = nullptr;
  std::unique_ptr<PartyRec> m_own;
};

TEST_F(PtUtilTest, CountsAddPlayersHeroesHenchmenAndTheSizeCounter) {
  EXPECT_EQ(PtPartyCount(0), 0u) << "no party";
  OwnParty(2, 1, 3, 1);
  EXPECT_EQ(PtPartyCount(0), 7u);
  EXPECT_EQ(PtPartyCountNoHenchmen(0), 4u);
  EXPECT_EQ(PtPartyCount(5), 0u) << "an unknown party counts nothing";
}

TEST_F(PtUtilTest, TheMissionPartySizeComesFromTheCurrentRecord) {
  EnterMap(40, MISSION_MAP_OUTPOST);
  EXPECT_EQ(PtMissionPartySize(), 6u);
  EnterMap(12, MISSION_MAP_OUTPOST);
  EXPECT_EQ(PtMissionPartySize(), 8u);
}

TEST_F(PtUtilTest, SearchTypesFollowTheDisplayOrder) {
  struct Case {
    u32 type;
    s32 index;
    u32 text;
  };
  const Case cases[] = {
      {1, 0, 57784}, {2, 1, 57785}, {0, 2, 57782}, {4, 3, 57833}, {3, 4, 57786},
      {5, -1, 100298}, {0xFFFFFFFF, -1, 100298},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    EXPECT_EQ(PtSearchTypeIndex(c.type), c.index);
    EXPECT_EQ(PtSearchTypeText(c.type), c.text);
    if (c.index >= 0) {
      EXPECT_EQ(PtSearchTypeByIndex(u32(c.index)), c.type);
    }
  }
  EXPECT_EQ(PtSearchTypeByIndex(5), PT_SEARCH_TYPE_END);
  EXPECT_EQ(PtSearchTypeByIndex(1000), PT_SEARCH_TYPE_END);
}

TEST_F(PtUtilTest, HeroKeysSplitBackIntoTheirIds) {
  struct Case {
    u32 player, hero;
  };
  const Case cases[] = {{0, 0}, {1, 2}, {0xFFFE, 0xFFFE}, {0x1234, 1}, {7, 0xABCD}};
  for (const Case& c : cases) {
    const u32 key = PtHeroKey(c.player, c.hero);
    u32 player = 0, hero = 0;
    PtHeroKeySplit(key, &player, &hero);
    EXPECT_EQ(player, c.player);
    EXPECT_EQ(hero, c.hero);
    PtHeroKeySplit(key, nullptr, &hero);
    EXPECT_EQ(hero, c.hero) << "the player output may be left out";
  }
  EXPECT_EQ(PtHeroKey(2, 3), 0x20003u);
  // Ids from the server are checked before a key is made.
  EXPECT_FALSE(PtHeroKeyIdsValid(0xFFFF, 1));
  EXPECT_FALSE(PtHeroKeyIdsValid(1, 0xFFFF));
  EXPECT_FALSE(PtHeroKeyIdsValid(0x10000, 1));
  EXPECT_TRUE(PtHeroKeyIdsValid(0xFFFE, 0xFFFE));
}

TEST_F(PtUtilTest, PartyMessagesAreTheRosterChanges) {
  const u32 changes[] = {UI_MSG_PARTY_HENCHMAN_ADD, UI_MSG_PARTY_HENCHMAN_REMOVE,
                         UI_MSG_PARTY_HENCHMEN_CLEAR, UI_MSG_PARTY_HERO_ADD,
                         UI_MSG_PARTY_HERO_REMOVE,  UI_MSG_PARTY_PLAYER_ADD,
                         UI_MSG_PARTY_PLAYER_REMOVE, UI_MSG_PARTY_EXTRA_MEMBERS};
  for (const u32 id : changes)
    EXPECT_TRUE(PtIsPartyMessage(id)) << std::hex << id;
  const u32 others[] = {UI_MSG_PARTY_MINION_ADD, UI_MSG_PARTY_OWN_PARTY, UI_MSG_PARTY_ERROR,
                        UI_MSG_PARTY_PLAYER_READY, 0};
  for (const u32 id : others)
    EXPECT_FALSE(PtIsPartyMessage(id)) << std::hex << id;
}

TEST_F(PtUtilTest, PayloadsAreReadForTheirOwnPartyOnly) {
  // A remove message's words: the party, the member, the owner.
  const u32 words[3] = {4, 0x12345678, 9};
  for (u32 i = 0; i < 3; ++i)
    EXPECT_EQ(PtMsgWord(words, i), words[i]) << "word " << i;

  const u32 member = 77;
  struct Case {
    const char* what;
    u32 party;
    const void* record;
    u32 asked;
    bool found;
  };
  const Case cases[] = {
      {"the asked party's record", 3, &member, 3, true},
      {"the own party, id 0", 0, &member, 0, true},
      {"another party's record", 3, &member, 5, false},
      {"a message without a record", 3, nullptr, 3, false},
  };
  for (const Case& c : cases) {
    const UiMsgPartyRecord msg{c.party, c.record};
    EXPECT_EQ(PtPartyRecordFor(&msg, c.asked), c.found ? &member : nullptr) << c.what;
  }
  EXPECT_EQ(PtPartyRecordFor(nullptr, 0), nullptr) << "no message";
}

TEST_F(PtUtilTest, MapTestsFollowTheTypeTheFlagsAndTheMapKind) {
  struct Case {
    const char* what;
    u32 mission, kind;
    bool formation, queue, enter;
  };
  const Case cases[] = {
      {"type 0 outpost", 10, MISSION_MAP_OUTPOST, true, false, true},
      {"type 2 has no enter button", 11, MISSION_MAP_OUTPOST, true, false, false},
      {"type 4 outpost queues", 12, MISSION_MAP_OUTPOST, true, true, true},
      {"type 4 game map does not queue", 12, MISSION_MAP_GAME, true, false, true},
      {"type 15 queues", 13, MISSION_MAP_OUTPOST, true, true, true},
      {"type 15 with flag 0x1000000: no enter button", 14, MISSION_MAP_OUTPOST, true, true,
       false},
      {"flag 0x80000: no formation", 15, MISSION_MAP_OUTPOST, false, false, true},
      {"type 3", 16, MISSION_MAP_OUTPOST, true, false, false},
      {"type 10", 17, MISSION_MAP_OUTPOST, true, false, false},
      {"type 14", 18, MISSION_MAP_OUTPOST, true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EnterMap(c.mission, c.kind);
    EXPECT_EQ(PtMapIsFormation(), c.formation);
    EXPECT_EQ(PtMapIsQueueOutpost(), c.queue);
    EXPECT_EQ(PtMapHasEnterButton(), c.enter);
  }
}

TEST_F(PtUtilTest, LeaderNameIsEmptyWithoutPlayers) {
  EXPECT_EQ(PtLeaderName(0), u"");
  OwnParty(0, 1, 1, 0);
  EXPECT_EQ(PtLeaderName(0), u"");
}

}  // namespace
