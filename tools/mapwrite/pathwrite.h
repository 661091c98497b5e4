// Writers of the path chunks: the path source data (the Stripped Path
// chunk, which the bloat turns into the path map) and the navigation-mesh
// chunk, built with Recast from ground triangles.
#pragma once

#include <vector>

#include "tools/mapwrite/mapwrite.h"

// Path source data: path cells per 96-unit terrain cell (1..8), the agent
// radius obstacles are grown by, and the largest height step across one
// terrain cell that is still walkable.
struct MapWritePathSourceValues {
  u32 subdivision = 2;
  float agentRadius = 24.0f;
  float maxStep = 64.0f;
};
MapBytes MapWritePathSource(const MapWritePathSourceValues& values);

// A ground triangle in world units (x east, y north, z down); its winding
// does not matter.
struct MapWriteNavTriangle {
  float v[3][3];
};
// How Recast voxelises the triangles: the cell width and height, the
// agent's height, radius and climb, and the steepest walkable slope.
struct MapWriteNavSettings {
  float cellSize = 16.0f;
  float cellHeight = 8.0f;
  float agentHeight = 160.0f;
  float agentRadius = 24.0f;
  float agentClimb = 48.0f;
  float maxSlopeDegrees = 45.0f;
};
// The navigation-mesh chunk of the triangles; empty when Recast builds no
// mesh from them (nothing walkable).
MapBytes MapWriteNavMesh(const std::vector<MapWriteNavTriangle>& triangles,
                         const MapWriteNavSettings& settings);
