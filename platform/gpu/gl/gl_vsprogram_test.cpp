// Vertex programs translated to GLSL compute what the interpreter computes:
// each program runs on the GPU through transform feedback and every output
// register of every vertex is compared with GpuVsRun on the same inputs.
#include "platform/gpu/gl/gl_vsprogram.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "platform/gpu/gl/gl_api.h"
#include "platform/gpu/gl/gl_context.h"
#include "platform/gpu/gpu_test_util.h"

namespace gl_vsprogram_test {

using namespace gputest;

namespace {

constexpr std::uint32_t kVertices = 6;

// Inputs of the vertices: zeros, ones, negatives, fractions and large values
// so that edge cases of rcp, rsq, log, lit, frc and the address register show.
float InputValue(std::uint32_t vertex, std::uint32_t reg, std::uint32_t component) {
  static const float kValues[] = {0.0f, 1.0f, -2.5f, 0.375f, 7.75f, -0.125f, 3.0f, 100.0f, -1.0f};
  return kValues[(vertex * 5 + reg * 3 + component * 7 + vertex * component) % 9];
}

std::unique_ptr<CGpuGlContext> OpenContext() {
  std::string why;
  return CGpuGlContext::OpenHeadless(&why);
}

// Runs `program` over kVertices vertices on the GPU; returns the output
// registers, GPU_VSOUT_COUNT vec4 per vertex, or fails the test.
std::vector<float> RunOnGpu(const GpuVsProgram& program, const float (*constants)[4],
                            std::uint32_t constCount) {
  std::string log;
  const std::string source = GpuGlVsProgramSource(program);
  const GLuint vs = GpuGlCompileShader(GL_VERTEX_SHADER, source.c_str(), &log);
  const GLuint emit = GpuGlCompileShader(GL_VERTEX_SHADER, GPU_GL_VS_EMIT_PLAIN, &log);
  EXPECT_TRUE(log.empty()) << log << "\n" << source;
  const GLuint prog = glCreateProgram();
  glAttachShader(prog, vs);
  glAttachShader(prog, emit);
  const char* names[GPU_VSOUT_COUNT];
  for (std::uint32_t o = 0; o < GPU_VSOUT_COUNT; ++o)
    names[o] = GpuGlVsOutputName(GpuVsOutput(o));
  glTransformFeedbackVaryings(prog, GPU_VSOUT_COUNT, names, GL_INTERLEAVED_ATTRIBS);
  glLinkProgram(prog);
  GLint linked = 0;
  glGetProgramiv(prog, GL_LINK_STATUS, &linked);
  if (!linked) {
    char text[4096] = {};
    glGetProgramInfoLog(prog, sizeof(text), nullptr, text);
    ADD_FAILURE() << text;
  }
  glUseProgram(prog);

  // Constants as GpuVsPrepareConstants fills them, then the count.
  GpuVsContext context = {};
  GpuVsPrepareConstants(program, constants, constCount, &context);
  std::vector<float> block(GPU_GL_VS_CONST_VEC4S * 4, 0.0f);
  std::memcpy(block.data(), context.constant, sizeof(context.constant));
  const std::int32_t count = std::int32_t(context.constCount);
  std::memcpy(&block[(GPU_VS_MAX_CONSTS + 1) * 4], &count, 4);
  GLuint ubo = 0;
  glGenBuffers(1, &ubo);
  glBindBuffer(GL_UNIFORM_BUFFER, ubo);
  glBufferData(GL_UNIFORM_BUFFER, GLsizeiptr(block.size() * 4), block.data(), GL_STATIC_DRAW);
  glUniformBlockBinding(prog, glGetUniformBlockIndex(prog, "GpuVsConstants"), 0);
  glBindBufferBase(GL_UNIFORM_BUFFER, 0, ubo);

  // A surfaceless context has no default framebuffer; draws need one even
  // when nothing is rasterised.
  GLuint fbo = 0, colour = 0;
  glGenRenderbuffers(1, &colour);
  glBindRenderbuffer(GL_RENDERBUFFER, colour);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, 1, 1);
  glGenFramebuffers(1, &fbo);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour);

  GLuint vao = 0, vbo = 0, tfb = 0;
  glGenVertexArrays(1, &vao);
  glBindVertexArray(vao);
  std::vector<float> inputs(kVertices * GPU_VS_INPUTS * 4);
  for (std::uint32_t v = 0; v < kVertices; ++v)
    for (std::uint32_t r = 0; r < GPU_VS_INPUTS; ++r)
      for (std::uint32_t k = 0; k < 4; ++k)
        inputs[(v * GPU_VS_INPUTS + r) * 4 + k] = InputValue(v, r, k);
  glGenBuffers(1, &vbo);
  glBindBuffer(GL_ARRAY_BUFFER, vbo);
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(inputs.size() * 4), inputs.data(), GL_STATIC_DRAW);
  for (const GpuVsInputDecl& d : program.inputs) {
    glEnableVertexAttribArray(d.reg);
    glVertexAttribPointer(d.reg, 4, GL_FLOAT, GL_FALSE, GPU_VS_INPUTS * 16,
                          reinterpret_cast<const void*>(std::uintptr_t(d.reg) * 16));
  }
  std::vector<float> out(kVertices * GPU_VSOUT_COUNT * 4, -12345.0f);
  glGenBuffers(1, &tfb);
  glBindBuffer(GL_TRANSFORM_FEEDBACK_BUFFER, tfb);
  glBufferData(GL_TRANSFORM_FEEDBACK_BUFFER, GLsizeiptr(out.size() * 4), nullptr, GL_STATIC_READ);
  glBindBufferBase(GL_TRANSFORM_FEEDBACK_BUFFER, 0, tfb);
  glEnable(GL_RASTERIZER_DISCARD);
  glBeginTransformFeedback(GL_POINTS);
  glDrawArrays(GL_POINTS, 0, kVertices);
  glEndTransformFeedback();
  glDisable(GL_RASTERIZER_DISCARD);
  glGetBufferSubData(GL_TRANSFORM_FEEDBACK_BUFFER, 0, GLsizeiptr(out.size() * 4), out.data());
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));

  glDeleteFramebuffers(1, &fbo);
  glDeleteRenderbuffers(1, &colour);
  glDeleteBuffers(1, &tfb);
  glDeleteBuffers(1, &vbo);
  glDeleteBuffers(1, &ubo);
  glDeleteVertexArrays(1, &vao);
  glDeleteProgram(prog);
  glDeleteShader(vs);
  glDeleteShader(emit);
  return out;
}

// Whether two results agree: equal infinities and NaNs, else within a few
// float steps of the larger magnitude (the GPU may sum dot products and
// compute exp2, log2 and pow in another order or precision).
bool Close(float gpu, float cpu) {
  if (std::isnan(cpu) || std::isnan(gpu))
    return std::isnan(cpu) && std::isnan(gpu);
  if (std::isinf(cpu) || std::isinf(gpu))
    return gpu == cpu;
  const float scale = std::max(1.0f, std::max(std::fabs(cpu), std::fabs(gpu)));
  return std::fabs(gpu - cpu) <= 2e-5f * scale;
}

void ExpectSameAsInterpreter(const std::vector<std::uint32_t>& tokens,
                             const float (*constants)[4], std::uint32_t constCount) {
  GpuVsProgram program;
  std::string detail;
  ASSERT_EQ(GpuVsValidate(tokens.data(), tokens.size(), 256, &program, &detail), GPU_VS_OK)
      << detail;
  const std::vector<float> gpu = RunOnGpu(program, constants, constCount);
  ASSERT_EQ(gpu.size(), kVertices * GPU_VSOUT_COUNT * 4);
  GpuVsContext context = {};
  GpuVsPrepareConstants(program, constants, constCount, &context);
  for (std::uint32_t v = 0; v < kVertices; ++v) {
    const std::uint32_t lane = v % GPU_VS_LANES;
    for (std::uint32_t r = 0; r < GPU_VS_INPUTS; ++r) {
      const float value[4] = {InputValue(v, r, 0), InputValue(v, r, 1), InputValue(v, r, 2),
                              InputValue(v, r, 3)};
      context.SetInput(r, lane, value);
    }
  }
  GpuVsRun(program, &context);
  for (std::uint32_t v = 0; v < kVertices; ++v) {
    for (std::uint32_t o = 0; o < GPU_VSOUT_COUNT; ++o) {
      for (std::uint32_t k = 0; k < 4; ++k) {
        const float cpu = context.Output(GpuVsOutput(o), k, v);
        const float g = gpu[(v * GPU_VSOUT_COUNT + o) * 4 + k];
        EXPECT_TRUE(Close(g, cpu)) << "vertex " << v << " " << GpuGlVsOutputName(GpuVsOutput(o))
                                   << "." << "xyzw"[k] << ": GPU " << g << ", interpreter " << cpu;
      }
    }
  }
}

// Constants c0..c7 with distinct values, so a wrong register shows.
constexpr float kConstants[8][4] = {
    {1, 2, 3, 4},         {0.5f, -1, 2, 0.25f}, {-3, 0, 1, 8},   {0, 0.5f, 0.25f, 1},
    {2, -2, 0.125f, -4},  {10, 20, 30, 40},     {1, 1, 1, 1},   {-0.5f, 0.75f, -8, 16},
};

}  // namespace

TEST(GpuGlVertexProgram, EveryInstructionMatchesTheInterpreter) {
  auto context = OpenContext();
  if (!context)
    GTEST_SKIP() << "no OpenGL 3.3 core context on this machine";
  struct Case {
    const char* name;
    std::uint32_t opcode;
    std::uint32_t sources;
    std::uint32_t mask = 0xF;
  } const cases[] = {
      {"mov", GPU_VSOP_MOV, 1},  {"add", GPU_VSOP_ADD, 2},   {"sub", GPU_VSOP_SUB, 2},
      {"mad", GPU_VSOP_MAD, 3},  {"mul", GPU_VSOP_MUL, 2},   {"rcp", GPU_VSOP_RCP, 1},
      {"rsq", GPU_VSOP_RSQ, 1},  {"dp3", GPU_VSOP_DP3, 2},   {"dp4", GPU_VSOP_DP4, 2},
      {"min", GPU_VSOP_MIN, 2},  {"max", GPU_VSOP_MAX, 2},   {"slt", GPU_VSOP_SLT, 2},
      {"sge", GPU_VSOP_SGE, 2},  {"exp", GPU_VSOP_EXP, 1},   {"log", GPU_VSOP_LOG, 1},
      {"lit", GPU_VSOP_LIT, 1},  {"dst", GPU_VSOP_DST, 2},   {"frc", GPU_VSOP_FRC, 1, 0x3},
      {"expp", GPU_VSOP_EXPP, 1}, {"logp", GPU_VSOP_LOGP, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // op r0, v0, v1, v2 with swizzles and a negation; results to position,
    // colours and a texture coordinate under partial masks.
    std::vector<std::uint32_t> op = {c.opcode, Dst(TEMP | 0, c.mask)};
    const std::uint32_t swizzles[3] = {XYZW, 0x1B /* wzyx */, 0x4E /* zwxy */};
    for (std::uint32_t s = 0; s < c.sources; ++s)
      op.push_back(Src(INPUT | s, swizzles[s], s == 1));
    ExpectSameAsInterpreter(Join({{0xFFFE0101},
                                  Dcl(0, 0, 0),
                                  Dcl(5, 0, 1),
                                  Dcl(5, 1, 2),
                                  op,
                                  {0x01, Dst(RASTOUT | 0), Src(TEMP | 0)},
                                  {0x01, Dst(ATTROUT | 1, 0x5), Src(TEMP | 0, 0x1B)},
                                  {0x01, Dst(TEXOUT | 2, 0x3), Src(TEMP | 0)},
                                  {0xFFFF}}),
                            kConstants, 8);
  }
}

TEST(GpuGlVertexProgram, ProgramsMatchTheInterpreter) {
  auto context = OpenContext();
  if (!context)
    GTEST_SKIP() << "no OpenGL 3.3 core context on this machine";
  const std::uint32_t relative = GPU_VSPARAM_RELATIVE;
  struct Case {
    const char* name;
    std::vector<std::uint32_t> tokens;
    const float (*constants)[4];
    std::uint32_t constCount;
  } const cases[] = {
      {"generated lit shader", GeneratedLitShader(), kGeneratedLitConstants, 15},
      {"matrices of every shape",
       Join({{0xFFFE0101},
             Dcl(0, 0, 0),
             {GPU_VSOP_M4X4, Dst(RASTOUT | 0), Src(INPUT | 0), Src(CONST | 0)},
             {GPU_VSOP_M4X3, Dst(ATTROUT | 0, 0x7), Src(INPUT | 0), Src(CONST | 1)},
             {GPU_VSOP_M3X4, Dst(ATTROUT | 1), Src(INPUT | 0, 0x1B), Src(CONST | 2)},
             {GPU_VSOP_M3X3, Dst(TEXOUT | 0, 0x7), Src(INPUT | 0), Src(CONST | 3)},
             {GPU_VSOP_M3X2, Dst(TEXOUT | 1, 0x3), Src(INPUT | 0), Src(CONST | 4)},
             {0xFFFF}}),
       kConstants, 8},
      // a0 from the inputs: some vertices address inside, some outside the
      // constants (those read zero), for plain and matrix reads.
      {"relative constant reads",
       Join({{0xFFFE0101},
             Dcl(0, 0, 0),
             Dcl(5, 0, 1),
             {0x01, Dst(ADDR | 0, 0x1), Src(INPUT | 1, X)},
             {0x01, Dst(RASTOUT | 0), Src(CONST | 2) | relative},
             {GPU_VSOP_M4X4, Dst(ATTROUT | 0), Src(INPUT | 0), Src(CONST | 3) | relative},
             {0x01, Dst(TEXOUT | 3), Src(CONST | 0, 0x1B, true) | relative},
             {0xFFFF}}),
       kConstants, 8},
      {"defaults of unwritten outputs and defs over constants",
       Join({{0xFFFE0101},
             Def(1, 9, 8, 7, 6),
             Dcl(0, 0, 0),
             {0x01, Dst(RASTOUT | 0), Src(CONST | 1)},
             {0xFFFF}}),
       kConstants, 8},
      {"no constants at all",
       Join({{0xFFFE0101}, Dcl(0, 0, 0), {0x02, Dst(RASTOUT | 0), Src(INPUT | 0), Src(CONST | 3)},
             {0xFFFF}}),
       kConstants, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectSameAsInterpreter(c.tokens, c.constants, c.constCount);
  }
}

}  // namespace gl_vsprogram_test
