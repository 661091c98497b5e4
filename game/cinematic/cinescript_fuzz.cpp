// Fuzz target of the QCS1 script reader: any bytes are read or refused,
// and a script read satisfies what the player relies on.
#include <cmath>

#include "base/rtl/log.h"
#include "game/cinematic/cinescript.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CineScript script;
  const char* reason = nullptr;
  if (!CineScriptRead(data, u32(size), &script, &reason))
    return 0;
  if (script.keys.empty())
    __builtin_trap();
  for (size_t i = 0; i < script.keys.size(); ++i) {
    const CineKey& k = script.keys[i];
    if (k.fov == 0.0f || !std::isfinite(k.fov) || k.time > script.duration)
      __builtin_trap();
    if (i && k.time <= script.keys[i - 1].time)
      __builtin_trap();
  }
  for (size_t i = 1; i < script.events.size(); ++i)
    if (script.events[i].time < script.events[i - 1].time)
      __builtin_trap();
  return 0;
}
