// Single-precision math helpers: float-to-integer conversions that rely on
// the FPU's round-to-nearest mode, bit helpers, table approximations of the
// reciprocal, reciprocal square root and square root, vector and rectangle
// helpers, intersection tests and a critically damped smoothing step.
// Vectors are plain float arrays (x, y[, z]); a rectangle is
// {left, top, right, bottom}.
#pragma once

#include "base/rtl/types.h"

// Conversions. Signed ones take |val| <= 0x1FFFFF, unsigned ones up to
// 0x3FFFFF.
int MathRoundToInt(float val);
int MathFloorToInt(float val);
int MathCeilToInt(float val);
float MathRoundF(float val);
float MathFloorF(float val);
float MathCeilF(float val);
unsigned MathRoundToUnsigned(float val);
unsigned MathCeilToUnsigned(float val);
unsigned MathFloorToUnsigned(float val);

// The circle constants in single precision.
constexpr float MATH_PI = 3.14159265358979f;
constexpr float MATH_TWO_PI = 6.28318530717959f;

// Bits.
unsigned MathHighBitPos(u32 value);  // 0 for 0 and 1
unsigned MathLowBitPos(u32 value);   // value must not be 0
unsigned MathBitCount(u32 value);
bool MathIsPow2(u32 value);
// The smallest power of two not below value (1 for 0); value at most 2^31.
u32 MathRoundUpPow2(u32 value);
// Rounds up to a multiple that is a power of two.
u32 MathRoundUpPow2Multiple(u32 value, u32 multiple);
// A mask of the `count` low bits.
unsigned MathBitMask(unsigned count);

// Fast approximations, in place (relative error below about 0.4%).
void MathFastRecip(float* value);  // value non-zero
void MathFastRsqrt(float* value);  // value positive
void MathFastSqrt(float* value);   // value non-negative

// Vectors. Each writes through `out` and returns it.
float* MathVec2Add(float* out, const float* a, const float* b);
float* MathVec2Sub(float* out, const float* a, const float* b);
float* MathVec3Sub(float* out, const float* a, const float* b);
float* MathVec2Scale(float* out, const float* v, float scale);
float* MathVec3Scale(float* out, const float* v, float scale);
float* Vec2MulComponents(float* out, const float* a, const float* b);
float* MathVec2Lerp(float* out, const float* a, const float* b, float t);
float* MathVec3Lerp(float* out, const float* a, const float* b, float t);
// Unit vectors by a true square root; an all-zero vector stays zero.
float* MathNormalize2(float* out, const float* v);
float* MathNormalize3(float* out, const float* v);
float* MathNormalize2InPlace(float* v);
float* MathNormalize3InPlace(float* v);
// Unit vectors through MathFastRsqrt; no zero check.
float* MathNormalize2Fast(float* out, const float* v);
float* MathNormalize3Fast(float* out, const float* v);
float* MathVec3Normalize(float* v);
float MathMinFloat(const float* a, const float* b);
float MathMaxFloat(const float* a, const float* b);

// Rectangles.
bool MathRectIsValid(const float* rect);
float* MathRectFromPosSize(float* out, float x, float y, float width, float height);
float* MathRectSize(float* out, const float* rect);
float* MathRectAdd(float* out, const float* a, const float* b);
// The overlap; invalid when the rectangles do not overlap.
float* MathRectIntersect(float* out, const float* a, const float* b);

// Geometry.
float* MathClosestPointOnSegment(float* out, const float* p, const float* a, const float* b);
float MathDistSqToSegment2(const float* p, const float* a, const float* b);
float MathDistSqToSegment2Param(const float* p, const float* a, const float* b, float* t);
// Line from `origin` with direction `dir` against a circle: the parameters
// of both crossings, t1 <= t2.
bool MathIntersectLineCircle(const float* origin, const float* dir, const float* centre,
                             float radius, float* t1, float* t2);
// The same for the segment origin..origin + dir.
bool MathIntersectSegmentCircle(const float* origin, const float* dir, const float* centre,
                                float radius);
// Two lines (point, direction): false when parallel, else both parameters.
bool MathIntersectLines2(const float* p0, const float* d0, const float* p1, const float* d1,
                         float* t0, float* t1);
// Whether two segments (point, direction) cross within both.
bool MathSegmentsIntersect2(const float* p0, const float* d0, const float* p1, const float* d1);
// The plane {nx, ny, nz, d} through three points.
float* MathPlaneFromPoints(float* out, const float* p0, const float* p1, const float* p2);

// Critically damped smoothing, one step of dt seconds.
struct MathSmooth1 {
  float smoothTime;
  float value;
  float target;
  float velocity;
};
struct MathSmooth2 {
  float smoothTime;
  float value[2];
  float target[2];
  float velocity[2];
};
struct MathSmooth3 {
  float smoothTime;
  float value[3];
  float target[3];
  float velocity[3];
};
void MathSmoothDamp1(MathSmooth1* smooth, float dt);
void MathSmoothDamp2(MathSmooth2* smooth, float dt);
void MathSmoothDamp3(MathSmooth3* smooth, float dt);
