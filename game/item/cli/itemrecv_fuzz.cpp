// Fuzz target of the received item rows: the input is a run of rows, each
// a byte choosing the row (308..364), then its struct image, with the agent
// clock moving between them. An inventory with bags is made first so the
// bag paths run.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/os/errdump/ederror.h"
#include "base/rtl/propctx.h"
#include "engine/agent/agent.h"
#include "engine/agent/agentint.h"
#include "engine/frame/frame.h"
#include "game/download/download.h"
#include "game/item/cli/itemint.h"
#include "net/gamemsg/itemmsg.h"

namespace {

u32 IRowBytes(u32 id) {
  const GameMsgRows rows = ItemMsgRows();
  for (u32 i = 0; i < rows.recvCount; ++i)
    if (rows.recv[i].id == id)
      return rows.recv[i].bytes;
  return 0;
}

template <typename T>
void Row(const T& msg) {
  IItemMsgDispatch(&msg, nullptr);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // One context for every input, current only while an input runs: the
  // process ends with the default context current. A failed assertion
  // aborts, so the fuzzer keeps the input that raised it.
  static PropContext* const s_context = PropContextCreate(PROP_FLAG_INTERACTIVE);
  static const bool s_frames = [] {
    ErrorSetAssertHook([](const char*, const char*, unsigned) { std::abort(); });
    PropContextSet(s_context);
    FrameInitialize(1024, 768);
    DownloadEnable(false);
    return true;
  }();
  (void)s_frames;
  PropContextSet(s_context);
  IAgentWorldReset();
  ItemCliReset();
  Row(GameMsgTwoWords{ITEMMSG_INVENTORY_CREATE, 1, 0});
  Row(ItemMsgBagCreate{ITEMMSG_BAG_CREATE, 1, ITEM_BAG_BASIC, 0, 1, 4, 0});
  Row(ItemMsgBagCreate{ITEMMSG_BAG_CREATE, 1, ITEM_BAG_EQUIP, 0, 2, 9, 0});
  size_t at = 0;
  while (at < size) {
    const u32 id = ITEMMSG_ASSIGN + data[at++] % (ITEMMSG_364 - ITEMMSG_ASSIGN + 1);
    const u32 bytes = IRowBytes(id);
    if (bytes < 4)
      continue;
    std::vector<u8> msg(bytes, 0);
    const size_t take = size - at < bytes - 4 ? size - at : bytes - 4;
    std::memcpy(msg.data(), &id, 4);
    std::memcpy(msg.data() + 4, data + at, take);
    at += take;
    IItemMsgDispatch(msg.data(), nullptr);
    AgentUpdate(at % 700);
  }
  ItemCliReset();
  PropContextSet(nullptr);
  return 0;
}
