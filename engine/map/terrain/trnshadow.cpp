#include "engine/map/terrain/trnshadow.h"

#include <cmath>
#include <cstring>

#include "base/os/errdump/ederror.h"
#include "base/rtl/mathutil.h"
#include "engine/map/terrain/trnvec.h"

namespace ITerrain {
namespace {

bool BitAt(const u8* row, u32 i) {
  return (row[i >> 3] >> (7 - (i & 7))) & 1;
}

// Feeds the run bytes of one row to `emit`.
template <class Emit>
void EncodeRow(const u8* row, u32 width, Emit emit) {
  if (width == 0)
    return;
  bool value = false;
  if (BitAt(row, 0)) {
    emit(0);
    value = true;
  }
  u32 i = 0;
  while (i < width) {
    u32 run = 0;
    while (i < width && BitAt(row, i) == value) {
      ++run;
      ++i;
    }
    while (run > 254) {
      emit(255);
      run -= 254;
    }
    emit(static_cast<u8>(run));
    value = !value;
  }
}

}  // namespace

void TrnShadowEncode(const u8* bits, u32 width, u32 pitch, u32 rows, u32 capacity, u8* out,
                     u32* size) {
  u32 written = 0;
  for (u32 r = 0; r < rows; ++r) {
    EncodeRow(bits + static_cast<size_t>(r) * pitch, width, [&](u8 b) {
      if (written < capacity)
        out[written++] = b;
    });
  }
  *size = written;
}

void TrnShadowEncodeAppend(const u8* bits, u32 width, u32 pitch, u32 rows, std::vector<u8>* out) {
  for (u32 r = 0; r < rows; ++r)
    EncodeRow(bits + static_cast<size_t>(r) * pitch, width, [&](u8 b) { out->push_back(b); });
}

bool TrnShadowDecodeRows(const u8* data, u32 size, u8* bits, u32 width, u32 pitch, u32 rows) {
  std::memset(bits, 0, static_cast<size_t>(pitch) * rows);
  u32 pos = 0;
  for (u32 r = 0; r < rows; ++r) {
    u8* row = bits + static_cast<size_t>(r) * pitch;
    bool value = false;
    u32 count = 0;
    while (count < width) {
      if (pos >= size)
        return false;
      u8 b = data[pos++];
      u32 run = b == 255 ? 254 : b;
      if (count + run > width)
        return false;
      if (value)
        for (u32 i = count; i < count + run; ++i)
          row[i >> 3] = static_cast<u8>(row[i >> 3] | (0x80 >> (i & 7)));
      count += run;
      if (b != 255)
        value = !value;
    }
  }
  return true;
}

TrnLightDir TrnLightDirFromAngle(float elevation) {
  return {std::cos(elevation), 0.0f, std::sin(elevation)};
}

namespace {

using V3 = TrnV3;
V3 Unit(V3 v) {
  float len2 = v.x * v.x + v.y * v.y + v.z * v.z;
  float inv = 1.0f / std::sqrt(len2);
  return {v.x * inv, v.y * inv, v.z * inv};
}

}  // namespace

u8 TrnIntensityAt(float hC, float hU, float hL, float hR, float hD, TrnLightDir light) {
  const V3 c{0, 0, hC}, u{0, -96, hU}, l{-96, 0, hL}, r{96, 0, hR}, d{0, 96, hD};
  V3 t1 = Unit(TrnCross(TrnSub(l, c), TrnSub(u, c)));
  V3 t2 = Unit(TrnCross(TrnSub(c, r), TrnSub(u, r)));
  V3 t3 = Unit(TrnCross(TrnSub(d, c), TrnSub(l, c)));
  V3 t4 = Unit(TrnCross(TrnSub(d, r), TrnSub(c, r)));
  V3 n = Unit({t1.x + t2.x + t3.x + t4.x, t1.y + t2.y + t3.y + t4.y, t1.z + t2.z + t3.z + t4.z});
  float dot = n.x * light.x + n.z * light.z;
  dot = dot < 0 ? 0 : (dot > 1 ? 1 : dot);
  float dark = 1.0f - dot;
  float v = 255.0f * (1.0f - dark * dark * dark * dark);
  return static_cast<u8>(MathRoundToInt(v));
}

void TrnBakeIntensityGrid(u32 w, u32 h, TrnLightDir light, const float* heights, u8* out) {
  for (u32 y = 0; y < h; ++y) {
    for (u32 x = 0; x < w; ++x) {
      const float* p = heights + static_cast<size_t>(y) * w + x;
      float c = *p;
      float up = y > 0 ? p[-static_cast<ptrdiff_t>(w)] : c;
      float down = y + 1 < h ? p[w] : c;
      float left = x > 0 ? p[-1] : c;
      float right = x + 1 < w ? p[1] : c;
      out[static_cast<size_t>(y) * w + x] = TrnIntensityAt(c, up, left, right, down, light);
    }
  }
}

void TrnIntensityBakeAll(u32 dimsX, u32 dimsY, TrnLightDir light, const float* chunkOrderHeights,
                         std::vector<u8>* out) {
  ASSERT(light.y == 0);
  ASSERT(dimsX % 32 == 0 && dimsY % 32 == 0);
  size_t count = static_cast<size_t>(dimsX) * dimsY;
  std::vector<float> rowMajor(count);
  std::vector<u8> baked(count);
  const float* src = chunkOrderHeights;
  for (u32 cy = 0; cy < dimsY / 32; ++cy)
    for (u32 cx = 0; cx < dimsX / 32; ++cx)
      for (u32 r = 0; r < 32; ++r, src += 32)
        std::memcpy(&rowMajor[(static_cast<size_t>(cy) * 32 + r) * dimsX + cx * 32], src,
                    32 * sizeof(float));
  TrnBakeIntensityGrid(dimsX, dimsY, light, rowMajor.data(), baked.data());
  for (u32 cy = 0; cy < dimsY / 32; ++cy)
    for (u32 cx = 0; cx < dimsX / 32; ++cx)
      for (u32 r = 0; r < 32; ++r) {
        const u8* row = &baked[(static_cast<size_t>(cy) * 32 + r) * dimsX + cx * 32];
        out->insert(out->end(), row, row + 32);
      }
}

}  // namespace ITerrain
