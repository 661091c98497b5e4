#include <cmath>
#include <limits>

#include "base/os/errdump/ederror.h"
#include "base/rtl/mathutil.h"
#include "engine/map/terrain/trnquery.h"
#include "engine/map/terrain/trnvec.h"

namespace ITerrain {
namespace {

using Pt = TrnV3;

bool InsideCircle(Pt p, float r2) {
  return p.x * p.x + p.y * p.y < r2;
}

// O (in the frame of p) lies inside the triangle when it is on the inner
// side of every edge.
bool PointInTriangle(const Pt p[3], float ox, float oy) {
  for (u32 k = 0; k < 3; ++k) {
    Pt a = p[k], b = p[(k + 1) % 3];
    float cz = (b.x - a.x) * (oy - a.y) - (b.y - a.y) * (ox - a.x);
    if (cz > 0)
      return false;
  }
  return true;
}

// Tests one triangle (x, y relative to the circle's centre) against the
// circle; lowers *altitude and adds to *normalSum when given.
bool TestTriangle(const Pt p[3], float r, float* altitude, TrnVec3* normalSum) {
  const float r2 = r * r;
  float m = std::numeric_limits<float>::infinity();
  bool touched = false;
  for (u32 k = 0; k < 3; ++k) {
    Pt s = p[k], e = p[(k + 1) % 3];
    Pt v = TrnSub(e, s);
    if (InsideCircle(s, r2) && InsideCircle(e, r2)) {
      m = std::fmin(m, std::fmin(s.z, e.z));
      touched = true;
      continue;
    }
    float a = v.x * v.x + v.y * v.y;
    float b = 2 * (s.x * v.x + s.y * v.y);
    float c = s.x * s.x + s.y * s.y - r2;
    float disc = b * b - 4 * a * c;
    if (disc < 0 || a == 0)
      continue;
    float root = std::sqrt(disc);
    for (float t : {(-b + root) / (2 * a), (-b - root) / (2 * a)}) {
      if (t >= 0 && t <= 1) {
        m = std::fmin(m, s.z + t * v.z);
        touched = true;
      }
    }
  }
  Pt n = TrnCross(TrnSub(p[2], p[1]), TrnSub(p[0], p[1]));
  float len2 = n.x * n.x + n.y * n.y + n.z * n.z;
  MathFastRsqrt(&len2);
  n = {n.x * len2, n.y * len2, n.z * len2};
  bool vertexInside = false;
  if (!touched) {
    for (u32 k = 0; k < 3; ++k)
      vertexInside = vertexInside || InsideCircle(p[k], r2);
    if (vertexInside) {
      if (altitude)
        *altitude = std::fmin(*altitude, std::fmin(p[0].z, std::fmin(p[1].z, p[2].z)));
    } else if (!PointInTriangle(p, 0, 0)) {
      return false;
    }
  }
  if (altitude && !vertexInside) {
    *altitude = std::fmin(*altitude, m);
    float d = -(n.x * p[0].x + n.y * p[0].y + n.z * p[0].z);
    if (n.x == 0 && n.y == 0) {
      *altitude = std::fmin(*altitude, p[0].z);
    } else {
      float g = std::sqrt(n.x * n.x + n.y * n.y);
      float z1 = -(d + r * g) / n.z, z2 = -(d - r * g) / n.z;
      float sign = z1 < z2 ? 1.0f : -1.0f;
      float qz = std::fmin(z1, z2);
      float qx = sign * r * n.x / g, qy = sign * r * n.y / g;
      if (!touched || PointInTriangle(p, qx, qy))
        *altitude = std::fmin(*altitude, qz);
    }
  }
  if (normalSum) {
    normalSum->x += n.x;
    normalSum->y += n.y;
    normalSum->z += n.z;
  }
  return true;
}

}  // namespace

bool TrnQueryAltitude(const CTerrain* terrain, const TrnCircle& circle, float* altitude,
                      TrnVec3* normal) {
  ASSERT(terrain);
  ASSERT(circle.radius >= 0);
  const float r = circle.radius > 1 ? circle.radius : 1;
  const TrnRectF& rect = terrain->mapRect;
  float L = std::fmax(circle.x - r, rect.x0), R = std::fmin(circle.x + r, rect.x1);
  float B = std::fmax(circle.y - r, rect.y0), T = std::fmin(circle.y + r, rect.y1);
  if (!(L < R) || !(B < T)) {
    if (altitude)
      *altitude = 0;
    if (normal)
      *normal = {0, 0, 0};
    return false;
  }
  u32 col0 = MathFloorToUnsigned((L - rect.x0) / XY_DIST);
  u32 col1 = MathCeilToUnsigned((R - rect.x0) / XY_DIST);
  u32 row0 = MathFloorToUnsigned((rect.y1 - T) / XY_DIST);
  u32 row1 = MathCeilToUnsigned((rect.y1 - B) / XY_DIST);
  col1 = col1 < terrain->dims.x ? col1 : terrain->dims.x;
  row1 = row1 < terrain->dims.y ? row1 : terrain->dims.y;
  if (altitude)
    *altitude = std::numeric_limits<float>::infinity();
  TrnVec3 sum{0, 0, 0};
  bool found = false;
  for (u32 cy = row0 / 32; cy < (row1 + 31) / 32; ++cy) {
    for (u32 cx = col0 / 32; cx < (col1 + 31) / 32; ++cx) {
      u32 ry0 = std::max(row0, cy * 32), ry1 = std::min(row1, cy * 32 + 32);
      u32 cx0 = std::max(col0, cx * 32), cx1 = std::min(col1, cx * 32 + 32);
      for (u32 j = ry0; j < ry1; ++j) {
        for (u32 i = cx0; i < cx1; ++i) {
          float ax = rect.x0 + XY_DIST * static_cast<float>(i) - circle.x;
          float ay = rect.y1 - XY_DIST * static_cast<float>(j) - circle.y;
          Pt a{ax, ay, terrain->Height(i, j)};
          Pt b{ax + XY_DIST, ay, terrain->Height(i + 1, j)};
          Pt c{ax, ay - XY_DIST, terrain->Height(i, j + 1)};
          Pt d{ax + XY_DIST, ay - XY_DIST, terrain->Height(i + 1, j + 1)};
          const Pt abc[3] = {a, b, c};
          const Pt bdc[3] = {b, d, c};
          found |= TestTriangle(abc, r, altitude, normal ? &sum : nullptr);
          found |= TestTriangle(bdc, r, altitude, normal ? &sum : nullptr);
        }
      }
    }
  }
  if (normal) {
    float len2 = sum.x * sum.x + sum.y * sum.y + sum.z * sum.z;
    if (found && len2 > 0) {
      MathFastRsqrt(&len2);
      *normal = {sum.x * len2, sum.y * len2, sum.z * len2};
    } else {
      *normal = {0, 0, 0};
    }
  }
  if (altitude) {
    if (*altitude > 0 && (terrain->flags & 0x1)) {
      *altitude = 0;
      if (normal)
        *normal = {0, 0, -1};
      return true;
    }
    if (!found)
      *altitude = 0;
  }
  return found;
}

}  // namespace ITerrain
