#include "engine/gr/grvwriter.h"

#include <cstring>
#include <new>

#include "base/os/errdump/ederror.h"

namespace {

constexpr u32 WRITER_COUNT = GR_VERTEX_WRITER_MAX_SETS * 2;

// The table (eight entries, scanned): the writers live in raw static storage so registration from
// static initialisers does not depend on the order of initialisation.
alignas(GrVertexWriter) unsigned char s_storage[WRITER_COUNT][sizeof(GrVertexWriter)];
constinit GrVertexWriter* s_table[WRITER_COUNT] = {};
constinit u32 s_count = 0;

[[maybe_unused]] const bool s_registered = [] {
  for (u32 flip = 0; flip <= 1; ++flip) {
    for (u32 sets = 1; sets <= GR_VERTEX_WRITER_MAX_SETS; ++sets) GrVertexWriterRegister(sets, flip);
  }
  return true;
}();

}  // namespace

void GrVertexWriter::Write(void* dest, const Coord3f* positions, const Coord3f* normals,
                           const float* texCoords, u32 count) const {
  auto* out = static_cast<float*>(dest);
  const float sign = m_flip ? -1.0f : 1.0f;
  const u32 pairFloats = m_texSetCount * 2;
  for (u32 i = 0; i < count; ++i) {
    out[0] = positions[i].x;
    out[1] = positions[i].y;
    out[2] = positions[i].z;
    out[3] = normals[i].x * sign;
    out[4] = normals[i].y * sign;
    out[5] = normals[i].z * sign;
    std::memcpy(out + 6, texCoords + size_t(i) * pairFloats, pairFloats * sizeof(float));
    out += 6 + pairFloats;
  }
}

void GrVertexWriterRegister(u32 texSetCount, u32 flip) {
  ASSERTMSG(texSetCount >= 1 && texSetCount <= GR_VERTEX_WRITER_MAX_SETS, "texSetCount 1..4");
  ASSERTMSG(flip <= 1, "flip 0 or 1");
  if (GrVertexWriterFind(texSetCount, flip)) return;
  ASSERTMSG(s_count < WRITER_COUNT, "s_count < WRITER_COUNT");
  s_table[s_count] = new (s_storage[s_count]) GrVertexWriter(texSetCount, flip);
  ++s_count;
}

const GrVertexWriter* GrVertexWriterFind(u32 texSetCount, u32 flip) {
  for (u32 i = 0; i < s_count; ++i) {
    const GrVertexWriter* writer = s_table[i];
    if (writer->m_texSetCount == texSetCount && writer->m_flip == flip) {
      return writer;
    }
  }
  return nullptr;
}
