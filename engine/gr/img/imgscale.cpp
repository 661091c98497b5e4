#include "engine/gr/img/imgscale.h"

#include <cmath>

#include "base/os/errdump/ederror.h"
#include "base/rtl/mathutil.h"

namespace {

float IClampByte(float v) {
  return v < 0.0f ? 0.0f : (v > 255.0f ? 255.0f : v);
}

u32 IRound(float v) {
  return u32(MathRoundToInt(IClampByte(v)));
}

// One destination pixel from the 4 x 4 samples at rows x cols.
u32 IFilterPixel(const u32* source, u32 width, const u32 rows[4], const u32 cols[4],
                 const float wr[4], const float wc[4]) {
  float alpha = 0.0f, plain[3] = {0, 0, 0}, weighted[3] = {0, 0, 0};
  for (u32 r = 0; r < 4; ++r) {
    const u32* row = source + size_t(rows[r]) * width;
    for (u32 c = 0; c < 4; ++c) {
      float w = wr[r] * wc[c];
      u32 p = row[cols[c]];
      float a = float(p >> 24);
      alpha += w * a;
      for (u32 k = 0; k < 3; ++k) {
        float v = float((p >> (8 * k)) & 0xFF);
        plain[k] += w * v;
        weighted[k] += w * (a * v);
      }
    }
  }
  float clamped = IClampByte(alpha);
  u32 a = IRound(alpha);
  u32 out = a << 24;
  for (u32 k = 0; k < 3; ++k) {
    float v = (a == 0 || a == 255) ? plain[k] : weighted[k] / clamped;
    out |= IRound(v) << (8 * k);
  }
  return out;
}

// The four source samples (wrapped) and their weights for destination
// index i along one axis.
void IAxisSamples(u32 i, u32 destSize, u32 sourceSize, float sharpness, u32 samples[4],
                  float weights[4]) {
  float pos = (1.0f / float(destSize)) * ((float(i) + 0.5f) * float(sourceSize)) - 0.5f;
  float f = std::floor(pos);
  ImgScaleKernel(weights, pos - f, sharpness);
  for (s64 k = 0; k < 4; ++k) {
    s64 v = (s64(f) - 1 + k) % s64(sourceSize);
    samples[k] = u32(v < 0 ? v + sourceSize : v);
  }
}

}  // namespace

void ImgScaleKernel(float w[4], float t, float s) {
  float t2 = t * t, t3 = t2 * t;
  w[0] = -s * t + 2 * s * t2 - s * t3;
  w[1] = 1 + (s - 3) * t2 + (2 - s) * t3;
  w[2] = s * t + (3 - 2 * s) * t2 + (s - 2) * t3;
  w[3] = -s * t2 + s * t3;
}

void ImgScaleBicubic(u32* dest, const Coord2u& destDims, const u32* source,
                     const Coord2u& sourceDims, float sharpness) {
  ASSERT(destDims.x && destDims.y && sourceDims.x && sourceDims.y);
  if (!destDims.x || !destDims.y || !sourceDims.x || !sourceDims.y)
    return;
  const bool halving = MathIsPow2(destDims.x) && MathIsPow2(destDims.y) &&
                       sourceDims.x == 2 * destDims.x && sourceDims.y == 2 * destDims.y;
  if (halving) {
    // Every destination pixel sits exactly between two source samples, so
    // the weights are the kernel's at one half everywhere.
    float w[4];
    ImgScaleKernel(w, 0.5f, sharpness);
    for (u32 i = 0; i < destDims.y; ++i) {
      u32 rows[4];
      for (u32 k = 0; k < 4; ++k)
        rows[k] = (2 * i + k - 1) & (sourceDims.y - 1);
      for (u32 j = 0; j < destDims.x; ++j) {
        u32 cols[4];
        for (u32 k = 0; k < 4; ++k)
          cols[k] = (2 * j + k - 1) & (sourceDims.x - 1);
        dest[size_t(i) * destDims.x + j] = IFilterPixel(source, sourceDims.x, rows, cols, w, w);
      }
    }
    return;
  }
  for (u32 i = 0; i < destDims.y; ++i) {
    u32 rows[4];
    float wr[4];
    IAxisSamples(i, destDims.y, sourceDims.y, sharpness, rows, wr);
    for (u32 j = 0; j < destDims.x; ++j) {
      u32 cols[4];
      float wc[4];
      IAxisSamples(j, destDims.x, sourceDims.x, sharpness, cols, wc);
      dest[size_t(i) * destDims.x + j] = IFilterPixel(source, sourceDims.x, rows, cols, wr, wc);
    }
  }
}
