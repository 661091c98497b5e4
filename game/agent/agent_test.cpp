// The agent store and its received rows without a map: definitions and
// their events, destruction, bad rows dropped with a log line, corrections,
// start delays, the controlled agent.
#include "game/agent/agent.h"

#include <cmath>
#include <string>
#include <vector>

#include "game/agent/agentcontrol.h"
#include "game/agent/agentint.h"
#include "game/agent/agenttest_util.h"
#include "net/gamemsg/agentmsg.h"
#include "tools/testing/qvlog.h"
#include "tools/testing/qvtest.h"

namespace {

using namespace AgentTest;

TEST_F(AgentWorldTest, ItemFactoryGetsTheItemIdAndNoServerData) {
  Add(7, AGENT_KIND_ITEM, 1234, {10, 20, 0});
  ASSERT_EQ(s_factoryCalls.size(), 1u);
  EXPECT_EQ(s_factoryCalls[0], (FactoryCall{AGENT_KIND_ITEM, 1234, nullptr}));
  EXPECT_EQ(Events(), (std::vector<std::string>{"create 7 exists"}));
  EXPECT_TRUE(AgentExists(7));
  AgentPoint p;
  AgentGetPoint(&p, 7);
  EXPECT_EQ(p.x, 10.0f);
  EXPECT_EQ(p.y, 20.0f);
}

TEST_F(AgentWorldTest, AnAgentIsGoneInsideItsDestroyEvent) {
  Add(7, AGENT_KIND_CHARACTER, 3, {0, 0, 0});
  Add(9, AGENT_KIND_CHARACTER, 3, {0, 0, 0});
  Events();
  Remove(7);
  EXPECT_EQ(Events(), (std::vector<std::string>{"destroy 7 gone"}));
  EXPECT_FALSE(AgentExists(7));
  EXPECT_TRUE(AgentExists(9));
  // Added again under a live id: the old agent goes first.
  Add(9, AGENT_KIND_GADGET, 5, {0, 0, 0});
  EXPECT_EQ(Events(), (std::vector<std::string>{"destroy 9 gone", "create 9 exists"}));
}

// Quitting runs a last update first: a timer due now still finds its agent.
TEST_F(AgentWorldTest, DestroyAllWithAFinalUpdateFiresTimersDueNowFirst) {
  Add(7, AGENT_KIND_ITEM, 1, {0, 0, 0});
  Add(8, AGENT_KIND_ITEM, 2, {0, 0, 0});
  Events();
  struct Timer : CAgentTimer {
    void Fire() override { s_events.push_back(AgentExists(7) ? "timer, 7 exists" : "timer"); }
  } timer;
  AgentTimerSchedule(&timer, AgentGetTime());
  AgentDestroyAll(1);
  EXPECT_EQ(Events(),
            (std::vector<std::string>{"timer, 7 exists", "destroy 7 gone", "destroy 8 gone"}));
  EXPECT_FALSE(AgentExists(8));

  Add(7, AGENT_KIND_ITEM, 1, {0, 0, 0});
  AgentTimerSchedule(&timer, AgentGetTime());
  Events();
  AgentDestroyAll();
  EXPECT_EQ(Events(), (std::vector<std::string>{"destroy 7 gone"}));
  AgentTimerRemove(&timer);
}

TEST_F(AgentWorldTest, BadRowsAreDroppedWithALogLine) {
  Add(5, AGENT_KIND_CHARACTER, 1, {0, 0, 0});
  Events();
  AgentMsgMoveTo move{AGENT_MOVE_TO, 6, {1, 1, 0}, 100.0f, 0};
  AgentMsgMoveTo badSpeed{AGENT_MOVE_TO, 5, {1, 1, 0}, NAN, 0};
  AgentMsgPlace nanPoint{AGENT_PLACE, 5, {NAN, 1, 0}, {1, 0}, 1};
  AgentMsgMoveDir noDir{AGENT_MOVE_DIR, 5, {0, 0}, 100.0f, 0};
  struct Case {
    std::vector<u8> msg;
    std::string line;
  } cases[] = {
      {AddMsg(0, AGENT_KIND_CHARACTER, 1, {0, 0, 0}),
       "Agent message 30: agent id 0 out of range, dropped"},
      {AddMsg(0x10000, AGENT_KIND_CHARACTER, 1, {0, 0, 0}),
       "Agent message 30: agent id 65536 out of range, dropped"},
      {AddMsg(8, 3, 1, {0, 0, 0}), "Agent message 30: agent 8 of unknown kind 3, dropped"},
      {AddMsg(8, 16, 1, {0, 0, 0}), "Agent message 30: agent 8 of unknown kind 16, dropped"},
      {AddMsg(8, AGENT_KIND_CHARACTER, 1, {INFINITY, 0, 0}),
       "Agent message 30: agent 8 has a point that is not finite, dropped"},
      {Bytes(move), "Agent message 32: no agent 6, dropped"},
      {Bytes(badSpeed), "Agent message 32: agent 5 speed nan refused, dropped"},
      {Bytes(nanPoint), "Agent message 34: agent 5 has a point that is not finite, dropped"},
      {Bytes(noDir), "Agent message 33: agent 5 has no direction, dropped"},
      {Bytes(AgentMsgRemove{AGENT_REMOVE, 0xFFFFFFFF}),
       "Agent message 31: agent id 4294967295 out of range, dropped"},
  };
  for (const Case& c : cases) {
    QvLogCapture log;
    EXPECT_EQ(IAgentMsgDispatch(c.msg.data(), nullptr), 1) << c.line;
    EXPECT_EQ(log.Take(), std::vector<std::string>{c.line});
  }
  EXPECT_EQ(Events(), std::vector<std::string>{});
  EXPECT_FALSE(AgentExists(8));
  AgentPoint p;
  AgentGetPoint(&p, 5);
  EXPECT_EQ(p.x, 0.0f);
}

// Points outside the world rectangle are clamped into it.
TEST_F(AgentWorldTest, ServerPointsAreClampedToTheWorld) {
  const float rect[4] = {-100, -100, 100, 100};
  AgentSetWorldRect(rect);
  QvLogCapture log;
  Add(5, AGENT_KIND_CHARACTER, 1, {500, -50, 0});
  EXPECT_EQ(log.Take(), std::vector<std::string>{
                            "Agent message 30: agent 5 point (500.0, -50.0) outside the world, "
                            "clamped"});
  float pos[2];
  AgentGetPosition(pos, 5);
  EXPECT_EQ(pos[0], 100.0f);
  EXPECT_EQ(pos[1], -50.0f);
}

// A correction by the server: below 1 unit only the facing, below 200 on
// the same plane a glide over 200 ms, otherwise a snap.
TEST_F(AgentWorldTest, Corrections) {
  struct Case {
    float error;
    u32 plane;
    const char* what;
    float visibleAt0, visibleAt100, visibleAt200;  // x of the visible point
  } cases[] = {
      {0.5f, 0, "none", 1000.0f, 1000.0f, 1000.0f},
      {150.0f, 0, "glide", 1000.0f, 1075.0f, 1150.0f},
      {500.0f, 0, "snap", 1500.0f, 1500.0f, 1500.0f},
      {0.5f, 1, "snap", 1000.5f, 1000.5f, 1000.5f},
      {150.0f, 1, "snap", 1150.0f, 1150.0f, 1150.0f},
      {500.0f, 1, "snap", 1500.0f, 1500.0f, 1500.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.error) + " on plane " + std::to_string(c.plane));
    IAgentWorldReset();
    Register();
    Add(5, AGENT_KIND_CHARACTER, 1, {1000, 0, 0});
    Place(5, {1000.0f + c.error, 0, c.plane}, {0, 1}, 1);
    AgentPoint p;
    const float expected[3] = {c.visibleAt0, c.visibleAt100, c.visibleAt200};
    for (u32 step = 0; step < 3; ++step) {
      AgentGetPoint(&p, 5);
      EXPECT_NEAR(p.x, expected[step], 0.01f) << c.what << " after " << step * 100 << " ms";
      EXPECT_EQ(p.plane, c.what == std::string("none") ? 0u : c.plane);
      AgentUpdate(100);
    }
    float facing[2], velocity[2];
    AgentGetDirection(5, facing);
    AgentGetVelocity(5, velocity);
    EXPECT_EQ(facing[1], 1.0f) << "the facing is always taken";
    EXPECT_EQ(velocity[0], 0.0f);
  }
}

// Without a map a path move is the straight line; a move that started
// before it arrived is advanced by the delay, at most 500 ms.
TEST_F(AgentWorldTest, StartDelaysAreMadeUpForUpTo500Ms) {
  struct Case {
    u32 late;
    u32 advanced;
  } cases[] = {{0, 0}, {300, 300}, {900, 500}, {0xFFFFFF00, 0} /* from the future */};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.late);
    IAgentWorldReset();
    Register();
    AgentUpdate(5000);
    Clock(20000);  // server time = local + 15000
    Add(5, AGENT_KIND_CHARACTER, 1, {0, 0, 0});
    MoveTo(5, {1000, 0, 0}, 100.0f, 20000 - c.late);
    float pos[2];
    AgentGetPosition(pos, 5);
    EXPECT_FLOAT_EQ(pos[0], 100.0f * c.advanced / 1000.0f);
    float v[2];
    AgentGetVelocity(5, v);
    EXPECT_EQ(v[0], 100.0f);
  }
}

// The controlled agent follows its controller and ignores server moves;
// only a placement corrects it.
TEST_F(AgentWorldTest, TheControlledAgentMovesLocally) {
  Add(5, AGENT_KIND_CHARACTER, 1, {0, 0, 0}, 100.0f);
  IAgentSetControlled(5);
  EXPECT_EQ(IAgentGetControlled(), 5u);
  MoveTo(5, {1000, 0, 0}, 100.0f, 0);
  AgentUpdate(1000);
  float pos[2];
  AgentGetPosition(pos, 5);
  EXPECT_EQ(pos[0], 0.0f) << "a server move is ignored";

  IAgentSetLocalPath({0, 500, 0, 0});
  AgentUpdate(1000);
  AgentGetPosition(pos, 5);
  EXPECT_NEAR(pos[1], 100.0f, 0.001f);
  const float west[2] = {-3, 0};
  IAgentSetLocalDir(west);
  AgentUpdate(500);
  AgentGetPosition(pos, 5);
  EXPECT_NEAR(pos[0], -50.0f, 0.001f);
  IAgentStop();
  AgentUpdate(500);
  AgentGetPosition(pos, 5);
  EXPECT_NEAR(pos[0], -50.0f, 0.001f);
  const float north[2] = {0, 2};
  IAgentSetFacing(north);
  float facing[2];
  AgentGetDirection(5, facing);
  EXPECT_EQ(facing[1], 1.0f);

  Place(5, {300, 300, 0}, {1, 0}, 42);
  AgentGetPosition(pos, 5);
  EXPECT_EQ(pos[0], 300.0f);
  EXPECT_EQ(IAgentGetWorld()->tracker.placeSerial, 42u);
  AgentResyncAll();
  AgentGetPosition(pos, 5);
  EXPECT_EQ(pos[0], 300.0f) << "the last server point";

  Remove(5);
  EXPECT_EQ(IAgentGetControlled(), 0u);
  IAgentSetLocalPath({0, 500, 0, 0});  // nothing to move
}

TEST_F(AgentWorldTest, FacingSpeedTeamAndResync) {
  Add(5, AGENT_KIND_CHARACTER, 1, {0, 0, 0}, 0.0f, 0x54454D31);
  EXPECT_EQ(AgentGetTeamToken(5), 0x54454D31u);
  EXPECT_EQ(AgentGetTeamToken(6), 0u);
  Dispatch(AgentMsgTeam{AGENT_TEAM, 5, 0x54454D32});
  EXPECT_EQ(AgentGetTeamToken(5), 0x54454D32u);
  Dispatch(AgentMsgFace{AGENT_FACE, 5, {0, -4}});
  float facing[2];
  AgentGetDirection(5, facing);
  EXPECT_EQ(facing[1], -1.0f);
  MoveTo(5, {1000, 0, 0}, 0.0f, 0);
  float v[2];
  AgentGetVelocity(5, v);
  EXPECT_EQ(v[0], AGENT_DEFAULT_SPEED) << "no speed given: the default";
  Dispatch(AgentMsgSpeed{AGENT_SPEED, 5, 100.0f});
  AgentGetVelocity(5, v);
  EXPECT_EQ(v[0], 100.0f);
  AgentUpdate(1000);
  float pos[2];
  AgentGetPosition(pos, 5);
  EXPECT_NEAR(pos[0], 100.0f, 0.001f);
  AgentResyncAll();
  AgentGetPosition(pos, 5);
  EXPECT_EQ(pos[0], 0.0f);
  AgentGetVelocity(5, v);
  EXPECT_EQ(v[0], 0.0f);
}

}  // namespace
