// End to end against qvserver on loopback: the mission client's map request
// through the real network client (the login service's map transfer, event
// 29; the game connection, event 30) and the game connection it closes on
// leaving the map (event 31, not reported again).
#include <chrono>
#include <cstring>
#include <vector>

#include "game/agent/agent.h"
#include "engine/frame/frame.h"
#include "game/char/charcli.h"
#include "game/cinematic/cinecli.h"
#include "game/gadget/gadgetcli.h"
#include "game/mission/missioncli.h"
#include "game/uimsg/uimsg.h"
#include "net/cli/netcli.h"
#include "net/cli/netcli_eventtest.h"
#include "net/cli/netcli_testutil.h"

namespace {

std::vector<u32> s_ids;

u32 IRecordFrame(const FrameMsgHeader* hdr, void* msg, void* param) {
  switch (hdr->msgId) {
    case UI_MSG_MAP_REQUEST_RESULT: {
      UiMsgMapRequestResult r;
      std::memcpy(&r, msg, sizeof(r));
      s_ids.push_back(hdr->msgId);
      s_ids.push_back(r.code);
      return 0;
    }
    case UI_MSG_MAP_LOAD: {
      // The map is made, as the interface would.
      UiMsgMapLoad load;
      std::memcpy(&load, msg, sizeof(load));
      load.map = 1;
      std::memcpy(msg, &load, sizeof(load));
      return 0;
    }
    case UI_MSG_LOADING_START:
    case UI_MSG_GAME_DISCONNECTED:
      s_ids.push_back(hdr->msgId);
      return 0;
    default:
      return FrameCallBaseProc(hdr, msg, param);
  }
}

class MissionRoadTest : public NetCliEventTest {
 protected:
  void SetUp() override {
    NetCliEventTest::SetUp();
    GcPortalSetMissingForTests(false);
    NetUseMemoryNetwork(false);
    s_ids.clear();
  }
  void TearDown() override {
    if (m_context)
      Within([] {
        MissionCliUnregisterEvents();
        MissionCliShutdown();
        GadgetCliShutdown();
        CinematicCliShutdown();
        CharCliShutdown();
        AgentShutdown();
        FrameShutdown();
      });
    NetCliEventTest::TearDown();
  }
  const NetPosted* Await(u32 code) {
    const NetPosted* found = nullptr;
    PumpUntil([&] {
      for (size_t i = m_seen; i < s_posted.size(); ++i)
        if (s_posted[i].code == code) {
          found = &s_posted[i];
          m_seen = i + 1;
          return true;
        }
      return false;
    });
    return found;
  }
  bool AwaitIds(size_t count) {
    return PumpUntil([&] { return s_ids.size() >= count; });
  }
  void PumpFor(u32 ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    PumpUntil([&] { return std::chrono::steady_clock::now() >= end; });
  }
  size_t m_seen = 0;
};

TEST_F(MissionRoadTest, MapRequestThroughTheNetworkClient) {
  // The server serves the demo content, whose scenes its game service plays.
  CQvServerProcess server("FileArchive = " QV_CONTENT_ARCHIVE "\n");
  ASSERT_TRUE(server.AddAccount("ayla@example.org", "correct horse battery"));
  ASSERT_TRUE(server.Start());
  StartClient(u"127.0.0.1");
  // Start-up order: the network client made channel 0; the game modules
  // add their rows before any game connect.
  Within([] {
    FrameInitialize(1024, 768);
    const u32 frame = FrameCreate(0, 0, 0, &IRecordFrame, nullptr, nullptr);
    for (u32 id : {UI_MSG_MAP_REQUEST_RESULT, UI_MSG_MAP_LOAD, UI_MSG_LOADING_START,
                   UI_MSG_GAME_DISCONNECTED})
      FrameRegisterMessage(frame, id);
    AgentInitialize();
    CharCliInitialize();
    CinematicCliInitialize();
    GadgetCliInitialize();
    MissionCliInitialize();
    MissionCliRegisterEvents();
  });
  ASSERT_NE(Await(NET_EVENT_SERVER_HELLO), nullptr);
  Within([] { NetCliLogin(u"ayla@example.org", u"correct horse battery", u""); });
  ASSERT_NE(Await(NET_EVENT_LOGIN), nullptr);
  const u8 zero[16] = {};
  const u8 summary[3] = {1, 2, 3};
  Within([&] { NetCliCreateCharacter(u"Ayla Storm", zero, 3, summary); });
  ASSERT_NE(Await(NET_EVENT_CREATE_CHARACTER), nullptr);
  Within([] { NetCliPlayCharacter(u"Ayla Storm"); });
  const NetPosted* played = Await(NET_EVENT_PLAY_CHARACTER);
  ASSERT_NE(played, nullptr);
  ASSERT_EQ(played->Error(), 0);
  u8 charId[16];
  std::memcpy(charId, played->data.data() + 44, 16);

  Within([&] {
    MissionCliSetCharacterId(charId);
    MissionCliSetCharacterName(u"Ayla Storm");
    MissionCliRedirectMission(1, 0, -3, 0, -1);
    EXPECT_TRUE(MissionCliIsMapRequestPending());
  });
  ASSERT_TRUE(AwaitIds(3)) << server.Log();
  EXPECT_EQ(s_ids, (std::vector<u32>{UI_MSG_LOADING_START, UI_MSG_MAP_REQUEST_RESULT, 0}));
  Within([&] {
    EXPECT_FALSE(MissionCliIsMapRequestPending());
    EXPECT_TRUE(MissionCliReconnectRecordMatches(charId));
    EXPECT_NE(NetCliGetGameConn(), nullptr);
    u8 address[MISSION_ADDRESS_BYTES];
    MissionCliGetServerAddress(address);
    EXPECT_NE(address[0], 0);
  });

  // Leaving closes the connection; its end is no news to the interface.
  s_ids.clear();
  Within([] { MissionCliLeaveMap(); });
  ASSERT_NE(Await(NET_EVENT_GAME_CLOSED), nullptr);
  PumpFor(100);
  EXPECT_TRUE(s_ids.empty());
  Within([&] {
    EXPECT_EQ(NetCliGetGameConn(), nullptr);
    EXPECT_FALSE(MissionCliReconnectRecordMatches(charId));
    EXPECT_EQ(MissionCliGetMap(), MISSION_MAPS);
  });
}

}  // namespace
