// Fuzz target of the received guild rows: the input is a run of rows, each
// a byte choosing the row (277..307), then its struct image.
#include <cstdlib>

#include "base/os/errdump/ederror.h"
#include "engine/frame/frame.h"
#include "game/guild/cli/guildint.h"
#include "net/gamemsg/gamemsgfuzz.h"
#include "net/gamemsg/guildmsg.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // One context for every input, current only while an input runs. A failed
  // assertion aborts, so the fuzzer keeps the input that raised it.
  GameFuzzEnter([] {
    ErrorSetAssertHook([](const char*, const char*, unsigned) { std::abort(); });
    FrameInitialize(1024, 768);
  });
  GuildCliClear();
  GameFuzzRows(data, size, GuildMsgRows(), GUILDMSG_ALLIANCE_ADD, GUILDMSG_REFRESH,
               [&](const u8* msg, u32, size_t) { IGuildMsgDispatch(msg, nullptr); });
  GuildCliClear();
  GameFuzzLeave();
  return 0;
}
