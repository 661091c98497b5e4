// The map's environment functions on the map in slot 5, and the sky pass of
// the main render.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/gr/grlight.h"
#include "engine/gr/grtest_util.h"
#include "engine/map/environment/envapi.h"
#include "engine/map/environment/envsky.h"
#include "engine/map/map.h"
#include "engine/map/mapint.h"
#include "tools/testing/qvtest.h"

namespace {

class EnvFacade : public GrDeviceTest {
 protected:
  void TearDown() override {
    if (MapIsCreated())
      MapDestroy();
    GrDeviceTest::TearDown();
  }
};

TEST_F(EnvFacade, WithoutAMapNothingHappens) {
  EnvLightValues v{};
  EXPECT_FALSE(MapGetEnvironmentValues(MAP_ENV_VALUES_CURRENT, &v));
  MapEnvFade(1, 2, 0.0f);
  MapFireworksStop();
  MapSelectLightZone(1);
}

TEST_F(EnvFacade, ForwardsToTheEnvironment) {
  ASSERT_TRUE(MapCreate(u"(null)", 0, nullptr, 0));
  MapEnvironment* env = MapGetContext()->environment;
  ASSERT_NE(env, nullptr);
  EnvLightValues current{}, global{};
  ASSERT_TRUE(MapGetEnvironmentValues(MAP_ENV_VALUES_CURRENT, &current));
  ASSERT_TRUE(MapGetEnvironmentValues(MAP_ENV_VALUES_GLOBAL, &global));
  EXPECT_FLOAT_EQ(global.mainIntensity, 0.8f);
  EXPECT_FLOAT_EQ(global.elevation, 0.7853982f);
  EXPECT_ASSERT(MapGetEnvironmentValues(2, &current), "No valid case for switch variable 'type'");

  MapSelectLightZone(2);
  EXPECT_NE(GrLightZoneGetCurrent(), IGrLightZoneGetGlobal());
  MapSelectLightZone(0);
  EXPECT_EQ(GrLightZoneGetCurrent(), IGrLightZoneGetGlobal());

  const char16_t* const textures[4] = {nullptr, nullptr, nullptr, nullptr};
  MapFireworksStart(textures, nullptr, nullptr, 0);
  EXPECT_TRUE(EnvFireworksRunning(env));
  MapFireworksStop();
  EXPECT_FALSE(EnvFireworksRunning(env));
}

TEST_F(EnvFacade, TheMainPassCollectsTheSky) {
  ASSERT_TRUE(MapCreate(u"(null)", 0, nullptr, 0));
  Coord3f dir;
  MapUpdate(0.02f, {100.0f, -500.0f, -800.0f}, {100.0f, 0.0f, 0.0f}, {0.0f, 0.0f, -1.0f}, &dir);
  TArray<HHandle> models(16);
  bool clear = false;
  u32 colour = 0;
  MapRender(0.02f, &models, nullptr, &clear, &colour);
  const EnvSky* sky = EnvGetSky(MapGetContext()->environment);
  ASSERT_TRUE(sky->setUp);
  const HHandle* first = models.Ptr();
  const HHandle* end = first + models.Count();
  EXPECT_NE(std::find(first, end, sky->domes[0]), end);
  EXPECT_EQ(GrLightZoneGetCurrent(), IGrLightZoneGetGlobal()) << "the global zone is current again";
}

}  // namespace
