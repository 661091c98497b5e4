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
#include "engine/event/eventsimclock.h"

namespace {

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

  EventSimClock::us = 0;
  EventSetEnv(EventSimClock::Env());
  EventPumpResetForTests();
  const std::u16string path(s_path.begin(), s_path.end());
  if (EventContextCreatePlayback(&IStart, path.c_str())) {
    const u64 end = EventSimClock::us + 10000000ull;
    while (EventSimClock::us < end && EventContextCount()) {
      const u32 wait = EventPumpIdleProc(EventSimClock::RealMs(), 1);
      EventSimClock::us += wait ? wait * 1000ull : 1000;
    }
    for (int i = 0; i < 100 && EventContextCount(); ++i) {
      EventPumpStop();
      EventSimClock::us += 1000;
      EventPumpIdleProc(EventSimClock::RealMs(), 1);
    }
  }
  EventSetEnv(nullptr);
  return 0;
}
