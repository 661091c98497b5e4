// The mission client's rows and caches: what each row leaves in the state
// and tells the interface, rows it refuses, the summary codec, and the
// caches on the simulated clock.
#include <gtest/gtest.h>

#include "base/os/exe/time.h"
#include <functional>

#include "game/mission/missiontest_util.h"
#include "game/party/cli/partycli.h"
#include "net/gamemsg/partymsg.h"
#include "net/gamemsg/agentmsg.h"
#include "platform/sys/clock.h"
#include "tools/testing/qvlog.h"

namespace {

using namespace MissionTest;

// ---- the character summary ----

TEST(MissionSummary, DecodeRefusesWhatItCannotRead) {
  CharacterSummary full{};
  full.itemCount = 5;
  std::vector<u8> blob;
  ASSERT_TRUE(MissionCliEncodeCharacterSummary(full, &blob));
  ASSERT_EQ(blob.size(), 62u);
  struct Case {
    const char* what;
    std::vector<u8> bytes;
    bool ok;
  };
  std::vector<u8> version7 = blob;
  version7[0] = 7;
  std::vector<u8> version4 = blob;
  version4[0] = 4;
  std::vector<u8> sixItems = blob;
  sixItems[36] = 6;
  sixItems.insert(sixItems.end(), 5, 0);
  std::vector<u8> oneShort(blob.begin(), blob.end() - 1);
  const Case cases[] = {
      {"0 bytes", {}, false},
      {"1 byte", {6}, false},
      {"version 7", version7, false},
      {"version 4", version4, false},
      {"6 items", sixItems, false},
      {"one byte short", oneShort, false},
      {"header only, no count byte", std::vector<u8>(blob.begin(), blob.begin() + 36), false},
      {"whole", blob, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The bytes sit at the end of a buffer of their own size, so a read
    // past them would be caught by the address sanitizer.
    std::unique_ptr<u8[]> exact(new u8[c.bytes.size() + 1]);
    if (!c.bytes.empty())
      std::memcpy(exact.get(), c.bytes.data(), c.bytes.size());
    CharacterSummary out{};
    EXPECT_EQ(MissionCliDecodeCharacterSummary(u32(c.bytes.size()), exact.get(), &out), c.ok);
  }
}

TEST(MissionSummary, Version6RoundTripsAndVersion5Converts) {
  for (u32 items : {0u, 5u}) {
    SCOPED_TRACE(items);
    CharacterSummary s{};
    s.appearance = 0x12345678;
    s.chapter = 2;
    s.guildHall[0] = 0xA1;
    s.guildHall[3] = 0xD4;
    s.itemCount = items;
    for (u32 i = 0; i < items; ++i) {
      s.itemIds[i] = 100 + i;
      s.itemColors[i] = 200 + i;
      s.itemFlags[i] = i;
    }
    s.level = 17;
    s.mapId = 3;
    s.mapParam = 44;
    s.pvp = 1;
    s.secondary = 6;
    s.flag = 1;
    std::vector<u8> blob;
    ASSERT_TRUE(MissionCliEncodeCharacterSummary(s, &blob));
    EXPECT_EQ(blob.size(), 37u + 5 * items);
    CharacterSummary out{};
    u32 converted = 9;
    ASSERT_TRUE(MissionCliDecodeCharacterSummary(u32(blob.size()), blob.data(), &out, &converted));
    EXPECT_EQ(converted, 0u);
    EXPECT_EQ(std::memcmp(&out, &s, sizeof(s)), 0);

    // The same summary as version 5: no PvP flag, secondary profession or
    // flag byte.
    std::vector<u8> v5(blob.begin(), blob.begin() + 33);
    v5[0] = 5;
    v5.push_back(u8(items));
    v5.insert(v5.end(), blob.begin() + 37, blob.end());
    ASSERT_TRUE(MissionCliDecodeCharacterSummary(u32(v5.size()), v5.data(), &out, &converted));
    EXPECT_EQ(converted, 1u);
    EXPECT_EQ(out.pvp, 0u);
    EXPECT_EQ(out.secondary, 0u);
    EXPECT_EQ(out.flag, 0u);
    EXPECT_EQ(out.level, 17u);
    EXPECT_EQ(out.itemCount, items);
    if (items) {
      EXPECT_EQ(out.itemIds[4], 104u);
    }
  }
  CharacterSummary tooMany{};
  tooMany.itemCount = 6;
  std::vector<u8> blob;
  EXPECT_FALSE(MissionCliEncodeCharacterSummary(tooMany, &blob));
  EXPECT_TRUE(blob.empty());
}

// ---- rows ----

TEST_F(MissionClientTest, ProgressClockHintAndMessages) {
  Enter(1, MISSION_MAP_GAME);
  UiMsgs();
  MissionMsgProgress p{};
  p.id = MISSIONMSG_PROGRESS;
  p.entry = 4;
  p.op = 1;
  p.fraction = 0.25f;
  p.rate = 0.5f;
  p.values[2] = 7;
  Put(p.content, Literal(u"Gates"));
  ASSERT_EQ(Send(p), 1);
  p.fraction = 0.5f;
  ASSERT_EQ(Send(p), 1);
  MissionProgress entry{};
  ASSERT_EQ(MissionCliGetProgress(4, &entry), 1u);
  EXPECT_EQ(entry.fraction, 0.5f);
  EXPECT_EQ(entry.values[2], 7u);
  EXPECT_EQ(std::u16string(entry.content), Literal(u"Gates"));
  EXPECT_EQ(entry.tooltip, nullptr);
  MissionCliAdvanceProgressFades(1.0f);
  MissionCliGetProgress(4, &entry);
  EXPECT_EQ(entry.fade, 0.5f);
  MissionCliAdvanceProgressFades(5.0f);
  MissionCliGetProgress(4, &entry);
  EXPECT_EQ(entry.fade, 1.0f);
  p.op = 0;
  ASSERT_EQ(Send(p), 1);
  ASSERT_EQ(Send(p), 1);  // removing an absent entry says nothing
  EXPECT_EQ(MissionCliGetProgress(4, &entry), 0u);
  EXPECT_EQ(UiIds(), (std::vector<u32>{UI_MSG_MISSION_PROGRESS_ADDED, UI_MSG_MISSION_PROGRESS_CHANGED,
                                       UI_MSG_MISSION_PROGRESS_REMOVED}));

  AgentUpdate(1000 - AgentGetTime());
  ASSERT_EQ(Send(AgentMsgClock{AGENT_CLOCK, 3000}), 1);  // the server's clock is 2000 ahead
  MissionMsgClock clock{};
  clock.id = MISSIONMSG_CLOCK;
  clock.kind = 1;
  clock.durationMs = 60000;
  clock.startTime = 2400;  // 400 on ours
  clock.tooltipFlag = 1;
  Put(clock.text, Literal(u"Time left"));
  ASSERT_EQ(Send(clock), 1);
  u32 ms = 0;
  ASSERT_EQ(MissionCliGetMissionTimer(&ms), 1u);
  EXPECT_EQ(ms, 60000u - 600u);
  clock.kind = 2;
  ASSERT_EQ(Send(clock), 1);
  MissionCliGetMissionTimer(&ms);
  EXPECT_EQ(ms, 600u);
  clock.kind = 0;
  ASSERT_EQ(Send(clock), 1);
  EXPECT_EQ(MissionCliGetMissionTimer(&ms), 0u);
  std::vector<UiMsg> msgs = UiMsgs();
  ASSERT_EQ(msgs.size(), 3u);
  EXPECT_EQ(msgs[0].id, UI_MSG_MISSION_CLOCK_SET);
  EXPECT_EQ(msgs[0].As<UiMsgMissionClock>().tooltip, 1u);
  EXPECT_EQ(msgs[0].text, Literal(u"Time left"));
  EXPECT_EQ(msgs[2].id, UI_MSG_MISSION_CLOCK_CLEARED);

  ASSERT_EQ(Send(MissionMsgScoreTimer{MISSIONMSG_SCORE_TIMER, 2, 5000, 1}), 1);
  AgentUpdate(1500);
  EXPECT_EQ(MissionCliGetScoreTimer(2), 3500u);
  ASSERT_EQ(Send(MissionMsgScoreTimer{MISSIONMSG_SCORE_TIMER, 3, 5000, 0}), 1);
  AgentUpdate(1500);
  EXPECT_EQ(MissionCliGetScoreTimer(3), 6500u);

  MissionMsgHint hint{};
  hint.id = MISSIONMSG_HINT;
  hint.hint = 12;
  hint.pictureFile = 4000;
  hint.ms = 8000;
  hint.kind = 1;
  Put(hint.text, Literal(u"Press the key"));
  ASSERT_EQ(Send(hint), 1);
  MissionMsgMessage box{};
  box.id = MISSIONMSG_MESSAGE;
  Put(box.text, Literal(u"The gate opens"));
  ASSERT_EQ(Send(box), 1);
  msgs = UiMsgs();
  ASSERT_EQ(msgs.size(), 2u);
  const auto h = msgs[0].As<UiMsgHint>();
  EXPECT_EQ(h.hint, 12u);
  EXPECT_EQ(h.pictureFile, 4000u);
  EXPECT_EQ(h.ms, 8000u);
  EXPECT_EQ(h.kind, 1u);
  EXPECT_EQ(msgs[0].text, Literal(u"Press the key"));
  EXPECT_EQ(msgs[1].id, UI_MSG_MESSAGE_BOX);
  EXPECT_EQ(msgs[1].text, Literal(u"The gate opens"));
}

TEST_F(MissionClientTest, ConfigurationAndTeams) {
  EXPECT_EQ(MissionCliConfigGetValue(u"CostumeRefreshFix", 1), 1u);
  MissionMsgConfig config{};
  config.id = MISSIONMSG_CONFIG;
  Put(config.name, u"CostumeRefreshFix");
  config.value = 0;
  ASSERT_EQ(Send(config), 1);
  EXPECT_EQ(MissionCliConfigGetValue(u"CostumeRefreshFix", 1), 0u);
  EXPECT_EQ(MissionCliConfigGetValue(u"Other", 3), 3u);

  Enter(1, MISSION_MAP_GAME);
  MissionMsgTeam team{};
  team.id = MISSIONMSG_TEAM;
  team.party = 3;
  team.token = 0x77;
  team.colour = 2;
  team.flags = 4;
  team.ownerValue = 11;
  team.ownerFlags = 12;
  team.value = 13;
  Put(team.name, Literal(u"Blue"));
  ASSERT_EQ(Send(team), 1);
  team.party = 4;
  team.token = 0x78;
  team.flags = 0;
  Put(team.name, u"");
  ASSERT_EQ(Send(team), 1);
  EXPECT_EQ(MissionCliGetTeamCount(), 2u);
  std::vector<u32> tokens;
  MissionCliEnumTeamTokens(&tokens);
  EXPECT_EQ(tokens, (std::vector<u32>{0x77, 0x78}));
  EXPECT_EQ(MissionCliGetTeamPartyId(0x78), 4u);
  EXPECT_EQ(MissionCliGetTeamPartyId(0x79), 0u);
  EXPECT_EQ(std::u16string(MissionCliGetTeamName(3)), Literal(u"Blue"));
  EXPECT_NE(std::u16string(MissionCliGetTeamName(4)), u"");  // text 3
  EXPECT_EQ(MissionCliGetTeamColor(3), 2u);
  EXPECT_EQ(MissionCliGetTeamValue(3), 13u);
  EXPECT_EQ(MissionCliGetTeamOwnerValue(3), 11u);
  EXPECT_EQ(MissionCliGetTeamOwnerFlags(3), 12u);
  ASSERT_NE(MissionCliGetTeamGuildInfo(3), nullptr);
  EXPECT_EQ(MissionCliGetTeamGuildInfo(3)->ownerValue, 11u);
  EXPECT_EQ(MissionCliGetTeamGuildInfo(4), nullptr);  // no guild
}

TEST_F(MissionClientTest, RefusedRowsAreLoggedAndChangeNothing) {
  Enter(0, MISSION_MAP_OUTPOST);
  UiMsgs();
  struct Case {
    const char* what;
    void (*row)(MissionClientTest* t);
  };
  const Case cases[] = {
      {"mission past the table",
       [](MissionClientTest* t) {
         MissionMsgMapEnter m{};
         m.id = MISSIONMSG_MAP_ENTER;
         m.proto = QV_GAME_PROTO;
         m.mission = MISSION_NONE;
         ASSERT_EQ(t->Send(m), 1);
       }},
      {"map kind 2",
       [](MissionClientTest* t) {
         MissionMsgMapEnter m{};
         m.id = MISSIONMSG_MAP_ENTER;
         m.proto = QV_GAME_PROTO;
         m.mapKind = 2;
         ASSERT_EQ(t->Send(m), 1);
       }},
      {"progress entry 32",
       [](MissionClientTest* t) {
         MissionMsgProgress p{};
         p.id = MISSIONMSG_PROGRESS;
         p.entry = 32;
         p.op = 1;
         ASSERT_EQ(t->Send(p), 1);
       }},
      {"clock kind 3",
       [](MissionClientTest* t) {
         MissionMsgClock c{};
         c.id = MISSIONMSG_CLOCK;
         c.kind = 3;
         ASSERT_EQ(t->Send(c), 1);
       }},
      {"score box 6",
       [](MissionClientTest* t) {
         ASSERT_EQ(t->Send(MissionMsgScoreTimer{MISSIONMSG_SCORE_TIMER, 6, 1, 1}), 1);
       }},
      {"configuration name with a control character",
       [](MissionClientTest* t) {
         MissionMsgConfig c{};
         c.id = MISSIONMSG_CONFIG;
         Put(c.name, u"Msg\x0001");
         ASSERT_EQ(t->Send(c), 1);
       }},
      {"round of an unknown tournament",
       [](MissionClientTest* t) {
         MissionMsgTournamentRound r{};
         r.id = MISSIONMSG_TOURNAMENT_ROUND;
         r.tournament = 5;
         ASSERT_EQ(t->Send(r), 1);
       }},
      {"a load before any entry",
       [](MissionClientTest* t) {
         MissionCliLeaveMap();
         t->Load();
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QvLogCapture log;
    c.row(this);
    EXPECT_EQ(log.Take().size(), 1u);
    EXPECT_TRUE(UiMsgs().empty());
  }
  EXPECT_EQ(MissionCliGetMissionId(), MISSION_NONE);  // left by the last case only

  // Nothing the server sends grows without a bound.
  Enter(1, MISSION_MAP_GAME);
  for (u32 i = 0; i < MISSION_CONFIG_VALUES + 10; ++i) {
    MissionMsgConfig c{};
    c.id = MISSIONMSG_CONFIG;
    const std::string name = "Name" + std::to_string(i);
    Put(c.name, std::u16string(name.begin(), name.end()));
    ASSERT_EQ(Send(c), 1);
  }
  EXPECT_EQ(MissionCliConfigGetValue(u"Name63", 9), 0u);
  EXPECT_EQ(MissionCliConfigGetValue(u"Name64", 9), 9u);
  for (u32 i = 0; i < MISSION_TEAMS_MAX + 10; ++i) {
    MissionMsgTeam team{};
    team.id = MISSIONMSG_TEAM;
    team.party = 100 + i;
    ASSERT_EQ(Send(team), 1);
  }
  EXPECT_EQ(MissionCliGetTeamCount(), MISSION_TEAMS_MAX);
  for (u32 i = 0; i < MISSION_TOURNAMENTS_MAX + 10; ++i) {
    MissionMsgTournament t{};
    t.id = MISSIONMSG_TOURNAMENT;
    t.tournament = i;
    ASSERT_EQ(Send(t), 1);
  }
  EXPECT_EQ(MissionCliGetTournamentCount(), MISSION_TOURNAMENTS_MAX);
}

// ---- caches on the simulated clock ----

class MissionCacheTest : public MissionClientTest {
 public:
  void SetUp() override {
    SysClockSimulate(0x12345678);
    ExeTimeResetOffset();
    MissionClientTest::SetUp();
  }
  void TearDown() override {
    MissionClientTest::TearDown();
    SysClockUseReal();
  }
  std::vector<u32> SentIds() {
    std::vector<u32> ids;
    for (const Sent& s : Received())
      ids.push_back(s.id);
    return ids;
  }
};

TEST_F(MissionCacheTest, ObserveListIsAskedForAfter15000Ms) {
  MissionCliObserveRefreshGames();
  EXPECT_EQ(SentIds(), std::vector<u32>{MISSIONMSG_SEND_OBSERVE_LIST_REQ});
  MissionMsgObserveList list{};
  list.id = MISSIONMSG_OBSERVE_LIST;
  list.count = 2;
  list.game[0].key = 70;
  list.game[0].mission = 1;
  list.game[0].teamKind = 2;
  Put(list.game[0].team[1].name, Literal(u"Red"));
  list.game[1].key = 71;
  ASSERT_EQ(Send(list), 1);
  EXPECT_EQ(UiIds(), std::vector<u32>{UI_MSG_OBSERVE_GAMES_CHANGED});
  ASSERT_EQ(MissionCliObserveGetGameCount(), 2u);
  const ObservableGame* game = MissionCliObserveFindGame(70);
  ASSERT_NE(game, nullptr);
  EXPECT_EQ(game->teamKind, 2u);
  EXPECT_EQ(std::u16string(game->team[1].name), Literal(u"Red"));
  EXPECT_EQ(MissionCliObserveGetGame(1)->key, 71u);
  EXPECT_EQ(MissionCliObserveGetGame(2), nullptr);

  SysClockAdvance(14999);
  MissionCliObserveRefreshGames();
  EXPECT_TRUE(SentIds().empty());
  EXPECT_EQ(UiIds(), std::vector<u32>{UI_MSG_OBSERVE_GAMES_CHANGED});
  SysClockAdvance(1);
  MissionCliObserveRefreshGames();
  EXPECT_EQ(SentIds(), std::vector<u32>{MISSIONMSG_SEND_OBSERVE_LIST_REQ});
  EXPECT_TRUE(UiMsgs().empty());

  MissionCliObserveRequestGame(71);
  MissionCliObserveRequestGame(72);  // not in the table
  const std::vector<Sent> sent = Received();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].As<GameMsgWord>().value, 71u);
  ASSERT_EQ(Send(GameMsgTwoWords{MISSIONMSG_OBSERVE_RESULT, 71, 0}), 1);
  EXPECT_EQ(UiIds(), std::vector<u32>{UI_MSG_OBSERVE_REQUEST_ENDED});
}

TEST_F(MissionCacheTest, FeatListsAreFreshFor60Seconds) {
  MissionCliRequestFeats(3, 1);
  EXPECT_EQ(SentIds(), std::vector<u32>{MISSIONMSG_SEND_FEATS_REQ});
  MissionMsgFeatList list{};
  list.id = MISSIONMSG_FEAT_LIST;
  list.feat = 3;
  list.category = 1;
  list.count = 2;
  list.item[1].rank = 2;
  list.item[1].score = 900;
  Put(list.item[1].name, Literal(u"Ayla"));
  ASSERT_EQ(Send(list), 1);
  std::vector<UiMsg> msgs = UiMsgs();
  ASSERT_EQ(msgs.size(), 1u);
  EXPECT_EQ(msgs[0].id, UI_MSG_FEATS_ARRIVED);
  EXPECT_EQ(msgs[0].As<UiMsgAgentWord>().agent, 3u);
  EXPECT_EQ(msgs[0].As<UiMsgAgentWord>().value, 1u);
  const MissionFeat* feat = MissionCliGetFeat(3, 1, 1);
  ASSERT_NE(feat, nullptr);
  EXPECT_EQ(feat->score, 900u);
  EXPECT_EQ(std::u16string(feat->name), Literal(u"Ayla"));
  EXPECT_EQ(MissionCliGetFeat(3, 1, 2), nullptr);
  EXPECT_EQ(MissionCliGetFeat(3, 2, 0), nullptr);

  SysClockAdvance(59000);
  MissionCliRequestFeats(3, 1);
  EXPECT_TRUE(SentIds().empty());
  EXPECT_EQ(UiIds(), std::vector<u32>{UI_MSG_FEATS_ARRIVED});
  SysClockAdvance(1000);
  MissionCliRequestFeats(3, 1);
  EXPECT_EQ(SentIds(), std::vector<u32>{MISSIONMSG_SEND_FEATS_REQ});
  EXPECT_TRUE(UiMsgs().empty());
}

TEST_F(MissionCacheTest, AFeatEntrysNamesArriveApartAndAreBounded) {
  MissionMsgFeatList list{};
  list.id = MISSIONMSG_FEAT_LIST;
  list.feat = 3;
  list.category = 1;
  list.count = 2;
  Put(list.item[0].name, Literal(u"Entry"));
  ASSERT_EQ(Send(list), 1);
  UiMsgs();
  EXPECT_EQ(MissionCliGetFeat(3, 1, 0)->nameCount, 0u) << "no names before they arrive";
  EXPECT_EQ(std::u16string(MissionCliGetFeat(3, 1, 0)->name), Literal(u"Entry"));
  struct Case {
    const char* what;
    u32 feat, category, index, count;
    bool taken;
  };
  const Case cases[] = {
      {"three names of entry 1", 3, 1, 1, 3, true},
      {"an unknown list", 3, 2, 0, 1, false},
      {"an index past the list", 3, 1, 2, 1, false},
      {"eight, the most a row holds", 3, 1, 0, 8, true},
  };
  for (const Case& c : cases) {
    MissionMsgFeatNames names{};
    names.id = MISSIONMSG_FEAT_NAMES;
    names.feat = c.feat;
    names.category = c.category;
    names.index = c.index;
    names.count = c.count;
    for (u32 i = 0; i < MISSIONMSG_FEAT_NAMES_MAX; ++i)
      Put(names.name[i], u"Player " + std::u16string(1, char16_t(u'A' + i)));
    QvLogCapture log;
    ASSERT_EQ(Send(names), 1);
    EXPECT_EQ(UiIds(), c.taken ? std::vector<u32>{UI_MSG_FEATS_ARRIVED} : std::vector<u32>{})
        << c.what;
    EXPECT_EQ(log.Take().empty(), c.taken) << c.what;
  }
  const MissionFeat* one = MissionCliGetFeat(3, 1, 1);
  ASSERT_EQ(one->nameCount, 3u);
  EXPECT_EQ(std::u16string(one->names[2]), u"Player C") << "literal names";
  EXPECT_EQ(one->names[3], nullptr);
  EXPECT_EQ(MissionCliGetFeat(3, 1, 0)->nameCount, MISSION_FEAT_NAMES);
  // A new list forgets the names.
  ASSERT_EQ(Send(list), 1);
  EXPECT_EQ(MissionCliGetFeat(3, 1, 1)->nameCount, 0u);
}

TEST_F(MissionClientTest, TheCreditsRollOfAChapter) {
  struct Case {
    u32 chapter;
    bool raised;
  };
  for (const Case& c : {Case{1, true}, {5, true}, {0, false}, {6, false}}) {
    QvLogCapture log;
    ASSERT_EQ(Send(GameMsgWord{MISSIONMSG_CREDITS_ROLL, c.chapter}), 1);
    const std::vector<UiMsg> msgs = UiMsgs();
    ASSERT_EQ(msgs.size(), c.raised ? 1u : 0u) << c.chapter;
    if (c.raised) {
      EXPECT_EQ(msgs[0].id, UI_MSG_CREDITS_ROLL);
      EXPECT_EQ(msgs[0].As<UiMsgValue>().value, c.chapter);
    }
    EXPECT_EQ(log.Take().empty(), c.raised) << c.chapter;
  }
}

TEST_F(MissionCacheTest, TournamentRoundsAreAskedForAtMostEvery2Seconds) {
  MissionMsgTournament t{};
  t.id = MISSIONMSG_TOURNAMENT;
  t.tournament = 8;
  t.type = 1;
  t.currentRound = 2;
  t.ticket = 1;
  ASSERT_EQ(Send(t), 1);
  EXPECT_EQ(UiIds(), std::vector<u32>{UI_MSG_BATTLE_ENTRIES_CHANGED});
  EXPECT_EQ(MissionCliGetTournamentType(8), 1u);
  EXPECT_EQ(MissionCliGetTournamentRound(8), 2u);
  EXPECT_EQ(MissionCliGetTournament(8)->ticket, 1u);
  u32 cursor = 0;
  EXPECT_EQ(MissionCliEnumTournaments(&cursor)->id, 8u);
  EXPECT_EQ(MissionCliEnumTournaments(&cursor), nullptr);

  struct Step {
    u32 advanceMs;
    bool sent;
  };
  const Step steps[] = {{0, true}, {1900, false}, {100, true}, {1999, false}, {60000, true}};
  for (const Step& s : steps) {
    SysClockAdvance(s.advanceMs);
    MissionCliRequestTournamentUpdate(8, 2);
    const std::vector<Sent> sent = Received();
    ASSERT_EQ(sent.size(), s.sent ? 1u : 0u) << s.advanceMs;
    if (s.sent) {
      EXPECT_EQ(sent[0].As<GameMsgTwoWords>().value1, 8u);
      EXPECT_EQ(sent[0].As<GameMsgTwoWords>().value2, 2u);
    }
  }
  // Another round is its own request.
  MissionCliRequestTournamentUpdate(8, 3);
  EXPECT_EQ(SentIds(), std::vector<u32>{MISSIONMSG_SEND_TOURNAMENT_REQ});

  MissionMsgTournamentRound r{};
  r.id = MISSIONMSG_TOURNAMENT_ROUND;
  r.tournament = 8;
  r.round = 2;
  r.count = 2;
  r.party[0] = {0xFFFFFFFF, 1, 2};
  r.party[1] = {0, 0, 1};
  ASSERT_EQ(Send(r), 1);
  const std::vector<UiMsg> msgs = UiMsgs();
  ASSERT_EQ(msgs.size(), 2u);
  EXPECT_EQ(msgs[0].id, UI_MSG_TOURNAMENT_DATA_CHANGED);
  EXPECT_EQ(msgs[1].As<UiMsgAgentWord>().value, 2u);
  EXPECT_EQ(MissionCliGetTournamentRoundCount(8, 2), 2u);
  EXPECT_EQ(MissionCliGetTournamentRoundCount(8, 3), 0u);
  EXPECT_EQ(MissionCliGetTournamentParty(8, 2, 0)->opponent, -1);
  EXPECT_EQ(MissionCliGetTournamentParty(8, 2, 1)->state, 1u);
  EXPECT_EQ(MissionCliGetTournamentParty(8, 2, 2), nullptr);

  t.type = 255;
  ASSERT_EQ(Send(t), 1);
  EXPECT_EQ(UiIds(), std::vector<u32>{UI_MSG_BATTLE_ENTRIES_CHANGED});
  EXPECT_EQ(MissionCliGetTournament(8), nullptr);
}

}  // namespace

// The tournament notice over the real party client: its activity (444) and
// travel (472) rows ask the mission client to look again.
class MissionTournamentNoticeTest : public MissionClientTest {
 public:
  void InitModules() override {
    MissionClientTest::InitModules();
    PartyCliInitialize();
    PartyCliReset();
    static const PartyMissionHooks hooks = {&MissionCliGetMissionId, nullptr, nullptr,
                                            &MissionCliRefreshTournamentNotice};
    PartyCliSetMissionHooks(&hooks);
  }
  void ShutdownModules() override {
    PartyCliSetMissionHooks(nullptr);
    PartyCliReset();
    MissionClientTest::ShutdownModules();
  }
  void SetUp() override {
    MissionClientTest::SetUp();
    m_party.Open();
  }
  void TearDown() override {
    m_party.Close();
    MissionClientTest::TearDown();
  }
  template <typename T>
  void Party(const T& m) {
    ASSERT_EQ(m_party.Send(m), 1);
  }
  void OwnParty(bool leader) {
    Party(GameMsgWord{PARTYMSG_BUILD_BEGIN, 7});
    Party(GameMsgThreeWords{PARTYMSG_PLAYER_ADD, 7, 1, 2});
    Party(GameMsgWord{PARTYMSG_BUILD_END, 7});
    Party(GameMsgTwoWords{PARTYMSG_OWN_PARTY, 7, leader ? 1u : 0u});
  }
  void Activity(u32 value) { Party(GameMsgWord{PARTYMSG_ACTIVITY, value}); }
  void Travel(u32 state) {
    PartyMsgText m{};
    m.id = PARTYMSG_TRAVEL;
    m.value = state;
    Party(m);
  }
  GameMsgTest::Link m_party{PartyMsgRows()};
};

TEST_F(MissionTournamentNoticeTest, TheNoticeTurnsWithThePartysActivityAndTravel) {
  OwnParty(true);
  Activity(0);
  EXPECT_TRUE(UiIds().empty()) << "no tournament is known";
  MissionMsgTournament t{};
  t.id = MISSIONMSG_TOURNAMENT;
  t.tournament = 8;
  t.type = 1;
  ASSERT_EQ(Send(t), 1);
  UiIds();
  struct Step {
    const char* what;
    std::function<void(MissionTournamentNoticeTest*)> change;
    bool raised;
  };
  const Step steps[] = {
      {"the leader of an idle party may enter", [](auto* t) { t->Activity(0); }, true},
      {"nothing changed", [](auto* t) { t->Activity(0); }, false},
      {"busy", [](auto* t) { t->Activity(1); }, true},
      {"idle again", [](auto* t) { t->Activity(0); }, true},
      {"travelling", [](auto* t) { t->Travel(1); }, true},
      {"still travelling", [](auto* t) { t->Travel(2); }, false},
      {"arrived", [](auto* t) { t->Travel(0); }, true},
      {"no longer the leader", [](auto* t) { t->OwnParty(false); t->Activity(0); }, true},
  };
  for (const Step& s : steps) {
    s.change(this);
    EXPECT_EQ(UiIds(), s.raised ? std::vector<u32>{UI_MSG_BATTLE_ENTRIES_CHANGED}
                                : std::vector<u32>{})
        << s.what;
  }
}
