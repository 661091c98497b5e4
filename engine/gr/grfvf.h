// Vertex formats and their conversion. A GR_FVF word names the components a
// vertex carries; components lie in ascending bit order, packed without
// gaps, so the word alone gives the vertex size and every component's
// offset. ConvertFvf converts arrays between any two formats, optionally
// placing each vertex by its group's matrix (skinned geometry); 44 fast
// paths registered at start-up cover the pairs the program uses and write
// exactly the bytes of the general routine. The registry is read-only after
// start-up, so conversions need no lock on any thread.
#pragma once

#include "base/rtl/types.h"
#include "engine/gr/grmatrix.h"

using GR_FVF = u32;

constexpr GR_FVF GR_FVF_POSITION = 0x0001;       // 3 f32
constexpr GR_FVF GR_FVF_GROUP = 0x0002;          // u32 group index, below 256
constexpr GR_FVF GR_FVF_NORMAL = 0x0004;         // 3 f32
constexpr GR_FVF GR_FVF_DIFFUSE = 0x0008;        // packed colour, only copied
constexpr GR_FVF GR_FVF_TANGENT = 0x0010;        // 3 f32
constexpr GR_FVF GR_FVF_BITANGENT = 0x0020;      // 3 f32
constexpr GR_FVF GR_FVF_TANGENT_FRAME = 0x0040;  // 3 packed u32: normal, tangent, bitangent
// Texture coordinate set k (2 f32) is bit 0x100 << k.
constexpr GR_FVF GR_FVF_TEXCOORD0 = 0x0100;

constexpr GR_FVF GR_FVF_TEXCOORDS(u32 n) {
  return ((1u << n) - 1) << 8;
}
u32 GR_FVF_TEXCOORD_COUNT(GR_FVF fvf);

u32 GrFvfGetVertexSize(GR_FVF fvf);
void GrFvfCompose(bool normal, u32 texSetCount, u32 groupCount, GR_FVF* fvf, u32* vertexSize);
// Packs a vector with components in -1..1 into bytes x, y, z (bits 16..23,
// 8..15, 0..7).
u32 GrFvfPackVector(const Coord3f& v);

// Converts count vertices into dest from vertex destIndex on. The transform
// turns on by itself when the source has groups and the destination not.
void ConvertFvf(void* dest, u32 destIndex, GR_FVF destFvf, const void* source, GR_FVF sourceFvf,
                u32 count, const GrMatrix* matrices, bool forceTransform);
// The general routine only, whatever fast path exists (tests, benchmarks).
void ConvertFvfGeneral(void* dest, GR_FVF destFvf, const void* source, GR_FVF sourceFvf,
                       u32 count, const GrMatrix* matrices, bool transform);
// Back-end callback (slot 15).
void DdiConvertFvf(void* dest, u32 destFvf, const void* source, u32 sourceFvf, u32 count,
                   const GrMatrix* matrices);
// Back-end callback (slot 14): the distance of each vertex to planes[group]
// (or planes[0] without groups).
void GrFvfPlaneDistances(float* distances, const void* vertices, u32 fvf, u32 count,
                         const float (*planes)[4]);
void GrFvfTransformTexCoords(void* vertices, u32 first, GR_FVF fvf, u32 set, u32 count,
                             const GrMatrix& m);

// A registered fast path.
class CFvfConverter {
 public:
  virtual ~CFvfConverter() = default;
  // Writes count vertices from dest to exactly destEnd.
  virtual void Convert(void* dest, void* destEnd, const void* source, u32 count,
                       const GrMatrix* matrices) const = 0;
  GR_FVF m_destFvf = 0;
  GR_FVF m_sourceFvf = 0;
  u32 m_transform = 0;
};
void GrFvfConverterRegister(CFvfConverter* converter, GR_FVF dest, GR_FVF source, u32 transform);
// The fast path of a triple, or null.
const CFvfConverter* GrFvfConverterFind(GR_FVF dest, GR_FVF source, u32 transform);
// Every registered triple in registration order.
struct GrFvfConverterKey {
  GR_FVF dest;
  GR_FVF source;
  u32 transform;
};
u32 GrFvfConverterList(const GrFvfConverterKey** keys);
