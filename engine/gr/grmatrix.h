// Matrices, vectors and planes of the graphics core. A GrMatrix is three rows
// of four floats (the 3 x 3 part and a translation column) plus a flag word
// summarising what the numbers hold; points are column vectors, a product
// a x b applies b first, and the implicit fourth row is (0, 0, 0, 1). Every
// operation is single precision in a fixed order of operations, so results
// are bit-identical between runs and machines (the build forbids fused
// multiply-add contraction). Products write element by element: their
// destination must differ from every matrix operand (asserted).
#pragma once

#include "base/rtl/types.h"

struct Coord3f {
  float x, y, z;
};

// A plane: unit normal and d; the signed distance of p is n.p + d.
struct GrPlane {
  float nx, ny, nz, d;
};

// One row of a matrix given as an argument: x, y, z multipliers and w the
// translation term.
struct GrRow {
  float x, y, z, w;
};

struct GrMatrix {
  float m00, m01, m02, m03;
  float m10, m11, m12, m13;
  float m20, m21, m22, m23;
  u32 flags;
};

// Flag word.
constexpr u32 GR_MATRIX_ROTATE = 0x1;
constexpr u32 GR_MATRIX_SCALE = 0x2;
constexpr u32 GR_MATRIX_NON_UNIFORM_SCALE = 0x4;
constexpr u32 GR_MATRIX_SHEAR = 0x8;
constexpr u32 GR_MATRIX_ORTHOGRAPHIC = 0x10;

// GrMatrixStrip flags.
constexpr u32 GR_MATRIX_STRIP_TRANSLATION = 0x1;
constexpr u32 GR_MATRIX_STRIP_ROTATION = 0x2;
constexpr u32 GR_MATRIX_STRIP_SCALE = 0x4;

GrMatrix* GrMatrixIdentity(GrMatrix* m);
// dst = a x b, flags a | b.
GrMatrix* GrMatrixMultiply(GrMatrix* dst, const GrMatrix& a, const GrMatrix& b);
// dst = m x R, flags = flags | m.flags.
GrMatrix* GrMatrixMultiplyRows(GrMatrix* dst, const GrMatrix& m, const GrRow& r0, const GrRow& r1,
                               const GrRow& r2, u32 flags);
// dst = R x m, flags = flags | m.flags.
GrMatrix* GrMatrixPreMultiplyRows(GrMatrix* dst, const GrRow& r0, const GrRow& r1,
                                  const GrRow& r2, u32 flags, const GrMatrix& m);
// dst = m x T(p) and dst = T(p) x m; dst may be m.
GrMatrix* GrMatrixTranslateLocal(GrMatrix* dst, const GrMatrix& m, const Coord3f& p);
GrMatrix* GrMatrixTranslateWorld(GrMatrix* dst, const GrMatrix& m, const Coord3f& p);
// General inverse in place; a determinant of 1e-8 or less (mirrors included)
// gives the all-zero matrix with the flags kept.
void GrMatrixInvert(GrMatrix* m);
// Inverse of rotation x uniform scale + translation, in place.
void GrMatrixInvertRigid(GrMatrix* m);
// Rows (a, b, 0, tx), (c, d, 0, ty), (0, 0, 1, 0) with derived flags.
GrMatrix* GrMatrixFrom2d(GrMatrix* m, const Coord3f& rowA, const Coord3f& rowB);
GrMatrix* GrMatrixFromRows(GrMatrix* m, const GrRow& r0, const GrRow& r1, const GrRow& r2);
// The largest row length (fast square root); exactly 1 without GR_MATRIX_SCALE.
float GrMatrixGetMaxScale(const GrMatrix& m);
void GrMatrixStrip(GrMatrix* m, u32 stripFlags);
GrMatrix* GrMatrixLookDirection(GrMatrix* m, const Coord3f& eye, const Coord3f& forward,
                                const Coord3f& up);
// Through the inverse of a rigid (uniformly scaled) matrix.
Coord3f GrMatrixInverseTransformPoint(const GrMatrix& m, const Coord3f& p);
Coord3f GrMatrixInverseTransformVector(const GrMatrix& m, const Coord3f& v);
// Row-vector 4 x 4 form: row r = (m0r, m1r, m2r, 0), row 3 = translation, 1.
void GrMatrixTo4x4(const GrMatrix& m, float out[16]);
// m.p and the 3 x 3 part times v (inline: the vertex conversions run them
// per vertex).
inline Coord3f GrMatrixTransformPoint(const GrMatrix& m, const Coord3f& p) {
  return {m.m00 * p.x + m.m01 * p.y + m.m02 * p.z + m.m03,
          m.m10 * p.x + m.m11 * p.y + m.m12 * p.z + m.m13,
          m.m20 * p.x + m.m21 * p.y + m.m22 * p.z + m.m23};
}
inline Coord3f GrMatrixRotateVector(const GrMatrix& m, const Coord3f& v) {
  return {m.m00 * v.x + m.m01 * v.y + m.m02 * v.z, m.m10 * v.x + m.m11 * v.y + m.m12 * v.z,
          m.m20 * v.x + m.m21 * v.y + m.m22 * v.z};
}

// Plane through three points: n = normalise((p2 - p1) x (p0 - p1)) with the
// fast reciprocal square root, d = -n.p0.
GrPlane* GrCalcTriangleNormal(GrPlane* out, const Coord3f& p0, const Coord3f& p1,
                              const Coord3f& p2);
float GrPlaneDistance(const Coord3f& p, const GrPlane& plane);

// Small vector helpers shared by the core.
inline Coord3f GrVecSub(const Coord3f& a, const Coord3f& b) {
  return {a.x - b.x, a.y - b.y, a.z - b.z};
}
inline Coord3f GrVecAdd(const Coord3f& a, const Coord3f& b) {
  return {a.x + b.x, a.y + b.y, a.z + b.z};
}
inline Coord3f GrVecScale(const Coord3f& a, float s) {
  return {a.x * s, a.y * s, a.z * s};
}
inline float GrVecDot(const Coord3f& a, const Coord3f& b) {
  return a.x * b.x + a.y * b.y + a.z * b.z;
}
inline Coord3f GrVecCross(const Coord3f& a, const Coord3f& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline Coord3f* Coord3fCross(Coord3f* out, const Coord3f& a, const Coord3f& b) {
  *out = GrVecCross(a, b);
  return out;
}
// Unit vector by the exact square root.
Coord3f GrVecNormalize(const Coord3f& v);
// Unit vector by the fast reciprocal square root.
Coord3f GrVecNormalizeFast(const Coord3f& v);
