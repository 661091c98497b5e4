// Pixel programs: instruction and modifier results against hand-computed
// values, the texture-addressing instructions of every version, co-issue,
// rejected streams and randomly damaged ones.
#include "platform/gpu/gpu_ps.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "platform/gpu/gpu_ps_test_util.h"

namespace gpu_ps_test {

using namespace pstest;

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();

// Sampling that returns its coordinates: (u, v, w, sampler + 0.5 when
// derivatives came along), and remembers the last call.
struct EchoSampler {
  GpuPsSampling sampling = {};
  std::uint32_t calls = 0;
  std::uint32_t lastSampler = 0;
  float lastDdx[4] = {};
  EchoSampler() {
    sampling.user = this;
    sampling.sample = [](void* user, std::uint32_t sampler, const float coord[4],
                         const float* ddx, const float*, float out[4]) {
      EchoSampler& self = *static_cast<EchoSampler*>(user);
      ++self.calls;
      self.lastSampler = sampler;
      if (ddx)
        std::memcpy(self.lastDdx, ddx, sizeof(self.lastDdx));
      out[0] = coord[0];
      out[1] = coord[1];
      out[2] = coord[2];
      out[3] = float(sampler) + (ddx ? 0.5f : 0.0f);
    };
  }
};

struct RunResult {
  bool alive = false;
  float colour[4] = {};
  float depth = 0.0f;
};

// Validates `tokens` (failing the test when they are refused) and runs them
// on `fragment`.
RunResult RunProgram(const std::vector<std::uint32_t>& tokens, GpuPsFragment fragment,
              EchoSampler* sampler = nullptr, const char* name = "") {
  RunResult result;
  GpuPsProgram program;
  std::string detail;
  const GpuPsError e = GpuPsValidate(tokens.data(), tokens.size(), &program, &detail);
  EXPECT_EQ(e, GPU_PS_OK) << name << ": " << GpuPsErrorName(e) << " " << detail;
  if (e != GPU_PS_OK)
    return result;
  const float zero[GPU_PS_CONSTS][4] = {};
  float constants[GPU_PS_CONSTS][4];
  GpuPsPrepareConstants(program, zero, constants);
  EchoSampler own;
  EchoSampler& s = sampler ? *sampler : own;
  result.alive = GpuPsRun(program, constants, s.sampling, &fragment, result.colour);
  result.depth = fragment.depth;
  return result;
}

void ExpectVector(const float* got, const float* want, const char* name) {
  for (int c = 0; c < 4; ++c)
    EXPECT_EQ(got[c], want[c]) << name << " component " << c;
}

// One arithmetic instruction on constants c0..c2 into r0, which is then the
// output (ps_2_0 copies it to oC0).
struct ArithCase {
  const char* name;
  std::uint32_t version, opcode, sources;
  float a[4], b[4], c[4];
  float want[4];
  std::uint32_t mask = 0xF, dstMod = 0;
  int shift = 0;
  std::uint32_t mod0 = 0, mod1 = 0;
  std::uint8_t swizzle0 = XYZW;
};

TEST(GpuPixelShader, ArithmeticAndModifiersGiveExactResults) {
  const ArithCase cases[] = {
      {"add", V20, GPU_PSOP_ADD, 2, {1, 2, 3, 4}, {0.5f, 0.5f, 0.5f, 0.5f}, {}, {1.5f, 2.5f, 3.5f, 4.5f}},
      {"sub", V20, GPU_PSOP_SUB, 2, {1, 2, 3, 4}, {4, 3, 2, 1}, {}, {-3, -1, 1, 3}},
      {"mul", V20, GPU_PSOP_MUL, 2, {1, 2, 3, 4}, {2, 0.5f, -1, 0}, {}, {2, 1, -3, 0}},
      {"mad", V20, GPU_PSOP_MAD, 3, {1, 2, 3, 4}, {2, 2, 2, 2}, {1, 1, 1, -8}, {3, 5, 7, 0}},
      {"lrp", V20, GPU_PSOP_LRP, 3, {0.25f, 0.5f, 0.75f, 1}, {4, 4, 4, 4}, {0, 0, 0, 0}, {1, 2, 3, 4}},
      {"dp3", V20, GPU_PSOP_DP3, 2, {1, 2, 3, 4}, {2, 3, 4, 5}, {}, {20, 20, 20, 20}},
      {"dp4", V20, GPU_PSOP_DP4, 2, {1, 2, 3, 4}, {2, 3, 4, 5}, {}, {40, 40, 40, 40}},
      {"dp2add", V20, GPU_PSOP_DP2ADD, 3, {1, 2, 3, 4}, {2, 3, 4, 5}, {10, 0, 0, 0}, {18, 18, 18, 18}},
      {"cmp", V20, GPU_PSOP_CMP, 3, {-1, 0, 1, -0.5f}, {1, 1, 1, 1}, {2, 2, 2, 2}, {2, 1, 1, 2}},
      {"min", V20, GPU_PSOP_MIN, 2, {1, -2, 3, 0}, {0, 0, 4, -0.0f}, {}, {0, -2, 3, -0.0f}},
      {"max", V20, GPU_PSOP_MAX, 2, {1, -2, 3, 0}, {0, 0, 4, 5}, {}, {1, 0, 4, 5}},
      {"rcp", V20, GPU_PSOP_RCP, 1, {4, 9, 9, 9}, {}, {}, {0.25f, 0.25f, 0.25f, 0.25f}},
      {"rcp of zero", V20, GPU_PSOP_RCP, 1, {-0.0f, 1, 1, 1}, {}, {}, {kInf, kInf, kInf, kInf}},
      {"rsq of a negative", V20, GPU_PSOP_RSQ, 1, {-16, 1, 1, 1}, {}, {}, {0.25f, 0.25f, 0.25f, 0.25f}},
      {"exp", V20, GPU_PSOP_EXP, 1, {3, 0, 0, 0}, {}, {}, {8, 8, 8, 8}},
      {"log of a negative", V20, GPU_PSOP_LOG, 1, {-8, 0, 0, 0}, {}, {}, {3, 3, 3, 3}},
      {"log of zero", V20, GPU_PSOP_LOG, 1, {0, 0, 0, 0}, {}, {}, {-kInf, -kInf, -kInf, -kInf}},
      {"pow of a negative base", V20, GPU_PSOP_POW, 2, {-2, 0, 0, 0}, {3, 0, 0, 0}, {}, {8, 8, 8, 8}},
      {"frc", V20, GPU_PSOP_FRC, 1, {1.25f, -1.25f, 3, -0.5f}, {}, {}, {0.25f, 0.75f, 0, 0.5f}},
      {"abs", V20, GPU_PSOP_ABS, 1, {-1, 2, -0.0f, -4}, {}, {}, {1, 2, 0, 4}},
      {"nrm", V20, GPU_PSOP_NRM, 1, {3, 4, 0, 2}, {}, {}, {0.6f * 1.0f, 0.8f, 0, 0.4f}},
      {"crs", V20, GPU_PSOP_CRS, 2, {1, 0, 0, 0}, {0, 1, 0, 0}, {}, {0, 0, 1, 0}, 0x7},
      {"sincos of zero", V20, GPU_PSOP_SINCOS, 3, {0, 5, 5, 5}, {}, {}, {1, 0, 0, 0}, 0x3},
      {"saturate", V20, GPU_PSOP_ADD, 2, {1, -2, 0.25f, 0}, {0.5f, 0, 0, 2}, {}, {1, 0, 0.25f, 1}, 0xF,
       GPU_PSDST_SATURATE},
      {"write mask", V20, GPU_PSOP_MOV, 1, {1, 2, 3, 4}, {}, {}, {0, 2, 0, 4}, 0xA},
      {"negate", V20, GPU_PSOP_ADD, 2, {1, 2, 3, 4}, {1, 1, 1, 1}, {}, {0, -1, -2, -3}, 0xF, 0, 0,
       GPU_PSMOD_NEG},
      {"swizzle", V20, GPU_PSOP_MOV, 1, {1, 2, 3, 4}, {}, {}, {4, 3, 2, 1}, 0xF, 0, 0, 0, 0, 0x1B},
      {"replicate", V20, GPU_PSOP_MOV, 1, {1, 2, 3, 4}, {}, {}, {2, 2, 2, 2}, 0xF, 0, 0, 0, 0, 0x55},
      // ps_1_x: constants read clamped to -1..1, results to -8..8.
      {"constants clamp", V11, GPU_PSOP_MOV, 1, {2, -3, 0.5f, 1}, {}, {}, {1, -1, 0.5f, 1}},
      {"bias", V11, GPU_PSOP_MOV, 1, {1, 0, 0.5f, 0.75f}, {}, {}, {0.5f, -0.5f, 0, 0.25f}, 0xF, 0, 0,
       GPU_PSMOD_BIAS},
      {"negated bias", V11, GPU_PSOP_MOV, 1, {1, 0, 0.5f, 0.75f}, {}, {}, {-0.5f, 0.5f, -0.0f, -0.25f},
       0xF, 0, 0, GPU_PSMOD_BIASNEG},
      {"bx2", V11, GPU_PSOP_MOV, 1, {1, 0, 0.5f, 0.75f}, {}, {}, {1, -1, 0, 0.5f}, 0xF, 0, 0,
       GPU_PSMOD_BX2},
      {"negated bx2", V11, GPU_PSOP_MOV, 1, {1, 0, 0.5f, 0.75f}, {}, {}, {-1, 1, -0.0f, -0.5f}, 0xF, 0,
       0, GPU_PSMOD_BX2NEG},
      {"complement", V11, GPU_PSOP_MOV, 1, {1, 0, 0.25f, -1}, {}, {}, {0, 1, 0.75f, 2}, 0xF, 0, 0,
       GPU_PSMOD_COMP},
      {"x2 source", V14, GPU_PSOP_MOV, 1, {1, 0, 0.25f, -1}, {}, {}, {2, 0, 0.5f, -2}, 0xF, 0, 0,
       GPU_PSMOD_X2},
      {"negated x2 source", V14, GPU_PSOP_MOV, 1, {1, 0, 0.25f, -1}, {}, {}, {-2, -0.0f, -0.5f, 2},
       0xF, 0, 0, GPU_PSMOD_X2NEG},
      {"shift x2", V11, GPU_PSOP_MUL, 2, {0.5f, 1, -1, 0.25f}, {1, 1, 1, 1}, {}, {1, 2, -2, 0.5f}, 0xF,
       0, 1},
      {"shift x4", V11, GPU_PSOP_MUL, 2, {0.5f, 1, -1, 0.25f}, {1, 1, 1, 1}, {}, {2, 4, -4, 1}, 0xF, 0,
       2},
      {"shift d2", V11, GPU_PSOP_MUL, 2, {0.5f, 1, -1, 0.25f}, {1, 1, 1, 1}, {}, {0.25f, 0.5f, -0.5f,
       0.125f}, 0xF, 0, -1},
      {"shift x8 into the range", V14, GPU_PSOP_MAD, 3, {1, 0.5f, -1, 0}, {1, 1, 1, 1}, {1, 0, -1, 0},
       {8, 4, -8, 0}, 0xF, 0, 3},
      {"shift d8", V14, GPU_PSOP_MUL, 2, {1, 0.5f, -1, 0}, {1, 1, 1, 1}, {}, {0.125f, 0.0625f, -0.125f,
       0}, 0xF, 0, -3},
      {"saturate after shift", V14, GPU_PSOP_MUL, 2, {0.25f, 0.75f, -1, 0}, {1, 1, 1, 1}, {},
       {0.5f, 1, 0, 0}, 0xF, GPU_PSDST_SATURATE, 1},
      {"alpha replicate", V11, GPU_PSOP_MOV, 1, {0.1f, 0.2f, 0.3f, 0.5f}, {}, {}, {0.5f, 0.5f, 0.5f,
       0.5f}, 0xF, 0, 0, 0, 0, 0xFF},
      {"cnd per component", V14, GPU_PSOP_CND, 3, {0.25f, 0.5f, 0.75f, 1}, {1, 1, 1, 1},
       {-1, -1, -1, -1}, {-1, -1, 1, 1}},
      {"lrp of ps_1_4", V14, GPU_PSOP_LRP, 3, {0.25f, 0.5f, 0, 1}, {1, 1, 1, 1}, {0, 0, 0.5f, 0},
       {0.25f, 0.5f, 0.5f, 1}},
      {"dp4 of ps_1_2", V12, GPU_PSOP_DP4, 2, {0.5f, 0.5f, 0.5f, 0.5f}, {1, 1, 1, -1}, {},
       {1, 1, 1, 1}},
      {"cmp of ps_1_2", V12, GPU_PSOP_CMP, 3, {-0.5f, 0, 0.5f, -1}, {1, 1, 1, 1}, {0, 0, 0, 0},
       {0, 1, 1, 0}},
      {".rgb mask", V13, GPU_PSOP_MOV, 1, {0.5f, 0.5f, 0.5f, 0.5f}, {}, {}, {0.5f, 0.5f, 0.5f, 0}, 0x7},
  };
  for (const ArithCase& c : cases) {
    const std::uint32_t v = c.version;
    std::vector<std::uint32_t> tokens = Join({{v}, Def(v, 0, c.a), Def(v, 1, c.b), Def(v, 2, c.c)});
    if (v == V20 && c.opcode == GPU_PSOP_SINCOS)
      tokens.insert(tokens.end(), {Op(v, c.opcode, 4), Dst(TEMP | 0, c.mask, c.dstMod, c.shift),
                                   Src(CONST | 0, c.swizzle0, c.mod0), Src(CONST | 1),
                                   Src(CONST | 2)});
    else {
      // ps_1_x reads at most two constants in one instruction: the third
      // source comes through r1.
      const bool viaTemp = v != V20 && c.sources == 3;
      if (viaTemp)
        tokens.insert(tokens.end(), {GPU_PSOP_MOV, Dst(TEMP | 1), Src(CONST | 2)});
      tokens.push_back(Op(v, c.opcode, 1 + c.sources));
      tokens.push_back(Dst(TEMP | 0, c.mask, c.dstMod, c.shift));
      const std::uint32_t mods[3] = {c.mod0, c.mod1, 0};
      for (std::uint32_t i = 0; i < c.sources; ++i) {
        const std::uint32_t reg = viaTemp && i == 2 ? TEMP | 1 : CONST | i;
        tokens.push_back(Src(reg, i == 0 ? c.swizzle0 : XYZW, mods[i]));
      }
    }
    if (v == V20)
      tokens.insert(tokens.end(), {Op(v, GPU_PSOP_MOV, 2), Dst(COLOROUT), Src(TEMP | 0)});
    tokens.push_back(END);
    const RunResult r = RunProgram(tokens, GpuPsFragment{}, nullptr, c.name);
    EXPECT_TRUE(r.alive) << c.name;
    ExpectVector(r.colour, c.want, c.name);
  }
}

// Matrix instructions read consecutive rows of their second source.
TEST(GpuPixelShader, MatrixInstructionsReadConsecutiveRows) {
  const float v[4] = {1, 2, 3, 4};
  const float rows[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 1}, {1, 1, 1, 1}};
  struct Case {
    const char* name;
    std::uint32_t opcode, mask;
    float want[4];
  } const cases[] = {
      {"m4x4", GPU_PSOP_M4X4, 0xF, {1, 2, 7, 10}},
      {"m4x3", GPU_PSOP_M4X3, 0x7, {1, 2, 7, 0}},
      {"m3x4", GPU_PSOP_M3X4, 0xF, {1, 2, 3, 6}},
      {"m3x3", GPU_PSOP_M3X3, 0x7, {1, 2, 3, 0}},
      {"m3x2", GPU_PSOP_M3X2, 0x3, {1, 2, 0, 0}},
  };
  for (const Case& c : cases) {
    const auto tokens =
        Join({{V20}, Def(V20, 0, v), Def(V20, 4, rows[0]), Def(V20, 5, rows[1]),
              Def(V20, 6, rows[2]), Def(V20, 7, rows[3]),
              {Op(V20, c.opcode, 3), Dst(TEMP | 0, c.mask), Src(CONST | 0), Src(CONST | 4),
               Op(V20, GPU_PSOP_MOV, 2), Dst(COLOROUT), Src(TEMP | 0), END}});
    const RunResult r = RunProgram(tokens, GpuPsFragment{}, nullptr, c.name);
    ExpectVector(r.colour, c.want, c.name);
  }
}

// A co-issued pair reads its sources before either of them writes; cnd of
// ps_1_1 decides on r0.a.
TEST(GpuPixelShader, CoIssuedPairsReadBeforeTheyWrite) {
  const float c0[4] = {0.5f, 0.5f, 0.5f, 0.5f}, c1[4] = {0.25f, 0.25f, 0.25f, 0.25f};
  const auto pair = Join({{V11}, Def(V11, 0, c0), Def(V11, 1, c1),
                          {GPU_PSOP_MOV, Dst(TEMP | 0), Src(CONST | 0),
                           GPU_PSOP_ADD, Dst(TEMP | 0, 0x7), Src(TEMP | 0), Src(CONST | 1),
                           GPU_PSOP_MOV | GPU_PSTOK_COISSUE, Dst(TEMP | 0, 0x8), Src(TEMP | 0, 0xAA),
                           END}});
  const float pairWant[4] = {0.75f, 0.75f, 0.75f, 0.5f};
  ExpectVector(RunProgram(pair, GpuPsFragment{}).colour, pairWant, "co-issue");

  const float a[4] = {0.1f, 0.2f, 0.3f, 0.75f}, b[4] = {1, 0, 1, 0}, c[4] = {0, 1, 0, 1};
  for (float alpha : {0.75f, 0.5f}) {
    float first[4] = {a[0], a[1], a[2], alpha};
    const auto cnd = Join({{V11}, Def(V11, 0, first), Def(V11, 1, b), Def(V11, 2, c),
                           {GPU_PSOP_MOV, Dst(TEMP | 0), Src(CONST | 0), GPU_PSOP_CND,
                            Dst(TEMP | 0), Src(TEMP | 0, 0xFF), Src(CONST | 1), Src(CONST | 2),
                            END}});
    ExpectVector(RunProgram(cnd, GpuPsFragment{}).colour, alpha > 0.5f ? b : c, "cnd");
  }
}

// Colour inputs read saturated; v1 is the specular colour.
TEST(GpuPixelShader, ColourInputsReadSaturated) {
  GpuPsFragment f = {};
  const float diffuse[4] = {1.5f, -0.5f, 0.25f, 1};
  const float specular[4] = {0.5f, 0.5f, 2, 0};
  std::memcpy(f.color[0], diffuse, sizeof(diffuse));
  std::memcpy(f.color[1], specular, sizeof(specular));
  const auto tokens = Join({{V20}, Dcl(INPUT | 0), Dcl(INPUT | 1),
                            {Op(V20, GPU_PSOP_ADD, 3), Dst(TEMP | 0), Src(INPUT | 0), Src(INPUT | 1),
                             Op(V20, GPU_PSOP_MOV, 2), Dst(COLOROUT), Src(TEMP | 0), END}});
  const float want[4] = {1.5f, 0.5f, 1.25f, 1};
  ExpectVector(RunProgram(tokens, f).colour, want, "v0 + v1");
  GpuPsProgram program;
  ASSERT_EQ(GpuPsValidate(tokens.data(), tokens.size(), &program, nullptr), GPU_PS_OK);
  EXPECT_TRUE(program.readsSpecular);
}

// The texture-addressing instructions of ps_1_1..1_3 against hand-computed
// coordinates. Stage n reads coordinate set n; the echo sampler returns its
// coordinates with the sampler number (+0.5 with derivatives) in alpha.
struct TexCase {
  const char* name;
  std::uint32_t version;
  std::vector<std::uint32_t> body;  // between the version and the end token
  float want[4];
  bool alive = true;
  float depth = -1.0f;  // the depth the program leaves; negative: unchanged
};

const float kBemOffset[4] = {0.25f, 0.5f, 0, 0};
const float kNegativeW[4] = {1, 1, 1, -1};
const std::vector<std::uint32_t> kMovOut = {Op(V20, GPU_PSOP_MOV, 2), Dst(COLOROUT), Src(TEMP)};

GpuPsFragment CoordFragment() {
  GpuPsFragment f = {};
  const float sets[8][4] = {{0.25f, 0.5f, 0.75f, 1},  {1, 0, 0, 0},      {0, 1, 0, 0.5f},
                            {0, 0, 1, 0.75f},         {1, 2, 4, 8},      {1.5f, -2, 3, 4},
                            {0.125f, 0.25f, 0, 1},    {0.5f, 0.5f, 0, 1}};
  std::memcpy(f.texcoord, sets, sizeof(sets));
  for (int s = 0; s < 8; ++s)
    f.ddx[s][0] = f.ddy[s][1] = 1.0f / 64;
  f.depth = 0.5f;
  return f;
}

TEST(GpuPixelShader, TextureAddressingInstructions) {
  const std::uint32_t T0 = TEX | 0, T1 = TEX | 1, T2 = TEX | 2, T3 = TEX | 3;
  const std::vector<std::uint32_t> tex0 = {GPU_PSOP_TEX, Dst(T0)};
  const float eye[4] = {0, 0.5f, 0.75f, 0};
  const TexCase cases[] = {
      {"tex", V11, Join({tex0, {GPU_PSOP_MOV, Dst(TEMP), Src(T0)}}), {0.25f, 0.5f, 0.75f, 0.5f}},
      {"texcoord saturates", V11,
       {GPU_PSOP_TEXCOORD, Dst(T1), GPU_PSOP_TEXCOORD, Dst(T2), GPU_PSOP_ADD, Dst(TEMP), Src(T1),
        Src(T2)},
       {1, 1, 0, 2}},
      {"texbem", V11,
       Join({tex0, {GPU_PSOP_TEXBEM, Dst(T1), Src(T0), GPU_PSOP_MOV, Dst(TEMP), Src(T1)}}),
       {1.25f, 0.5f, 0, 1.5f}},
      {"texbeml", V11,
       Join({tex0, {GPU_PSOP_TEXBEML, Dst(T1), Src(T0), GPU_PSOP_MOV, Dst(TEMP), Src(T1)}}),
       {0.78125f, 0.3125f, 0, 0.9375f}},
      {"texreg2ar", V11,
       Join({tex0, {GPU_PSOP_TEXREG2AR, Dst(T1), Src(T0), GPU_PSOP_MOV, Dst(TEMP), Src(T1)}}),
       {0.5f, 0.25f, 0, 1}},
      {"texreg2gb", V11,
       Join({tex0, {GPU_PSOP_TEXREG2GB, Dst(T1), Src(T0), GPU_PSOP_MOV, Dst(TEMP), Src(T1)}}),
       {0.5f, 0.75f, 0, 1}},
      {"texreg2rgb", V12,
       Join({tex0, {GPU_PSOP_TEXREG2RGB, Dst(T1), Src(T0), GPU_PSOP_MOV, Dst(TEMP), Src(T1)}}),
       {0.25f, 0.5f, 0.75f, 1}},
      {"texm3x2tex", V11,
       Join({tex0, {GPU_PSOP_TEXM3X2PAD, Dst(T1), Src(T0), GPU_PSOP_TEXM3X2TEX, Dst(T2), Src(T0),
                    GPU_PSOP_MOV, Dst(TEMP), Src(T2)}}),
       {0.25f, 0.5f, 0, 2}},
      {"texm3x3tex", V11,
       Join({tex0, {GPU_PSOP_TEXM3X3PAD, Dst(T1), Src(T0), GPU_PSOP_TEXM3X3PAD, Dst(T2), Src(T0),
                    GPU_PSOP_TEXM3X3TEX, Dst(T3), Src(T0), GPU_PSOP_MOV, Dst(TEMP), Src(T3)}}),
       {0.25f, 0.5f, 0.75f, 3}},
      {"texm3x3", V12,
       Join({tex0, {GPU_PSOP_TEXM3X3PAD, Dst(T1), Src(T0), GPU_PSOP_TEXM3X3PAD, Dst(T2), Src(T0),
                    GPU_PSOP_TEXM3X3, Dst(T3), Src(T0), GPU_PSOP_MOV, Dst(TEMP), Src(T3)}}),
       {0.25f, 0.5f, 0.75f, 1}},
      // The normal is (0.25, 0.5, 0.75); the eye (0, 0.5, 0.75) gives
      // N.E / N.N = 0.8125 / 0.875 and the reflection 2 k N - E.
      {"texm3x3spec", V11,
       Join({Def(V11, 0, eye), tex0,
             {GPU_PSOP_TEXM3X3PAD, Dst(T1), Src(T0), GPU_PSOP_TEXM3X3PAD, Dst(T2), Src(T0),
              GPU_PSOP_TEXM3X3SPEC, Dst(T3), Src(T0), Src(CONST | 0), GPU_PSOP_MOV, Dst(TEMP),
              Src(T3)}}),
       {2.0f * 0.8125f / 0.875f * 0.25f, 2.0f * 0.8125f / 0.875f * 0.5f - 0.5f,
        2.0f * 0.8125f / 0.875f * 0.75f - 0.75f, 3}},
      {"texm3x3vspec", V11,
       Join({tex0, {GPU_PSOP_TEXM3X3PAD, Dst(T1), Src(T0), GPU_PSOP_TEXM3X3PAD, Dst(T2), Src(T0),
                    GPU_PSOP_TEXM3X3VSPEC, Dst(T3), Src(T0), GPU_PSOP_MOV, Dst(TEMP), Src(T3)}}),
       {2.0f * 0.8125f / 0.875f * 0.25f, 2.0f * 0.8125f / 0.875f * 0.5f - 0.5f,
        2.0f * 0.8125f / 0.875f * 0.75f - 0.75f, 3}},
      {"texdp3tex", V12,
       Join({tex0, {GPU_PSOP_TEXDP3TEX, Dst(T1), Src(T0), GPU_PSOP_MOV, Dst(TEMP), Src(T1)}}),
       {0.25f, 0, 0, 1}},
      {"texdp3", V12,
       Join({tex0, {GPU_PSOP_TEXDP3, Dst(T1), Src(T0), GPU_PSOP_MOV, Dst(TEMP), Src(T1)}}),
       {0.25f, 0.25f, 0.25f, 0.25f}},
      {"texm3x2depth", V13,
       Join({tex0, {GPU_PSOP_TEXM3X2PAD, Dst(T1), Src(T0), GPU_PSOP_TEXM3X2DEPTH, Dst(T2), Src(T0),
                    GPU_PSOP_MOV, Dst(TEMP), Src(T0)}}),
       {0.25f, 0.5f, 0.75f, 0.5f}, true, 0.5f},
      {"texkill keeps", V11,
       Join({{GPU_PSOP_TEXKILL, Dst(T2)}, tex0, {GPU_PSOP_MOV, Dst(TEMP), Src(T0)}}),
       {0.25f, 0.5f, 0.75f, 0.5f}},
      // ps_1_4: texld and texcrd with their projection modifiers, bem,
      // phases, dependent reads, texdepth and texkill of either register.
      {"texld from a set", V14, {GPU_PSOP_TEX, Dst(TEMP), Src(T1)}, {1, 0, 0, 0.5f}},
      {"texld _dz", V14,
       {GPU_PSOP_TEX, Dst(TEMP | 1), Src(TEX | 4, 0xA4, GPU_PSMOD_DZ), GPU_PSOP_MOV, Dst(TEMP),
        Src(TEMP | 1)},
       {0.25f, 0.5f, 1, 1.5f}},
      {"texld _dw", V14,
       {GPU_PSOP_TEX, Dst(TEMP | 1), Src(TEX | 4, 0xF4, GPU_PSMOD_DW), GPU_PSOP_MOV, Dst(TEMP),
        Src(TEMP | 1)},
       {0.125f, 0.25f, 1, 1.5f}},
      {"texcrd keeps its range", V14, {GPU_PSOP_TEXCOORD, Dst(TEMP, 0x7), Src(TEX | 5, 0xA4)},
       {1.5f, -2, 3, 0}},
      {"bem and a dependent read", V14,
       Join({Def(V14, 0, kBemOffset),
             {GPU_PSOP_TEXCOORD, Dst(TEMP | 1, 0x7), Src(TEX | 0, 0xA4), GPU_PSOP_BEM,
              Dst(TEMP | 2, 0x3), Src(TEMP | 1), Src(CONST | 0), GPU_PSTOK_PHASE, GPU_PSOP_TEX,
              Dst(TEMP | 3), Src(TEMP | 2), GPU_PSOP_MOV, Dst(TEMP), Src(TEMP | 3)}}),
       {0.5f, 1, 0, 3}},
      {"texdepth", V14,
       {GPU_PSOP_TEXCOORD, Dst(TEMP | 5, 0x7), Src(TEX | 4, 0xA4), GPU_PSTOK_PHASE,
        GPU_PSOP_TEXDEPTH, Dst(TEMP | 5), GPU_PSOP_MOV, Dst(TEMP), Src(TEMP | 5)},
       {1, 2, 4, 0}, true, 0.5f},
      {"texkill of a set", V14,
       {GPU_PSOP_TEXKILL, Dst(TEX | 5), GPU_PSOP_TEX, Dst(TEMP), Src(T0)}, {}, false},
      {"texkill of a temporary", V14,
       {GPU_PSOP_TEXCOORD, Dst(TEMP | 1, 0x7), Src(TEX | 5, 0xA4), GPU_PSOP_TEXKILL,
        Dst(TEMP | 1), GPU_PSOP_TEX, Dst(TEMP), Src(T0)},
       {}, false},
      // ps_2_0: texld, texldp, dependent texld, texkill of all four
      // components, depth output.
      {"texld", V20,
       Join({Dcl(TEX | 0), Dcl2D(2),
             {Op(V20, GPU_PSOP_TEX, 3), Dst(TEMP), Src(T0), Src(SAMPLER | 2)}, kMovOut}),
       {0.25f, 0.5f, 0.75f, 2.5f}},
      {"texldp", V20,
       Join({Dcl(TEX | 4), Dcl2D(0),
             {Op(V20, GPU_PSOP_TEX, 3) | GPU_PSTOK_TEXLD_PROJECT, Dst(TEMP), Src(TEX | 4),
              Src(SAMPLER | 0)},
             kMovOut}),
       {0.125f, 0.25f, 0.5f, 0.5f}},
      {"dependent texld", V20,
       Join({Dcl(TEX | 0), Dcl2D(1),
             {Op(V20, GPU_PSOP_ADD, 3), Dst(TEMP | 1), Src(T0), Src(T0), Op(V20, GPU_PSOP_TEX, 3),
              Dst(TEMP), Src(TEMP | 1), Src(SAMPLER | 1)},
             kMovOut}),
       {0.5f, 1, 1.5f, 1}},
      {"texkill of w", V20,
       Join({Def(V20, 0, kNegativeW),
             {Op(V20, GPU_PSOP_MOV, 2), Dst(TEMP), Src(CONST | 0), Op(V20, GPU_PSOP_TEXKILL, 1),
              Dst(TEMP)},
             kMovOut}),
       {}, false},
      {"depth output", V20,
       Join({Def(V20, 0, kBemOffset),
             {Op(V20, GPU_PSOP_MOV, 2), Dst(DEPTHOUT, 0x1), Src(CONST | 0, 0x55),
              Op(V20, GPU_PSOP_MOV, 2), Dst(COLOROUT), Src(CONST | 0)}}),
       {0.25f, 0.5f, 0, 0}, true, 0.5f},
  };
  for (const TexCase& c : cases) {
    // Every stage's bump matrix is (1, 0, 0, 1), its luminance 0.5 * b + 0.25.
    EchoSampler s;
    for (auto& m : s.sampling.bump) {
      m[0] = m[3] = 1.0f;
      m[4] = 0.5f;
      m[5] = 0.25f;
    }
    GpuPsFragment f = CoordFragment();
    f.depth = 0.75f;
    const RunResult r = RunProgram(Join({{c.version}, c.body, {END}}), f, &s, c.name);
    EXPECT_EQ(r.alive, c.alive) << c.name;
    if (c.alive) {
      ExpectVector(r.colour, c.want, c.name);
      EXPECT_EQ(r.depth, c.depth >= 0.0f ? c.depth : 0.75f) << c.name;
    }
  }
}

// The coordinate sets a program reads are the ones the rasteriser
// interpolates; a set read but left out would reach the program unset.
TEST(GpuPixelShader, CoordinateSetsReadAreAllCounted) {
  const struct {
    const char* name;
    std::vector<std::uint32_t> tokens;
    std::uint32_t sets;
  } cases[] = {
      {"every row of a matrix",
       Join({{V20}, Dcl(TEX | 2), Dcl(TEX | 3), Dcl(TEX | 4), Dcl(TEX | 5), Dcl(INPUT | 0),
             {Op(V20, GPU_PSOP_M4X4, 3), Dst(TEMP), Src(INPUT), Src(TEX | 2)}, kMovOut, {END}}),
       0x3C},
      {"texkill of ps_2_0",
       Join({{V20}, Dcl(TEX | 6), Dcl(INPUT | 0),
             {Op(V20, GPU_PSOP_TEXKILL, 1), Dst(TEX | 6), Op(V20, GPU_PSOP_MOV, 2), Dst(TEMP),
              Src(INPUT)},
             kMovOut, {END}}),
       0x40},
      {"texkill of ps_1_4", {V14, GPU_PSOP_TEXKILL, Dst(TEX | 3), GPU_PSOP_TEX, Dst(TEMP), Src(TEX | 1), END},
       0x0A},
  };
  for (const auto& c : cases) {
    GpuPsProgram program;
    std::string detail;
    ASSERT_EQ(GpuPsValidate(c.tokens.data(), c.tokens.size(), &program, &detail), GPU_PS_OK)
        << c.name << ": " << detail;
    EXPECT_EQ(program.texcoordMask, c.sets) << c.name;
  }
}

// texld of ps_1_1 divides by q on projected stages; texldb biases the level
// by w (the footprint handed to the sampler grows by 2^w).
TEST(GpuPixelShader, ProjectionAndBias) {
  EchoSampler s;
  s.sampling.projectedMask = 1u << 0;
  GpuPsFragment f = CoordFragment();
  const float q[4] = {0.5f, 1, 0, 2};
  std::memcpy(f.texcoord[0], q, sizeof(q));
  const float projected[4] = {0.25f, 0.5f, 0, 0.5f};
  ExpectVector(RunProgram({V11, GPU_PSOP_TEX, Dst(TEX | 0), GPU_PSOP_MOV, Dst(TEMP), Src(TEX | 0), END}, f,
                   &s)
                   .colour,
               projected, "projected tex");

  EchoSampler b;
  const auto biased = Join({{V20}, Dcl(TEX | 0), Dcl2D(0),
                            {Op(V20, GPU_PSOP_TEX, 3) | GPU_PSTOK_TEXLD_BIAS, Dst(TEMP), Src(TEX | 0),
                             Src(SAMPLER | 0)},
                            kMovOut, {END}});
  RunProgram(biased, f, &b);  // w = 2: four times the footprint
  EXPECT_EQ(b.lastDdx[0], 4.0f / 64);
}

}  // namespace

namespace {

// Valid bodies the rejection cases start from.
std::vector<std::uint32_t> Ps11(std::vector<std::uint32_t> body) {
  return Join({{V11}, body, {END}});
}
std::vector<std::uint32_t> Ps14(std::vector<std::uint32_t> body) {
  return Join({{V14}, body, {END}});
}
// ps_2_0 with t0, v0 and s0 declared; the body ends by writing oC0.
std::vector<std::uint32_t> Ps20(std::vector<std::uint32_t> body) {
  return Join({{V20}, Dcl(TEX | 0), Dcl(INPUT | 0), Dcl2D(0), body, kMovOut, {END}});
}
const std::vector<std::uint32_t> kMovR0 = {GPU_PSOP_MOV, Dst(TEMP), Src(INPUT)};
std::vector<std::uint32_t> Mov20(std::uint32_t dst, std::uint32_t src) {
  return {Op(V20, GPU_PSOP_MOV, 2), dst, src};
}

struct RejectCase {
  const char* name;
  std::vector<std::uint32_t> tokens;
  GpuPsError expected;
};

}  // namespace

TEST(GpuPixelShader, RejectsMalformedStreams) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float nanDef[4] = {nan, 0, 0, 0};
  std::vector<std::uint32_t> nineArith = {V11};
  for (int i = 0; i < 9; ++i)
    nineArith.insert(nineArith.end(), kMovR0.begin(), kMovR0.end());
  nineArith.push_back(END);
  std::vector<std::uint32_t> fiveTex = {V11};
  for (std::uint32_t i = 0; i < 4; ++i)
    fiveTex.insert(fiveTex.end(), {GPU_PSOP_TEXCOORD, Dst(TEX | i)});
  fiveTex.insert(fiveTex.end(), {GPU_PSOP_TEXKILL, Dst(TEX | 0)});
  fiveTex.insert(fiveTex.end(), kMovR0.begin(), kMovR0.end());
  fiveTex.push_back(END);
  std::vector<std::uint32_t> body65;
  for (int i = 0; i < 64; ++i) {
    const auto m = Mov20(Dst(TEMP), Src(INPUT));
    body65.insert(body65.end(), m.begin(), m.end());
  }
  const std::uint32_t T0 = TEX | 0;
  const std::uint32_t texld20 = Op(V20, GPU_PSOP_TEX, 3);

  const RejectCase cases[] = {
      // Stream shape.
      {"empty", {}, GPU_PS_ERR_TOKEN_COUNT},
      {"no end token", {V11, GPU_PSOP_MOV, Dst(TEMP), Src(INPUT)}, GPU_PS_ERR_TOKEN_COUNT},
      {"vertex version", {0xFFFE0101, END}, GPU_PS_ERR_VERSION},
      {"ps_1_0", {0xFFFF0100, END}, GPU_PS_ERR_VERSION},
      {"ps_3_0", {0xFFFF0300, END}, GPU_PS_ERR_VERSION},
      {"truncated instruction", {V11, GPU_PSOP_MOV, Dst(TEMP)}, GPU_PS_ERR_TRUNCATED},
      {"truncated comment", {V11, 0x0005FFFE, 0, END}, GPU_PS_ERR_TRUNCATED},
      {"truncated def", {V11, GPU_PSOP_DEF, Dst(CONST), 0, 0}, GPU_PS_ERR_TRUNCATED},
      // Opcodes each version has not got.
      {"rcp in ps_1_1", Ps11({GPU_PSOP_RCP, Dst(TEMP), Src(INPUT)}), GPU_PS_ERR_OPCODE},
      {"dp4 in ps_1_1", Ps11({GPU_PSOP_DP4, Dst(TEMP), Src(INPUT), Src(INPUT)}), GPU_PS_ERR_OPCODE},
      {"texreg2rgb in ps_1_1", Ps11({GPU_PSOP_TEXREG2RGB, Dst(TEX | 1), Src(T0)}), GPU_PS_ERR_OPCODE},
      {"texm3x2depth in ps_1_2", Join({{V12, GPU_PSOP_TEXM3X2DEPTH, Dst(TEX | 1), Src(T0)}, {END}}),
       GPU_PS_ERR_OPCODE},
      {"bem in ps_1_3", Join({{V13, GPU_PSOP_BEM, Dst(TEMP, 3), Src(TEMP), Src(TEMP)}, {END}}),
       GPU_PS_ERR_OPCODE},
      {"texbem in ps_1_4", Ps14({GPU_PSOP_TEXBEM, Dst(TEMP), Src(T0)}), GPU_PS_ERR_OPCODE},
      {"dcl in ps_1_4", Ps14({GPU_PSOP_DCL, 0x80000000u, Dst(T0)}), GPU_PS_ERR_OPCODE},
      {"cnd in ps_2_0", Ps20({Op(V20, GPU_PSOP_CND, 4), Dst(TEMP), Src(INPUT), Src(INPUT), Src(INPUT)}),
       GPU_PS_ERR_OPCODE},
      {"phase in ps_2_0", Ps20({GPU_PSTOK_PHASE}), GPU_PS_ERR_OPCODE},
      {"loop opcode", Ps20({Op(V20, 27, 1), Src(INPUT)}), GPU_PS_ERR_OPCODE},
      // Instruction tokens.
      {"ps_2_0 length wrong", Ps20({Op(V20, GPU_PSOP_MOV, 3), Dst(TEMP), Src(INPUT)}),
       GPU_PS_ERR_INSTRUCTION},
      {"ps_1_1 length bits", Ps11({GPU_PSOP_MOV | 2u << 24, Dst(TEMP), Src(INPUT)}),
       GPU_PS_ERR_INSTRUCTION},
      {"control bits on add",
       Ps20({Op(V20, GPU_PSOP_ADD, 3) | 0x10000, Dst(TEMP), Src(INPUT), Src(INPUT)}),
       GPU_PS_ERR_INSTRUCTION},
      {"texld control 3", Ps20({texld20 | 0x30000, Dst(TEMP), Src(T0), Src(SAMPLER)}),
       GPU_PS_ERR_INSTRUCTION},
      {"predicated", Ps20({Op(V20, GPU_PSOP_MOV, 2) | 0x10000000, Dst(TEMP), Src(INPUT)}),
       GPU_PS_ERR_INSTRUCTION},
      {"co-issue in ps_2_0", Ps20({Op(V20, GPU_PSOP_MOV, 2) | GPU_PSTOK_COISSUE, Dst(TEMP),
                                   Src(INPUT)}),
       GPU_PS_ERR_INSTRUCTION},
      // Parameter tokens.
      {"source without marker", Ps11({GPU_PSOP_MOV, Dst(TEMP), INPUT | 0x00E40000}),
       GPU_PS_ERR_PARAMETER},
      {"relative source", Ps20(Mov20(Dst(TEMP), Src(CONST) | 0x2000)), GPU_PS_ERR_PARAMETER},
      {"reserved destination bit", Ps11({GPU_PSOP_MOV, Dst(TEMP) | 0x4000, Src(INPUT)}),
       GPU_PS_ERR_PARAMETER},
      {"def of NaN", Join({{V11}, Def(V11, 0, nanDef), kMovR0, {END}}), GPU_PS_ERR_PARAMETER},
      // Register types.
      {"constant written", Ps11({GPU_PSOP_MOV, Dst(CONST), Src(INPUT)}), GPU_PS_ERR_REGISTER_TYPE},
      {"ps_2_0 coordinates written", Ps20(Mov20(Dst(T0), Src(INPUT))), GPU_PS_ERR_REGISTER_TYPE},
      {"sampler in ps_1_4", Ps14({GPU_PSOP_MOV, Dst(TEMP), Src(SAMPLER)}), GPU_PS_ERR_REGISTER_TYPE},
      {"colour output in ps_1_4", Ps14({GPU_PSOP_MOV, Dst(COLOROUT), Src(INPUT)}),
       GPU_PS_ERR_REGISTER_TYPE},
      {"texld without a sampler", Ps20({texld20, Dst(TEMP), Src(T0), Src(T0)}),
       GPU_PS_ERR_REGISTER_TYPE},
      {"texld into the output", Ps20({texld20, Dst(COLOROUT), Src(T0), Src(SAMPLER)}),
       GPU_PS_ERR_REGISTER_TYPE},
      {"ps_1_4 arithmetic on coordinates", Ps14({GPU_PSOP_MOV, Dst(TEMP), Src(T0)}),
       GPU_PS_ERR_REGISTER_TYPE},
      {"ps_1_1 tex into r0", Ps11({GPU_PSOP_TEX, Dst(TEMP)}), GPU_PS_ERR_REGISTER_TYPE},
      {"ps_1_1 cnd not on r0.a",
       Ps11({GPU_PSOP_MOV, Dst(TEMP), Src(INPUT), GPU_PSOP_CND, Dst(TEMP), Src(TEMP), Src(INPUT),
             Src(INPUT)}),
       GPU_PS_ERR_REGISTER_TYPE},
      {"sincos constants from temporaries",
       Ps20({Op(V20, GPU_PSOP_SINCOS, 4), Dst(TEMP, 0x3), Src(INPUT), Src(INPUT), Src(INPUT)}),
       GPU_PS_ERR_REGISTER_TYPE},
      {"address register", Ps20(Mov20(Dst(TEMP), Src(3u << 28 | 0x1000))),
       GPU_PS_ERR_REGISTER_TYPE},
      // Register numbers.
      {"r2 in ps_1_1", Ps11({GPU_PSOP_MOV, Dst(TEMP | 2), Src(INPUT)}), GPU_PS_ERR_REGISTER_RANGE},
      {"t4 in ps_1_1", Ps11({GPU_PSOP_TEXCOORD, Dst(TEX | 4)}), GPU_PS_ERR_REGISTER_RANGE},
      {"c8 in ps_1_4", Ps14({GPU_PSOP_MOV, Dst(TEMP), Src(CONST | 8)}), GPU_PS_ERR_REGISTER_RANGE},
      {"t6 in ps_1_4", Ps14({GPU_PSOP_TEX, Dst(TEMP), Src(TEX | 6)}), GPU_PS_ERR_REGISTER_RANGE},
      {"r12 in ps_2_0", Ps20(Mov20(Dst(TEMP | 12), Src(INPUT))), GPU_PS_ERR_REGISTER_RANGE},
      {"c32 in ps_2_0", Ps20(Mov20(Dst(TEMP), Src(CONST | 32))), GPU_PS_ERR_REGISTER_RANGE},
      {"v2", Ps20(Mov20(Dst(TEMP), Src(INPUT | 2))), GPU_PS_ERR_REGISTER_RANGE},
      {"s16", Ps20({texld20, Dst(TEMP), Src(T0), Src(SAMPLER | 16)}), GPU_PS_ERR_REGISTER_RANGE},
      {"oC1", Ps20(Mov20(Dst(COLOROUT | 1), Src(INPUT))), GPU_PS_ERR_REGISTER_RANGE},
      {"matrix rows past the constants",
       Ps20({Op(V20, GPU_PSOP_M4X4, 3), Dst(TEMP), Src(INPUT), Src(CONST | 30)}),
       GPU_PS_ERR_REGISTER_RANGE},
      {"def of c8 in ps_1_1", Join({{V11, GPU_PSOP_DEF, Dst(CONST | 8), 0, 0, 0, 0}, kMovR0, {END}}),
       GPU_PS_ERR_REGISTER_RANGE},
      // Modifiers.
      {"x2 source in ps_1_1", Ps11({GPU_PSOP_MOV, Dst(TEMP), Src(INPUT, XYZW, GPU_PSMOD_X2)}),
       GPU_PS_ERR_MODIFIER},
      {"dz on arithmetic", Ps14({GPU_PSOP_MOV, Dst(TEMP), Src(INPUT, XYZW, GPU_PSMOD_DZ)}),
       GPU_PS_ERR_MODIFIER},
      {"abs source in ps_2_0", Ps20(Mov20(Dst(TEMP), Src(INPUT, XYZW, 11))), GPU_PS_ERR_MODIFIER},
      {"bias source in ps_2_0", Ps20(Mov20(Dst(TEMP), Src(INPUT, XYZW, GPU_PSMOD_BIAS))),
       GPU_PS_ERR_MODIFIER},
      {"x8 shift in ps_1_1", Ps11({GPU_PSOP_MOV, Dst(TEMP, 0xF, 0, 3), Src(INPUT)}),
       GPU_PS_ERR_MODIFIER},
      {"d4 shift in ps_1_3", Join({{V13, GPU_PSOP_MOV, Dst(TEMP, 0xF, 0, -2), Src(INPUT)}, {END}}),
       GPU_PS_ERR_MODIFIER},
      {"shift in ps_2_0", Ps20(Mov20(Dst(TEMP, 0xF, 0, 1), Src(INPUT))), GPU_PS_ERR_MODIFIER},
      {"partial precision in ps_1_4", Ps14({GPU_PSOP_MOV, Dst(TEMP, 0xF, GPU_PSDST_PARTIAL),
                                            Src(INPUT)}),
       GPU_PS_ERR_MODIFIER},
      {"free swizzle in ps_1_1", Ps11({GPU_PSOP_MOV, Dst(TEMP), Src(INPUT, 0x1B)}),
       GPU_PS_ERR_MODIFIER},
      {"green replicate in ps_1_1", Ps11({GPU_PSOP_MOV, Dst(TEMP), Src(INPUT, 0x55)}),
       GPU_PS_ERR_MODIFIER},
      {"swizzled texld coordinates", Ps20({texld20, Dst(TEMP), Src(T0, 0x1B), Src(SAMPLER)}),
       GPU_PS_ERR_MODIFIER},
      {"dw on a temporary", Ps14({GPU_PSOP_TEXCOORD, Dst(TEMP | 1, 0x7), Src(T0, 0xA4),
                                  GPU_PSTOK_PHASE, GPU_PSOP_TEX, Dst(TEMP),
                                  Src(TEMP | 1, 0xF4, GPU_PSMOD_DW)}),
       GPU_PS_ERR_MODIFIER},
      {"saturated tex", Ps11({GPU_PSOP_TEX, Dst(T0, 0xF, GPU_PSDST_SATURATE), GPU_PSOP_MOV,
                              Dst(TEMP), Src(T0)}),
       GPU_PS_ERR_MODIFIER},
      // Write masks.
      {"empty mask", Ps20(Mov20(Dst(TEMP, 0), Src(INPUT))), GPU_PS_ERR_WRITE_MASK},
      {".rg in ps_1_1", Ps11({GPU_PSOP_MOV, Dst(TEMP, 0x3), Src(INPUT)}), GPU_PS_ERR_WRITE_MASK},
      {"partial oC0", Ps20(Mov20(Dst(COLOROUT, 0x7), Src(INPUT))), GPU_PS_ERR_WRITE_MASK},
      {"m3x3 into .xyzw", Ps20({Op(V20, GPU_PSOP_M3X3, 3), Dst(TEMP), Src(INPUT), Src(CONST)}),
       GPU_PS_ERR_WRITE_MASK},
      {"sincos into .z", Ps20({Op(V20, GPU_PSOP_SINCOS, 4), Dst(TEMP, 0x4), Src(INPUT), Src(CONST),
                               Src(CONST | 1)}),
       GPU_PS_ERR_WRITE_MASK},
      {"bem into .rgb", Ps14({GPU_PSOP_BEM, Dst(TEMP | 1, 0x7), Src(CONST), Src(CONST | 1),
                              GPU_PSTOK_PHASE, GPU_PSOP_MOV, Dst(TEMP), Src(INPUT)}),
       GPU_PS_ERR_WRITE_MASK},
      {"partial texld", Ps20({texld20, Dst(TEMP, 0x3), Src(T0), Src(SAMPLER)}),
       GPU_PS_ERR_WRITE_MASK},
      // Declarations.
      {"dcl after an instruction",
       Join({{V20}, Mov20(Dst(COLOROUT), Src(CONST)), Dcl(TEX | 1), {END}}), GPU_PS_ERR_DECLARATION},
      {"volume sampler", Join({{V20}, Dcl(SAMPLER, 0x80000000u | GPU_PS_SAMPLER_VOLUME << 27),
                               Mov20(Dst(COLOROUT), Src(CONST)), {END}}),
       GPU_PS_ERR_DECLARATION},
      {"unknown sampler type", Join({{V20}, Dcl(SAMPLER, 0x80000000u | 7u << 27),
                                     Mov20(Dst(COLOROUT), Src(CONST)), {END}}),
       GPU_PS_ERR_DECLARATION},
      {"declared twice", Join({{V20}, Dcl(TEX | 1), Dcl(TEX | 1), Mov20(Dst(COLOROUT), Src(CONST)),
                               {END}}),
       GPU_PS_ERR_DECLARATION},
      {"dcl of a temporary", Join({{V20}, Dcl(TEMP), Mov20(Dst(COLOROUT), Src(CONST)), {END}}),
       GPU_PS_ERR_DECLARATION},
      {"usage on an input", Join({{V20}, Dcl(TEX | 1, 0x80000005u), Mov20(Dst(COLOROUT), Src(CONST)),
                                  {END}}),
       GPU_PS_ERR_DECLARATION},
      // Reads of registers nothing wrote or declared.
      {"temporary never written", Ps20(Mov20(Dst(TEMP), Src(TEMP | 3))),
       GPU_PS_ERR_UNWRITTEN_READ},
      {"undeclared coordinates", Ps20(Mov20(Dst(TEMP), Src(TEX | 1))), GPU_PS_ERR_UNWRITTEN_READ},
      {"undeclared colour", Ps20(Mov20(Dst(TEMP), Src(INPUT | 1))), GPU_PS_ERR_UNWRITTEN_READ},
      {"undeclared sampler", Ps20({texld20, Dst(TEMP), Src(T0), Src(SAMPLER | 3)}),
       GPU_PS_ERR_UNWRITTEN_READ},
      {"ps_1_1 t register without tex", Ps11({GPU_PSOP_MOV, Dst(TEMP), Src(TEX | 1)}),
       GPU_PS_ERR_UNWRITTEN_READ},
      {"texbem of a later stage", Ps11({GPU_PSOP_TEXBEM, Dst(TEX | 1), Src(TEX | 2), GPU_PSOP_MOV,
                                        Dst(TEMP), Src(TEX | 1)}),
       GPU_PS_ERR_UNWRITTEN_READ},
      {"dependent read of an unwritten temporary",
       Ps14({GPU_PSTOK_PHASE, GPU_PSOP_TEX, Dst(TEMP), Src(TEMP | 1)}), GPU_PS_ERR_UNWRITTEN_READ},
      {"texkill of an unwritten temporary", Ps20({Op(V20, GPU_PSOP_TEXKILL, 1), Dst(TEMP | 2)}),
       GPU_PS_ERR_UNWRITTEN_READ},
      // Order of texture instructions, phases and matrix rows.
      {"tex after arithmetic", Ps11(Join({kMovR0, {GPU_PSOP_TEX, Dst(T0)}})), GPU_PS_ERR_ORDER},
      {"texture registers out of order",
       Ps11({GPU_PSOP_TEX, Dst(TEX | 1), GPU_PSOP_TEX, Dst(T0), GPU_PSOP_MOV, Dst(TEMP), Src(T0)}),
       GPU_PS_ERR_ORDER},
      {"pad without its tex", Ps11({GPU_PSOP_TEX, Dst(T0), GPU_PSOP_TEXM3X2PAD, Dst(TEX | 1), Src(T0),
                                    GPU_PSOP_MOV, Dst(TEMP), Src(T0)}),
       GPU_PS_ERR_ORDER},
      {"texm3x3tex after one pad",
       Ps11({GPU_PSOP_TEX, Dst(T0), GPU_PSOP_TEXM3X3PAD, Dst(TEX | 1), Src(T0),
             GPU_PSOP_TEXM3X3TEX, Dst(TEX | 2), Src(T0), GPU_PSOP_MOV, Dst(TEMP), Src(T0)}),
       GPU_PS_ERR_ORDER},
      {"texm3x2tex without a pad", Ps11({GPU_PSOP_TEX, Dst(T0), GPU_PSOP_TEXM3X2TEX, Dst(TEX | 1),
                                         Src(T0), GPU_PSOP_MOV, Dst(TEMP), Src(T0)}),
       GPU_PS_ERR_ORDER},
      {"two phases", Ps14({GPU_PSTOK_PHASE, GPU_PSTOK_PHASE, GPU_PSOP_MOV, Dst(TEMP), Src(INPUT)}),
       GPU_PS_ERR_ORDER},
      {"dependent read in the first phase",
       Ps14({GPU_PSOP_TEXCOORD, Dst(TEMP | 1, 0x7), Src(T0, 0xA4), GPU_PSOP_TEX, Dst(TEMP),
             Src(TEMP | 1)}),
       GPU_PS_ERR_ORDER},
      {"bem without a second phase", Ps14({GPU_PSOP_MOV, Dst(TEMP), Src(CONST), GPU_PSOP_BEM,
                                           Dst(TEMP | 1, 0x3), Src(TEMP), Src(TEMP)}),
       GPU_PS_ERR_ORDER},
      {"colour read in the first phase",
       Ps14({GPU_PSOP_MOV, Dst(TEMP), Src(INPUT), GPU_PSTOK_PHASE, GPU_PSOP_MOV, Dst(TEMP),
             Src(INPUT)}),
       GPU_PS_ERR_ORDER},
      {"texdepth in the first phase", Ps14({GPU_PSOP_TEXCOORD, Dst(TEMP | 5, 0x7), Src(T0, 0xA4),
                                            GPU_PSOP_TEXDEPTH, Dst(TEMP | 5), GPU_PSOP_MOV,
                                            Dst(TEMP), Src(TEMP | 5)}),
       GPU_PS_ERR_ORDER},
      // Co-issue.
      {"co-issue first", Ps11({GPU_PSOP_MOV | GPU_PSTOK_COISSUE, Dst(TEMP, 0x8), Src(INPUT),
                               GPU_PSOP_MOV, Dst(TEMP), Src(INPUT)}),
       GPU_PS_ERR_COISSUE},
      {"co-issue of two colour writes",
       Ps11({GPU_PSOP_MOV, Dst(TEMP, 0x7), Src(INPUT), GPU_PSOP_MOV | GPU_PSTOK_COISSUE,
             Dst(TEMP | 1, 0x7), Src(INPUT)}),
       GPU_PS_ERR_COISSUE},
      {"co-issue of a full write", Ps11({GPU_PSOP_MOV, Dst(TEMP), Src(INPUT),
                                         GPU_PSOP_MOV | GPU_PSTOK_COISSUE, Dst(TEMP | 1, 0x8),
                                         Src(INPUT)}),
       GPU_PS_ERR_COISSUE},
      {"co-issued texture instruction",
       Ps11({GPU_PSOP_TEXCOORD, Dst(T0), GPU_PSOP_TEXCOORD | GPU_PSTOK_COISSUE, Dst(TEX | 1),
             GPU_PSOP_MOV, Dst(TEMP), Src(T0)}),
       GPU_PS_ERR_COISSUE},
      // Limits.
      {"nine ps_1_1 arithmetic instructions", nineArith, GPU_PS_ERR_SLOTS},
      {"five ps_1_1 texture instructions", fiveTex, GPU_PS_ERR_SLOTS},
      {"65 ps_2_0 arithmetic slots", Ps20(body65), GPU_PS_ERR_SLOTS},
      {"three constants in ps_1_1",
       Ps11({GPU_PSOP_MAD, Dst(TEMP), Src(CONST), Src(CONST | 1), Src(CONST | 2)}),
       GPU_PS_ERR_CONSTANT_READS},
      // Output.
      {"nothing written", {V11, END}, GPU_PS_ERR_NO_OUTPUT},
      {"ps_2_0 without oC0", Join({{V20}, Mov20(Dst(TEMP), Src(CONST)), {END}}),
       GPU_PS_ERR_NO_OUTPUT},
  };
  for (const RejectCase& c : cases) {
    std::string detail;
    GpuPsProgram program;
    EXPECT_EQ(GpuPsValidate(c.tokens.data(), c.tokens.size(), &program, &detail), c.expected)
        << c.name << ": " << detail;
    EXPECT_EQ(detail.rfind("token ", 0), 0u) << c.name << ": " << detail;
  }
}

TEST(GpuPixelShader, AcceptsCommentsAndIgnoresTokensAfterTheEnd) {
  const auto tokens = Join({{V14, 0x0002FFFE, 0xDEAD, 0xBEEF}, kMovR0, {END, 0x12345678}});
  GpuPsProgram program;
  ASSERT_EQ(GpuPsValidate(tokens.data(), tokens.size(), &program, nullptr), GPU_PS_OK);
  EXPECT_EQ(program.tokenCount, tokens.size() - 1);
  EXPECT_EQ(program.code.size(), 1u);
}

// Damaged copies of valid programs of every version: each is either
// rejected or runs with every read inside its register files and texture
// reads on samplers that exist.
TEST(GpuPixelShader, DamagedStreamsAreRejectedOrRunSafely) {
  const float c0[4] = {0.5f, 0.25f, 1, 0.75f};
  const std::vector<std::vector<std::uint32_t>> originals = {
      Join({{V11}, Def(V11, 0, c0),
            {GPU_PSOP_TEX, Dst(TEX | 0), GPU_PSOP_TEXBEM, Dst(TEX | 1), Src(TEX | 0),
             GPU_PSOP_TEXM3X2PAD, Dst(TEX | 2), Src(TEX | 1), GPU_PSOP_TEXM3X2TEX, Dst(TEX | 3),
             Src(TEX | 1), GPU_PSOP_MUL, Dst(TEMP, 0x7), Src(TEX | 3), Src(INPUT),
             GPU_PSOP_MOV | GPU_PSTOK_COISSUE, Dst(TEMP, 0x8), Src(CONST, 0xFF), END}}),
      Join({{V14}, Def(V14, 0, c0),
            {GPU_PSOP_TEXCOORD, Dst(TEMP | 1, 0x7), Src(TEX | 0, 0xA4), GPU_PSOP_TEX, Dst(TEMP | 2),
             Src(TEX | 1, 0xA4, GPU_PSMOD_DZ), GPU_PSOP_BEM, Dst(TEMP | 3, 0x3), Src(TEMP | 1),
             Src(TEMP | 2), GPU_PSTOK_PHASE, GPU_PSOP_TEX, Dst(TEMP | 3), Src(TEMP | 3),
             GPU_PSOP_MAD, Dst(TEMP, 0xF, GPU_PSDST_SATURATE, 1), Src(TEMP | 3), Src(INPUT | 1),
             Src(CONST, XYZW, GPU_PSMOD_BX2), END}}),
      Join({{V20}, Def(V20, 0, c0), Dcl(TEX | 0), Dcl(TEX | 1), Dcl(INPUT), Dcl2D(0),
            Dcl(SAMPLER | 1, 0x80000000u | GPU_PS_SAMPLER_CUBE << 27),
            {Op(V20, GPU_PSOP_TEX, 3), Dst(TEMP), Src(TEX | 0), Src(SAMPLER), Op(V20, GPU_PSOP_NRM, 2),
             Dst(TEMP | 1), Src(TEX | 1), Op(V20, GPU_PSOP_TEX, 3) | GPU_PSTOK_TEXLD_PROJECT,
             Dst(TEMP | 2), Src(TEMP | 1), Src(SAMPLER | 1), Op(V20, GPU_PSOP_M3X3, 3),
             Dst(TEMP | 3, 0x7), Src(TEMP | 2), Src(CONST), Op(V20, GPU_PSOP_TEXKILL, 1),
             Dst(TEMP | 1), Op(V20, GPU_PSOP_LRP, 4), Dst(COLOROUT), Src(INPUT), Src(TEMP),
             Src(TEMP | 2), END}}),
  };
  std::uint32_t seed = 4242;
  auto next = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return seed;
  };
  const float zero[GPU_PS_CONSTS][4] = {};
  float constants[GPU_PS_CONSTS][4];
  EchoSampler sampler;
  sampler.sampling.sample = [](void* user, std::uint32_t s, const float*, const float*,
                               const float*, float out[4]) {
    EchoSampler& self = *static_cast<EchoSampler*>(user);
    ++self.calls;
    self.lastSampler = std::max(self.lastSampler, s);
    out[0] = out[1] = out[2] = out[3] = 0.5f;
  };
  for (const auto& original : originals) {
    GpuPsProgram program;
    ASSERT_EQ(GpuPsValidate(original.data(), original.size(), &program, nullptr), GPU_PS_OK);
    int accepted = 0;
    for (int round = 0; round < 20000; ++round) {
      auto tokens = original;
      gputest::DamageTokens(&tokens, next);
      if (GpuPsValidate(tokens.data(), tokens.size() - next() % 3, &program, nullptr) != GPU_PS_OK)
        continue;
      ++accepted;
      GpuPsPrepareConstants(program, zero, constants);
      GpuPsFragment f = CoordFragment();
      float colour[4];
      GpuPsRun(program, constants, sampler.sampling, &f, colour);
    }
    EXPECT_GT(accepted, 0);
  }
  EXPECT_LT(sampler.lastSampler, GPU_PS_SAMPLERS);
}

}  // namespace gpu_ps_test
