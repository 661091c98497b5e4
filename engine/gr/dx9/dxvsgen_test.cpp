// The generator's token streams, checked word for word where the listing is
// fixed, and run on the device's vs_1_1 interpreter.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/gr/dx9/dxdecl.h"
#include "engine/gr/dx9/dxvsgen.h"
#include "platform/gpu/gpu_shader.h"

namespace {

// Operand words written out by hand (register type bits, swizzle, mask).
constexpr u32 R(u32 n) {
  return n;
}
constexpr u32 V(u32 n) {
  return 0x10000000 | n;
}
constexpr u32 C(u32 n) {
  return 0x20000000 | n;
}
constexpr u32 OPOS = 0x40000000, OFOG = 0x40000001;
constexpr u32 OD(u32 n) {
  return 0x50000000 | n;
}
constexpr u32 OT(u32 n) {
  return 0x60000000 | n;
}
constexpr u32 Dst(u32 reg, u32 mask = 0xF) {
  return 0x80000000 | reg | mask << 16;
}
constexpr u32 Src(u32 reg, u32 swizzle = 0xE4, bool neg = false) {
  return 0x80000000 | reg | swizzle << 16 | (neg ? 0x01000000 : 0);
}
constexpr u32 kX = 0x00, kY = 0x55, kZ = 0xAA, kW = 0xFF;
u32 Bits(float f) {
  u32 b;
  std::memcpy(&b, &f, 4);
  return b;
}

struct Generated {
  std::vector<u32> tokens;
  std::vector<u32> map;
};

Generated Generate(u32 key, u32 format, std::vector<u32> texGen = {}, u32 bones = 67) {
  Generated g;
  IDxShaderGenerate(&g.tokens, &g.map, key, format, u32(texGen.size()), texGen.data(), bones);
  return g;
}

TEST(DxVsGen, UnlitFoglessPosition) {
  const Generated g = Generate(0x80, DX_FVF_XYZ);
  const std::vector<u32> expected = {
      0xFFFE0101, 0x1F,       0x80000000, 0x900F0000,  // dcl_position v0
      0x14,       0xC00F0000, 0x90E40000, 0xA0E40000,  // m4x4 oPos, v0, c0
      0x0000FFFF,
  };
  EXPECT_EQ(g.tokens, expected);
  EXPECT_EQ(g.map, (std::vector<u32>{5, 0 | 4 << 16}));
}

TEST(DxVsGen, DistanceFog) {
  const Generated g = Generate(0, DX_FVF_XYZ);
  const std::vector<u32> expected = {
      0xFFFE0101,    0x1F,           0x80000000,          0x900F0000,
      0x14,          Dst(OPOS),      Src(V(0)),           Src(C(0)),
      0x09,          Dst(R(0), 0x4), Src(V(0)),           Src(C(7)),  // dp4 r0.z, v0, c7
      0x04,          Dst(OFOG),      Src(R(0), kZ, true), Src(C(4), kZ),
      Src(C(4), kW), 0x0000FFFF,
  };
  EXPECT_EQ(g.tokens, expected);
  EXPECT_EQ(g.map, (std::vector<u32>{5, 0 | 4 << 16, 52, 4 | 1 << 16, 4, 5 | 3 << 16}));
}

TEST(DxVsGen, LitTexturedMesh) {
  const Generated g = Generate(0x101, 0x112, {0});
  const std::vector<u32> expected = {
      0xFFFE0101,
      0x51,
      0xA00F000E,
      Bits(0.0f),
      Bits(1.0f),
      Bits(0.0f),
      Bits(0.0f),  // def c14
      0x1F,
      0x80000000,
      0x900F0000,  // dcl v0
      0x1F,
      0x80000003,
      0x900F0002,  // dcl v2 normal
      0x1F,
      0x80000005,
      0x900F0007,  // dcl v7 texcoord0
      0x14,
      0xC00F0000,
      0x90E40000,
      0xA0E40000,  // m4x4 oPos, v0, c0
      0x01,
      Dst(R(0)),
      Src(C(4)),  // mov r0, c4
      0x17,
      Dst(R(1), 0x7),
      Src(V(2)),
      Src(C(5)),  // m3x3 r1.xyz, v2, c5
      0x08,
      Dst(R(1), 0x8),
      Src(R(1)),
      Src(R(1)),  // dp3 r1.w, r1, r1
      0x07,
      Dst(R(1), 0x8),
      Src(R(1), kW),  // rsq r1.w, r1.w
      0x05,
      Dst(R(1), 0x7),
      Src(R(1)),
      Src(R(1), kW),  // mul r1.xyz, r1, r1.w
      0x00000008,
      0x80010002,
      0x80E40001,
      0xA1E40008,  // dp3 r2.x, r1, -c8
      0x0B,
      Dst(R(2), 0x1),
      Src(R(2), kX),
      Src(C(14), kX),  // max r2.x, r2.x, c14.x
      0x04,
      Dst(R(0)),
      Src(R(2), kX),
      Src(C(9)),
      Src(R(0)),  // mad r0, r2.x, c9, r0
      0x01,
      Dst(OD(0), 0x7),
      Src(R(0)),  // mov oD0.xyz, r0
      0x01,
      Dst(OD(0), 0x8),
      Src(C(14), kY),  // mov oD0.w, c14.y
      0x01,
      Dst(OT(0), 0x3),
      Src(V(7)),  // mov oT0.xy, v7
      0x09,
      Dst(R(0), 0x4),
      Src(V(0)),
      Src(C(13)),  // dp4 r0.z, v0, c13
      0x04,
      Dst(OFOG),
      Src(R(0), kZ, true),
      Src(C(10), kZ),
      Src(C(10), kW),
      0x0000FFFF,
  };
  EXPECT_EQ(g.tokens, expected);
  const std::vector<u32> map = {5, 0 | 4 << 16, 6,  4 | 1 << 16,  3, 5 | 3 << 16, 15, 8 | 1 << 16,
                                7, 9 | 1 << 16, 52, 10 | 1 << 16, 4, 11 | 3 << 16};
  EXPECT_EQ(g.map, map);
}

TEST(DxVsGen, SkinnedUsesTheBonePalette) {
  const Generated g = Generate(0x80, DX_FVF_XYZB1 | DX_FVF_LASTBETA_INDEX, {}, 67);
  // The palette at c53 takes no registers below it, so grViewProj is c0..c3
  // and the literals 768 and 1.0 are packed into c4.
  const std::vector<u32> expected = {
      0xFFFE0101, 0x51,           0xA00F0004,    Bits(768.0f),        Bits(1.0f),
      Bits(0.0f), Bits(0.0f),     0x1F,          0x80000000,          0x900F0000,
      0x1F,       0x80000002,     0x900F0001,                          // dcl_blendindices v1
      0x05,       Dst(R(0), 0x1), Src(V(1), kZ), Src(C(4), kX),        // mul r0.x, v1.z, 768
      0x01,       0xB0010000,     Src(R(0), kX),                       // mov a0.x, r0.x
      0x15,       Dst(R(0), 0x7), Src(V(0)),     Src(C(53) | 0x2000),  // m4x3 r0.xyz, v0,
                                                                       // c[a0.x+53]
      0x01,       Dst(R(0), 0x8), Src(C(4), kY),                       // mov r0.w, 1
      0x14,       Dst(OPOS),      Src(R(0)),     Src(C(0)),            // m4x4 oPos, r0, c0
      0x0000FFFF,
  };
  EXPECT_EQ(g.tokens, expected);
  EXPECT_EQ(g.map, (std::vector<u32>{53, 53 | 201 << 16, 2, 0 | 4 << 16}));
}

TEST(DxVsGen, LiteralsSharedAndPacked) {
  // Wrapped lighting for two lights and a sphere map all use 0.5: with 0.0
  // and 1.0 the pool holds three values, one def register.
  const Generated g = Generate(0x902, 0x112, {0x400 | 0x2B});
  u32 defs = 0;
  for (size_t i = 1; i < g.tokens.size() && g.tokens[i] == 0x51; i += 6)
    ++defs;
  EXPECT_EQ(defs, 1u);
  // A tangent frame adds 2.0 and -1.0: five values, two def registers.
  const Generated five = Generate(0x102 | 0x800, 0x40212, {0x400 | 0x2B});
  std::vector<u32> defRegs;
  for (size_t i = 1; i < five.tokens.size() && five.tokens[i] == 0x51; i += 6)
    defRegs.push_back(five.tokens[i + 1]);
  EXPECT_EQ(defRegs.size(), 2u);
}

TEST(DxVsGen, BuiltinConstantNames) {
  struct Case {
    const char* name;
    u32 id;
  };
  const Case cases[] = {{"grWorld", 3},        {"grBones", 53},     {"grTexTrans7", 46},
                        {"grLightPtPos0", 31}, {"grProjection", 0}, {"grHazeParams", 52},
                        {"world", 54},         {"grNothing", 54},   {"", 54}};
  for (const Case& c : cases)
    EXPECT_EQ(IDxShaderFindBuiltinConst(c.name), c.id) << c.name;
}

// ---- Running the shaders --------------------------------------------------

struct ShaderRun {
  GpuVsProgram program;
  std::unique_ptr<GpuVsContext> context = std::make_unique<GpuVsContext>();
};

// Validates the stream and runs one vertex with the given inputs and
// constants (by built-in id, placed where the map says).
bool RunOne(const Generated& g, const std::vector<std::pair<u32, std::vector<float>>>& inputs,
            const std::vector<std::pair<u32, std::vector<float>>>& constants, ShaderRun* run,
            std::string* detail) {
  if (GpuVsValidate(g.tokens.data(), g.tokens.size(), 256, &run->program, detail) != GPU_VS_OK)
    return false;
  float regs[256][4] = {};
  for (const auto& [id, values] : constants) {
    for (size_t m = 0; m < g.map.size(); m += 2) {
      if (g.map[m] != id)
        continue;
      const u32 first = g.map[m + 1] & 0xFFFF;
      for (size_t i = 0; i < values.size(); ++i)
        regs[first + i / 4][i % 4] = values[i];
    }
  }
  GpuVsPrepareConstants(run->program, regs, 256, run->context.get());
  for (const auto& [n, v] : inputs)
    run->context->SetInput(n, 0, v.data());
  GpuVsRun(run->program, run->context.get());
  return true;
}

const std::vector<float> kIdentity4 = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
const std::vector<float> kIdentity3 = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};

TEST(DxVsGen, LitShaderRunsOnTheInterpreter) {
  const Generated g = Generate(0x101, 0x112, {0});
  ShaderRun run;
  std::string detail;
  ASSERT_TRUE(RunOne(g, {{0, {1, 2, 3, 1}}, {2, {0, 0, 2, 0}}, {7, {0.25f, 0.75f, 0, 1}}},
                     {{5, kIdentity4},
                      {3, kIdentity3},
                      {4, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0}},
                      {6, {0.1f, 0.1f, 0.1f, 1}},
                      {15, {0, 0, -1, 0}},  // shines down -z, towards the normal
                      {7, {0.5f, 0.25f, 1, 1}},
                      {52, {0, 10, 0.1f, 1}}},
                     &run, &detail))
      << detail;
  const GpuVsContext& c = *run.context;
  EXPECT_FLOAT_EQ(c.Output(GPU_VSOUT_POS, 0), 1);
  EXPECT_FLOAT_EQ(c.Output(GPU_VSOUT_POS, 2), 3);
  EXPECT_FLOAT_EQ(c.Output(GPU_VSOUT_D0, 0), 0.6f);
  EXPECT_FLOAT_EQ(c.Output(GPU_VSOUT_D0, 1), 0.35f);
  EXPECT_FLOAT_EQ(c.Output(GPU_VSOUT_D0, 2), 1.1f);
  EXPECT_FLOAT_EQ(c.Output(GPU_VSOUT_D0, 3), 1);
  EXPECT_FLOAT_EQ(c.Output(GPU_VSOUT_T0, 0), 0.25f);
  EXPECT_FLOAT_EQ(c.Output(GPU_VSOUT_T0, 1), 0.75f);
  // Fog: (far - depth) / (far - near) = 1 - 3 * 0.1.
  EXPECT_NEAR(c.Output(GPU_VSOUT_FOG, 0), 0.7f, 1e-6);
}

TEST(DxVsGen, SkinnedShaderPicksItsBone) {
  const Generated g = Generate(0x80, DX_FVF_XYZB1 | DX_FVF_LASTBETA_INDEX, {}, 67);
  std::vector<float> palette(67 * 12, 0.0f);
  // Bone 2 translates by (10, 20, 30).
  for (u32 b = 0; b < 67; ++b) {
    float* m = &palette[b * 12];
    m[0] = m[5] = m[10] = 1;
    if (b == 2)
      m[3] = 10, m[7] = 20, m[11] = 30;
  }
  ShaderRun run;
  std::string detail;
  // The index arrives as a packed colour: byte 0 (the bone) in .z, / 255.
  ASSERT_TRUE(RunOne(g, {{0, {1, 1, 1, 1}}, {1, {0, 0, 2.0f / 255.0f, 0}}},
                     {{53, palette}, {2, kIdentity4}}, &run, &detail))
      << detail;
  EXPECT_FLOAT_EQ(run.context->Output(GPU_VSOUT_POS, 0), 11);
  EXPECT_FLOAT_EQ(run.context->Output(GPU_VSOUT_POS, 1), 21);
  EXPECT_FLOAT_EQ(run.context->Output(GPU_VSOUT_POS, 2), 31);
}

TEST(DxVsGen, GeneratedShadersValidate) {
  struct Case {
    const char* what;
    u32 key, format;
    std::vector<u32> texGen;
  };
  const Case cases[] = {
      {"haze", 0x40 | 0x100, 0x112, {0}},
      {"dual lights", 0x200 | 0x100 | 2, 0x112, {0}},
      {"point lights", 0x100 | (2 << 3), 0x112, {0}},
      {"vertex colour", 0x107, 0x152, {0}},
      {"unlit white", 0x100, 0x102, {0}},
      {"eye-scaled", 0x400 | 0x100 | 1, 0x112, {}},
      {"halved dual", 0x1000 | 0x300 | 2, 0x112, {}},
      {"reflected view eye", 0x80, 0x112, {0x2228}},
      {"view normal and position", 0x80, 0x112, {0x22B, 0x22C}},
      {"tangent-space vectors", 0x80, 0x40212, {0x18, 0x19, 0x1A, 0x1B}},
      {"world vectors", 0x80, 0x112, {0x38, 0x39, 0x3A, 0x3B, 0x3C}},
      {"projected depth", 0x80, 0x102, {DX_TEXGEN_PROJECTED_DEPTH}},
      {"transforms", 0x80, 0x202, {0x8000, 0x10000 | 0x100 | 1}},
      {"to colour", 0x80, 0x112, {0x20000 | 0x2B, 0x60000 | 0x3A}},
      {"missing sets and no texture", 0x80, 0x102, {0, 3, DX_TEXGEN_NONE}},
      {"skinned lit", 0x101 | (1 << 3), 0x8016 | 0x100, {0x2B}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Generated g = Generate(c.key, c.format, c.texGen);
    GpuVsProgram program;
    std::string detail;
    EXPECT_EQ(GpuVsValidate(g.tokens.data(), g.tokens.size(), 256, &program, &detail), GPU_VS_OK)
        << detail;
  }
}

TEST(DxVsGen, TexGenCodesOfMaterialFilesOutOfRangeStillValidate) {
  // Texture-coordinate codes of a material's own passes come from the file:
  // an index or a space the generator has no case for gives a zero vector,
  // and projected depth is found by its index whatever flags come with it.
  const std::vector<std::vector<u32>> cases = {
      {0xE},                        // index 14
      {0xF, 0},                     // index 15, then an ordinary set
      {DX_TEXGEN_REFLECT | 0x70},   // reflected about the normal of space 7
      {DX_TEXGEN_REFLECT | 0x58},   // eye direction in space 5, reflected
      {DX_TEXGEN_OUT3 | DX_TEXGEN_PROJECTED_DEPTH},  // projected depth with flags
  };
  for (const std::vector<u32>& texGen : cases) {
    SCOPED_TRACE(texGen[0]);
    const Generated g = Generate(0x80, 0x112, texGen);
    GpuVsProgram program;
    std::string detail;
    EXPECT_EQ(GpuVsValidate(g.tokens.data(), g.tokens.size(), 256, &program, &detail), GPU_VS_OK)
        << detail;
  }
}

}  // namespace
