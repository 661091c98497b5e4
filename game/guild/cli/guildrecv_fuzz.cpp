// Fuzz target of the received guild rows: the input is a run of rows, each
// a byte choosing the row (277..307), then its struct image.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/os/errdump/ederror.h"
#include "base/rtl/propctx.h"
#include "engine/frame/frame.h"
#include "game/guild/cli/guildint.h"
#include "net/gamemsg/guildmsg.h"

namespace {

u32 IRowBytes(u32 id) {
  const GameMsgRows rows = GuildMsgRows();
  for (u32 i = 0; i < rows.recvCount; ++i)
    if (rows.recv[i].id == id)
      return rows.recv[i].bytes;
  return 0;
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
    return true;
  }();
  (void)s_frames;
  PropContextSet(s_context);
  GuildCliClear();
  size_t at = 0;
  while (at < size) {
    const u32 id = GUILDMSG_ALLIANCE_ADD + data[at++] % (GUILDMSG_REFRESH - GUILDMSG_ALLIANCE_ADD + 1);
    const u32 bytes = IRowBytes(id);
    if (bytes < 4)
      continue;
    std::vector<u8> msg(bytes, 0);
    const size_t take = size - at < bytes - 4 ? size - at : bytes - 4;
    std::memcpy(msg.data(), &id, 4);
    std::memcpy(msg.data() + 4, data + at, take);
    at += take;
    IGuildMsgDispatch(msg.data(), nullptr);
  }
  GuildCliClear();
  PropContextSet(nullptr);
  return 0;
}
