// Fuzz target of the received item rows: the input is a run of rows, each
// a byte choosing the row (308..364), then its struct image, with the agent
// clock moving between them. An inventory with bags is made first so the
// bag paths run.
#include <cstdlib>

#include "base/os/errdump/ederror.h"
#include "game/agent/agent.h"
#include "game/agent/agentint.h"
#include "engine/frame/frame.h"
#include "game/download/download.h"
#include "game/item/cli/itemint.h"
#include "net/gamemsg/gamemsgfuzz.h"
#include "net/gamemsg/itemmsg.h"

namespace {

template <typename T>
void Row(const T& msg) {
  IItemMsgDispatch(&msg, nullptr);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // One context for every input, current only while an input runs. A failed
  // assertion aborts, so the fuzzer keeps the input that raised it.
  GameFuzzEnter([] {
    ErrorSetAssertHook([](const char*, const char*, unsigned) { std::abort(); });
    FrameInitialize(1024, 768);
    DownloadEnable(false);
  });
  IAgentWorldReset();
  ItemCliReset();
  Row(GameMsgTwoWords{ITEMMSG_INVENTORY_CREATE, 1, 0});
  Row(ItemMsgBagCreate{ITEMMSG_BAG_CREATE, 1, ITEM_BAG_BASIC, 0, 1, 4, 0});
  Row(ItemMsgBagCreate{ITEMMSG_BAG_CREATE, 1, ITEM_BAG_EQUIP, 0, 2, 9, 0});
  GameFuzzRows(data, size, ItemMsgRows(), ITEMMSG_ASSIGN, ITEMMSG_364,
               [&](const u8* msg, u32, size_t at) {
                 IItemMsgDispatch(msg, nullptr);
                 AgentUpdate(at % 700);
               });
  ItemCliReset();
  GameFuzzLeave();
  return 0;
}
