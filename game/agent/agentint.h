// Inside game/agent: the agent world's records and the calls between its
// files.
#pragma once

#include <vector>

#include "base/rtl/types.h"
#include "game/agent/agent.h"

struct MsgConn;

// Points of one path move: the route's corners up to the goal.
constexpr u32 AGENT_PATH_POINTS = 20;
// The largest start delay a received move makes up for.
constexpr u32 AGENT_LAG_MAX_MS = 500;
// Corrections: below this error only the facing is taken; below the next,
// on the same plane, the visible point glides over the decay time.
constexpr float AGENT_CORRECTION_MIN = 1.0f;
constexpr float AGENT_CORRECTION_GLIDE = 200.0f;
constexpr u32 AGENT_CORRECTION_DECAY_MS = 200;
// A direction walk looks this far ahead, again every resample period.
constexpr float AGENT_DIR_REACH = 1024.0f;
constexpr u32 AGENT_DIR_RESAMPLE_MS = 1000;
// The tracker's report period; the most timers one update fires.
constexpr u32 AGENT_TRACK_PERIOD_MS = 250;
constexpr u32 AGENT_TIMER_FIRINGS_MAX = 10000;

enum EAgentMotion : u32 {
  AGENT_MOTION_IDLE = 0,
  AGENT_MOTION_PATH = 1,
  AGENT_MOTION_DIR = 2,
};

struct AgentMotion {
  u32 mode = AGENT_MOTION_IDLE;
  float speed = AGENT_DEFAULT_SPEED;
  // The route of the current move: the point it started from, then its
  // corners; `lengths` holds the distance from the start to each point.
  AgentPoint route[AGENT_PATH_POINTS + 1] = {};
  double lengths[AGENT_PATH_POINTS + 1] = {};
  u32 routeCount = 0;
  double travelled = 0.0;
  // Direction walks: the direction, whether the route ends before the full
  // reach (a wall), and the walking time since the route was sampled.
  float dir[2] = {};
  bool blocked = false;
  u32 sampleMs = 0;
  // The simulated point and the correction still added to it for display.
  AgentPoint point = {};
  float correction[2] = {};
  u32 correctionLeftMs = 0;
  float facing[2] = {};
  float velocity[2] = {};
};

struct AgentRecord {
  u32 id = 0;
  bool alive = false;
  bool destroying = false;
  u32 kind = 0;
  u32 defData = 0;
  AgentEventProc proc = nullptr;
  void* context = nullptr;
  u32 teamToken = 0;
  AgentPoint serverPoint = {};
  AgentMotion motion;
};

struct IAgentTimerQueue {
  std::vector<CAgentTimer*> heap;
  u64 nextOrder = 0;

  bool Before(const CAgentTimer* a, const CAgentTimer* b) const;
  void Place(u32 slot, CAgentTimer* timer);
  void Up(u32 slot);
  void Down(u32 slot);
  void Insert(CAgentTimer* timer, u32 due);
  void Remove(CAgentTimer* timer);
  // Takes a timer out of whatever queue holds it.
  static void Leave(CAgentTimer* timer);
  bool HasDue(u32 now) const;
  // Takes the first timer due at or before `now` off the queue.
  CAgentTimer* PopDue(u32 now);
  void Clear();
};

struct AgentTracker {
  MsgConn* conn = nullptr;
  u32 controlled = 0;
  bool reporting = false;  // moving or turning since the last stop report
  bool primed = false;     // lastFacing holds the agent's facing
  u32 lastReportMs = 0;
  float lastFacing[2] = {};
  u32 placeSerial = 0;
  // The controller's turn while it stands (radians per second, positive
  // counter-clockwise), and whether it set the facing itself since the
  // last update: a facing it sets wins over the turn for that update.
  float turnRate = 0.0f;
  bool facingSet = false;
};

struct AgentWorld {
  std::vector<AgentRecord*> agents;  // by id; null where none
  AgentFactoryProc factories[AGENT_DEF_KINDS] = {};
  u32 now = 0;
  u32 clockOffset = 0;  // server agent time - local agent time
  bool hasRect = false;
  float rect[4] = {};
  IAgentTimerQueue timers;
  AgentTracker tracker;
};

AgentWorld* IAgentGetWorld();
// Returns the calling thread's world to its start: agents dropped without
// events, timers unscheduled, clock, definitions and tracker cleared.
void IAgentWorldReset();
// A live agent's record, or null.
AgentRecord* IAgentFind(AgentWorld* world, u32 agent);
// Makes a checked agent (id free, kind registered): its record, the
// factory's procedure, the create event. The record, or null when the
// factory or the event already destroyed it.
AgentRecord* IAgentCreate(AgentWorld* world, u32 agent, u32 kind, u32 defData,
                          const AgentPoint& point, const float facing[2], float speed,
                          u32 teamToken);
// The destroy event, then the record is freed; nothing for a dead agent.
void IAgentDestroy(AgentWorld* world, u32 agent);

// Movement (agentmove.cpp).
void IAgentMotionPlace(AgentMotion* m, const AgentPoint& point, const float facing[2]);
void IAgentMotionPath(AgentMotion* m, const AgentPoint& goal, u32 lagMs);
void IAgentMotionDir(AgentMotion* m, const float dir[2], u32 lagMs);
void IAgentMotionStop(AgentMotion* m);
void IAgentMotionCorrect(AgentMotion* m, const AgentPoint& point, const float facing[2]);
void IAgentMotionUpdate(AgentMotion* m, u32 ms);
void IAgentMotionVisible(const AgentMotion* m, AgentPoint* out);
// Sets a facing from any vector; false (nothing changed) for a zero or
// non-finite one.
bool IAgentSetUnit(float out[2], const float v[2]);

// The tracker (agenttrack.cpp), once per update after the agents moved.
void IAgentTrackUpdate(AgentWorld* world);

// Every received agent row (agentrecv.cpp).
int IAgentMsgDispatch(const void* msg, void* param);
