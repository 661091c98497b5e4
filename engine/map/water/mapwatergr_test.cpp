// The water on the software graphics device through the Direct3D 9-class
// back end: the technique each device tier ends at with the textures it
// keeps, and the surface drawn with its reflection.
#include <gtest/gtest.h>

#include <vector>

#include "engine/gr/dx9/dxtest_util.h"
#include "engine/gr/grbuild.h"
#include "engine/gr/grgeoset.h"
#include "engine/gr/grmaterial.h"
#include "engine/gr/grmodel.h"
#include "engine/gr/grrender.h"
#include "engine/gr/grsolid.h"
#include "engine/gr/grtrans.h"
#include "engine/map/water/mapwater.h"

namespace mapwatergr_test {

namespace {

constexpr u32 kWidth = 64, kHeight = 48;

// Asks for technique `wanted` (1..4) with an opaque blue absorption and a
// faint pattern.
MapWaterParams Params(u32 wanted) {
  MapWaterParams p{};
  p.height = 0.0f;
  p.size = MAP_WATER_SIZE;
  p.noiseScale = 1.0f;
  p.perturbScale = wanted >= 2 ? 1.0f : 0.0f;
  p.perturbSpeed = 1.0f;
  p.patternScale = 1.0f;
  p.patternSpeed = 1.0f;
  p.fresnel = wanted >= 3 ? 1.0f : 0.0f;
  p.specular = wanted == 4 ? 1.0f : 0.0f;
  p.specularSize = 0.1f;
  p.dirX = 1.0f;
  const u8 absorption[4] = {0xC0, 0x40, 0x10, 0x80};  // B, G, R, A
  const u8 pattern[4] = {0xFF, 0xFF, 0xFF, 0x20};
  std::copy(absorption, absorption + 4, p.absorption);
  std::copy(pattern, pattern + 4, p.pattern);
  return p;
}

class WaterDeviceTest : public DxCoreTest {
 protected:
  void SetUp() override { SetUpTier(2); }
  // A device of the software adapter's tier: 2 with pixel and vertex
  // programs, 1 fixed-function pixels only.
  void SetUpTier(u32 tier) {
    config.adapters[0].tier = tier;
    if (!SetUpDevice(kWidth, kHeight))
      return;
    MapWaterResetAnimation();
    GrTransformLoadIdentity(GR_TRANSFORM_WORLD);
    GrTransformLoadIdentity(GR_TRANSFORM_PROJECTION);
    GrTransformPerspective(GR_TRANSFORM_PROJECTION, 1.2f, 40000.0f, GR_PERSPECTIVE_HORIZONTAL);
    LookAt({0, -2000, -600}, {0, 0, 0});
  }
  void LookAt(const Coord3f& eye, const Coord3f& target) {
    GrTransformLoadIdentity(GR_TRANSFORM_VIEW);
    GrTransformLookAt(GR_TRANSFORM_VIEW, eye, target, {0, 0, -1});
  }
  // One frame of the water on the current device.
  bool Update(MapWater* water, const MapWaterParams& params) {
    const float view[3] = {0, 0, 0}, light[3] = {0.6f, 0.0f, 0.8f};
    const u8 sun[3] = {255, 255, 255};
    return MapWaterUpdate(water, 0.1f, view, light, sun, params);
  }
  struct Case {
    const char* what;
    u32 withdrawn;  // capability bits taken from the device before the case
    u32 wanted;
    u32 technique;
  };
  // Each case on a fresh water: the technique it ends at, with the
  // resources that technique keeps and nothing more.
  void Check(const Case* cases, size_t count) {
    for (size_t i = 0; i < count; ++i) {
      const Case& c = cases[i];
      SCOPED_TRACE(c.what);
      if (c.withdrawn)
        GrDeviceDisableCaps(device, c.withdrawn);
      MapWater* water = MapWaterCreate(0, nullptr, nullptr);
      ASSERT_NE(water, nullptr);
      Update(water, Params(c.wanted));
      EXPECT_EQ(water->technique, c.technique);
      const MapWaterResources& r = water->res;
      const MapWaterTechniqueInfo& info = MapWaterTechnique(water->technique);
      ASSERT_NE(r.model, nullptr);
      EXPECT_EQ(IGrModelGetLayer(IGrModelFromHandle(r.model)), 7u);
      EXPECT_NE(r.pattern, nullptr);
      EXPECT_EQ(r.reflection != nullptr, info.reflection);
      EXPECT_EQ(r.colour != nullptr, info.colour);
      EXPECT_EQ(r.noise[31] != nullptr, info.noise);
      EXPECT_EQ(r.perturbation != nullptr, info.perturbation);
      EXPECT_EQ(r.fresnel != nullptr, info.fresnel);
      EXPECT_EQ(r.specular != nullptr, info.specular);
      EXPECT_EQ(r.material[31] != nullptr, water->technique == 1) << "a material per noise layer";
      MapWaterDestroy(water);
    }
  }
};

class WaterFixedFunctionDeviceTest : public WaterDeviceTest {
 protected:
  // The GPU device's tier is what the machine's OpenGL offers; a
  // fixed-function adapter is the software device's alone.
  void SetUp() override {
    if (DxTestOnGpu())
      GTEST_SKIP() << "the software device's fixed-function tier";
    SetUpTier(1);
  }
};

TEST_F(WaterDeviceTest, TheProgrammableTierEndsAtTheBestTechniqueAsked) {
  if (IsSkipped())
    return;
  const Case cases[] = {
      {"pattern and reflection", 0, 1, 1},
      {"perturbed reflection", 0, 2, 2},
      {"programmable", 0, 3, 3},
      {"programmable with the highlight", 0, 4, 4},
      {"vertex programs withdrawn: at most 2", MAP_WATER_CAP_PROGRAMS_B, 4, 2},
  };
  Check(cases, std::size(cases));
}

TEST_F(WaterFixedFunctionDeviceTest, WithoutPixelProgramsTheBestIsThePerturbedReflection) {
  if (IsSkipped())
    return;
  const Case cases[] = {
      {"programmable asked", 0, 4, 2},
      {"pattern and reflection", 0, 1, 1},
  };
  Check(cases, std::size(cases));
}

// An upright quad of one colour at y, from x0 to x1 and from z0 up to z1
// (z grows downwards).
HHandle Wall(float y, float x0, float x1, float z0, float z1, u32 colour) {
  struct Vertex {
    float x, y, z;
  };
  Vertex vertices[4] = {{x0, y, z0}, {x1, y, z0}, {x1, y, z1}, {x0, y, z1}};
  u16 indices[6] = {0, 1, 2, 0, 2, 3};
  HHandle geoset = GrGeosetCreate(4, GR_FVF_POSITION, vertices, 6, indices, 0);
  HHandle material = GrMaterialCreateColorEx(&colour, GR_MATERIAL_DISABLE_CULLING, 0);
  HHandle model = GrModelCreate(1, &geoset, &material, nullptr, nullptr);
  HandleClose(geoset);
  HandleClose(material);
  GrTransformPush(GR_TRANSFORM_WORLD);
  GrTransformLoadIdentity(GR_TRANSFORM_WORLD);
  GrModelSetWorldTransform(model, 0);
  GrTransformPop(GR_TRANSFORM_WORLD, 1);
  return model;
}

// The water with a wall mirrored in it, drawn with the noise-layer and the
// programmable techniques: the wall drawn into the reflection target from
// the mirrored camera, then the wall and the water from the camera. The
// pictures are in testdata/ (see the map README for rewriting them). Each
// technique on a device of its own.
class WaterMirrorTest : public WaterDeviceTest, public testing::WithParamInterface<u32> {};

TEST_P(WaterMirrorTest, TheSurfaceShowsTheMirroredWorld) {
  if (IsSkipped())
    return;
  const Coord3f eye{0, -2000, -500}, target{0, 1000, -100};
  const u32 technique = GetParam();
  MapWaterResetAnimation();
  MapWater* water = MapWaterCreate(0, nullptr, nullptr);
  // A red wall standing on the water, and a far backdrop that fills the
  // rest of both views (the sky's place).
  const HHandle scene[2] = {Wall(1000, -500, 500, 0, -800, 0xFFE02020),
                            Wall(30000, -60000, 60000, 30000, -30000, 0xFF6080A0)};
  MapWaterParams params = Params(technique);
  params.noiseScale = 0.0f;  // one noise layer: the picture does not depend on time
  std::vector<u32> pixels(kWidth * kHeight);
  for (int frame = 0; frame < 2; ++frame) {
    LookAt(eye, target);
    ASSERT_TRUE(Update(water, params));
    ASSERT_EQ(water->technique, technique);
    // The reflection: the camera mirrored in the surface, upright.
    const float level = MapWaterGetLevel(water);
    LookAt({eye.x, eye.y, 2 * level - eye.z}, {target.x, target.y, 2 * level - target.z});
    GrModelSetTransforms(2, scene);
    MapWaterRenderReflection(water, 2, scene);
    LookAt(eye, target);
    TArray<HHandle> models(4);
    models.AppendRun(scene, 2);
    MapWaterCollectModels(water, &models);
    ASSERT_EQ(models.Count(), 3u);
    GrModelSetTransforms(models.Count(), models.Ptr());
    GrDeviceClear(device, GR_CLEAR_COLOR | GR_CLEAR_DEPTH, 0xFF6080A0);
    GrDeviceRenderModels(device, models.Count(), models.Ptr(), 0);
    EXPECT_TRUE(
        GrDeviceReadBackBuffer(device, GR_FORMAT_ARGB_8888, {kWidth, kHeight}, pixels.data()));
    GrDeviceEndFrame(device);
  }
  // Near the bottom the surface shows the blue absorption colour: neither
  // black nor the backdrop.
  const u32 surface = pixels[(kHeight - 4) * kWidth + kWidth / 2];
  EXPECT_GT(surface & 0xFF, 0x40u) << std::hex << surface;
  EXPECT_NE(surface & 0xFFFFFF, 0x6080A0u) << std::hex << surface;
  // Just under the wall's foot (row 25) the surface mirrors the red wall;
  // beside it, on the same row, only the backdrop.
  constexpr u32 kMirrorRow = 28;
  const u32 mirrored = pixels[kMirrorRow * kWidth + kWidth / 2];
  const u32 beside = pixels[kMirrorRow * kWidth + kWidth / 6];
  EXPECT_GT((mirrored >> 16) & 0xFF, ((beside >> 16) & 0xFF) + 0x10)
      << std::hex << mirrored << " beside " << beside;
  DxExpectGolden(pixels, kWidth, kHeight, "water_technique" + std::to_string(technique));
  for (HHandle model : scene)
    HandleClose(model);
  MapWaterDestroy(water);
}

INSTANTIATE_TEST_SUITE_P(Water, WaterMirrorTest, testing::Values(1u, 3u));

}  // namespace

}  // namespace mapwatergr_test
