// Fireworks: the particles' fade, the launchers and the effect limit, the
// light's single owner, the sprites' bounds per row, and the night look
// that start gives the environment and stop takes back.
#include "engine/map/environment/envfireworks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "base/rtl/time.h"
#include "engine/gr/grgeom.h"
#include "engine/gr/grlight.h"
#include "engine/map/environment/envapi.h"
#include "engine/map/environment/envtest_util.h"
#include "tools/testing/qvtest.h"

namespace envfireworks_test {

namespace {

const float FOCUS[3] = {0.0f, 0.0f, 0.0f};
const float VIEW[3] = {0.0f, 1.0f, 0.0f};
const char16_t* const NO_TEXTURES[4] = {nullptr, nullptr, nullptr, nullptr};

TEST(EnvFireworksFade, FadeInHoldAndFadeOut) {
  struct Case {
    float t, fadeIn, hold, expected;
  };
  const Case cases[] = {
      {0.0f, 0.0f, 0.0f, 1.0f},  // no fade-in, no hold: fully visible at once
      {0.5f, 0.0f, 0.0f, 0.5f},  // ... fading linearly
      {1.0f, 0.0f, 0.0f, 0.0f},  // ... to nothing at the end
      {0.05f, 0.1f, 0.0f, 0.5f},
      {0.1f, 0.1f, 0.4f, 1.0f},
      {0.49f, 0.1f, 0.4f, 1.0f},
      {0.75f, 0.1f, 0.4f, 0.5f},
      {1.0f, 0.1f, 0.4f, 0.0f},
      {1.0f, 0.5f, 0.5f, 0.0f},  // fade-in and hold fill the life: no division by zero
  };
  for (const Case& c : cases)
    EXPECT_NEAR(EnvFireworksFade(c.t, c.fadeIn, c.hold), c.expected, 1e-6f)
        << c.t << " " << c.fadeIn << " " << c.hold;
}

struct Display {
  EnvFireworks* fw = EnvFireworksCreate(NO_TEXTURES, nullptr, 0);
  ~Display() { EnvFireworksDestroy(fw); }
  void Quiet() {
    for (float& t : fw->timers)
      t = 1e9f;
  }
  void Update(float dt) { EnvFireworksUpdate(fw, dt, FOCUS, VIEW); }
};

TEST(EnvFireworks, TheFirstUpdateFiresEveryLauncher) {
  RandomSeed(7, 11);
  Display d;
  d.Update(0.01f);
  // The flash ends at once after its particle; the two shells fly on.
  EXPECT_EQ(d.fw->effects.size(), 2u);
  EXPECT_EQ(EnvFireworksLiveEffects(), 2u);
  ASSERT_EQ(d.fw->rows[0].size(), 1u);
  EXPECT_EQ(d.fw->rows[0][0].lightOwner, 1u);
  EXPECT_EQ(d.fw->lightOwned, 1u);
  // The flash sits over the horizon circle on the half with negative y,
  // pi/16 to 2pi/5 up.
  const float* at = d.fw->rows[0][0].position;
  EXPECT_NEAR(std::sqrt(at[0] * at[0] + at[1] * at[1]), ENV_FIREWORKS_RADIUS, 1.0f);
  EXPECT_LE(at[1], 0.0f);
  EXPECT_LE(-at[2], 13349.0f);
  EXPECT_GE(-at[2], 2738.0f);
  for (float t : d.fw->timers)
    EXPECT_GE(t, 0.0f);
}

// An effect that never ends, to fill the display.
class CForever final : public CEnvFireworksEffect {
 public:
  bool Update(EnvFireworks*, float) override { return true; }
};

TEST(EnvFireworks, NeverMoreThanNineteenEffects) {
  RandomSeed(3, 5);
  Display d;
  for (u32 i = 0; i < 17; ++i)
    d.fw->effects.emplace_back(new CForever);
  // All three launchers are due: the flash makes 18, the ring shell 19; the
  // sphere shell would make 20 and is discarded, its launcher rearmed.
  d.Update(0.01f);
  EXPECT_EQ(d.fw->effects.size(), 18u) << "17 + the ring shell; the flash has ended";
  EXPECT_EQ(EnvFireworksLiveEffects(), 18u);
  EXPECT_GE(d.fw->timers[2], 0.0f);
  for (u32 frame = 0; frame < 200; ++frame)
    d.Update(0.01f);
  EXPECT_LT(d.fw->effects.size(), ENV_FIREWORKS_MAX_EFFECTS);
  EXPECT_TRUE(d.fw->rows[3].empty());
}

TEST(EnvFireworks, ALongDisplayKeepsOneLightOwnerAndBursts) {
  RandomSeed(7, 9);
  Display d;
  u32 trails = 0, bursts = 0;
  for (u32 frame = 0; frame < 600; ++frame) {
    d.Update(0.01f);
    ASSERT_EQ(EnvFireworksLiveEffects(), d.fw->effects.size());
    u32 owners = 0;
    for (const auto& row : d.fw->rows)
      for (const EnvFireworksParticle& p : row)
        owners += p.lightOwner;
    ASSERT_LE(owners, 1u) << "one particle drives the light at a time";
    ASSERT_EQ(owners, d.fw->lightOwned);
    trails = std::max(trails, u32(d.fw->rows[2].size()));
    bursts = std::max(bursts, u32(d.fw->rows[1].size()));
  }
  EXPECT_GT(trails, 0u);
  EXPECT_GE(bursts, 100u) << "a sphere burst of 100 particles";
  EnvFireworksDestroy(d.fw);
  d.fw = nullptr;
  EXPECT_EQ(EnvFireworksLiveEffects(), 0u);
}

EnvFireworksParticle Still(float x, float y, float z, float lifetime, float size) {
  EnvFireworksParticle p{};
  p.position[0] = x, p.position[1] = y, p.position[2] = z;
  p.lifetime = lifetime;
  p.startSize = p.endSize = size;
  p.color = 0xFF204080u;
  return p;
}

TEST(EnvFireworks, TheLightGoesDarkWhenItsOwnerExpires) {
  Display d;
  d.Quiet();
  EnvFireworksAddParticle(d.fw, 0, Still(0, -1000, -1000, 0.5f, 10), true);
  EnvFireworksAddParticle(d.fw, 1, Still(0, -900, -1000, 2.0f, 10), true);
  EXPECT_EQ(d.fw->rows[0][0].lightOwner, 1u);
  EXPECT_EQ(d.fw->rows[1][0].lightOwner, 0u) << "the light is taken";
  d.Update(0.1f);
  CGrLight* light = IGrLightFromHandle(d.fw->light);
  EXPECT_GT(light->m_color[2], 0.0f) << "lit in the owner's colour";
  EXPECT_NEAR(light->m_vector.y, 0.7071f, 1e-2f) << "shining from the owner towards the viewer";
  d.Update(0.5f);
  EXPECT_TRUE(d.fw->rows[0].empty());
  EXPECT_EQ(d.fw->lightOwned, 0u);
  EXPECT_EQ(light->m_color[0] + light->m_color[1] + light->m_color[2], 0.0f);
  EnvFireworksAddParticle(d.fw, 0, Still(0, -1000, -1000, 0.5f, 10), true);
  EXPECT_EQ(d.fw->rows[0][0].lightOwner, 1u) << "the next one that wants it takes it";
}

TEST(EnvFireworks, EachRowIsBoundByItsOwnSprites) {
  Display d;
  d.Quiet();
  EnvFireworksAddParticle(d.fw, 1, Still(100, 200, -300, 5.0f, 10), false);
  EnvFireworksAddParticle(d.fw, 2, Still(-5000, -6000, -7000, 5.0f, 20), false);
  d.Update(0.01f);
  // Looking north the sprites span x and z.
  const GrBound& b1 = IGrDynasetGetGeometry(d.fw->dynasets[1])->m_bound;
  EXPECT_NEAR(b1.centre.x, 100.0f, 1e-3f);
  EXPECT_NEAR(b1.centre.y, 200.0f, 1e-3f);
  EXPECT_NEAR(b1.centre.z, -300.0f, 1e-3f);
  // (Bounds use the fast square root.)
  EXPECT_NEAR(b1.m_boxExtent.x, 5.0f, 0.05f);
  EXPECT_NEAR(b1.m_boxExtent.y, 0.0f, 0.05f);
  EXPECT_NEAR(b1.m_boxExtent.z, 5.0f, 0.05f);
  const GrBound& b2 = IGrDynasetGetGeometry(d.fw->dynasets[2])->m_bound;
  EXPECT_NEAR(b2.centre.x, -5000.0f, 1e-3f);
  EXPECT_NEAR(b2.m_boxExtent.x, 10.0f, 0.1f);
  EXPECT_EQ(IGrDynasetGetGeometry(d.fw->dynasets[1])->GetIndexCount(), 6u);
  EXPECT_EQ(IGrDynasetGetGeometry(d.fw->dynasets[0])->GetIndexCount(), 0u);
}

TEST(EnvFireworks, StartGivesTheNightLookAndStopTakesItBack) {
  const float rect[4] = {0.0f, 0.0f, 6144.0f, 6144.0f};
  EnvValues global = EnvDefaultValues();
  global.sky.textures[1] = u"sky/scroll.tga";
  global.sky.textures[2] = u"sky/inner.tga";
  global.sky.sunSize = 0.25f;
  MapEnvironment* env = EnvTestCreate(rect, global, {});
  const EnvValues before = EnvGetGlobalValues(env);
  EnvFireworksStart(env, NO_TEXTURES, nullptr, nullptr, 1);
  ASSERT_TRUE(EnvFireworksRunning(env));
  const EnvValues& night = EnvGetGlobalValues(env);
  EXPECT_FLOAT_EQ(night.bloom.amount, 0.6f);
  EXPECT_EQ(night.fog.color[0] | night.fog.color[1] | night.fog.color[2], 0);
  EXPECT_EQ(night.light.mainColor[0], 255);
  EXPECT_EQ(night.light.mainColor[2], 118);
  EXPECT_FLOAT_EQ(night.light.mainIntensity, 0.896094f);
  EXPECT_EQ(night.light.secondaryColor[0], 118);
  EXPECT_FLOAT_EQ(night.sky.hazeDistance, 1.0f);
  EXPECT_EQ(night.sky.sunSize, 0.0f);
  EXPECT_EQ(night.sky.textures[1], nullptr);
  EXPECT_EQ(night.sky.textures[2], nullptr);
  EXPECT_EQ(EnvNameRefCount(u"sky/scroll.tga"), 1u) << "held by the saved copy";
  EnvFireworksStart(env, NO_TEXTURES, nullptr, nullptr, 0);  // ignored
  EnvUpdate(env, 0.02f, FOCUS, VIEW);
  EXPECT_EQ(EnvGetCurrentValues(env).bloom.amount, 0.6f);
  EnvFireworksStop(env);
  EXPECT_FALSE(EnvFireworksRunning(env));
  const EnvValues& after = EnvGetGlobalValues(env);
  EXPECT_EQ(after.sky.textures[1], before.sky.textures[1]);
  EXPECT_EQ(after.sky.textures[2], before.sky.textures[2]);
  EXPECT_EQ(after.sky.sunSize, 0.25f);
  EXPECT_EQ(std::memcmp(&after.light, &before.light, sizeof(after.light)), 0);
  EXPECT_EQ(after.bloom.amount, before.bloom.amount);
  EXPECT_EQ(EnvNameRefCount(u"sky/scroll.tga"), 1u);
  EnvFireworksStop(env);  // not running: only the sky is invalidated
  // Destroying a running display restores first and leaks no name.
  EnvFireworksStart(env, NO_TEXTURES, nullptr, nullptr, 0);
  EnvDestroy(env);
  EXPECT_EQ(EnvNameRefCount(u"sky/scroll.tga"), 0u);
  EXPECT_EQ(EnvNameRefCount(u"sky/inner.tga"), 0u);
}

}  // namespace

}  // namespace envfireworks_test
