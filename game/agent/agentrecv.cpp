// The received agent rows (30..38): each is checked where it arrives, then
// applied to the world. A bad value is logged with the row's id and the
// row dropped; the dispatch still answers 1, so the connection stays up.
// Also AgentInitialize and AgentShutdown.
#include <cmath>
#include <cstring>

#include "base/rtl/log.h"
#include "game/agent/agentint.h"
#include "net/cli/netcli.h"
#include "net/gamemsg/agentmsg.h"

namespace {

bool IFinite(float v) {
  return std::isfinite(v);
}

// The record of a row's agent id: null (logged) for an id out of range or
// an agent the world does not hold.
AgentRecord* ITarget(AgentWorld* world, u32 msgId, u32 agent) {
  if (!agent || agent > AGENT_ID_MAX) {
    LogPrintfAnsi(2, "Agent message %u: agent id %u out of range, dropped", msgId, agent);
    return nullptr;
  }
  AgentRecord* record = IAgentFind(world, agent);
  if (!record)
    LogPrintfAnsi(2, "Agent message %u: no agent %u, dropped", msgId, agent);
  return record;
}

// Converts a received point; false (logged) for a non-finite one. Points
// outside the world rectangle are clamped into it.
bool IPoint(AgentWorld* world, u32 msgId, u32 agent, const GameMsgPoint& in, AgentPoint* out) {
  if (!IFinite(in.x) || !IFinite(in.y)) {
    LogPrintfAnsi(2, "Agent message %u: agent %u has a point that is not finite, dropped",
                  msgId, agent);
    return false;
  }
  *out = AgentPoint{in.x, in.y, in.plane, 0};
  if (world->hasRect) {
    const float x = std::fmin(std::fmax(in.x, world->rect[0]), world->rect[2]);
    const float y = std::fmin(std::fmax(in.y, world->rect[1]), world->rect[3]);
    if (x != in.x || y != in.y) {
      LogPrintfAnsi(2, "Agent message %u: agent %u point (%.1f, %.1f) outside the world, clamped",
                    msgId, agent, double(in.x), double(in.y));
      out->x = x;
      out->y = y;
    }
  }
  return true;
}

bool ISpeed(u32 msgId, u32 agent, float speed) {
  if (IFinite(speed) && speed >= 0.0f)
    return true;
  LogPrintfAnsi(2, "Agent message %u: agent %u speed %.1f refused, dropped", msgId, agent,
                double(speed));
  return false;
}

// The start delay of a received move, capped.
u32 ILag(const AgentWorld* world, u32 startTime) {
  const s32 late = static_cast<s32>(world->now + world->clockOffset - startTime);
  if (late <= 0)
    return 0;
  return late > s32(AGENT_LAG_MAX_MS) ? AGENT_LAG_MAX_MS : u32(late);
}

bool IControlled(const AgentWorld* world, const AgentRecord* record) {
  return record->id == world->tracker.controlled;
}

void IOnAdd(AgentWorld* world, const AgentMsgAdd& m) {
  if (!m.agent || m.agent > AGENT_ID_MAX) {
    LogPrintfAnsi(2, "Agent message %u: agent id %u out of range, dropped", m.id, m.agent);
    return;
  }
  if (m.defKind >= AGENT_DEF_KINDS || !world->factories[m.defKind]) {
    LogPrintfAnsi(2, "Agent message %u: agent %u of unknown kind %u, dropped", m.id, m.agent,
                  m.defKind);
    return;
  }
  AgentPoint point;
  if (!IPoint(world, m.id, m.agent, m.point, &point) || !ISpeed(m.id, m.agent, m.speed))
    return;
  if (m.agent < world->agents.size() && world->agents[m.agent]) {
    // Added again: the old agent goes first.
    LogPrintfAnsi(1, "Agent message %u: agent %u added again, replaced", m.id, m.agent);
    IAgentDestroy(world, m.agent);
    if (world->agents[m.agent])
      return;  // still being destroyed further up the stack
  }
  IAgentCreate(world, m.agent, m.defKind, m.defData, point, m.facing,
               m.speed > 0.0f ? m.speed : AGENT_DEFAULT_SPEED, m.teamToken);
}

void IOnMoveTo(AgentWorld* world, const AgentMsgMoveTo& m) {
  AgentRecord* record = ITarget(world, m.id, m.agent);
  AgentPoint goal;
  if (!record || IControlled(world, record) || !IPoint(world, m.id, m.agent, m.goal, &goal) ||
      !ISpeed(m.id, m.agent, m.speed))
    return;
  if (m.speed > 0.0f)
    record->motion.speed = m.speed;
  IAgentMotionPath(&record->motion, goal, ILag(world, m.startTime));
}

void IOnMoveDir(AgentWorld* world, const AgentMsgMoveDir& m) {
  AgentRecord* record = ITarget(world, m.id, m.agent);
  if (!record || IControlled(world, record) || !ISpeed(m.id, m.agent, m.speed))
    return;
  float dir[2];
  if (!IAgentSetUnit(dir, m.dir)) {
    LogPrintfAnsi(2, "Agent message %u: agent %u has no direction, dropped", m.id, m.agent);
    return;
  }
  if (m.speed > 0.0f)
    record->motion.speed = m.speed;
  IAgentMotionDir(&record->motion, dir, ILag(world, m.startTime));
}

void IOnPlace(AgentWorld* world, const AgentMsgPlace& m) {
  AgentRecord* record = ITarget(world, m.id, m.agent);
  AgentPoint point;
  if (!record || !IPoint(world, m.id, m.agent, m.point, &point))
    return;
  record->serverPoint = point;
  IAgentMotionCorrect(&record->motion, point, m.facing);
  if (IControlled(world, record))
    world->tracker.placeSerial = m.serial;
}

}  // namespace

int IAgentMsgDispatch(const void* msg, void*) {
  AgentWorld* world = IAgentGetWorld();
  u32 id;
  std::memcpy(&id, msg, sizeof(id));
  switch (id) {
    case AGENT_ADD:
      IOnAdd(world, GameMsgCopy<AgentMsgAdd>(msg));
      break;
    case AGENT_REMOVE: {
      const auto m = GameMsgCopy<AgentMsgRemove>(msg);
      if (ITarget(world, m.id, m.agent))
        IAgentDestroy(world, m.agent);
      break;
    }
    case AGENT_MOVE_TO:
      IOnMoveTo(world, GameMsgCopy<AgentMsgMoveTo>(msg));
      break;
    case AGENT_MOVE_DIR:
      IOnMoveDir(world, GameMsgCopy<AgentMsgMoveDir>(msg));
      break;
    case AGENT_PLACE:
      IOnPlace(world, GameMsgCopy<AgentMsgPlace>(msg));
      break;
    case AGENT_FACE: {
      const auto m = GameMsgCopy<AgentMsgFace>(msg);
      AgentRecord* record = ITarget(world, m.id, m.agent);
      if (record && !IControlled(world, record))
        IAgentSetUnit(record->motion.facing, m.facing);
      break;
    }
    case AGENT_SPEED: {
      const auto m = GameMsgCopy<AgentMsgSpeed>(msg);
      AgentRecord* record = ITarget(world, m.id, m.agent);
      if (record && ISpeed(m.id, m.agent, m.speed)) {
        record->motion.speed = m.speed;
        if (record->motion.mode != AGENT_MOTION_IDLE) {
          record->motion.velocity[0] = record->motion.facing[0] * m.speed;
          record->motion.velocity[1] = record->motion.facing[1] * m.speed;
        }
      }
      break;
    }
    case AGENT_TEAM: {
      const auto m = GameMsgCopy<AgentMsgTeam>(msg);
      if (AgentRecord* record = ITarget(world, m.id, m.agent))
        record->teamToken = m.token;
      break;
    }
    case AGENT_CLOCK: {
      const auto m = GameMsgCopy<AgentMsgClock>(msg);
      world->clockOffset = m.serverTime - world->now;
      break;
    }
    default:
      break;
  }
  return 1;
}

namespace {

MsgDispatchProc IDispatchFor(u32) {
  return &IAgentMsgDispatch;
}

}  // namespace

void AgentInitialize() {
  GameMsgRegister(AgentMsgRows(), &IDispatchFor);
  NetCliSetAgentTrackHook(&AgentTrackSetConnection);
}

void AgentShutdown() {
  AgentDestroyAll(0);
  NetCliSetAgentTrackHook(nullptr);
  AgentTrackSetConnection(nullptr);
}
