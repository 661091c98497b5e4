// Writes the body of a DX9S chunk: sampler sets, SHAD program records (a
// token stream with the names of the constants it reads and their
// registers) and techniques of passes, laid out front to back with every
// array placed by an offset from its own field. CGrmatWriter::AddShaders
// wraps the body in its chunk header.
#pragma once

#include <string>
#include <vector>

#include "base/rtl/types.h"

struct GrmatSamplerSet {
  u32 layer = 0;             // the material layer whose texture the sampler reads
  std::vector<u32> block;    // mask, then one value per mask bit (empty: none)
};

struct GrmatShaderConstant {
  std::string name;
  u32 reg = 0;
  u32 count = 1;
};

struct GrmatShaderProgram {
  std::vector<u32> tokens;
  std::vector<GrmatShaderConstant> constants;
};

struct GrmatPass {
  std::vector<u32> renderBlock;  // two masks, then the values (empty: none)
  std::vector<u32> samplers;     // sampler-set indices, one per sampler
  u32 pixelShader = 0;           // program index
  u32 vertexShader = 0;          // program index; the program count: generated
  std::vector<u32> texGen;       // texture-coordinate codes of a generated program
  std::vector<u32> transforms;   // one per texGen entry
  u32 keyBits = 0;
  u32 flags = 0;
};

struct GrmatTechnique {
  std::string name;
  u16 minPs = 0x0101;  // lowest pixel- and vertex-program versions
  u16 minVs = 0x0101;
  std::vector<GrmatPass> passes;
};

// The chunk with its 8-byte header ("DX9S", body size).
std::vector<u8> GrmatWriteShaderChunk(const std::vector<GrmatSamplerSet>& sets,
                                      const std::vector<GrmatShaderProgram>& programs,
                                      const std::vector<GrmatTechnique>& techniques);
