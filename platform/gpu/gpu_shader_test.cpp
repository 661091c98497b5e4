#include "platform/gpu/gpu_shader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/gpu/gpu_test_util.h"

namespace gpu_shader_test {

using namespace gputest;

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();

// Runs `op` on inputs v0..v2 into r0 and returns r0 through oPos.
struct OpCase {
  const char* name;
  std::uint32_t opcode;
  std::uint32_t sources;
  std::uint32_t mask;
  float v[3][4];
  float expected[4];
};

void RunOp(const OpCase& c, float out[4]) {
  std::vector<std::uint32_t> op = {c.opcode, Dst(TEMP | 0, c.mask)};
  for (std::uint32_t s = 0; s < c.sources; ++s)
    op.push_back(Src(INPUT | s));
  const auto tokens = Join({{0xFFFE0101},
                            Dcl(0, 0, 0),
                            Dcl(5, 0, 1),
                            Dcl(5, 1, 2),
                            op,
                            {0x01, Dst(RASTOUT | 0), Src(TEMP | 0)},
                            {0xFFFF}});
  GpuVsProgram program;
  std::string detail;
  ASSERT_EQ(GpuVsValidate(tokens.data(), tokens.size(), 256, &program, &detail), GPU_VS_OK)
      << detail;
  GpuVsContext context = {};
  const float zero[1][4] = {};
  GpuVsPrepareConstants(program, zero, 0, &context);
  for (int i = 0; i < 3; ++i)
    context.SetInput(i, 0, c.v[i]);
  GpuVsRun(program, &context);
  for (std::uint32_t i = 0; i < 4; ++i)
    out[i] = context.Output(GPU_VSOUT_POS, i);
}

}  // namespace

TEST(GpuVertexShader, GeneratedLitShaderGivesExactResults) {
  const auto tokens = GeneratedLitShader();
  GpuVsProgram program;
  std::string detail;
  ASSERT_EQ(GpuVsValidate(tokens.data(), tokens.size(), 256, &program, &detail), GPU_VS_OK)
      << detail;
  EXPECT_EQ(program.tokenCount, tokens.size());
  EXPECT_EQ(program.outputsWritten,
            1u << GPU_VSOUT_POS | 1u << GPU_VSOUT_FOG | 1u << GPU_VSOUT_D0 | 1u << GPU_VSOUT_T0);
  EXPECT_EQ(program.outputMask[GPU_VSOUT_T0], 0x3);

  const auto& c = kGeneratedLitConstants;
  GpuVsContext context = {};
  GpuVsPrepareConstants(program, c, 15, &context);
  EXPECT_EQ(context.constant[14][1], 1.0f);  // the program's own values win

  struct Vertex {
    float position[3], normal[3], tex[2];
    float oPos[4], oD0[4], oT0[4], fog;
  } const vertices[] = {
      // Lit head-on: ambient + light colour; normal of length 4 normalises exactly.
      {{1, 2, 3},
       {0, 0, -4},
       {0.25f, 0.75f},
       {3, 4, 1.5f, 3},
       {0.75f, 0.375f, 0.8125f, 1},
       {0.25f, 0.75f, 0, 1},
       0.75f},
      // Facing away: the light is clamped to 0, only the ambient is left.
      {{0, 0, 7},
       {0, 0, 3},
       {1, 0},
       {1, 0, 3.5f, 7},
       {0.25f, 0.125f, 0.0625f, 1},
       {1, 0, 0, 1},
       0.5f},
  };
  // The vertices side by side, alternating over every lane of one run.
  for (std::uint32_t lane = 0; lane < GPU_VS_LANES; ++lane) {
    const Vertex& v = vertices[lane % 2];
    const float position[4] = {v.position[0], v.position[1], v.position[2], 1};
    const float normal[4] = {v.normal[0], v.normal[1], v.normal[2], 1};
    const float tex[4] = {v.tex[0], v.tex[1], 0, 1};
    context.SetInput(0, lane, position);
    context.SetInput(2, lane, normal);
    context.SetInput(7, lane, tex);
  }
  GpuVsRun(program, &context);
  for (std::uint32_t lane = 0; lane < GPU_VS_LANES; ++lane) {
    const Vertex& v = vertices[lane % 2];
    for (std::uint32_t i = 0; i < 4; ++i) {
      EXPECT_EQ(context.Output(GPU_VSOUT_POS, i, lane), v.oPos[i]) << lane << " " << i;
      EXPECT_EQ(context.Output(GPU_VSOUT_D0, i, lane), v.oD0[i]) << lane << " " << i;
      EXPECT_EQ(context.Output(GPU_VSOUT_T0, i, lane), v.oT0[i]) << lane << " " << i;
    }
    EXPECT_EQ(context.Output(GPU_VSOUT_FOG, 0, lane), v.fog) << lane;
  }
}

TEST(GpuVertexShader, InstructionsGiveExactResults) {
  const OpCase cases[] = {
      {"mov", 1, 1, 0xF, {{1.5f, -2, 0, 3}}, {1.5f, -2, 0, 3}},
      {"add", 2, 2, 0xF, {{1, 2, 3, 4}, {0.5f, 0.5f, 0.5f, -4}}, {1.5f, 2.5f, 3.5f, 0}},
      {"sub", 3, 2, 0xF, {{1, 2, 3, 4}, {0.5f, 0.5f, 0.5f, 8}}, {0.5f, 1.5f, 2.5f, -4}},
      {"mad", 4, 3, 0xF, {{2, 3, 4, 5}, {0.5f, 0.5f, 2, 0}, {1, 1, 1, 1}}, {2, 2.5f, 9, 1}},
      {"mul", 5, 2, 0xF, {{2, 3, 4, 5}, {0.5f, -1, 0, 2}}, {1, -3, 0, 10}},
      {"rcp", 6, 1, 0xF, {{7, 7, 7, 4}}, {0.25f, 0.25f, 0.25f, 0.25f}},
      {"rcp of 0", 6, 1, 0xF, {{1, 1, 1, 0}}, {kInf, kInf, kInf, kInf}},
      {"rsq", 7, 1, 0xF, {{0, 0, 0, 16}}, {0.25f, 0.25f, 0.25f, 0.25f}},
      {"rsq of negative", 7, 1, 0xF, {{0, 0, 0, -4}}, {0.5f, 0.5f, 0.5f, 0.5f}},
      {"rsq of 0", 7, 1, 0xF, {{0, 0, 0, 0}}, {kInf, kInf, kInf, kInf}},
      {"dp3", 8, 2, 0xF, {{1, 2, 3, 100}, {4, 5, 6, 100}}, {32, 32, 32, 32}},
      {"dp4", 9, 2, 0xF, {{1, 2, 3, 4}, {4, 5, 6, 0.5f}}, {34, 34, 34, 34}},
      {"min", 10, 2, 0xF, {{1, -2, 3, 4}, {2, -3, 3, -4}}, {1, -3, 3, -4}},
      {"max", 11, 2, 0xF, {{1, -2, 3, 4}, {2, -3, 3, -4}}, {2, -2, 3, 4}},
      {"slt", 12, 2, 0xF, {{1, 2, 3, 4}, {2, 2, 1, 5}}, {1, 0, 0, 1}},
      {"sge", 13, 2, 0xF, {{1, 2, 3, 4}, {2, 2, 1, 5}}, {0, 1, 1, 0}},
      {"exp", 14, 1, 0xF, {{0, 0, 0, 3}}, {8, 8, 8, 8}},
      {"log", 15, 1, 0xF, {{0, 0, 0, -8}}, {3, 3, 3, 3}},
      {"log of 0", 15, 1, 0xF, {{0, 0, 0, 0}}, {-kInf, -kInf, -kInf, -kInf}},
      {"lit", 16, 1, 0xF, {{0.5f, 2, 0, 2}}, {1, 0.5f, 4, 1}},
      {"lit unlit", 16, 1, 0xF, {{-0.5f, 2, 0, 2}}, {1, 0, 0, 1}},
      {"lit no highlight", 16, 1, 0xF, {{0.5f, -2, 0, 2}}, {1, 0.5f, 0, 1}},
      {"dst", 17, 2, 0xF, {{9, 2, 3, 9}, {9, 4, 9, 5}}, {1, 8, 3, 5}},
      {"frc", 19, 1, 0x3, {{1.25f, -0.25f, 7, 7}}, {0.25f, 0.75f, 0, 0}},
      {"expp", 78, 1, 0xF, {{0, 0, 0, 3}}, {8, 0, 8, 1}},
      {"logp", 79, 1, 0xF, {{0, 0, 0, 12}}, {3, 1.5f, std::log2(12.0f), 1}},
      {"logp of 0", 79, 1, 0xF, {{0, 0, 0, 0}}, {-kInf, 1, -kInf, 1}},
  };
  for (const OpCase& c : cases) {
    float out[4];
    RunOp(c, out);
    for (int i = 0; i < 4; ++i)
      EXPECT_EQ(out[i], c.expected[i]) << c.name << " component " << i;
  }
}

TEST(GpuVertexShader, MatrixInstructionsReadConsecutiveRows) {
  struct Case {
    std::uint32_t opcode, mask;
    float expected[4];
  } const cases[] = {
      {20, 0xF, {10, 20, 30, 40}},  // m4x4
      {21, 0x7, {10, 20, 30, 0}},   // m4x3
      {22, 0xF, {6, 12, 18, 24}},   // m3x4
      {23, 0x7, {6, 12, 18, 0}},    // m3x3
      {24, 0x3, {6, 12, 0, 0}},     // m3x2
  };
  for (const Case& c : cases) {
    const auto tokens = Join({{0xFFFE0101},
                              Dcl(0, 0, 0),
                              {c.opcode, Dst(TEMP | 0, c.mask), Src(INPUT | 0), Src(CONST | 2)},
                              {0x01, Dst(RASTOUT | 0), Src(TEMP | 0)},
                              {0xFFFF}});
    GpuVsProgram program;
    ASSERT_EQ(GpuVsValidate(tokens.data(), tokens.size(), 256, &program, nullptr), GPU_VS_OK);
    float constants[6][4] = {};
    for (int r = 0; r < 4; ++r)
      for (int i = 0; i < 4; ++i)
        constants[2 + r][i] = float(r + 1);
    GpuVsContext context = {};
    GpuVsPrepareConstants(program, constants, 6, &context);
    const float v[4] = {1, 2, 3, 4};
    context.SetInput(0, 0, v);
    GpuVsRun(program, &context);
    for (std::uint32_t i = 0; i < 4; ++i)
      EXPECT_EQ(context.Output(GPU_VSOUT_POS, i), c.expected[i]) << c.opcode << " " << i;
  }
}

TEST(GpuVertexShader, AddressRegisterFloorsAndRelativeReadsStayInside) {
  // mov a0.x, v0.x; mov oPos, c[a0.x + 1]
  const auto tokens = Join({{0xFFFE0101},
                            Dcl(0, 0, 0),
                            {0x01, 0xB0010000, Src(INPUT | 0, X)},
                            {0x01, Dst(RASTOUT | 0), Src(CONST | 1) | GPU_VSPARAM_RELATIVE},
                            {0xFFFF}});
  GpuVsProgram program;
  ASSERT_EQ(GpuVsValidate(tokens.data(), tokens.size(), 256, &program, nullptr), GPU_VS_OK);
  float constants[256][4];
  for (int r = 0; r < 256; ++r)
    for (int i = 0; i < 4; ++i)
      constants[r][i] = float(r);
  GpuVsContext context = {};
  GpuVsPrepareConstants(program, constants, 256, &context);
  struct Case {
    float a;
    float expected;
  } const cases[] = {
      {0.0f, 1},
      {0.99f, 1},
      {-0.5f, 0},
      {2.0f, 3},
      {254.5f, 255},
      // Outside the constant registers: reads zero, never beyond the file.
      {255.0f, 0},
      {-2.0f, 0},
      {1e9f, 0},
      {-kInf, 0},
      {std::nanf(""), 0},
  };
  // Each lane addresses on its own.
  const std::size_t count = sizeof(cases) / sizeof(cases[0]);
  for (std::size_t base = 0; base < count; base += GPU_VS_LANES) {
    for (std::uint32_t lane = 0; lane < GPU_VS_LANES; ++lane) {
      const float v[4] = {cases[(base + lane) % count].a, 0, 0, 1};
      context.SetInput(0, lane, v);
    }
    GpuVsRun(program, &context);
    for (std::uint32_t lane = 0; lane < GPU_VS_LANES; ++lane) {
      const Case& c = cases[(base + lane) % count];
      EXPECT_EQ(context.Output(GPU_VSOUT_POS, 0, lane), c.expected) << c.a;
    }
  }
}

TEST(GpuVertexShader, RejectsMalformedStreams) {
  const std::uint32_t V = 0xFFFE0101, END = 0xFFFF;
  const std::vector<std::uint32_t> movPos = {0x01, Dst(RASTOUT | 0), Src(INPUT | 0)};
  const auto dcl0 = Dcl(0, 0, 0);
  auto with = [&](std::vector<std::uint32_t> body) {
    return Join({{V}, dcl0, body, movPos, {END}});
  };
  std::vector<std::uint32_t> tooMany = {V};
  tooMany.insert(tooMany.end(), dcl0.begin(), dcl0.end());
  for (int i = 0; i < 33; ++i)
    tooMany.insert(tooMany.end(), {20, Dst(TEMP | 0), Src(INPUT | 0), Src(CONST | 0)});
  tooMany.insert(tooMany.end(), movPos.begin(), movPos.end());
  tooMany.push_back(END);

  struct Case {
    const char* name;
    std::vector<std::uint32_t> tokens;
    GpuVsError expected;
  } const cases[] = {
      {"empty", {}, GPU_VS_ERR_TOKEN_COUNT},
      {"no end token", Join({{V}, dcl0, movPos}), GPU_VS_ERR_TOKEN_COUNT},
      {"pixel shader version", Join({{0xFFFF0101}, dcl0, movPos, {END}}), GPU_VS_ERR_VERSION},
      {"vs_2_0 version", Join({{0xFFFE0200}, dcl0, movPos, {END}}), GPU_VS_ERR_VERSION},
      {"lrp", with({18, Dst(TEMP | 0), Src(INPUT | 0), Src(INPUT | 0), Src(INPUT | 0)}),
       GPU_VS_ERR_OPCODE},
      {"loop", with({27, Src(INPUT | 0)}), GPU_VS_ERR_OPCODE},
      {"controls bits", with({0x00010001, Dst(TEMP | 0), Src(INPUT | 0)}), GPU_VS_ERR_INSTRUCTION},
      {"wrong length", with({0x03000001, Dst(TEMP | 0), Src(INPUT | 0)}), GPU_VS_ERR_INSTRUCTION},
      {"truncated instruction", Join({{V}, dcl0, {0x01, Dst(RASTOUT | 0)}}), GPU_VS_ERR_TRUNCATED},
      {"truncated comment", Join({{V}, {0x0100FFFE}, {END}}), GPU_VS_ERR_TRUNCATED},
      {"truncated def", Join({{V}, {0x51, 0xA00F0000, 0}}), GPU_VS_ERR_TRUNCATED},
      {"source without marker", with({0x01, Dst(TEMP | 0), INPUT | 0x00E40000}),
       GPU_VS_ERR_PARAMETER},
      {"write to an input", with({0x01, Dst(INPUT | 0), Src(INPUT | 0)}), GPU_VS_ERR_REGISTER_TYPE},
      {"write to a constant", with({0x01, Dst(CONST | 0), Src(INPUT | 0)}),
       GPU_VS_ERR_REGISTER_TYPE},
      {"read of an output", with({0x01, Dst(TEMP | 0), Src(RASTOUT | 0)}),
       GPU_VS_ERR_REGISTER_TYPE},
      {"read of a0", with({0x01, Dst(TEMP | 0), Src(ADDR | 0)}), GPU_VS_ERR_REGISTER_TYPE},
      {"a0 by add", with({0x02, 0xB0010000, Src(INPUT | 0), Src(INPUT | 0)}),
       GPU_VS_ERR_REGISTER_TYPE},
      {"r12", with({0x01, Dst(TEMP | 12), Src(INPUT | 0)}), GPU_VS_ERR_REGISTER_RANGE},
      {"read of r12", with({0x01, Dst(TEMP | 0), Src(TEMP | 12)}), GPU_VS_ERR_REGISTER_RANGE},
      {"c256", with({0x01, Dst(TEMP | 0), Src(CONST | 256)}), GPU_VS_ERR_REGISTER_RANGE},
      {"matrix past the constants", with({20, Dst(TEMP | 0), Src(INPUT | 0), Src(CONST | 253)}),
       GPU_VS_ERR_REGISTER_RANGE},
      {"v16", with({0x01, Dst(TEMP | 0), Src(INPUT | 16)}), GPU_VS_ERR_REGISTER_RANGE},
      {"oT8", with({0x01, Dst(TEXOUT | 8), Src(INPUT | 0)}), GPU_VS_ERR_REGISTER_RANGE},
      {"oD2", with({0x01, Dst(ATTROUT | 2), Src(INPUT | 0)}), GPU_VS_ERR_REGISTER_RANGE},
      {"a1", with({0x01, 0xB0010001, Src(INPUT | 0)}), GPU_VS_ERR_REGISTER_RANGE},
      {"def of c256", Join({{V}, Def(256, 0, 0, 0, 0), dcl0, movPos, {END}}),
       GPU_VS_ERR_REGISTER_RANGE},
      {"relative temporary",
       with({0x01, 0xB0010000, Src(INPUT | 0), 0x01, Dst(TEMP | 0),
             Src(TEMP | 0) | GPU_VSPARAM_RELATIVE}),
       GPU_VS_ERR_RELATIVE},
      {"relative before a0", with({0x01, Dst(TEMP | 0), Src(CONST | 0) | GPU_VSPARAM_RELATIVE}),
       GPU_VS_ERR_RELATIVE},
      {"relative destination", with({0x01, Dst(TEMP | 0) | GPU_VSPARAM_RELATIVE, Src(INPUT | 0)}),
       GPU_VS_ERR_RELATIVE},
      {"relative offset past the constants",
       with({0x01, 0xB0010000, Src(INPUT | 0), 0x01, Dst(TEMP | 0),
             Src(CONST | 300) | GPU_VSPARAM_RELATIVE}),
       GPU_VS_ERR_RELATIVE},
      {"bias modifier", with({0x01, Dst(TEMP | 0), Src(INPUT | 0) | 0x02000000}),
       GPU_VS_ERR_MODIFIER},
      {"saturate", with({0x01, Dst(TEMP | 0) | 0x00100000, Src(INPUT | 0)}), GPU_VS_ERR_MODIFIER},
      {"swizzled matrix", with({20, Dst(TEMP | 0), Src(INPUT | 0), Src(CONST | 0, X)}),
       GPU_VS_ERR_MODIFIER},
      {"empty mask", with({0x01, Dst(TEMP | 0, 0), Src(INPUT | 0)}), GPU_VS_ERR_WRITE_MASK},
      {"a0.y", with({0x01, 0xB0020000, Src(INPUT | 0)}), GPU_VS_ERR_WRITE_MASK},
      {"frc .z", with({19, Dst(TEMP | 0, 0x4), Src(INPUT | 0)}), GPU_VS_ERR_WRITE_MASK},
      {"m4x3 .w", with({21, Dst(TEMP | 0, 0xF), Src(INPUT | 0), Src(CONST | 0)}),
       GPU_VS_ERR_WRITE_MASK},
      {"m4x3 .xy", with({21, Dst(TEMP | 0, 0x3), Src(INPUT | 0), Src(CONST | 0)}),
       GPU_VS_ERR_WRITE_MASK},
      {"m3x2 .x", with({24, Dst(TEMP | 0, 0x1), Src(INPUT | 0), Src(CONST | 0)}),
       GPU_VS_ERR_WRITE_MASK},
      {"m4x4 .xyz", with({20, Dst(TEMP | 0, 0x7), Src(INPUT | 0), Src(CONST | 0)}),
       GPU_VS_ERR_WRITE_MASK},
      {"m3x4 .w", with({22, Dst(TEMP | 0, 0x8), Src(INPUT | 0), Src(CONST | 0)}),
       GPU_VS_ERR_WRITE_MASK},
      {"frc .x", with({19, Dst(TEMP | 0, 0x1), Src(INPUT | 0)}), GPU_VS_ERR_WRITE_MASK},
      {"frc .xyzw", with({19, Dst(TEMP | 0, 0xF), Src(INPUT | 0)}), GPU_VS_ERR_WRITE_MASK},
      {"two constants", with({0x02, Dst(TEMP | 0), Src(CONST | 0), Src(CONST | 1)}),
       GPU_VS_ERR_CONSTANT_READS},
      {"mad with two constants",
       with({0x04, Dst(TEMP | 0), Src(CONST | 3), Src(INPUT | 0), Src(CONST | 4)}),
       GPU_VS_ERR_CONSTANT_READS},
      {"matrix and another constant", with({20, Dst(TEMP | 0), Src(CONST | 9), Src(CONST | 0)}),
       GPU_VS_ERR_CONSTANT_READS},
      {"relative and absolute constant",
       with({0x01, 0xB0010000, Src(INPUT | 0), 0x02, Dst(TEMP | 0),
             Src(CONST | 2) | GPU_VSPARAM_RELATIVE, Src(CONST | 2)}),
       GPU_VS_ERR_CONSTANT_READS},
      {"def with a partial mask", Join({{V}, {0x51, 0xA0070000, 0, 0, 0, 0}, dcl0, movPos, {END}}),
       GPU_VS_ERR_WRITE_MASK},
      {"usage 14", Join({{V}, Dcl(14, 0, 0), movPos, {END}}), GPU_VS_ERR_DECLARATION},
      {"register declared twice", Join({{V}, dcl0, Dcl(3, 0, 0), movPos, {END}}),
       GPU_VS_ERR_DECLARATION},
      {"usage declared twice", Join({{V}, dcl0, Dcl(0, 0, 1), movPos, {END}}),
       GPU_VS_ERR_DECLARATION},
      {"dcl after an instruction", Join({{V}, dcl0, movPos, Dcl(3, 0, 1), {END}}),
       GPU_VS_ERR_DECLARATION},
      {"dcl of a temporary", Join({{V}, {0x1F, 0x80000000, 0x800F0000}, movPos, {END}}),
       GPU_VS_ERR_DECLARATION},
      {"undeclared input", with({0x01, Dst(TEMP | 0), Src(INPUT | 3)}),
       GPU_VS_ERR_UNDECLARED_INPUT},
      {"132 slots", tooMany, GPU_VS_ERR_SLOTS},
      {"no position", Join({{V}, dcl0, {0x01, Dst(TEXOUT | 0), Src(INPUT | 0)}, {END}}),
       GPU_VS_ERR_NO_POSITION},
      {"position xy only", Join({{V}, dcl0, {0x01, Dst(RASTOUT | 0, 0x3), Src(INPUT | 0)}, {END}}),
       GPU_VS_ERR_NO_POSITION},
  };
  for (const Case& c : cases) {
    GpuVsProgram program;
    std::string detail;
    EXPECT_EQ(GpuVsValidate(c.tokens.data(), c.tokens.size(), 256, &program, &detail), c.expected)
        << c.name << ": " << GpuVsErrorName(c.expected) << " expected, got " << detail;
    EXPECT_TRUE(program.code.empty()) << c.name;
  }
}

TEST(GpuVertexShader, AcceptsTheWriteMasksAndConstantReadsTheModelAllows) {
  const std::uint32_t V = 0xFFFE0101, END = 0xFFFF;
  const std::vector<std::uint32_t> movPos = {0x01, Dst(RASTOUT | 0), Src(INPUT | 0)};
  auto with = [&](std::vector<std::uint32_t> body) {
    return Join({{V}, Dcl(0, 0, 0), body, movPos, {END}});
  };
  struct Case {
    const char* name;
    std::vector<std::uint32_t> tokens;
  } const cases[] = {
      {"frc .y", with({19, Dst(TEMP | 0, 0x2), Src(INPUT | 0)})},
      {"frc .xy", with({19, Dst(TEMP | 0, 0x3), Src(INPUT | 0)})},
      {"m3x2 .xy", with({24, Dst(TEMP | 0, 0x3), Src(INPUT | 0), Src(CONST | 0)})},
      {"m3x3 .xyz", with({23, Dst(TEMP | 0, 0x7), Src(INPUT | 0), Src(CONST | 0)})},
      {"mul .w", with({0x05, Dst(TEMP | 0, 0x8), Src(INPUT | 0), Src(CONST | 0)})},
      {"one constant twice",
       with({0x04, Dst(TEMP | 0), Src(CONST | 5, Z, true), Src(INPUT | 0), Src(CONST | 5, W)})},
  };
  for (const Case& c : cases) {
    GpuVsProgram program;
    std::string detail;
    EXPECT_EQ(GpuVsValidate(c.tokens.data(), c.tokens.size(), 256, &program, &detail), GPU_VS_OK)
        << c.name << ": " << detail;
  }
}

TEST(GpuVertexShader, AcceptsCommentsAndIgnoresTokensAfterTheEnd) {
  const auto tokens = Join({{0xFFFE0101, 0x0002FFFE, 0x12345678, 0xFFFFFFFF},
                            Dcl(0, 0, 0),
                            {0x01, Dst(RASTOUT | 0), Src(INPUT | 0)},
                            {0x0000FFFF, 0xDEADBEEF}});
  GpuVsProgram program;
  EXPECT_EQ(GpuVsValidate(tokens.data(), tokens.size(), 256, &program, nullptr), GPU_VS_OK);
  EXPECT_EQ(program.tokenCount, tokens.size() - 1);
}

// Damaged copies of a valid shader: each is either rejected or runs with
// every read and write inside the register file.
TEST(GpuVertexShader, DamagedStreamsAreRejectedOrRunSafely) {
  const auto original = GeneratedLitShader();
  std::uint32_t seed = 12345;
  auto next = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return seed;
  };
  GpuVsContext context = {};
  const float constants[256][4] = {};
  int accepted = 0;
  for (int round = 0; round < 20000; ++round) {
    auto tokens = original;
    gputest::DamageTokens(&tokens, next);
    GpuVsProgram program;
    if (GpuVsValidate(tokens.data(), tokens.size() - next() % 3, 256, &program, nullptr) !=
        GPU_VS_OK)
      continue;
    ++accepted;
    GpuVsPrepareConstants(program, constants, 256, &context);
    for (std::uint32_t i = 0; i < 16; ++i) {
      for (std::uint32_t lane = 0; lane < GPU_VS_LANES; ++lane) {
        const float v[4] = {float(int(next() % 1000) - 500), 1, 2, float(lane)};
        context.SetInput(i, lane, v);
      }
    }
    GpuVsRun(program, &context);
  }
  EXPECT_GT(accepted, 0);
}

}  // namespace gpu_shader_test
