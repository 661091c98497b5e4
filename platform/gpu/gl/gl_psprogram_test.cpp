// Pixel programs translated to GLSL compute what the interpreter computes:
// every case draws one full-target quad through a program on the GPU device
// and on the software device (the interpreter) and compares the pictures.
// Inputs vary across the quad (colours, four-component coordinates), so
// each pixel is another fragment. The GPU rounds and filters its own way:
// a pixel may differ by a few steps of 255 per channel (kTolerance); where
// a texture is read, a pixel may also take a neighbour's value (texel
// choice on exact boundaries), as in the golden tests.
#include "platform/gpu/gl/gl_psprogram.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/gpu/gl/gl_rasterizer.h"
#include "platform/gpu/gl/gl_test_util.h"
#include "platform/gpu/gpu_format.h"
#include "platform/gpu/gpu_ps_test_util.h"

namespace gl_psprogram_test {

using namespace pstest;

namespace {

constexpr std::uint32_t kSize = 16;
constexpr int kTolerance = 4;

struct Vertex {
  float x, y, z, rhw;
  std::uint32_t diffuse, specular;
  float t[4][4];
};
constexpr std::uint32_t kFvf = GPU_FVF_XYZRHW | GPU_FVF_DIFFUSE | GPU_FVF_SPECULAR | (4 << 8) |
                               GpuFvfTexCoordSizeBits(0, 2) | GpuFvfTexCoordSizeBits(1, 2) |
                               GpuFvfTexCoordSizeBits(2, 2) | GpuFvfTexCoordSizeBits(3, 2);
// The same vertices read by a vertex program: the position's fourth
// component is its w.
constexpr std::uint32_t kProgramFvf = (kFvf & ~GPU_FVF_XYZRHW) | GPU_FVF_XYZW;

// vs_1_1: oPos = v0 * c0 + c1 (pixels to clip space), both colours and all
// four coordinate sets handed on as they are.
std::vector<std::uint32_t> PassThroughVertexProgram() {
  namespace vs = gputest;
  std::vector<std::uint32_t> tokens =
      Join({{0xFFFE0101},
            vs::Dcl(0, 0, 0),
            vs::Dcl(10, 0, 1),
            vs::Dcl(10, 1, 2),
            vs::Dcl(5, 0, 3),
            vs::Dcl(5, 1, 4),
            vs::Dcl(5, 2, 5),
            vs::Dcl(5, 3, 6),
            {0x05, vs::Dst(vs::TEMP | 0), vs::Src(vs::INPUT | 0), vs::Src(vs::CONST | 0)},
            {0x02, vs::Dst(vs::RASTOUT | 0), vs::Src(vs::TEMP | 0), vs::Src(vs::CONST | 1)},
            {0x01, vs::Dst(vs::ATTROUT | 0), vs::Src(vs::INPUT | 1)},
            {0x01, vs::Dst(vs::ATTROUT | 1), vs::Src(vs::INPUT | 2)}});
  for (std::uint32_t set = 0; set < 4; ++set)
    tokens.insert(tokens.end(),
                  {0x01, vs::Dst(vs::TEXOUT | set), vs::Src(vs::INPUT | (3 + set))});
  tokens.push_back(0xFFFF);
  return tokens;
}

// One corner of the quad: colours and coordinates differ at every corner,
// so that every component varies over the picture.
Vertex Corner(float x, float y, int k) {
  static const std::uint32_t kDiffuse[4] = {0xFF2080E0u, 0x40E02040u, 0xC060F080u, 0x80FFFF00u};
  static const std::uint32_t kSpecular[4] = {0x00102030u, 0xFF806040u, 0x8000FF80u, 0x40FF0000u};
  Vertex v = {x, y, 0.5f, 1.0f, kDiffuse[k], kSpecular[k], {}};
  const float u = x / kSize, w = y / kSize;
  for (int s = 0; s < 4; ++s) {
    v.t[s][0] = u * (1 + 0.5f * s) - 0.1f * s;
    v.t[s][1] = w * (1 - 0.25f * s) + 0.05f * s;
    v.t[s][2] = 0.25f + 0.5f * u * w - 0.125f * s;
    v.t[s][3] = 0.75f + 0.5f * u + 0.25f * s;
  }
  return v;
}

// A smooth texture (bilinear reads of it stay within a few steps of each other).
std::uint32_t Texel(std::uint32_t n, std::uint32_t x, std::uint32_t y) {
  const std::uint32_t r = 20 + 30 * x, g = 30 + 28 * y, b = (90 + 20 * (x + y) + 40 * n) & 0xFF;
  return (0x60u + 20 * x) << 24 | r << 16 | g << 8 | b;
}

// What a case sets up besides its program.
struct Scene {
  bool cube = false;             // sampler 0 reads a cube map
  bool projected = false;        // stage 0's coordinates are projected (ps_1_1..1_3 tex)
  bool depthTest = false;        // a second quad at depth 0.5 behind the program's depth
  bool fogAndAlphaTest = false;  // fog from the specular alpha; alpha greater than 0x80 kept
  bool vertexProgram = false;    // the quad goes through PassThroughVertexProgram
  bool signedBump = false;       // sampler 0 reads a V8U8 texture of signed offsets
};

struct Picture {
  std::vector<std::uint32_t> pixels;
  std::uint64_t glDraws = 0, softwareDraws = 0;
  std::uint64_t gpuVertexDraws = 0;  // draws whose vertex program ran on the GPU
};

// Draws `tokens` over the whole target on the device `config` makes.
Picture Draw(const GpuFactoryConfig* config, const std::vector<std::uint32_t>& tokens,
             const Scene& scene) {
  Picture picture;
  CGpuCaptureTarget capture(kSize, kSize);
  CGpuFactory* factory = GpuFactoryCreate(config);
  GpuPresentParams p = gputest::WindowedParams();
  p.backBufferWidth = p.backBufferHeight = kSize;
  p.target = &capture;
  CGpuDevice* device = nullptr;
  factory->CreateDevice(0, GPU_DEVTYPE_HAL, &capture, GPU_CREATE_HARDWARE_VERTEXPROCESSING, &p,
                        &device);
  EXPECT_TRUE(device);
  if (!device) {
    factory->Release();
    return picture;
  }
  auto* gl = dynamic_cast<CGpuGlRasterizer*>(device->Rasterizer());
  if (gl)
    gl->SetVerifyState(true);
  device->SetRenderState(GPU_RS_CULLMODE, GPU_CULL_NONE);
  device->SetRenderState(GPU_RS_ZENABLE, scene.depthTest);
  device->SetRenderState(GPU_RS_ZFUNC, GPU_CMP_LESS);
  std::vector<CGpuBaseTexture*> textures;
  for (std::uint32_t s = 0; s < 4; ++s) {
    if (s == 0 && scene.cube) {
      CGpuCubeTexture* cube = nullptr;
      device->CreateCubeTexture(4, 1, 0, GPU_FMT_A8R8G8B8, GPU_POOL_MANAGED, &cube);
      for (std::uint32_t f = 0; f < 6; ++f) {
        GpuImage& image = cube->Level(f, 0);
        for (std::uint32_t y = 0; y < 4; ++y)
          for (std::uint32_t x = 0; x < 4; ++x)
            GpuFormatWriteArgb(GPU_FMT_A8R8G8B8, Texel(f, x, y), image.Row(y) + x * 4);
      }
      device->SetTexture(0, cube);
      textures.push_back(cube);
    } else if (s == 0 && scene.signedBump) {
      // Offsets over the whole signed range, -128 and 127 included.
      CGpuTexture* t = nullptr;
      device->CreateTexture(8, 8, 1, 0, GPU_FMT_V8U8, GPU_POOL_MANAGED, &t);
      GpuImage& image = t->Level(0, 0);
      for (std::uint32_t y = 0; y < 8; ++y)
        for (std::uint32_t x = 0; x < 8; ++x) {
          image.Row(y)[x * 2] = std::uint8_t(x * 36 + 128);
          image.Row(y)[x * 2 + 1] = std::uint8_t(255 - y * 36);
        }
      device->SetTexture(0, t);
      textures.push_back(t);
    } else {
      CGpuTexture* t = nullptr;
      device->CreateTexture(8, 8, 1, 0, GPU_FMT_A8R8G8B8, GPU_POOL_MANAGED, &t);
      GpuImage& image = t->Level(0, 0);
      for (std::uint32_t y = 0; y < 8; ++y)
        for (std::uint32_t x = 0; x < 8; ++x)
          GpuFormatWriteArgb(GPU_FMT_A8R8G8B8, Texel(s, x, y), image.Row(y) + x * 4);
      device->SetTexture(s, t);
      textures.push_back(t);
    }
    device->SetSamplerState(s, GPU_SAMP_MAGFILTER, GPU_TEXF_LINEAR);
    device->SetSamplerState(s, GPU_SAMP_MINFILTER, GPU_TEXF_LINEAR);
    device->SetSamplerState(s, GPU_SAMP_ADDRESSU, GPU_TADDRESS_CLAMP);
    device->SetSamplerState(s, GPU_SAMP_ADDRESSV, GPU_TADDRESS_CLAMP);
    // A rotation and scale for bump reads, and a luminance of 0.75 b + 0.5.
    const float bump[6] = {0.5f, -0.25f, 0.25f, 0.5f, 0.75f, 0.5f};
    const std::uint32_t states[6] = {GPU_TSS_BUMPENVMAT00,  GPU_TSS_BUMPENVMAT01,
                                     GPU_TSS_BUMPENVMAT10,  GPU_TSS_BUMPENVMAT11,
                                     GPU_TSS_BUMPENVLSCALE, GPU_TSS_BUMPENVLOFFSET};
    for (int i = 0; i < 6; ++i)
      device->SetTextureStageState(s, states[i], Bits(bump[i]));
  }
  if (scene.fogAndAlphaTest) {
    device->SetRenderState(GPU_RS_FOGENABLE, 1);
    device->SetRenderState(GPU_RS_FOGCOLOR, 0xFF4080C0u);
    device->SetRenderState(GPU_RS_ALPHATESTENABLE, 1);
    device->SetRenderState(GPU_RS_ALPHAFUNC, GPU_CMP_GREATER);
    device->SetRenderState(GPU_RS_ALPHAREF, 0x80);
  }
  if (scene.projected)
    device->SetTextureStageState(0, GPU_TSS_TEXTURETRANSFORMFLAGS, GPU_TTFF_PROJECTED);
  // Device constants under the program's defs: c0..c3 differ from one another.
  const float constants[4][4] = {{0.5f, -0.25f, 0.75f, 1},
                                 {2, 0.5f, -1.5f, 0.25f},
                                 {0.1f, 0.2f, 0.3f, 0.4f},
                                 {0, 1, -1, 0.5f}};
  device->SetPixelShaderConstantF(0, &constants[0][0], 4);
  CGpuPixelShader* shader = nullptr;
  EXPECT_EQ(device->CreatePixelShader(tokens.data(), tokens.size(), &shader), GPU_OK)
      << device->LastShaderErrorDetail();
  device->Clear(0, nullptr, GPU_CLEAR_TARGET | GPU_CLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0);
  device->BeginScene();
  device->SetFVF(kFvf);
  if (scene.depthTest) {
    // A plain quad at depth 0.5 first: the program's depth decides who is in front.
    device->SetRenderState(GPU_RS_ZWRITEENABLE, 1);
    device->SetTextureStageState(0, GPU_TSS_COLOROP, GPU_TOP_SELECTARG2);
    device->SetTextureStageState(0, GPU_TSS_ALPHAOP, GPU_TOP_SELECTARG2);
    Vertex plain[4] = {Corner(-1, -1, 0), Corner(kSize + 1, -1, 0), Corner(-1, kSize + 1, 0),
                       Corner(kSize + 1, kSize + 1, 0)};
    for (Vertex& v : plain)
      v.diffuse = 0xFF00FF00u;
    device->DrawPrimitiveUP(GPU_PT_TRIANGLESTRIP, 2, plain, sizeof(Vertex));
  }
  if (shader) {
    device->SetPixelShader(shader);
    shader->Release();
  }
  if (scene.vertexProgram) {
    const std::vector<std::uint32_t> vsTokens = PassThroughVertexProgram();
    CGpuVertexShader* vs = nullptr;
    EXPECT_EQ(device->CreateVertexShader(vsTokens.data(), vsTokens.size(), &vs), GPU_OK);
    if (vs) {
      device->SetVertexShader(vs);
      vs->Release();
    }
    const float toClip[2][4] = {{2.0f / kSize, -2.0f / kSize, 1, 0}, {-1, 1, 0, 1}};
    device->SetVertexShaderConstantF(0, &toClip[0][0], 2);
    device->SetFVF(kProgramFvf);
  }
  const Vertex quad[4] = {Corner(-1, -1, 0), Corner(kSize + 1, -1, 1), Corner(-1, kSize + 1, 2),
                          Corner(kSize + 1, kSize + 1, 3)};
  device->DrawPrimitiveUP(GPU_PT_TRIANGLESTRIP, 2, quad, sizeof(Vertex));
  device->EndScene();
  device->Present();
  picture.pixels = capture.Pixels();
  if (gl) {
    picture.glDraws = gl->GlDraws();
    picture.softwareDraws = gl->SoftwareDraws();
    picture.gpuVertexDraws = gl->GpuVertexDraws();
    EXPECT_EQ(gl->StateMismatches(), 0u);
  }
  device->SetPixelShader(nullptr);
  device->SetVertexShader(nullptr);
  for (CGpuBaseTexture* t : textures)
    t->Release();
  device->Release();
  factory->Release();
  return picture;
}

struct Case {
  const char* name;
  std::vector<std::uint32_t> tokens;
  Scene scene = {};
  bool samples = false;  // reads a texture: a pixel may take a neighbour's value
};

// Draws every case on both devices and compares the pictures.
void ExpectSameAsInterpreter(const std::vector<Case>& cases) {
  const GpuFactoryConfig* gpu = gltest::GpuDeviceConfig();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Picture want = Draw(nullptr, c.tokens, c.scene);
    const Picture got = Draw(gpu, c.tokens, c.scene);
    ASSERT_EQ(want.pixels.size(), std::size_t(kSize * kSize));
    ASSERT_EQ(got.pixels.size(), want.pixels.size());
    // The program really ran on the GPU.
    EXPECT_EQ(got.softwareDraws, 0u);
    EXPECT_EQ(got.glDraws, c.scene.depthTest ? 2u : 1u);
    EXPECT_EQ(got.gpuVertexDraws, c.scene.vertexProgram ? 1u : 0u);
    if (c.samples && gltest::UnmatchedPixels(want.pixels.data(), got.pixels.data(), kSize, kSize,
                                             kTolerance) == 0)
      continue;
    int bad = 0;
    for (std::uint32_t i = 0; i < kSize * kSize; ++i) {
      if (gltest::ChannelDistance(want.pixels[i], got.pixels[i]) > kTolerance && ++bad <= 3)
        ADD_FAILURE() << "pixel (" << i % kSize << ", " << i / kSize << "): GPU " << std::hex
                      << got.pixels[i] << ", interpreter " << want.pixels[i];
    }
    EXPECT_EQ(bad, 0);
  }
}

#define REQUIRE_GPU_DEVICE()                                                  \
  do {                                                                        \
    if (!gltest::GpuDeviceConfig())                                           \
      GTEST_SKIP() << "no OpenGL 3.3 core context with S3TC on this machine"; \
  } while (0)

// Constants the cases define: a scale and offset that bring results of
// about -2..2 into the colour range, and values for the third operand.
const float kHalf[4] = {0.5f, 0.5f, 0.5f, 0.5f};
const float kQuarter[4] = {0.25f, 0.25f, 0.25f, 0.25f};
const float kThird[4] = {0.3f, -0.6f, 0.9f, -0.2f};

// ps_2_0: `op r0, v0, t0, c4` under the given modifiers, then
// oC0 = r0 * 0.25 + 0.5 (saturated results shown as they are).
std::vector<std::uint32_t> Ps20Op(std::uint32_t opcode, std::uint32_t sources,
                                  std::uint32_t mask = 0xF, std::uint32_t dstMod = 0,
                                  std::uint32_t mod0 = 0, std::uint8_t swizzle1 = XYZW) {
  std::vector<std::uint32_t> op = {Op(V20, opcode, 1 + sources), Dst(TEMP, mask, dstMod)};
  // sincos takes its second and third operands from constants.
  const std::uint32_t regs[3] = {INPUT | 0, opcode == GPU_PSOP_SINCOS ? CONST | 4 : TEX | 0,
                                 CONST | 4};
  for (std::uint32_t s = 0; s < sources; ++s)
    op.push_back(Src(regs[s], s == 1 ? swizzle1 : XYZW, s == 0 ? mod0 : 0));
  return Join({{V20},
               Dcl(TEX | 0),
               Dcl(TEX | 1),
               Dcl(TEX | 2),
               Dcl(TEX | 3),
               Dcl(INPUT | 0),
               Def(V20, 5, kQuarter),
               Def(V20, 6, kHalf),
               Def(V20, 4, kThird),
               {Op(V20, GPU_PSOP_MOV, 2), Dst(TEMP), Src(CONST | 6)},
               op,
               {Op(V20, GPU_PSOP_MAD, 4), Dst(TEMP), Src(TEMP), Src(CONST | 5), Src(CONST | 6),
                Op(V20, GPU_PSOP_MOV, 2), Dst(COLOROUT), Src(TEMP), END}});
}

// ps_1_x: `op r0, v0, c0, v1` (c0 the device's constant, clamped) under the
// given modifiers and shift, then r0 = r0 * 0.25 + 0.5.
std::vector<std::uint32_t> Ps1Op(std::uint32_t version, std::uint32_t opcode, std::uint32_t sources,
                                 std::uint32_t mod0 = 0, int shift = 0, std::uint32_t dstMod = 0,
                                 std::uint32_t mask = 0xF) {
  std::vector<std::uint32_t> op = {opcode, Dst(TEMP | 1, mask, dstMod, shift)};
  const std::uint32_t regs[3] = {INPUT | 0, CONST | 0, INPUT | 1};
  for (std::uint32_t s = 0; s < sources; ++s)
    op.push_back(Src(regs[s], XYZW, s == 0 ? mod0 : 0));
  return Join({{version},
               Def(version, 5, kQuarter),
               Def(version, 6, kHalf),
               {GPU_PSOP_MOV, Dst(TEMP | 1), Src(CONST | 6)},
               op,
               {GPU_PSOP_MAD, Dst(TEMP), Src(TEMP | 1), Src(CONST | 5), Src(CONST | 6), END}});
}

}  // namespace

TEST(GpuGlPixelProgram, ArithmeticOfPs20MatchesTheInterpreter) {
  REQUIRE_GPU_DEVICE();
  const std::vector<Case> cases = {
      {"mov", Ps20Op(GPU_PSOP_MOV, 1)},
      {"add", Ps20Op(GPU_PSOP_ADD, 2)},
      {"sub", Ps20Op(GPU_PSOP_SUB, 2)},
      {"mul", Ps20Op(GPU_PSOP_MUL, 2)},
      {"mad", Ps20Op(GPU_PSOP_MAD, 3)},
      {"lrp", Ps20Op(GPU_PSOP_LRP, 3)},
      {"dp3", Ps20Op(GPU_PSOP_DP3, 2)},
      {"dp4", Ps20Op(GPU_PSOP_DP4, 2)},
      {"dp2add", Ps20Op(GPU_PSOP_DP2ADD, 3)},
      {"cmp", Ps20Op(GPU_PSOP_CMP, 3, 0xF, 0, GPU_PSMOD_NEG)},
      {"min", Ps20Op(GPU_PSOP_MIN, 2)},
      {"max", Ps20Op(GPU_PSOP_MAX, 2)},
      {"rcp", Ps20Op(GPU_PSOP_RCP, 1, 0xF, 0, 0)},
      {"rsq", Ps20Op(GPU_PSOP_RSQ, 1)},
      {"exp", Ps20Op(GPU_PSOP_EXP, 1, 0xF, 0, GPU_PSMOD_NEG)},
      {"log", Ps20Op(GPU_PSOP_LOG, 1)},
      {"pow", Ps20Op(GPU_PSOP_POW, 2)},
      {"frc", Ps20Op(GPU_PSOP_FRC, 1, 0xF, 0, GPU_PSMOD_NEG)},
      {"abs", Ps20Op(GPU_PSOP_ABS, 1, 0xF, 0, GPU_PSMOD_NEG)},
      {"nrm", Ps20Op(GPU_PSOP_NRM, 1)},
      {"crs", Ps20Op(GPU_PSOP_CRS, 2, 0x7)},
      {"sincos", Ps20Op(GPU_PSOP_SINCOS, 3, 0x3)},
      {"m4x4", Ps20Op(GPU_PSOP_M4X4, 2)},
      {"m4x3", Ps20Op(GPU_PSOP_M4X3, 2, 0x7)},
      {"m3x4", Ps20Op(GPU_PSOP_M3X4, 2)},
      {"m3x3", Ps20Op(GPU_PSOP_M3X3, 2, 0x7)},
      {"m3x2", Ps20Op(GPU_PSOP_M3X2, 2, 0x3)},
      {"saturate", Ps20Op(GPU_PSOP_MUL, 2, 0xF, GPU_PSDST_SATURATE)},
      {"write mask", Ps20Op(GPU_PSOP_ADD, 2, 0x5)},
      {"swizzle and negate", Ps20Op(GPU_PSOP_ADD, 2, 0xF, 0, GPU_PSMOD_NEG, 0x1B)},
      {"replicate", Ps20Op(GPU_PSOP_MUL, 2, 0xF, 0, 0, 0xAA)},
  };
  ExpectSameAsInterpreter(cases);
}

TEST(GpuGlPixelProgram, ModifiersAndRangesOfPs1MatchTheInterpreter) {
  REQUIRE_GPU_DEVICE();
  const std::vector<Case> cases = {
      {"bias", Ps1Op(V11, GPU_PSOP_MOV, 1, GPU_PSMOD_BIAS)},
      {"negated bias", Ps1Op(V11, GPU_PSOP_MOV, 1, GPU_PSMOD_BIASNEG)},
      {"bx2", Ps1Op(V11, GPU_PSOP_ADD, 2, GPU_PSMOD_BX2)},
      {"negated bx2", Ps1Op(V11, GPU_PSOP_ADD, 2, GPU_PSMOD_BX2NEG)},
      {"complement", Ps1Op(V11, GPU_PSOP_MUL, 2, GPU_PSMOD_COMP)},
      {"negate", Ps1Op(V11, GPU_PSOP_ADD, 2, GPU_PSMOD_NEG)},
      {"x2 source", Ps1Op(V14, GPU_PSOP_MUL, 2, GPU_PSMOD_X2)},
      {"negated x2 source", Ps1Op(V14, GPU_PSOP_ADD, 2, GPU_PSMOD_X2NEG)},
      {"shift x2", Ps1Op(V11, GPU_PSOP_MUL, 2, 0, 1)},
      {"shift x4", Ps1Op(V11, GPU_PSOP_ADD, 2, 0, 2)},
      {"shift d2", Ps1Op(V11, GPU_PSOP_MUL, 2, 0, -1)},
      {"shift x8 into the range", Ps1Op(V14, GPU_PSOP_MAD, 3, GPU_PSMOD_BX2, 3)},
      {"shift d8", Ps1Op(V14, GPU_PSOP_ADD, 2, 0, -3)},
      {"saturate after shift", Ps1Op(V11, GPU_PSOP_MAD, 3, GPU_PSMOD_BX2, 1, GPU_PSDST_SATURATE)},
      {"cnd", Ps1Op(V14, GPU_PSOP_CND, 3)},
      {"cmp", Ps1Op(V12, GPU_PSOP_CMP, 3, GPU_PSMOD_BIAS)},
      {"lrp", Ps1Op(V11, GPU_PSOP_LRP, 3)},
      {"dp3", Ps1Op(V11, GPU_PSOP_DP3, 2, GPU_PSMOD_BX2)},
      {"dp4", Ps1Op(V12, GPU_PSOP_DP4, 2, GPU_PSMOD_BX2)},
      {".rgb mask", Ps1Op(V13, GPU_PSOP_ADD, 2, 0, 0, 0, 0x7)},
      // c1 (2, 0.5, -1.5, 0.25) reads as (1, 0.5, -1, 0.25) in ps_1_x.
      {"device constant past the range",
       Join({{V11},
             Def(V11, 6, kHalf),
             Def(V11, 5, kQuarter),
             {GPU_PSOP_MUL, Dst(TEMP | 1), Src(CONST | 1), Src(CONST | 5), GPU_PSOP_ADD, Dst(TEMP),
              Src(TEMP | 1), Src(CONST | 6), END}})},
      // (v0 * 4) * 4 = up to 16, kept at 8 before the scale down.
      {"results kept within -8..8",
       Join({{V14},
             Def(V14, 4, kQuarter),
             Def(V14, 6, kHalf),
             {GPU_PSOP_ADD, Dst(TEMP | 1, 0xF, 0, 2), Src(INPUT), Src(INPUT), GPU_PSOP_ADD,
              Dst(TEMP | 1, 0xF, 0, 2), Src(TEMP | 1), Src(TEMP | 1), GPU_PSOP_MUL,
              Dst(TEMP, 0xF, 0, -3), Src(TEMP | 1), Src(CONST | 4), END}})},
      // The alpha written beside the colour reads r0 as it was before the pair.
      {"co-issue", Join({{V14},
                         Def(V14, 6, kHalf),
                         {GPU_PSOP_MOV, Dst(TEMP), Src(INPUT | 1), GPU_PSOP_ADD, Dst(TEMP, 0x7),
                          Src(TEMP), Src(CONST | 6), GPU_PSOP_MUL | GPU_PSTOK_COISSUE,
                          Dst(TEMP, 0x8), Src(TEMP, 0xAA), Src(INPUT), END}})},
  };
  ExpectSameAsInterpreter(cases);
}

TEST(GpuGlPixelProgram, TextureInstructionsMatchTheInterpreter) {
  REQUIRE_GPU_DEVICE();
  const std::uint32_t T0 = TEX | 0, T1 = TEX | 1, T2 = TEX | 2, T3 = TEX | 3;
  const std::vector<std::uint32_t> tex0 = {GPU_PSOP_TEX, Dst(T0)};
  auto out1 = [](std::uint32_t reg) {
    return std::vector<std::uint32_t>{GPU_PSOP_MOV, Dst(TEMP), Src(reg), END};
  };
  auto ps1 = [](std::uint32_t version, std::vector<std::uint32_t> body) {
    return Join({{version}, body});
  };
  const float eye[4] = {0, 0.5f, 0.75f, 0};
  const float bem[4] = {0.25f, -0.5f, 0, 0};
  const float depth[4] = {0.25f, 0.75f, 0, 0};
  const std::vector<std::uint32_t> movOut = {Op(V20, GPU_PSOP_MOV, 2), Dst(COLOROUT), Src(TEMP),
                                             END};
  Scene projected;
  projected.projected = true;
  Scene cube;
  cube.cube = true;
  Scene depthTest;
  depthTest.depthTest = true;
  Scene signedBump;
  signedBump.signedBump = true;
  const std::vector<Case> cases = {
      // ps_1_1 .. 1_3: each instruction works on its stage and coordinate set.
      {"tex", ps1(V11, Join({tex0, out1(T0)})), {}, true},
      {"tex projected", ps1(V11, Join({tex0, out1(T0)})), projected, true},
      {"tex of a cube map", ps1(V11, Join({tex0, out1(T0)})), cube, true},
      {"texcoord", ps1(V11, Join({{GPU_PSOP_TEXCOORD, Dst(T1)}, out1(T1)}))},
      {"texbem", ps1(V11, Join({tex0, {GPU_PSOP_TEXBEM, Dst(T1), Src(T0)}, out1(T1)})), {}, true},
      {"texbeml", ps1(V11, Join({tex0, {GPU_PSOP_TEXBEML, Dst(T1), Src(T0)}, out1(T1)})), {}, true},
      {"texbem of V8U8 offsets",
       ps1(V11, Join({tex0, {GPU_PSOP_TEXBEM, Dst(T1), Src(T0)}, out1(T1)})),
       signedBump,
       true},
      {"tex of V8U8 offsets", ps1(V11, Join({tex0, out1(T0)})), signedBump, true},
      {"texreg2ar",
       ps1(V11, Join({tex0, {GPU_PSOP_TEXREG2AR, Dst(T1), Src(T0)}, out1(T1)})),
       {},
       true},
      {"texreg2gb",
       ps1(V11, Join({tex0, {GPU_PSOP_TEXREG2GB, Dst(T1), Src(T0)}, out1(T1)})),
       {},
       true},
      {"texreg2rgb",
       ps1(V12, Join({tex0, {GPU_PSOP_TEXREG2RGB, Dst(T1), Src(T0)}, out1(T1)})),
       {},
       true},
      {"texm3x2tex",
       ps1(V11, Join({tex0,
                      {GPU_PSOP_TEXM3X2PAD, Dst(T1), Src(T0, XYZW, GPU_PSMOD_BX2),
                       GPU_PSOP_TEXM3X2TEX, Dst(T2), Src(T0, XYZW, GPU_PSMOD_BX2)},
                      out1(T2)})),
       {},
       true},
      {"texm3x3tex",
       ps1(V11, Join({tex0,
                      {GPU_PSOP_TEXM3X3PAD, Dst(T1), Src(T0), GPU_PSOP_TEXM3X3PAD, Dst(T2), Src(T0),
                       GPU_PSOP_TEXM3X3TEX, Dst(T3), Src(T0)},
                      out1(T3)})),
       {},
       true},
      {"texm3x3 of a cube map",
       ps1(V11, Join({tex0,
                      {GPU_PSOP_TEXM3X3PAD, Dst(T1), Src(T0, XYZW, GPU_PSMOD_BX2),
                       GPU_PSOP_TEXM3X3PAD, Dst(T2), Src(T0, XYZW, GPU_PSMOD_BX2),
                       GPU_PSOP_TEXM3X3TEX, Dst(T3), Src(T0, XYZW, GPU_PSMOD_BX2)},
                      out1(T3)})),
       cube, true},
      {"texm3x3",
       ps1(V12, Join({tex0,
                      {GPU_PSOP_TEXM3X3PAD, Dst(T1), Src(T0), GPU_PSOP_TEXM3X3PAD, Dst(T2), Src(T0),
                       GPU_PSOP_TEXM3X3, Dst(T3), Src(T0)},
                      out1(T3)})),
       {},
       true},
      {"texm3x3spec",
       ps1(V11, Join({Def(V11, 0, eye),
                      tex0,
                      {GPU_PSOP_TEXM3X3PAD, Dst(T1), Src(T0), GPU_PSOP_TEXM3X3PAD, Dst(T2), Src(T0),
                       GPU_PSOP_TEXM3X3SPEC, Dst(T3), Src(T0), Src(CONST | 0)},
                      out1(T3)})),
       {},
       true},
      {"texm3x3vspec",
       ps1(V11, Join({tex0,
                      {GPU_PSOP_TEXM3X3PAD, Dst(T1), Src(T0), GPU_PSOP_TEXM3X3PAD, Dst(T2), Src(T0),
                       GPU_PSOP_TEXM3X3VSPEC, Dst(T3), Src(T0)},
                      out1(T3)})),
       {},
       true},
      {"texdp3tex",
       ps1(V12, Join({tex0, {GPU_PSOP_TEXDP3TEX, Dst(T1), Src(T0)}, out1(T1)})),
       {},
       true},
      {"texdp3", ps1(V12, Join({tex0, {GPU_PSOP_TEXDP3, Dst(T1), Src(T0)}, out1(T1)})), {}, true},
      {"texm3x2depth",
       ps1(V13,
           Join({tex0,
                 {GPU_PSOP_TEXM3X2PAD, Dst(T1), Src(T0), GPU_PSOP_TEXM3X2DEPTH, Dst(T2), Src(T0)},
                 out1(T0)})),
       depthTest, true},
      // Set 3's z goes below zero over part of the picture.
      {"texkill", ps1(V11, Join({{GPU_PSOP_TEXKILL, Dst(T3)}, tex0, out1(T0)})), {}, true},
      // ps_1_4: texld and texcrd with projection, bem and a dependent read
      // in the second phase, texdepth, texkill of a temporary.
      {"texld", {V14, GPU_PSOP_TEX, Dst(TEMP), Src(T1), END}, {}, true},
      {"texld _dz", {V14, GPU_PSOP_TEX, Dst(TEMP), Src(T2, 0xA4, GPU_PSMOD_DZ), END}, {}, true},
      {"texld _dw", {V14, GPU_PSOP_TEX, Dst(TEMP), Src(T3, 0xF4, GPU_PSMOD_DW), END}, {}, true},
      {"texcrd", {V14, GPU_PSOP_TEXCOORD, Dst(TEMP, 0x7), Src(T2, 0xA4), END}},
      {"bem and a dependent read",
       Join({{V14},
             Def(V14, 0, bem),
             {GPU_PSOP_TEXCOORD, Dst(TEMP | 1, 0x7), Src(T0, 0xA4), GPU_PSOP_BEM,
              Dst(TEMP | 2, 0x3), Src(TEMP | 1), Src(CONST | 0), GPU_PSTOK_PHASE, GPU_PSOP_TEX,
              Dst(TEMP | 2), Src(TEMP | 2), GPU_PSOP_MOV, Dst(TEMP), Src(TEMP | 2), END}}),
       {},
       true},
      {"texdepth",
       Join({{V14},
             Def(V14, 0, depth),
             {GPU_PSOP_TEXCOORD, Dst(TEMP | 5, 0x7), Src(T1, 0xA4), GPU_PSOP_ADD,
              Dst(TEMP | 5, 0x3), Src(TEMP | 5), Src(CONST | 0), GPU_PSTOK_PHASE, GPU_PSOP_TEXDEPTH,
              Dst(TEMP | 5), GPU_PSOP_MOV, Dst(TEMP), Src(TEMP | 5), END}}),
       depthTest},
      {"texkill of a temporary",
       {V14, GPU_PSOP_TEXCOORD, Dst(TEMP | 1, 0x7), Src(T3, 0xA4), GPU_PSOP_TEXKILL, Dst(TEMP | 1),
        GPU_PSOP_TEX, Dst(TEMP), Src(T0), END},
       {},
       true},
      // ps_2_0: texld, texldp, texldb, dependent reads, cube maps, texkill, depth.
      {"texld of ps_2_0",
       Join({{V20},
             Dcl(T0),
             Dcl2D(1),
             {Op(V20, GPU_PSOP_TEX, 3), Dst(TEMP), Src(T0), Src(SAMPLER | 1)},
             movOut}),
       {},
       true},
      {"texldp",
       Join({{V20},
             Dcl(T3),
             Dcl2D(0),
             {Op(V20, GPU_PSOP_TEX, 3) | GPU_PSTOK_TEXLD_PROJECT, Dst(TEMP), Src(T3),
              Src(SAMPLER | 0)},
             movOut}),
       {},
       true},
      {"texldb",
       Join(
           {{V20},
            Dcl(T2),
            Dcl2D(2),
            {Op(V20, GPU_PSOP_TEX, 3) | GPU_PSTOK_TEXLD_BIAS, Dst(TEMP), Src(T2), Src(SAMPLER | 2)},
            movOut}),
       {},
       true},
      {"dependent texld",
       Join({{V20},
             Dcl(T0),
             Dcl(INPUT | 0),
             Dcl2D(3),
             {Op(V20, GPU_PSOP_MAD, 4), Dst(TEMP | 1), Src(INPUT), Src(T0), Src(T0),
              Op(V20, GPU_PSOP_TEX, 3), Dst(TEMP), Src(TEMP | 1), Src(SAMPLER | 3)},
             movOut}),
       {},
       true},
      {"texld of a cube map",
       Join({{V20},
             Dcl(T1),
             Dcl(SAMPLER | 0, 0x80000000u | GPU_PS_SAMPLER_CUBE << 27),
             {Op(V20, GPU_PSOP_TEX, 3), Dst(TEMP), Src(T1), Src(SAMPLER | 0)},
             movOut}),
       cube, true},
      {"texkill of ps_2_0", Join({{V20},
                                  Dcl(T2),
                                  Dcl(INPUT | 0),
                                  {Op(V20, GPU_PSOP_TEXKILL, 1), Dst(T2), Op(V20, GPU_PSOP_MOV, 2),
                                   Dst(TEMP), Src(INPUT)},
                                  movOut})},
      {"depth output",
       Join({{V20},
             Dcl(T0),
             Dcl(INPUT | 0),
             {Op(V20, GPU_PSOP_MOV, 2), Dst(DEPTHOUT, 0x1), Src(T0, 0x00), Op(V20, GPU_PSOP_MOV, 2),
              Dst(TEMP), Src(INPUT)},
             movOut}),
       depthTest},
  };
  ExpectSameAsInterpreter(cases);
}

// What the rasteriser does around the program: the specular input, the
// output clamped, fog and the alpha test after the program.
TEST(GpuGlPixelProgram, StatesAroundTheProgramMatchTheSoftwareDevice) {
  REQUIRE_GPU_DEVICE();
  Scene fogged;
  fogged.fogAndAlphaTest = true;
  const std::vector<std::uint32_t> ps20 = Join(
      {{V20},
       Dcl(INPUT | 1),
       Dcl(INPUT | 0),
       {Op(V20, GPU_PSOP_SUB, 3), Dst(TEMP), Src(INPUT | 1), Src(INPUT), Op(V20, GPU_PSOP_MUL, 3),
        Dst(TEMP, 0x8), Src(INPUT), Src(INPUT | 1), Op(V20, GPU_PSOP_ADD, 3), Dst(TEMP), Src(TEMP),
        Src(TEMP), Op(V20, GPU_PSOP_MOV, 2), Dst(COLOROUT), Src(TEMP), END}});
  const std::vector<Case> cases = {
      {"specular input, output clamped", ps20},
      {"fog and alpha test", ps20, fogged},
      {"diffuse and specular of ps_1_1",
       {V11, GPU_PSOP_ADD, Dst(TEMP), Src(INPUT), Src(INPUT | 1), END},
       fogged},
  };
  ExpectSameAsInterpreter(cases);
}

// Behind a vertex program the translated vertex shader hands on every
// coordinate set the pixel program reads, though no texture stage names
// them.
TEST(GpuGlPixelProgram, DrawnBehindAVertexProgramMatchesTheInterpreter) {
  REQUIRE_GPU_DEVICE();
  const std::uint32_t T0 = TEX | 0, T1 = TEX | 1, T2 = TEX | 2, T3 = TEX | 3;
  Scene behind;
  behind.vertexProgram = true;
  const std::vector<Case> cases = {
      // ps_1_1: sets 0..3, the last three through a matrix read.
      {"ps_1_1 texm3x3tex",
       Join({{V11},
             {GPU_PSOP_TEX, Dst(T0), GPU_PSOP_TEXM3X3PAD, Dst(T1), Src(T0), GPU_PSOP_TEXM3X3PAD,
              Dst(T2), Src(T0), GPU_PSOP_TEXM3X3TEX, Dst(T3), Src(T0), GPU_PSOP_MOV, Dst(TEMP),
              Src(T3), END}}),
       behind,
       true},
      // ps_1_4: a set read as a colour, another sampled.
      {"ps_1_4 texcrd and texld",
       Join({{V14},
             {GPU_PSOP_TEXCOORD, Dst(TEMP | 1, 0x7), Src(T2, 0xA4), GPU_PSOP_TEX, Dst(TEMP),
              Src(T3), GPU_PSOP_ADD, Dst(TEMP, 0x7), Src(TEMP), Src(TEMP | 1), END}}),
       behind,
       true},
      // ps_2_0: sets 1 and 3 only, with the diffuse colour.
      {"ps_2_0 add of two sets",
       Join({{V20},
             Dcl(T1),
             Dcl(T3),
             Dcl(INPUT | 0),
             Def(V20, 5, kQuarter),
             {Op(V20, GPU_PSOP_ADD, 3), Dst(TEMP), Src(T1), Src(T3), Op(V20, GPU_PSOP_MAD, 4),
              Dst(TEMP), Src(TEMP), Src(CONST | 5), Src(INPUT | 0), Op(V20, GPU_PSOP_MOV, 2),
              Dst(COLOROUT), Src(TEMP), END}}),
       behind},
  };
  ExpectSameAsInterpreter(cases);
}

}  // namespace gl_psprogram_test
