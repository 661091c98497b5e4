// Test support: a fresh agent world with recording definitions of kinds 1,
// 2 and 4, and the received rows as struct images.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "game/agent/agent.h"
#include "game/agent/agentint.h"
#include "net/gamemsg/agentmsg.h"

namespace AgentTest {

struct FactoryCall {
  u32 kind;
  u32 defData;
  const void* serverData;
  bool operator==(const FactoryCall&) const = default;
};

inline std::vector<FactoryCall> s_factoryCalls;
inline std::vector<std::string> s_events;

inline void RecordEvent(const AgentEvent* event) {
  const bool exists = AgentExists(event->agent);
  std::string line = event->code == AGENT_EVENT_CREATE ? "create " : "destroy ";
  line += std::to_string(event->agent) + (exists ? " exists" : " gone");
  EXPECT_EQ(event->context, &s_events);
  s_events.push_back(line);
}

inline void RecordingFactory(u32 kind, u32 defData, const void* serverData,
                             AgentEventProc* procOut, void** contextOut) {
  s_factoryCalls.push_back({kind, defData, serverData});
  *procOut = &RecordEvent;
  *contextOut = &s_events;
}

inline void Register() {
  for (u32 kind : {AGENT_KIND_CHARACTER, AGENT_KIND_GADGET, AGENT_KIND_ITEM})
    AgentRegisterDef(kind, &RecordingFactory);
}

template <typename T>
std::vector<u8> Bytes(const T& msg) {
  std::vector<u8> bytes(sizeof(T));
  std::memcpy(bytes.data(), &msg, sizeof(T));
  return bytes;
}

template <typename T>
void Dispatch(const T& msg) {
  const std::vector<u8> bytes = Bytes(msg);
  EXPECT_EQ(IAgentMsgDispatch(bytes.data(), nullptr), 1);
}

inline std::vector<u8> AddMsg(u32 agent, u32 kind, u32 data, GameMsgPoint point,
                              float speed = 0.0f, u32 team = 0) {
  return Bytes(AgentMsgAdd{AGENT_ADD, agent, kind, data, point, {1, 0}, speed, team});
}

inline void Add(u32 agent, u32 kind, u32 data, GameMsgPoint point, float speed = 0.0f,
                u32 team = 0) {
  const std::vector<u8> bytes = AddMsg(agent, kind, data, point, speed, team);
  EXPECT_EQ(IAgentMsgDispatch(bytes.data(), nullptr), 1);
}

inline void Remove(u32 agent) {
  Dispatch(AgentMsgRemove{AGENT_REMOVE, agent});
}

inline void MoveTo(u32 agent, GameMsgPoint goal, float speed, u32 start) {
  Dispatch(AgentMsgMoveTo{AGENT_MOVE_TO, agent, goal, speed, start});
}

inline void MoveDir(u32 agent, float x, float y, float speed, u32 start) {
  Dispatch(AgentMsgMoveDir{AGENT_MOVE_DIR, agent, {x, y}, speed, start});
}

inline void Place(u32 agent, GameMsgPoint point, std::array<float, 2> facing, u32 serial) {
  Dispatch(AgentMsgPlace{AGENT_PLACE, agent, point, {facing[0], facing[1]}, serial});
}

inline void Clock(u32 serverTime) {
  Dispatch(AgentMsgClock{AGENT_CLOCK, serverTime});
}

// The events since the last call.
inline std::vector<std::string> Events() {
  std::vector<std::string> events;
  events.swap(s_events);
  return events;
}

class AgentWorldTest : public ::testing::Test {
 protected:
  void SetUp() override {
    IAgentWorldReset();
    s_factoryCalls.clear();
    s_events.clear();
    Register();
  }
  void TearDown() override { IAgentWorldReset(); }
};

}  // namespace AgentTest
