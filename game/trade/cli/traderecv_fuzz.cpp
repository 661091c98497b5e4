// Fuzz target of the received trade rows: the input is a run of rows, each
// a byte choosing the row (0..9), then its struct image.
#include <cstdlib>

#include "base/os/errdump/ederror.h"
#include "engine/frame/frame.h"
#include "game/trade/cli/tradecli.h"
#include "game/trade/cli/tradeint.h"
#include "net/gamemsg/gamemsgfuzz.h"
#include "net/gamemsg/trademsg.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // One context for every input, current only while an input runs. A failed
  // assertion aborts, so the fuzzer keeps the input that raised it.
  GameFuzzEnter([] {
    ErrorSetAssertHook([](const char*, const char*, unsigned) { std::abort(); });
    FrameInitialize(1024, 768);
  });
  TradeCliReset();
  GameFuzzRows(data, size, TradeMsgRows(), TRADEMSG_OPENED_BY_PARTNER, TRADEMSG_CLOSED,
               [&](const u8* msg, u32, size_t) { ITradeMsgDispatch(msg, nullptr); });
  TradeCliReset();
  GameFuzzLeave();
  return 0;
}
