// The agent world in its context slot: the store, the definition registry,
// the clock, the world rectangle, the queries and the update.
#include <algorithm>
#include <cmath>

#include "base/os/errdump/ederror.h"
#include "base/rtl/log.h"
#include "base/rtl/propctx.h"
#include "game/agent/agentcontrol.h"
#include "game/agent/agentint.h"

namespace {

void IDestroyRecord(AgentWorld* world, AgentRecord* record) {
  if (record->destroying)
    return;
  record->destroying = true;
  if (record->proc) {
    const AgentEvent event{AGENT_EVENT_DESTROY, record->id, record->context};
    record->proc(&event);
  }
  if (world->tracker.controlled == record->id)
    world->tracker.controlled = 0;
  world->agents[record->id] = nullptr;
  delete record;
}

void* ICreateWorld() {
  return new AgentWorld;
}

void IDestroyWorld(void* state) {
  AgentWorld* world = static_cast<AgentWorld*>(state);
  for (AgentRecord* record : world->agents)
    delete record;
  world->timers.Clear();
  delete world;
}

const bool s_registered = [] {
  PropRegisterCreateProc(PROP_SLOT_AGENT, &ICreateWorld);
  PropRegisterDestroyProc(PROP_SLOT_AGENT, &IDestroyWorld);
  return true;
}();

}  // namespace

AgentWorld* IAgentGetWorld() {
  auto* world = static_cast<AgentWorld*>(PropGetSlot(PROP_SLOT_AGENT));
  if (!world) {
    // The static default context runs no factories: its world is made on
    // first use.
    world = static_cast<AgentWorld*>(ICreateWorld());
    PropContextSetSlot(PROP_SLOT_AGENT, world);
  }
  return world;
}

void IAgentWorldReset() {
  AgentWorld* world = IAgentGetWorld();
  world->timers.Clear();
  for (AgentRecord* record : world->agents)
    delete record;
  *world = AgentWorld();
}

AgentRecord* IAgentFind(AgentWorld* world, u32 agent) {
  if (agent >= world->agents.size())
    return nullptr;
  AgentRecord* record = world->agents[agent];
  return record && record->alive && !record->destroying ? record : nullptr;
}

// ---- made and destroyed by the received rows ----

AgentRecord* IAgentCreate(AgentWorld* world, u32 agent, u32 kind, u32 defData,
                          const AgentPoint& point, const float facing[2], float speed,
                          u32 teamToken) {
  ASSERT(agent && agent <= AGENT_ID_MAX && kind < AGENT_DEF_KINDS && world->factories[kind]);
  if (world->agents.size() <= agent)
    world->agents.resize(agent + 1, nullptr);
  ASSERT(!world->agents[agent]);
  auto* record = new AgentRecord;
  record->id = agent;
  record->kind = kind;
  record->defData = defData;
  record->teamToken = teamToken;
  record->serverPoint = point;
  record->motion.speed = speed;
  IAgentMotionPlace(&record->motion, point, facing);
  world->agents[agent] = record;
  world->factories[kind](kind, defData, nullptr, &record->proc, &record->context);
  // The factory may have cleared the world (a quit inside it): the record
  // counts only while it is still the one stored.
  if (agent >= world->agents.size() || world->agents[agent] != record)
    return nullptr;
  record->alive = true;
  if (record->proc) {
    const AgentEvent event{AGENT_EVENT_CREATE, agent, record->context};
    record->proc(&event);
  }
  return IAgentFind(world, agent);
}

void IAgentDestroy(AgentWorld* world, u32 agent) {
  if (AgentRecord* record = IAgentFind(world, agent))
    IDestroyRecord(world, record);
}

// ---- the API ----

void AgentRegisterDef(u32 kind, AgentFactoryProc factory) {
  ASSERTMSG(kind < AGENT_DEF_KINDS, "kind < AGENT_DEF_KINDS");
  IAgentGetWorld()->factories[kind] = factory;
}

bool AgentExists(u32 agent) {
  return IAgentFind(IAgentGetWorld(), agent) != nullptr;
}

u32 AgentGetTime() {
  return IAgentGetWorld()->now;
}

u32 AgentTimeFromServer(u32 serverTime) {
  return serverTime - IAgentGetWorld()->clockOffset;
}

namespace {

// The controller's turn of the standing controlled agent.
void ITurnControlled(AgentWorld* world, u32 ms) {
  AgentTracker& tracker = world->tracker;
  const bool facingSet = tracker.facingSet;
  tracker.facingSet = false;
  AgentRecord* record = IAgentFind(world, tracker.controlled);
  if (!record || tracker.turnRate == 0.0f || facingSet || record->motion.mode != AGENT_MOTION_IDLE)
    return;
  float* facing = record->motion.facing;
  if (facing[0] == 0.0f && facing[1] == 0.0f)
    return;
  const double angle = std::atan2(double(facing[1]), double(facing[0])) +
                       double(tracker.turnRate) * double(ms) / 1000.0;
  facing[0] = float(std::cos(angle));
  facing[1] = float(std::sin(angle));
}

}  // namespace

void AgentUpdate(u32 ms) {
  AgentWorld* world = IAgentGetWorld();
  world->now += ms;
  for (size_t id = 0; id < world->agents.size(); ++id)
    if (AgentRecord* record = IAgentFind(world, u32(id)))
      IAgentMotionUpdate(&record->motion, ms);
  ITurnControlled(world, ms);
  IAgentTrackUpdate(world);
  u32 fired = 0;
  while (world->timers.HasDue(world->now)) {
    if (fired == AGENT_TIMER_FIRINGS_MAX) {
      LogPrintfAnsi(2, "Agent timers: %u fired in one update; the rest wait for the next",
                    AGENT_TIMER_FIRINGS_MAX);
      break;
    }
    ++fired;
    world->timers.PopDue(world->now)->Fire();
  }
}

void AgentDestroyAll(u32 finalUpdate) {
  if (finalUpdate)
    AgentUpdate(0);
  AgentWorld* world = IAgentGetWorld();
  // A destroy event may destroy other agents: walk by id, looking each up.
  for (size_t id = 0; id < world->agents.size(); ++id)
    if (AgentRecord* record = IAgentFind(world, u32(id)))
      IDestroyRecord(world, record);
  world->tracker.controlled = 0;
  world->tracker.reporting = false;
}

void AgentGetPoint(AgentPoint* out, u32 agent) {
  *out = {};
  if (const AgentRecord* record = IAgentFind(IAgentGetWorld(), agent))
    IAgentMotionVisible(&record->motion, out);
}

void AgentGetPosition(float out[2], u32 agent) {
  AgentPoint point;
  AgentGetPoint(&point, agent);
  out[0] = point.x;
  out[1] = point.y;
}

void AgentGetDirection(u32 agent, float out[2]) {
  out[0] = out[1] = 0.0f;
  if (const AgentRecord* record = IAgentFind(IAgentGetWorld(), agent)) {
    out[0] = record->motion.facing[0];
    out[1] = record->motion.facing[1];
  }
}

void AgentGetVelocity(u32 agent, float out[2]) {
  out[0] = out[1] = 0.0f;
  if (const AgentRecord* record = IAgentFind(IAgentGetWorld(), agent)) {
    out[0] = record->motion.velocity[0];
    out[1] = record->motion.velocity[1];
  }
}

u32 AgentGetTeamToken(u32 agent) {
  const AgentRecord* record = IAgentFind(IAgentGetWorld(), agent);
  return record ? record->teamToken : 0;
}

void AgentSetWorldRect(const float rect[4]) {
  AgentWorld* world = IAgentGetWorld();
  for (u32 i = 0; i < 4; ++i)
    world->rect[i] = rect[i];
  world->hasRect = std::isfinite(rect[0]) && std::isfinite(rect[1]) && std::isfinite(rect[2]) &&
                   std::isfinite(rect[3]) && rect[0] <= rect[2] && rect[1] <= rect[3];
}

void AgentResyncAll() {
  AgentWorld* world = IAgentGetWorld();
  for (size_t id = 0; id < world->agents.size(); ++id)
    if (AgentRecord* record = IAgentFind(world, u32(id)))
      IAgentMotionPlace(&record->motion, record->serverPoint, record->motion.facing);
}

// ---- the controlled agent's local calls ----

void IAgentSetControlled(u32 agent) {
  AgentTracker& tracker = IAgentGetWorld()->tracker;
  if (tracker.controlled != agent) {
    tracker.reporting = false;
    tracker.primed = false;
    tracker.turnRate = 0.0f;
  }
  tracker.controlled = agent;
}

u32 IAgentGetControlled() {
  return IAgentGetWorld()->tracker.controlled;
}

namespace {

AgentRecord* IControlled() {
  AgentWorld* world = IAgentGetWorld();
  return IAgentFind(world, world->tracker.controlled);
}

}  // namespace

void IAgentSetLocalPath(const AgentPoint& goal) {
  if (AgentRecord* record = IControlled())
    IAgentMotionPath(&record->motion, goal, 0);
}

void IAgentSetLocalDir(const float dir[2]) {
  if (AgentRecord* record = IControlled())
    IAgentMotionDir(&record->motion, dir, 0);
}

void IAgentStop() {
  if (AgentRecord* record = IControlled())
    IAgentMotionStop(&record->motion);
}

void IAgentSetFacing(const float facing[2]) {
  if (AgentRecord* record = IControlled())
    if (IAgentSetUnit(record->motion.facing, facing))
      IAgentGetWorld()->tracker.facingSet = true;
}

void IAgentSetTurnRate(float radiansPerSecond) {
  IAgentGetWorld()->tracker.turnRate = std::isfinite(radiansPerSecond) ? radiansPerSecond : 0.0f;
}

bool IAgentGetWorldRect(float rect[4]) {
  const AgentWorld* world = IAgentGetWorld();
  for (u32 i = 0; i < 4; ++i)
    rect[i] = world->rect[i];
  return world->hasRect;
}
