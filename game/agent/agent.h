// The agent world: everything that stands or moves on the map (characters,
// gadgets, items lying in the world) is an agent, named by an id of 1 to
// 0xFFFF that the game server gives. The world lives in slot 2 of the
// property context and runs on the one thread that pumps the client's
// event context (message dispatch, UI calls and AgentUpdate); nothing here
// locks. The server creates, moves and removes agents through the rows of
// net/gamemsg/agentmsg.h; every value it sends is checked where it arrives
// (a bad id, an unknown kind, a non-finite number is logged and dropped,
// the connection stays up), so everything behind that edge asserts only
// the program's own invariants. Callers hold agent ids, never records: a
// definition's event procedure may destroy agents, and an agent is gone
// for every query (AgentExists false) from the moment its destroy event
// starts. Times are the agent clock's milliseconds, a u32 that wraps;
// every comparison is a signed difference.
#pragma once

#include "base/rtl/types.h"

struct MsgConn;
struct IAgentTimerQueue;

constexpr u32 AGENT_ID_MAX = 0xFFFF;
constexpr u32 AGENT_DEF_KINDS = 16;

// Definition kinds of the game layer.
constexpr u32 AGENT_KIND_CHARACTER = 1;  // data: class id
constexpr u32 AGENT_KIND_GADGET = 2;     // data: gadget index
constexpr u32 AGENT_KIND_ITEM = 4;       // data: item id; never server data

// Speed of an agent the server gives none, in units per second.
constexpr float AGENT_DEFAULT_SPEED = 288.0f;

// A point on the walkable surface, laid out as MapPathPoint: x, y, the
// path plane (0 = terrain) and the plane's sub-word.
struct AgentPoint {
  float x;
  float y;
  u32 plane;
  u32 word;
};

// Events a definition's procedure receives: create once the agent's record
// is complete, destroy while AgentExists is already false.
constexpr u32 AGENT_EVENT_CREATE = 0;
constexpr u32 AGENT_EVENT_DESTROY = 1;
struct AgentEvent {
  u32 code;
  u32 agent;
  void* context;
};
using AgentEventProc = void (*)(const AgentEvent* event);
// Makes the event procedure and context of a new agent of a kind: (kind,
// definition data, server data or null, out procedure, out context).
using AgentFactoryProc = void (*)(u32 kind, u32 defData, const void* serverData,
                                  AgentEventProc* procOut, void** contextOut);

// Registers (or, with null, removes) the factory of a definition kind below
// AGENT_DEF_KINDS, in the calling thread's agent world.
void AgentRegisterDef(u32 kind, AgentFactoryProc factory);

bool AgentExists(u32 agent);
u32 AgentGetTime();
// A time of the server's agent clock (message AGENT_CLOCK tells how far it
// runs ahead of ours) on the local agent clock.
u32 AgentTimeFromServer(u32 serverTime);
// Moves every agent by `ms`, reports the controlled agent's movement, then
// fires the timers due at or before the new time.
void AgentUpdate(u32 ms);
// Destroys every agent; non-zero first runs AgentUpdate(0), so timers due
// now fire before their owners go.
void AgentDestroyAll(u32 finalUpdate = 0);

// A timer of the agent clock: the owner derives its fire operation. An
// object is scheduled at most once; scheduling it again moves it. Timers
// due at the same time fire in the order they were scheduled. Fire may
// schedule or remove any timer, itself included; one update fires at most
// 10,000 times (a timer that keeps scheduling itself at the current time
// waits for the next update, with a log line).
class CAgentTimer {
 public:
  CAgentTimer() = default;
  CAgentTimer(const CAgentTimer&) = delete;
  CAgentTimer& operator=(const CAgentTimer&) = delete;
  // Leaves the queue when still scheduled.
  virtual ~CAgentTimer();
  virtual void Fire() = 0;
  bool IsScheduled() const { return m_queue != nullptr; }
  u32 GetDue() const { return m_due; }

 private:
  friend struct IAgentTimerQueue;
  IAgentTimerQueue* m_queue = nullptr;
  u32 m_slot = 0;
  u32 m_due = 0;
  u64 m_order = 0;
};
void AgentTimerSchedule(CAgentTimer* timer, u32 due);
// Nothing for a timer that is not scheduled.
void AgentTimerRemove(CAgentTimer* timer);

// Where an agent is, as of the last AgentUpdate (zeros for an agent that
// does not exist): its visible point, 2-D position, unit facing ((0, 0)
// before any) and velocity in units per second.
void AgentGetPoint(AgentPoint* out, u32 agent);
void AgentGetPosition(float out[2], u32 agent);
void AgentGetDirection(u32 agent, float out[2]);
void AgentGetVelocity(u32 agent, float out[2]);
u32 AgentGetTeamToken(u32 agent);

// The map rectangle {x0, y0, x1, y1}: points the server gives outside it
// are clamped into it (logged).
void AgentSetWorldRect(const float rect[4]);
// Places every live agent at the last point the server gave it.
void AgentResyncAll();

// The game connection the movement tracker reports the controlled agent's
// movement on; null stops the reports. The network client calls it through
// NetCliSetAgentTrackHook.
void AgentTrackSetConnection(MsgConn* conn);

// Registers the agent rows (send 10, receive 30..38) into channel 0 and
// installs the tracker hook. Call after NetCliInitialize (which creates
// channel 0 and drops it again at NetCliShutdown) and before the first
// game connect, again after every NetCliInitialize.
void AgentInitialize();
// Destroys every agent and removes the tracker hook.
void AgentShutdown();
