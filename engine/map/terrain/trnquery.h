// Terrain queries that read the full-resolution height field.
//
// Every cell (i, j) is two triangles: (A, B, C) and (B, D, C) with
// A = vertex (i, j), B = (i + 1, j), C = (i, j + 1), D = (i + 1, j + 1), the
// diagonal joining B and C. Vertex (i, j) lies at world x = x0 + 96 i,
// y = y1 - 96 j with z from the height grid (smaller z is higher ground).
// Queries run on the terrain's thread.
#pragma once

#include <vector>

#include "engine/map/terrain/terrain.h"

class CGridWalker;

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
// The same highest ground over the triangles the level of detail currently
// shows (a box inside the circle answers its peak), full resolution where a
// chunk has no record; the chunks' pending triangulation is run first. Takes
// walk stacks 0 and 1 while it runs. Altitude only (may be null).
bool TrnQueryAltitudeLod(CTerrain* terrainPtr, const TrnCircle& circle, float* altitude);

// ---- segments ----

// Starts a walk over the chunk grid from p0 toward p1 (x, y only); false
// when the segment misses the terrain.
bool TrnChunkWalkStart(const CTerrain* terrain, const TrnVec3& p0, const TrnVec3& p1,
                       CGridWalker* walker);

// Where the segment p0 -> p1 first meets the ground, hit only from above:
// the fraction along it (0 when nothing is hit). With creation flag 0x1 the
// water plane z = 0 counts as ground inside the map rectangle.
bool TrnIntersectSegmentFraction(const CTerrain* terrain, const TrnVec3& p0, const TrnVec3& p1,
                                 float* fraction);
// The segment start -> start + direction * min(*length, 40000); on a hit
// *length becomes the hit's distance in direction lengths.
bool TrnIntersectSegment(const CTerrain* terrain, const TrnVec3& start, const TrnVec3& direction,
                         float* length);

// Appends the drawn ground profile under the segment p0 -> p1 (x, y only):
// where it enters the terrain, every crossing of a triangle edge, and its
// end on the ground, without points closer than 0.1 to their successor.
// Chunks without a record are skipped. False when the segment misses the
// terrain; fewer than two points give the two ends at height 0.
bool TrnQueryLine(CTerrain* terrainPtr, const TrnVec3& p0, const TrnVec3& p1,
                  std::vector<TrnVec3>* lineVertices);

// ---- normals ----

// The unit normal of the cell triangle under the point (the point is
// clamped into the terrain).
void TrnQueryNormalAt(const CTerrain* terrainPtr, float x, float y, TrnVec3* normal);
// The unit normal under a circle: the vertex normals inside it weighted by
// 1 - d^2 / r^2; below one cell of radius the point normal of the centre.
void TrnQueryNormal(const CTerrain* terrainPtr, const TrnCircle& circle, TrnVec3* normal);

// ---- overlays ----

// The terrain triangles under a circle or a convex quad (corners clockwise
// with y north), as drawn: the level of detail's current triangles where a
// chunk is built, whole cells elsewhere; only chunks of the active
// rectangle. The caller keeps the geoset (position-only triangle list) and
// its key between calls; the geoset is rebuilt, and *changed set, only when
// the vertices differ. Nothing under the shape closes the geoset (key 0).
void TrnQueryOverlayCircle(CTerrain* terrainPtr, const TrnCircle& circle, HHandle* geoset,
                           u32* key, u32* changed);
void TrnQueryOverlayQuad(CTerrain* terrainPtr, const float quad[4][2], HHandle* geoset, u32* key,
                         u32* changed);
// The vertices of the last overlay query.
const std::vector<TrnVec3>& TrnOverlayVertices();
void TrnOverlayReleaseScratch();

// ---- elements and vertices ----

// 0: a chunk (3072 x 3072), 1: a cell (96 x 96).
void TrnGetElementDims(u32 element, float dims[2]);
// The nearest vertex {column, row}; false more than half a cell off the
// terrain.
bool TrnWorldToVertex(const CTerrain* terrainPtr, float x, float y, TrnChunkCoord* coord);
// The vertices under a world rectangle snapped around its centre to whole
// cells, clipped to the map; with an alignment above 1 (a power of two) the
// rectangle is widened to its multiples and kept within dims. The centre
// vertex and the unclipped counts are optional. False when empty.
bool TrnWorldToVertexRect(const CTerrain* terrain, const TrnRectF& worldRect, u32 alignment,
                          TrnRect* vertexRect, TrnChunkCoord* centre, TrnChunkCoord* counts);
// Every vertex: {0, 0, dims.x + 1, dims.y + 1}.
void TrnGetVertexRect(TrnRect* rect, const CTerrain* terrainPtr);

// ---- shadow ----

// True when the point lies in full shadow: the alpha of its chunk's light
// texture there is 255 (no light at all), sampled at the level matching the
// chunk's level of detail. False outside the map rectangle and for a chunk
// without a light texture. May wait for the texture's data.
bool TrnIsPointInShadow(CTerrain* terrainPtr, float x, float y);

}  // namespace ITerrain
