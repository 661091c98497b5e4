// Fuzz target of the received party rows: the input is a run of rows, each
// a byte choosing the row (433..484), then its struct image.
#include <cstdlib>

#include "base/os/errdump/ederror.h"
#include "engine/frame/frame.h"
#include "game/party/cli/partyint.h"
#include "net/gamemsg/gamemsgfuzz.h"
#include "net/gamemsg/partymsg.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // One context for every input, current only while an input runs. A failed
  // assertion aborts, so the fuzzer keeps the input that raised it.
  GameFuzzEnter([] {
    ErrorSetAssertHook([](const char*, const char*, unsigned) { std::abort(); });
    FrameInitialize(1024, 768);
  });
  PartyCliReset();
  GameFuzzRows(data, size, PartyMsgRows(), PARTYMSG_OWN_PARTY, PARTYMSG_NOTICE_BOX,
               [&](const u8* msg, u32, size_t) { IPartyMsgDispatch(msg, nullptr); });
  PartyCliReset();
  GameFuzzLeave();
  return 0;
}
