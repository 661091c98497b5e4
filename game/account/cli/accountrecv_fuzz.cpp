// Fuzz target of the received account rows: the input is a run of rows, each
// a byte choosing the row (15..29), then its struct image.
#include <cstdlib>

#include "base/os/errdump/ederror.h"
#include "engine/frame/frame.h"
#include "game/account/cli/accountcli.h"
#include "game/account/cli/accountint.h"
#include "net/gamemsg/accountmsg.h"
#include "net/gamemsg/gamemsgfuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // One context for every input, current only while an input runs. A failed
  // assertion aborts, so the fuzzer keeps the input that raised it.
  GameFuzzEnter([] {
    ErrorSetAssertHook([](const char*, const char*, unsigned) { std::abort(); });
    FrameInitialize(1024, 768);
  });
  AccountCliReset();
  GameFuzzRows(data, size, AccountMsgRows(), ACCOUNTMSG_FEATURE_COUNT, ACCOUNTMSG_SKILLS,
               [&](const u8* msg, u32, size_t) { IAccountMsgDispatch(msg, nullptr); });
  AccountCliReset();
  GameFuzzLeave();
  return 0;
}
