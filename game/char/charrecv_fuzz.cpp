// Fuzz target of the received character rows: the input is a run of rows,
// each a byte choosing the row (48..99), then its struct image, with the
// agent clock moving between them. Character agents are created through the
// agent world so views, names and skill bars have records to change, and
// the map is built so every view path runs.
#include <cstring>
#include <vector>

#include "base/rtl/propctx.h"
#include "engine/agent/agent.h"
#include "engine/agent/agentint.h"
#include "engine/frame/frame.h"
#include "game/char/charint.h"
#include "net/gamemsg/agentmsg.h"
#include "net/gamemsg/charmsg.h"

namespace {

u32 IRowBytes(u32 id) {
  const GameMsgRows rows = CharMsgRows();
  for (u32 i = 0; i < rows.recvCount; ++i)
    if (rows.recv[i].id == id)
      return rows.recv[i].bytes;
  return 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool s_frames = [] {
    PropContextSet(PropContextCreate(PROP_FLAG_INTERACTIVE));
    FrameInitialize(1024, 768);
    return true;
  }();
  (void)s_frames;
  IAgentWorldReset();
  CharCliReset();
  AgentRegisterDef(AGENT_KIND_CHARACTER, nullptr);
  CharCliInitialize();
  CharCliMapLoaded(CHAR_MAP_GAME);
  size_t at = 0;
  while (at < size) {
    const u32 id = CHARMSG_PLAYER + data[at++] % (CHARMSG_BITS - CHARMSG_PLAYER + 1);
    const u32 bytes = IRowBytes(id);
    if (bytes < 4)
      continue;
    std::vector<u8> msg(bytes, 0);
    const size_t take = size - at < bytes - 4 ? size - at : bytes - 4;
    std::memcpy(msg.data(), &id, 4);
    std::memcpy(msg.data() + 4, data + at, take);
    at += take;
    ICharMsgDispatch(msg.data(), nullptr);
    if (id == CHARMSG_CHAR_AGENT) {
      // The agent the record announces, as the server follows it.
      u32 agent;
      std::memcpy(&agent, msg.data() + 4, 4);
      if (agent && agent <= AGENT_ID_MAX) {
        AgentMsgAdd add{AGENT_ADD, agent, AGENT_KIND_CHARACTER, 0x20000001, {0, 0, 0}, {1, 0},
                        0.0f, 0};
        IAgentMsgDispatch(&add, nullptr);
      }
    }
    AgentUpdate(at % 700);
  }
  AgentDestroyAll(1);
  CharCliReset();
  return 0;
}
