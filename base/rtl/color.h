// Colour helpers: the average of packed three-byte colours and conversions
// between red-green-blue and hue-saturation-lightness (all in 0..1).
#pragma once

#include "base/rtl/types.h"

// out[j] = 255 - floor(sum of (255 - triple[j]) / count): the average
// rounded up, byte position by byte position. count must be at least 1.
void ColorAverage(u32 count, const u8* triples, u8* out);
void ColorHslToRgb(float hue, float saturation, float lightness, float* red, float* green,
                   float* blue);
void ColorRgbToHsl(float red, float green, float blue, float* hue, float* saturation,
                   float* lightness);
