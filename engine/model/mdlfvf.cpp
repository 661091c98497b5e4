#include "engine/model/mdlfvf.h"

#include <cmath>
#include <cstring>

#include "base/os/errdump/ederror.h"

GR_FVF MdlFvfToGrFvf(u32 modelBits) {
  return (modelBits & 0xF) | ((modelBits & 0xFF0) << 4) | ((modelBits >> 8) & 0x30);
}

void MdlFvfFromParts(bool hasNormals, bool hasTangents, bool hasBitangents, bool forceGroup,
                     u32 texSetCount, u32 groupCount, u32* modelBits, u32* stride) {
  ASSERT(texSetCount <= 8);
  u32 bits = MDL_FVF_POSITION | (((1u << texSetCount) - 1) << 4);
  if (hasNormals)
    bits |= MDL_FVF_NORMAL;
  if (hasTangents)
    bits |= MDL_FVF_TANGENT;
  if (hasBitangents)
    bits |= MDL_FVF_BITANGENT;
  // One group without forcing: every vertex is in group 0, no index needed.
  if (forceGroup || groupCount > 1)
    bits |= MDL_FVF_GROUP;
  *modelBits = bits;
  *stride = GrFvfGetVertexSize(MdlFvfToGrFvf(bits));
}

namespace {

// Copies one component of sourceSize bytes per vertex to destOffset of each
// vertex.
void CopyComponent(u8* dest, u32 destOffset, u32 destStride, const void* source, u32 sourceSize,
                   u32 vertexCount) {
  ASSERTMSG(destOffset + sourceSize <= destStride, "destOffset + sourceSize <= destStride");
  const u8* src = static_cast<const u8*>(source);
  u8* out = dest + destOffset;
  for (u32 i = 0; i < vertexCount; ++i, src += sourceSize, out += destStride)
    std::memcpy(out, src, sourceSize);
}

}  // namespace

void MdlFvfInterleave(void* dest, GR_FVF fvf, u32 stride, u32 vertexCount, const float* positions,
                      const float* normals, const float* tangents, const float* bitangents,
                      const float* const* texCoords, u32 groupCount,
                      const u32* groupVertexCounts) {
  u8* out = static_cast<u8*>(dest);
  if (fvf & GR_FVF_POSITION)
    CopyComponent(out, 0, stride, positions, 12, vertexCount);
  if (fvf & GR_FVF_NORMAL)
    CopyComponent(out, GrFvfGetVertexSize(fvf & 0x3), stride, normals, 12, vertexCount);
  if (fvf & GR_FVF_TEXCOORD0) {
    u32 base = GrFvfGetVertexSize(fvf & 0xFF);
    for (u32 k = 0; k < 8 && (fvf & (GR_FVF_TEXCOORD0 << k)); ++k)
      CopyComponent(out, base + 8 * k, stride, texCoords[k], 8, vertexCount);
  }
  if (fvf & GR_FVF_TANGENT)
    CopyComponent(out, GrFvfGetVertexSize(fvf & 0xF), stride, tangents, 12, vertexCount);
  if (fvf & GR_FVF_BITANGENT)
    CopyComponent(out, GrFvfGetVertexSize(fvf & 0x1F), stride, bitangents, 12, vertexCount);
  if (fvf & GR_FVF_GROUP) {
    u32 offset = GrFvfGetVertexSize(fvf & 0x1);
    ASSERTMSG(offset + 4 <= stride, "destOffset + sourceSize <= destStride");
    u32 index = 0;
    for (u32 group = 0; group < groupCount && index < vertexCount; ++group) {
      u32 run = groupVertexCounts[group];
      if (run > vertexCount - index)
        run = vertexCount - index;
      for (u32 k = 0; k < run; ++k, ++index) {
        ASSERTMSG(index < vertexCount, "index < vertexCount");
        std::memcpy(out + index * stride + offset, &group, 4);
      }
    }
  }
}

bool MdlFvfTexCoordsEqual(GR_FVF fvf, u32 stride, const void* vertexA, const void* vertexB) {
  ASSERTMSG(GR_FVF_TEXCOORDS(8) & fvf, "GR_FVF_TEXCOORDS(8) & grFvf");
  const u8* a = static_cast<const u8*>(vertexA);
  const u8* b = static_cast<const u8*>(vertexB);
  constexpr float kTolerance = 0.00390625f;
  for (u32 offset = GrFvfGetVertexSize(fvf & 0xFF); offset + 8 <= stride; offset += 8) {
    float ua, va, ub, vb;
    std::memcpy(&ua, a + offset, 4);
    std::memcpy(&va, a + offset + 4, 4);
    std::memcpy(&ub, b + offset, 4);
    std::memcpy(&vb, b + offset + 4, 4);
    if (std::fabs(ua - ub) > kTolerance || std::fabs(va - vb) > kTolerance)
      return false;
  }
  return true;
}
