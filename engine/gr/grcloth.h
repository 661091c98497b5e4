// Cloth: dynamic geometry (DDI id type 2, access key 'grgm') whose free
// vertices are particles joined by distance constraints, while the first
// `lockedCount` vertices follow the transforms of the model the cloth hangs
// on. The model layer creates a cloth from a mesh, calls GrClothAttachModel
// every frame with the elapsed time, and draws the cloth as a submodel; the
// simulation steps at a fixed 30 Hz (at most one step per call, a lagging
// caller loses time) and output interpolates between the last two steps.
// Two detail levels, colliders placed by model transforms (half-infinite
// cylinder, plane, sphere), soft locks that pull free vertices toward their
// animated positions, and an optional back side with negated normals.
// Misuse by the program asserts; steps run on the caller's thread, output in
// the back end's callbacks (not re-entrant: the output scratch is shared).
#pragma once

#include "base/rtl/handle.h"
#include "base/rtl/types.h"
#include "engine/gr/grmatrix.h"

using HGrCloth = HHandle;
using HGrModel = HHandle;

// Creation flags.
constexpr u32 GR_CLOTH_TWO_SIDED = 0x1;
constexpr u32 GR_CLOTH_NORMALIZE = 0x2;
constexpr u32 GR_CLOTH_SOFT_LOCKS = 0x4;

// Collider types.
constexpr u32 GR_CLOTH_COLLIDER_CYLINDER = 0;  // half-infinite, from the point along the axis
constexpr u32 GR_CLOTH_COLLIDER_PLANE = 1;     // keeps particles on the axis side
constexpr u32 GR_CLOTH_COLLIDER_SPHERE = 2;

// The fixed step, seconds.
constexpr float GR_CLOTH_STEP = 0.033333335f;

// Each source vertex is a position (3 floats) and texSetCount (u, v) pairs.
// vertGroups has lockedCount entries (vertexCount with GR_CLOTH_SOFT_LOCKS);
// null means group 0 for all. The group arguments describe the transforms
// as for any grouped geometry.
HGrCloth GrClothCreate(u32 texSetCount, u32 vertexCount, const void* vertices, u32 indexCount,
                       const u16* indices, u32 lockedCount, const u32* vertGroups, u32 groupCount,
                       const u32* groupTransformCounts, u32 transformIndexCount,
                       const u32* transformIndices, u32 flags);
// The constraints of a level: two vertex indices per constraint, one rest
// length each. Kept sorted by first, then second index.
void GrClothSetLodIndices(HGrCloth cloth, u32 level, u32 count, const u16* pairs,
                          const float* restLengths);
// Adds level 1: its first vertexCount vertices are those of level 0; every
// further level-0 vertex is rebuilt from three level-1 vertices (weights 3
// floats and sources 3 indices per rebuilt vertex) when returning to level 0.
void GrClothSetVertices(HGrCloth cloth, u32 vertexCount, u32 indexCount, const u16* indices,
                        const float* weights, const u16* sources);
// One weight per free vertex of level 0; count must match.
void GrClothSetSoftLocks(HGrCloth cloth, u32 count, const float* weights);
void GrClothAddCollider(HGrCloth cloth, u32 type, u32 transformIndex, const Coord3f* point,
                        const Coord3f* axis, float radius);
// Clamped to the levels present; a change restarts the step timer.
void GrClothSetLod(HGrCloth cloth, u32 level);
// The per-frame update: may run one step placed by the model's submodel.
void GrClothAttachModel(HGrCloth cloth, float seconds, u32 iterations, HGrModel model,
                        u32 submodel, const Coord3f* acceleration, float mass);
// Switches all cloth on or off (on at start); off, cloth neither steps nor draws.
void GrClothEnable(bool on);

// For tests and the model layer: the current positions of the current level
// (world space once stepped), its count, and the seconds to the next step.
const Coord3f* IGrClothGetPositions(HGrCloth cloth, u32* count);
float IGrClothGetTimeLeft(HGrCloth cloth);
