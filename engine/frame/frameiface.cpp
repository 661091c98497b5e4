#include "engine/frame/frameiface.h"

#include "engine/frame/framepriv.h"

namespace {

CFrameGraphics* s_graphics = nullptr;
CFrameFontMetrics* s_fontMetrics = nullptr;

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

namespace IFrame {

CFrameGraphics* Graphics() {
  return s_graphics;
}

}  // namespace IFrame
