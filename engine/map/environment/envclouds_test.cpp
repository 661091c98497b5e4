// Cloud layers: the disc, the opacity over the terrain, the alpha textures
// per altitude, materials by what the device takes, and the drawn layers.
#include "engine/map/environment/envclouds.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/gr/grmodel.h"
#include "engine/gr/grtest_util.h"
#include "engine/map/environment/envapi.h"
#include "engine/map/environment/envgr.h"
#include "engine/map/environment/envtest_util.h"
#include "engine/map/terrain/terrain.h"
#include "tools/testing/qvlog.h"
#include "tools/testing/qvtest.h"

namespace envclouds_test {

namespace {

const float RECT[4] = {0.0f, 0.0f, 6144.0f, 6144.0f};
const float VIEW[3] = {0.0f, 1.0f, 0.0f};

TEST(EnvCloudsGeometry, DiscOfSevenRings) {
  std::vector<EnvVertex> v(ENV_CLOUD_DISC_VERTICES);
  std::vector<u16> idx(ENV_CLOUD_DISC_INDICES);
  EnvCloudsBuildDisc(v.data(), idx.data());
  EXPECT_EQ(ENV_CLOUD_DISC_VERTICES, 169u);
  EXPECT_EQ(v[0].x, 0.0f);
  EXPECT_EQ(v[0].color, 0xFFFFFFFFu);
  // Ring 0 sits on the centre, fully opaque; ring 6 on the rim, clear.
  EXPECT_EQ(v[1].x, 0.0f);
  EXPECT_EQ(v[1].color, 0xFFFFFFFFu);
  const EnvVertex& rim = v[1 + 24 * 6];
  EXPECT_FLOAT_EQ(rim.x, ENV_CLOUD_DISC_RADIUS);
  EXPECT_EQ(rim.color, 0x00FFFFFFu);
  EXPECT_FLOAT_EQ(rim.u, 0.5f);
  EXPECT_NEAR(v[1 + 24 * 6 + 23].x, rim.x, 0.1f) << "the last step repeats the first";
  // Ring 3: t = 0.5, alpha truncate(0.75 x 255) = 191.
  EXPECT_EQ(v[1 + 24 * 3].color >> 24, 191u);
  const u16 fan[6] = {0, 1, 2, 0, 2, 3};
  for (u32 i = 0; i < 6; ++i)
    EXPECT_EQ(idx[i], fan[i]);
  EXPECT_EQ(idx[69], 0);
  EXPECT_EQ(idx[70], 24);
  EXPECT_EQ(idx[71], 1);
  const u16 band[6] = {1, 26, 2, 1, 25, 26};
  for (u32 i = 0; i < 6; ++i)
    EXPECT_EQ(idx[72 + i], band[i]);
  for (u16 i : idx)
    EXPECT_LT(i, ENV_CLOUD_DISC_VERTICES);
}

TEST(EnvCloudsGeometry, OpacityOverTheTerrain) {
  EnvCloudGroup group = EnvDefaultValues().cloud;  // altitude 1600
  group.fadeBand = 0.25f;                          // band 800, from 800 up
  struct Case {
    float ground, alpha;
  };
  for (const Case& c : {Case{-5000, 1}, Case{0, 1}, Case{800, 1}, Case{1000, 0.75f},
                        Case{1200, 0.5f}, Case{1600, 0}, Case{2500, 0}})
    EXPECT_FLOAT_EQ(EnvCloudsAlpha(group, c.ground), c.alpha) << c.ground;
}

// A circle region at (cx, 0) with its own clouds.
EnvRecord* CloudRegion(float cx, float altitude, float fadeBand, const char16_t* texture) {
  auto* r = new EnvRecord;
  r->values = EnvDefaultValues();
  r->values.x = cx, r->values.y = 0.0f;
  r->values.innerRadiusSq = 100.0f * 100.0f;
  r->values.outerRadiusSq = 1000.0f * 1000.0f;
  r->values.flags = ENV_OVERRIDE_CLOUDS;
  r->values.cloud.altitude = altitude;
  r->values.cloud.fadeBand = fadeBand;
  r->values.cloud.texture = texture;
  return r;
}

class EnvCloudsTest : public GrDeviceTest {
 protected:
  void TearDown() override {
    EnvDestroy(env);
    if (terrain)
      ITerrain::TrnDestroy(terrain);
    GrDeviceTest::TearDown();
  }
  void Make(std::initializer_list<EnvRecord*> regions, const EnvValues& global,
            std::initializer_list<EnvTag> tags = {}) {
    env = EnvTestCreate(RECT, global, regions, tags);
    ASSERT_NE(env, nullptr);
    clouds = EnvGetClouds(env);
    terrain = ITerrain::TrnCreate({RECT[0], RECT[1], RECT[2], RECT[3]}, 0);
    EnvSetTerrain(env, terrain);
  }
  void Validate(bool ok) {
    recorder.SetResult(DDI_CMD_VALIDATE_SHADER, ok ? 0 : DDI_RESULT_FAILED);
  }
  void Update(float x) {
    const float focus[3] = {x, 0.0f, 0.0f};
    EnvUpdate(env, 0.02f, focus, VIEW);
  }
  std::vector<HHandle> Render(float cameraZ) {
    TArray<HHandle> list(8);
    const float camera[3] = {10.0f, 20.0f, cameraZ};
    EnvCloudsRender(clouds, camera, &list);
    return std::vector<HHandle>(list.Ptr(), list.Ptr() + list.Count());
  }
  u32 Alpha(HHandle model) {
    u32 count = 0;
    return IGrModelGetSubmodels(IGrModelFromHandle(model), &count)[0].color >> 24;
  }
  MapEnvironment* env = nullptr;
  EnvClouds* clouds = nullptr;
  ITerrain::CTerrain* terrain = nullptr;
};

TEST_F(EnvCloudsTest, OneAlphaTexturePerAltitudeAtMostFive) {
  EnvValues global = EnvDefaultValues();
  global.cloud.texture = u"clouds/global.dds";
  global.cloud.fadeBand = 0.1f;  // altitude 1600
  QvLogCapture log;
  Make({CloudRegion(0, 1600, 0.3f, u"clouds/a.dds"),  // same altitude: shares
        CloudRegion(0, 2000, 0.0f, u"clouds/b.dds"),  // no fade band: none
        CloudRegion(0, 2100, 0.1f, nullptr),          // no texture: none
        CloudRegion(0, 2200, 0.1f, u"clouds/c.dds"), CloudRegion(0, 2300, 0.1f, u"clouds/d.dds"),
        CloudRegion(0, 2400, 0.1f, u"clouds/e.dds"), CloudRegion(0, 2500, 0.1f, u"clouds/f.dds"),
        CloudRegion(0, 2600, 0.1f, u"clouds/g.dds")},  // the sixth altitude
       global);
  const float keys[5] = {1600, 2200, 2300, 2400, 2500};
  for (u32 i = 0; i < ENV_CLOUD_ALPHA_TEXTURES; ++i) {
    EXPECT_TRUE(clouds->used[i]);
    EXPECT_EQ(clouds->keys[i], keys[i]);
    EXPECT_NE(clouds->alpha[i], nullptr);
  }
  EXPECT_EQ(log.Take(),
            std::vector<std::string>{"Maps can have a maximum of 5 cloud alpha textures."});
}

TEST_F(EnvCloudsTest, MaterialsFollowWhatTheDeviceTakes) {
  EnvValues global = EnvDefaultValues();
  global.cloud.texture = u"clouds/global.dds";
  global.cloud.fadeBand = 0.1f;
  struct Case {
    const char* what;
    bool valid;
    float fadeBand;
    bool model;
    u32 alphaStage;
  };
  const Case cases[] = {{"with an alpha texture", true, 0.1f, true, 1},
                        {"without one: two stages", true, 0.0f, true, 0},
                        {"refused: no layer", false, 0.1f, false, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Validate(c.valid);
    global.cloud.fadeBand = c.fadeBand;
    Make({}, global);
    Update(3000);
    ASSERT_EQ(clouds->layers.entries.size(), 1u);
    EXPECT_EQ(clouds->models[0] != nullptr, c.model);
    EXPECT_EQ(clouds->alphaStage[0], c.alphaStage);
    EXPECT_EQ(Render(0.0f).size(), c.model ? 1u : 0u);
    EnvDestroy(env);
    env = nullptr;
    ITerrain::TrnDestroy(terrain);
    terrain = nullptr;
  }
}

TEST_F(EnvCloudsTest, LayersFadeNearTheirAltitudeAndHangThere) {
  Validate(true);
  EnvValues global = EnvDefaultValues();
  global.cloud.texture = u"clouds/global.dds";  // altitude 1600, opacity 1
  // Halfway into the region: two layers of weight 0.5 each.
  Make({CloudRegion(0, 3000, 0.0f, u"clouds/high.dds")}, global);
  Update(std::sqrt(0.5f * (1e6f + 1e4f)));
  ASSERT_EQ(clouds->layers.entries.size(), 2u);
  EXPECT_NEAR(clouds->layers.entries[0].weight, 0.5f, 1e-3f);
  std::vector<HHandle> drawn = Render(0.0f);  // far below both
  ASSERT_EQ(drawn.size(), 2u);
  EXPECT_NEAR(float(Alpha(drawn[0])), 127.0f, 1.0f);
  const float altitude0 = EnvGetRecordValues(env, clouds->layers.entries[0].index)->cloud.altitude;
  EXPECT_FLOAT_EQ(IGrModelGetWorldTransform(IGrModelFromHandle(drawn[0]), 0)->m23, -altitude0);
  // At a layer's altitude it vanishes; the other layer still draws.
  drawn = Render(-altitude0);
  ASSERT_EQ(drawn.size(), 1u);
  EXPECT_EQ(drawn[0], clouds->models[1]);
  // 250 units away: a quarter of the opacity.
  drawn = Render(-altitude0 + 250.0f);
  EXPECT_NEAR(float(Alpha(drawn[0])), 0.25f * 0.5f * 255.0f, 1.0f);
}

TEST_F(EnvCloudsTest, ScrollFollowsTheWindAndFadeRebuilds) {
  Validate(true);
  EnvValues global = EnvDefaultValues();
  global.cloud.texture = u"clouds/global.dds";
  global.cloud.scrollSpeed = 2.0f;
  Make({}, global, {{1, -1, 0}});
  Update(3000);
  // The base wind direction starts east: u moves, v stays.
  EXPECT_FLOAT_EQ(clouds->scroll[0], 2.0f * 0.02f * 1.0f * 0.01f);
  EXPECT_EQ(clouds->scroll[1], 0.0f);
  EXPECT_EQ(clouds->signature, -1);
  EnvFade(env, 1, 1, 0.0f);  // one record: nothing copied, layers rebuilt
  EXPECT_EQ(clouds->signature, ENV_LAYERS_REBUILD);
  Update(3000);
  EXPECT_EQ(clouds->signature, -1);
  EXPECT_NE(clouds->models[0], nullptr);
}

}  // namespace

}  // namespace envclouds_test
