// Mesh reduction by edge collapse. The reducer merges existing vertices into
// one another, cheapest edge first, and writes a coarser u16 triangle list
// over the unchanged vertex buffer. An edge's cost is the quadric error of
// the surface planes around its vertices, a texture stretch term on the
// first texture set, penalties for moving boundary and seam edges (weighted
// by the caller), and four times the cost for a collapse that would fold a
// triangle over or shrink the texture area by more than 40 %. Vertices that
// share a welded position (the adjacency's shared lists) move together, so
// seams stay closed; locked vertices never move.
//
// Not re-entrant (module-level visit state, the adjacency's weld values).
#pragma once

#include <vector>

#include "base/rtl/types.h"
#include "engine/gr/grfvf.h"
#include "engine/services/meshreduce/meshreduceadj.h"

// Collapses edges while the cheapest costs less than errorThreshold;
// appends the surviving triangles, in input order, to out.
void MeshReduceModelLod(GR_FVF fvf, u32 vertexCount, const void* vertices, u32 indexCount,
                        const u16* indices, u32 lockedCount, const u16* locked,
                        const MeshReduceAdjacency& adjacency, float errorThreshold,
                        float boundaryWeight, float seamWeight, std::vector<u16>* out);
// The same with a budget of (indexCount / 3 - targetTriangles) / 2 collapses.
void MeshReduceToCount(GR_FVF fvf, u32 vertexCount, const void* vertices, u32 indexCount,
                       const u16* indices, u32 lockedCount, const u16* locked,
                       const MeshReduceAdjacency& adjacency, u32 targetTriangles,
                       float boundaryWeight, float seamWeight, std::vector<u16>* out);
