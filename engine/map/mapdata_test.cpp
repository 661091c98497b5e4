// The chunk pipeline: a small map generated Stripped, bloated and loaded,
// and damaged maps refused with their log lines.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/map/collision/mapcoll.h"
#include "engine/map/locations/maploc.h"
#include "engine/map/mapint.h"
#include "engine/map/maplight.h"
#include "engine/map/maptest_util.h"
#include "engine/map/mapvisdata.h"
#include "tools/testing/qvtest.h"

namespace mapdata_test {

namespace {

using namespace MapTest;

constexpr u32 FILE_ID = 0x10;

MapBytes Bloat(const MapBytes& stripped, bool* ok = nullptr) {
  return BloatImage(stripped, FILE_ID, ok);
}

MapContext* Load(const MapBytes& image) {
  return LoadImage(image, FILE_ID);
}

u32 Bloated(u32 kind, u32 type = MAP_CHUNK_TYPE_DATA) {
  return MapChunkId(kind, type, MAP_STAGE_BLOAT);
}

TEST(MapPipeline, SmallMapIsBloatedAndLoaded) {
  const SmallMap m;
  bool ok = false;
  const MapBytes bloated = Bloat(StrippedImage(m, FILE_ID), &ok);
  ASSERT_TRUE(ok);
  EXPECT_EQ(bloated[4], MAP_RIFF_TYPE_CLIENT);
  // Client chunk order; absent kinds with create hooks write nothing.
  EXPECT_EQ(ChunkIds(bloated),
            (std::vector<u32>{0x20000000, 0x2000000C, 0x2000000E, 0x20000007, 0x2000000A,
                              0x2000000F, 0x2100000F, 0x20000014}));

  CLogCapture log;
  MapContext* map = Load(bloated);
  ASSERT_NE(map, nullptr);
  EXPECT_EQ(log.Take(), std::vector<std::string>{});
  const float rect[4] = {-3072.0f, -3072.0f, 6144.0f, 3072.0f};
  for (u32 i = 0; i < 4; ++i)
    EXPECT_EQ(map->params.rect[i], rect[i]);
  for (u32 i = 0; i < 4; ++i)
    EXPECT_EQ(map->params.words[i], m.params.words[i]) << "unmasked with the file id name";
  EXPECT_EQ(map->params.flags, (3u << 24) | MAP_FLAG_LEVEL3);

  EXPECT_EQ(map->mission.pointA.z, -5000.0f);
  EXPECT_EQ(map->mission.pointB.y, 400.0f);
  ASSERT_EQ(map->mission.starts[0].Count(), 2u);
  EXPECT_FLOAT_EQ(map->mission.starts[0][0].angle, 3.1415927f);
  EXPECT_FLOAT_EQ(map->mission.starts[0][1].angle, -3.1415927f);
  EXPECT_EQ(map->mission.starts[0][1].x, -30.0f);
  EXPECT_EQ(map->mission.starts[1].Count(), 1u);
  ASSERT_EQ(map->mission.starts[2].Count(), 1u);
  EXPECT_EQ(map->mission.starts[2][0].y, 2.5f);

  ASSERT_NE(map->locations, nullptr);
  ASSERT_EQ(map->locations->lists[0].Count(), 2u);
  EXPECT_EQ(map->locations->lists[0][0].value, 65535.0f * 0.9999847412109375f);
  EXPECT_EQ(map->locations->lists[0][0].angle, 64.0f * 0.024543693f);
  EXPECT_EQ(map->locations->lists[1][0].y, 6u);

  ASSERT_NE(map->light, nullptr);
  ASSERT_EQ(map->light->records.Count(), 1u);
  EXPECT_EQ(map->light->records[0].intensity, 128 * 0.234375f - 30.0f);
  EXPECT_EQ(map->light->records[0].position[2], -30.0f);
  EXPECT_EQ(map->light->lights.Count(), 1u);

  ASSERT_NE(map->collision, nullptr);
  EXPECT_EQ(map->collision->lines.Count(), 0u) << "a client map keeps no collision lines";
  ASSERT_NE(map->visData, nullptr);
  EXPECT_EQ(map->visData->columns, 3u);
  EXPECT_EQ(map->visData->rows, 2u);
  EXPECT_EQ(map->visData->heightBias, 12.5f);
  MapDataDestroy(map);
}

TEST(MapPipeline, TwoBloatsGiveIdenticalBytes) {
  const MapBytes stripped = StrippedImage(SmallMap(), FILE_ID);
  EXPECT_EQ(Bloat(stripped), Bloat(stripped));
  EXPECT_EQ(Bloat(Bloat(stripped)), MapBytes{}) << "a bloated image has no Stripped chunks";
}

TEST(MapPipeline, AbsentKindsGetDefaultContent) {
  CMapFileWriter w;
  w.AddChunk(MAP_CHUNKID_HEADER, MAP_STAGE_BLOAT, MapWriteHeader());
  MapContext* map = Load(w.Image());
  ASSERT_NE(map, nullptr);
  // No Map Parameters: defaults for 0 x 0.
  for (float v : map->params.rect)
    EXPECT_EQ(v, 0.0f);
  EXPECT_EQ(map->mission.pointA.z, -7000.0f);
  EXPECT_EQ(map->mission.starts[2].Count(), 1u);
  EXPECT_NE(map->light, nullptr);
  EXPECT_NE(map->locations, nullptr);
  EXPECT_EQ(map->visData, nullptr);
  MapDataDestroy(map);
}

TEST(MapPipeline, ProgressRunsOnceOverTheChunkList) {
  std::vector<float> reports;
  MsProgress progress(
      [](unsigned_ptr user, float f) { reinterpret_cast<std::vector<float>*>(user)->push_back(f); },
      reinterpret_cast<unsigned_ptr>(&reports));
  MapContext* map = MapDataCreate(MAP_TYPE_CLIENT, 6144.0f, 6144.0f, &progress);
  ASSERT_EQ(reports.size(), 19u);
  EXPECT_NEAR(reports.back(), 1.0f, 1e-5f);
  for (size_t i = 1; i < reports.size(); ++i)
    EXPECT_GT(reports[i], reports[i - 1]);
  MapDataDestroy(map);
}

// A damaged chunk in a bloated map: the load fails with these lines.
struct DamageCase {
  const char* what;
  u32 id;
  MapBytes data;
  std::vector<std::string> lines;
};

MapBytes Params16() {
  MapBytes b = MapWriteParams({{0, 0, 3072, 3072}, 0, {0, 0, 0, 0}}, u"");
  b.resize(16);
  return b;
}

MapBytes Header(u32 magic, u32 version) {
  MapBytes b = MapWriteHeader(version);
  b[0] = u8(magic);
  return b;
}

TEST(MapPipeline, DamagedChunksFailTheLoadWithTheirLines) {
  const std::u16string tooLong(260, u'n');
  const MapBytes badSignature = {1, 2, 3, 4, 1, 'a', 0, 0, 0};
  const MapBytes badVersion = {0x30, 0x98, 0x93, 0x29, 2, 'a', 0, 0, 0};
  MapBytes locationsTag2 = {0xf8, 0x23, 0x09, 0x09, 0, 0, 0, 0, 2, 2, 0, 0, 0, 0, 0};
  const std::vector<DamageCase> cases = {
      {"header version 2", Bloated(MAP_CHUNKID_HEADER), MapWriteHeader(2),
       {"Map incorrect header version (found 2, expected 3)",
        "Map '0x000010' corrupt chunk 'Header Bloated Data'"}},
      {"header magic", Bloated(MAP_CHUNKID_HEADER), Header(0x25, 3),
       {"Map '0x000010' corrupt chunk 'Header Bloated Data'"}},
      {"header cut short", Bloated(MAP_CHUNKID_HEADER), {0x24, 0x11, 0x87, 0x39, 3},
       {"Map '0x000010' corrupt chunk 'Header Bloated Data'"}},
      {"parameters of exactly 16 bytes", Bloated(MAP_CHUNKID_MAP_PARAMETERS), Params16(),
       {"Map '0x000010' corrupt chunk 'Map Parameters Bloated Data'"}},
      {"mission magic", Bloated(MAP_CHUNKID_MISSION), {1, 2, 3, 4, 10},
       {"Map '0x000010' corrupt chunk 'Mission Bloated Data'"}},
      {"locations list tag 2", Bloated(MAP_CHUNKID_LOCATIONS), locationsTag2,
       {"Map '0x000010' corrupt chunk 'Locations Bloated Data'"}},
      {"light records past the end", Bloated(MAP_CHUNKID_LIGHT),
       {0x4c, 0x49, 0x54, 0x45, 2, 1, 0, 1, 2, 3},
       {"Map '0x000010' corrupt chunk 'Light Bloated Data'"}},
      {"dependencies with an empty name", Bloated(MAP_CHUNKID_LIGHT, 1),
       MapWriteDependencies({u"a", u""}),
       {"MapPath: Invalid filename ''",
        "Map '0x000010' corrupt chunk 'Light Bloated Dependencies'"}},
      {"dependencies with a 260-character name", Bloated(MAP_CHUNKID_MISSION, 1),
       MapWriteDependencies({tooLong}),
       {"MapPath: Invalid filename '" + std::string(260, 'n') + "'",
        "Map '0x000010' corrupt chunk 'Mission Bloated Dependencies'"}},
      {"dependencies signature", Bloated(MAP_CHUNKID_LIGHT, 1), badSignature,
       {"MapPath: Invalid signature (expected 29939830, found 4030201)",
        "Map '0x000010' corrupt chunk 'Light Bloated Dependencies'"}},
      {"dependencies version", Bloated(MAP_CHUNKID_LIGHT, 1), badVersion,
       {"MapPath: Invalid version (found 2, expected 1)",
        "Map '0x000010' corrupt chunk 'Light Bloated Dependencies'"}},
      {"dependencies too short", Bloated(MAP_CHUNKID_LIGHT, 1), {0x30, 0x98},
       {"MapPath: Invalid size", "Map '0x000010' corrupt chunk 'Light Bloated Dependencies'"}},
  };
  const MapBytes good = Bloat(StrippedImage(SmallMap(), FILE_ID));
  for (const DamageCase& c : cases) {
    // The good map with the damaged chunk in place of its own.
    CMapFileWriter w;
    bool replaced = false;
    size_t at = 5;
    while (at + 8 <= good.size()) {
      u32 id = 0;
      u32 size = 0;
      std::memcpy(&id, &good[at], 4);
      std::memcpy(&size, &good[at + 4], 4);
      if (id == c.id) {
        w.AddRaw(id, c.data);
        replaced = true;
      } else {
        w.AddRaw(id, MapBytes(good.begin() + at + 8, good.begin() + at + 8 + size));
      }
      at += 8 + size;
    }
    if (!replaced)
      w.AddRaw(c.id, c.data);
    CLogCapture log;
    EXPECT_EQ(Load(w.Image()), nullptr) << c.what;
    EXPECT_EQ(log.Take(), c.lines) << c.what;
  }
}

TEST(MapPipeline, MissingHeaderAndWrongContainerType) {
  CMapFileWriter noHeader;
  noHeader.AddChunk(MAP_CHUNKID_MISSION, MAP_STAGE_BLOAT, MapWriteMission({}));
  CLogCapture log;
  EXPECT_EQ(Load(noHeader.Image()), nullptr);
  EXPECT_EQ(log.Take(),
            std::vector<std::string>{"Map '0x000010' missing chunk 'Header Bloated Data'"});

  CMapFileWriter type2(2);
  type2.AddChunk(MAP_CHUNKID_HEADER, MAP_STAGE_BLOAT, MapWriteHeader());
  EXPECT_EQ(Load(type2.Image()), nullptr);
  EXPECT_EQ(log.Take(), std::vector<std::string>{"Map '0x000010' is not a valid riff type"});
}

TEST(MapPipeline, ImagesThatEndEarlyNeverLoadHalfway) {
  const MapBytes good = Bloat(StrippedImage(SmallMap(), FILE_ID));
  CLogCapture log;
  for (size_t cut = 1; cut < good.size(); ++cut) {
    const MapBytes part(good.begin(), good.begin() + cut);
    MapContext* map = Load(part);
    // A cut at a chunk boundary leaves a shorter valid map; anything else is
    // refused. Either way nothing asserts.
    if (map)
      MapDataDestroy(map);
  }
  log.Take();
  bool ok = true;
  const MapBytes stripped = StrippedImage(SmallMap(), FILE_ID);
  for (size_t cut = 5; cut < stripped.size(); ++cut) {
    const MapBytes part(stripped.begin(), stripped.begin() + cut);
    Bloat(part, &ok);
  }
}

// Every single damaged byte of a small map, Bloated and Stripped: each image
// loads or is refused, and nothing asserts.
TEST(MapPipeline, DamagedBytesNeverAssert) {
  const MapBytes stripped = StrippedImage(SmallMap(), FILE_ID);
  const MapBytes bloated = Bloat(stripped);
  CLogCapture log;
  for (const MapBytes* good : {&stripped, &bloated}) {
    for (size_t at = 0; at < good->size(); ++at) {
      for (u8 flip : {u8(0xFF), u8(0x01), u8(0x80)}) {
        MapBytes damaged = *good;
        damaged[at] ^= flip;
        if (MapContext* map = Load(damaged))
          MapDataDestroy(map);
        Bloat(damaged);
      }
    }
  }
  log.Take();
}

TEST(MapPipeline, ConversionRefusesDamagedStrippedChunks) {
  struct Case {
    const char* what;
    u32 kind;
    MapBytes data;
    std::string line;
  };
  const Case cases[] = {
      {"locations without an end mark", MAP_CHUNKID_LOCATIONS,
       {0xf8, 0x23, 0x09, 0x09, 0, 0, 0, 0},
       "Map '0x000010' corrupt chunk 'Locations Stripped Data'"},
      {"locations record cut short", MAP_CHUNKID_LOCATIONS,
       {0xf8, 0x23, 0x09, 0x09, 0, 0, 0, 0, 0, 1, 0, 1, 2, 3},
       "Map '0x000010' corrupt chunk 'Locations Stripped Data'"},
      {"parameters that do not read", MAP_CHUNKID_MAP_PARAMETERS, {0xef, 0xee, 0x43, 0x59, 1},
       "Map '0x000010' corrupt chunk 'Map Parameters Stripped Data'"},
      {"collision more points than announced", MAP_CHUNKID_COLLISION,
       {0x50, 0x85, 0x9a, 0xfa, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0},
       "Map '0x000010' corrupt chunk 'Collision Stripped Data'"},
  };
  for (const Case& c : cases) {
    CMapFileWriter w;
    w.AddChunk(MAP_CHUNKID_HEADER, MAP_STAGE_STRIP, MapWriteHeader());
    w.AddChunk(c.kind, MAP_STAGE_STRIP, c.data);
    CLogCapture log;
    bool ok = true;
    EXPECT_EQ(Bloat(w.Image(), &ok), MapBytes{}) << c.what;
    EXPECT_FALSE(ok) << c.what;
    EXPECT_EQ(log.Take(), std::vector<std::string>{c.line}) << c.what;
  }
}

TEST(MapPipeline, ADependenciesTwinAloneIsKeptAndLoaded) {
  CMapFileWriter w;
  w.AddChunk(MAP_CHUNKID_HEADER, MAP_STAGE_STRIP, MapWriteHeader());
  w.AddDependencies(MAP_CHUNKID_CUBEMAP, MAP_STAGE_STRIP, {u"cube/sky0.tex"});
  const MapBytes bloated = Bloat(w.Image());
  EXPECT_EQ(ChunkIds(bloated), (std::vector<u32>{0x20000000, 0x21000013}))
      << "the empty CubeMap data chunk is not kept";
  MapContext* map = Load(bloated);
  ASSERT_NE(map, nullptr) << "a Dependencies twin alone still has its load hook called";
  MapDataDestroy(map);
}

TEST(MapChunkIds, IdsNamesAndTypes) {
  EXPECT_EQ(MapChunkId(MAP_CHUNKID_TERRAIN, 0, MAP_STAGE_BLOAT), 0x20000002u);
  EXPECT_EQ(MapChunkId(MAP_CHUNKID_TERRAIN, 0, MAP_STAGE_STRIP), 0x10000002u);
  EXPECT_EQ(MapChunkId(MAP_CHUNKID_TERRAIN, 1, MAP_STAGE_STRIP), 0x11000002u);
  EXPECT_ASSERT(MapChunkId(1u << 24, 0, 0), "baseId < (1 << TYPE_SHIFT)");
  u32 count = 0;
  const MapChunkEntry* client = MapTypeChunks(MAP_TYPE_CLIENT, &count);
  const u32 order[] = {0, 12, 4, 3, 14, 19, 2, 7, 6, 8, 9, 10, 15, 16, 17, 18, 20, 21, 22};
  ASSERT_EQ(count, std::size(order));
  for (u32 i = 0; i < count; ++i)
    EXPECT_EQ(client[i].id, order[i]);
  MapTypeChunks(MAP_TYPE_SERVER, &count);
  EXPECT_EQ(count, 9u);
}

TEST(MapParams, CreateCentresTheChunkGrid) {
  struct Case {
    float width, height;
    float rect[4];
  };
  const Case cases[] = {
      {6144, 6144, {-3072, -3072, 3072, 3072}},
      {9216, 3072, {-3072, 0, 6144, 3072}},
      {0, 0, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    MapParams params;
    MapParamsCreate(&params, c.width, c.height);
    for (u32 i = 0; i < 4; ++i)
      EXPECT_EQ(params.rect[i], c.rect[i]) << c.width << " x " << c.height;
    EXPECT_EQ(params.flags, (3u << 24) | MAP_FLAG_LEVEL3);
  }
  MapParams params;
  EXPECT_ASSERT(MapParamsCreate(&params, 1000, 3072), "chunkDims.x * CHUNK_DIMS == dims.x");
}

TEST(MapParams, FormatLevelAndMask) {
  struct Case {
    u32 flags;
    u32 expected;
  };
  const Case cases[] = {
      {0x00000001, 0x01000001},
      {0x02000000, 0x02000000},
      {0x03000000, 0x03000020},
      {0x07000004, 0x07000024},
  };
  for (const Case& c : cases) {
    const MapBytes chunk = MapWriteParams({{0, 0, 3072, 3072}, c.flags, {1, 2, 3, 4}}, u"FILT");
    MapParams params;
    ASSERT_TRUE(MapParamsLoad(&params, u"FILT", u32(chunk.size()), chunk.data()));
    EXPECT_EQ(params.flags, c.expected);
    EXPECT_EQ(params.words[3], 4u);
  }
  // Words read under another name come out masked differently.
  const MapBytes chunk = MapWriteParams({{0, 0, 3072, 3072}, 0, {1, 2, 3, 4}}, IdName(FILE_ID));
  MapParams params;
  ASSERT_TRUE(MapParamsLoad(&params, u"FILT", u32(chunk.size()), chunk.data()));
  EXPECT_NE(params.words[0], 1u);
  EXPECT_EQ(params.words[0] ^ 1u, MapParamsMask(IdName(FILE_ID).c_str()) ^ MapParamsMask(u"FILT"));
}

TEST(MapMission, ListsShorterThanAnnouncedKeepWhatFits) {
  MapWriteMissionValues values{};
  values.lists[0] = {{1, 2, 3, 4}, {5, 6, 7, 8}};
  MapBytes chunk = MapWriteMission(values);
  chunk.resize(5 + 24 + 2 + 13 + 6);  // the second entry cut short
  MapMission mission;
  ASSERT_TRUE(MapMissionLoad(&mission, u32(chunk.size()), chunk.data()));
  EXPECT_EQ(mission.starts[0].Count(), 1u);
  EXPECT_EQ(mission.starts[1].Count(), 0u);
  chunk.resize(20);
  EXPECT_FALSE(MapMissionLoad(&mission, u32(chunk.size()), chunk.data())) << "points cut short";
  EXPECT_ASSERT(MapMissionGetCount(mission, 3), "type < MAP_MISSION_START_TYPES");
  EXPECT_EQ(MapMissionGetEntry(mission, 0, 1), nullptr);
}

TEST(MapCollisionLines, PathSegmentsCarryFlagsAndRunningNumbers) {
  const MapBytes chunk = MapWriteCollision(SmallMap().collision);
  MapCollision* coll = CollLoad(u32(chunk.size()), chunk.data(), true);
  ASSERT_NE(coll, nullptr);
  TArray<MapCollSegment> segments;
  TArray<float> points;
  CollGetPathSegments(*coll, &segments, &points);
  struct Row {
    float x, y;
    u32 word0, word1;
  };
  const Row rows[] = {
      {0, 0, 0, 0},
      {96, 0, 0xC, 0x8000},
      {96, 96, 0x14 | 0x2, 0x8001},
      {500, 500, 0xC | 0x14 | 0x2, 0x8002},
  };
  ASSERT_EQ(segments.Count(), std::size(rows));
  for (u32 i = 0; i < segments.Count(); ++i) {
    EXPECT_EQ(segments[i].x, rows[i].x) << i;
    EXPECT_EQ(segments[i].y, rows[i].y) << i;
    EXPECT_EQ(segments[i].words[0], rows[i].word0) << i;
    EXPECT_EQ(segments[i].words[1], rows[i].word1) << i;
  }
  // Flagged points, and each point after a flagged one.
  const float expected[] = {96, 0, 96, 96, 96, 96, 500, 500, 500, 500};
  ASSERT_EQ(points.Count(), std::size(expected));
  for (u32 i = 0; i < points.Count(); ++i)
    EXPECT_EQ(points[i], expected[i]) << i;
  CollDestroy(coll);
  EXPECT_EQ(CollLoad(3, chunk.data(), true), nullptr);
}

MapVisData* OneBlock(const MapBytes& block) {
  MapBytes stored = {4, 0, 0, 0};
  stored.insert(stored.end(), block.begin(), block.end());
  MapBytes chunk = {'V', 'I', 'S', 'D', 0, 0, 0, 0, 0, 0, 0, 0};
  for (u32 i = 0; i < 4; ++i)
    chunk.push_back(u8(stored.size() >> (8 * i)));
  chunk.insert(chunk.end(), stored.begin(), stored.end());
  const float rect[4] = {0, 0, 3072, 3072};
  return MapVisDataLoad(rect, u32(chunk.size()), chunk.data());
}

MapBytes Block(float base, float step, const MapBytes& codes) {
  MapBytes b(8);
  std::memcpy(b.data(), &base, 4);
  std::memcpy(b.data() + 4, &step, 4);
  b.insert(b.end(), codes.begin(), codes.end());
  return b;
}

TEST(MapVisHeights, RunsLowerCellTops) {
  struct Case {
    const char* what;
    MapBytes codes;
    bool result;
    std::vector<float> firstTops;  // cells 0..6, from tops all 0
  };
  const Case cases[] = {
      {"5, 5, 3 covers cells 0 to 4", {5, 5, 3, 0, 0, 249}, true, {-50, -50, -50, -50, -50, 0, 0}},
      {"0, 0, 4 leaves cells 0 to 5", {0, 0, 4, 1, 0, 0, 247}, true, {0, 0, 0, 0, 0, 0, -10}},
      {"run past cell 256", {0, 0, 255}, false, {0, 0, 0, 0, 0, 0, 0}},
      {"codes end before cell 256", {3, 3, 10}, false, {-30, -30, -30, -30, -30, -30, -30}},
  };
  for (const Case& c : cases) {
    MapVisData* vis = OneBlock(Block(0.0f, -10.0f, c.codes));
    ASSERT_NE(vis, nullptr);
    float tops[256] = {};
    EXPECT_EQ(MapVisDataRefine(vis, 0, 0, tops), c.result) << c.what;
    for (u32 i = 0; i < c.firstTops.size(); ++i)
      EXPECT_EQ(tops[i], c.firstTops[i]) << c.what << " cell " << i;
    MapVisDataFree(vis);
  }
}

TEST(MapVisHeights, WriterRoundTripsThroughTheDecoder) {
  u8 codes[256];
  for (u32 i = 0; i < 256; ++i)
    codes[i] = u8(i < 40 ? 2 : i < 41 ? 0 : i < 300 - 44 ? (i / 3) % 2 + 1 : 0);
  for (u32 i = 100; i < 256; ++i)
    codes[i] = 3;  // one long run, longer than a count byte alone could hold after a reset
  std::vector<MapWriteVisBlock> blocks(1);
  blocks[0].present = true;
  blocks[0].base = -100.0f;
  blocks[0].step = -10.0f;
  std::memcpy(blocks[0].codes, codes, 256);
  const MapBytes chunk = MapWriteVisData(0.0f, 1, 1, blocks);
  const float rect[4] = {0, 0, 3072, 3072};
  MapVisData* vis = MapVisDataLoad(rect, u32(chunk.size()), chunk.data());
  ASSERT_NE(vis, nullptr);
  float tops[256];
  std::fill(std::begin(tops), std::end(tops), 1000.0f);
  EXPECT_TRUE(MapVisDataRefine(vis, 0, 0, tops));
  for (u32 i = 0; i < 256; ++i)
    EXPECT_EQ(tops[i], codes[i] ? -100.0f - 10.0f * codes[i] : 1000.0f) << i;
  MapVisDataFree(vis);
}

TEST(MapVisHeights, DamagedTablesAreRefused) {
  const float rect[4] = {0, 0, 3072, 3072};
  const MapBytes shortBytes = {'V', 'I', 'S', 'D', 0, 0, 0, 0, 0, 0, 0, 0, 9, 0, 0, 0, 1};
  EXPECT_EQ(MapVisDataLoad(rect, u32(shortBytes.size()), shortBytes.data()), nullptr);
  // An offset beyond the bytes and a block cut short.
  MapBytes chunk = {'V', 'I', 'S', 'D', 0, 0, 0, 0, 0, 0, 0, 0, 4, 0, 0, 0, 0x40, 0, 0, 0};
  MapVisData* vis = MapVisDataLoad(rect, u32(chunk.size()), chunk.data());
  ASSERT_NE(vis, nullptr);
  float tops[256] = {};
  CLogCapture log;
  EXPECT_FALSE(MapVisDataRefine(vis, 0, 0, tops));
  EXPECT_EQ(log.Take().size(), 1u);
  EXPECT_TRUE(MapVisDataRefine(vis, 5, 0, tops)) << "outside the grid changes nothing";
  MapVisDataFree(vis);
  vis = OneBlock(Block(0.0f, 1.0f, {1, 2}));
  EXPECT_FALSE(MapVisDataRefine(vis, 0, 0, tops));
  MapVisDataFree(vis);
}

}  // namespace

}  // namespace mapdata_test
