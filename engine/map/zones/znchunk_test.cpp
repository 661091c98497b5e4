// The Zones chunk: Stripped to Bloated and back into a zones object, the
// records' quirks (names consumed across definitions, size nibbles,
// rounded altitudes, skipped oversized zones), and damaged chunks refused
// with a log line, alone and through the map pipeline.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "engine/map/maptest_util.h"
#include "engine/map/zones/znint.h"
#include "tools/mapwrite/zonewrite.h"
#include "tools/testing/qvlog.h"

namespace znchunk_test {

namespace {

using namespace IZones;

const float MAP_RECT[4] = {-3072.0f, -3072.0f, 6144.0f, 3072.0f};

MapWriteZoneLayer Layer(float spacing, std::vector<std::u16string> names) {
  MapWriteZoneLayer layer{0, spacing, 20.0f, 1.0f, 0.25f, 4, {}};
  for (size_t i = 0; i < names.size(); ++i)
    layer.models.push_back({float(i + 1) / float(names.size()), 0, names[i]});
  return layer;
}

// Two definitions of 3 and 2 models, a square zone of each and a cluster
// list naming the fourth name consumed.
MapWriteZoneValues TwoDefinitions() {
  MapWriteZoneValues v;
  v.defs.push_back({1, u"meadow", {Layer(5.0f, {u"g1", u"g2"}), Layer(30.0f, {u"bush"})}});
  v.defs.push_back({2, u"forest", {Layer(100.0f, {u"oak", u"pine"})}});
  v.clusters = {{3, 2}, {0, 5}};
  v.zones.push_back({1, 7, 32768, 0, {{100, 100}, {100, 700}, {700, 700}, {700, 100}}, 0, {}});
  v.zones.push_back({2, 9, 0, 0, {{-2000, -2000}, {-2000, 0}, {0, 0}, {0, -2000}}, 0, {}});
  return v;
}

// A name list as the chunk hooks receive it.
std::u16string NameList(const std::vector<std::u16string>& names) {
  std::u16string list;
  for (const std::u16string& name : names)
    list += name + u'\0';
  return list + u'\0';
}

struct Bloated {
  bool ok;
  MapBytes bytes;
};
Bloated Bloat(const MapBytes& stripped) {
  TArray<u8> out;
  const bool ok = ZnBloat(MAP_RECT, 0, u32(stripped.size()), stripped.data(), &out);
  return {ok, MapTest::Bytes(out)};
}

MapZones* Import(const MapBytes& bloated, const std::u16string& names) {
  return ZnImport(MAP_RECT, 0, u32(bloated.size()), bloated.data(),
                  names.empty() ? nullptr : names.c_str());
}

TEST(ZnChunk, BloatThenImportKeepsZonesDefinitionsAndCoverage) {
  const MapWriteZoneValues values = TwoDefinitions();
  const MapBytes stripped = MapWriteZones(values);
  const Bloated first = Bloat(stripped);
  ASSERT_TRUE(first.ok);
  // Two bloats give the same bytes; the definition names are dropped.
  EXPECT_EQ(Bloat(stripped).bytes, first.bytes);
  const std::u16string meadow = u"meadow";
  EXPECT_EQ(std::search(first.bytes.begin(), first.bytes.end(),
                        reinterpret_cast<const u8*>(meadow.data()),
                        reinterpret_cast<const u8*>(meadow.data() + meadow.size())),
            first.bytes.end());

  const std::u16string names = NameList(MapWriteZoneNames(values));
  MapZones* zones = Import(first.bytes, names);
  ASSERT_NE(zones, nullptr);
  const ZoneDef* meadowDef = zones->defs.Get(1);
  const ZoneDef* forestDef = zones->defs.Get(2);
  ASSERT_TRUE(meadowDef && forestDef);
  // The definitions consume the first five names in order.
  EXPECT_EQ(meadowDef->modelNames, (std::vector<std::u16string>{u"g1", u"g2", u"bush"}));
  EXPECT_EQ(forestDef->modelNames, (std::vector<std::u16string>{u"oak", u"pine"}));
  EXPECT_EQ(meadowDef->layers[0].level, 0u);
  EXPECT_EQ(forestDef->layers[0].level, 4u);
  // Cluster index 3 names the second definition's first model; the size
  // byte 0x52 gives codes 2 (16 x 16) and 5 (64 x 32).
  const ClusterModel* oak = zones->models.FindClusterModel(u"OAK");
  const ClusterModel* g1 = zones->models.FindClusterModel(u"g1");
  ASSERT_TRUE(oak && g1);
  EXPECT_EQ(oak->number, 1u);
  EXPECT_EQ(std::vector<u32>({oak->textureWidth, oak->textureHeight}),
            std::vector<u32>({16, 16}));
  EXPECT_EQ(std::vector<u32>({g1->textureWidth, g1->textureHeight}), std::vector<u32>({64, 32}));

  // The square zone's bitmap as the geometry builds it; altitude code 32768
  // decodes to 0.
  const auto& list = zones->set.Zones();
  ASSERT_EQ(list.size(), 2u);
  const Zone& square = *list[0];
  EXPECT_EQ(square.def, meadowDef);
  EXPECT_EQ(square.seed, 7u);
  EXPECT_EQ(square.altitude, 0.0f);
  EXPECT_EQ(std::vector<s32>(square.coverageRect, square.coverageRect + 4),
            std::vector<s32>({0, 0, 4, 4}));
  EXPECT_EQ(zones->set.CoverageCode(&square, 1, 1), ZONE_COVER_INSIDE);
  EXPECT_EQ(zones->set.CoverageCode(&square, 0, 0), ZONE_COVER_BOUNDARY);
  EXPECT_EQ(list[1]->altitude, -25000.0f);
  EXPECT_EQ(meadowDef->refCount, 1u);
  ZnDestroy(zones);
}

TEST(ZnChunk, EmptyChunkImportsAnEmptyObject) {
  MapZones* zones = Import(MapWriteZonesBloated({}), u"");
  ASSERT_NE(zones, nullptr);
  EXPECT_TRUE(zones->set.Zones().empty());
  EXPECT_EQ(zones->models.ClusterModelCount(), 0u);
  ZnDestroy(zones);
}

TEST(ZnChunk, AltitudesRoundToEvenAndOversizedZonesAreSkipped) {
  MapWriteZoneValues v;
  auto square = [](float altitude, u32 vertices) {
    MapWriteZone z{0, 1, 0, altitude, {}, 0, {0, 0, 0, 0}};
    for (u32 i = 0; i < vertices; ++i) {
      const float a = float(i) * -6.2831853f / float(vertices);
      z.vertices.push_back({500 * std::cos(a), 500 * std::sin(a)});
    }
    return z;
  };
  v.zones = {square(12.5f, 4), square(13.5f, 101), square(13.5f, 100), square(12.6f, 3)};
  QvLogCapture log;
  MapZones* zones = Import(MapWriteZonesBloated(v), u"");
  ASSERT_NE(zones, nullptr);
  EXPECT_EQ(log.Take(), std::vector<std::string>{"Zone vertex count exceeded 100"});
  const auto& list = zones->set.Zones();
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0]->altitude, 12.0f);
  EXPECT_EQ(list[1]->altitude, 14.0f);
  EXPECT_EQ(list[1]->vertexCount, 100u);
  EXPECT_EQ(list[2]->altitude, 13.0f);
  ZnDestroy(zones);

  // The Stripped form's oversized zone is left out at bloat already.
  MapWriteZoneValues big;
  big.zones = {square(0, 4), square(0, 101), square(0, 3)};
  const Bloated skipped = Bloat(MapWriteZones(big));
  ASSERT_TRUE(skipped.ok);
  EXPECT_EQ(log.Take(), std::vector<std::string>{"Zone vertex count exceeded 100"});
  zones = Import(skipped.bytes, u"");
  ASSERT_NE(zones, nullptr);
  EXPECT_TRUE(log.Take().empty());
  EXPECT_EQ(zones->set.Zones().size(), 2u);
  ZnDestroy(zones);

  // Stripped altitude codes: the ends of the range.
  MapWriteZoneValues s;
  s.zones.push_back({0, 0, 65535, 0, {{0, 0}, {0, 100}, {100, 100}}, 0, {}});
  const Bloated b = Bloat(MapWriteZones(s));
  ASSERT_TRUE(b.ok);
  zones = Import(b.bytes, u"");
  ASSERT_NE(zones, nullptr);
  // The Bloated record keeps 24999.237; the import rounds it.
  EXPECT_EQ(zones->set.Zones()[0]->altitude, 24999.0f);
  ZnDestroy(zones);
}

TEST(ZnChunk, DamagedChunksAreRefused) {
  const MapWriteZoneValues good = TwoDefinitions();
  const std::u16string names = NameList(MapWriteZoneNames(good));
  const Bloated bloated = Bloat(MapWriteZones(good));
  ASSERT_TRUE(bloated.ok);
  struct Case {
    const char* what;
    MapBytes bytes;
    std::u16string names;
    std::vector<std::string> lines;
  };
  MapBytes badMagic = bloated.bytes;
  badMagic[0] ^= 1;
  MapBytes badVersion = bloated.bytes;
  badVersion[4] = 11;
  MapWriteZoneValues missingDef = good;
  missingDef.zones[1].defId = 7;
  MapWriteZoneValues badCluster = good;
  badCluster.clusters[0].nameIndex = 5;
  MapWriteZoneValues badPattern = good;
  badPattern.defs[1].layers[0].pattern = 5;
  MapWriteZoneValues manyModels = good;
  for (u32 i = 0; i < 256; ++i)  // one model past what a layer can name
    manyModels.defs[1].layers[0].models.push_back({1.0f, 0, u"m"});
  MapWriteZoneValues badCoverage;
  badCoverage.zones.push_back({0, 1, 0, 0, {{0, 0}, {0, 100}, {100, 100}}, 2, {0, 0, 4, 4}});
  badCoverage.coverage = {0, 0, 0, 0};
  std::vector<Case> cases = {
      {"magic", badMagic, names, {}},
      {"version", badVersion, names, {}},
      {"too few names", bloated.bytes, NameList({u"g1", u"g2", u"bush", u"oak"}),
       {"Zones: the definitions name more models than the chunk's file list holds"}},
      {"no names", bloated.bytes, u"",
       {"Zones: the definitions name more models than the chunk's file list holds"}},
      {"missing definition", Bloat(MapWriteZones(missingDef)).bytes, names,
       {"Zones: zone names definition #7, which does not exist"}},
      {"cluster index", Bloat(MapWriteZones(badCluster)).bytes, names,
       {"Zones: cluster model 0 names model 5 of 5"}},
      {"pattern", Bloat(MapWriteZones(badPattern)).bytes, names,
       {"Zones: Zone id #2 has a layer of pattern 5"}},
      {"models in a layer", Bloat(MapWriteZones(manyModels)).bytes,
       NameList(MapWriteZoneNames(manyModels)), {"Zones: Zone id #2 has a layer of 258 models"}},
      {"coverage", MapWriteZonesBloated(badCoverage), u"",
       {"Zones: zone coverage lies outside the coverage bytes"}},
  };
  // Every cut short of the whole chunk.
  for (size_t cut : {size_t(3), size_t(9), size_t(40), bloated.bytes.size() - 1})
    cases.push_back({"cut", MapBytes(bloated.bytes.begin(), bloated.bytes.begin() + cut), names,
                     {}});
  for (const Case& c : cases) {
    QvLogCapture log;
    EXPECT_EQ(Import(c.bytes, c.names), nullptr) << c.what;
    EXPECT_EQ(log.Take(), c.lines) << c.what;
  }

  // The converter refuses what it cannot read: a short chunk, a wrong tag,
  // a zone of two vertices.
  const MapBytes stripped = MapWriteZones(good);
  MapBytes wrongTag = stripped;
  wrongTag[5] = 2;
  MapWriteZoneValues twoVertices;
  twoVertices.zones.push_back({0, 1, 0, 0, {{0, 0}, {0, 100}}, 0, {}});
  for (const MapBytes& bad : {MapBytes(stripped.begin(), stripped.end() - 1), wrongTag,
                              MapWriteZones(twoVertices)}) {
    QvLogCapture log;
    EXPECT_FALSE(Bloat(bad).ok);
  }
}

// A map with a Zones chunk goes through the pipeline; a damaged one fails
// the load with the chunk line, and the bloat is repeatable.
TEST(ZnChunk, MapPipelineBloatsAndLoadsTheZonesChunk) {
  const u32 fileId = 0x10;
  const MapWriteZoneValues values = TwoDefinitions();
  CMapFileWriter w;
  MapTest::CopyChunks(MapTest::StrippedImage(MapTest::SmallMap{}, fileId), &w);
  w.AddChunk(MAP_CHUNKID_ZONES, MAP_STAGE_STRIP, MapWriteZones(values));
  w.AddDependencies(MAP_CHUNKID_ZONES, MAP_STAGE_STRIP, MapWriteZoneNames(values));
  const MapBytes stripped = w.Image();
  bool ok = false;
  const MapBytes bloated = MapTest::BloatImage(stripped, fileId, &ok);
  ASSERT_TRUE(ok);
  EXPECT_EQ(MapTest::BloatImage(stripped, fileId), bloated);
  MapContext* map = MapTest::LoadImage(bloated, fileId);
  ASSERT_NE(map, nullptr);
  ASSERT_NE(map->zones, nullptr);
  EXPECT_EQ(map->zones->set.Zones().size(), 2u);
  MapDataDestroy(map);

  // The same map with the Bloated Zones chunk cut by one byte.
  CMapFileWriter damaged;
  size_t at = 5;
  while (at + 8 <= bloated.size()) {
    u32 id = 0, size = 0;
    std::memcpy(&id, &bloated[at], 4);
    std::memcpy(&size, &bloated[at + 4], 4);
    MapBytes data(bloated.begin() + at + 8, bloated.begin() + at + 8 + size);
    if (id == MapChunkId(MAP_CHUNKID_ZONES, MAP_CHUNK_TYPE_DATA, MAP_STAGE_BLOAT))
      data.pop_back();
    damaged.AddRaw(id, data);
    at += 8 + size;
  }
  QvLogCapture log;
  EXPECT_EQ(MapTest::LoadImage(damaged.Image(), fileId), nullptr);
  EXPECT_EQ(log.Take(), std::vector<std::string>{"Map '0x000010' corrupt chunk 'Zones Bloated Data'"});
}

}  // namespace

}  // namespace znchunk_test
