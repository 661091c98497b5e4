#include "engine/gr/grbound.h"

#include <cmath>
#include <initializer_list>
#include <cstring>
#include <limits>

#include "base/os/errdump/ederror.h"
#include "base/rtl/mathutil.h"

// Named after the file: the library's files compile in batches.
namespace grbound_impl {

constexpr float TOLERANCE = 1.0f;

float FastSqrt(float value) {
  MathFastSqrt(&value);
  return value;
}

void CheckInvariant(const GrBound& b) {
  ASSERTMSG((b.m_sphereRadius + TOLERANCE >= b.m_boxExtent.x) ||
                (b.m_sphereRadius + TOLERANCE >= b.m_boxExtent.y) ||
                (b.m_sphereRadius + TOLERANCE >= b.m_boxExtent.z),
            "(m_sphereRadius + TOLERANCE >= m_boxExtent.x) || "
            "(m_sphereRadius + TOLERANCE >= m_boxExtent.y) || "
            "(m_sphereRadius + TOLERANCE >= m_boxExtent.z)");
}

void SetBox(GrBound* bound, const Coord3f& min, const Coord3f& max) {
  bound->centre = {(min.x + max.x) * 0.5f, (min.y + max.y) * 0.5f, (min.z + max.z) * 0.5f};
  bound->m_boxExtent = {(max.x - min.x) * 0.5f, (max.y - min.y) * 0.5f, (max.z - min.z) * 0.5f};
}

void Extend(float value, float* lo, float* hi) {
  if (value < *lo) {
    *lo = value;
  } else if (value > *hi) {
    *hi = value;
  }
}

}  // namespace grbound_impl

void GrBoundClear(GrBound* bound) {
  *bound = {};
}

void GrBoundFromBox(GrBound* bound, const Coord3f& min, const Coord3f& max) {
  using namespace grbound_impl;
  SetBox(bound, min, max);
  bound->m_sphereRadius = FastSqrt(GrVecDot(bound->m_boxExtent, bound->m_boxExtent));
}

void GrBoundFromPointsStrided(GrBound* bound, u32 count, const void* first, u32 stride) {
  using namespace grbound_impl;
  if (!count) {
    GrBoundClear(bound);
    return;
  }
  auto point = [&](u32 i) {
    Coord3f p;
    std::memcpy(&p, static_cast<const u8*>(first) + size_t(i) * stride, 12);
    return p;
  };
  Coord3f lo = point(0);
  Coord3f hi = lo;
  for (u32 i = 1; i < count; ++i) {
    Coord3f p = point(i);
    Extend(p.x, &lo.x, &hi.x);
    Extend(p.y, &lo.y, &hi.y);
    Extend(p.z, &lo.z, &hi.z);
  }
  SetBox(bound, lo, hi);
  float maxSq = 0;
  for (u32 i = 0; i < count; ++i) {
    Coord3f d = GrVecSub(point(i), bound->centre);
    float sq = GrVecDot(d, d);
    if (sq > maxSq) maxSq = sq;
  }
  bound->m_sphereRadius = FastSqrt(maxSq);
  CheckInvariant(*bound);
}

void GrBoundFromSpheres(GrBound* bound, u32 count, const GrSphere* spheres) {
  using namespace grbound_impl;
  ASSERT(count);
  if (!count) {
    GrBoundClear(bound);
    return;
  }
  Coord3f lo = {spheres[0].x - spheres[0].r, spheres[0].y - spheres[0].r,
                spheres[0].z - spheres[0].r};
  Coord3f hi = {spheres[0].x + spheres[0].r, spheres[0].y + spheres[0].r,
                spheres[0].z + spheres[0].r};
  for (u32 i = 1; i < count; ++i) {
    const GrSphere& s = spheres[i];
    lo = {std::fmin(lo.x, s.x - s.r), std::fmin(lo.y, s.y - s.r), std::fmin(lo.z, s.z - s.r)};
    hi = {std::fmax(hi.x, s.x + s.r), std::fmax(hi.y, s.y + s.r), std::fmax(hi.z, s.z + s.r)};
  }
  SetBox(bound, lo, hi);
  bound->m_sphereRadius = FastSqrt(GrVecDot(bound->m_boxExtent, bound->m_boxExtent));
  const Coord3f& e = bound->m_boxExtent;
  float r1 = bound->m_sphereRadius + TOLERANCE;
  if (!(e.x <= r1 || e.y <= r1 || e.z <= r1)) {
    GrBoundClear(bound);  // infinities or NaN
  }
}

bool GrBoundIntersectsBox(const GrBound& bound, const Coord3f& min, const Coord3f& max) {
  const Coord3f& c = bound.centre;
  const Coord3f& e = bound.m_boxExtent;
  return c.x - e.x < max.x && c.x + e.x > min.x && c.y - e.y < max.y && c.y + e.y > min.y &&
         c.z - e.z < max.z && c.z + e.z > min.z;
}

bool GrBoundIsVisible(const GrBound& bound, const GrPlane planes[5], float viewDepth,
                      u32 occluderPlaneCount, const GrPlane* occluderPlanes, float* depth) {
  *depth = 0;
  const Coord3f& c = bound.centre;
  const Coord3f& e = bound.m_boxExtent;
  float m = std::fmin(e.x, std::fmin(e.y, e.z));
  float r = bound.m_sphereRadius;
  ASSERTMSG(m <= r, "minBoxDist <= m_sphereRadius");
  bool boxTest[5] = {};
  float d4 = GrPlaneDistance(c, planes[4]);
  if (d4 > r || d4 < -viewDepth - r) {
    return false;
  }
  // Side pairs (0, 2) and (1, 3): the opposite plane is tested only when the
  // sphere lies wholly inside the first one.
  for (int first : {0, 1}) {
    int opposite = first + 2;
    float d = GrPlaneDistance(c, planes[first]);
    if (d > r) {
      return false;
    }
    if (-r > d) {
      float dOpposite = GrPlaneDistance(c, planes[opposite]);
      if (dOpposite > r) {
        return false;
      }
      if (dOpposite > m) {
        boxTest[opposite] = true;
      }
    } else if (m < d) {
      boxTest[first] = true;
    }
  }
  if (m < d4) {
    boxTest[4] = true;
  }
  for (int k = 0; k < 5; ++k) {
    if (!boxTest[k]) continue;
    const GrPlane& p = planes[k];
    Coord3f corner = {p.nx > 0 ? c.x - e.x : c.x + e.x, p.ny > 0 ? c.y - e.y : c.y + e.y,
                      p.nz > 0 ? c.z - e.z : c.z + e.z};
    if (GrPlaneDistance(corner, p) > 0) {
      return false;
    }
  }
  for (u32 g = 0; g + 5 <= occluderPlaneCount; g += 5) {
    bool hidden = true;
    for (u32 k = 0; k < 5 && hidden; ++k) {
      hidden = GrPlaneDistance(c, occluderPlanes[g + k]) <= -r;
    }
    if (hidden) {
      return false;
    }
  }
  float result = (d4 + viewDepth - r) * 0.9990234375f / viewDepth + 0.0009765625f;
  *depth = std::isnan(result) ? 0.0009765625f : result;
  return true;
}

namespace grbound_impl {

// The distance t along the ray to the point nearest the sphere's centre
// (0 when that lies behind the origin) and the offset p from it to the
// centre.
void NearestOnRay(const GrSphere& sphere, const Coord3f& origin, const Coord3f& direction,
                  float* t, Coord3f* p) {
  Coord3f d = {sphere.x - origin.x, sphere.y - origin.y, sphere.z - origin.z};
  *t = GrVecDot(d, direction);
  *p = d;
  if (*t > 0) {
    *p = GrVecSub(d, GrVecScale(direction, *t));
  } else {
    *t = 0;
  }
}

}  // namespace grbound_impl

float GrSphereRayDistance(const GrSphere& sphere, const Coord3f& origin,
                          const Coord3f& direction) {
  using namespace grbound_impl;
  float t;
  Coord3f p;
  NearestOnRay(sphere, origin, direction, &t, &p);
  float rSq = sphere.r * sphere.r;
  float pSq = GrVecDot(p, p);
  if (rSq < pSq) {
    return std::numeric_limits<float>::infinity();
  }
  float result = t - FastSqrt(rSq - pSq);
  return result < 0 ? 0 : result;
}

bool GrSphereConeTest(const GrSphere& sphere, const Coord3f& origin, const Coord3f& direction,
                      float k) {
  using namespace grbound_impl;
  float t;
  Coord3f p;
  NearestOnRay(sphere, origin, direction, &t, &p);
  return t * k + sphere.r >= FastSqrt(GrVecDot(p, p));
}
