// The Environment chunk: written by the map writer, read directly and
// through the map pipeline; damaged chunks refused.
#include "engine/map/environment/envimport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/map/environment/envapi.h"
#include "engine/map/mapint.h"
#include "engine/map/maptest_util.h"
#include "engine/map/services/msprogress.h"
#include "engine/map/zones/znint.h"
#include "tools/mapwrite/envwrite.h"

namespace envimport_test {

namespace {

using namespace MapTest;

const float RECT[4] = {-3072.0f, -3072.0f, 6144.0f, 3072.0f};
constexpr u32 FILE_ID = 0x10;

// Names one after another, each with its terminator, and an empty one.
std::u16string NameList(const std::vector<std::u16string>& names) {
  std::u16string list;
  for (const auto& n : names)
    list += n + u'\0';
  return list + u'\0';
}

MapEnvironment* Import(const MapWriteEnvValues& v, const std::vector<std::u16string>& names = {}) {
  const MapBytes bytes = MapWriteEnvironment(v);
  const std::u16string list = NameList(names);
  return EnvLoad(RECT, u32(bytes.size()), bytes.data(), names.empty() ? nullptr : list.c_str());
}

// A chunk with a second row in the fog, water and wind tables and one
// region that overrides them.
MapWriteEnvValues TwoRows() {
  MapWriteEnvValues v = MapWriteEnvMinimal();
  v.tables[0][0] = MapWriteEnvCloudRow(128, 64, 1600, 16, 32, 0);
  v.tables[2][0] = MapWriteEnvFogRow({128, 128, 96}, 5000, 15000, -1000, -1000);
  v.tables[2].push_back(MapWriteEnvFogRow({10, 20, 30}, 100, 900, 50, -60));
  v.tables[6].push_back(MapWriteEnvWaterRow(3, 0xFF, -25.0f, 1, 0xFFFF));
  v.tables[7].push_back(MapWriteEnvWindRow(64, 65, 128, 200));
  v.regions.push_back({{0, 0, 1, 0, 0, 0, 1, 1}, 1000, -500, 100, 300});
  v.tags.push_back({7, 0, ENV_TAG_INACTIVE});
  v.tags.push_back({9, 0xFFFF, 0});
  return v;
}

TEST(EnvImport, MinimalChunkGivesRowZeroGlobally) {
  MapEnvironment* env = Import(MapWriteEnvMinimal());
  ASSERT_TRUE(env);
  const EnvValues& g = EnvGetGlobalValues(env);
  EXPECT_EQ(g.flags, ENV_OVERRIDE_ALL);
  EXPECT_EQ(g.fog.fogEnd, 0.0f);
  EXPECT_EQ(g.cloud.textureScale, 1.0f);
  EXPECT_EQ(g.sky.scrollSpeed[0], -1.0f);
  EXPECT_EQ(g.water.kind, 0u);
  EXPECT_EQ(g.cloud.texture, nullptr);
  EXPECT_NEAR(g.lightElevation, 0.7853982f, 1e-6f);
  EnvDestroy(env);
}

TEST(EnvImport, RowsRegionsTagsAndNames) {
  MapEnvironment* env = Import(TwoRows(), {u"clouds/a.tex", u"water/pattern.tex"});
  ASSERT_TRUE(env);
  const EnvValues& g = EnvGetGlobalValues(env);
  EXPECT_EQ(g.cloud.opacity, 0.5f);
  EXPECT_EQ(g.cloud.fadeBand, 0.25f);
  EXPECT_EQ(g.cloud.altitude, 1600.0f);
  EXPECT_EQ(g.cloud.textureScale, 16 * 15.0f / 256.0f + 1.0f);
  ASSERT_TRUE(g.cloud.texture);
  EXPECT_EQ(std::u16string(g.cloud.texture), u"clouds/a.tex");

  // Region at full depth: its fog, water and wind; the global's elsewhere.
  const float focus[3] = {1000.0f, -500.0f, 0.0f};
  const float down[3] = {0.0f, 0.0f, 1.0f};
  EnvUpdate(env, 0.02f, focus, down);
  const EnvValues& v = EnvGetCurrentValues(env);
  // The region's tag is inactive: nothing changes.
  EXPECT_EQ(v.fog.fogStart, 5000.0f);
  EnvFade(env, 9, 7, 0.0f);  // envGlobal takes the region's settings
  EnvUpdate(env, 0.02f, focus, down);
  EXPECT_EQ(v.fog.fogStart, 100.0f);
  EXPECT_EQ(v.fog.hazeStart, 50.0f);
  EXPECT_EQ(v.fog.hazeEnd, -60.0f);
  EXPECT_EQ(v.water.kind, 3u);
  EXPECT_EQ(v.water.flags, 7u);
  EXPECT_EQ(v.water.height, -25.0f);
  ASSERT_TRUE(v.water.patternFile);
  EXPECT_EQ(std::u16string(v.water.patternFile), u"water/pattern.tex");
  EXPECT_FLOAT_EQ(v.wind.azimuth, 64 * 0.024543693f);
  EXPECT_NEAR(v.wind.elevation, 65 * 0.024543693f - 6.2831855f, 1e-5f);
  EXPECT_EQ(v.wind.gust, 0.5f);
  EXPECT_EQ(v.wind.speed, 200 * 3.90625f);
  EnvDestroy(env);
}

TEST(EnvImport, SkyRowWidthAndPolygons) {
  MapWriteEnvValues wide = MapWriteEnvMinimal();
  wide.version = 0x00010010;
  wide.tables[5][0] = MapWriteEnvZeroRow(5, wide.version);
  wide.tables[5][0][15] = 64;
  MapEnvironment* env = Import(wide);
  ASSERT_TRUE(env);
  EXPECT_EQ(EnvGetGlobalValues(env).sky.hazeOffset, 0.25f);
  EnvDestroy(env);

  MapWriteEnvValues poly = MapWriteEnvMinimal();
  poly.tables[2].push_back(MapWriteEnvFogRow({1, 2, 3}, 10, 20, 0, 0));
  poly.regions.push_back({{0, 0, 1, 0, 0, 0, 0, 0}, 0, 0, 0, 1});
  poly.polygons = std::vector<MapWriteEnvPolygon>{
      {0, {{2000.0f, 2000.0f}, {2200.0f, 2000.0f}, {2200.0f, 2200.0f}, {2000.0f, 2200.0f}}}};
  env = Import(poly);
  ASSERT_TRUE(env);
  const float focus[3] = {2100.0f, 2100.0f, 0.0f};
  const float down[3] = {0.0f, 0.0f, 1.0f};
  EnvUpdate(env, 0.02f, focus, down);
  EXPECT_EQ(EnvGetCurrentValues(env).fog.fogStart, 10.0f);  // the centre moved to the centroid
  EnvDestroy(env);
}

TEST(EnvImport, DamagedChunksRefused) {
  struct Case {
    const char* what;
    MapBytes bytes;
  };
  auto with = [](auto change) {
    MapWriteEnvValues v = TwoRows();
    change(v);
    return MapWriteEnvironment(v);
  };
  MapBytes good = MapWriteEnvironment(TwoRows());
  MapBytes badMagic = good;
  badMagic[0] ^= 1;
  const MapBytes cut(good.begin(), good.end() - 1);
  MapBytes noEnd = good;
  noEnd.back() = 254;
  const Case cases[] = {
      {"shorter than 8 bytes", MapBytes(good.begin(), good.begin() + 7)},
      {"wrong magic", badMagic},
      {"version 17", with([](MapWriteEnvValues& v) { v.version = 17; })},
      {"rows cut short", MapBytes(good.begin(), good.begin() + 30)},
      {"end tag missing", cut},
      {"something else than the end tag", noEnd},
      {"reference beyond its table", with([](MapWriteEnvValues& v) { v.globalRefs[2] = 2; })},
      {"water kind 4", with([](MapWriteEnvValues& v) { v.tables[6][1][0] = 4; })},
      {"file name beyond the list", with([](MapWriteEnvValues& v) { v.tables[6][1][53] = 9; })},
      {"tag naming a region that is not there", with([](MapWriteEnvValues& v) { v.tags[0].envIndex = 1; })},
      {"polygon naming a region that is not there", with([](MapWriteEnvValues& v) {
         v.polygons = std::vector<MapWriteEnvPolygon>{{3, {{0.0f, 0.0f}}}};
       })},
  };
  const std::u16string list = NameList({u"clouds/a.tex", u"water/pattern.tex"});
  for (const Case& c : cases)
    EXPECT_EQ(EnvLoad(RECT, u32(c.bytes.size()), c.bytes.data(), list.c_str()), nullptr) << c.what;
}

TEST(EnvImport, RoundTripThroughTheMapPipeline) {
  SmallMap m;
  m.environment = TwoRows();
  m.environmentNames = {u"clouds/a.tex", u"water/pattern.tex"};
  const MapBytes stripped = StrippedImage(m, FILE_ID);
  MsProgress progress;
  TArray<u8> bloated;
  ASSERT_TRUE(MapDataConvert(IdName(FILE_ID).c_str(), u32(stripped.size()), stripped.data(),
                             MAP_TYPE_CLIENT, MAP_STAGE_BLOAT, &progress, &bloated));
  CLogCapture log;
  MapContext* map = MapDataLoad(MAP_TYPE_CLIENT, IdName(FILE_ID).c_str(), 0, bloated.Count(),
                                bloated.Ptr(), &progress);
  ASSERT_TRUE(map);
  EXPECT_EQ(log.Take(), std::vector<std::string>{});
  ASSERT_TRUE(map->environment);
  EXPECT_EQ(EnvGetGlobalValues(map->environment).cloud.altitude, 1600.0f);
  ASSERT_TRUE(map->zones);
  EXPECT_EQ(map->zones->environment, map->environment) << "the ground cover keeps it";
  MapDataDestroy(map);

  // A damaged chunk fails the load with the pipeline's line.
  m.environment->globalRefs[0] = 5;
  const MapBytes damaged = StrippedImage(m, FILE_ID);
  TArray<u8> damagedBloat;
  ASSERT_TRUE(MapDataConvert(IdName(FILE_ID).c_str(), u32(damaged.size()), damaged.data(),
                             MAP_TYPE_CLIENT, MAP_STAGE_BLOAT, &progress, &damagedBloat));
  EXPECT_EQ(MapDataLoad(MAP_TYPE_CLIENT, IdName(FILE_ID).c_str(), 0, damagedBloat.Count(),
                        damagedBloat.Ptr(), &progress),
            nullptr);
  EXPECT_EQ(log.Take(),
            std::vector<std::string>{"Map '0x000010' corrupt chunk 'Environment Bloated Data'"});
}

}  // namespace

}  // namespace envimport_test
