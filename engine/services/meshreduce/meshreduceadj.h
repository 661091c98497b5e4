// Mesh adjacency for the mesh reducer. Vertices whose positions lie within a
// weld distance of the first vertex of a weld group are welded (welding
// compares with that first vertex only, so it is not transitive); every
// triangle edge then gets its neighbour across the edge twice, once by
// vertex index and once by welded position, and every welded position that
// several vertices share gets a list of those vertices.
//
// Vertices start with their position (three f32). Not re-entrant.
#pragma once

#include <vector>

#include "base/rtl/types.h"

constexpr u32 MESH_REDUCE_NO_NEIGHBOR = 0xFFFFFFFF;

struct MeshReduceAdjacency {
  // Per corner 3t + i (the edge from corner i to corner i + 1 mod 3): the
  // lowest-numbered triangle holding the reverse edge, or none.
  std::vector<u32> exactNeighbors;
  std::vector<u32> weldedNeighbors;
  // Per shared position: u16 n, then n vertex indices (descending join order:
  // the vertex that created the position comes last).
  std::vector<u16> sharedLists;
};

// 1 when some welded directed edge occurs in more than one triangle (the
// surface is not a clean two-manifold with consistent winding), else 0.
// indexCount must be a multiple of 3 and vertexSize at least 12.
u32 MeshReduceBuildAdjacency(u32 vertexSize, u32 vertexCount, const void* vertices,
                             u32 indexCount, const u16* indices, float weldDistance,
                             MeshReduceAdjacency* adjacency);

// The weld alone: per vertex the number of its weld node (in creation order).
void MeshReduceWeldVertices(u32 vertexSize, u32 vertexCount, const void* vertices,
                            float weldDistance, std::vector<u32>* indexMap,
                            std::vector<std::vector<u16>>* members);
