#include "engine/event/eventenv.h"

#include <cstdarg>
#include <cstdio>

#include "base/os/exe/io.h"
#include "base/os/exe/time.h"
#include "base/os/ostime.h"
#include "base/rtl/log.h"
#include "base/rtl/time.h"
#include "platform/sys/clock.h"

namespace {

void DefaultSpinUntil(u64 target) {
  while (static_cast<s64>(OsPerfCounterGet() - target) < 0) {
  }
}

void DefaultLog(u32 severity, const char* text) {
  LogPrintfAnsi(severity, "%s", text);
}

const EventEnv s_defaultEnv = {
    &TimeGetRealMs,     &OsPerfCounterGet,   &SysPerfFrequency, &IoSleep,
    &DefaultSpinUntil,  &ExeTimeGetFileTime, &IoSignalShutdown, &ExeIdleProcAdd,
    &ExeIdleProcRemove, &DefaultLog,
};

const EventEnv* s_env = &s_defaultEnv;

}  // namespace

const EventEnv& EventDefaultEnv() {
  return s_defaultEnv;
}

void EventSetEnv(const EventEnv* env) {
  s_env = env ? env : &s_defaultEnv;
}

const EventEnv& EventGetEnv() {
  return *s_env;
}

u64 EventPerfToUs(u64 ticks) {
  u64 frequency = s_env->perfFrequency();
  if (!frequency)
    return 0;
  return ticks / frequency * 1000000 + ticks % frequency * 1000000 / frequency;
}

void EventLog(u32 severity, const char* format, ...) {
  char text[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof(text), format, args);
  va_end(args);
  s_env->log(severity, text);
}
