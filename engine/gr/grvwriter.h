// Vertex-layout writers: lay out vertices of position, normal and one to four
// texture-coordinate sets (formats 0x105, 0x305, 0x705, 0xF05) from separate
// arrays, with the normal negated for back faces (two-sided cloth). Eight
// writers, one per set count and flip flag, are registered by static
// initialisation and looked up by those two values; the table is read-only
// once the program's main code runs.
#pragma once

#include "base/rtl/types.h"
#include "engine/gr/grmatrix.h"

constexpr u32 GR_VERTEX_WRITER_MAX_SETS = 4;

class GrVertexWriter {
 public:
  GrVertexWriter(u32 texSetCount, u32 flip) : m_texSetCount(texSetCount), m_flip(flip) {}
  virtual ~GrVertexWriter() = default;
  // Writes `count` vertices: position, normal (negated when flipped), then
  // texSetCount (u, v) pairs read consecutively from texCoords.
  virtual void Write(void* dest, const Coord3f* positions, const Coord3f* normals,
                     const float* texCoords, u32 count) const;

  u32 m_texSetCount;  // 1 to 4
  u32 m_flip;         // 0 or 1
};

// Constructs a writer in static storage and adds it to the table.
void GrVertexWriterRegister(u32 texSetCount, u32 flip);
// The registered writer, or null.
const GrVertexWriter* GrVertexWriterFind(u32 texSetCount, u32 flip);
