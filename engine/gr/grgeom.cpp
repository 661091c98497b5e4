#include "engine/gr/grgeom.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>

#include "base/os/errdump/ederror.h"
#include "base/rtl/propctx.h"
#include "engine/gr/grtrace.h"
#include "engine/gr/grtrans.h"

// Named after the file: the library's files compile in batches.
namespace grgeom_impl {

constexpr float BOUND_LIMIT = 1e6f;

class CGrDynaset : public CGrGeometry {
 public:
  GR_FVF GetFvf() const override { return m_vertexFvf; }
  u32 GetIndexCount() const override { return m_index.Count(); }
  u32 GetVertexCount() const override { return m_vertexCount; }
  void Output(u32 vertexCount, void* destVertices, GR_FVF destFvf, u32 indexCount,
              u16* destIndices, const GrMatrix* matrices, const GrMatrix* view, u32* outPlaced,
              u32 drawFlags) override;

  bool m_indicesLocked = false;
  bool m_verticesLocked = false;
  TArray<u16> m_index{128};
  TArray<u8> m_vertices{256};
  u32 m_vertexCount = 0;
  GR_FVF m_vertexFvf = 0;
  u32 m_vertexSize = 0;
};

void CGrDynaset::Output(u32 vertexCount, void* destVertices, GR_FVF destFvf, u32 indexCount,
                        u16* destIndices, const GrMatrix* matrices, const GrMatrix* view,
                        u32* outPlaced, u32 drawFlags) {
  ASSERTMSG(indexCount == m_index.Count(), "indexCount == m_index.Count()");
  ASSERTMSG(vertexCount == m_vertexCount, "vertexCount == m_vertexCount");
  if (destFvf == m_vertexFvf) {
    std::memcpy(destVertices, m_vertices.Ptr(), size_t(m_vertexCount) * m_vertexSize);
    *outPlaced = 0;
  } else {
    IGrTrace("OutputVertices(): Dynaset converting from %x to %x", m_vertexFvf, destFvf);
    ConvertFvf(destVertices, 0, destFvf, m_vertices.Ptr(), m_vertexFvf, m_vertexCount, matrices,
               false);
    *outPlaced = (m_vertexFvf & GR_FVF_GROUP) && !(destFvf & GR_FVF_GROUP);
  }
  if (indexCount) {
    std::memcpy(destIndices, m_index.Ptr(), size_t(indexCount) * 2);
  }
}

CGrDynaset* Resolve(HGrDynaset handle) {
  return static_cast<CGrDynaset*>(GrIdFromHandle<CGrGeometry>(handle, GR_GEOMETRY_KEY,
                                                              DDI_ID_GEOMETRY));
}

CGrGeometry* FromId(u32 geometryId) {
  return GrIdGet<CGrGeometry>(DDI_ID_GEOMETRY, geometryId);
}

}  // namespace grgeom_impl

void CGrGeometry::Init(u32 transformIndex) {
  m_groupCount = 1;
  m_groupTransformCount.assign(1, 1);
  m_transformIndices.assign(1, transformIndex);
  m_transformCount = transformIndex + 1;
  GrBoundClear(&m_bound);
}

void CGrGeometry::InitGroups(u32 groupCount, const u32* groupTransformCounts,
                             u32 transformIndexCount, const u32* transformIndices) {
  m_groupCount = groupCount ? groupCount : 1;
  if (groupTransformCounts) {
    m_groupTransformCount.assign(groupTransformCounts, groupTransformCounts + m_groupCount);
    for (u32 count : m_groupTransformCount) {
      ASSERTMSG(count, "m_groupTransformCount[group]");
    }
  } else {
    m_groupTransformCount.assign(m_groupCount, 1);
  }
  u32 entries = m_groupCount > transformIndexCount ? m_groupCount : transformIndexCount;
  m_transformIndices.assign(entries, 0);
  if (transformIndices) {
    std::copy(transformIndices, transformIndices + transformIndexCount, m_transformIndices.begin());
  }
  m_transformCount = 0;
  for (u32 index : m_transformIndices) {
    if (index + 1 > m_transformCount) m_transformCount = index + 1;
  }
  const Coord3f zero = {0, 0, 0};
  GrBoundFromBox(&m_bound, zero, zero);
}

void CGrGeometry::SetBoundBox(const Coord3f& min, const Coord3f& max) {
  using namespace grgeom_impl;
  if (min.x < -BOUND_LIMIT || min.y < -BOUND_LIMIT || min.z < -BOUND_LIMIT ||
      max.x > BOUND_LIMIT || max.y > BOUND_LIMIT || max.z > BOUND_LIMIT) {
    GrBoundClear(&m_bound);
  } else {
    GrBoundFromBox(&m_bound, min, max);
  }
}

void CGrGeometry::ClearBound() {
  GrBoundClear(&m_bound);
}

void CGrGeometry::GetGroupBounds(GrBound* out) const {
  for (u32 g = 0; g < m_groupCount; ++g) {
    out[g] = m_bound;
  }
}

void CGrGeometry::GetGroupTransforms(const u32** groupTransformCounts,
                                     const u32** transformIndices) const {
  *groupTransformCounts = m_groupTransformCount.data();
  *transformIndices = m_transformIndices.data();
}

HGrDynaset GrDynasetCreate(GR_FVF fvf, u32 transformIndex) {
  using namespace grgeom_impl;
  ASSERT(PropIsInteractive());
  auto* dynaset = new CGrDynaset;
  dynaset->Init(transformIndex);
  dynaset->m_vertexFvf = fvf;
  dynaset->m_vertexSize = GrFvfGetVertexSize(fvf);
  return HandleCreate(dynaset, "HGrDynaset", GR_GEOMETRY_KEY);
}

void* GrDynasetLockVertices(HGrDynaset handle, u32 count) {
  using namespace grgeom_impl;
  CGrDynaset* ptr = Resolve(handle);
  ASSERTMSG(!ptr->m_verticesLocked, "!m_verticesLocked");
  ptr->m_verticesLocked = true;
  ptr->m_vertexCount = count;
  ptr->m_vertices.SetCount(count * ptr->m_vertexSize);
  return ptr->m_vertices.Ptr();
}

void GrDynasetUnlockVertices(HGrDynaset handle, const Coord3f& min, const Coord3f& max) {
  using namespace grgeom_impl;
  CGrDynaset* ptr = Resolve(handle);
  ASSERTMSG(ptr->m_verticesLocked, "m_verticesLocked");
  ptr->m_verticesLocked = false;
  ptr->SetBoundBox(min, max);
}

u16* GrDynasetLockIndices(HGrDynaset handle, u32 count) {
  using namespace grgeom_impl;
  CGrDynaset* ptr = Resolve(handle);
  ASSERTMSG(!ptr->m_indicesLocked, "!m_indicesLocked");
  ptr->m_indicesLocked = true;
  ptr->m_index.SetCount(count);
  return ptr->m_index.Ptr();
}

void GrDynasetUnlockIndices(HGrDynaset handle) {
  using namespace grgeom_impl;
  CGrDynaset* ptr = Resolve(handle);
  ASSERTMSG(ptr->m_indicesLocked, "m_indicesLocked");
  ptr->m_indicesLocked = false;
}

void GrDynasetSetIndices(HGrDynaset handle, u32 count, const u16* indices) {
  using namespace grgeom_impl;
  CGrDynaset* ptr = Resolve(handle);
  if (!count) {
    ptr->m_index.Free();
    return;
  }
  ptr->m_index.Assign(indices, count);
}

CGrGeometry* IGrDynasetGetGeometry(HGrDynaset dynaset) {
  using namespace grgeom_impl;
  return Resolve(dynaset);
}

u32 DdiGeometryGetFvf(u32 geometryId) {
  using namespace grgeom_impl;
  return FromId(geometryId)->GetFvf();
}

u32 DdiGeometryGetIndexCount(u32 geometryId) {
  using namespace grgeom_impl;
  return FromId(geometryId)->GetIndexCount();
}

u32 DdiGeometryGetVertexCount(u32 geometryId) {
  using namespace grgeom_impl;
  return FromId(geometryId)->GetVertexCount();
}

void DdiGeometryOutput(u32 vertexCount, void* destVertices, u32 destFvf, u32 indexCount,
                       u16* destIndices, u32 geometryId, u32 snapshotId, const GrMatrix* matrices,
                       u32* outPlaced, u32 drawFlags) {
  using namespace grgeom_impl;
  CGrGeometry* geometry = FromId(geometryId);
  CGrTransformSnapshot* snapshot = IGrTransformFromId(snapshotId);
  geometry->Output(vertexCount, destVertices, destFvf, indexCount, destIndices, matrices,
                   IGrTransformGetView(snapshot), outPlaced, drawFlags);
}
