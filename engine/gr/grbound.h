// Bounds: a box and a sphere around one centre, the bounding volume of
// geometry, submodels and models. Built from boxes, point runs and spheres;
// tested against a view snapshot's planes and occluders (culling, with the
// depth used for sorting), against boxes and against rays. Square roots use
// the base library's fast approximations, so compare results with a
// tolerance. The all-zero bound is the empty bound.
#pragma once

#include "base/rtl/types.h"
#include "engine/gr/grmatrix.h"

struct GrBound {
  Coord3f centre;
  float m_sphereRadius;
  Coord3f m_boxExtent;
};

// {x, y, z, r}.
struct GrSphere {
  float x, y, z, r;
};

void GrBoundClear(GrBound* bound);
void GrBoundFromBox(GrBound* bound, const Coord3f& min, const Coord3f& max);
// n points, `stride` bytes apart, each starting with its position.
void GrBoundFromPointsStrided(GrBound* bound, u32 count, const void* first, u32 stride);
void GrBoundFromSpheres(GrBound* bound, u32 count, const GrSphere* spheres);
bool GrBoundIntersectsBox(const GrBound& bound, const Coord3f& min, const Coord3f& max);
// Against the five planes of a snapshot (left, bottom, right, top, far;
// normals pointing out) and its occluder planes (five per occluder). A
// visible bound gets the depth of its nearest point as a fraction of the
// view depth, in [1/1024, 1].
bool GrBoundIsVisible(const GrBound& bound, const GrPlane planes[5], float viewDepth,
                      u32 occluderPlaneCount, const GrPlane* occluderPlanes, float* depth);
// Distance along a unit ray to the sphere; +infinity when missed, 0 from
// inside.
float GrSphereRayDistance(const GrSphere& sphere, const Coord3f& origin, const Coord3f& direction);
// Whether the sphere meets the cone around the ray that widens by k per unit.
bool GrSphereConeTest(const GrSphere& sphere, const Coord3f& origin, const Coord3f& direction,
                      float k);
