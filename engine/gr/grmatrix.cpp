#include "engine/gr/grmatrix.h"

#include <cmath>

#include "base/os/errdump/ederror.h"
#include "base/rtl/mathutil.h"

namespace {

float FastSqrt(float value) {
  MathFastSqrt(&value);
  return value;
}

float FastRsqrt(float value) {
  MathFastRsqrt(&value);
  return value;
}

// Squared lengths of the rows of the 3 x 3 part.
void RowLengthsSq(const GrMatrix& m, float out[3]) {
  out[0] = m.m00 * m.m00 + m.m01 * m.m01 + m.m02 * m.m02;
  out[1] = m.m10 * m.m10 + m.m11 * m.m11 + m.m12 * m.m12;
  out[2] = m.m20 * m.m20 + m.m21 * m.m21 + m.m22 * m.m22;
}

GrMatrix FromRowsRaw(const GrRow& r0, const GrRow& r1, const GrRow& r2, u32 flags) {
  return {r0.x, r0.y, r0.z, r0.w, r1.x, r1.y, r1.z, r1.w, r2.x, r2.y, r2.z, r2.w, flags};
}

// dst = a x b; the caller sets the flags.
void Product(GrMatrix* dst, const GrMatrix& a, const GrMatrix& b) {
  ASSERTMSG(dst != &a && dst != &b, "dst != &a && dst != &b");
  const float* ar = &a.m00;
  const float* br = &b.m00;
  float* d = &dst->m00;
  for (int i = 0; i < 3; ++i) {
    const float* row = ar + 4 * i;
    for (int j = 0; j < 3; ++j) {
      d[4 * i + j] = row[0] * br[j] + row[1] * br[4 + j] + row[2] * br[8 + j];
    }
    d[4 * i + 3] = row[0] * br[3] + row[1] * br[7] + row[2] * br[11] + row[3];
  }
}

}  // namespace

Coord3f GrVecNormalize(const Coord3f& v) {
  float len = std::sqrt(GrVecDot(v, v));
  return {v.x / len, v.y / len, v.z / len};
}

Coord3f GrVecNormalizeFast(const Coord3f& v) {
  return GrVecScale(v, FastRsqrt(GrVecDot(v, v)));
}

GrMatrix* GrMatrixIdentity(GrMatrix* m) {
  *m = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0};
  return m;
}

GrMatrix* GrMatrixMultiply(GrMatrix* dst, const GrMatrix& a, const GrMatrix& b) {
  Product(dst, a, b);
  dst->flags = a.flags | b.flags;
  return dst;
}

GrMatrix* GrMatrixMultiplyRows(GrMatrix* dst, const GrMatrix& m, const GrRow& r0, const GrRow& r1,
                               const GrRow& r2, u32 flags) {
  GrMatrix rows = FromRowsRaw(r0, r1, r2, flags);
  Product(dst, m, rows);
  dst->flags = flags | m.flags;
  return dst;
}

GrMatrix* GrMatrixPreMultiplyRows(GrMatrix* dst, const GrRow& r0, const GrRow& r1,
                                  const GrRow& r2, u32 flags, const GrMatrix& m) {
  GrMatrix rows = FromRowsRaw(r0, r1, r2, flags);
  Product(dst, rows, m);
  dst->flags = flags | m.flags;
  return dst;
}

GrMatrix* GrMatrixTranslateLocal(GrMatrix* dst, const GrMatrix& m, const Coord3f& p) {
  GrMatrix r = m;
  r.m03 = m.m00 * p.x + m.m01 * p.y + m.m02 * p.z + m.m03;
  r.m13 = m.m10 * p.x + m.m11 * p.y + m.m12 * p.z + m.m13;
  r.m23 = m.m20 * p.x + m.m21 * p.y + m.m22 * p.z + m.m23;
  *dst = r;
  return dst;
}

GrMatrix* GrMatrixTranslateWorld(GrMatrix* dst, const GrMatrix& m, const Coord3f& p) {
  GrMatrix r = m;
  r.m03 = m.m03 + p.x;
  r.m13 = m.m13 + p.y;
  r.m23 = m.m23 + p.z;
  *dst = r;
  return dst;
}

void GrMatrixInvert(GrMatrix* m) {
  const GrMatrix s = *m;
  float det = s.m22 * (s.m00 * s.m11 - s.m10 * s.m01) - s.m12 * (s.m00 * s.m21 - s.m01 * s.m20) +
              s.m02 * (s.m10 * s.m21 - s.m11 * s.m20);
  if (!(det > 1e-8f)) {
    u32 flags = m->flags;
    *m = {};
    m->flags = flags;
    return;
  }
  m->m00 = (s.m11 * s.m22 - s.m12 * s.m21) / det;
  m->m01 = (s.m02 * s.m21 - s.m01 * s.m22) / det;
  m->m02 = (s.m01 * s.m12 - s.m02 * s.m11) / det;
  m->m10 = (s.m12 * s.m20 - s.m10 * s.m22) / det;
  m->m11 = (s.m00 * s.m22 - s.m02 * s.m20) / det;
  m->m12 = (s.m02 * s.m10 - s.m00 * s.m12) / det;
  m->m20 = (s.m10 * s.m21 - s.m11 * s.m20) / det;
  m->m21 = (s.m01 * s.m20 - s.m00 * s.m21) / det;
  m->m22 = (s.m00 * s.m11 - s.m01 * s.m10) / det;
  m->m03 = -(m->m00 * s.m03 + m->m01 * s.m13 + m->m02 * s.m23);
  m->m13 = -(m->m10 * s.m03 + m->m11 * s.m13 + m->m12 * s.m23);
  m->m23 = -(m->m20 * s.m03 + m->m21 * s.m13 + m->m22 * s.m23);
}

void GrMatrixInvertRigid(GrMatrix* m) {
  ASSERTMSG(!(m->flags & (GR_MATRIX_NON_UNIFORM_SCALE | GR_MATRIX_SHEAR)),
            "!(flags & (GR_MATRIX_NON_UNIFORM_SCALE | GR_MATRIX_SHEAR))");
  const GrMatrix s = *m;
  m->m01 = s.m10;
  m->m02 = s.m20;
  m->m10 = s.m01;
  m->m12 = s.m21;
  m->m20 = s.m02;
  m->m21 = s.m12;
  m->m03 = -(m->m00 * s.m03 + m->m01 * s.m13 + m->m02 * s.m23);
  m->m13 = -(m->m10 * s.m03 + m->m11 * s.m13 + m->m12 * s.m23);
  m->m23 = -(m->m20 * s.m03 + m->m21 * s.m13 + m->m22 * s.m23);
  float scaleSq = s.m00 * s.m00 + s.m01 * s.m01 + s.m02 * s.m02;
  float inv = 1.0f / scaleSq;
  float* v = &m->m00;
  for (int i = 0; i < 12; ++i) {
    v[i] *= inv;
  }
}

GrMatrix* GrMatrixFrom2d(GrMatrix* m, const Coord3f& rowA, const Coord3f& rowB) {
  *m = {rowA.x, rowA.y, 0, rowA.z, rowB.x, rowB.y, 0, rowB.z, 0, 0, 1, 0, 0};
  if (rowA.y != 0 || rowB.x != 0) {
    m->flags |= GR_MATRIX_ROTATE;
  }
  float e = rowA.x * rowA.x + rowA.y * rowA.y;
  float f = rowB.x * rowB.x + rowB.y * rowB.y;
  if (std::fabs(e - 1.0f) > 0.01f || std::fabs(f - 1.0f) > 0.01f) {
    m->flags |= GR_MATRIX_SCALE;
    if (std::fabs(e - f) > 0.01f) {
      m->flags |= GR_MATRIX_NON_UNIFORM_SCALE;
    }
  }
  return m;
}

GrMatrix* GrMatrixFromRows(GrMatrix* m, const GrRow& r0, const GrRow& r1, const GrRow& r2) {
  *m = FromRowsRaw(r0, r1, r2, 0);
  if (m->m01 != 0 || m->m02 != 0 || m->m10 != 0 || m->m12 != 0 || m->m20 != 0 || m->m21 != 0) {
    m->flags |= GR_MATRIX_ROTATE;
  }
  float l[3];
  RowLengthsSq(*m, l);
  if (std::fabs(l[0] - 1.0f) > 0.01f || std::fabs(l[1] - 1.0f) > 0.01f ||
      std::fabs(l[2] - 1.0f) > 0.01f) {
    m->flags |= GR_MATRIX_SCALE;
    if (std::fabs(l[0] - l[1]) > 0.01f || std::fabs(l[0] - l[2]) > 0.01f) {
      m->flags |= GR_MATRIX_NON_UNIFORM_SCALE;
    }
  }
  return m;
}

float GrMatrixGetMaxScale(const GrMatrix& m) {
  if (!(m.flags & GR_MATRIX_SCALE)) {
    return 1.0f;
  }
  float l[3];
  RowLengthsSq(m, l);
  float maxSq = l[0];
  if (m.flags & GR_MATRIX_NON_UNIFORM_SCALE) {
    if (l[1] > maxSq) maxSq = l[1];
    if (l[2] > maxSq) maxSq = l[2];
  }
  return FastSqrt(maxSq);
}

void GrMatrixStrip(GrMatrix* m, u32 stripFlags) {
  float l[3];
  RowLengthsSq(*m, l);
  if (stripFlags & GR_MATRIX_STRIP_ROTATION) {
    bool keepScale = !(stripFlags & GR_MATRIX_STRIP_SCALE);
    float d0 = keepScale ? FastSqrt(l[0]) : 1.0f;
    float d1 = keepScale ? FastSqrt(l[1]) : 1.0f;
    float d2 = keepScale ? FastSqrt(l[2]) : 1.0f;
    m->m00 = d0, m->m01 = 0, m->m02 = 0;
    m->m10 = 0, m->m11 = d1, m->m12 = 0;
    m->m20 = 0, m->m21 = 0, m->m22 = d2;
    m->flags &= ~GR_MATRIX_ROTATE;
  } else if (stripFlags & GR_MATRIX_STRIP_SCALE) {
    float* rows = &m->m00;
    for (int r = 0; r < 3; ++r) {
      float k = FastRsqrt(l[r]);
      rows[4 * r] *= k;
      rows[4 * r + 1] *= k;
      rows[4 * r + 2] *= k;
    }
  }
  if (stripFlags & GR_MATRIX_STRIP_SCALE) {
    m->flags &= ~(GR_MATRIX_SCALE | GR_MATRIX_NON_UNIFORM_SCALE);
  }
  if (stripFlags & GR_MATRIX_STRIP_TRANSLATION) {
    m->m03 = m->m13 = m->m23 = 0;
  }
}

GrMatrix* GrMatrixLookDirection(GrMatrix* m, const Coord3f& eye, const Coord3f& forward,
                                const Coord3f& up) {
  Coord3f right = GrVecNormalize(GrVecCross(up, forward));
  Coord3f second = GrVecNormalize(GrVecCross(forward, right));
  *m = {right.x,   right.y,   right.z,   -GrVecDot(right, eye),
        second.x,  second.y,  second.z,  -GrVecDot(second, eye),
        forward.x, forward.y, forward.z, -GrVecDot(forward, eye),
        GR_MATRIX_ROTATE};
  return m;
}

Coord3f GrMatrixInverseTransformVector(const GrMatrix& m, const Coord3f& d) {
  ASSERTMSG(!(m.flags & GR_MATRIX_NON_UNIFORM_SCALE), "!(flags & GR_MATRIX_NON_UNIFORM_SCALE)");
  Coord3f r = {m.m00 * d.x + m.m10 * d.y + m.m20 * d.z, m.m01 * d.x + m.m11 * d.y + m.m21 * d.z,
               m.m02 * d.x + m.m12 * d.y + m.m22 * d.z};
  if (m.flags & GR_MATRIX_SCALE) {
    float s = m.m00 * m.m00 + m.m10 * m.m10 + m.m20 * m.m20;
    r = {r.x / s, r.y / s, r.z / s};
  }
  return r;
}

Coord3f GrMatrixInverseTransformPoint(const GrMatrix& m, const Coord3f& p) {
  return GrMatrixInverseTransformVector(m, {p.x - m.m03, p.y - m.m13, p.z - m.m23});
}

void GrMatrixTo4x4(const GrMatrix& m, float out[16]) {
  const float r[16] = {m.m00, m.m10, m.m20, 0, m.m01, m.m11, m.m21, 0,
                       m.m02, m.m12, m.m22, 0, m.m03, m.m13, m.m23, 1};
  for (int i = 0; i < 16; ++i) out[i] = r[i];
}

GrPlane* GrCalcTriangleNormal(GrPlane* out, const Coord3f& p0, const Coord3f& p1,
                              const Coord3f& p2) {
  Coord3f n = GrVecNormalizeFast(GrVecCross(GrVecSub(p2, p1), GrVecSub(p0, p1)));
  *out = {n.x, n.y, n.z, -GrVecDot(n, p0)};
  return out;
}

float GrPlaneDistance(const Coord3f& p, const GrPlane& plane) {
  return plane.nx * p.x + plane.ny * p.y + plane.nz * p.z + plane.d;
}
