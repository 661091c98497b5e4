// Shadows on the default map over the recording back end: pool layouts by
// preference and device capability, the hand-over of projected shadows to
// the nearest characters with their fades, blobs for large models, the
// preference switch, the distance fade and darkness of the overlay colour.
#include "game/agentview/avshadow.h"

#include <cmath>
#include <string>
#include <vector>

#include "engine/gr/grdevice.h"
#include "engine/map/environment/envapi.h"
#include "engine/map/map.h"
#include "engine/map/overlays/mapoverlay.h"
#include "engine/model/mdltest_fixture.h"
#include "game/pref/pref.h"
#include "tools/testing/qvtest.h"

namespace {

class ShadowTest : public ModelFixture {
 protected:
  void SetUp() override {
    ModelFixture::SetUp();
    ASSERT_TRUE(MapCreate(u"(null)", 0, nullptr, 0));
    SetCaps(AV_SHADOW_CAPS_RENDER_TARGET);
    PrefInitialize();  // the stored copy of the shadow preference
  }
  // The device's capability word as its adapter reports it.
  void SetCaps(u32 caps) {
    GrDeviceSetMode(device, GR_MODE_WINDOWED);
    GrDeviceSetModeMetric(device, GR_MODE_WINDOWED, GR_METRIC_CAPS, caps);
  }
  void TearDown() override {
    for (HShadow h : shadows)
      HandleClose(h);
    AvShadowsShutdown();
    AvShadowsSetPreference(0);
    MapDestroy();
    ModelFixture::TearDown();
  }
  void Start(u32 preference) {
    AvShadowsSetPreference(preference);
    AvShadowsInit();
  }
  // A model whose extents 0 and 1 have the given radius and height, at a
  // scale.
  HModel Body(float radius0 = 30, float height0 = 80, float radius1 = 40, float scale = 1) {
    MdlGeometryOut g = MdlTestGeometry({MdlTestTriangles({{0, 0, 0}, {10, 0, 0}, {0, 10, 0}})});
    MdlSkeletonOut s = MdlTestSkeleton();
    s.extents = {{0, radius0, height0, 0}, {1, radius1, height0, 0}};
    const std::u16string name = u"/m/body" + std::u16string(1, char16_t(u'a' + made++)) + u".mdl";
    HModel model = Create(Put(name, MdlTestFile(g, s)));
    ModelSetScale(model, scale);
    return model;
  }
  HShadow Make(HModel model, float x, bool isStatic = false) {
    HShadow h = ShadowCreate(model, {x, 0, 0}, isStatic);
    EXPECT_NE(h, nullptr);
    shadows.push_back(h);
    return h;
  }
  AvShadowInfo Info(HShadow h) {
    AvShadowInfo info{};
    EXPECT_TRUE(AvShadowGetInfo(h, &info));
    return info;
  }
  // One frame of every shadow at its own point.
  void Frame(float seconds, const std::vector<float>& xs) {
    for (size_t i = 0; i < shadows.size(); ++i) {
      bool drawn = false;
      ShadowUpdate(shadows[i], nullptr, {xs[i], 0, 0}, 0, seconds, 1, 100, &drawn);
    }
  }
  std::vector<s32> Groups() {
    std::vector<s32> groups;
    for (HShadow h : shadows)
      groups.push_back(Info(h).group);
    return groups;
  }
  std::vector<HShadow> shadows;
  u32 made = 0;
};

TEST_F(ShadowTest, PoolLayoutByPreferenceAndDevice) {
  ASSERT_TRUE(GrDeviceGetMetric(nullptr, GR_METRIC_CAPS) & AV_SHADOW_CAPS_RENDER_TARGET);
  struct Case {
    u32 preference;
    u32 groups, slots;
    bool resources;
  } cases[] = {{0, 0, 0, false}, {1, 0, 0, false}, {2, 1, 1, true}, {3, 1, 9, true},
               {4, 1, 32, true}};
  Start(0);
  for (const Case& c : cases) {
    AvShadowsSetPreference(c.preference);
    EXPECT_EQ(AvPrefsGetShadows(0), c.preference);
    ASSERT_EQ(AvShadowsGroupCount(), c.groups) << c.preference;
    EXPECT_EQ(AvShadowsHaveRenderResources(), c.resources) << c.preference;
    if (c.groups) {
      EXPECT_EQ(AvShadowsFreeSlots(0), c.slots);
      EXPECT_EQ(AvShadowsPendingArrivals(0), c.slots) << "arrivals equal the slots after a build";
    }
  }
  EXPECT_ASSERT(AvShadowsSetPreference(5), "No valid case for switch variable 'value'");
  EXPECT_ASSERT(AvPrefsSetShadows(1, 2), "No valid case for switch variable 'pref'");
  EXPECT_ASSERT(AvPrefsGetShadows(1), "No valid case for switch variable 'pref'");
  AvShadowsShutdown();

  // Without render-to-texture support: blobs only, whatever the preference.
  SetCaps(0x84000 & ~AV_SHADOW_CAPS_RENDER_TARGET);
  AvShadowsSetPreference(0);
  Start(4);
  EXPECT_EQ(AvShadowsGroupCount(), 0u);
  HShadow h = Make(Body(), 0);
  EXPECT_EQ(Info(h).group, -1);
  AvShadowsSetCentrePoint({0, 0, 0});
  EXPECT_EQ(AvShadowsTransitionCount(), 0u);
}

TEST_F(ShadowTest, TheNineNearestGetProjectedShadowsAndSwapWithFades) {
  Start(3);
  HModel body = Body();
  std::vector<float> xs;
  for (int i = 0; i < 10; ++i) {
    xs.push_back(100.0f * float(i));
    Make(body, xs.back());
  }
  EXPECT_EQ(Groups(), std::vector<s32>(10, -1)) << "every new shadow waits as a blob";
  AvShadowsSetCentrePoint({0, 0, 0});
  EXPECT_EQ(AvShadowsTransitionCount(), 9u);
  EXPECT_EQ(AvShadowsPendingArrivals(0), 9u);
  // 0.25 s of fading out, then the swap and 0.25 s of fading in.
  Frame(0.125f, xs);
  AvShadowsApply();
  EXPECT_EQ(Groups(), std::vector<s32>(10, -1)) << "still fading out";
  EXPECT_FLOAT_EQ(Info(shadows[0]).alpha, 0.5f);
  Frame(0.125f, xs);
  AvShadowsApply();
  std::vector<s32> nine(9, 0);
  nine.push_back(-1);
  EXPECT_EQ(Groups(), nine);
  EXPECT_EQ(Info(shadows[0]).alpha, 0.0f);
  EXPECT_EQ(Info(shadows[0]).rate, -AV_SHADOW_FADE_RATE);
  Frame(0.25f, xs);
  EXPECT_EQ(Info(shadows[0]).alpha, 1.0f);
  EXPECT_EQ(Info(shadows[0]).rate, 0.0f) << "fade in over";
  EXPECT_EQ(AvShadowsFreeSlots(0), 0u);

  // The tenth comes nearest: it and the farthest swap, with the same fades.
  AvShadowsSetCentrePoint({950, 0, 0});
  EXPECT_EQ(AvShadowsTransitionCount(), 2u);
  EXPECT_EQ(Info(shadows[9]).targetGroup, 0);
  EXPECT_EQ(Info(shadows[0]).targetGroup, -1);
  AvShadowsSetCentrePoint({0, 0, 0});
  EXPECT_EQ(Info(shadows[0]).targetGroup, -1) << "no new assignment while one is pending";
  Frame(0.25f, xs);
  AvShadowsApply();
  EXPECT_EQ(Info(shadows[9]).group, 0);
  EXPECT_EQ(Info(shadows[0]).group, -1);
  EXPECT_TRUE(Info(shadows[0]).reRender) << "a new blob is rebuilt before it is placed";
  Frame(0.0f, xs);
  EXPECT_TRUE(Info(shadows[0]).reRender) << "not while it is invisible";
  Frame(0.1f, xs);
  EXPECT_FALSE(Info(shadows[0]).reRender);

  // Closing a projected shadow returns its slot.
  HandleClose(shadows[9]);
  shadows.erase(shadows.begin() + 9);
  EXPECT_EQ(AvShadowsFreeSlots(0), 1u);
  EXPECT_EQ(AvShadowsProximityCount(), 9u);
}

TEST_F(ShadowTest, LargeModelsAreAlwaysBlobs) {
  Start(4);
  struct Case {
    const char* what;
    float radius0, height0, radius1, scale;
    bool large;
    float blobRadius;
  } cases[] = {
      {"radius 160", 160, 80, 100, 1, true, 75},
      {"height 200", 30, 200, 40, 1, true, 30},
      {"scaled up", 100, 80, 300, 2, true, 150},
      {"small", 30, 80, 40, 1, false, 30},
  };
  for (const Case& c : cases) {
    HModel m = Body(c.radius0, c.height0, c.radius1, c.scale);
    HShadow h = Make(m, 0);
    EXPECT_EQ(Info(h).large, c.large) << c.what;
    if (!c.large)
      continue;
    EXPECT_EQ(Info(h).group, -1) << c.what;
    MapOverlayState state{};
    ASSERT_TRUE(MapOverlayGetState(Info(h).overlay, &state)) << c.what;
    EXPECT_FLOAT_EQ(state.radius, c.blobRadius) << c.what;
  }
  EXPECT_EQ(AvShadowsProximityCount(), 1u) << "only the small one may get a slot";
  AvShadowsSetCentrePoint({0, 0, 0});
  EXPECT_EQ(AvShadowsTransitionCount(), 1u);
}

TEST_F(ShadowTest, PreferenceFourToOneMakesEveryShadowABlobAtOnce) {
  Start(4);
  HModel body = Body();
  Make(body, 0, true);  // static: assigned at once, without a fade
  Make(body, 50, true);
  EXPECT_EQ(Groups(), (std::vector<s32>{0, 0}));
  EXPECT_EQ(Info(shadows[0]).alpha, 1.0f);
  EXPECT_EQ(Info(shadows[0]).distanceKey, 0.0f) << "static shadows sort first";
  AvShadowsSetPreference(1);
  EXPECT_EQ(Groups(), (std::vector<s32>{-1, -1}));
  EXPECT_TRUE(Info(shadows[0]).reRender);
  EXPECT_EQ(AvShadowsGroupCount(), 0u);
  EXPECT_FALSE(AvShadowsHaveRenderResources());
}

TEST_F(ShadowTest, SunElevationIsClampedToFortyAndEightyFiveDegrees) {
  Start(0);
  float cosine = 0, sine = 0;
  AvShadowsGetSun(&cosine, &sine);
  EnvLightValues light{};
  ASSERT_TRUE(MapGetEnvironmentValues(MAP_ENV_VALUES_CURRENT, &light));
  const float expected = std::clamp(light.elevation, AV_SHADOW_SUN_MIN, AV_SHADOW_SUN_MAX);
  EXPECT_NEAR(cosine, std::cos(expected), 1e-6);
  EXPECT_NEAR(sine, std::sin(expected), 1e-6);
  AvShadowsShutdown();
  MapDestroy();
  AvShadowsInit();  // no map: no sun, as low as allowed
  AvShadowsGetSun(&cosine, &sine);
  EXPECT_NEAR(cosine, std::cos(AV_SHADOW_SUN_MIN), 1e-6);
  ASSERT_TRUE(MapCreate(u"(null)", 0, nullptr, 0));
}

TEST_F(ShadowTest, DistanceFadeAndDarkness) {
  Start(0);
  HShadow h = Make(Body(), 0);
  EnvLightValues light{};
  ASSERT_TRUE(MapGetEnvironmentValues(MAP_ENV_VALUES_CURRENT, &light));
  const float luminance = 0.212671f * light.secondaryColor[2] +
                          0.71516f * light.secondaryColor[1] + 0.072169f * light.secondaryColor[0];
  const float k = std::min(1.0f - luminance / 255.0f, 0.75f);
  struct Case {
    float distance, f;
  } cases[] = {{500, 1}, {1000, 1}, {1250, 0.5f}, {1500, 0}};
  for (const Case& c : cases) {
    bool drawn = true;
    ShadowUpdate(h, nullptr, {0, 0, 0}, 0, 0.016f, 1, c.distance, &drawn);
    EXPECT_FALSE(drawn) << "a blob is never a projected render";
    MapOverlayState state{};
    ASSERT_TRUE(MapOverlayGetState(Info(h).overlay, &state));
    const u32 channel = u32(std::lround((255.0f - k * 255.0f) * c.f));
    EXPECT_EQ(state.colour, 0xFF000000u | channel << 16 | channel << 8 | channel) << c.distance;
  }
  // A fade of one second takes the alpha down with the frames.
  ShadowSetFade(h, 1.0f);
  bool drawn = false;
  ShadowUpdate(h, nullptr, {0, 0, 0}, 0, 0.25f, 1, 100, &drawn);
  EXPECT_FLOAT_EQ(Info(h).alpha, 0.75f);
  ShadowUpdate(h, nullptr, {0, 0, 0}, 0, 1.0f, 1, 100, &drawn);
  EXPECT_EQ(Info(h).alpha, 0.0f);
  EXPECT_EQ(Info(h).rate, 0.0f) << "stops at 0";
}

TEST_F(ShadowTest, ProjectedShadowRendersIntoItsSlot) {
  Start(2);
  HModel body = Body();
  HShadow h = Make(body, 0, true);
  ASSERT_EQ(Info(h).group, 0);
  bool drawn = false;
  ShadowUpdate(h, body, {0, 0, 0}, 0, 0.016f, 1, 100, &drawn);
  EXPECT_TRUE(drawn);
  HHandle texture = MapOverlayGetLayerTexture(Info(h).overlay, 0);
  EXPECT_NE(texture, nullptr) << "the overlay shows the slot's texture";
  HandleCloseSafe(texture);
  ShadowUpdate(h, body, {0, 0, 0}, 0, 0.016f, 1, 1500, &drawn);
  EXPECT_FALSE(drawn) << "faded out by distance";
}

}  // namespace
