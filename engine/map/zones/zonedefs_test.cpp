// Zone definitions: levels and fade starts, id reuse and references, the
// cluster model list, model information from collision shapes, and the
// refusal of inconsistent columns.
#include "engine/map/zones/zonedefs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/map/zones/zonegeom.h"
#include "tools/testing/qvlog.h"

namespace {

using namespace IZones;

// Columns of a definition: one entry per layer, its models named in order.
struct DefSource {
  std::vector<u32> fadeClass;
  std::vector<float> spacing;
  std::vector<float> scale;
  std::vector<u32> layerModels;
  std::vector<std::u16string> names;
  std::vector<float> keepOut, density, probability;
  std::vector<u8> pattern;
  std::vector<u32> flags;

  ZoneDefColumns Columns() {
    const size_t n = spacing.size();
    keepOut.assign(n, 5.0f);
    density.assign(n, 1.0f);
    pattern.assign(n, 2);
    probability.assign(names.size(), 1.0f);
    flags.assign(names.size(), 0);
    ZoneDefColumns c;
    c.layerCount = static_cast<u32>(n);
    c.fadeClass = fadeClass.data();
    c.spacing = spacing.data();
    c.keepOut = keepOut.data();
    c.density = density.data();
    c.scale = scale.data();
    c.pattern = pattern.data();
    c.layerModels = layerModels.data();
    c.modelCount = static_cast<u32>(names.size());
    c.probability = probability.data();
    c.modelFlags = flags.data();
    c.names = names.data();
    return c;
  }
};

DefSource OneLayer(float spacing, u32 fadeClass, std::u16string model = u"grass.mdl") {
  return {{fadeClass}, {spacing}, {0.25f}, {1}, {model}};
}

TEST(ZoneDefs, LevelsAndFadeStarts) {
  struct Case {
    float spacing;
    u32 fadeClass;
    u32 rangeFactor;
    u32 level;
    float fadeStart;
  };
  const Case cases[] = {
      {9.5f, 0, 1, 0, 1420.0f},     // max(960, 1920 - 500)
      {9.6f, 0, 1, 1, 3916.0f},     // 9.6 is not below 9.6
      {19.2f, 0, 1, 2, 6796.0f},    // max(3648, 7296 - 500)
      {20.0f, 2, 1, 2, 5296.0f},
      {10.0f, 2, 1, 1, 2416.0f},    // max(2208, 4416 - 2000)
      {10.0f, 7, 1, 1, 3416.0f},    // classes past 2 behave like class 1
      {76.7f, 1, 1, 3, 11288.0f},
      {76.8f, 0, 1, 4, 14860.0f},
      {200.0f, 0, 1, 4, 14860.0f},
      {5.0f, 0, 2, 0, 7180.0f},     // level 0 at range factor 2: 7680 - 500
      {5.0f, 2, 0, 0, 960.0f},      // factor 0 acts as 1; max(960, 1920 - 2000)
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "spacing " << c.spacing << " class " << c.fadeClass
                                    << " factor " << c.rangeFactor);
    CZoneDefs defs;
    defs.SetRangeFactor(c.rangeFactor);
    DefSource src = OneLayer(c.spacing, c.fadeClass);
    ZoneDef* def = defs.Create(0, src.Columns());
    ASSERT_NE(def, nullptr);
    EXPECT_EQ(def->layers[0].level, c.level);
    EXPECT_EQ(ZoneLevelOfSpacing(c.spacing), c.level);
    EXPECT_EQ(def->layers[0].fadeStart, c.fadeStart);
  }
}

TEST(ZoneDefs, LayersTakeTheirModelsInOrder) {
  CZoneDefs defs;
  DefSource src = {{0, 1, 2}, {5, 30, 100}, {0, 0.5f, 0.1f}, {2, 0, 3},
                   {u"a", u"b", u"c", u"d", u"e"}};
  ZoneDef* def = defs.Create(4, src.Columns());
  ASSERT_NE(def, nullptr);
  EXPECT_EQ(def->id, 4u);
  EXPECT_EQ(defs.Get(4), def);
  ASSERT_EQ(def->layers.size(), 3u);
  EXPECT_EQ(def->layers[0].firstModel, 0u);
  EXPECT_EQ(def->layers[1].modelCount, 0u);
  EXPECT_EQ(def->layers[2].firstModel, 2u);
  EXPECT_EQ(def->modelNames[def->layers[2].firstModel + 2], u"e");
  EXPECT_EQ(def->layers[1].scale, 0.5f);
  EXPECT_EQ(def->layers[2].pattern, 2u);
  EXPECT_EQ(def->modelInfos, std::vector<ModelInfo*>(5, nullptr));
  EXPECT_EQ(defs.Get(0), nullptr);
  EXPECT_EQ(defs.Get(5), nullptr);
  EXPECT_EQ(defs.Get(1000), nullptr);
}

TEST(ZoneDefs, IdsAreReusedLastFreedFirst) {
  CZoneDefs defs;
  std::vector<ZoneDef*> made;
  for (int i = 0; i < 5; ++i) {
    DefSource src = OneLayer(5, 0);
    made.push_back(defs.Create(0, src.Columns()));
    ASSERT_NE(made.back(), nullptr);
    EXPECT_EQ(made.back()->id, static_cast<u32>(i + 1));
    CZoneDefs::AddRef(made.back());
  }
  CZoneDefs::Release(made[2]);  // id 3
  defs.ReleaseUnused();
  CZoneDefs::Release(made[4]);  // id 5
  defs.ReleaseUnused();
  EXPECT_EQ(defs.Get(3), nullptr);
  EXPECT_EQ(defs.Get(5), nullptr);
  std::vector<u32> ids;
  for (int i = 0; i < 3; ++i) {
    DefSource src = OneLayer(5, 0);
    ZoneDef* def = defs.Create(0, src.Columns());
    ASSERT_NE(def, nullptr);
    ids.push_back(def->id);
  }
  EXPECT_EQ(ids, (std::vector<u32>{5, 3, 6}));
  for (u32 id : {1u, 2u, 4u})
    CZoneDefs::Release(defs.Get(id));
}

TEST(ZoneDefs, ZonesHoldReferencesUntilCleared) {
  CZoneDefs defs;
  const float rect[4] = {-6144, -6144, 6144, 6144};
  CZoneSet set(rect);
  DefSource a = OneLayer(5, 0, u"A.mdl"), b = OneLayer(5, 0, u"b.mdl");
  ZoneDef* da = defs.Create(0, a.Columns());
  ZoneDef* db = defs.Create(0, b.Columns());
  ASSERT_TRUE(da && db);
  const float tri[6] = {0, 0, 0, 100, 100, 0};
  ASSERT_NE(set.AddZone(&defs, 1, 3, tri, 0, 0, ZONE_BUILD_COVERAGE, nullptr), nullptr);
  ASSERT_NE(set.AddZone(&defs, 1, 3, tri, 0, 0, ZONE_BUILD_COVERAGE, nullptr), nullptr);
  EXPECT_EQ(da->refCount, 2u);
  EXPECT_EQ(defs.CollectClusterModels(true), std::vector<std::u16string>{u"A.mdl"});
  EXPECT_EQ(defs.CollectClusterModels(false), (std::vector<std::u16string>{u"A.mdl", u"b.mdl"}));
  defs.ReleaseUnused();  // the unreferenced one goes
  EXPECT_EQ(defs.Get(2), nullptr);
  EXPECT_EQ(defs.Get(1), da);
  set.ClearZones(&defs);
  EXPECT_TRUE(set.Zones().empty());
  EXPECT_EQ(defs.Get(1), nullptr);
}

TEST(ZoneDefs, ClusterModelListKeepsFirstOccurrence) {
  CZoneDefs defs;
  DefSource src = {{0, 0}, {5, 50}, {0, 0}, {3, 1}, {u"x.mdl", u"Y.mdl", u"X.MDL", u"z.mdl"}};
  ZoneDef* def = defs.Create(0, src.Columns());
  ASSERT_NE(def, nullptr);
  CZoneDefs::AddRef(def);
  // z.mdl belongs to a level-3 layer: not a cluster model.
  EXPECT_EQ(defs.CollectClusterModels(true), (std::vector<std::u16string>{u"x.mdl", u"Y.mdl"}));
  CZoneDefs::Release(def);

  CZoneModels models;
  const std::u16string names[4] = {u"a.mdl", u"b.mdl", u"A.MDL", u"c.mdl"};
  const u32 sizes[4][2] = {{64, 32}, {128, 128}, {8, 8}, {256, 64}};
  models.SetClusterModels(4, names, sizes);
  ASSERT_EQ(models.ClusterModelCount(), 3u);
  EXPECT_EQ(models.FindClusterModel(u"A.mdl")->number, 1u);
  EXPECT_EQ(models.FindClusterModel(u"A.mdl")->textureWidth, 64u);
  EXPECT_EQ(models.FindClusterModel(u"c.MDL")->number, 3u);
  EXPECT_EQ(models.FindClusterModel(u"d.mdl"), nullptr);
  u32 out[2][2];
  const std::u16string asked[2] = {u"C.mdl", u"b.mdl"};
  EXPECT_TRUE(models.GetTextureSizes(2, asked, out));
  EXPECT_EQ(out[0][0], 256u);
  EXPECT_EQ(out[1][1], 128u);
  const std::u16string missing[1] = {u"q.mdl"};
  EXPECT_FALSE(models.GetTextureSizes(1, missing, out));
  // A new list replaces the old one and numbers from 1 again.
  models.SetClusterModels(1, &names[3], &sizes[3]);
  EXPECT_EQ(models.FindClusterModel(u"c.mdl")->number, 1u);
  EXPECT_EQ(models.FindClusterModel(u"a.mdl"), nullptr);
}

TEST(ZoneDefs, ModelInformationFromCollisionShapes) {
  struct Case {
    std::vector<ZoneCollisionShape> shapes;
    u32 flags;
    float radius, collisionRadius, fade;
    u32 noSeeThrough;
  };
  const Case cases[] = {
      {{}, 0, 0, 0, 3000.0f, 0},
      {{{0, 40, 100}}, 0, 100, 0, 3000.0f, 0},  // 678.8 raised to 3000
      {{{0, 2000, 10}}, 0x40, 10, 0, 16000.0f, 1},
      {{{0, 300, 10}}, 0xBF, 10, 0, 4072.5793f, 0},  // 600 x 5.2083335 / 0.767327
      {{{1, 12, 30}, {0, 40, 100}}, 0, 30, 12, 3000.0f, 0},  // radius already set
      {{{0, 40, 100}, {1, 12, 30}, {5, 1, 1}}, 0, 30, 12, 3000.0f, 0},
  };
  for (const Case& c : cases) {
    ModelInfo info;
    ZoneModelInfoApply(&info, c.flags, c.shapes.data(), static_cast<u32>(c.shapes.size()));
    EXPECT_EQ(info.radius, c.radius);
    EXPECT_EQ(info.collisionRadius, c.collisionRadius);
    EXPECT_FLOAT_EQ(info.fadeDistance, c.fade);
    EXPECT_EQ(info.noSeeThrough, c.noSeeThrough);
  }
  CZoneModels models;
  ModelInfo* info = models.GetModelInfo(u"Tree.mdl");
  EXPECT_EQ(models.GetModelInfo(u"TREE.MDL"), info);
  EXPECT_EQ(info->fadeDistance, 3000.0f);
}

TEST(ZoneDefs, InconsistentColumnsAreRefused) {
  struct Case {
    DefSource src;
    u32 id;
    const char* line;
  };
  DefSource overrun = OneLayer(5, 0);
  overrun.layerModels = {2};
  Case cases[] = {
      {{{0}, {5}, {0.6f}, {1}, {u"a"}}, 0, "Zones: Zone id #0 has a layer scale outside 0 to 0.5"},
      {{{0}, {5}, {-0.1f}, {1}, {u"a"}}, 9, "Zones: Zone id #9 has a layer scale outside 0 to 0.5"},
      {overrun, 0, "Zones: Zone id #0 names 1 models, its layers 2"},
      {OneLayer(5, 0), 1, "Zones: Zone id #1 is defined twice"},
      {OneLayer(5, 0), 0xFFFFFFFFu, "Zones: Zone id #4294967295 is out of range"},
  };
  CZoneDefs defs;
  DefSource first = OneLayer(5, 0);
  ASSERT_NE(defs.Create(1, first.Columns()), nullptr);
  for (Case& c : cases) {
    QvLogCapture log;
    EXPECT_EQ(defs.Create(c.id, c.src.Columns()), nullptr) << c.line;
    EXPECT_EQ(log.Take(), std::vector<std::string>{c.line});
  }
  EXPECT_EQ(defs.SlotCount(), 2u);
  // No models at all: logged, kept.
  QvLogCapture log;
  DefSource empty = {{0}, {5}, {0}, {0}, {}};
  ZoneDef* def = defs.Create(0, empty.Columns());
  ASSERT_NE(def, nullptr);
  EXPECT_EQ(log.Take(), std::vector<std::string>{"Zones: Zone id #0 has zero models"});
}

}  // namespace
