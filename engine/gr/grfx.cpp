#include "engine/gr/grfx.h"

#include <cmath>

#include "base/rtl/crand.h"

namespace {

constexpr float RAND_SCALE = 32767.0f;

float Draw() {
  return float(CRand());
}

// The segment of the keys that holds `time`: *i and the fraction toward key
// i + 1; a time outside the keys holds the first or last key (fraction 0).
void FindKey(u32 keyCount, const float* keyTimes, float time, u32* index, float* fraction) {
  *fraction = 0.0f;
  if (time <= keyTimes[0]) {
    *index = 0;
    return;
  }
  for (u32 i = 0; i + 1 < keyCount; ++i) {
    if (time < keyTimes[i + 1]) {
      *index = i;
      float span = keyTimes[i + 1] - keyTimes[i];
      *fraction = span > 0.0f ? (time - keyTimes[i]) / span : 0.0f;
      return;
    }
  }
  *index = keyCount - 1;
}

}  // namespace

float IGrRandomInRange(const GrRangeStored& range) {
  if (range.extent == 0.0f) return range.min;
  return Draw() * range.extent / RAND_SCALE + range.min;
}

Coord3f IGrRandomVectorInRange(const GrRangeStored& range) {
  if (range.IsZero()) return {0, 0, 0};
  Coord3f v;
  if (range.min == 0.0f) {
    const float scale = 2.0f * range.extent / RAND_SCALE;
    const float limit = range.extent * range.extent;
    do {
      v.x = Draw() * scale - range.extent;
      v.y = Draw() * scale - range.extent;
      v.z = Draw() * scale - range.extent;
    } while (GrVecDot(v, v) > limit);
    return v;
  }
  const float scale = 2.0f / RAND_SCALE;
  float lengthSq;
  do {
    v.x = Draw() * scale - 1.0f;
    v.y = Draw() * scale - 1.0f;
    v.z = Draw() * scale - 1.0f;
    lengthSq = GrVecDot(v, v);
  } while (lengthSq == 0.0f || lengthSq > 1.0f);
  v = GrVecScale(v, 1.0f / std::sqrt(lengthSq));
  return GrVecScale(v, IGrRandomInRange(range));
}

Coord3f IGrRandomVectorInHemisphere(const GrRangeStored& range, const Coord3f& normal) {
  Coord3f v = IGrRandomVectorInRange(range);
  return GrVecDot(v, normal) < 0.0f ? GrVecScale(v, -1.0f) : v;
}

u32 IGrColorRampAt(u32 keyCount, const float* keyTimes, const u32* keyColors, float time) {
  u32 i;
  float f;
  FindKey(keyCount, keyTimes, time, &i, &f);
  if (f == 0.0f) return keyColors[i];
  u32 a = keyColors[i], b = keyColors[i + 1], out = 0;
  for (u32 shift = 0; shift < 32; shift += 8) {
    float ca = float((a >> shift) & 0xFF), cb = float((b >> shift) & 0xFF);
    out |= (u32(ca + (cb - ca) * f) & 0xFF) << shift;
  }
  return out;
}

float IGrScaleRampAt(u32 keyCount, const float* keyTimes, const float* keyScales, float time) {
  u32 i;
  float f;
  FindKey(keyCount, keyTimes, time, &i, &f);
  if (f == 0.0f) return keyScales[i];
  return keyScales[i] + (keyScales[i + 1] - keyScales[i]) * f;
}

u32 IGrRampSampleCount(float maxLife, u32 limit) {
  float n = std::floor(maxLife * 60.0f) + 1.0f;
  return n >= float(limit) ? limit : u32(n);
}

namespace {

template <class T, class At>
float SampleRamp(std::vector<T>* table, u32 count, float maxLife, At at) {
  const float rate = float(count - 1) / maxLife;
  table->resize(count);
  for (u32 j = 0; j < count; ++j) (*table)[j] = at(float(j) / rate);
  return rate;
}

}  // namespace

float IGrSampleColorRamp(std::vector<u32>* table, u32 count, float maxLife, u32 keyCount,
                         const float* keyTimes, const u32* keyColors) {
  return SampleRamp(table, count, maxLife,
                    [&](float age) { return IGrColorRampAt(keyCount, keyTimes, keyColors, age); });
}

float IGrSampleScaleRamp(std::vector<float>* table, u32 count, float maxLife, u32 keyCount,
                         const float* keyTimes, const float* keyScales) {
  return SampleRamp(table, count, maxLife,
                    [&](float age) { return IGrScaleRampAt(keyCount, keyTimes, keyScales, age); });
}

CGrGeometry* IGrEffectResolve(HHandle handle) {
  return GrIdFromHandle<CGrGeometry>(handle, GR_GEOMETRY_KEY, DDI_ID_GEOMETRY);
}

void IGrGeometryAddRef(CGrGeometry* geometry) {
  geometry->m_refCount.fetch_add(1);
}

void IGrGeometryRelease(CGrGeometry* geometry) {
  if (geometry->m_refCount.fetch_sub(1) == 1) delete geometry;
}
