// End to end against qvserver on loopback: the agent rows registered after
// NetCliInitialize, the tracker handed the game connection when it comes
// up, its reports taken by the game service (which would drop a connection
// whose rows it cannot decode), and the connection taken away again.
#include <chrono>
#include <cstring>
#include <thread>

#include "game/agent/agent.h"
#include "game/agent/agentcontrol.h"
#include "game/agent/agentint.h"
#include "net/cli/netcli.h"
#include "net/cli/netcli_eventtest.h"
#include "net/cli/netcli_testutil.h"
#include "net/gamemsg/agentmsg.h"
#include "net/gamemsg/missionmsg.h"

namespace {

void NoEvents(u32, u32, const void*, AgentEventProc* proc, void** context) {
  *proc = nullptr;
  *context = nullptr;
}

class AgentRoadTest : public NetCliEventTest {
 protected:
  void SetUp() override {
    NetCliEventTest::SetUp();
    GcPortalSetMissingForTests(false);
    NetUseMemoryNetwork(false);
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

  // Steps the client for `ms` of real time.
  void PumpFor(u32 ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    PumpUntil([&] { return std::chrono::steady_clock::now() >= end; });
  }

  size_t m_seen = 0;
};

TEST_F(AgentRoadTest, TrackerReportsReachTheGameService) {
  CQvServerProcess server;
  ASSERT_TRUE(server.AddAccount("ayla@example.org", "correct horse battery"));
  ASSERT_TRUE(server.Start());
  StartClient(u"127.0.0.1");
  // Start-up order: the network client made channel 0; the agents add
  // their rows and their hook before any game connect.
  Within([] {
    AgentInitialize();
    AgentRegisterDef(AGENT_KIND_CHARACTER, &NoEvents);
    // The game service speaks first on a character-creation connection
    // (CREATE_START, then the preview's inventory): the mission and item
    // rows are there, as in the client, taken and let be.
    for (const GameMsgRows& rows : {MissionMsgRows(), ItemMsgRows()})
      GameMsgRegister(rows, [](u32) -> MsgDispatchProc {
        return [](const void*, void*) { return 1; };
      });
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
  Within([&] { NetCliRequestMapTransfer(11, 7, 0, -3, u"Ayla Storm", charId, zero, 0); });
  const NetPosted* transfer = Await(NET_EVENT_MAP_TRANSFER);
  ASSERT_NE(transfer, nullptr);
  ASSERT_EQ(transfer->Error(), 0);
  SockAddr address;
  std::memcpy(&address, transfer->data.data() + 56, 24);
  Within([&] { NetCliConnectGameServer(11, 7, address, 0, 0, 0); });
  const NetPosted* game = Await(NET_EVENT_GAME_CONNECT);
  ASSERT_NE(game, nullptr);
  ASSERT_EQ(game->Error(), 0);

  MsgConn* tracked = nullptr;
  Within([&] {
    EXPECT_NE(NetCliGetGameConn(), nullptr);
    tracked = IAgentGetWorld()->tracker.conn;
    EXPECT_EQ(tracked, NetCliGetGameConn()) << "the hook handed over the connection";
    const AgentMsgAdd add{AGENT_ADD, 5, AGENT_KIND_CHARACTER, 1, {0, 0, 0}, {1, 0}, 100.0f, 0};
    IAgentMsgDispatch(&add, nullptr);
    IAgentSetControlled(5);
    IAgentSetLocalPath({0, 1000, 0, 0});
    for (u32 frame = 0; frame < 60; ++frame)
      AgentUpdate(17);
    IAgentStop();
    AgentUpdate(17);
  });
  ASSERT_NE(tracked, nullptr);
  // Every report flushed and read by the service: the connection stays.
  PumpFor(500);
  EXPECT_EQ(Count(NET_EVENT_GAME_CLOSED), 0u) << server.Log();
  Within([] { EXPECT_NE(NetCliGetGameConn(), nullptr); });

  Within([] { NetCliShutdown(); });
  Within([] { EXPECT_EQ(IAgentGetWorld()->tracker.conn, nullptr) << "taken away at the close"; });

  // The network client's shutdown dropped channel 0 with every row in it:
  // the agents register theirs again after the next start.
  Within([] {
    NetCliInitialize(6112, nullptr);
    MsgChannel* channel = MsgChannelAcquire(GAMEMSG_CHANNEL, 0, nullptr);
    ASSERT_NE(channel, nullptr);
    EXPECT_EQ(MsgChannelFindSendMsg(channel, AGENT_TRACK), nullptr);
    MsgChannelRelease(channel);
    AgentInitialize();
    channel = MsgChannelAcquire(GAMEMSG_CHANNEL, 0, nullptr);
    EXPECT_NE(MsgChannelFindSendMsg(channel, AGENT_TRACK), nullptr);
    EXPECT_NE(MsgChannelGetRecvMsg(channel, AGENT_CLOCK), nullptr);
    MsgChannelRelease(channel);
  });
}

}  // namespace
