// Terrain queries that read the full-resolution height field.
//
// Every cell (i, j) is two triangles: (A, B, C) and (B, D, C) with
// A = vertex (i, j), B = (i + 1, j), C = (i, j + 1), D = (i + 1, j + 1), the
// diagonal joining B and C. Vertex (i, j) lies at world x = x0 + 96 i,
// y = y1 - 96 j with z from the height grid (smaller z is higher ground).
// Queries run on the terrain's thread.
#pragma once

#include "engine/map/terrain/terrain.h"

namespace ITerrain {

struct TrnCircle {
  float x, y, radius;
};

struct TrnVec3 {
  float x, y, z;
};

// The highest ground (least z) the circle rests on (radius at least 1), and
// the normalised sum of the touched triangles' normals. Either output may be
// null. False, altitude 0 and normal (0, 0, 0) when the circle misses the
// terrain. With creation flag 0x1 ground below the water plane z = 0 answers
// altitude 0 and normal (0, 0, -1).
bool TrnQueryAltitude(const CTerrain* terrain, const TrnCircle& circle, float* altitude,
                      TrnVec3* normal);

}  // namespace ITerrain
