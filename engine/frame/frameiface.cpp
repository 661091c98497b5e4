#include "engine/frame/frameiface.h"

#include "engine/frame/framepriv.h"
#include "engine/frame/frametext.h"

namespace {

CFrameFontMetrics* s_fontMetrics = nullptr;

}  // namespace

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
