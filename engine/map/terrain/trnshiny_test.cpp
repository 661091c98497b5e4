#include "engine/map/terrain/trnshiny.h"

#include <cmath>
#include <memory>
#include <string>

#include "engine/map/terrain/shaders/trnshaders.h"
#include "engine/map/terrain/trntest_util.h"
#include "platform/gpu/gpu_shader.h"
#include "tools/testing/qvtest.h"

namespace ITerrain {
namespace {

TEST(TrnShiny, ConstantsOfTheSettings) {
  const TrnShinyConstants c = TrnShinyConstantsFor(0.75f, 4.0f, 2.0f, 50.0f);
  const struct {
    const char* what;
    const float* got;
    float want[4];
  } rows[] = {
      {"scale", c.scale, {0.25f, 0.25f, 0.25f, 0.25f}},
      {"strength", c.strength, {0.75f, 0.75f, 0.75f, 0.75f}},
      {"height", c.height, {-0.01f, 0, 0, 0}},
      {"normal scale", c.normalScale, {2.0f, 0, 0, 0}},
      {"one", c.one, {1, 0, 0, 0}},
      {"step", c.step, {-0.472f, 17.857141f, -2, 3}},
  };
  for (const auto& r : rows)
    for (u32 k = 0; k < 4; ++k)
      EXPECT_FLOAT_EQ(r.got[k], r.want[k]) << r.what << " " << k;
  // Scale and height 0 give 0 rather than infinities.
  const TrnShinyConstants zero = TrnShinyConstantsFor(1.0f, 0.0f, 1.0f, 0.0f);
  EXPECT_EQ(zero.scale[0], 0.0f);
  EXPECT_EQ(zero.height[0], 0.0f);
}

TEST(TrnShiny, WeightFadesAboveTheShinyHeight) {
  // Height 100: s = (z * -0.005 - 0.472) * 17.857141, so the weight is full
  // up to z = -94.4 (s = 0) and gone from z = -105.6 (s = 1) upwards.
  const struct {
    float z, weight;
  } cases[] = {{0.0f, 0.5f}, {-94.4f, 0.5f}, {-100.0f, 0.25f}, {-105.6f, 0.0f}, {-500.0f, 0.0f}};
  for (const auto& c : cases)
    EXPECT_NEAR(TrnShinyWeight(0.5f, 100.0f, c.z), c.weight, 1e-4f) << c.z;
}

TEST(TrnShiny, WhichChunksAreShiny) {
  CTerrain* t = TrnCreate({0, 0, 6144, 6144}, 0);
  // Chunk (0, 0) lies between z -300 and -200 (high ground), chunk (1, 0)
  // at z 0.
  for (u32 y = 0; y <= 64; ++y)
    for (u32 x = 0; x <= 64; ++x)
      t->mapMgr.heights.At(x, y) = x <= 32 ? -200.0f - float(y % 2) * 100.0f : 0.0f;
  t->mapMgr.ChunkRangesUpdateAll();
  const struct {
    const char* what;
    float strength, height;
    bool high, low;
  } cases[] = {
      {"strength 0 is never shiny", 0.0f, 1000.0f, false, false},
      {"a shiny height above the high ground", 1.0f, 300.0f, true, true},
      {"between the two", 1.0f, 100.0f, false, true},
      {"at the low ground's level", 1.0f, 0.0f, false, true},
      {"below every chunk", 1.0f, -10.0f, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TrnTexSetShiny(t, nullptr, c.strength, 1.0f, 1.0f, c.height);
    EXPECT_EQ(TrnTexChunkIsShiny(t, {0, 0}), c.high);
    EXPECT_EQ(TrnTexChunkIsShiny(t, {1, 0}), c.low);
  }
  EXPECT_FALSE(TrnTexChunkIsShiny(t, {5, 0})) << "outside the grid";
  TrnDestroy(t);
}

// The reflection passes' vertex programs run on the software device's
// interpreter with the shiny constants in their registers, world and
// projection the identity, the camera straight above the origin.
class TrnShinyVertexProgram : public ::testing::Test {
 protected:
  void Run(bool bump, float strength, float scale, float normalScale, float height,
           const float position[4], const float normal[4]) {
    const TrnProgramData data = TrnShinyVertexProgramData(bump);
    std::string detail;
    ASSERT_EQ(GpuVsValidate(reinterpret_cast<const u32*>(data.bytes), data.size / 4,
                            GPU_VS_MAX_CONSTS, &m_program, &detail),
              GPU_VS_OK)
        << detail;
    const TrnShinyConstants c = TrnShinyConstantsFor(strength, scale, normalScale, height);
    float constants[TRN_SHINY_CONSTANT_COUNT][4] = {};
    const auto set = [&](const char* name, const float* value) {
      for (u32 r = 0; r < TRN_SHINY_CONSTANT_COUNT; ++r)
        if (std::string(TRN_SHINY_CONSTANTS[r]) == name)
          std::copy(value, value + 4, constants[r]);
    };
    const float rows[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    const char* const viewProj[4] = {"grWorldViewProjT0", "grWorldViewProjT1",
                                     "grWorldViewProjT2", "grWorldViewProjT3"};
    const char* const world[3] = {"grWorldT0", "grWorldT1", "grWorldT2"};
    for (u32 k = 0; k < 4; ++k)
      set(viewProj[k], rows[k]);
    for (u32 k = 0; k < 3; ++k)
      set(world[k], rows[k]);
    set("grCamera", CAMERA);
    set("trnShinyHeight", c.height);
    set("trnShinyStep", c.step);
    set("trnShinyStrength", c.strength);
    set("trnShinyScale", c.scale);
    set("trnConst0", c.one);
    set("trnNScale", c.normalScale);
    GpuVsPrepareConstants(m_program, constants, TRN_SHINY_CONSTANT_COUNT, m_context.get());
    m_context->SetInput(0, 0, position);
    m_context->SetInput(3, 0, normal);
    GpuVsRun(m_program, m_context.get());
  }
  float Out(GpuVsOutput o, u32 component) const { return m_context->Output(o, component); }

  static constexpr float CAMERA[4] = {0, 0, -400, 1};  // z grows downwards
  GpuVsProgram m_program;
  std::unique_ptr<GpuVsContext> m_context = std::make_unique<GpuVsContext>();
};

// Both programs give the reflection weight strength (1 - s^2 (3 - 2 s)),
// s = clamp((z (-1 / (2 height)) - 0.472) 17.857141, 0, 1): with height 100
// and strength 0.5 full (0.5) up to z = -94.4, 0.25 at z = -100 (s = 0.5),
// none from z = -105.6 upwards; s = 0.25 and 0.75 give 0.421875 and
// 0.078125.
TEST_F(TrnShinyVertexProgram, ReflectionWeightByHeight) {
  const struct {
    float z, weight;
  } cases[] = {{50.0f, 0.5f},    {0.0f, 0.5f},         {-94.0f, 0.5f},  {-97.2f, 0.421875f},
               {-100.0f, 0.25f}, {-102.8f, 0.078125f}, {-105.6f, 0.0f}, {-300.0f, 0.0f}};
  const float up[4] = {0, 0, -1, 0};
  for (const bool bump : {true, false})
    for (const auto& c : cases) {
      SCOPED_TRACE(testing::Message() << (bump ? "bump" : "lighter") << " z " << c.z);
      const float position[4] = {100, 200, c.z, 1};
      Run(bump, 0.5f, 512.0f, 1.0f, 100.0f, position, up);
      for (u32 k = 0; k < 4; ++k)
        EXPECT_NEAR(Out(GPU_VSOUT_D0, k), c.weight, 2e-4f) << k;
      // The position goes through the transform unchanged.
      for (u32 k = 0; k < 4; ++k)
        EXPECT_FLOAT_EQ(Out(GPU_VSOUT_POS, k), position[k]) << k;
    }
}

// The lighter program reflects the eye's direction about the vertex
// normal; the bump program tiles the shiny texture over world x and y and
// hands over the frame (normal scale east and north, the unit normal) with
// the vector to the eye.
TEST_F(TrnShinyVertexProgram, ReflectionVectorAndBumpFrame) {
  const float position[4] = {300, 0, 0, 1};
  const float up[4] = {0, 0, -2, 0};  // not of unit length: the program normalises it
  Run(false, 1.0f, 512.0f, 1.0f, 100.0f, position, up);
  // From the eye (0, 0, -400) to the vertex: (0.6, 0, 0.8); about the
  // upward normal: (0.6, 0, -0.8).
  EXPECT_NEAR(Out(GPU_VSOUT_T0, 0), 0.6f, 1e-5f);
  EXPECT_NEAR(Out(GPU_VSOUT_T0, 1), 0.0f, 1e-5f);
  EXPECT_NEAR(Out(GPU_VSOUT_T0, 2), -0.8f, 1e-5f);

  Run(true, 1.0f, 512.0f, 2.5f, 100.0f, position, up);
  EXPECT_NEAR(Out(GPU_VSOUT_T0, 0), 300.0f / 512.0f, 1e-6f);
  EXPECT_NEAR(Out(GPU_VSOUT_T0, 1), 0.0f, 1e-6f);
  const float frame[3][4] = {{2.5f, 0, 0, -300}, {0, 2.5f, 0, 0}, {0, 0, -1, -400}};
  for (u32 row = 0; row < 3; ++row)
    for (u32 k = 0; k < 4; ++k)
      EXPECT_NEAR(Out(GpuVsOutput(GPU_VSOUT_T0 + 1 + row), k), frame[row][k], 1e-4f)
          << row << " " << k;
}

}  // namespace
}  // namespace ITerrain
