#include "tools/grmat/grmatwrite.h"

#include "engine/gr/grmatfile.h"

CGrmatWriter::CGrmatWriter(u32 version) {
  PutU32(m_bytes, GRMAT_SIGNATURE);
  PutU32(m_bytes, version);
}

void CGrmatWriter::PutU32(std::vector<u8>& out, u32 value) {
  for (u32 i = 0; i < 4; ++i) out.push_back(u8(value >> (8 * i)));
}

void CGrmatWriter::AddChunk(u32 tag, const void* body, u32 bytes) {
  PutU32(m_bytes, tag);
  PutU32(m_bytes, bytes);
  const auto* first = static_cast<const u8*>(body);
  m_bytes.insert(m_bytes.end(), first, first + bytes);
}

void CGrmatWriter::AddDescription(const GrmatDescription& d) {
  std::vector<u8> body = {d.texArrayRange,   d.textureCount,        d.texTransformRange,
                          d.sortCode,        u8(d.flags),           u8(d.flags >> 8),
                          u8(d.textureTypes), u8(d.textureTypes >> 8)};
  for (u32 mask : d.layerMasks) PutU32(body, mask);
  AddChunk(GRMAT_TAG_GRMT, body.data(), u32(body.size()));
}

void CGrmatWriter::AddLayers(const std::vector<GrmatLayer>& layers) {
  const u32 n = u32(layers.size());
  std::vector<u8> body;
  PutU32(body, n);
  // Offsets are counted from the chunk start's field positions (+12..+28);
  // the arrays start right after the header at +32.
  for (u32 a = 0; a < 5; ++a) {
    const u32 field = 12 + 4 * a;
    const u32 start = 32 + a * n * 4;
    PutU32(body, start - field);
  }
  for (const GrmatLayer& l : layers) PutU32(body, l.op);
  for (const GrmatLayer& l : layers) PutU32(body, u32(l.texArray));
  for (const GrmatLayer& l : layers) PutU32(body, u32(l.transformSlot));
  for (const GrmatLayer& l : layers) PutU32(body, l.flags);
  for (const GrmatLayer& l : layers) PutU32(body, l.texture);
  AddChunk(GRMAT_TAG_GRSN, body.data(), u32(body.size()));
}

void CGrmatWriter::AddShaders(const void* body, u32 bytes) {
  AddChunk(GRMAT_TAG_DX9S, body, bytes);
}
