// End to end against qvserver on loopback: the mission client's map request
// through the real network client (the login service's map transfer, event
// 29; the game connection, event 30) and the game connection it closes on
// leaving the map (event 31, not reported again).
#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "game/agent/agent.h"
#include "engine/frame/frame.h"
#include "game/char/avdriver.h"
#include "game/char/charcli.h"
#include "game/cinematic/cinecli.h"
#include "game/gadget/gadgetcli.h"
#include "game/item/cli/itemcli.h"
#include "game/mission/missioncli.h"
#include "game/uimsg/uimsg.h"
#include "net/cli/netcli.h"
#include "net/cli/netcli_eventtest.h"
#include "net/cli/netcli_roadtest.h"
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

// What the character client asks of the agent view on the game map: the
// rows that only the view shows, recorded where the view would take them.
std::vector<std::string> s_shown;

const AvDriver& ShowRecorder() {
  static const AvDriver driver = [] {
    AvDriver d{};
    d.AvCharSetAttackSpeed = [](u32 agent, float interval, float modifier) {
      s_shown.push_back("speed " + std::to_string(agent) + " " + std::to_string(interval) + " " +
                        std::to_string(modifier));
    };
    d.AvCharQueueAction11 = [](u32 agent, u32 key, float, u32 effect, float, float, u32) {
      s_shown.push_back("arrow " + std::to_string(agent) + " " + std::to_string(key) + " " +
                        std::to_string(effect));
    };
    d.AvCharQueueAction12 = [](u32 agent, u32 key, u32) {
      s_shown.push_back("hit " + std::to_string(agent) + " " + std::to_string(key));
    };
    return d;
  }();
  return driver;
}

class MissionRoadTest : public NetCliRoadTest {
 protected:
  void SetUp() override {
    NetCliRoadTest::SetUp();
    s_ids.clear();
  }
  void TearDown() override {
    if (m_context)
      Within([] {
        CharCliSetAvDriver(nullptr);
        MissionCliUnregisterEvents();
        MissionCliShutdown();
        GadgetCliShutdown();
        CinematicCliShutdown();
        CharCliShutdown();
        AgentShutdown();
        FrameShutdown();
      });
    NetCliRoadTest::TearDown();
  }
  // The recording frame, and the game modules as far as the mission client
  // (run within the client's thread).
  static void InitializeFrameAndMapModules() {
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
  }
  bool AwaitIds(size_t count) {
    return PumpUntil([&] { return s_ids.size() >= count; });
  }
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
    InitializeFrameAndMapModules();
    MissionCliRegisterEvents();
  });
  u8 charId[16];
  ASSERT_NO_FATAL_FAILURE(PlayAyla({1, 2, 3}, charId));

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

// On the game map: the prowler arrives with its attack speed; a skill that
// hurts it makes it strike back with an arrow, whose flight and hit reach
// the agent view from the game service through the character client.
TEST_F(MissionRoadTest, TheProwlersAttackSpeedAndArrowReachTheAgentView) {
  CQvServerProcess server("FileArchive = " QV_CONTENT_ARCHIVE "\nNpcsStill = 1\n");
  ASSERT_TRUE(server.AddAccount("ayla@example.org", "correct horse battery"));
  ASSERT_TRUE(server.Start());
  StartClient(u"127.0.0.1");
  s_shown.clear();
  Within([] {
    InitializeFrameAndMapModules();
    // The game map sends the rows of every client module: each decodes its
    // own, or the connection ends.
    MissionCliInitializeMapClients();
    MissionCliRegisterEvents();
    CharCliSetAvDriver(&ShowRecorder());
  });
  // A character of profession 1, whose first skill strikes at once.
  CharacterSummary look{};
  look.appearance = CharCliAppearancePack(3, 1);
  look.chapter = 1;
  look.level = 1;
  std::vector<u8> summary;
  ASSERT_TRUE(MissionCliEncodeCharacterSummary(look, &summary));
  u8 charId[16];
  ASSERT_NO_FATAL_FAILURE(PlayAyla(summary, charId));
  Within([&] {
    MissionCliSetCharacterId(charId);
    MissionCliSetCharacterName(u"Ayla Storm");
    MissionCliRedirectMission(1, 1, -3, 0, -1);
  });

  // The prowler (the map's hostile) comes with its attack speed.
  u32 prowler = 0;
  ASSERT_TRUE(PumpUntil([&] {
    for (const std::string& line : s_shown)
      if (line.rfind("speed ", 0) == 0) {
        prowler = u32(std::stoul(line.substr(6)));
        return true;
      }
    return false;
  })) << server.Log();
  u32 self = 0;
  ASSERT_TRUE(PumpUntil([&] {
    Within([&] { self = CharCliAgentGetControlled(); });
    return self != 0;
  })) << server.Log();
  Within([&] { EXPECT_EQ(CharCliAgentGetAllegiance(prowler), 3u) << "the hostile"; });
  EXPECT_EQ(s_shown[0], "speed " + std::to_string(prowler) + " 1.750000 1.000000");

  // The first skill on it: the prowler's arrow flies at the caster and hits.
  ASSERT_TRUE(PumpUntil([&] {
    u32 skill = 0, copy = 0;
    Within([&] { CharCliSkillBarGetSlot(self, 0, &skill, &copy); });
    return skill != 0;
  })) << "the skill bar";
  s_shown.clear();
  Within([&] { CharCliSkillUse(self, 0, prowler, 0); });
  ASSERT_TRUE(PumpUntil([&] { return s_shown.size() >= 2; })) << server.Log();
  EXPECT_EQ(s_shown[0], "arrow " + std::to_string(prowler) + " 1 3");
  EXPECT_EQ(s_shown[1], "hit " + std::to_string(self) + " 1");
  Within([] { MissionCliLeaveMap(); });
  ASSERT_NE(Await(NET_EVENT_GAME_CLOSED), nullptr);
  Within([] { ItemCliShutdown(); });
}

}  // namespace
