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
#include "net/cli/netcli_roadtest.h"
#include "net/cli/netcli_testutil.h"
#include "net/gamemsg/agentmsg.h"
#include "net/gamemsg/missionmsg.h"

namespace {

void NoEvents(u32, u32, const void*, AgentEventProc* proc, void** context) {
  *proc = nullptr;
  *context = nullptr;
}

using AgentRoadTest = NetCliRoadTest;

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
  u8 charId[16];
  ASSERT_NO_FATAL_FAILURE(PlayAyla({1, 2, 3}, charId));
  const u8 zero[16] = {};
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
