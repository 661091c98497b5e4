#include "base/rtl/mathutil.h"

#include <bit>
#include <cmath>

#include "base/os/errdump/ederror.h"

namespace {

// Adding these moves the integer part of a small float into the low mantissa
// bits, rounded by the FPU's current mode (round to nearest even).
constexpr float MAGIC_SIGNED = 1.75f * 8388608.0f;   // 1.75 x 2^23
constexpr float MAGIC_UNSIGNED = 1.5f * 8388608.0f;  // 1.5 x 2^23
constexpr u32 LOW_22_BITS = 0x003FFFFF;
constexpr int SIGNED_BIAS = 0x00200000;

int RoundSigned(float val) {
  float sum = val + MAGIC_SIGNED;
  return static_cast<int>(std::bit_cast<u32>(sum) & LOW_22_BITS) - SIGNED_BIAS;
}

unsigned RoundUnsigned(float val) {
  float sum = val + MAGIC_UNSIGNED;
  return std::bit_cast<u32>(sum) & LOW_22_BITS;
}

void CheckSignedRange(float val) {
  ASSERT(val >= -0x001FFFFF);
  ASSERT(val <= 0x001FFFFF);
}

void CheckUnsignedRange(float val) {
  ASSERT(val >= -0.5f);
  ASSERT(val <= 0x003FFFFF);
}

// Approximation tables, indexed by the top mantissa bits (and, for the root
// tables, the lowest exponent bit). Root entries are chosen so that the
// value at the upper end of each interval gives exactly its rounded root.
struct FastTables {
  u32 recip[256];
  u32 rsqrt[256];
  u32 sqrt[256];

  FastTables() {
    for (u32 i = 0; i < 256; ++i) {
      recip[i] = static_cast<u32>(std::lround(16777216.0 / (1.0 + (i + 0.5) / 256.0))) - 8388608u;
      u32 exponent = 126 + (i >> 7);  // (exponent >> 1) == 63 for both parities
      u32 upperBits = (exponent << 23) + (((i & 0x7F) + 1) << 16);
      double upper = std::bit_cast<float>(upperBits);
      u32 rootBits = std::bit_cast<u32>(static_cast<float>(std::sqrt(upper)));
      u32 rsqrtBits = std::bit_cast<u32>(static_cast<float>(1.0 / std::sqrt(upper)));
      rsqrt[i] = rsqrtBits + (63u << 23) - 0x5E800000u;
      sqrt[i] = rootBits - ((63u + 63u) << 23);
    }
  }
};

const FastTables& Tables() {
  static const FastTables tables;
  return tables;
}

float Dot2(const float* a, const float* b) {
  return a[0] * b[0] + a[1] * b[1];
}

float Dot3(const float* a, const float* b) {
  return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

float Cross2(const float* a, const float* b) {
  return a[0] * b[1] - a[1] * b[0];
}

bool AllZeroBits(const float* v, int n) {
  for (int i = 0; i < n; ++i) {
    if (std::bit_cast<u32>(v[i]))
      return false;
  }
  return true;
}

float* Normalize(float* out, const float* v, int n) {
  if (AllZeroBits(v, n)) {
    for (int i = 0; i < n; ++i)
      out[i] = 0.0f;
    return out;
  }
  float lengthSq = n == 2 ? Dot2(v, v) : Dot3(v, v);
  float scale = 1.0f / std::sqrt(lengthSq);
  for (int i = 0; i < n; ++i)
    out[i] = v[i] * scale;
  return out;
}

float* NormalizeFast(float* out, const float* v, int n) {
  float scale = n == 2 ? Dot2(v, v) : Dot3(v, v);
  MathFastRsqrt(&scale);
  for (int i = 0; i < n; ++i)
    out[i] = v[i] * scale;
  return out;
}

void SmoothStep(float smoothTime, float dt, float* value, float target, float* velocity) {
  float omega = 2.0f / smoothTime;
  float x = omega * dt;
  float k = 1.0f / (1.0f + x + 0.5f * x * x + 0.16666667f * x * x * x);
  float change = *value - target;
  float temp = (*velocity + omega * change) * dt;
  *value = target + (change + temp) * k;
  *velocity = (*velocity - omega * temp) * k;
}

}  // namespace

int MathRoundToInt(float val) {
  CheckSignedRange(val);
  return RoundSigned(val);
}

int MathFloorToInt(float val) {
  CheckSignedRange(val);
  int rounded = RoundSigned(val);
  return static_cast<float>(rounded) > val ? rounded - 1 : rounded;
}

int MathCeilToInt(float val) {
  CheckSignedRange(val);
  int rounded = RoundSigned(val);
  return static_cast<float>(rounded) < val ? rounded + 1 : rounded;
}

float MathRoundF(float val) {
  return static_cast<float>(MathRoundToInt(val));
}

float MathFloorF(float val) {
  return static_cast<float>(MathFloorToInt(val));
}

float MathCeilF(float val) {
  return static_cast<float>(MathCeilToInt(val));
}

unsigned MathRoundToUnsigned(float val) {
  CheckUnsignedRange(val);
  return RoundUnsigned(val);
}

unsigned MathCeilToUnsigned(float val) {
  CheckUnsignedRange(val);
  unsigned rounded = RoundUnsigned(val);
  return static_cast<float>(rounded) < val ? rounded + 1 : rounded;
}

unsigned MathFloorToUnsigned(float val) {
  ASSERT(val >= 0);
  ASSERT(val <= 0x003FFFFF);
  unsigned rounded = RoundUnsigned(val);
  return static_cast<float>(rounded) > val ? rounded - 1 : rounded;
}

unsigned MathHighBitPos(u32 value) {
  return value ? 31 - std::countl_zero(value) : 0;
}

unsigned MathLowBitPos(u32 value) {
  ASSERT(value);
  return std::countr_zero(value);
}

unsigned MathBitCount(u32 value) {
  return std::popcount(value);
}

bool MathIsPow2(u32 value) {
  return std::has_single_bit(value);
}

u32 MathRoundUpPow2(u32 value) {
  ASSERT(value <= 0x80000000u);
  return value <= 1 ? 1 : 1u << (32 - std::countl_zero(value - 1));
}

u32 MathRoundUpPow2Multiple(u32 value, u32 multiple) {
  ASSERT(multiple);
  ASSERT(MathIsPow2(multiple));
  return (value + multiple - 1) & ~(multiple - 1);
}

unsigned MathBitMask(unsigned count) {
  ASSERT(count <= 8 * sizeof(unsigned));
  return count == 8 * sizeof(unsigned) ? ~0u : (1u << count) - 1;
}

void MathFastRecip(float* value) {
  u32 bits = std::bit_cast<u32>(*value);
  u32 index = (bits >> 15) & 0xFF;
  *value = std::bit_cast<float>(Tables().recip[index] - ((bits & 0xFF800000u) + 0x817FFFFFu));
}

void MathFastRsqrt(float* value) {
  u32 bits = std::bit_cast<u32>(*value);
  u32 index = (bits >> 16) & 0xFF;
  *value = std::bit_cast<float>(Tables().rsqrt[index] - ((bits >> 24) << 23) + 0x5E800000u);
}

void MathFastSqrt(float* value) {
  u32 bits = std::bit_cast<u32>(*value);
  u32 index = (bits >> 16) & 0xFF;
  *value = std::bit_cast<float>(Tables().sqrt[index] + (((bits >> 24) + 63) << 23));
}

float* MathVec2Add(float* out, const float* a, const float* b) {
  out[0] = a[0] + b[0];
  out[1] = a[1] + b[1];
  return out;
}

float* MathVec2Sub(float* out, const float* a, const float* b) {
  out[0] = a[0] - b[0];
  out[1] = a[1] - b[1];
  return out;
}

float* MathVec3Sub(float* out, const float* a, const float* b) {
  out[0] = a[0] - b[0];
  out[1] = a[1] - b[1];
  out[2] = a[2] - b[2];
  return out;
}

float* MathVec2Scale(float* out, const float* v, float scale) {
  out[0] = v[0] * scale;
  out[1] = v[1] * scale;
  return out;
}

float* MathVec3Scale(float* out, const float* v, float scale) {
  out[0] = v[0] * scale;
  out[1] = v[1] * scale;
  out[2] = v[2] * scale;
  return out;
}

float* Vec2MulComponents(float* out, const float* a, const float* b) {
  out[0] = a[0] * b[0];
  out[1] = a[1] * b[1];
  return out;
}

float* MathVec2Lerp(float* out, const float* a, const float* b, float t) {
  out[0] = a[0] + (b[0] - a[0]) * t;
  out[1] = a[1] + (b[1] - a[1]) * t;
  return out;
}

float* MathVec3Lerp(float* out, const float* a, const float* b, float t) {
  for (int i = 0; i < 3; ++i)
    out[i] = a[i] + (b[i] - a[i]) * t;
  return out;
}

float* MathNormalize2(float* out, const float* v) {
  return Normalize(out, v, 2);
}

float* MathNormalize3(float* out, const float* v) {
  return Normalize(out, v, 3);
}

float* MathNormalize2InPlace(float* v) {
  return Normalize(v, v, 2);
}

float* MathNormalize3InPlace(float* v) {
  return Normalize(v, v, 3);
}

float* MathNormalize2Fast(float* out, const float* v) {
  return NormalizeFast(out, v, 2);
}

float* MathNormalize3Fast(float* out, const float* v) {
  return NormalizeFast(out, v, 3);
}

float* MathVec3Normalize(float* v) {
  return NormalizeFast(v, v, 3);
}

float MathMinFloat(const float* a, const float* b) {
  return *a < *b ? *a : *b;
}

float MathMaxFloat(const float* a, const float* b) {
  return *a > *b ? *a : *b;
}

bool MathRectIsValid(const float* rect) {
  return rect[2] >= rect[0] && rect[3] >= rect[1];
}

float* MathRectFromPosSize(float* out, float x, float y, float width, float height) {
  out[0] = x;
  out[1] = y;
  out[2] = x + width;
  out[3] = y + height;
  return out;
}

float* MathRectSize(float* out, const float* rect) {
  ASSERT(MathRectIsValid(rect));
  out[0] = rect[2] - rect[0];
  out[1] = rect[3] - rect[1];
  return out;
}

float* MathRectAdd(float* out, const float* a, const float* b) {
  for (int i = 0; i < 4; ++i)
    out[i] = a[i] + b[i];
  return out;
}

float* MathRectIntersect(float* out, const float* a, const float* b) {
  out[0] = MathMaxFloat(&a[0], &b[0]);
  out[1] = MathMaxFloat(&a[1], &b[1]);
  out[2] = MathMinFloat(&a[2], &b[2]);
  out[3] = MathMinFloat(&a[3], &b[3]);
  return out;
}

float* MathClosestPointOnSegment(float* out, const float* p, const float* a, const float* b) {
  float ab[3], ap[3];
  MathVec3Sub(ab, b, a);
  MathVec3Sub(ap, p, a);
  float t = Dot3(ap, ab);
  const float* end = nullptr;
  float lengthSq = Dot3(ab, ab);
  if (t <= 0)
    end = a;
  else if (t >= lengthSq)
    end = b;
  if (end) {
    for (int i = 0; i < 3; ++i)
      out[i] = end[i];
    return out;
  }
  for (int i = 0; i < 3; ++i)
    out[i] = a[i] + ab[i] * t / lengthSq;
  return out;
}

float MathDistSqToSegment2Param(const float* p, const float* a, const float* b, float* t) {
  float ab[2], ap[2];
  MathVec2Sub(ab, b, a);
  MathVec2Sub(ap, p, a);
  float param = Dot2(ap, ab) / Dot2(ab, ab);
  param = param < 0 ? 0 : (param > 1 ? 1 : param);
  float closest[2] = {a[0] + ab[0] * param, a[1] + ab[1] * param};
  float d[2];
  MathVec2Sub(d, p, closest);
  if (t)
    *t = param;
  return Dot2(d, d);
}

float MathDistSqToSegment2(const float* p, const float* a, const float* b) {
  return MathDistSqToSegment2Param(p, a, b, nullptr);
}

bool MathIntersectLineCircle(const float* origin, const float* dir, const float* centre,
                             float radius, float* t1, float* t2) {
  float A = Dot2(dir, dir);
  if (A == 0)
    return false;
  float w[2];
  MathVec2Sub(w, origin, centre);
  float B = 2 * Dot2(dir, w);
  float D = B * B - 4 * A * (Dot2(w, w) - radius * radius);
  if (D < 0)
    return false;
  float root = std::sqrt(D);
  *t1 = (-B - root) / (2 * A);
  *t2 = (-B + root) / (2 * A);
  return true;
}

bool MathIntersectSegmentCircle(const float* origin, const float* dir, const float* centre,
                                float radius) {
  float t1, t2;
  if (!MathIntersectLineCircle(origin, dir, centre, radius, &t1, &t2))
    return false;
  auto inside = [](float t) { return t >= 0 && t <= 1; };
  return inside(t1) || inside(t2) || (t1 < 0 && t2 > 1);
}

bool MathIntersectLines2(const float* p0, const float* d0, const float* p1, const float* d1,
                         float* t0, float* t1) {
  float cross = Cross2(d0, d1);
  if (cross == 0)
    return false;
  float w[2];
  MathVec2Sub(w, p1, p0);
  *t0 = Cross2(w, d1) / cross;
  *t1 = Cross2(w, d0) / cross;
  return true;
}

bool MathSegmentsIntersect2(const float* p0, const float* d0, const float* p1, const float* d1) {
  float denom = Cross2(d0, d1);
  if (denom == 0)
    return false;
  float w[2];
  MathVec2Sub(w, p1, p0);
  float tn = Cross2(w, d1);
  float sn = Cross2(w, d0);
  // t = tn / denom and s = sn / denom must both lie in [0, 1].
  if (denom < 0) {
    denom = -denom;
    tn = -tn;
    sn = -sn;
  }
  return tn >= 0 && tn <= denom && sn >= 0 && sn <= denom;
}

float* MathPlaneFromPoints(float* out, const float* p0, const float* p1, const float* p2) {
  float u[3], v[3];
  MathVec3Sub(u, p2, p1);
  MathVec3Sub(v, p0, p1);
  float n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
  MathNormalize3(out, n);
  out[3] = -Dot3(out, p0);
  return out;
}

void MathSmoothDamp1(MathSmooth1* smooth, float dt) {
  SmoothStep(smooth->smoothTime, dt, &smooth->value, smooth->target, &smooth->velocity);
}

void MathSmoothDamp2(MathSmooth2* smooth, float dt) {
  for (int i = 0; i < 2; ++i)
    SmoothStep(smooth->smoothTime, dt, &smooth->value[i], smooth->target[i], &smooth->velocity[i]);
}

void MathSmoothDamp3(MathSmooth3* smooth, float dt) {
  for (int i = 0; i < 3; ++i)
    SmoothStep(smooth->smoothTime, dt, &smooth->value[i], smooth->target[i], &smooth->velocity[i]);
}
