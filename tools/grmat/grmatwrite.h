// Writes material files: the signature and version, then the chunks in the
// order they are added. The description (GRMT), the fixed-function layer set
// (GRSN) and the back end's shader programs (DX9S, an opaque body here) each
// have a writer; AddChunk writes any other tag. Used by the graphics core's
// tests and by the content builder.
#pragma once

#include <vector>

#include "base/rtl/types.h"

// File material flags of the description.
constexpr u16 GRMAT_FLAG_LIT = 0x2;  // the back end gives the programs the lights

struct GrmatDescription {
  u8 texArrayRange = 0;      // texture-coordinate sets read, 0..8
  u8 textureCount = 0;       // textures the material expects
  u8 texTransformRange = 0;  // texture-transform indices expected, 0..8
  u8 sortCode = 1;           // file sort code (1: the opaque group)
  u16 flags = 0;             // file material flags
  u16 textureTypes = 0;      // bit n: texture n is a cube texture
  u32 layerMasks[4] = {~0u, ~0u, ~0u, ~0u};  // layers needed per detail level
};

// One layer, in the file's own codes.
struct GrmatLayer {
  u32 op = 0;              // file op code
  s32 texArray = 0;        // texture-coordinate set, or -1..-3 generated
  s32 transformSlot = -1;  // index into the material's texture-transform list
  u32 flags = 0;           // file layer flags
  u32 texture = 0;         // collage texture index
};

class CGrmatWriter {
 public:
  explicit CGrmatWriter(u32 version = 4);
  void AddDescription(const GrmatDescription& description);
  // The five arrays follow the header in field order, each placed by its
  // offset from its own field.
  void AddLayers(const std::vector<GrmatLayer>& layers);
  void AddShaders(const void* body, u32 bytes);
  void AddChunk(u32 tag, const void* body, u32 bytes);
  const std::vector<u8>& Bytes() const { return m_bytes; }

 private:
  void PutU32(std::vector<u8>& out, u32 value);
  std::vector<u8> m_bytes;
};
