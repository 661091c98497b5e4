// The agent rows over a real connection: a client MsgConn on channel 0,
// with the game connection's rows and the agent rows as the client
// registers them, wired to an in-memory server peer. The tracker's
// reports, placements echoed, bad rows that leave the connection up.
#include <cstring>
#include <vector>

#include "game/agent/agent.h"
#include "game/agent/agentcontrol.h"
#include "game/agent/agenttest_util.h"
#include "net/cli/gcauthmsg.h"
#include "net/gamemsg/agentmsg.h"
#include "net/msg/msgconn.h"
#include "net/msg/msgutil.h"
#include "net/msg/peer/msgpeer.h"
#include "tools/testing/qvlog.h"
#include "tools/testing/qvtest.h"

namespace {

using namespace AgentTest;

struct Wire {
  std::vector<u8> toPeer;
  std::vector<u8> toClient;
  static void Append(std::vector<u8>* v, const u8* data, u32 bytes) {
    v->insert(v->end(), data, data + bytes);
  }
  static void ToPeer(void* ctx, const u8* data, u32 bytes) {
    Append(&static_cast<Wire*>(ctx)->toPeer, data, bytes);
  }
  static void ToClient(void* ctx, const u8* data, u32 bytes) {
    Append(&static_cast<Wire*>(ctx)->toClient, data, bytes);
  }
};

int NotifyOk(void*, u32) {
  return 1;
}

MsgDispatchProc AcceptAll(u32) {
  return [](const void*, void*) { return 1; };
}

class AgentTrackTest : public AgentWorldTest {
 protected:
  void SetUp() override {
    AgentWorldTest::SetUp();
    // Start-up order: the network client's game rows, then the agents'.
    MsgChannelUnregister(GAMEMSG_CHANNEL, 0);
    u32 sendCount = 0, recvCount = 0;
    const GcMsgDesc* send = GcGameMsgSendDescs(&sendCount);
    const GcMsgDesc* recv = GcGameMsgRecvDescs(&recvCount);
    GcMsgRegister(GCGAME_CHANNEL, send, sendCount, recv, recvCount, &AcceptAll);
    AgentInitialize();

    u8 seed[20];
    for (u8 i = 0; i < 20; ++i)
      seed[i] = static_cast<u8>(i * 11 + 3);
    u32 blockBytes = 0;
    const u8* block = MsgGetKeyBlock(&blockBytes);
    m_conn = MsgConnCreate(nullptr, GAMEMSG_CHANNEL, NotifyOk, blockBytes, block, 20, seed);
    ASSERT_NE(m_conn, nullptr);
    m_peer = MsgPeerCreate(GAMEMSG_CHANNEL, Wire::ToClient, &m_wire, &OnPeerMessage, this);
    ASSERT_NE(m_peer, nullptr);
    u8 shared[64], pub[64];
    u32 sharedBytes = 0, pubBytes = 0;
    MsgKeyExchange(blockBytes, block, 20, seed, shared, &sharedBytes, pub, &pubBytes);
    std::vector<u8> key(pubBytes + 2);
    key[0] = MSGCONN_RECORD_KEY;
    key[1] = static_cast<u8>(pubBytes + 2);
    std::memcpy(key.data() + 2, pub, pubBytes);
    ASSERT_EQ(MsgPeerReceive(m_peer, key.data(), u32(key.size())), 1);
    ASSERT_EQ(MsgConnReceive(m_conn, m_wire.toClient.data(), u32(m_wire.toClient.size()), nullptr),
              1);
    m_wire.toClient.clear();
    m_conn->send.write = Wire::ToPeer;
    m_conn->send.ctx = &m_wire;
  }
  void TearDown() override {
    AgentShutdown();
    MsgPeerDestroy(m_peer);
    MsgConnDestroy(m_conn, 0, 0);
    MsgChannelUnregister(GAMEMSG_CHANNEL, 0);
    AgentWorldTest::TearDown();
  }

  static int OnPeerMessage(void* param, const void* msg) {
    u32 id;
    std::memcpy(&id, msg, 4);
    if (id == AGENT_TRACK) {
      AgentMsgTrack m;
      std::memcpy(&m, msg, sizeof(m));
      static_cast<AgentTrackTest*>(param)->m_reports.push_back(m);
    }
    return 1;
  }

  // The server sends a row; the client receives it. 1 while the
  // connection stays up.
  template <typename T>
  int Send(const T& msg) {
    MsgPeerSend(m_peer, sizeof(msg), &msg);
    MsgPeerFlush(m_peer);
    const int ok = MsgConnReceive(m_conn, m_wire.toClient.data(), u32(m_wire.toClient.size()),
                                  nullptr);
    m_wire.toClient.clear();
    return ok;
  }

  // One frame at 60 a second (16 or 17 ms), the client's bytes delivered.
  void Frame() {
    AgentUpdate(m_frame++ % 3 == 2 ? 16 : 17);
    MsgConnFlush(m_conn);
    if (!m_wire.toPeer.empty()) {
      ASSERT_EQ(MsgPeerReceive(m_peer, m_wire.toPeer.data(), u32(m_wire.toPeer.size())), 1);
    }
    m_wire.toPeer.clear();
  }
  void Frames(u32 count) {
    for (u32 i = 0; i < count; ++i)
      Frame();
  }

  std::vector<AgentMsgTrack> TakeReports() {
    std::vector<AgentMsgTrack> r;
    r.swap(m_reports);
    return r;
  }

  Wire m_wire;
  MsgConn* m_conn = nullptr;
  MsgPeer* m_peer = nullptr;
  std::vector<AgentMsgTrack> m_reports;
  u32 m_frame = 0;
};

TEST_F(AgentTrackTest, ReportsWhileMovingOnceOnStoppingNoneWhileStanding) {
  ASSERT_EQ(Send(AgentMsgAdd{AGENT_ADD, 5, AGENT_KIND_CHARACTER, 1, {0, 0, 0}, {1, 0}, 100.0f, 0}),
            1);
  IAgentSetControlled(5);
  AgentTrackSetConnection(m_conn);
  Frames(120);
  EXPECT_TRUE(TakeReports().empty()) << "standing";

  IAgentSetLocalPath({0, 5000, 0, 0});
  Frames(120);  // two seconds
  const std::vector<AgentMsgTrack> moving = TakeReports();
  ASSERT_GE(moving.size(), 8u);
  ASSERT_LE(moving.size(), 9u);
  for (size_t i = 0; i < moving.size(); ++i) {
    EXPECT_EQ(moving[i].agent, 5u);
    EXPECT_EQ(moving[i].moving, 1u);
    EXPECT_EQ(moving[i].facing[1], 1.0f);
    if (i) {
      const u32 apart = moving[i].agentTime - moving[i - 1].agentTime;
      EXPECT_GE(apart, 250u);
      EXPECT_LT(apart, 250u + 17u);
      EXPECT_GT(moving[i].point.y, moving[i - 1].point.y);
    }
  }

  IAgentStop();
  Frames(60);
  const std::vector<AgentMsgTrack> stop = TakeReports();
  ASSERT_EQ(stop.size(), 1u);
  EXPECT_EQ(stop[0].moving, 0u);
  Frames(60);
  EXPECT_TRUE(TakeReports().empty()) << "standing after the stop";

  // Turning in place is reported too, then once more when it ends.
  const float west[2] = {-1, 0};
  IAgentSetFacing(west);
  Frames(30);
  const std::vector<AgentMsgTrack> turn = TakeReports();
  ASSERT_EQ(turn.size(), 2u);
  EXPECT_EQ(turn[0].facing[0], -1.0f);
  EXPECT_EQ(turn[0].moving, 0u);

  AgentTrackSetConnection(nullptr);
  IAgentSetLocalPath({0, 0, 0, 0});
  Frames(60);
  EXPECT_TRUE(TakeReports().empty()) << "no connection";
}

// The controlled agent takes only placements from the server, and its
// reports carry the serial of the last one.
TEST_F(AgentTrackTest, PlacementsAreEchoedAndServerMovesIgnored) {
  Send(AgentMsgAdd{AGENT_ADD, 5, AGENT_KIND_CHARACTER, 1, {0, 0, 0}, {1, 0}, 100.0f, 0});
  IAgentSetControlled(5);
  AgentTrackSetConnection(m_conn);
  EXPECT_EQ(Send(AgentMsgMoveTo{AGENT_MOVE_TO, 5, {900, 0, 0}, 100.0f, AgentGetTime()}), 1);
  Frames(30);
  EXPECT_TRUE(TakeReports().empty());
  EXPECT_EQ(Send(AgentMsgPlace{AGENT_PLACE, 5, {40, 0, 0}, {0, 1}, 77}), 1);
  IAgentSetLocalPath({40, 1000, 0, 0});
  Frames(2);
  const std::vector<AgentMsgTrack> r = TakeReports();
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].placeSerial, 77u);
  EXPECT_NEAR(r[0].point.x, 40.0f, 0.001f);
}

// Bad rows from the server are logged and dropped; the connection stays
// up and the next good row is applied.
TEST_F(AgentTrackTest, BadRowsLeaveTheConnectionUp) {
  QvLogCapture log;
  EXPECT_EQ(Send(AgentMsgAdd{AGENT_ADD, 0, AGENT_KIND_CHARACTER, 1, {0, 0, 0}, {1, 0}, 0, 0}), 1);
  EXPECT_EQ(Send(AgentMsgAdd{AGENT_ADD, 9, 7, 1, {0, 0, 0}, {1, 0}, 0, 0}), 1);
  EXPECT_EQ(Send(AgentMsgRemove{AGENT_REMOVE, 70000}), 1);
  EXPECT_EQ(Send(AgentMsgSpeed{AGENT_SPEED, 9, 1.0f}), 1);
  EXPECT_EQ(log.Take(), (std::vector<std::string>{
                            "Agent message 30: agent id 0 out of range, dropped",
                            "Agent message 30: agent 9 of unknown kind 7, dropped",
                            "Agent message 31: agent id 70000 out of range, dropped",
                            "Agent message 36: no agent 9, dropped"}));
  EXPECT_EQ(Send(AgentMsgAdd{AGENT_ADD, 9, AGENT_KIND_GADGET, 1, {0, 0, 0}, {1, 0}, 0, 0}), 1);
  EXPECT_TRUE(AgentExists(9));
}

}  // namespace
