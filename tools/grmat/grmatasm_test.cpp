// The shader assembler and material sources: streams as the device reads
// them, errors with their line, and material data the reader and the back
// end's checks accept.
#include <gtest/gtest.h>

#include <algorithm>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "engine/gr/grmatfile.h"
#include "platform/gpu/gpu_ps.h"
#include "platform/gpu/gpu_shader.h"
#include "tools/grmat/grmatasm.h"
#include "tools/grmat/grmatsource.h"
#include "tools/grmat/grmatwrite.h"

namespace {

u32 Bits(float f) {
  u32 b;
  std::memcpy(&b, &f, 4);
  return b;
}

TEST(GrmatAsm, ProgramsAssembleToTheDeviceEncoding) {
  struct Case {
    const char* name;
    const char* text;
    std::vector<u32> tokens;
  };
  const Case cases[] = {
      {"pixel program",
       "ps_2_0\n"
       "dcl t0.xy      ; a comment\n"
       "dcl_2d s0\n"
       "def c1, 0.5, 1, -2, 0\n"
       "texld r0, t0, s0\n"
       "mad_sat r1.xyz, -r0.x, c1.wzy, r0\n"
       "mov oC0, r1\n",
       {0xFFFF0200,
        0x0200001F, 0x80000000, 0xB0030000,                          // dcl t0.xy
        0x0200001F, 0x90000000, 0xA00F0800,                          // dcl_2d s0
        0x05000051, 0xA00F0001, Bits(0.5f), Bits(1), Bits(-2), 0,    // def c1
        0x03000042, 0x800F0000, 0xB0E40000, 0xA0E40800,              // texld
        0x04000004, 0x80170001, 0x81000000, 0xA05B0001, 0x80E40000,  // mad_sat
        0x02000001, 0x800F0800, 0x80E40001,                          // mov oC0
        0x0000FFFF}},
      {"vertex program",
       "vs_1_1\n"
       "dcl_position v0\n"
       "dcl_color v5\n"
       "dcl_texcoord v7\n"
       "dcl_texcoord2 v8\n"
       "# outputs\n"
       "mov oPos, v0\n"
       "frc r0.xy, v0.zz\n"
       "mov oT1.xy, r0\n",
       {0xFFFE0101,
        0x0000001F, 0x80000000, 0x900F0000,  // dcl_position v0
        0x0000001F, 0x8000000A, 0x900F0005,  // dcl_color v5
        0x0000001F, 0x80000005, 0x900F0007,  // dcl_texcoord v7
        0x0000001F, 0x80020005, 0x900F0008,  // dcl_texcoord2 v8: usage index 2
        0x00000001, 0xC00F0000, 0x90E40000,  // mov oPos
        0x00000013, 0x80030000, 0x90AA0000,  // frc
        0x00000001, 0xE0030001, 0x80E40000,  // mov oT1.xy
        0x0000FFFF}},
      {"ps_1_1 program: tex, shifts, the signed scale and alpha replicate",
       "ps_1_1\n"
       "def c1, 1, 1, 1, 1\n"
       "tex t0\n"
       "tex t1\n"
       "mov_sat r1.a, t0_bx2\n"
       "mul_x2 r0.rgb, t0, v0\n"
       "mad r0.rgb, t1, r1.a, -c1\n"
       "mov r0.a, c1\n",
       {0xFFFF0101,
        0x00000051, 0xA00F0001, Bits(1), Bits(1), Bits(1), Bits(1),  // def: no length bits
        0x00000042, 0xB00F0000,                                      // tex t0
        0x00000042, 0xB00F0001,                                      // tex t1
        0x00000001, 0x80180001, 0xB4E40000,                          // mov_sat, _bx2
        0x00000005, 0x81070000, 0xB0E40000, 0x90E40000,              // mul_x2
        0x00000004, 0x80070000, 0xB0E40001, 0x80FF0001, 0xA1E40001,  // mad
        0x00000001, 0x80080000, 0xA0E40001,                          // mov r0.a
        0x0000FFFF}},
      {"ps_1_1 bump reflection: the matrix rows and the reflected eye vector",
       "ps_1_1\n"
       "tex t0\n"
       "texm3x3pad t1, t0_bx2\n"
       "texm3x3pad t2, t0_bx2\n"
       "texm3x3vspec t3, t0_bx2\n"
       "mul r0, t3, v0\n",
       {0xFFFF0101,
        0x00000042, 0xB00F0000,                          // tex t0
        0x00000049, 0xB00F0001, 0xB4E40000,              // texm3x3pad t1
        0x00000049, 0xB00F0002, 0xB4E40000,              // texm3x3pad t2
        0x0000004D, 0xB00F0003, 0xB4E40000,              // texm3x3vspec t3
        0x00000005, 0x800F0000, 0xB0E40003, 0x90E40000,  // mul
        0x0000FFFF}},
      {"vertex program reading the normal",
       "vs_1_1\n"
       "dcl_position v0\n"
       "dcl_normal v3\n"
       "mov oPos, v0\n"
       "mov oT0.xyz, v3\n",
       {0xFFFE0101,
        0x0000001F, 0x80000000, 0x900F0000,  // dcl_position v0
        0x0000001F, 0x80000003, 0x900F0003,  // dcl_normal v3: usage 3
        0x00000001, 0xC00F0000, 0x90E40000,  // mov oPos
        0x00000001, 0xE0070000, 0x90E40003,  // mov oT0.xyz
        0x0000FFFF}},
      {"vertex program reading a tangent frame",
       "vs_1_1\n"
       "dcl_position v0\n"
       "dcl_tangent v1\n"
       "dcl_binormal v2\n"
       "mov oPos, v0\n"
       "add oT0.xyz, v1, v2\n",
       {0xFFFE0101,
        0x0000001F, 0x80000000, 0x900F0000,  // dcl_position v0
        0x0000001F, 0x80000006, 0x900F0001,  // dcl_tangent v1: usage 6
        0x0000001F, 0x80000007, 0x900F0002,  // dcl_binormal v2: usage 7
        0x00000001, 0xC00F0000, 0x90E40000,  // mov oPos
        0x00000002, 0xE0070000, 0x90E40001, 0x90E40002,  // add oT0.xyz
        0x0000FFFF}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GrmatShaderProgram program;
    std::string error;
    ASSERT_TRUE(GrmatAssemble(c.text, &program, &error)) << error;
    EXPECT_EQ(program.tokens, c.tokens);
    std::string detail;
    if ((c.tokens[0] >> 16) == 0xFFFF) {
      GpuPsProgram checked;
      EXPECT_EQ(GpuPsValidate(program.tokens.data(), program.tokens.size(), &checked, &detail),
                GPU_PS_OK)
          << detail;
    } else {
      GpuVsProgram checked;
      EXPECT_EQ(GpuVsValidate(program.tokens.data(), program.tokens.size(), GPU_VS_MAX_CONSTS,
                              &checked, &detail),
                GPU_VS_OK)
          << detail;
    }
  }
}

TEST(GrmatAsm, ConstantNamesAreKeptWithTheirRegisters) {
  GrmatShaderProgram program;
  std::string error;
  ASSERT_TRUE(GrmatAssemble("ps_2_0\nconst BloomAmount c0\nconst Bones c4 12\nmov oC0, c0\n",
                            &program, &error))
      << error;
  ASSERT_EQ(program.constants.size(), 2u);
  EXPECT_EQ(program.constants[0].name, "BloomAmount");
  EXPECT_EQ(program.constants[0].reg, 0u);
  EXPECT_EQ(program.constants[1].reg, 4u);
  EXPECT_EQ(program.constants[1].count, 12u);
}

TEST(GrmatAsm, MistakesAreReportedWithTheirLine) {
  struct Case {
    const char* text;
    const char* error;
  };
  const Case cases[] = {
      {"mov r0, r1\n", "line 1: the version line must come first"},
      {"", "line 0: no version line (ps_1_1, ps_2_0 or vs_1_1)"},
      {"ps_2_0\ntex t0\n", "line 2: tex needs ps_1_1"},
      {"ps_2_0\ntexm3x3pad t1, t0\n", "line 2: texm3x3pad needs ps_1_1"},
      {"ps_1_1\ntexld r0, t0, s0\n", "line 2: texld needs ps_2_0"},
      {"ps_2_0\nmul_x2 r0, r1, r2\n", "line 2: _x2 needs ps_1_1"},
      {"ps_2_0\nmov r0, r1_bx2\n", "line 2: _bx2 needs a ps_1_1 register: r1_bx2"},
      {"ps_1_1\nmov r0, r1_bx2x\n", "line 2: _bx2 needs a ps_1_1 register: r1_bx2x"},
      {"ps_2_0\nps_2_0\n", "line 2: a second version line"},
      {"ps_2_0\nnrm r0, r1\n", "line 2: unknown instruction: nrm"},
      {"ps_2_0\nmov r0\n", "line 2: mov takes 2 operands"},
      {"ps_2_0\nmov r0.yx, r1\n", "line 2: bad write mask: r0.yx"},
      {"ps_2_0\nmov r0, r1.xyzwx\n", "line 2: bad swizzle: r1.xyzwx"},
      {"ps_2_0\nmov q0, r1\n", "line 2: unknown register: q0"},
      {"ps_2_0\nmov oPos, r1\n", "line 2: unknown register: oPos"},
      {"vs_1_1\nlrp r0, r1, r2, r3\n", "line 2: lrp in a vertex program"},
      {"vs_1_1\nmov_sat r0, r1\n", "line 2: _sat in a vertex program"},
      {"vs_1_1\ndcl v0\n", "line 2: dcl needs a usage in a vertex program"},
      {"vs_1_1\ndcl_texcoord8 v1\n", "line 2: unknown instruction: dcl_texcoord8"},
      {"ps_2_0\ndcl_texcoord1 t0\n", "line 2: dcl_texcoord in a pixel program"},
      {"ps_2_0\ndef c0, 1, 2, x, 4\n", "line 2: bad number: x"},
      {"ps_2_0\nconst Name r0\n", "line 2: const names a constant register: r0"},
      {"ps_2_0\nconst Name c0 0\n", "line 2: a constant of no registers"},
      {"ps_2_0\nmov r4096, r0\n", "line 2: register number too large: r4096"},
      {"ps_2_0\nmov r99999999999999999999, r0\n",
       "line 2: register number too large: r99999999999999999999"},
      {"ps_2_0\nmov r0, r4294967296\n", "line 2: register number too large: r4294967296"},
  };
  for (const Case& c : cases) {
    GrmatShaderProgram program;
    std::string error;
    EXPECT_FALSE(GrmatAssemble(c.text, &program, &error)) << c.text;
    EXPECT_EQ(error, c.error) << c.text;
  }
}

// Program files a source may name.
const std::map<std::string, std::string> kFiles = {
    {"quad.vsh", "vs_1_1\ndcl_position v0\nconst ScreenDimsInv c8\nmov oPos, v0\n"
                 "mov r0, c8\nadd oT0.xy, v0, r0\n"},
    {"two.psh", "ps_2_0\ndcl t0.xy\ndcl_2d s0\ndcl_2d s1\nconst BloomAmount c0\n"
                "texld r0, t0, s0\ntexld r1, t0, s1\nmad r0, r1, c0, r0\nmov oC0, r0\n"},
    {"added.psh", "ps_1_1\ntex t0\ntex t1\nmul r0, t0, t1\n"},
    {"normal.vsh", "vs_1_1\ndcl_position v0\ndcl_normal v3\nmov oPos, v0\n"
                   "mov oT0.xy, v3\nmov oT1.xyz, v3\n"},
};

bool Read(const std::string& name, std::string* text) {
  const auto it = kFiles.find(name);
  if (it == kFiles.end()) return false;
  *text = it->second;
  return true;
}

u32 Word(const u8* at) {
  u32 w;
  std::memcpy(&w, at, 4);
  return w;
}

TEST(GrmatSource, BuildsDescriptionLayersAndPrograms) {
  const char* text =
      "# two textures\n"
      "textures 2\n"
      "vertex quad.vsh\n"
      "pixel two.psh\n"
      "sampler 0 texture 0 ADDRESSU CLAMP MINFILTER LINEAR\n"
      "sampler 1 texture 1\n"
      "render ALPHABLENDENABLE TRUE SRCBLEND SRCALPHA DESTBLEND INVSRCALPHA\n";
  GrmatSource source;
  std::string error;
  ASSERT_TRUE(GrmatBuildSource(text, Read, &source, &error)) << error;
  const u8* data = source.bytes.data();
  const u32 size = u32(source.bytes.size());
  EXPECT_EQ(Word(data), GRMAT_SIGNATURE);
  u32 bytes = 0;
  const u8* grmt = GrMatFindChunk(data, size, GRMAT_TAG_GRMT, &bytes);
  ASSERT_NE(grmt, nullptr);
  EXPECT_EQ(grmt[8 + 1], 2) << "texture count";
  const u8* grsn = GrMatFindChunk(data, size, GRMAT_TAG_GRSN, &bytes);
  ASSERT_NE(grsn, nullptr);
  EXPECT_EQ(Word(grsn + 8), 2u) << "one fallback layer per texture";
  const u8* dx9s = GrMatFindChunk(data, size, GRMAT_TAG_DX9S, &bytes);
  ASSERT_NE(dx9s, nullptr);
  EXPECT_EQ(Word(dx9s + 8), 2u) << "sampler sets";
  EXPECT_EQ(Word(dx9s + 16), 2u) << "programs: pixel, vertex";
  EXPECT_EQ(Word(dx9s + 24), 1u) << "one technique";
  // The first sampler set: layer 0, mask of ADDRESSU (1) and MINFILTER (6).
  const u32 setTable = 12 + Word(dx9s + 12);
  const u32 set = setTable + Word(dx9s + setTable);
  EXPECT_EQ(Word(dx9s + set), 0u);
  EXPECT_EQ(Word(dx9s + set + 4), 3u);
  const u32 block = set + 8 + Word(dx9s + set + 8);
  EXPECT_EQ(Word(dx9s + block), (1u << 1) | (1u << 6));
  EXPECT_EQ(Word(dx9s + block + 4), 3u);
  EXPECT_EQ(Word(dx9s + block + 8), 2u);
  EXPECT_EQ(source.passes.at(0).pixel.constants.at(0).name, "BloomAmount");
  EXPECT_EQ(source.passes.at(0).vertex.constants.at(0).name, "ScreenDimsInv");
}

TEST(GrmatSource, APixelOnlySourceLeavesTheVertexProgramToTheBackEnd) {
  GrmatSource source;
  std::string error;
  ASSERT_TRUE(GrmatBuildSource("textures 2\npixel two.psh\nsampler 0 texture 0\n"
                               "sampler 1 texture 1\n",
                               Read, &source, &error))
      << error;
  u32 bytes = 0;
  const u8* dx9s =
      GrMatFindChunk(source.bytes.data(), u32(source.bytes.size()), GRMAT_TAG_DX9S, &bytes);
  ASSERT_NE(dx9s, nullptr);
  EXPECT_EQ(Word(dx9s + 16), 1u) << "the pixel program alone";
  EXPECT_TRUE(source.passes.at(0).vertex.tokens.empty());
  const u8* grmt =
      GrMatFindChunk(source.bytes.data(), u32(source.bytes.size()), GRMAT_TAG_GRMT, &bytes);
  ASSERT_NE(grmt, nullptr);
  EXPECT_EQ(grmt[8 + 3], 1) << "the opaque sort code when none is given";
  EXPECT_EQ(grmt[8 + 4] | grmt[8 + 5] << 8, 0) << "unlit unless it says so";
}

// A lit material says so in its description's flags, which the back end
// reads to hand the programs the scene's lights.
TEST(GrmatSource, ALitSourceMarksItsDescription) {
  GrmatSource source;
  std::string error;
  ASSERT_TRUE(GrmatBuildSource("textures 1\nlit\npixel two.psh\nsampler 0 texture 0\n", Read,
                               &source, &error))
      << error;
  u32 bytes = 0;
  const u8* grmt =
      GrMatFindChunk(source.bytes.data(), u32(source.bytes.size()), GRMAT_TAG_GRMT, &bytes);
  ASSERT_NE(grmt, nullptr);
  EXPECT_EQ(grmt[8 + 4] | grmt[8 + 5] << 8, GRMAT_FLAG_LIT);
}

TEST(GrmatSource, CoordLinesChooseTheGeneratedCoordinatesAndTheirTransforms) {
  GrmatSource source;
  std::string error;
  ASSERT_TRUE(GrmatBuildSource("textures 2\npixel two.psh\nsampler 0 texture 0\n"
                               "sampler 1 texture 1\ncoord 1 0x1012c transform 2\n",
                               Read, &source, &error))
      << error;
  u32 bytes = 0;
  const u8* dx9s =
      GrMatFindChunk(source.bytes.data(), u32(source.bytes.size()), GRMAT_TAG_DX9S, &bytes);
  ASSERT_NE(dx9s, nullptr);
  const u8* end = dx9s + 8 + bytes;
  const char tag[4] = {'P', 'A', 'S', 'S'};
  const u8* pass = std::search(dx9s, end, tag, tag + 4);
  ASSERT_NE(pass, end);
  ASSERT_EQ(Word(pass + 32), 2u) << "one coordinate per sampler";
  const u8* codes = pass + 36 + Word(pass + 36);
  const u8* selectors = pass + 40 + Word(pass + 40);
  // Sampler 0 keeps set 0 untransformed; sampler 1 reads the camera-space
  // position through entry 2 of the material's transform list.
  EXPECT_EQ(Word(codes), 0u);
  EXPECT_EQ(Word(selectors), 0xFFFFFFFFu);
  EXPECT_EQ(Word(codes + 4), 0x1012Cu);
  EXPECT_EQ(Word(selectors + 4), 0x102u) << "entry 2, applied in 3-D";
  EXPECT_EQ(Word(pass + 48), 0x800u) << "the pass asks for the model's texture transforms";
}

TEST(GrmatSource, AnOwnVertexProgramReadsTheTransformsItNamesInTheNamedTechnique) {
  GrmatSource source;
  std::string error;
  ASSERT_TRUE(GrmatBuildSource("textures 1\ntechnique medium\nvertex quad.vsh\npixel two.psh\n"
                               "sampler 0 texture 0\ntransform 1 2\n",
                               Read, &source, &error))
      << error;
  u32 bytes = 0;
  const u8* dx9s =
      GrMatFindChunk(source.bytes.data(), u32(source.bytes.size()), GRMAT_TAG_DX9S, &bytes);
  ASSERT_NE(dx9s, nullptr);
  const u8* end = dx9s + 8 + bytes;
  const char name[] = "medium";
  EXPECT_NE(std::search(dx9s, end, name, name + 6), end) << "the technique's name";
  const char tag[4] = {'P', 'A', 'S', 'S'};
  const u8* pass = std::search(dx9s, end, tag, tag + 4);
  ASSERT_NE(pass, end);
  // grTexTrans0 reads nothing; grTexTrans1 entry 2 in the 2-D form (no
  // 0x100), and no coordinate code of a generated program.
  ASSERT_EQ(Word(pass + 32), 2u);
  const u8* codes = pass + 36 + Word(pass + 36);
  const u8* selectors = pass + 40 + Word(pass + 40);
  EXPECT_EQ(Word(codes), 0u);
  EXPECT_EQ(Word(codes + 4), 0u);
  EXPECT_EQ(Word(selectors), 0xFFFFFFFFu);
  EXPECT_EQ(Word(selectors + 4), 2u);
  EXPECT_EQ(Word(pass + 48), 0x800u) << "the pass asks for the model's texture transforms";
}

// A pass over four of six textures and an added pass of its own vertex
// program over the fifth and the cube map: the programs, sampler sets and
// passes land where the back end reads them.
TEST(GrmatSource, PassesShareTheSamplerSetsAndProgramsInOrder) {
  GrmatSource source;
  std::string error;
  ASSERT_TRUE(GrmatBuildSource("textures 6\ncube 5\n"
                               "pixel two.psh\nsampler 0 texture 0\nsampler 1 texture 3\n"
                               "pass\nflags 0x80\nvertex normal.vsh\npixel added.psh\n"
                               "sampler 0 texture 4\nsampler 1 texture 5\n"
                               "render ALPHABLENDENABLE TRUE SRCBLEND ONE DESTBLEND ONE\n",
                               Read, &source, &error))
      << error;
  ASSERT_EQ(source.passes.size(), 2u);
  EXPECT_TRUE(source.passes[0].vertex.tokens.empty());
  EXPECT_FALSE(source.passes[1].vertex.tokens.empty());
  const u8* data = source.bytes.data();
  const u32 size = u32(source.bytes.size());
  u32 bytes = 0;
  const u8* grmt = GrMatFindChunk(data, size, GRMAT_TAG_GRMT, &bytes);
  ASSERT_NE(grmt, nullptr);
  EXPECT_EQ(grmt[8 + 1], 6) << "texture count";
  EXPECT_EQ(grmt[8 + 6] | grmt[8 + 7] << 8, 0x20) << "texture 5 is a cube texture";
  const u8* grsn = GrMatFindChunk(data, size, GRMAT_TAG_GRSN, &bytes);
  ASSERT_NE(grsn, nullptr);
  ASSERT_EQ(Word(grsn + 8), 2u) << "fallback layers: what the first pass reads";
  const u8* textures = grsn + 28 + Word(grsn + 28);
  EXPECT_EQ(Word(textures), 0u);
  EXPECT_EQ(Word(textures + 4), 3u);
  const u8* dx9s = GrMatFindChunk(data, size, GRMAT_TAG_DX9S, &bytes);
  ASSERT_NE(dx9s, nullptr);
  EXPECT_EQ(Word(dx9s + 8), 4u) << "sampler sets of both passes";
  EXPECT_EQ(Word(dx9s + 16), 3u) << "programs: two.psh, added.psh, normal.vsh";
  const u32 techTable = 28 + Word(dx9s + 28);
  const u32 tech = techTable + Word(dx9s + techTable);
  EXPECT_EQ(Word(dx9s + tech + 16), 2u) << "passes";
  EXPECT_EQ(Word(dx9s + tech + 24), 0x01010200u) << "ps_2_0 and vs_1_1 at least";
  const u32 passTable = tech + 20 + Word(dx9s + tech + 20);
  struct Expected {
    u32 pixel, vertex, firstSet, flags;
  };
  const Expected expected[2] = {{0, 3, 0, 0}, {1, 2, 2, 0x80}};
  for (u32 p = 0; p < 2; ++p) {
    SCOPED_TRACE(p);
    const u32 pass = passTable + 4 * p + Word(dx9s + passTable + 4 * p);
    EXPECT_EQ(Word(dx9s + pass + 24), expected[p].pixel);
    EXPECT_EQ(Word(dx9s + pass + 28), expected[p].vertex) << "3: generated";
    EXPECT_EQ(Word(dx9s + pass + 48), expected[p].flags);
    ASSERT_EQ(Word(dx9s + pass + 16), 2u);
    const u32 list = pass + 20 + Word(dx9s + pass + 20);
    EXPECT_EQ(Word(dx9s + list), expected[p].firstSet);
    EXPECT_EQ(Word(dx9s + list + 4), expected[p].firstSet + 1);
    EXPECT_EQ(Word(dx9s + pass + 8) != 0, p == 1) << "render states of the added pass only";
  }
}

// Fallback lines give the layers a device without programs draws: their
// textures, layer ops and coordinate sets, in the order written.
TEST(GrmatSource, FallbackLinesAreTheFallbackLayersInOrder) {
  GrmatSource source;
  std::string error;
  ASSERT_TRUE(GrmatBuildSource("textures 3\npixel two.psh\nsampler 0 texture 0\n"
                               "sampler 1 texture 1\nfallback 0\nfallback 1 op 6 set 1\n"
                               "fallback 2 set 0 op 6\n",
                               Read, &source, &error))
      << error;
  u32 bytes = 0;
  const u8* grsn =
      GrMatFindChunk(source.bytes.data(), u32(source.bytes.size()), GRMAT_TAG_GRSN, &bytes);
  ASSERT_NE(grsn, nullptr);
  ASSERT_EQ(Word(grsn + 8), 3u) << "texture 2 is read by no sampler, yet listed";
  auto array = [&](u32 a, u32 i) { return Word(grsn + 12 + 4 * a + Word(grsn + 12 + 4 * a) + 4 * i); };
  const u32 ops[3] = {0, 6, 6}, sets[3] = {0, 1, 0};
  for (u32 i = 0; i < 3; ++i) {
    EXPECT_EQ(array(0, i), ops[i]) << i;
    EXPECT_EQ(array(1, i), sets[i]) << i;
    EXPECT_EQ(array(4, i), i) << i;
  }
}

TEST(GrmatSource, MistakesAreRefused) {
  const std::string good =
      "textures 1\nvertex quad.vsh\npixel two.psh\nsampler 0 texture 0\n";
  struct Case {
    std::string text;
    const char* error;
  };
  const Case cases[] = {
      {"textures 9\n", "line 1: textures <1..8>"},
      {"cube 8\n", "line 1: cube <T>"},
      {good + "cube 1\n", "a cube line names a texture past the material's 1"},
      {good + "cube 0\n",
       "the fallback layers need a texture the first pass reads that is not a cube texture"},
      {"textures 2\ncube 0\npixel two.psh\nsampler 0 texture 0\n"
       "pass\npixel two.psh\nsampler 0 texture 1\n",
       "the fallback layers need a texture the first pass reads that is not a cube texture"},
      {"pass 2\n", "line 1: pass takes nothing"},
      {"flags 0xG\n", "line 1: flags <code>"},
      {good + "pass\n", "the pass of line 5: a pass needs a pixel program and a sampler"},
      {good + "pass\npixel two.psh\nsampler 0 texture 0\nsampler 1 texture 1\n",
       "the pass of line 5: a sampler reads texture 1 of 1"},
      {"sort 12\n", "line 1: sort <0..11>"},
      {"lit 1\n", "line 1: lit takes nothing"},
      {"vertex none.vsh\n", "line 1: cannot read none.vsh"},
      {"vertex two.psh\n", "line 1: two.psh is not a vertex program"},
      {"pixel two.psh\npixel two.psh\n", "line 2: a second pixel program"},
      {"sampler 1 texture 0\n", "line 1: samplers are numbered from 0 in order"},
      {"sampler 0 texture 0 ADDRESSU\n", "line 1: states come in pairs of a state and a value"},
      {"render ZENABLE 0\n", "line 1: unknown state ZENABLE"},
      // A state without a default: the back end would refuse the material.
      {"render ZWRITEENABLE FALSE\n", "line 1: unknown state ZWRITEENABLE"},
      {"render SRCBLEND SOMETIMES\n", "line 1: unknown value SOMETIMES"},
      {"render SRCBLEND ONE SRCBLEND ZERO\n", "line 1: state SRCBLEND named twice"},
      {"blend ONE\n", "line 1: unknown statement blend"},
      {"pixel two.psh\nsampler 0 texture 0\n", "a material needs textures"},
      {"textures 1\n", "a pass needs a pixel program and a sampler"},
      {good + "sampler 1 texture 1\n", "a sampler reads texture 1 of 1"},
      {"coord 0 12 transform\n", "line 1: coord <S> <code> [transform <T>]"},
      {"coord 0 0xG\n", "line 1: coord <S> <code> [transform <T>]"},
      {"coord 0 1\ncoord 0 2\n", "line 2: coord 0 named twice"},
      {good + "coord 0 0x2c\n", "coordinates belong to the generated vertex program"},
      {"textures 1\npixel two.psh\nsampler 0 texture 0\ncoord 1 0\n",
       "coord 1 without its sampler"},
      {"transform 0\n", "line 1: transform <S> <T>"},
      {"transform 0 1\ntransform 0 2\n", "line 2: transform 0 named twice"},
      {"textures 1\npixel two.psh\nsampler 0 texture 0\ntransform 0 0\n",
       "transform lines belong to a material's own vertex program"},
      {"technique ultra\n", "line 1: technique <high|medium|low>"},
      {"fallback\n", "line 1: fallback <T> [op <0..15>] [set <0..7>]"},
      {"fallback 0 op 16\n", "line 1: fallback <T> [op <0..15>] [set <0..7>]"},
      {"fallback 0 set\n", "line 1: fallback <T> [op <0..15>] [set <0..7>]"},
      {"fallback 0 mode 1\n", "line 1: fallback <T> [op <0..15>] [set <0..7>]"},
      {good + "fallback 1\n",
       "a fallback layer names texture 1, which is past the material's textures or a cube texture"},
  };
  for (const Case& c : cases) {
    GrmatSource source;
    std::string error;
    EXPECT_FALSE(GrmatBuildSource(c.text, Read, &source, &error)) << c.text;
    EXPECT_EQ(error, c.error) << c.text;
  }
}

}  // namespace
