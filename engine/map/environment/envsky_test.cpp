// The sky: dome and sun geometry, the two device tiers, the choice and
// weights of the layers, haze and scroll constants, the sun.
#include "engine/map/environment/envsky.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/gr/grdevice.h"
#include "engine/gr/grmatconst.h"
#include "engine/gr/grmaterial.h"
#include "engine/gr/grmodel.h"
#include "engine/gr/grtest_util.h"
#include "engine/map/environment/envapi.h"
#include "engine/map/environment/envtest_util.h"
#include "tools/testing/qvtest.h"

namespace envsky_test {

namespace {

const float RECT[4] = {-6144.0f, -6144.0f, 6144.0f, 6144.0f};
const float VIEW[3] = {0.0f, 1.0f, 0.0f};
constexpr u32 SHADERS = 0x200 | 0x8000 | 0x80000 | 0x400000 | 0x800000;

TEST(EnvSkyGeometry, DomeIsAWallClosedByACap) {
  std::vector<EnvVertex> v(ENV_SKY_DOME_VERTICES);
  std::vector<u16> idx(ENV_SKY_DOME_INDICES);
  const float R = 1000.0f;
  EnvSkyBuildDome(R, v.data(), idx.data());
  EXPECT_EQ(ENV_SKY_DOME_VERTICES, 264u);
  EXPECT_EQ(ENV_SKY_DOME_INDICES, 1380u);
  // Ring 0 at the horizon: grey at least 1, uv (1 - k / 23, 1).
  EXPECT_FLOAT_EQ(v[0].x, R);
  EXPECT_FLOAT_EQ(v[0].z, -0.0f);
  EXPECT_EQ(v[0].color, 0xFF010101u);
  EXPECT_FLOAT_EQ(v[0].u, 1.0f);
  EXPECT_FLOAT_EQ(v[0].v, 1.0f);
  // The last vertex of a ring repeats the first one's place.
  EXPECT_NEAR(v[23].x, v[0].x, 1e-3f);
  EXPECT_NEAR(v[23].y, v[0].y, 1e-3f);
  EXPECT_FLOAT_EQ(v[23].u, 0.0f);
  // Ring 5 tops the wall at height R; ring 4 (v 0.75) has grey 15.
  EXPECT_FLOAT_EQ(v[5 * 24].z, -R);
  EXPECT_FLOAT_EQ(v[5 * 24].x, R);
  EXPECT_EQ(v[4 * 24].color, 0xFF0F0F0Fu);
  // The zenith ring has radius 0.
  for (u32 k = 0; k < 24; ++k) {
    EXPECT_FLOAT_EQ(v[10 * 24 + k].x, 0.0f);
    EXPECT_FLOAT_EQ(v[10 * 24 + k].z, -R);
  }
  EXPECT_EQ(v[10 * 24].color, 0xFFFEFEFEu);
  const u16 first[6] = {0, 25, 1, 0, 24, 25};
  for (u32 i = 0; i < 6; ++i)
    EXPECT_EQ(idx[i], first[i]);
  for (u16 i : idx)
    EXPECT_LT(i, ENV_SKY_DOME_VERTICES);
  EXPECT_EQ(idx[ENV_SKY_DOME_INDICES - 1], 9 * 24 + 24 + 23);
}

TEST(EnvSkyGeometry, SunQuadFacesTheCentre) {
  struct Case {
    const char* what;
    float dir[3];
  };
  const float h = 0.70710677f;
  const Case cases[] = {{"from the default light", {-h, 0.0f, -h}},
                        {"on the horizon", {0.0f, 1.0f, 0.0f}},
                        {"straight overhead", {0.0f, 0.0f, -1.0f}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EnvVertex v[4];
    u16 idx[6];
    const float D = 33941.0f, s = 500.0f, t = 300.0f;
    EnvSkyBuildSunQuad(c.dir, D, s, t, v, idx);
    const float centre[3] = {c.dir[0] * D, c.dir[1] * D, c.dir[2] * D};
    // Opposite corners meet in the centre; every side lies across d.
    EXPECT_NEAR((v[0].x + v[3].x) / 2, centre[0], 1e-2f);
    EXPECT_NEAR((v[0].y + v[3].y) / 2, centre[1], 1e-2f);
    EXPECT_NEAR((v[0].z + v[3].z) / 2, centre[2], 1e-2f);
    const float side[3] = {v[1].x - v[0].x, v[1].y - v[0].y, v[1].z - v[0].z};
    const float up[3] = {v[0].x - v[2].x, v[0].y - v[2].y, v[0].z - v[2].z};
    EXPECT_NEAR(std::sqrt(side[0] * side[0] + side[1] * side[1] + side[2] * side[2]), 2 * s, 1e-2f);
    EXPECT_NEAR(std::sqrt(up[0] * up[0] + up[1] * up[1] + up[2] * up[2]), 2 * t, 1e-2f);
    EXPECT_NEAR(side[0] * c.dir[0] + side[1] * c.dir[1] + side[2] * c.dir[2], 0.0f, 1e-2f);
    EXPECT_NEAR(up[0] * c.dir[0] + up[1] * c.dir[1] + up[2] * c.dir[2], 0.0f, 1e-2f);
    EXPECT_EQ(v[0].u, 0.0f);
    EXPECT_EQ(v[3].u, 1.0f);
    EXPECT_EQ(v[3].v, 1.0f);
    EXPECT_EQ(v[2].color, 0xFFFFFFFFu);
    const u16 order[6] = {0, 1, 2, 2, 1, 3};
    for (u32 i = 0; i < 6; ++i)
      EXPECT_EQ(idx[i], order[i]);
  }
}

// A circle region with its own sky around (cx, 0).
EnvRecord* SkyRegion(float cx, float inner, float outer) {
  auto* r = new EnvRecord;
  r->values = EnvDefaultValues();
  r->values.x = cx, r->values.y = 0.0f;
  r->values.innerRadiusSq = inner * inner;
  r->values.outerRadiusSq = outer * outer;
  r->values.flags = ENV_OVERRIDE_SKY;
  return r;
}

class EnvSkyTest : public GrDeviceTest {
 protected:
  void TearDown() override {
    EnvDestroy(env);
    GrDeviceTest::TearDown();
  }
  void SetCaps(u32 caps) {
    GrDeviceSetMode(device, GR_MODE_WINDOWED);
    GrDeviceSetModeMetric(device, GR_MODE_WINDOWED, GR_METRIC_CAPS, caps);
  }
  void Make(std::initializer_list<EnvRecord*> regions,
            const EnvValues& global = EnvDefaultValues()) {
    env = EnvTestCreate(RECT, global, regions);
    ASSERT_NE(env, nullptr);
    sky = EnvGetSky(env);
  }
  void Update(float x, float seconds = 0.02f) {
    const float focus[3] = {x, 0.0f, 0.0f};
    EnvUpdate(env, seconds, focus, VIEW);
  }
  std::vector<HHandle> Render() {
    TArray<HHandle> list(8);
    const float camera[3] = {0, 0, 0};
    EnvRender(env, camera, &list);
    return std::vector<HHandle>(list.Ptr(), list.Ptr() + list.Count());
  }
  // A shader constant as the device holds it (zeros when never set).
  std::vector<float> Constant(const char* name) {
    const u32 id = GrMaterialConstRegister1(name);
    u32 count = 0;
    const float* values = nullptr;
    DdiDeviceGetShaderConstants(deviceId, &count, &values);
    if (count < id + 1)  // count is in float4 registers
      return {0, 0, 0, 0};
    return std::vector<float>(values + 4 * id, values + 4 * id + 4);
  }
  u32 DomeColour() {
    u32 count = 0;
    return IGrModelGetSubmodels(IGrModelFromHandle(sky->domes[0]), &count)[0].color;
  }
  MapEnvironment* env = nullptr;
  EnvSky* sky = nullptr;
};

TEST_F(EnvSkyTest, TiersFollowTheDeviceCapabilities) {
  struct Case {
    u32 caps;
    bool shaders;
  };
  for (const Case& c :
       {Case{0, false}, Case{0x80000, false}, Case{0x8000, false}, Case{SHADERS, true}}) {
    SCOPED_TRACE(c.caps);
    SetCaps(c.caps);
    Make({});
    Update(0.0f);
    EXPECT_TRUE(sky->setUp);
    EXPECT_EQ(sky->useShaders, c.shaders);
    EXPECT_NE(sky->domes[0], nullptr);
    EXPECT_EQ(sky->domes[1] != nullptr, c.shaders);
    EXPECT_NE(sky->placeholder, nullptr);
    EXPECT_EQ(sky->domeRadius, ENV_FAR_DISTANCE);
    EXPECT_EQ(IGrModelGetLayer(IGrModelFromHandle(sky->domes[0])), 4u);
    const std::vector<HHandle> drawn = Render();
    ASSERT_FALSE(drawn.empty());
    EXPECT_EQ(drawn[0], sky->domes[0]);
    EnvDestroy(env);
    env = nullptr;
  }
}

// How the domes are drawn on each tier: fixed stages without shaders; the
// built-in sky material data on a shader device that takes no program
// materials; the sky programs where it does. The inner dome shows only
// when a layer names its texture.
TEST_F(EnvSkyTest, ShaderDomesDrawWithTheSkyProgramsOrTheirMaterialData) {
  struct Case {
    const char* what;
    u32 caps;
    bool innerTexture;
    u32 drawn;  // domes appended by the render
    bool binary, program;
  };
  const Case cases[] = {
      {"fixed stages", 0, true, 1, false, false},
      {"material data", SHADERS & ~ENV_SKY_PROGRAM_CAPS, true, 2, true, false},
      {"material data without an inner texture", SHADERS & ~ENV_SKY_PROGRAM_CAPS, false, 1, true,
       false},
      {"program materials", SHADERS, true, 2, false, true},
  };
  const auto shaderOf = [](HHandle model) {
    u32 count = 0;
    return IGrMaterialGetRenderInfo(IGrModelGetSubmodels(IGrModelFromHandle(model), &count)[0].material);
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetCaps(c.caps);
    EnvValues global = EnvDefaultValues();
    global.sky.textures[0] = u"gradient.dds";
    global.sky.textures[2] = c.innerTexture ? u"inner.dds" : nullptr;
    Make({}, global);
    Update(0.0f);
    EXPECT_EQ(sky->innerDome, c.innerTexture);
    const std::vector<HHandle> drawn = Render();
    ASSERT_EQ(drawn.size(), c.drawn);
    for (HHandle dome : drawn) {
      const GrMaterialRenderInfo info = shaderOf(dome);
      EXPECT_EQ(DdiShaderIsBinary(info.shaderId), c.binary);
      EXPECT_EQ((info.shaderFlags & GR_SHADER_PROGRAM) != 0, c.program);
    }
    EnvDestroy(env);
    env = nullptr;
  }
}

TEST_F(EnvSkyTest, OneEnvironmentInViewIsOneFullLayer) {
  SetCaps(SHADERS);
  Make({SkyRegion(0.0f, 100.0f, 200.0f)});
  Update(3000.0f);  // outside the region
  ASSERT_EQ(sky->select.entries.size(), 1u);
  EXPECT_EQ(sky->select.entries[0].index, -1);
  EXPECT_FLOAT_EQ(sky->select.entries[0].weight, 1.0f);
  EXPECT_EQ(sky->signature, -1);
  EXPECT_EQ(Constant("skyBlendWeights0")[3], 0.0f);
  EXPECT_EQ(Constant("skyBlendWeights1")[3], 0.0f);
}

TEST_F(EnvSkyTest, TheTwoHeaviestOfThreeAreDrawnScaledToOne) {
  SetCaps(SHADERS);
  // At x = 0: full depth in region 0; region 1 weighs 0.758, region 2 0.364.
  Make({SkyRegion(0.0f, 1000.0f, 2000.0f), SkyRegion(500.0f, 100.0f, 1000.0f),
        SkyRegion(800.0f, 100.0f, 1000.0f)});
  Update(0.0f);
  ASSERT_EQ(sky->select.entries.size(), 2u);
  const float w1 = (1e6f - 250000.0f) / (1e6f - 1e4f);
  EXPECT_EQ(sky->select.entries[0].index, 0);
  EXPECT_EQ(sky->select.entries[1].index, 1);
  EXPECT_NEAR(sky->select.entries[0].weight, 1.0f / (1.0f + w1), 1e-5f);
  EXPECT_NEAR(sky->select.entries[0].weight + sky->select.entries[1].weight, 1.0f, 1e-6f);
  EXPECT_EQ(sky->signature, (0 << 8) | 1);
  EXPECT_NEAR(Constant("skyBlendWeights0")[3], sky->select.entries[0].weight, 1e-6f);
  EXPECT_NEAR(Constant("skyBlendWeights1")[3], sky->select.entries[1].weight, 1e-6f);
}

TEST_F(EnvSkyTest, WithoutShadersTwoLayersBlendByTheDomeColour) {
  SetCaps(0);
  // Halfway in squared distance: the region weighs 0.5, the global sky the rest.
  Make({SkyRegion(0.0f, 0.0f, 1000.0f)});
  Update(std::sqrt(500000.0f));
  ASSERT_EQ(sky->select.entries.size(), 2u);
  const float w0 = sky->select.entries[0].weight;
  EXPECT_NEAR(w0, 0.5f, 1e-4f);
  const u32 k = 255u - u32(std::floor(w0 * 255.0f));
  EXPECT_EQ(DomeColour(), k * 0x01010101u);
  // Moving out of the region leaves one layer: a new material set.
  const s32 before = sky->signature;
  Update(5000.0f);
  EXPECT_NE(sky->signature, before);
  EXPECT_EQ(sky->signature, -1);
}

TEST_F(EnvSkyTest, AnInvalidatedSkyRebuildsAtTheNextUpdate) {
  SetCaps(0);
  Make({});
  Update(0.0f);
  EXPECT_EQ(sky->signature, -1);
  EnvSkyInvalidate(sky);
  EXPECT_EQ(sky->signature, ENV_LAYERS_REBUILD);
  Update(0.0f);
  EXPECT_EQ(sky->signature, -1);
}

TEST_F(EnvSkyTest, HazeAndScrollConstants) {
  SetCaps(SHADERS);
  EnvValues global = EnvDefaultValues();
  global.sky.scrollSpeed[0] = 1.0f;
  global.sky.scrollSpeed[1] = 0.5f;
  struct Case {
    float hazeDistance, hazeOffset, expectedScale;
  };
  const Case cases[] = {{0.0f, 0.0f, 100000000.0f}, {0.5f, 3.0f, 4.0f}, {2.0f, -1.0f, 0.25f}};
  for (const Case& c : cases) {
    global.sky.hazeDistance = c.hazeDistance;
    global.sky.hazeOffset = c.hazeOffset;
    Make({}, global);
    Update(0.0f, 1.0f);
    Update(0.0f, 1.0f);
    Render();
    const std::vector<float> haze = Constant("skyHazeScale");
    EXPECT_FLOAT_EQ(haze[0], c.expectedScale);
    EXPECT_FLOAT_EQ(haze[1], -c.hazeOffset);
    // Speed 1 moves phase 1 by 0.03125 per second; phase 2 starts at pi / 2.
    EXPECT_FLOAT_EQ(sky->phase[0], 0.0625f);
    EXPECT_FLOAT_EQ(sky->phase[1], 1.5707964f + 0.03125f);
    EXPECT_FLOAT_EQ(Constant("skyCloudScroll1")[0], std::fmod(0.0625f / 6.2831853f, 1.0f));
    EnvDestroy(env);
    env = nullptr;
  }
}

TEST_F(EnvSkyTest, SunOnlyWithATextureAndASize) {
  SetCaps(0);
  struct Case {
    const char16_t* texture;
    float size;
    bool sun;
  };
  const Case cases[] = {
      {nullptr, 1.0f, false}, {u"sun.dds", 0.0f, false}, {u"sun.dds", 0.1f, true}};
  for (const Case& c : cases) {
    EnvValues global = EnvDefaultValues();
    global.sky.sunTexture = c.texture;
    global.sky.sunSize = c.size;
    Make({}, global);
    Update(0.0f);
    EXPECT_EQ(sky->sun != nullptr, c.sun);
    const std::vector<HHandle> drawn = Render();
    EXPECT_EQ(drawn.size(), c.sun ? 2u : 1u);
    EnvDestroy(env);
    env = nullptr;
  }
}

TEST_F(EnvSkyTest, GradientsArePreloadedOnceAndMissingOnesAreThePlaceholder) {
  SetCaps(0);
  EnvValues global = EnvDefaultValues();
  global.sky.textures[0] = u"missing-gradient.tga";
  EnvRecord* region = SkyRegion(0.0f, 100.0f, 200.0f);
  region->values.sky.textures[0] = u"MISSING-GRADIENT.tga";  // the same name
  Make({region}, global);
  Update(0.0f);
  ASSERT_EQ(sky->textures.size(), 1u);
  EXPECT_NE(sky->textures.begin()->second, nullptr);
  EnvSkyPreloadTexture(sky, nullptr);
  EXPECT_EQ(sky->textures.size(), 1u);
}

}  // namespace

}  // namespace envsky_test
