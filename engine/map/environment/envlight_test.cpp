// The environment's lights: the sun's direction, what setup creates, the
// per-frame update (changes only, the camera light every frame) and zones.
#include "engine/map/environment/envlight.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "engine/gr/grlight.h"
#include "engine/map/environment/envapi.h"
#include "tools/testing/qvtest.h"

namespace envlight_test {

namespace {

const float RECT[4] = {0.0f, 0.0f, 6144.0f, 6144.0f};

EnvLightValues Values() {
  EnvLightValues v{};
  const u8 secondary[4] = {255, 200, 200, 0};
  const u8 main[4] = {128, 255, 255, 0};
  std::memcpy(v.secondaryColor, secondary, 4);
  std::memcpy(v.mainColor, main, 4);
  v.secondaryIntensity = 0.7f;
  v.mainIntensity = 0.8f;
  v.elevation = 0.7853982f;
  return v;
}

void ExpectColor(const float color[3], const u8 bgr[3], float intensity) {
  for (int i = 0; i < 3; ++i)
    EXPECT_FLOAT_EQ(color[i], float(bgr[i]) / 255.0f * intensity) << i;
}

void ExpectVector(const Coord3f& v, float x, float y, float z, float tolerance) {
  EXPECT_NEAR(v.x, x, tolerance);
  EXPECT_NEAR(v.y, y, tolerance);
  EXPECT_NEAR(v.z, z, tolerance);
}

struct LightFixture {
  EnvLight light;
  EnvLightValues values = Values();
  LightFixture() { EnvLightSetup(&light, RECT, values); }
  ~LightFixture() { EnvLightDestroy(&light); }
  CGrLight* Of(HHandle handle) { return IGrLightFromHandle(handle); }
};

TEST(EnvLight, DirectionFollowsTheElevation) {
  struct Case {
    float elevation, x, z;
  };
  const Case cases[] = {{0.0f, 1.0f, 0.0f},
                        {1.5707964f, 0.0f, 1.0f},  // straight down
                        {0.7853982f, 0.7071068f, 0.7071068f}};
  for (const Case& c : cases) {
    float d[3];
    EnvLightDirection(c.elevation, d);
    EXPECT_NEAR(d[0], c.x, 1e-6f);
    EXPECT_EQ(d[1], 0.0f);
    EXPECT_NEAR(d[2], c.z, 1e-6f);
  }
}

TEST(EnvLight, SetupMakesTheSunItsWorldCopyAndTheCameraLight) {
  LightFixture f;
  CGrLight* main = f.Of(f.light.mainLight);
  CGrLight* world = f.Of(f.light.worldLight);
  CGrLight* camera = f.Of(f.light.cameraLight);
  ASSERT_TRUE(main && world && camera);
  EXPECT_EQ(main->m_zone, IGrLightZoneGetGlobal());
  EXPECT_EQ(world->m_zone, IGrLightZoneFromHandle(f.light.worldZone));
  EXPECT_EQ(camera->m_zone, IGrLightZoneFromHandle(f.light.cameraZone));
  for (CGrLight* sun : {main, world}) {
    EXPECT_EQ(sun->m_type, GR_LIGHT_DIRECTIONAL);
    ExpectColor(sun->m_color, f.values.mainColor, 0.8f);
    ExpectColor(sun->m_dualColor, f.values.secondaryColor, 0.7f);
    ExpectVector(sun->m_vector, 0.7071068f, 0.0f, 0.7071068f, 1e-6f);
  }
  const u8 white[3] = {255, 255, 255};
  ExpectColor(camera->m_color, white, 0.8f * ENV_CAMERA_LIGHT_SCALE);
  EXPECT_NE(IGrLightZoneGetGlobal()->m_partition, nullptr);
}

TEST(EnvLight, CameraLightComesFromBehindTurnedUp) {
  LightFixture f;
  struct Case {
    float view[3];
    float expected[3];
  };
  // -D turned by 60 degrees about normalise(D.y, -D.x, 0).
  const Case cases[] = {
      {{1, 0, 0}, {-0.5f, 0.0f, -0.8660254f}},
      {{0, 1, 0}, {0.0f, -0.5f, -0.8660254f}},
      {{0.6f, 0, 0.8f}, {-0.6f * 0.5f + 0.8f * 0.8660254f, 0.0f, -0.8f * 0.5f - 0.6f * 0.8660254f}},
  };
  for (const Case& c : cases) {
    EnvLightUpdate(&f.light, c.view, f.values, f.values);
    const Coord3f& d = f.Of(f.light.cameraLight)->m_vector;
    ExpectVector(d, c.expected[0], c.expected[1], c.expected[2], 1e-2f);
  }
  // Looking straight down there is no turning axis: the direction stays.
  const Coord3f before = f.Of(f.light.cameraLight)->m_vector;
  const float down[3] = {0, 0, 1};
  EnvLightUpdate(&f.light, down, f.values, f.values);
  const Coord3f after = f.Of(f.light.cameraLight)->m_vector;
  EXPECT_TRUE(std::isfinite(after.x) && std::isfinite(after.y) && std::isfinite(after.z));
  ExpectVector(after, before.x, before.y, before.z, 0.0f);
}

TEST(EnvLight, OnlyChangedValuesReachTheSun) {
  LightFixture f;
  const float view[3] = {1, 0, 0};
  CGrLight* main = f.Of(f.light.mainLight);
  CGrLight* world = f.Of(f.light.worldLight);
  // Marks the graphics core would overwrite on any colour or direction call.
  auto mark = [&] {
    for (CGrLight* sun : {main, world}) {
      sun->m_color[0] = sun->m_dualColor[0] = -1.0f;
      sun->m_vector = {-2.0f, -2.0f, -2.0f};
    }
  };
  mark();
  EnvLightUpdate(&f.light, view, f.values, f.values);
  for (CGrLight* sun : {main, world}) {
    EXPECT_EQ(sun->m_color[0], -1.0f);
    EXPECT_EQ(sun->m_dualColor[0], -1.0f);
    EXPECT_EQ(sun->m_vector.x, -2.0f);
  }

  struct Change {
    const char* what;
    void (*apply)(EnvLightValues*);
    bool color, dual, direction;
  };
  const Change changes[] = {
      {"main colour", [](EnvLightValues* v) { v->mainColor[1] = 10; }, true, false, false},
      {"main intensity", [](EnvLightValues* v) { v->mainIntensity = 0.3f; }, true, false, false},
      {"secondary colour", [](EnvLightValues* v) { v->secondaryColor[2] = 1; }, false, true, false},
      {"secondary intensity", [](EnvLightValues* v) { v->secondaryIntensity = 0.1f; }, false, true,
       false},
      {"elevation", [](EnvLightValues* v) { v->elevation = 0.0f; }, false, false, true},
  };
  for (const Change& c : changes) {
    SCOPED_TRACE(c.what);
    EnvLightValues now = f.values;
    c.apply(&now);
    mark();
    EnvLightUpdate(&f.light, view, f.values, now);
    for (CGrLight* sun : {main, world}) {
      EXPECT_EQ(sun->m_color[0] != -1.0f, c.color);
      EXPECT_EQ(sun->m_dualColor[0] != -1.0f, c.dual);
      EXPECT_EQ(sun->m_vector.x != -2.0f, c.direction);
    }
    if (c.color) {
      EXPECT_FLOAT_EQ(f.Of(f.light.cameraLight)->m_color[0],
                      now.mainIntensity * ENV_CAMERA_LIGHT_SCALE);
    }
    float d[3];
    EnvLightDirection(now.elevation, d);
    EXPECT_EQ(std::memcmp(d, f.light.direction, sizeof(d)), 0);
  }
}

TEST(EnvLight, SelectsTheThreeZones) {
  LightFixture f;
  EnvLightSelectZone(f.light, ENV_LIGHT_ZONE_CAMERA);
  EXPECT_EQ(GrLightZoneGetCurrent(), IGrLightZoneFromHandle(f.light.cameraZone));
  EnvLightSelectZone(f.light, ENV_LIGHT_ZONE_WORLD);
  EXPECT_EQ(GrLightZoneGetCurrent(), IGrLightZoneFromHandle(f.light.worldZone));
  EnvLightSelectZone(f.light, ENV_LIGHT_ZONE_GLOBAL);
  EXPECT_EQ(GrLightZoneGetCurrent(), IGrLightZoneGetGlobal());
  EXPECT_ASSERT(EnvLightSelectZone(f.light, 3), "No valid case for switch variable 'zone'");
}

TEST(EnvLight, TheEnvironmentDrivesItsLights) {
  const float rect[4] = {0.0f, 0.0f, 6144.0f, 6144.0f};
  MapEnvironment* env = EnvCreateDefault(rect);
  const float focus[3] = {100.0f, 100.0f, 0.0f};
  const float view[3] = {0.0f, 1.0f, 0.0f};
  EnvUpdate(env, 0.02f, focus, view);
  float d[3];
  EnvGetLightDirection(env, d);
  EXPECT_NEAR(d[0], 0.7071068f, 1e-6f);
  EXPECT_NEAR(d[2], 0.7071068f, 1e-6f);
  EnvSelectLightZone(env, ENV_LIGHT_ZONE_WORLD);
  EXPECT_NE(GrLightZoneGetCurrent(), IGrLightZoneGetGlobal());
  EnvSelectLightZone(env, ENV_LIGHT_ZONE_GLOBAL);
  EnvDestroy(env);
  EXPECT_EQ(IGrLightZoneGetGlobal(), nullptr);
}

}  // namespace

}  // namespace envlight_test
