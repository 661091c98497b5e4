// The font metrics the frame tree and layout read: by default the frame
// fonts' own (the registered font table and the styles' line heights);
// tests of the layout put fixed metrics behind it.
#pragma once

#include "base/rtl/types.h"

// Font metrics of the frame fonts.
class CFrameFontMetrics {
 public:
  virtual ~CFrameFontMetrics() = default;
  virtual float FontScaleFactor() = 0;
  virtual float StyleLineHeight(u32 style) = 0;
};

// Installs the font metrics (null = scale 1 and line height 0).
CFrameFontMetrics* FrameSetFontMetrics(CFrameFontMetrics* metrics);
float FrameGetFontScaleFactor();
float FrameGetStyleLineHeight(u32 style);
