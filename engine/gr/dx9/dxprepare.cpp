// Draw preparation: geometry and geosets into vertex and index ranges.
#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "base/os/errdump/ederror.h"
#include "engine/gr/dx9/dxbuffer.h"
#include "engine/gr/dx9/dxdecl.h"
#include "engine/gr/dx9/dxexec.h"
#include "engine/gr/grddi.h"
#include "engine/gr/grfvf.h"
#include "engine/gr/grid.h"
#include "engine/gr/grperf.h"

namespace {

constexpr u32 kSortFlags = 0x20000 | 0x40000 | 0x80000;

// The submodel's group transforms, or null where the core has none.
const GrMatrix* SubmodelTransforms(const DdiCmdDraw& draw) {
  const DdiCallbacks& callbacks = IDxCallbacksChecked();
  const GrMatrix* transforms = nullptr;
  if (callbacks.modelGetSubmodelTransforms && draw.modelId != DDI_INVALID_ID)
    callbacks.modelGetSubmodelTransforms(draw.modelId, draw.submodel, &transforms);
  return transforms;
}

DxBufferAllocator& Allocator(DxDeviceContext* context) {
  if (!context->bufferAllocator)
    context->bufferAllocator = new DxBufferAllocator;
  return *context->bufferAllocator;
}

void CountVertices(u32 count, bool software) {
  const DdiCallbacks& callbacks = IDxCallbacksChecked();
  if (callbacks.perfCounterAdd)
    callbacks.perfCounterAdd(
        software ? GR_COUNTER_VERTICES_SOFTWARE_TRANSFORM : GR_COUNTER_VERTICES_HARDWARE_TRANSFORM,
        count);
}

// Sorted indices of a geoset for this draw (distances from the submodel's
// sorting plane).
std::vector<u16>& SortedIndices(const DdiCmdDraw& draw, u32 count, const u16* indices) {
  static std::vector<u16> scratch;  // reused: render thread only
  static std::vector<float> distances;
  scratch.assign(indices, indices + count);
  const DdiCallbacks& callbacks = IDxCallbacksChecked();
  if (count < 6 || !callbacks.modelGetLocalVectors)
    return scratch;
  const float* plane = nullptr;
  callbacks.modelGetLocalVectors(draw.snapshotId, draw.modelId, draw.submodel, &plane);
  if (!plane)
    return scratch;
  u32 vertexCount = 0, fvf = 0;
  const void* vertices = nullptr;
  callbacks.bufferGetVertices(draw.geometryId, &vertexCount, &vertices, &fvf);
  distances.resize(vertexCount);
  float planes[1][4];
  std::memcpy(planes[0], plane, sizeof(planes[0]));
  callbacks.fvfPlaneDistances(distances.data(), vertices, fvf, vertexCount, planes);
  for (u16 index : scratch)
    if (index >= vertexCount)
      return scratch;  // damaged indices stay unsorted rather than read past the table
  IDxBufferSortTriangles(scratch.data(), count, distances.data(), draw.materialFlags);
  return scratch;
}

}  // namespace

void IDxBufferSortTriangles(u16* indices, u32 indexCount, const float* distances,
                            u32 materialFlags) {
  struct Triangle {
    float key;
    std::array<u16, 3> v;
  };
  const u32 count = indexCount / 3;
  if (count < 2)
    return;
  std::vector<Triangle> triangles(count);
  for (u32 t = 0; t < count; ++t) {
    Triangle& tri = triangles[t];
    tri.v = {indices[3 * t], indices[3 * t + 1], indices[3 * t + 2]};
    const float a = distances[tri.v[0]], b = distances[tri.v[1]], c = distances[tri.v[2]];
    if (materialFlags & 0x20000)
      tri.key = std::min({a, b, c});
    else if (materialFlags & 0x40000)
      tri.key = a + b + c;
    else if (materialFlags & 0x80000)
      tri.key = std::max({a, b, c});
    else
      ASSERTMSG(false, "func");
  }
  std::sort(triangles.begin(), triangles.end(), [](const Triangle& x, const Triangle& y) {
    if (x.key != y.key)
      return x.key > y.key;
    return x.v < y.v;
  });
  for (u32 t = 0; t < count; ++t)
    std::copy(triangles[t].v.begin(), triangles[t].v.end(), indices + 3 * t);
}

void IDxBufferPrepareGeometry(DxDeviceContext* context, const DdiCmdDraw& draw,
                              DxPrepared* prepared) {
  *prepared = {};
  const DdiCallbacks& callbacks = IDxCallbacksChecked();
  const u32 fvf = callbacks.geometryGetFvf(draw.geometryId);
  const u32 vertexCount = callbacks.geometryGetVertexCount(draw.geometryId);
  const u32 format = IDxFvfFromGr(fvf);
  ASSERTMSG(format, "fvf");
  const u32 stride = GrFvfGetVertexSize(fvf);
  if (!format || !vertexCount || !stride)
    return;
  DxBufferAlloc* vertices =
      IDxBufferAlloc(context, DX_BUFFER_KIND_VERTEX, stride, vertexCount, true);
  if (!vertices)
    return;
  vertices->fvf = format;
  void* vertexBits = IDxBufferLock(context, vertices);
  const GrMatrix* transforms = SubmodelTransforms(draw);
  const u32 indexCount = callbacks.geometryGetIndexCount(draw.geometryId);
  DxBufferAlloc* indices = nullptr;
  void* indexBits = nullptr;
  if (indexCount) {
    indices = IDxBufferAlloc(context, DX_BUFFER_KIND_INDEX, 2, indexCount, true);
    indexBits = indices ? IDxBufferLock(context, indices) : nullptr;
  }
  u32 placed = 0;
  const bool ok = vertexBits && (!indexCount || indexBits);
  if (ok)
    callbacks.geometryOutput(vertexCount, vertexBits, fvf, indexCount, static_cast<u16*>(indexBits),
                             draw.geometryId, draw.snapshotId, transforms, &placed,
                             draw.materialFlags);
  if (vertexBits)
    IDxBufferUnlock(vertices);
  if (indexBits)
    IDxBufferUnlock(indices);
  if (!ok)
    return;
  prepared->vertices = vertices;
  prepared->indices = indices;
  prepared->vertexCount = vertexCount;
  prepared->format = format;
  prepared->placed = placed != 0;
  CountVertices(vertexCount, prepared->placed);
}

void IDxBufferPrepareGeoset(DxDeviceContext* context, const DdiCmdDraw& draw, u32 shaderFlags,
                            DxPrepared* prepared) {
  *prepared = {};
  DxBufferAllocator& allocator = Allocator(context);
  const u32 id = draw.geometryId;
  if (allocator.geosetVb.size() <= id)
    allocator.geosetVb.resize(id + 1, DxGeosetVertices{});
  if (allocator.geosetIb.size() <= id)
    allocator.geosetIb.resize(id + 1, DxGeosetIndices{});
  DxGeosetVertices& vb = allocator.geosetVb[id];
  DxGeosetIndices& ib = allocator.geosetIb[id];
  bool buildVertices = true;
  if (vb.vertex) {
    ASSERTMSG(vb.vertex->guardValue == DX_BUFFER_GUARD_VALUE,
              "vbAlloc->guardValue == BUFFER_GUARD_VALUE");
    ASSERTMSG(vb.vertex->fvf != 0, "vbAlloc->fvf != 0");
    if (vb.vertex->owner) {
      buildVertices = false;
    } else {
      allocator.releaseList.push_back(vb.vertex);
      vb = {};
    }
  }
  const bool sorted = draw.materialFlags & kSortFlags;
  bool buildIndices = true;
  if (ib.index) {
    ASSERTMSG(ib.index->guardValue == DX_BUFFER_GUARD_VALUE,
              "ibAlloc->guardValue == BUFFER_GUARD_VALUE");
    ASSERTMSG(ib.index->fvf == 0, "ibAlloc->fvf == 0");
    if (ib.index->owner && !sorted) {
      buildIndices = false;
    } else {
      allocator.releaseList.push_back(ib.index);
      ib = {};
    }
  }
  const DdiCallbacks& callbacks = IDxCallbacksChecked();
  u32 indexCount = 0, inUse = 0;
  const u16* indices = nullptr;
  callbacks.bufferGetIndices(id, &indexCount, &indices, &inUse);
  bool stored = false;
  DxBufferAlloc* vertexRange = vb.vertex;
  bool placed = vb.softwareTransformed != 0;
  u32 vertexCount = vertexRange ? vertexRange->used / vertexRange->stride : 0;
  if (buildVertices) {
    u32 sourceCount = 0, sourceFvf = 0;
    const void* source = nullptr;
    callbacks.bufferGetVertices(id, &sourceCount, &source, &sourceFvf);
    u32 fvf = sourceFvf;
    if ((shaderFlags & 0x80000) && !(sourceFvf & GR_FVF_DIFFUSE))
      fvf |= GR_FVF_NORMAL;
    if (shaderFlags & 0x100000)
      fvf |= GR_FVF_NORMAL;
    constexpr u32 kVectors = GR_FVF_NORMAL | GR_FVF_TANGENT | GR_FVF_BITANGENT;
    if ((shaderFlags & 0x200000) &&
        (!(sourceFvf & GR_FVF_TANGENT_FRAME) || (sourceFvf & kVectors) == kVectors))
      fvf = (fvf & ~kVectors) | GR_FVF_TANGENT_FRAME;
    bool software = false;
    if (sourceFvf & GR_FVF_GROUP) {
      u32 lastGroup = 0;
      const u32 sourceStride = GrFvfGetVertexSize(sourceFvf);
      if (sourceCount && sourceStride)
        std::memcpy(&lastGroup,
                    static_cast<const u8*>(source) + (sourceCount - 1) * sourceStride + 12, 4);
      software = (context->adapter.compatFlags & COMPAT_SOFTWARE_SKINNING) ||
                 lastGroup >= context->bonePalette;
    }
    const GrMatrix* transforms = nullptr;
    if (software) {
      fvf &= ~GR_FVF_GROUP;
      vertexCount = std::min(inUse ? inUse : sourceCount, sourceCount);
      transforms = SubmodelTransforms(draw);
    } else {
      vertexCount = sourceCount;
    }
    const u32 stride = GrFvfGetVertexSize(fvf);
    const u32 format = IDxFvfFromGr(fvf);
    vertexRange = vertexCount && stride ? IDxBufferAlloc(context, DX_BUFFER_KIND_VERTEX, stride,
                                                         vertexCount, software)
                                        : nullptr;
    if (!vertexRange)
      return;
    vertexRange->fvf = format;
    void* bits = IDxBufferLock(context, vertexRange);
    if (!bits)
      return;
    callbacks.convertFvf(bits, fvf, source, sourceFvf, vertexCount, transforms);
    IDxBufferUnlock(vertexRange);
    placed = software;
    if (!software) {
      vb = {vertexRange, format, 0};
      stored = true;
    } else {
      ASSERTMSG(!vb.vertex, "!geosetVb.vertex");
    }
  }
  DxBufferAlloc* indexRange = ib.index;
  if (buildIndices && indexCount) {
    const u16* source = sorted ? SortedIndices(draw, indexCount, indices).data() : indices;
    indexRange = IDxBufferAlloc(context, DX_BUFFER_KIND_INDEX, 2, indexCount, sorted);
    void* bits = indexRange ? IDxBufferLock(context, indexRange) : nullptr;
    if (!bits)
      return;
    std::memcpy(bits, source, indexCount * 2);
    IDxBufferUnlock(indexRange);
    if (!sorted) {
      ib = {indexRange, indexCount};
      stored = true;
    }
  }
  if (stored && callbacks.idMarkCreated)
    callbacks.idMarkCreated(context->deviceId, DDI_ID_BUFFER, id);
  prepared->vertices = vertexRange;
  prepared->indices = indexCount ? indexRange : nullptr;
  prepared->vertexCount = vertexCount;
  prepared->format = vertexRange->fvf;
  prepared->placed = placed;
  CountVertices(vertexCount, placed);
}
