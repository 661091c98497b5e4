// The way into a map: requests and the network client's answers, map
// entry and load, the revision check, the resets, character creation.
#include <gtest/gtest.h>

#include "game/agent/agent.h"
#include "game/account/cli/accountcli.h"
#include "game/account/cli/accountint.h"
#include "game/comm/commcli.h"
#include "game/const/const.h"
#include "game/const/consttest_util.h"
#include "game/guild/cli/guildcli.h"
#include "game/guild/cli/guildint.h"
#include "game/item/cli/itemcli.h"
#include "game/item/cli/itemint.h"
#include "game/mission/missiontest_util.h"
#include "game/party/cli/partycli.h"
#include "game/trade/cli/tradecli.h"
#include "game/trade/cli/tradeint.h"
#include "net/gamemsg/accountmsg.h"
#include "net/gamemsg/guildmsg.h"
#include "net/gamemsg/itemmsg.h"
#include "net/gamemsg/trademsg.h"
#include "net/gamemsg/agentmsg.h"
#include "net/gamemsg/charmsg.h"
#include "net/gamemsg/gadgetmsg.h"
#include "net/gamemsg/cinemsg.h"
#include "tools/constwrite/cinewrite.h"
#include "tools/testing/qvlog.h"

namespace {

using namespace MissionTest;

constexpr s32 NONE = -1;

TEST_F(MissionClientTest, MapRequestAnswersBecomeUiMessages) {
  struct Case {
    const char* what;
    s32 transferError;  // event 29
    s32 connectError;   // event 30, NONE: not reached
    s32 closeReason;    // event 31, NONE: not reached
    std::vector<u32> ids;
    bool pending;
    bool reconnect;
  };
  const Case cases[] = {
      {"transfer refused", 14, NONE, NONE, {UI_MSG_MAP_REQUEST_RESULT}, false, false},
      {"connection refused", 0, 5, NONE, {UI_MSG_LOADING_START, UI_MSG_MAP_REQUEST_RESULT}, false,
       false},
      {"waiting for the connection", 0, NONE, NONE, {UI_MSG_LOADING_START}, true, false},
      {"connected", 0, 0, NONE, {UI_MSG_LOADING_START, UI_MSG_MAP_REQUEST_RESULT}, false, true},
      {"connected, then lost",
       0,
       0,
       7,
       {UI_MSG_LOADING_START, UI_MSG_MAP_REQUEST_RESULT, UI_MSG_GAME_DISCONNECTED},
       false,
       true},
  };
  const u8 character[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MissionCliLeaveMap();
    GameClosed(1);  // the network client reports the end of what was left
    MissionCliSetCharacterId(character);
    NetCalls();
    UiMsgs();
    MissionCliRedirectMission(1, 1, -3, 0, -1);
    EXPECT_TRUE(MissionCliIsMapRequestPending());
    EXPECT_EQ(NetCalls(), std::vector<std::string>{"RequestMapTransfer(1, 1, 0, -3, 0)"});
    MapTransfer(u32(c.transferError));
    if (c.transferError == 0) {
      EXPECT_EQ(NetCalls(),
                std::vector<std::string>{"ConnectGameServer(1, 1, 16777343:6112, 5, 0, 0)"});
    }
    if (c.connectError != NONE)
      GameConnect(u32(c.connectError));
    if (c.closeReason != NONE)
      GameClosed(u32(c.closeReason));
    const std::vector<UiMsg> msgs = UiMsgs();
    std::vector<u32> ids;
    for (const UiMsg& m : msgs)
      ids.push_back(m.id);
    EXPECT_EQ(ids, c.ids);
    for (const UiMsg& m : msgs) {
      if (m.id == UI_MSG_MAP_REQUEST_RESULT) {
        const auto r = m.As<UiMsgMapRequestResult>();
        EXPECT_EQ(r.code, u32(c.connectError != NONE ? c.connectError : c.transferError));
        EXPECT_EQ(r.details[0], 1u);  // game type
        EXPECT_EQ(r.details[1], 1u);  // map
        EXPECT_EQ(r.value, 5u);
      } else if (m.id == UI_MSG_LOADING_START) {
        const auto l = m.As<UiMsgLoadingStart>();
        EXPECT_EQ(l.keepMap, 0u);
        EXPECT_EQ(l.mission, 1u);
        EXPECT_EQ(l.value, 5u);
      } else if (m.id == UI_MSG_GAME_DISCONNECTED) {
        EXPECT_EQ(m.As<UiMsgValue>().value, u32(c.closeReason));
      }
    }
    EXPECT_EQ(MissionCliIsMapRequestPending(), c.pending);
    EXPECT_EQ(MissionCliReconnectRecordMatches(character), c.reconnect);
    u8 block[24];
    MissionCliGetReconnectRecordMap(block);
    EXPECT_EQ(ByteGet32(block + 4), c.reconnect ? 1u : 0u);
  }
}

TEST_F(MissionClientTest, RetryCancelAndCloseWorkInEveryState) {
  struct Case {
    const char* what;
    void (*reach)();  // from a request sent
    std::vector<std::string> cancelCalls;
  };
  const Case cases[] = {
      {"waiting for the transfer", [] {}, {"CancelGameRequests()"}},
      {"waiting for the connection", [] { MapTransfer(0); }, {"CancelGameRequests(close)"}},
      {"answered", [] { MapTransfer(0); GameConnect(0); }, {}},
      {"refused", [] { MapTransfer(3); }, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MissionCliLeaveMap();
    GameClosed(1);
    MissionCliRedirectMission(1, 1, -3, 0, 4);
    c.reach();
    NetCalls();
    UiMsgs();
    // Cancel: nothing pending, late answers ignored.
    MissionCliCancelMapRequest();
    EXPECT_FALSE(MissionCliIsMapRequestPending());
    EXPECT_EQ(NetCalls(), c.cancelCalls);
    MapTransfer(0);
    GameConnect(0);
    EXPECT_TRUE(UiMsgs().empty());
    EXPECT_TRUE(NetCalls().empty());
    // Retry: the same request again.
    MissionCliRetryMapRequest();
    EXPECT_TRUE(MissionCliIsMapRequestPending());
    EXPECT_EQ(NetCalls(), std::vector<std::string>{"RequestMapTransfer(1, 1, 4, -3, 0)"});
    // Close: nothing pending and nothing left to retry.
    MissionCliCloseMapRequest();
    EXPECT_FALSE(MissionCliIsMapRequestPending());
    NetCalls();
    MissionCliRetryMapRequest();
    EXPECT_TRUE(NetCalls().empty());
    EXPECT_FALSE(MissionCliIsMapRequestPending());
  }
  // The default map is the creation map's request.
  MissionCliRequestDefaultMap(0);
  EXPECT_EQ(NetCalls(), std::vector<std::string>{"RequestDefaultMapTransfer()"});
}

// The map being left may end before the next map's connection is asked for
// (the server closes it after sending the party on): the request goes on.
TEST_F(MissionClientTest, LostConnectionLeavesATravelPending) {
  MissionCliRedirectMission(1, 0, -3, 0, -1);
  MapTransfer(0, 1, 0);
  GameConnect(0, 1, 0);
  Enter(0, MISSION_MAP_OUTPOST);
  ASSERT_EQ(Send(MissionMsgTravel{MISSIONMSG_TRAVEL, 1, 1, 2, 0, 0}), 1);
  EXPECT_TRUE(MissionCliIsMapRequestPending());
  UiMsgs();
  NetCalls();
  GameClosed(7);
  EXPECT_EQ(UiIds(), std::vector<u32>{UI_MSG_GAME_DISCONNECTED});
  EXPECT_TRUE(MissionCliIsMapRequestPending());
  MapTransfer(0, 1, 1);
  EXPECT_EQ(UiIds(), std::vector<u32>{UI_MSG_LOADING_START});
  EXPECT_EQ(NetCalls(),
            std::vector<std::string>{"ConnectGameServer(1, 1, 16777343:6112, 5, 0, 0)"});
  GameConnect(0, 1, 1);
  EXPECT_FALSE(MissionCliIsMapRequestPending());
}

// Leaving the game closes the connection in use; its end is reported, so
// the interface leaves the game, and no reconnect is offered for it.
// Without a connection nothing happens.
TEST_F(MissionClientTest, LeavingTheGameClosesItsConnection) {
  const u8 character[16] = {7};
  MissionCliSetCharacterId(character);
  MissionCliCloseGame();
  EXPECT_TRUE(NetCalls().empty()) << "no connection yet";
  MissionCliRedirectMission(1, 0, -3, 0, -1);
  MapTransfer(0, 1, 0);
  GameConnect(0, 1, 0);
  Enter(0, MISSION_MAP_OUTPOST);
  ASSERT_TRUE(MissionCliReconnectRecordMatches(character));
  UiMsgs();
  NetCalls();
  MissionCliCloseMapRequest();
  MissionCliCloseGame();
  EXPECT_EQ(NetCalls(), std::vector<std::string>{"CancelGameRequests(close)"});
  EXPECT_FALSE(MissionCliReconnectRecordMatches(character));
  GameClosed(1);
  EXPECT_EQ(UiIds(), std::vector<u32>{UI_MSG_GAME_DISCONNECTED});
  MissionCliCloseGame();
  EXPECT_TRUE(NetCalls().empty()) << "closed once";
}

TEST_F(MissionClientTest, AMissionsGameTypeFollowsItsConstantType) {
  ConstTablesReset();
  ConstTestLoad("mission", "row\ttype\n1\t2\n2\t4\n3\t14\n4\t1\n");
  struct Case {
    u32 mission, explorable, gameType;
  };
  const Case cases[] = {
      {1, 1, MISSION_GAME_TYPE_MAP},        {2, 0, MISSION_GAME_TYPE_GUILD_HALL},
      {3, 1, MISSION_GAME_TYPE_MAP},        {4, 0, MISSION_GAME_TYPE_MAP},
      {MISSIONS, 0, MISSION_GAME_TYPE_MAP}, {0xFFFFFFFF, 0, MISSION_GAME_TYPE_MAP},
  };
  for (const Case& c : cases)
    EXPECT_EQ(MissionCliGetMissionGameType(c.mission, c.explorable), c.gameType) << c.mission;
  ConstTablesReset();
}

// The chapter masks are read from the account's features when the log-in
// resets them and when the login server updates the account (event 26);
// only a change is announced, and a feature outside the four is no mask.
TEST_F(MissionClientTest, TheChapterMasksAreReadAgainAndAChangeAnnounced) {
  struct Step {
    const char* what;
    std::map<u16, u32> features;
    bool viaAccountEvent;  // else the log-in's reset
    bool announced;
  };
  const Step steps[] = {
      {"an account without masks", {{1, 3}}, false, false},
      {"the first mask", {{MISSION_CHAPTER_MASK_FEATURE, 0x2}}, false, true},
      {"the same again", {{MISSION_CHAPTER_MASK_FEATURE, 0x2}}, false, false},
      {"the fourth mask by the account's update",
       {{MISSION_CHAPTER_MASK_FEATURE, 0x2}, {MISSION_CHAPTER_MASK_FEATURE + 3, 0x8}},
       true,
       true},
      {"a feature past the four",
       {{MISSION_CHAPTER_MASK_FEATURE, 0x2},
        {MISSION_CHAPTER_MASK_FEATURE + 3, 0x8},
        {MISSION_CHAPTER_MASK_FEATURE + 4, 0xFF}},
       true,
       false},
      {"every mask gone (another account)", {}, false, true},
  };
  for (const Step& step : steps) {
    s_accountFeatures = step.features;
    if (step.viaAccountEvent)
      IMissionOnPost(NET_EVENT_ACCOUNT_UPDATE, nullptr, 0);
    else
      MissionCliResetChapterMasks();
    EXPECT_EQ(UiIds(), step.announced ? std::vector<u32>{UI_MSG_CHAPTERS_CHANGED}
                                      : std::vector<u32>{})
        << step.what;
  }
  // Entering a map reads nothing of the account.
  s_accountFeatures = {{MISSION_CHAPTER_MASK_FEATURE + 1, 0x4}};
  Enter(0, MISSION_MAP_OUTPOST);
  for (u32 id : UiIds())
    EXPECT_NE(id, UI_MSG_CHAPTERS_CHANGED);
}

// General chat is shared on an outpost or game map of a district; no map,
// no district language or a team match's game map share none.
TEST_F(MissionClientTest, ChatIsRestrictedWhereTheMapSharesNoGeneralChat) {
  ConstTablesReset();
  ConstTestLoad("mission", "row\ttype\tflags\n1\t2\t0\n2\t2\t262144\n3\t2\t65536\n");
  struct Case {
    const char* what;
    u32 mission, mapKind, language;
    bool restricted;
  };
  const Case cases[] = {
      {"an outpost of a district", 1, MISSION_MAP_OUTPOST, 2, false},
      {"a game map of a district", 1, MISSION_MAP_GAME, 0, false},
      {"a game map with other flags", 3, MISSION_MAP_GAME, 2, false},
      {"a team match's game map", 2, MISSION_MAP_GAME, 2, true},
      {"a team match's outpost", 2, MISSION_MAP_OUTPOST, 2, false},
      {"no district language", 1, MISSION_MAP_OUTPOST, MISSION_LANGUAGE_NONE, true},
      {"a language past every district's", 1, MISSION_MAP_GAME, 200, true},
  };
  EXPECT_TRUE(MissionCliIsChatRestricted()) << "no map yet";
  for (const Case& c : cases) {
    Enter(c.mission, c.mapKind, 0, c.language);
    EXPECT_EQ(MissionCliIsChatRestricted(), c.restricted) << c.what;
  }
  MissionCliLeaveMap();
  EXPECT_TRUE(MissionCliIsChatRestricted()) << "the map left";
  ConstTablesReset();
}

TEST_F(MissionClientTest, EnteringAndLoadingAMap) {
  ConstTablesReset();
  ConstTestLoad("mission", "row\ttype\tmapFile\n1\t2\t32769\n");
  Enter(0, MISSION_MAP_OUTPOST, (1u << 4) | (1u << 1));
  std::vector<UiMsg> msgs = UiMsgs();
  ASSERT_EQ(msgs.size(), 2u);
  EXPECT_EQ(msgs[0].id, UI_MSG_PLAYER_FLAGS_CHANGED);
  EXPECT_EQ(msgs[1].id, UI_MSG_UPDATE_SUMMARY);
  EXPECT_EQ(msgs[1].As<UiMsgUpdateSummary>().mission, 0u);
  EXPECT_EQ(msgs[1].As<UiMsgUpdateSummary>().mapParam, 44u);
  EXPECT_EQ(MissionCliGetMissionId(), 0u);
  EXPECT_EQ(MissionCliGetHomeMissionId(), 0u);
  EXPECT_EQ(MissionCliGetMap(), MISSION_MAP_OUTPOST);
  EXPECT_EQ(MissionCliGetDistrict(), 3);
  EXPECT_EQ(MissionCliGetDistrictLanguage(), 2u);
  EXPECT_EQ(MissionCliGetPlayerId(), 9u);
  EXPECT_EQ(MissionCliGetSummaryMapParam(), 44u);
  EXPECT_TRUE(MissionCliIsObserver());
  EXPECT_TRUE(MissionCliIsPlayerFlag1());
  EXPECT_FALSE(MissionCliIsGameMaster());
  EXPECT_FALSE(MissionCliIsPlayerFlag2());
  u32 clockMs = 1;
  EXPECT_EQ(MissionCliGetMissionTimer(&clockMs), 0u);
  EXPECT_EQ(clockMs, 0u);
  Received();

  // The interface does not make the map: nothing is ready.
  s_makeMap = false;
  Load();
  EXPECT_TRUE(Received().empty());
  EXPECT_EQ(UiIds(), std::vector<u32>{UI_MSG_MAP_LOAD});

  // Entered again; the map is made this time.
  s_makeMap = true;
  Enter(1, MISSION_MAP_GAME);
  UiMsgs();
  Load();
  msgs = UiMsgs();
  ASSERT_EQ(msgs.size(), 1u);
  const auto load = msgs[0].As<UiMsgMapLoad>();
  char16_t name[FILE_ID_MAX_PATH] = {};
  FileIdToName(32769, name);
  EXPECT_EQ(msgs[0].text, name);
  EXPECT_EQ(MissionCliGetMapType(), 2u);
  EXPECT_EQ(load.mission, 1u);
  EXPECT_EQ(load.musicOff, 0u);
  EXPECT_EQ(load.x, 100.0f);
  EXPECT_EQ(load.y, 200.0f);
  EXPECT_EQ(load.facing, 1.5f);
  EXPECT_EQ(load.connectFlags, 1u);
  const std::vector<Sent> sent = Received();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].id, MISSIONMSG_SEND_MAP_READY);
  EXPECT_EQ(sent[0].As<MissionMsgMapReady>().mission, 1u);
  EXPECT_EQ(sent[0].As<MissionMsgMapReady>().proto, QV_GAME_PROTO);
  EXPECT_EQ(CharCliGetMapKind(), CHAR_MAP_GAME);
  EXPECT_EQ(MissionCliGetHomeMissionId(), 1u);
  // A second load of the same map is refused.
  Load();
  EXPECT_TRUE(UiMsgs().empty());
  EXPECT_TRUE(Received().empty());
  ConstTablesReset();
}

TEST_F(MissionClientTest, RevisionMismatchEndsTheSessionWith9001) {
  MissionCliRedirectMission(1, 1, -3, 0, -1);
  MapTransfer(0);
  GameConnect(0);
  Enter(0, MISSION_MAP_OUTPOST);
  UiMsgs();
  NetCalls();
  MissionMsgMapEnter m{};
  m.id = MISSIONMSG_MAP_ENTER;
  m.proto = QV_GAME_PROTO + 1;
  m.mission = 1;
  m.mapKind = MISSION_MAP_GAME;
  {
    QvLogCapture log;
    ASSERT_EQ(Send(m), 1);
    EXPECT_EQ(log.Take().size(), 1u);
  }
  const std::vector<UiMsg> msgs = UiMsgs();
  ASSERT_EQ(msgs.size(), 1u);
  EXPECT_EQ(msgs[0].id, UI_MSG_GAME_DISCONNECTED);
  EXPECT_EQ(msgs[0].As<UiMsgValue>().value, QV_GAME_PROTO_MISMATCH);
  EXPECT_EQ(NetCalls(), std::vector<std::string>{"CancelGameRequests(close)"});
  EXPECT_EQ(MissionCliGetMissionId(), MISSION_NONE);
  EXPECT_EQ(MissionCliGetMap(), MISSION_MAPS);
  // The connection closed here reports its end; that is no news.
  GameClosed(1);
  EXPECT_TRUE(UiMsgs().empty());
  // The record to reconnect survives.
  u8 block[24];
  MissionCliGetReconnectRecordMap(block);
  EXPECT_EQ(ByteGet32(block), 1u);
}

TEST_F(MissionClientTest, EveryResetEmptiesTheGameModules) {
  struct Case {
    const char* what;
    void (*reset)(MissionClientTest* t);
    bool keepsReconnect;
    bool entersMap;
  };
  const Case cases[] = {
      {"a new map entry", [](MissionClientTest* t) { t->Enter(1, MISSION_MAP_GAME); }, true, true},
      {"the connection lost", [](MissionClientTest*) { GameClosed(7); }, true, false},
      {"leaving the map", [](MissionClientTest*) { MissionCliLeaveMap(); }, false, false},
  };
  OpenArchive();
  std::string error;
  CineWriteScript script;
  ASSERT_TRUE(CineWriteParse("duration 5000\nkey 0 0 0 0 1 0 0 1\n", "s.txt", &script, &error));
  PutFile(36865, CineWriteBytes(script));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MissionCliRedirectMission(1, 0, -3, 0, -1);
    MapTransfer(0, 1, 0);
    GameConnect(0, 1, 0);
    Enter(0, MISSION_MAP_OUTPOST);
    Load();
    // A character, a gadget, a running scene, a progress entry and a team.
    CharMsgCharAgent ch{};
    ch.id = CHARMSG_CHAR_AGENT;
    ch.agent = 5;
    ch.classId = 0x20000001;
    ASSERT_EQ(Send(ch), 1);
    ASSERT_EQ(Send(AgentMsgAdd{AGENT_ADD, 5, AGENT_KIND_CHARACTER, 0x20000001, {0, 0, 0}, {1, 0},
                               0.0f, 0}),
              1);
    ASSERT_EQ(Send(AgentMsgAdd{AGENT_ADD, 6, AGENT_KIND_GADGET, 1, {0, 0, 0}, {1, 0}, 0.0f, 0}), 1);
    ASSERT_EQ(Send(CineMsgStart{CINEMSG_START, 36865, 1, 0}), 1);
    MissionMsgProgress p{};
    p.id = MISSIONMSG_PROGRESS;
    p.entry = 0;
    p.op = 1;
    ASSERT_EQ(Send(p), 1);
    MissionMsgTeam team{};
    team.id = MISSIONMSG_TEAM;
    team.party = 3;
    ASSERT_EQ(Send(team), 1);
    ASSERT_TRUE(AgentExists(5));
    ASSERT_EQ(GadgetCliAgentGetIndex(6), 1u);
    ASSERT_TRUE(CinematicCliIsRunning());
    // The item, account and social clients: an item, a feature count, two
    // sent chat lines, a minion's party, the own guild and a trade with a
    // request under way.
    ASSERT_TRUE(IItemState()->notify) << "item files announced on the map";
    const ItemMsgGeneral item{ITEMMSG_GENERAL, 40, 0, 2, 0, 0, 0, 0, 0, 0};
    IItemMsgDispatch(&item, nullptr);
    ASSERT_TRUE(ItemCliValidate(40));
    const GameMsgThreeWords feature{ACCOUNTMSG_FEATURE_COUNT, 3, 10, 4};
    IAccountMsgDispatch(&feature, nullptr);
    ASSERT_EQ(AccountCliGetTotalCount(3), 10u);
    CommCliSendChat(u"first", 0);
    CommCliSendChat(u"second", 0);
    PartyCliAddMinion(4, 5);
    ASSERT_EQ(PartyCliGetMinionCount(4), 1u);
    const GuildMsgOwnGuild own{GUILDMSG_OWN_GUILD, 3, {7}, 5};
    IGuildMsgDispatch(&own, nullptr);
    ASSERT_EQ(GuildCliGetRank(), 5u);
    const GameMsgWord opened{TRADEMSG_OPENED_BY_PARTNER, 5};
    ITradeMsgDispatch(&opened, nullptr);
    ASSERT_TRUE(TradeCliOfferGold(100));
    ASSERT_TRUE(TradeCliIsRequestPending());
    UiMsgs();
    AvCalls();

    c.reset(this);
    EXPECT_FALSE(ItemCliValidate(40));
    EXPECT_EQ(AccountCliGetTotalCount(3), 0u);
    EXPECT_EQ(CommCliGetSentText(1), nullptr);
    EXPECT_EQ(PartyCliGetMinionCount(4), 0u);
    EXPECT_EQ(GuildCliGetRank(), 0u);
    EXPECT_EQ(GuildCliGetGuildId(), 0u);
    EXPECT_FALSE(TradeCliIsOpen());
    EXPECT_FALSE(TradeCliIsRequestPending());
    EXPECT_TRUE(TradeCliOfferGold(50)) << "a later request is not blocked";
    // The ring numbers from slot 0 again, as the next server's does.
    CommCliSendChat(u"third", 0);
    ASSERT_NE(CommCliGetSentText(0), nullptr);
    EXPECT_EQ(std::u16string(CommCliGetSentText(0)), u"third");
    EXPECT_EQ(IItemState()->notify, c.entersMap) << "item files announced on the new map";
    EXPECT_FALSE(AgentExists(5));
    EXPECT_FALSE(AgentExists(6));
    EXPECT_EQ(CharCliAgentGetName(5), nullptr);
    EXPECT_EQ(GadgetCliAgentGetIndex(6), GADGET_DEFS_MAX);
    EXPECT_FALSE(CinematicCliIsRunning());
    MissionProgress entry;
    EXPECT_EQ(MissionCliGetProgress(0, &entry), 0u);
    EXPECT_EQ(MissionCliGetTeamCount(), 0u);
    const u8 zero[16] = {};
    EXPECT_EQ(MissionCliReconnectRecordMatches(zero), c.keepsReconnect);
    MissionCliLeaveMap();
    GameClosed(1);
    UiMsgs();
    AvCalls();
  }
}

TEST_F(MissionClientTest, CharacterCreation) {
  ASSERT_EQ(Send(GameMsgEmpty{MISSIONMSG_CREATE_START}), 1);
  EXPECT_EQ(UiIds(), std::vector<u32>{UI_MSG_CHAR_CREATE_PREPARE});

  const u32 words[2] = {0x00500000, 0};
  MissionCliSendCharacterNameQuery(u"Ayla Thorn", words);
  std::vector<Sent> sent = Received();
  ASSERT_EQ(sent.size(), 1u);
  ASSERT_EQ(sent[0].id, MISSIONMSG_SEND_CREATE_CHARACTER);
  const auto query = sent[0].As<MissionMsgCreateCharacter>();
  EXPECT_EQ(std::u16string(query.name), u"Ayla Thorn");
  EXPECT_EQ(query.appearance, 0x00500000u);
  EXPECT_EQ(query.zero, 0u);

  MissionMsgCreateResult r{};
  r.id = MISSIONMSG_CREATE_RESULT;
  r.error = 29;
  ASSERT_EQ(Send(r), 1);
  std::vector<UiMsg> msgs = UiMsgs();
  ASSERT_EQ(msgs.size(), 1u);
  EXPECT_EQ(msgs[0].id, UI_MSG_CHAR_CREATE_FAILED);
  EXPECT_EQ(msgs[0].As<UiMsgValue>().value, 29u);

  r.error = 0;
  for (u8 i = 0; i < 16; ++i)
    r.character[i] = i;
  Put(r.name, u"Ayla Thorn");
  r.startMission = 0;
  CharacterSummary summary{};
  summary.level = 1;
  std::vector<u8> blob;
  ASSERT_TRUE(MissionCliEncodeCharacterSummary(summary, &blob));
  r.summaryBytes = u32(blob.size());
  std::memcpy(r.summary, blob.data(), blob.size());
  ASSERT_EQ(Send(r), 1);
  msgs = UiMsgs();
  ASSERT_EQ(msgs.size(), 1u);
  EXPECT_EQ(msgs[0].id, UI_MSG_CHAR_CREATE_SUCCESS);
  EXPECT_EQ(msgs[0].text, u"Ayla Thorn");
  const auto created = msgs[0].As<UiMsgCharCreated>();
  EXPECT_EQ(created.id[0], 0x03020100u);
  EXPECT_EQ(created.summaryBytes, 37u);

  // A name with a control character is refused.
  Put(r.name, u"Ay\x0001la");
  {
    QvLogCapture log;
    ASSERT_EQ(Send(r), 1);
    EXPECT_EQ(log.Take().size(), 1u);
  }
  EXPECT_TRUE(UiMsgs().empty());
}

TEST_F(MissionClientTest, TravelRedirectsAndLanguagesGoOutOnAMap) {
  ASSERT_EQ(Send(MissionMsgTravel{MISSIONMSG_TRAVEL, 1, 1, 2, 0, 3}), 1);
  EXPECT_EQ(NetCalls(), std::vector<std::string>{"RequestMapTransfer(1, 1, 3, 2, 0)"});
  ASSERT_EQ(Send(MissionMsgTravel{MISSIONMSG_TRAVEL, 1, 877, 2, 0, 3}), 1);
  EXPECT_TRUE(NetCalls().empty());

  MissionCliSetTextLanguage(4);  // no map: kept, not sent
  EXPECT_TRUE(Received().empty());
  Enter(0, MISSION_MAP_OUTPOST);
  MissionCliSetTextLanguage(2);
  MissionCliSetLanguageUse1(3);
  MissionCliSetTextLanguage(11);  // out of range
  const std::vector<Sent> sent = Received();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].id, MISSIONMSG_SEND_TEXT_LANGUAGE);
  EXPECT_EQ(sent[0].As<GameMsgWord>().value, 2u);
  EXPECT_EQ(sent[1].id, MISSIONMSG_SEND_AUDIO_LANGUAGE);
  EXPECT_EQ(sent[1].As<GameMsgWord>().value, 3u);
}

}  // namespace
