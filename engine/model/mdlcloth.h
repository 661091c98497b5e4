// Cloth data: the simulation edges of a cloth mesh and the connectivity
// check of its reduced level. The first lockCount vertices are locked
// (pinned to the skeleton); the others are free and simulated. Vertices
// start with their position (three f32).
#pragma once

#include <vector>

#include "base/rtl/types.h"
#include "engine/services/meshreduce/meshreduceadj.h"

// Appends every triangle edge (and, with the bend switch, every edge across
// two triangles that share an edge) with at least one free vertex, as
// (smaller, larger) pairs in first-seen order, and its rest length. False
// when an edge's length is 0.001 or less or not finite, or an index is not
// below the vertex count (the cloth is then refused).
bool IMdlDecompClothEdges(u32 vertexCount, u32 vertexSize, const void* vertices, u32 indexCount,
                          const u16* indices, u32 lockCount, const MeshReduceAdjacency& adjacency,
                          bool bend, std::vector<u16>* edges, std::vector<float>* restLengths);

// True when every locked vertex is used and every edge of the mesh can be
// reached from a locked vertex; otherwise logs the first unreachable edge
// ("Cloth edge (a, b) is not connected to a locked vertex.") and refuses.
bool MdlClothValidate(u32 vertexCount, u32 indexCount, const u16* indices, u32 lockCount);
