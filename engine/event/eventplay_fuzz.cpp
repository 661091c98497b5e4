// Fuzz target of replaying a playback file: the input follows a valid file
// header and is replayed on a simulated clock for at most ten seconds, every
// event taken by a handler.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "engine/event/event_internal.h"
#include "engine/event/eventenv.h"
#include "engine/event/eventrec.h"

namespace {

u64 s_us = 0;

u32 IRealMs() {
  return 0x7FFF0000 + static_cast<u32>(s_us / 1000);
}
u64 IPerf() {
  return s_us;
}
u64 IFrequency() {
  return 1000000;
}
void ISleep(u32 ms) {
  s_us += ms ? ms * 1000ull : 50;
}
void ISpinUntil(u64 target) {
  if (static_cast<s64>(target - s_us) > 0)
    s_us = target;
}
u64 IFileTime() {
  return 0x01DB000000000000ull + s_us * 10;
}
void IShutdown() {}
void IIdle(EventIdleProc) {}
void ILog(u32, const char*) {}

const EventEnv s_env = {&IRealMs,   &IPerf,     &IFrequency, &ISleep, &ISpinUntil,
                        &IFileTime, &IShutdown, &IIdle,      &IIdle,  &ILog};

void IHandler(const EventHeader& header, const void* record) {
  if (header.bytes) {
    volatile u8 sink = static_cast<const u8*>(record)[header.bytes - 1];
    (void)sink;
  }
}

void IStart(const EventHeader& header, const void* record) {
  IHandler(header, record);
  for (u32 id = 0; id < EVENTS; ++id) {
    if (id != EVENT_TIMER && id != EVENT_START)
      EventRegisterHandler(id, &IHandler);
  }
  EventSetTimer(0.1f, &IHandler, 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string s_path = "/tmp/qv_eventplay_fuzz_" + std::to_string(getpid());
  u8 header[EVENT_FILE_HEADER_BYTES];
  EventWriteFileHeader(header);
  std::FILE* file = std::fopen(s_path.c_str(), "wb");
  if (!file)
    return 0;
  std::fwrite(header, 1, sizeof(header), file);
  std::fwrite(data, 1, size, file);
  std::fclose(file);

  s_us = 0;
  EventSetEnv(&s_env);
  EventPumpResetForTests();
  const std::u16string path(s_path.begin(), s_path.end());
  if (EventContextCreatePlayback(&IStart, path.c_str())) {
    const u64 end = s_us + 10000000ull;
    while (s_us < end && EventContextCount()) {
      const u32 wait = EventPumpIdleProc(IRealMs(), 1);
      s_us += wait ? wait * 1000ull : 1000;
    }
    for (int i = 0; i < 100 && EventContextCount(); ++i) {
      EventPumpStop();
      s_us += 1000;
      EventPumpIdleProc(IRealMs(), 1);
    }
  }
  EventSetEnv(nullptr);
  return 0;
}
