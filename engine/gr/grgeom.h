// The geometry interface and dynasets. Geometry whose vertices change from
// frame to frame (dynasets, cloth, particle clouds, lightning, streaks) is a
// CGrGeometry (DDI id type 2) that writes its vertices on demand when the
// back end draws it, through callbacks 10 to 13. A dynaset (HGrDynaset) is
// the simplest: a vertex array in one fixed format and an index array that
// the game fills by locking, outside the device's flushes.
#pragma once

#include <vector>

#include "base/rtl/array.h"
#include "base/rtl/handle.h"
#include "base/rtl/types.h"
#include "engine/gr/grbound.h"
#include "engine/gr/grfvf.h"
#include "engine/gr/grid.h"

using HGrDynaset = HHandle;

constexpr u32 GR_GEOMETRY_KEY = HandleKey("grgm");

class CGrGeometry : public CDdiIdObject {
 public:
  CGrGeometry() : CDdiIdObject(DDI_ID_GEOMETRY) {}

  // The tag of the model that last drove the geometry.
  virtual u32 GetTag() const { return 0; }
  virtual GR_FVF GetFvf() const = 0;
  // Writes the vertices and indices of one draw; *outPlaced is 1 when the
  // vertices are already placed by matrices.
  virtual void Output(u32 vertexCount, void* destVertices, GR_FVF destFvf, u32 indexCount,
                      u16* destIndices, const GrMatrix* matrices, const GrMatrix* view,
                      u32* outPlaced, u32 drawFlags) = 0;
  virtual u32 GetIndexCount() const { return 0; }
  virtual u32 GetVertexCount() const = 0;

  // One group with transform count 1 and the one transform index.
  void Init(u32 transformIndex);
  void InitGroups(u32 groupCount, const u32* groupTransformCounts, u32 transformIndexCount,
                  const u32* transformIndices);
  // The box as bound; a corner beyond +-1e6 clears the bound instead.
  void SetBoundBox(const Coord3f& min, const Coord3f& max);
  void ClearBound();
  void GetGroupBounds(GrBound* out) const;
  void GetGroupTransforms(const u32** groupTransformCounts, const u32** transformIndices) const;

  GrBound m_bound = {};
  std::vector<u32> m_groupTransformCount;
  std::vector<u32> m_transformIndices;
  u32 m_transformCount = 0;
  u32 m_groupCount = 0;
};

HGrDynaset GrDynasetCreate(GR_FVF fvf, u32 transformIndex);
void* GrDynasetLockVertices(HGrDynaset dynaset, u32 count);
void GrDynasetUnlockVertices(HGrDynaset dynaset, const Coord3f& min, const Coord3f& max);
u16* GrDynasetLockIndices(HGrDynaset dynaset, u32 count);
void GrDynasetUnlockIndices(HGrDynaset dynaset);
void GrDynasetSetIndices(HGrDynaset dynaset, u32 count, const u16* indices);
// The geometry object of a dynaset handle (for models).
CGrGeometry* IGrDynasetGetGeometry(HGrDynaset dynaset);

// Back-end callbacks (slots 10 to 13).
u32 DdiGeometryGetFvf(u32 geometryId);
u32 DdiGeometryGetIndexCount(u32 geometryId);
u32 DdiGeometryGetVertexCount(u32 geometryId);
void DdiGeometryOutput(u32 vertexCount, void* destVertices, u32 destFvf, u32 indexCount,
                       u16* destIndices, u32 geometryId, u32 snapshotId, const GrMatrix* matrices,
                       u32* outPlaced, u32 drawFlags);
