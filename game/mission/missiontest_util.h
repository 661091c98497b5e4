// Test support for the mission client: the game modules' fixture with the
// mission client's rows, a network client that records the calls the
// mission client makes and answers with the fixture's connection, and the
// network events as the network client posts them.
#pragma once

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "base/rtl/bytes.h"
#include "game/cinematic/gametest_util.h"
#include "game/mission/missioncli.h"
#include "game/mission/missionint.h"
#include "game/uimsg/uimsg.h"
#include "net/cli/netcli.h"
#include "net/gamemsg/missionmsg.h"

namespace MissionTest {

using namespace GameTest;

inline std::vector<std::string> s_netCalls;
inline MsgConn* s_conn = nullptr;
inline std::map<u16, u32> s_accountFeatures;  // what the login server gave

inline const MissionNet& RecordingNet() {
  static const MissionNet net{
      [](u32 gameType, u32 map, u32 language, s32 territory, const char16_t*, const u8*,
         const u8*, u32 district) {
        char line[96];
        std::snprintf(line, sizeof(line), "RequestMapTransfer(%u, %u, %u, %d, %u)", gameType, map,
                      language, territory, district);
        s_netCalls.push_back(line);
      },
      [] { s_netCalls.push_back("RequestDefaultMapTransfer()"); },
      [](u32 gameType, u32 map, const SockAddr& address, u32 v1, u32 v2, u32 v3) {
        char line[96];
        std::snprintf(line, sizeof(line), "ConnectGameServer(%u, %u, %u:%u, %u, %u, %u)", gameType,
                      map, address.address, address.port, v1, v2, v3);
        s_netCalls.push_back(line);
      },
      [](bool closeGame) {
        s_netCalls.push_back(closeGame ? "CancelGameRequests(close)" : "CancelGameRequests()");
      },
      [] { return s_conn; },
      [](u16 id) -> u32 {
        const auto it = s_accountFeatures.find(id);
        return it == s_accountFeatures.end() ? 0 : it->second;
      },
  };
  return net;
}

inline std::vector<std::string> NetCalls() {
  std::vector<std::string> calls;
  calls.swap(s_netCalls);
  return calls;
}

class MissionClientTest : public GameClientTest {
 public:
  void InitModules() override {
    GameClientTest::InitModules();
    MissionCliInitialize();
  }
  void ShutdownModules() override {
    MissionCliShutdown();
    GameClientTest::ShutdownModules();
  }
  std::map<u32, UiMsgShape> Shapes() override {
    return {
        {UI_MSG_CHAPTERS_CHANGED, {0, -1}},
        {UI_MSG_PLAYER_FLAGS_CHANGED, {0, -1}},
        {UI_MSG_MISSION_CLOCK_CLEARED, {0, -1}},
        {UI_MSG_MISSION_CLOCK_SET, {sizeof(UiMsgMissionClock), offsetof(UiMsgMissionClock, text)}},
        {UI_MSG_CHAR_CREATE_PREPARE, {0, -1}},
        {UI_MSG_CHAR_CREATE_SUCCESS, {sizeof(UiMsgCharCreated), offsetof(UiMsgCharCreated, name)}},
        {UI_MSG_CHAR_CREATE_FAILED, {sizeof(UiMsgValue), -1}},
        {UI_MSG_MAP_LOAD, {sizeof(UiMsgMapLoad), offsetof(UiMsgMapLoad, fileName)}},
        {UI_MSG_UPDATE_SUMMARY, {sizeof(UiMsgUpdateSummary), -1}},
        {UI_MSG_MESSAGE_BOX, {sizeof(UiMsgMessageBox), offsetof(UiMsgMessageBox, text)}},
        {UI_MSG_MISSION_PROGRESS_ADDED, {sizeof(UiMsgValue), -1}},
        {UI_MSG_MISSION_PROGRESS_REMOVED, {sizeof(UiMsgValue), -1}},
        {UI_MSG_MISSION_PROGRESS_CHANGED, {sizeof(UiMsgValue), -1}},
        {UI_MSG_HINT, {sizeof(UiMsgHint), offsetof(UiMsgHint, text)}},
        {UI_MSG_GAME_DISCONNECTED, {sizeof(UiMsgValue), -1}},
        {UI_MSG_LOADING_START, {sizeof(UiMsgLoadingStart), -1}},
        {UI_MSG_MAP_REQUEST_RESULT, {sizeof(UiMsgMapRequestResult), -1}},
        {UI_MSG_FEATS_ARRIVED, {sizeof(UiMsgAgentWord), -1}},
        {UI_MSG_CREDITS_ROLL, {sizeof(UiMsgValue), -1}},
        {UI_MSG_OBSERVE_REQUEST_ENDED, {0, -1}},
        {UI_MSG_OBSERVE_GAMES_CHANGED, {0, -1}},
        {UI_MSG_BATTLE_ENTRIES_CHANGED, {0, -1}},
        {UI_MSG_TOURNAMENT_DATA_CHANGED, {0, -1}},
        {UI_MSG_TOURNAMENT_ROUND, {sizeof(UiMsgAgentWord), -1}},
        {UI_MSG_PLAYER_AGENT_SET, {0, -1}},
        {UI_MSG_CINE_ENDED, {0, -1}},
    };
  }
  void SetUp() override {
    GameClientTest::SetUp();
    s_conn = m_conn;
    s_netCalls.clear();
    s_accountFeatures.clear();
    IMissionSetNet(&RecordingNet());
  }
  void TearDown() override {
    IMissionSetNet(nullptr);
    s_conn = nullptr;
    GameClientTest::TearDown();
  }

  // ---- the network client's events ----
  static void MapTransfer(u32 error, u32 gameType = 1, u32 map = 1, u32 value = 5) {
    u8 r[84] = {};
    BytePut32(r, error);
    BytePut32(r + 4, gameType);
    BytePut32(r + 8, map);
    BytePut32(r + 12, 0);   // language
    BytePut32(r + 16, 2);   // territory
    BytePut32(r + 20, 0);   // district
    SockAddr address{2, 6112, 0x0100007F, {}};
    std::memcpy(r + 56, &address, sizeof(address));
    BytePut32(r + 80, value);
    IMissionOnPost(NET_EVENT_MAP_TRANSFER, r, sizeof(r));
  }
  static void GameConnect(u32 error, u32 gameType = 1, u32 map = 1, u32 value = 5) {
    u8 r[48] = {};
    BytePut32(r, error);
    BytePut32(r + 4, gameType);
    BytePut32(r + 8, map);
    SockAddr address{2, 6112, 0x0100007F, {}};
    std::memcpy(r + 12, &address, sizeof(address));
    BytePut32(r + 36, value);
    IMissionOnPost(NET_EVENT_GAME_CONNECT, r, sizeof(r));
  }
  static void GameClosed(u32 reason) {
    u8 r[4];
    BytePut32(r, reason);
    IMissionOnPost(NET_EVENT_GAME_CLOSED, r, sizeof(r));
  }

  // A map entered: the request, its answers, the entry and the load.
  void Enter(u32 mission, u32 mapKind, u32 playerFlags = 0, u32 districtLanguage = 2) {
    MissionMsgMapEnter m{};
    m.id = MISSIONMSG_MAP_ENTER;
    m.proto = QV_GAME_PROTO;
    m.mission = mission;
    m.mapKind = mapKind;
    m.district = 3;
    m.districtLanguage = u8(districtLanguage);
    m.player = 9;
    m.playerFlags = playerFlags;
    m.timeLo = 0x1000;
    m.summaryMapParam = 44;
    ASSERT_EQ(Send(m), 1);
  }
  void Load() {
    ASSERT_EQ(Send(MissionMsgMapLoad{MISSIONMSG_MAP_LOAD, {100.0f, 200.0f}, 1.5f, 1, 0}), 1);
  }
};

}  // namespace MissionTest
