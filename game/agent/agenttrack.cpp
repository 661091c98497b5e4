// The movement tracker: reports the controlled agent's point to the game
// server every 250 ms of agent time while it moves or turns, and once when
// it stops, echoing the serial of the last placement the server made.
#include <cmath>

#include "game/agent/agentint.h"
#include "net/gamemsg/agentmsg.h"
#include "net/msg/msgconn.h"

namespace {

// cos(1 degree): facings further apart than this count as a turn.
constexpr float TURN_COS = 0.99984769515f;

void IReport(AgentWorld* world, const AgentRecord* record, bool moving) {
  AgentTracker& t = world->tracker;
  const AgentMotion& m = record->motion;
  AgentMsgTrack msg{};
  msg.id = AGENT_TRACK;
  msg.agent = record->id;
  msg.point = GameMsgPoint{m.point.x, m.point.y, m.point.plane};
  msg.facing[0] = m.facing[0];
  msg.facing[1] = m.facing[1];
  msg.agentTime = world->now + world->clockOffset;
  msg.moving = moving ? 1 : 0;
  msg.placeSerial = t.placeSerial;
  MsgConnSend(t.conn, sizeof(msg), &msg);
  t.lastReportMs = world->now;
  t.lastFacing[0] = m.facing[0];
  t.lastFacing[1] = m.facing[1];
}

}  // namespace

void IAgentTrackUpdate(AgentWorld* world) {
  AgentTracker& t = world->tracker;
  const AgentRecord* record = IAgentFind(world, t.controlled);
  if (!t.conn || !record)
    return;
  const AgentMotion& m = record->motion;
  if (!t.primed) {
    // A new connection or agent: what it stands like now is known.
    t.primed = true;
    t.lastFacing[0] = m.facing[0];
    t.lastFacing[1] = m.facing[1];
  }
  const bool moving = m.mode != AGENT_MOTION_IDLE;
  const bool turned = m.facing[0] * t.lastFacing[0] + m.facing[1] * t.lastFacing[1] < TURN_COS;
  if (moving || turned) {
    if (!t.reporting ||
        static_cast<s32>(world->now - t.lastReportMs) >= s32(AGENT_TRACK_PERIOD_MS)) {
      IReport(world, record, moving);
      t.reporting = true;
    }
  } else if (t.reporting) {
    IReport(world, record, false);
    t.reporting = false;
  }
}

void AgentTrackSetConnection(MsgConn* conn) {
  AgentTracker& t = IAgentGetWorld()->tracker;
  t.conn = conn;
  t.reporting = false;
  t.primed = false;
}
