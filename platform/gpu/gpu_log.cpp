#include "platform/gpu/gpu_log.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>

namespace {

void DefaultSink(const char* message) {
  std::fprintf(stderr, "gpu: %s\n", message);
}

std::atomic<GpuLogSink> s_sink{DefaultSink};

}  // namespace

GpuLogSink GpuSetLogSink(GpuLogSink sink) {
  return s_sink.exchange(sink ? sink : DefaultSink);
}

void GpuLog(const char* format, ...) {
  char text[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof(text), format, args);
  va_end(args);
  s_sink.load()(text);
}
