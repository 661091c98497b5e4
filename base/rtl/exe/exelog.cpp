#include "base/rtl/exe/exelog.h"

#include <cstdarg>
#include <cstdio>

void ExeLog(u32 severity, const char* format, ...) {
  char text[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof(text), format, args);
  va_end(args);
  (void)severity;
}
