// Test support: the character client inside the real network client, its
// rows arriving over the game connection from the scripted game server on
// loopback (net/cli/netcli_gametest.h) and its requests read back there as
// struct images. The recording frame and agent view are those of
// chartest_util.h; the agent clock moves only by the test's AgentUpdate.
#pragma once

#include "game/char/chartest_util.h"
#include "net/cli/netcli_gametest.h"

namespace CharTest {

class CharNetTest : public GameNetTest {
 protected:
  void InitializeModules() override {
    FrameInitialize(1024, 768);
    m_frame = FrameCreate(0, 0, 0, &RecordingFrameProc, nullptr, nullptr);
    for (const auto& [id, size] : PayloadSizes())
      FrameRegisterMessage(m_frame, id);
    s_uiMsgs.clear();
    s_avCalls.clear();
    // Start-up order: the network client made channel 0 with its game
    // rows; the agents add theirs, then the characters.
    AgentInitialize();
    CharCliInitialize();
    CharCliReset();
    CharCliSetAvDriver(&RecordingDriver());
  }
  void ShutdownModules() override {
    CharCliSetAvDriver(nullptr);
    AgentDestroyAll(0);
    CharCliShutdown();
    AgentShutdown();
    FrameShutdown();
  }

  // The server sends a row; 1 while the game connection stays up after the
  // client dispatched it.
  template <typename T>
  int Send(const T& msg) {
    return ServerSend(msg) ? 1 : 0;
  }

  void Value(u32 type, u32 agent, u32 source, u32 value) {
    ASSERT_EQ(Send(CharMsgAgentValue{CHARMSG_AGENT_VALUE, type, agent, source, value}), 1);
  }

  // A character agent as the server announces one: its record, then the
  // agent.
  void AddCharacter(u32 agent, u32 classId, u32 player = 0, u32 level = 1) {
    CharMsgCharAgent m{};
    m.id = CHARMSG_CHAR_AGENT;
    m.agent = agent;
    m.classId = classId;
    m.player = player;
    m.allegiance = 1;
    m.level = level;
    m.primary = 2;
    ASSERT_EQ(Send(m), 1);
    ASSERT_EQ(Send(AgentMsgAdd{AGENT_ADD, agent, AGENT_KIND_CHARACTER, classId, {0, 0, 0}, {1, 0},
                               0.0f, 0}),
              1);
  }

  void AddPlayer(u32 player, u32 agent, const std::u16string& name, u32 flags = 0) {
    CharMsgPlayer m{};
    m.id = CHARMSG_PLAYER;
    m.player = player;
    m.agent = agent;
    m.appearance = 0x00500000;
    m.playerFlags = flags;
    m.primary = 5;
    m.secondary = 3;
    m.rank = 9;
    Put(m.name, name);
    Put(m.secondName, name + u" Second");
    ASSERT_EQ(Send(m), 1);
  }

  // The controlled character on a loaded map of the kind: a player's
  // character agent at the origin.
  void EnterAs(u32 agent, u32 mapKind = CHAR_MAP_GAME) {
    AddPlayer(1, agent, u"Ayla Storm");
    AddCharacter(agent, CHAR_CLASS_PLAYER + 1, 1);
    CharCliMapLoaded(mapKind);
    ASSERT_EQ(Send(GameMsgWord{CHARMSG_CONTROLLED, agent}), 1);
    s_uiMsgs.clear();
    s_avCalls.clear();
  }

  // The ids of what the client sent since the last look.
  std::vector<u32> SentIds() {
    std::vector<u32> ids;
    for (const GameSentMsg& m : Sent())
      ids.push_back(m.id);
    return ids;
  }

  u32 m_frame = 0;
};

// The struct image a sent message must decode to: every byte zero but what
// the test fills.
template <typename T>
std::vector<u8> Image(const T& msg) {
  const u8* bytes = reinterpret_cast<const u8*>(&msg);
  return std::vector<u8>(bytes, bytes + sizeof(T));
}

}  // namespace CharTest
