#include "engine/frame/frameiface.h"

#include "engine/frame/framepriv.h"
#include "engine/frame/frametext.h"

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
  return s_fontMetrics ? s_fontMetrics->FontScaleFactor() : IFrame::FontScaleFromTables();
}

float FrameGetStyleLineHeight(u32 style) {
  if (s_fontMetrics)
    return s_fontMetrics->StyleLineHeight(style);
  float height = 0;
  FrameFontGet(FrameTextStyleGet(style).font, nullptr, &height, nullptr);
  return height;
}

namespace IFrame {

CFrameGraphics* Graphics() {
  return s_graphics;
}

}  // namespace IFrame
