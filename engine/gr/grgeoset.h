// Geosets (HGrGeoset, DDI id type 4): the static vertex and index sets of
// the core. A geoset holds one reference on an immutable data block: a run
// of vertices in one format, stored group by group (each vertex group is
// placed by its own transform), and a list of 16-bit triangle indices.
// Changing the indices builds a new block and makes every back end drop its
// buffers for the id. Picking queries intersect rays, cones and cylinders
// with a geoset; they share scratch arrays, so they run one at a time on
// the render thread.
#pragma once

#include <vector>

#include "base/rtl/handle.h"
#include "base/rtl/types.h"
#include "engine/gr/grbound.h"
#include "engine/gr/grfvf.h"

using HGrGeoset = HHandle;

// Creation flags: the geoset takes over the caller's MemAlloc buffer
// instead of copying it.
constexpr u32 GR_GEOSET_TAKE_INDICES = 1;
constexpr u32 GR_GEOSET_TAKE_VERTICES = 2;

class CDdiIdObject;
class CGrGeoset;

HGrGeoset GrGeosetCreate(u32 vertexCount, GR_FVF fvf, void* vertices, u32 indexCount,
                         u16* indices, u32 flags);
HGrGeoset GrGeosetCreateGroups(u32 vertexCount, GR_FVF fvf, void* vertices, u32 indexCount,
                               u16* indices, u32 groupCount, const u32* groupTransformCounts,
                               u32 transformIndexCount, const u32* transformIndices, u32 flags);
HGrGeoset GrGeosetCreateFromVertices(HGrGeoset source, u32 indexCount, u16* indices, u32 flags);
void GrGeosetSetIndices(HGrGeoset geoset, u32 indexCount, u16* indices, u32 verticesInUse,
                        u32 flags);
// Appends the three positions of every triangle that the ray (radius 0) or
// the cylinder around it meets, at any depth beyond the start.
void GrGeosetIntersect(HGrGeoset geoset, const Coord3f& start, const Coord3f& dir, float radius,
                       std::vector<Coord3f>* hits);
// Ray (spread 0) or cone; lowers *dist to the nearest hit depth (in units of
// dir's length) and answers whether it did.
bool GrGeosetIntersectRay(HGrGeoset geoset, const Coord3f& start, const Coord3f& dir,
                          float spread, float* dist);
// Ray (radius 0) or cylinder.
bool GrGeosetIntersectRayAny(HGrGeoset geoset, const Coord3f& start, const Coord3f& dir,
                             float radius, float* dist);

// Engine-internal (models).
CGrGeoset* IGrGeosetCreate(u32 vertexCount, GR_FVF fvf, void* vertices, u32 indexCount,
                           u16* indices, u32 groupCount, const u32* groupTransformCounts,
                           u32 transformIndexCount, const u32* transformIndices, u32 flags);
CGrGeoset* IGrGeosetFromHandle(HGrGeoset geoset);
void IGrGeosetAddRef(CGrGeoset* geoset);
void IGrGeosetRelease(CGrGeoset* geoset);
// Between a geoset and its id object (type DDI_ID_BUFFER, asserted).
CDdiIdObject* IGrGeosetGetObject(CGrGeoset* geoset);
CGrGeoset* IGrGeosetFromObject(CDdiIdObject* object);
bool IGrGeosetIntersect(CGrGeoset* geoset, const GrMatrix* groupMatrices, const Coord3f& start,
                        const Coord3f& dir, float spread, float* dist);
u32 IGrGeosetGetGroupCount(const CGrGeoset* geoset);
u32 IGrGeosetGetIndexCount(const CGrGeoset* geoset);
u32 IGrGeosetGetVertexCount(const CGrGeoset* geoset);
u32 IGrGeosetGetTransformCount(const CGrGeoset* geoset);
void IGrGeosetGetGroupTransforms(const CGrGeoset* geoset, const u32** groupTransformCounts,
                                 const u32** transformIndices);
u32 IGrGeosetGetIdentity(const CGrGeoset* geoset);
GR_FVF IGrGeosetGetFvf(const CGrGeoset* geoset);
void IGrGeosetGetGroupBounds(const CGrGeoset* geoset, GrBound* bounds);
void IGrGeosetOutput(const CGrGeoset* geoset, void* dest, GR_FVF destFvf, u16* destIndices,
                     u32* vertexBase, u32* indexPos, const GrMatrix* groupMatrices,
                     const GrMatrix* textureMatrix);
void IGrGeosetSetTexCoords(const CGrGeoset* geoset, void* dest, GR_FVF destFvf, u32 stride,
                           const float uv[2], u32 set);
void IGrGeosetClearTexCoords(const CGrGeoset* geoset, void* dest, GR_FVF destFvf, u32 stride,
                             u32 set);

// Back-end callbacks (slots 16, 17).
void DdiBufferGetIndices(u32 bufferId, u32* indexCount, const u16** indices, u32* verticesInUse);
void DdiBufferGetVertices(u32 bufferId, u32* vertexCount, const void** vertices, u32* fvf);
