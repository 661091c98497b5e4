// Environment blending: weights of circles and polygons, the blend at the
// focus point, tags, fades, fog scale and the interned names.
#include "engine/map/environment/envapi.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "engine/map/environment/envtest_util.h"
#include "engine/model/mdlworld.h"
#include "tools/testing/qvlog.h"
#include "tools/testing/qvtest.h"

namespace {

const float RECT[4] = {-6144.0f, -6144.0f, 6144.0f, 6144.0f};
const float DOWN[3] = {0.0f, 0.0f, 1.0f};

// A circle region around (cx, cy) with its own fog and light.
EnvRecord* Circle(float cx, float cy, float inner, float outer, u32 flags) {
  auto* r = new EnvRecord;
  r->values = EnvDefaultValues();
  r->values.x = cx, r->values.y = cy;
  r->values.innerRadiusSq = inner * inner;
  r->values.outerRadiusSq = outer * outer;
  r->values.flags = flags;
  r->values.fog = {{0, 64, 200, 0}, 1000.0f, 3000.0f, -500.0f, -200.0f};
  r->values.light.mainIntensity = 0.2f;
  r->values.wind = {1.0f, 0.5f, 0.0f, 400.0f};
  return r;
}

struct EnvFixture {
  MapEnvironment* env;
  explicit EnvFixture(std::initializer_list<EnvRecord*> regions,
                      std::initializer_list<EnvTag> tags = {}) {
    env = EnvTestCreate(RECT, EnvDefaultValues(), regions, tags);
  }
  ~EnvFixture() { EnvDestroy(env); }
  const EnvValues& At(float x, float y) {
    const float focus[3] = {x, y, 0.0f};
    EnvUpdate(env, 0.02f, focus, DOWN);
    return EnvGetCurrentValues(env);
  }
};

TEST(EnvWeight, CirclesAndPolygons) {
  EnvRecord circle;
  circle.values = EnvDefaultValues();
  circle.values.x = 100.0f, circle.values.y = 0.0f;
  circle.values.innerRadiusSq = 100.0f, circle.values.outerRadiusSq = 400.0f;
  EnvRecord square;
  square.values = EnvDefaultValues();
  square.values.innerRadiusSq = 25.0f;  // a border 5 wide
  for (float p : {0.0f, 0.0f, 100.0f, 0.0f, 100.0f, 100.0f, 0.0f, 100.0f})
    square.polygon.Push(p);
  EnvRecord hard;
  hard.values = square.values;
  hard.values.innerRadiusSq = 0.0f;
  hard.polygon.AppendRun(square.polygon.Ptr(), square.polygon.Count());
  struct Case {
    const EnvRecord* region;
    float x, y;
    bool inside;
    float weight;
  } cases[] = {
      {&circle, 100.0f, 0.0f, true, 1.0f},
      {&circle, 100.0f + std::sqrt(250.0f), 0.0f, true, 0.5f},  // halfway in squared distance
      {&circle, 120.0f, 0.0f, true, 0.0f},                       // on the outer circle
      {&circle, 121.0f, 0.0f, false, 0.0f},
      {&square, 50.0f, 50.0f, true, 1.0f},
      {&square, 50.0f, 2.5f, true, 0.25f},  // half the border: a quarter of its square
      {&square, 50.0f, 97.5f, true, 0.25f},  // the closing edge counts too
      {&square, 150.0f, 50.0f, false, 0.0f},
      {&hard, 50.0f, 0.5f, true, 1.0f},
  };
  for (const Case& c : cases) {
    float w = -1.0f;
    EXPECT_EQ(EnvRegionWeight(*c.region, c.x, c.y, &w), c.inside) << c.x << "," << c.y;
    if (c.inside) {
      EXPECT_NEAR(w, c.weight, 1e-4f) << c.x << "," << c.y;
    }
  }
}

TEST(EnvBlend, OutsideEveryRegionIsGlobal) {
  EnvFixture f({Circle(1000.0f, 1000.0f, 100.0f, 200.0f, ENV_OVERRIDE_ALL)});
  const EnvValues& v = f.At(-3000.0f, -3000.0f);
  const EnvValues& g = EnvDefaultValues();
  EXPECT_EQ(0, std::memcmp(&v.fog, &g.fog, sizeof(g.fog)));
  EXPECT_EQ(0, std::memcmp(&v.light, &g.light, sizeof(g.light)));
  EXPECT_EQ(0, std::memcmp(&v.water, &g.water, sizeof(g.water)));
  EXPECT_EQ(v.cloud.altitude, g.cloud.altitude);
}

TEST(EnvBlend, FullDepthTakesOverriddenGroupsOnly) {
  EnvFixture f({Circle(1000.0f, 1000.0f, 100.0f, 200.0f, ENV_OVERRIDE_FOG)});
  const EnvValues& v = f.At(1000.0f, 1000.0f);
  EXPECT_EQ(v.fog.fogStart, 1000.0f);
  EXPECT_EQ(v.fog.color[2], 200);
  EXPECT_EQ(v.light.mainIntensity, EnvDefaultValues().light.mainIntensity);
  EXPECT_EQ(v.wind.speed, 0.0f);
}

TEST(EnvBlend, HalfwayIsHalfRegionHalfGlobal) {
  EnvFixture f({Circle(0.0f, 0.0f, 100.0f, 200.0f, ENV_OVERRIDE_ALL)});
  // Squared distance halfway between 100^2 and 200^2.
  const EnvValues& v = f.At(std::sqrt(25000.0f), 0.0f);
  EXPECT_NEAR(v.fog.fogStart, (1000.0f + 5000.0f) / 2, 0.5f);
  EXPECT_NEAR(v.fog.fogEnd, (3000.0f + 15000.0f) / 2, 1.0f);
  EXPECT_NEAR(v.light.mainIntensity, (0.2f + 0.8f) / 2, 1e-4f);
  EXPECT_EQ(v.fog.color[2], 148);  // red: (200 + 96) / 2
}

TEST(EnvBlend, OverlappingFullDepthRegionsAverage) {
  EnvRecord* a = Circle(0.0f, 0.0f, 300.0f, 400.0f, ENV_OVERRIDE_FOG);
  EnvRecord* b = Circle(50.0f, 0.0f, 300.0f, 400.0f, ENV_OVERRIDE_FOG);
  b->values.fog.fogStart = 2000.0f;
  EnvFixture f({a, b});
  EXPECT_NEAR(f.At(25.0f, 0.0f).fog.fogStart, 1500.0f, 1e-3f);
}

TEST(EnvBlend, InactiveTagNeverContributes) {
  EnvFixture f({Circle(0.0f, 0.0f, 100.0f, 200.0f, ENV_OVERRIDE_ALL)},
               {{7, 0, ENV_TAG_INACTIVE}});
  EXPECT_EQ(f.At(0.0f, 0.0f).fog.fogStart, 5000.0f);
}

TEST(EnvBlend, WindFollowsTheBlendedSettings) {
  EnvFixture f({Circle(0.0f, 0.0f, 100.0f, 200.0f, ENV_OVERRIDE_WIND)});
  f.At(0.0f, 0.0f);
  float wind[3];
  EnvGetWindVector(f.env, wind);
  const float len = std::sqrt(wind[0] * wind[0] + wind[1] * wind[1] + wind[2] * wind[2]);
  EXPECT_NEAR(len, 400.0f, 1e-2f);
  EXPECT_NEAR(wind[0] / len, std::cos(1.0f) * std::cos(0.5f), 1e-4f);
  EXPECT_FLOAT_EQ(EnvGetWindStrength(f.env), 0.5f);
  // The models' clouds and cloths feel the same wind.
  const Coord3f felt = ModelGetReferencePoint();
  EXPECT_EQ(felt.x, wind[0]);
  EXPECT_EQ(felt.y, wind[1]);
  EXPECT_EQ(felt.z, wind[2]);
  ModelSetReferencePoint({0.0f, 0.0f, 0.0f});
}

TEST(EnvFade, CopiesGroupsAndKeepsTheShape) {
  struct Case {
    u32 from, to;
    float globalFog, regionFog;
    bool logged;
  } cases[] = {
      {99, 2, 1234.0f, 1000.0f, false},  // missing from tag: envGlobal changes
      {1, 2, 5000.0f, 1234.0f, false},   // region 0 takes region 1's settings
      {1, 1, 5000.0f, 1000.0f, false},   // same record: nothing copied
      {1, 98, 5000.0f, 1000.0f, true},   // missing to tag: logged, nothing changes
  };
  for (const Case& c : cases) {
    EnvRecord* source = Circle(3000.0f, 3000.0f, 10.0f, 20.0f, ENV_OVERRIDE_FOG);
    source->values.fog.fogStart = 1234.0f;
    EnvFixture f({Circle(0.0f, 0.0f, 100.0f, 200.0f, ENV_OVERRIDE_FOG), source},
                 {{1, 0, 0}, {2, 1, ENV_TAG_INACTIVE}});
    QvLogCapture log;
    EnvFade(f.env, c.from, c.to, 30.0f);
    const std::vector<std::string> lines = log.Take();
    const std::vector<std::string> expected =
        c.logged ? std::vector<std::string>{"EnvFade() could not find tagged environment 98"}
                 : std::vector<std::string>{};
    EXPECT_EQ(lines, expected);
    EXPECT_EQ(EnvGetGlobalValues(f.env).fog.fogStart, c.globalFog);
    EXPECT_EQ(EnvGetGlobalValues(f.env).flags, ENV_OVERRIDE_ALL);
    // The time never delays the change.
    EXPECT_EQ(f.At(0.0f, 0.0f).fog.fogStart, c.regionFog);
    EXPECT_EQ(EnvLayersNeedRebuild(f.env), !c.logged);
  }
}

TEST(EnvFogScale, ClampAndPropViewDistance) {
  struct Case {
    float scale, expectScale, viewDistance;
  } cases[] = {{0.0f, 0.1f, 1500.0f}, {1.0f, 1.0f, 15000.0f}, {1.55f, 1.55f, 30750.0f}};
  for (const Case& c : cases) {
    EnvSetFogScale(c.scale);
    EXPECT_FLOAT_EQ(EnvGetFogScale(), c.expectScale);
    EnvFixture f({});
    f.At(0.0f, 0.0f);
    EXPECT_FLOAT_EQ(EnvGetPropViewDistance(f.env), c.viewDistance);
  }
  EnvSetFogScale(1.0f);
}

TEST(EnvNames, InternedWithoutCaseAndReleasedWithTheirOwners) {
  const char16_t* a = EnvNameIntern(u"sky/Dome.tex");
  const char16_t* b = EnvNameIntern(u"SKY/dome.TEX");
  EXPECT_EQ(a, b);
  EXPECT_EQ(EnvNameRefCount(a), 2u);
  EXPECT_EQ(EnvNameIntern(u""), nullptr);
  EnvNameRelease(b);
  {
    EnvValues global = EnvDefaultValues();
    global.sky.textures[0] = a;
    global.water.patternFile = a;
    TArray<EnvRecord*> none(1);
    MapEnvironment* env = EnvCreate(RECT, global, &none, TArray<EnvTag>(1));
    EXPECT_EQ(EnvNameRefCount(a), 3u);
    EnvDestroy(env);
  }
  EXPECT_EQ(EnvNameRefCount(a), 1u);
  EnvNameRelease(a);
  EXPECT_EQ(EnvNameRefCount(u"sky/dome.tex"), 0u);
  EXPECT_ASSERT(EnvNameRelease(u"never/interned"), "obj");
}

}  // namespace

namespace {

// A map rectangle from a damaged file never reaches the region grid: without
// regions the environment still works, with regions it is refused.
TEST(EnvRect, DamagedRectanglesRefusedWithALogLine) {
  const float nan = std::nanf("");
  const float bad[][4] = {
      {0.0f, 0.0f, -100.0f, 100.0f},  // turned inside out
      {nan, 0.0f, 100.0f, 100.0f},
      {0.0f, 0.0f, 1e9f, 100.0f},  // far more cells than the grid holds
  };
  for (const auto& rect : bad) {
    QvLogCapture log;
    MapEnvironment* plain = EnvCreateDefault(rect);
    ASSERT_TRUE(plain);
    const float focus[3] = {10.0f, 10.0f, 0.0f};
    EnvUpdate(plain, 0.02f, focus, DOWN);
    EXPECT_EQ(EnvGetCurrentValues(plain).fog.fogStart, 5000.0f);
    EnvDestroy(plain);
    TArray<EnvRecord*> regions(1);
    EnvRecord* region = Circle(0.0f, 0.0f, 10.0f, 20.0f, ENV_OVERRIDE_ALL);
    regions.Push(region);
    EXPECT_EQ(EnvCreate(rect, EnvDefaultValues(), &regions, TArray<EnvTag>(1)), nullptr);
    delete region;
    const std::vector<std::string> lines = log.Take();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("gives no region grid"), std::string::npos) << lines[0];
  }
}

}  // namespace
