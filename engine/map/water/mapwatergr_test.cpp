// The water on the software graphics device through the Direct3D 9-class
// back end: the technique each device tier ends at with the textures it
// keeps, and the surface drawn with its reflection.
#include <gtest/gtest.h>

#include <vector>

#include "engine/gr/dx9/dxtest_util.h"
#include "engine/gr/grbuild.h"
#include "engine/gr/grmaterial.h"
#include "engine/gr/grmodel.h"
#include "engine/gr/grrender.h"
#include "engine/gr/grsolid.h"
#include "engine/gr/grtrans.h"
#include "engine/map/water/mapwater.h"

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
  void SetUp() override { SetUpTier(1); }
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

}  // namespace
