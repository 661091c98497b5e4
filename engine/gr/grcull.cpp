#include "engine/gr/grcull.h"

#include <cmath>

#include "base/os/errdump/ederror.h"
#include "base/rtl/mathutil.h"
#include "engine/av/avpoint.h"
#include "engine/gr/grmatrix.h"
#include "engine/gr/grtrans.h"

// Named after the file: the library's files compile in batches.
namespace grcull_impl {

constexpr u32 MAX_LINE_COUNT = 5;
constexpr float TOLERANCE = 0.1f;

// A ground line a.x + b.y + c <= 0 inside, (a, b) a unit normal pointing out.
struct Line {
  float a, b, c;
};

// Per edge of the view volume: planes A, B; ends P, Q; the other points R, S
// of plane A and T, U of plane B (points: 0 the eye, 1..4 the far corners;
// planes 0..3 the sides, 4 the far plane).
struct EdgeRow {
  u8 planeA, planeB, p, q, r, s, t, u;
};
constexpr EdgeRow EDGES[8] = {
    {0, 1, 0, 1, 4, 4, 2, 2}, {1, 2, 0, 2, 1, 1, 3, 3}, {2, 3, 0, 3, 2, 2, 4, 4},
    {3, 0, 0, 4, 3, 3, 1, 1}, {0, 4, 1, 4, 0, 0, 3, 2}, {1, 4, 2, 1, 0, 0, 4, 4},
    {2, 4, 3, 2, 0, 0, 1, 4}, {3, 4, 4, 3, 0, 0, 2, 1},
};

float DistSq(const Coord3f& a, const Coord3f& b) {
  Coord3f d;
  MathVec3Sub(&d.x, &a.x, &b.x);
  return AvPointLengthSq(d);
}

// Whether P-Q is the longest side of the face through P, Q, X and Y.
bool LongestSide(const Coord3f& p, const Coord3f& q, const Coord3f& x, const Coord3f& y) {
  float pq = DistSq(p, q);
  return pq >= DistSq(p, x) && pq >= DistSq(q, x) && pq >= DistSq(p, y) && pq >= DistSq(q, y);
}

void GrCullAddLine(u32* lineCount, Line* lines, const GrPlane* planes, const Coord3f* points,
                   const EdgeRow& edge) {
  const Coord3f& p = points[edge.p];
  const Coord3f& q = points[edge.q];
  if (p.x == q.x && p.y == q.y) {
    return;
  }
  const GrPlane& pa = planes[edge.planeA];
  const GrPlane& pb = planes[edge.planeB];
  if ((pa.nz < 0 && pb.nz < 0) || (pa.nz > 0 && pb.nz > 0)) {
    return;
  }
  if (pa.nz == 0 && !LongestSide(p, q, points[edge.r], points[edge.s])) {
    return;
  }
  if (pb.nz == 0 && !LongestSide(p, q, points[edge.t], points[edge.u])) {
    return;
  }
  float a = p.y - q.y;
  float b = q.x - p.x;
  float k = a * a + b * b;
  MathFastRsqrt(&k);
  a *= k;
  b *= k;
  float c = -(a * p.x + b * p.y);
  if (a == 0) {
    return;
  }
  float ex = q.x - p.x;
  float ey = q.y - p.y;
  float sx = pa.nx + pb.nx;
  float sy = pa.ny + pb.ny;
  float planeSide = sx * ey - sy * ex;
  float lineSide = a * ey - b * ex;
  if ((planeSide < 0) != (lineSide < 0)) {
    a = -a;
    b = -b;
    c = -c;
  }
  for (u32 i = 0; i < *lineCount; ++i) {
    if (lines[i].a == a && lines[i].b == b && lines[i].c == c) {
      return;
    }
  }
  ASSERTMSG(*lineCount < MAX_LINE_COUNT, "*lineCount < MAX_LINE_COUNT");
  lines[(*lineCount)++] = {a, b, c};
}

}  // namespace grcull_impl

void GrCullBuildGridRanges(const float gridStep[2], const GrCullLineRange& lineRange,
                           GrCullRowRange* rows, s32 overallBounds[4]) {
  using namespace grcull_impl;
  ASSERTMSG(gridStep[0] > 0, "gridStep.x > 0");
  ASSERTMSG(gridStep[1] > 0, "gridStep.y > 0");
  ASSERTMSG(rows || (lineRange.min == lineRange.max),
            "horzLineData || (horzLineRange.min == horzLineRange.max)");
  ASSERTMSG(rows || overallBounds, "horzLineData || overallBounds");
  const GrPlane* planes;
  const Coord3f* points;
  IGrTransformGetFrustum(IGrTransformGetCurrent(), &planes, &points);

  float minX = points[0].x, maxX = points[0].x, minY = points[0].y, maxY = points[0].y;
  for (int i = 1; i < 5; ++i) {
    minX = std::fmin(minX, points[i].x);
    maxX = std::fmax(maxX, points[i].x);
    minY = std::fmin(minY, points[i].y);
    maxY = std::fmax(maxY, points[i].y);
  }
  float rx = 1.0f / gridStep[0];
  float ry = 1.0f / gridStep[1];
  s32 x0 = MathFloorToInt(minX * rx);
  s32 y0 = MathFloorToInt(minY * ry);
  s32 x1 = MathCeilToInt(maxX * rx);
  s32 y1 = MathCeilToInt(maxY * ry);

  if (rows) {
    Line lines[MAX_LINE_COUNT];
    u32 lineCount = 0;
    for (const EdgeRow& edge : EDGES) {
      GrCullAddLine(&lineCount, lines, planes, points, edge);
    }
    s32 coveredEnd = y1 < lineRange.max ? y1 : lineRange.max;
    for (s32 j = lineRange.min; j < lineRange.max; ++j) {
      GrCullRowRange& row = rows[j - lineRange.min];
      if (j < y0 || j >= coveredEnd) {
        row = {0, 0};
        continue;
      }
      float rowY0 = float(j) * gridStep[1];
      float rowY1 = rowY0 + gridStep[1];
      float xmin = minX;
      float xmax = maxX;
      for (u32 i = 0; i < lineCount; ++i) {
        const Line& line = lines[i];
        ASSERTMSG(line.a != 0, "curr->x");
        float y = line.b > 0 ? rowY0 : rowY1;
        float x = (-line.b * y - line.c) / line.a;
        if (line.a < 0) {
          xmin = std::fmax(xmin, x);
        } else {
          xmax = std::fmin(xmax, x);
        }
      }
      ASSERTMSG(xmax + TOLERANCE >= xmin, "x1 + TOLERANCE >= x0");
      row = {MathFloorToInt(xmin * rx), MathCeilToInt(xmax * rx)};
    }
  }
  if (overallBounds) {
    overallBounds[0] = x0;
    overallBounds[1] = y0;
    overallBounds[2] = x1;
    overallBounds[3] = y1;
  }
}

bool GridPointInPolygon(const float point[2], u32 count, const float (*points)[2]) {
  const float px = point[0], py = point[1];
  int winding = 0;
  for (u32 i = 0; i < count; ++i) {
    const float* a = points[i];
    const float* b = points[i + 1 < count ? i + 1 : 0];
    // Which side of the edge a -> b the point lies on (> 0: left).
    const float side = (b[0] - a[0]) * (py - a[1]) - (px - a[0]) * (b[1] - a[1]);
    if (a[1] <= py) {
      if (b[1] > py && side > 0) ++winding;  // upward crossing, point left
    } else if (b[1] <= py && side < 0) {
      --winding;  // downward crossing, point right
    }
  }
  return winding != 0;
}
