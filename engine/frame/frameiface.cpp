#include "engine/frame/frameiface.h"

#include <cstdarg>

#include "base/rtl/str.h"
#include "engine/frame/framepriv.h"

namespace {

CFrameGraphics* s_graphics = nullptr;
CFrameFontMetrics* s_fontMetrics = nullptr;
FrameLogSink s_logSink = nullptr;
CFrameProfileReader* s_profileReader = nullptr;

}  // namespace

CFrameGraphics* FrameSetGraphics(CFrameGraphics* graphics) {
  CFrameGraphics* old = s_graphics;
  s_graphics = graphics;
  return old;
}

CFrameFontMetrics* FrameSetFontMetrics(CFrameFontMetrics* metrics) {
  CFrameFontMetrics* old = s_fontMetrics;
  s_fontMetrics = metrics;
  return old;
}

float FrameGetFontScaleFactor() {
  return s_fontMetrics ? s_fontMetrics->FontScaleFactor() : 1.0f;
}

float FrameGetStyleLineHeight(u32 style) {
  return s_fontMetrics ? s_fontMetrics->StyleLineHeight(style) : 0.0f;
}

FrameLogSink FrameSetLogSink(FrameLogSink sink) {
  FrameLogSink old = s_logSink;
  s_logSink = sink;
  return old;
}

CFrameProfileReader* FrameSetProfileReader(CFrameProfileReader* reader) {
  CFrameProfileReader* old = s_profileReader;
  s_profileReader = reader;
  return old;
}

namespace IFrame {

CFrameGraphics* Graphics() {
  return s_graphics;
}

CFrameProfileReader* ProfileReader() {
  return s_profileReader;
}

void LogPrintf(u32 severity, const char16_t* format, ...) {
  if (!s_logSink)
    return;
  char16_t text[1024];
  va_list args;
  va_start(args, format);
  StrPrintfV(text, 1024, format, args);
  va_end(args);
  s_logSink(severity, text);
}

}  // namespace IFrame
