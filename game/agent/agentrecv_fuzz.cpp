// Fuzz target of the received agent rows: the input is a run of rows, each
// a byte choosing the row (30..38), then its struct image, with updates of
// the world between them. A world rectangle and two definitions are set,
// so every path of the checks and the movement model is reachable.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/os/errdump/ederror.h"
#include "game/agent/agent.h"
#include "game/agent/agentcontrol.h"
#include "game/agent/agentint.h"
#include "net/gamemsg/agentmsg.h"

namespace {

void INoEvents(u32, u32, const void*, AgentEventProc* proc, void** context) {
  *proc = nullptr;
  *context = nullptr;
}

u32 IRowBytes(u32 id) {
  const GameMsgRows rows = AgentMsgRows();
  for (u32 i = 0; i < rows.recvCount; ++i)
    if (rows.recv[i].id == id)
      return rows.recv[i].bytes;
  return 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // A failed assertion aborts, so the fuzzer keeps the input that raised it.
  static const bool s_hooked = [] {
    ErrorSetAssertHook([](const char*, const char*, unsigned) { std::abort(); });
    return true;
  }();
  (void)s_hooked;
  IAgentWorldReset();
  AgentRegisterDef(AGENT_KIND_CHARACTER, &INoEvents);
  AgentRegisterDef(AGENT_KIND_ITEM, &INoEvents);
  const float rect[4] = {-5000, -5000, 5000, 5000};
  AgentSetWorldRect(rect);
  IAgentSetControlled(1);
  size_t at = 0;
  while (at < size) {
    const u32 id = AGENT_ADD + data[at++] % (AGENT_CLOCK - AGENT_ADD + 1);
    const u32 bytes = IRowBytes(id);
    std::vector<u8> msg(bytes, 0);
    const size_t take = size - at < bytes - 4 ? size - at : bytes - 4;
    std::memcpy(msg.data(), &id, 4);
    std::memcpy(msg.data() + 4, data + at, take);
    at += take;
    IAgentMsgDispatch(msg.data(), nullptr);
    AgentUpdate(at % 700);
  }
  AgentDestroyAll(1);
  return 0;
}
