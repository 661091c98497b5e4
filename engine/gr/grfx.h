// Shared pieces of the effect geometries (particle clouds, lightning,
// streaks): parameter ranges, the random draws every effect makes from the
// classic C generator (base/rtl/crand.h) in a fixed order so that effects
// replay identically for one seed, colour ramps sampled into tables, and
// the one vertex layout the effects write (position, colour, one texture
// set; format 0x109).
#pragma once

#include <vector>

#include "base/os/errdump/ederror.h"
#include "base/rtl/handle.h"
#include "base/rtl/types.h"
#include "engine/gr/grgeom.h"
#include "engine/gr/grmatrix.h"

// A parameter range as callers give it.
struct GrRange {
  float min, max;
};

// The stored form: minimum and extent (max - min).
struct GrRangeStored {
  float min, extent;
  bool IsZero() const { return min == 0.0f && extent == 0.0f; }
  float Max() const { return min + extent; }
};

inline GrRangeStored IGrRangeStore(const GrRange& range) {
  return {range.min, range.max - range.min};
}

struct GrEffectVertex {
  Coord3f position;
  u32 color;
  float u, v;
};
constexpr GR_FVF GR_EFFECT_VERTEX_FVF = 0x109;
static_assert(sizeof(GrEffectVertex) == 24);

// Output flag: the back end wants colours at half intensity.
constexpr u32 GR_OUTPUT_HALF_COLOR = 0x2000;

inline u32 IGrHalveColor(u32 color) {
  return (color >> 1) & 0x7F7F7F7F;
}

// min when the extent is 0 (no draw), else r x extent / 32767 + min.
float IGrRandomInRange(const GrRangeStored& range);
// Uniform in the ball of radius extent when min is 0; otherwise a random
// direction scaled by a length random in the range.
Coord3f IGrRandomVectorInRange(const GrRangeStored& range);
// The same, turned into the half space the normal points to.
Coord3f IGrRandomVectorInHemisphere(const GrRangeStored& range, const Coord3f& normal);

// The key colours interpolated at `time`, byte by byte (truncated), held at
// the first and last keys outside their times.
u32 IGrColorRampAt(u32 keyCount, const float* keyTimes, const u32* keyColors, float time);
// The key values interpolated the same way.
float IGrScaleRampAt(u32 keyCount, const float* keyTimes, const float* keyScales, float time);

// Samples of a ramp over `maxLife` seconds: 60 a second plus one, at most
// `limit`.
u32 IGrRampSampleCount(float maxLife, u32 limit);
// Fills the table with `count` samples of the keys, sample j standing for
// age j / rate with rate = (count - 1) / maxLife; answers the rate.
float IGrSampleColorRamp(std::vector<u32>* table, u32 count, float maxLife, u32 keyCount,
                         const float* keyTimes, const u32* keyColors);
float IGrSampleScaleRamp(std::vector<float>* table, u32 count, float maxLife, u32 keyCount,
                         const float* keyTimes, const float* keyScales);

// Resolves an effect handle ('grgm', id type 2) to its object of class T;
// a geometry of another class is a misuse (asserted, then null).
CGrGeometry* IGrEffectResolve(HHandle handle);
template <class T>
T* IGrEffectGet(HHandle handle) {
  CGrGeometry* geometry = IGrEffectResolve(handle);
  T* effect = dynamic_cast<T*>(geometry);
  ASSERTMSG(!geometry || effect, "effect handle of another kind");
  return effect;
}

// References on geometry objects that effects hold on each other.
void IGrGeometryAddRef(CGrGeometry* geometry);
void IGrGeometryRelease(CGrGeometry* geometry);
