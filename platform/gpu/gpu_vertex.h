// Vertex input: vertex declarations, the declarations implied by vertex
// format codes, element fetch, and the transformed-vertex records that vertex
// processing hands to the rasteriser.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/gpu/gpu_shader.h"
#include "platform/gpu/gpu_types.h"

// Bytes of one element of a declaration type; 0 for types the device does not read.
std::uint32_t GpuDeclTypeSize(std::uint32_t type);

// Checks an element list ended by GPU_DECL_END (at most `maxElements` read)
// and copies the elements without the end marker. False for unknown types,
// usages or methods, streams beyond the device's, or a repeated usage.
bool GpuDeclParse(const GpuVertexElement* elements, std::size_t maxElements,
                  std::vector<GpuVertexElement>* out);

// The elements a vertex-format code stands for, all on stream 0. False for
// codes the device does not accept.
bool GpuDeclFromFvf(std::uint32_t fvf, std::vector<GpuVertexElement>* out);

// The element of `usage` and `index`; null when there is none.
const GpuVertexElement* GpuDeclFindElement(const std::vector<GpuVertexElement>& elements,
                                           std::uint32_t usage, std::uint32_t index);

// The vertex size of stream `stream` of an element list (end of the last element).
std::uint32_t GpuDeclStreamSize(const std::vector<GpuVertexElement>& elements,
                                std::uint32_t stream);

// Reads one element into four floats; missing components are 0 (x, y, z) and 1 (w).
// Colours read (R, G, B, A) = (byte 2, byte 1, byte 0, byte 3) / 255.
void GpuFetchElement(std::uint32_t type, const std::uint8_t* source, float out[4]);

// A vertex after vertex processing. Without pre-transformed input the
// position is in clip space (x, y, z, w); pre-transformed vertices carry
// screen-space (x, y, z, 1/w) as given.
struct GpuTransformedVertex {
  float position[4];
  float diffuse[4];   // r, g, b, a
  float specular[4];  // r, g, b, a
  float fog;
  float pointSize;
  float tex[GPU_VS_TEXCOORDS][4];
};

// Primitives ready for rasterisation: vertices and, for indexed draws,
// indices into `vertices`.
struct GpuPrimitiveBatch {
  std::uint32_t type;  // GpuPrimitiveType
  std::uint32_t primitiveCount;
  bool pretransformed;
  std::uint32_t outputsWritten;              // bit per GpuVsOutput
  std::uint8_t outputMask[GPU_VSOUT_COUNT];  // components written per output
  const GpuTransformedVertex* vertices;
  std::uint32_t vertexCount;
  const std::uint32_t* indices;  // null: vertices are used in order
  std::uint32_t indexCount;
};

// The vertices a draw of `primitiveCount` primitives of `type` uses; 0 for
// unknown types.
std::uint32_t GpuPrimitiveVertexCount(std::uint32_t type, std::uint32_t primitiveCount);

// One vertex stream as the fetch sees it.
struct GpuStreamView {
  const std::uint8_t* data;  // null when nothing is bound
  std::size_t size;          // bytes readable from `data`
  std::uint32_t stride;
};

// Everything vertex processing reads.
struct GpuVertexInput {
  const std::vector<GpuVertexElement>* elements;
  GpuStreamView streams[GPU_MAX_STREAMS];
  const GpuVsProgram* program;  // null: pre-transformed fixed-function input
};

// Whether vertices first .. first + count - 1 of every stream the input uses
// lie inside the bound data, and the input can be processed at all.
bool GpuVertexInputCheck(const GpuVertexInput& input, std::uint32_t first, std::uint32_t count);

// Processes vertices first .. first + count - 1 into out[0 .. count - 1].
// `context` must hold the draw's constants (GpuVsPrepareConstants) when a
// program runs. Fills the batch's output description.
void GpuVertexProcess(const GpuVertexInput& input, std::uint32_t first, std::uint32_t count,
                      GpuVsContext* context, GpuTransformedVertex* out, GpuPrimitiveBatch* batch);
