// Colour adjustment: brightness, contrast, per-channel scales and hue,
// saturation and value changes composed into one affine colour matrix and
// applied in place to every level by an applier registered per format.
#pragma once

#include "base/rtl/hashtable.h"
#include "base/rtl/types.h"
#include "engine/gr/img/imgfmt.h"

// Three rows (output blue, green, red) of three input weights (blue, green,
// red) and an offset in 8-bit channel units.
struct ImgColorMatrix {
  float m[3][4];
};

// The matrix in 16.16 fixed point.
struct ImgColorMatrixFixed {
  s32 m[3][4];
};

using ImgAdjustFn = void (*)(u8* bits, const Coord2u& dims, const ImgColorMatrixFixed& matrix);

struct ImgAdjuster {
  ImgAdjuster(GrPixelFormat format, ImgAdjustFn apply);
  ~ImgAdjuster();
  ImgAdjuster(const ImgAdjuster&) = delete;
  ImgAdjuster& operator=(const ImgAdjuster&) = delete;

  ImgAdjustFn apply;
  u32 format = GR_FORMATS;
  THashLink m_link;  // in the registry
};

void ImgAdjustRegister(ImgAdjuster* record, GrPixelFormat format);

void ImgColorMatrixIdentity(ImgColorMatrix* matrix);
// Replaces matrix by step applied after matrix.
void ImgColorMatrixCompose(const ImgColorMatrix& step, ImgColorMatrix* matrix);
void ImgAdjustBrightnessContrastRgb(float blueBrightness, float greenBrightness,
                                    float redBrightness, float contrast, ImgColorMatrix* matrix);
void ImgAdjustBrightnessContrast(float brightness, float contrast, ImgColorMatrix* matrix);
void ImgAdjustScaleRgb(float blueScale, float greenScale, float redScale, ImgColorMatrix* matrix);
// hue in radians.
void ImgAdjustHueSaturation(float hue, float saturation, float value, ImgColorMatrix* matrix);

void ImgAdjustApply(u8* const* levelBits, GrPixelFormat format, const Coord2u& dims, u32 levels,
                    const ImgColorMatrix* matrix);
