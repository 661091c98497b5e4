#include "base/rtl/color.h"

#include <algorithm>

#include "base/os/errdump/ederror.h"

namespace {

constexpr float ONE_THIRD = 0.333333f;
constexpr float TWO_THIRDS = 0.666666f;

float Channel(float p, float q, float t) {
  if (t < 0)
    t += 1;
  else if (t > 1)
    t -= 1;
  float value;
  if (6 * t < 1)
    value = p + (q - p) * 6 * t;
  else if (2 * t < 1)
    value = q;
  else if (3 * t < 2)
    value = p + (q - p) * (TWO_THIRDS - t) * 6;
  else
    value = p;
  return std::clamp(value, 0.0f, 1.0f);
}

}  // namespace

void ColorAverage(u32 count, const u8* triples, u8* out) {
  ASSERT(count);
  for (int j = 0; j < 3; ++j) {
    u32 sum = 0;
    for (u32 i = 0; i < count; ++i)
      sum += 255 - triples[3 * i + j];
    out[j] = static_cast<u8>(255 - sum / count);
  }
}

void ColorHslToRgb(float hue, float saturation, float lightness, float* red, float* green,
                   float* blue) {
  if (saturation == 0) {
    *red = *green = *blue = lightness;
    return;
  }
  float q = lightness < 0.5f ? lightness * (1 + saturation)
                             : lightness + saturation - lightness * saturation;
  float p = 2 * lightness - q;
  *red = Channel(p, q, hue + ONE_THIRD);
  *green = Channel(p, q, hue);
  *blue = Channel(p, q, hue - ONE_THIRD);
}

void ColorRgbToHsl(float red, float green, float blue, float* hue, float* saturation,
                   float* lightness) {
  float max = std::max({red, green, blue});
  float min = std::min({red, green, blue});
  *lightness = (max + min) / 2;
  if (max == min) {
    *hue = *saturation = 0;
    return;
  }
  float d = max - min;
  *saturation = *lightness < 0.5f ? d / (max + min) : d / (2 - max - min);
  float dRed = ((max - red) / 6 + d / 2) / d;
  float dGreen = ((max - green) / 6 + d / 2) / d;
  float dBlue = ((max - blue) / 6 + d / 2) / d;
  float h;
  if (red == max)
    h = dBlue - dGreen;
  else if (green == max)
    h = ONE_THIRD + dRed - dBlue;
  else
    h = TWO_THIRDS + dGreen - dRed;
  if (h < 0)
    h += 1;
  else if (h > 1)
    h -= 1;
  *hue = h;
}
