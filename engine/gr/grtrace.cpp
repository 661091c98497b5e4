#include "engine/gr/grtrace.h"

#include <cstdarg>
#include <cstdio>

namespace {
GrTraceHook s_hook;
}

GrTraceHook GrTraceSetHook(GrTraceHook hook) {
  GrTraceHook previous = s_hook;
  s_hook = hook;
  return previous;
}

void IGrTrace(const char* format, ...) {
  if (!s_hook) {
    return;
  }
  char text[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof(text), format, args);
  va_end(args);
  s_hook(text);
}
