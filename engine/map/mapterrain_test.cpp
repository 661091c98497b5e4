// The Terrain chunk through the map pipeline: a generated terrain bloated
// and loaded with its heights intact, the header codes, and damaged chunks
// refused in both stages.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>

#include "engine/map/map.h"
#include "engine/map/mapterrain.h"
#include "engine/map/maptest_util.h"
#include "engine/map/terrain/trnchunk.h"
#include "engine/map/terrain/trnquery.h"
#include "engine/map/terrain/trntest_util.h"
#include "tools/mapwrite/terrainwrite.h"

namespace mapterrain_test {

namespace {

using namespace MapTest;
using namespace ITerrain;

constexpr u32 FILE_ID = 0x10;
const std::string STRIPPED_CORRUPT = "Map '0x000010' corrupt chunk 'Terrain Stripped Data'";
const std::string BLOATED_CORRUPT = "Map '0x000010' corrupt chunk 'Terrain Bloated Data'";
const std::string IMPORT_FAILED = "Terrain: Failed to import data.";

// A terrain of chunksX x chunksY chunks with something in every layer.
struct StrippedTerrain {
  TrnStrippedHeaderCodes header;
  TrnWriteChunkValues values;
  std::vector<TrnHeightChunkCode> codes;

  StrippedTerrain(u32 chunksX, u32 chunksY) {
    values.dimsX = chunksX * 32;
    values.dimsY = chunksY * 32;
    for (u32 c = 0; c < chunksX * chunksY; ++c)
      codes.push_back(TrnReliefChunk(c + 1));
    const size_t cells = size_t(values.dimsX) * values.dimsY;
    for (size_t i = 0; i < cells; ++i)
      values.tileIds.push_back(u8(i % 3));
    values.tileTypes = {4, 5, 6};
    values.tileFlags = {0x01, 0x05, 0x7F};
    for (size_t i = 0; i < cells / 4; ++i)
      values.variants.push_back(u8(i * 37));
    values.shine = {9, 0, 0, 0x80, 0x3F, 0, 0, 0, 0x40, 0, 0, 0x80, 0x40, 0, 0, 0, 0x3F};
  }
  MapBytes Bytes() const { return TrnWriteStrippedChunk(header, codes, values); }
  // Heights in chunk order, as the decoder gives them.
  std::vector<float> Heights() const {
    std::vector<float> all;
    for (const TrnHeightChunkCode& code : codes) {
      const std::vector<float> h = TrnHeightsOfChunk(code);
      all.insert(all.end(), h.begin(), h.end());
    }
    return all;
  }
};

// The small test map (3 x 2 chunks) with a terrain and its tile textures.
MapBytes MapWithTerrain(const MapBytes& terrain,
                        const std::vector<std::u16string>& names = {u"tiles/grass.tex",
                                                                    u"tiles/rock.tex"},
                        u32 chunksX = 3) {
  SmallMap m;
  m.params.rect[2] = m.params.rect[0] + float(chunksX * 32) * XY_DIST;
  CMapFileWriter w;
  w.AddChunk(MAP_CHUNKID_HEADER, MAP_STAGE_STRIP, MapWriteHeader());
  w.AddChunk(MAP_CHUNKID_MAP_PARAMETERS, MAP_STAGE_STRIP, MapWriteParams(m.params, IdName(FILE_ID)));
  w.AddChunk(MAP_CHUNKID_TERRAIN, MAP_STAGE_STRIP, terrain);
  if (!names.empty())
    w.AddDependencies(MAP_CHUNKID_TERRAIN, MAP_STAGE_STRIP, names);
  return w.Image();
}

TEST(MapTerrainChunk, GeneratedTerrainIsBloatedAndLoadedIntact) {
  const StrippedTerrain t(3, 2);
  const MapBytes image = MapWithTerrain(t.Bytes());
  bool ok = false;
  const MapBytes bloated = BloatImage(image, FILE_ID, &ok);
  ASSERT_TRUE(ok);
  EXPECT_EQ(ChunkIds(bloated), (std::vector<u32>{0x20000000, 0x2000000C, 0x20000002, 0x21000002}));
  EXPECT_EQ(BloatImage(image, FILE_ID), bloated) << "two bloats differ";

  CLogCapture log;
  MapContext* map = LoadImage(bloated, FILE_ID);
  ASSERT_NE(map, nullptr);
  // The tile textures it names are not in the archive: they show white.
  EXPECT_EQ(log.Take(),
            (std::vector<std::string>{
                "Terrain texture 'tiles/grass.tex' failed to load.Solid texture substituted.",
                "Terrain texture 'tiles/rock.tex' failed to load.Solid texture substituted."}));
  const CTerrain* terrain = map->terrain;
  ASSERT_NE(terrain, nullptr);
  EXPECT_EQ(terrain->dims.x, 96u);
  EXPECT_EQ(terrain->dims.y, 64u);
  EXPECT_EQ(terrain->mapRect.x0, -3072.0f);
  EXPECT_EQ(terrain->mapRect.y1, 3072.0f);

  const std::vector<float> heights = t.Heights();
  std::vector<float> chunkOrder;
  u32 wrong = 0;
  for (u32 y = 0; y < 64; ++y)
    for (u32 x = 0; x < 96; ++x) {
      const size_t at = (size_t(y / 32) * 3 + x / 32) * 1024 + (y % 32) * 32 + x % 32;
      wrong += terrain->Height(x, y) != heights[at];
      wrong += terrain->mapMgr.tileIds.At(x, y) != t.values.tileIds[at];
    }
  EXPECT_EQ(wrong, 0u) << "heights or tile ids moved";
  for (u32 y = 0; y <= 64; ++y)
    EXPECT_EQ(terrain->Height(96, y), terrain->Height(95, std::min(y, 63u))) << y;
  for (u32 x = 0; x <= 96; ++x) {
    EXPECT_EQ(terrain->Height(x, 64), terrain->Height(std::min(x, 95u), 63)) << x;
    EXPECT_EQ(terrain->mapMgr.intensity.At(x, 64), terrain->mapMgr.intensity.At(std::min(x, 95u), 63));
  }

  std::vector<u8> intensity;
  TrnIntensityBakeAll(96, 64, TrnLightDirFromAngle(TrnLightAngleFromCode(127)), heights.data(),
                      &intensity);
  for (u32 y = 0; y < 64; y += 9)
    for (u32 x = 0; x < 96; x += 7)
      EXPECT_EQ(terrain->mapMgr.intensity.At(x, y),
                intensity[(size_t(y / 32) * 3 + x / 32) * 1024 + (y % 32) * 32 + x % 32]);

  EXPECT_EQ(terrain->mapMgr.tileTypes, (std::vector<u8>{4, 5, 6}));
  EXPECT_EQ(terrain->mapMgr.tileFlags, (std::vector<u32>{0x01, 0x05, 0x7F}));
  // Variant of cell (x, y): byte i of chunk row r holds cells 4i..4i+3.
  EXPECT_EQ(terrain->mapMgr.Variant(0, 0), t.values.variants[0] & 3u);
  EXPECT_EQ(terrain->mapMgr.Variant(33, 1), (t.values.variants[256 + 8] >> 2) & 3u);
  EXPECT_TRUE(terrain->tex.hasShine);
  EXPECT_EQ(terrain->tex.shine[0], 1.0f);
  EXPECT_EQ(terrain->tex.shine[1], 2.0f);
  EXPECT_EQ(terrain->tex.shine[2], 4.0f);
  EXPECT_EQ(terrain->tex.shine[3], 0.5f);
  EXPECT_EQ(terrain->tex.tileTextures,
            (std::vector<std::u16string>{u"tiles/grass.tex", u"tiles/rock.tex"}));
  MapDataDestroy(map);
}

TEST(MapTerrainChunk, AMapWithoutTerrainGetsAFlatOne) {
  CMapFileWriter w;
  w.AddChunk(MAP_CHUNKID_HEADER, MAP_STAGE_STRIP, MapWriteHeader());
  w.AddChunk(MAP_CHUNKID_MAP_PARAMETERS, MAP_STAGE_STRIP,
             MapWriteParams(SmallMap().params, IdName(FILE_ID)));
  MapContext* map = LoadImage(BloatImage(w.Image(), FILE_ID), FILE_ID);
  ASSERT_NE(map, nullptr);
  ASSERT_NE(map->terrain, nullptr);
  EXPECT_EQ(map->terrain->dims.x, 96u);
  EXPECT_EQ(map->terrain->Height(50, 50), -100.0f);
  MapDataDestroy(map);
}

// The stripped header's codes as the imported terrain holds them.
TEST(MapTerrainChunk, StrippedHeaderCodes) {
  struct Case {
    u32 viewChunks;
    u8 angleCode, ambientCode, diffuseCode;
    u32 viewRadius;
    float angle, ambient, diffuse;
  };
  const Case cases[] = {
      {63, 127, 255, 0, 63, 0.7853982f, 2.0f, 0.01f},
      {0, 0, 0, 255, 3, 0.0f, 0.01f, 2.0f},
      {5, 254, 51, 102, 5, 1.5707964f, 0.4f, 0.8f},
  };
  const TrnRectF rect{0, 0, 3072, 3072};
  for (const Case& c : cases) {
    StrippedTerrain t(1, 1);
    t.header.viewChunks = c.viewChunks;
    t.header.angleCode = c.angleCode;
    t.header.ambientCode = c.ambientCode;
    t.header.diffuseCode = c.diffuseCode;
    t.header.shadowColor = 0xF800;
    const MapBytes stripped = t.Bytes();
    TArray<u8> out;
    ASSERT_TRUE(TrnBloat(rect, u32(stripped.size()), stripped.data(), nullptr, &out));
    TrnChunkHeader header;
    ASSERT_TRUE(TrnReadBloatedHeader(out.Ptr() + 13, 26, &header));
    EXPECT_EQ(header.viewDistance, 3072.0f * c.viewChunks);
    CTerrain* terrain = TrnDataImport(rect, 0, out.Count(), out.Ptr(), nullptr, nullptr);
    ASSERT_NE(terrain, nullptr) << int(c.angleCode);
    EXPECT_EQ(terrain->update->viewRadius, c.viewRadius);
    EXPECT_EQ(terrain->tex.lightAngle, c.angle);
    EXPECT_FLOAT_EQ(terrain->tex.ambient, c.ambient);
    EXPECT_FLOAT_EQ(terrain->tex.diffuse, c.diffuse);
    EXPECT_EQ(terrain->tex.shadowColor, 0xF800);
    TrnDestroy(terrain);
  }
}

TEST(MapTerrainChunk, ShineAndEmptyListsInTheBloat) {
  const TrnRectF rect{0, 0, 3072, 3072};
  StrippedTerrain t(1, 1);
  t.values.shine.clear();
  MapBytes stripped = t.Bytes();
  TArray<u8> out;
  ASSERT_TRUE(TrnBloat(rect, u32(stripped.size()), stripped.data(), nullptr, &out));
  // Without shine settings the list ends right after the shadows.
  CTerrain* terrain = TrnDataImport(rect, 0, out.Count(), out.Ptr(), nullptr, nullptr);
  ASSERT_NE(terrain, nullptr);
  EXPECT_FALSE(terrain->tex.hasShine);
  TrnDestroy(terrain);

  // A tile type list of count 0 writes no sub-chunk; the import refuses it.
  t.values.tileTypes.clear();
  stripped = t.Bytes();
  out.SetCount(0);
  ASSERT_TRUE(TrnBloat(rect, u32(stripped.size()), stripped.data(), nullptr, &out));
  EXPECT_EQ(TrnDataImport(rect, 0, out.Count(), out.Ptr(), nullptr, nullptr), nullptr);
}

// Damaged Stripped terrain: the conversion fails and says which chunk.
TEST(MapTerrainChunk, DamagedStrippedChunksAreRefused) {
  struct Case {
    const char* what;
    std::function<MapBytes()> make;
  };
  const auto with = [](std::function<void(StrippedTerrain*)> change) {
    return [change] {
      StrippedTerrain t(3, 2);
      change(&t);
      return t.Bytes();
    };
  };
  const auto cut = [](size_t drop) {
    return [drop] {
      MapBytes b = StrippedTerrain(3, 2).Bytes();
      b.resize(b.size() - drop);
      return b;
    };
  };
  const Case cases[] = {
      {"wrong magic", [] { MapBytes b = StrippedTerrain(3, 2).Bytes(); b[0] ^= 1; return b; }},
      {"wrong version", [] { MapBytes b = StrippedTerrain(3, 2).Bytes(); b[4] = 16; return b; }},
      {"fixed bits", with([](StrippedTerrain* t) { t->header.fixedBits = 3; })},
      {"cell size", with([](StrippedTerrain* t) { t->header.cellSize = 64; })},
      {"terrain wider than the map", with([](StrippedTerrain* t) { *t = StrippedTerrain(4, 2); })},
      {"angle past a right angle", with([](StrippedTerrain* t) { t->header.angleCode = 255; })},
      {"tile id past the tile table", with([](StrippedTerrain* t) { t->values.tileIds[700] = 3; })},
      {"no end tag", cut(1)},
      {"shadows cut short", cut(200)},
      {"heights cut short", [] {
         MapBytes b = StrippedTerrain(3, 2).Bytes();
         b.resize(8 + 10 + 40);
         return b;
       }},
      {"empty", [] { return MapBytes{}; }},
  };
  for (const Case& c : cases) {
    CLogCapture log;
    bool ok = true;
    EXPECT_EQ(BloatImage(MapWithTerrain(c.make()), FILE_ID, &ok), MapBytes{}) << c.what;
    EXPECT_FALSE(ok) << c.what;
    const std::vector<std::string> lines = log.Take();
    ASSERT_FALSE(lines.empty()) << c.what;
    EXPECT_EQ(lines.back(), STRIPPED_CORRUPT) << c.what;
  }
  // A terrain wider than any map loads is refused, even when the map
  // rectangle matches it.
  CLogCapture log;
  bool ok = true;
  StrippedTerrain wide(129, 2);
  EXPECT_EQ(BloatImage(MapWithTerrain(wide.Bytes(), {u"tiles/grass.tex", u"tiles/rock.tex"}, 129),
                       FILE_ID, &ok),
            MapBytes{});
  EXPECT_FALSE(ok);
  const std::vector<std::string> lines = log.Take();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.front(), "Terrain: refused terrain size 4128 x 64 cells");
  EXPECT_EQ(lines.back(), STRIPPED_CORRUPT);
}

// A good Bloated 32 x 32 terrain and the damage the import refuses.
struct BloatedTerrain {
  TrnBloatedHeaderValues header;
  TrnWriteChunkValues values;
  std::vector<float> heights = std::vector<float>(1024, -50.0f);
  std::vector<u8> intensity = std::vector<u8>(1024, 200);
  MapBytes Bytes() const { return TrnWriteBloatedChunk(header, heights, intensity, values); }
};

TEST(MapTerrainChunk, BloatedChunkChecks) {
  struct Case {
    const char* what;
    std::function<void(BloatedTerrain*)> change;
    bool imports;
  };
  const Case cases[] = {
      {"as written", [](BloatedTerrain*) {}, true},
      {"a right angle", [](BloatedTerrain* t) { t->header.lightAngle = 1.5707964f; }, true},
      {"past a right angle", [](BloatedTerrain* t) { t->header.lightAngle = 1.5769806f; }, false},
      {"negative view distance", [](BloatedTerrain* t) { t->header.viewDistance = -1; }, false},
      {"width not whole chunks", [](BloatedTerrain* t) { t->header.dimsX = 48; }, false},
      {"4096 x 4128 cells", [](BloatedTerrain* t) { t->header.dimsX = 4096, t->header.dimsY = 4128; }, false},
      {"heights short", [](BloatedTerrain* t) { t->heights.resize(1023); }, false},
      {"intensity short", [](BloatedTerrain* t) { t->intensity.resize(10); }, false},
      {"no tile flags", [](BloatedTerrain* t) { t->values.tileFlags.clear(); }, true},
      {"tile id past the table", [](BloatedTerrain* t) { t->values.tileIds.assign(1024, 1); }, false},
      {"shadow record short", [](BloatedTerrain* t) { t->values.shadowRecords = {0, 0, 0, 0, 1}; }, false},
      {"shine short", [](BloatedTerrain* t) { t->values.shine = {1, 2, 3}; }, false},
      {"shine normal scale not a number",
       [](BloatedTerrain* t) {
         t->values.shine = {9, 0, 0, 0xC0, 0x7F, 0, 0, 0, 0x40, 0, 0, 0x80, 0x40, 0, 0, 0, 0x3F};
       },
       false},
      {"shine height infinite",
       [](BloatedTerrain* t) {
         t->values.shine = {9, 0, 0, 0x80, 0x3F, 0, 0, 0x80, 0x7F, 0, 0, 0x80, 0x40, 0, 0, 0, 0x3F};
       },
       false},
  };
  const TrnRectF rect{0, 0, 3072, 3072};
  for (const Case& c : cases) {
    BloatedTerrain t;
    c.change(&t);
    const MapBytes bytes = t.Bytes();
    CTerrain* terrain = TrnDataImport(rect, 0, u32(bytes.size()), bytes.data(), nullptr, nullptr);
    EXPECT_EQ(terrain != nullptr, c.imports) << c.what;
    if (terrain)
      TrnDestroy(terrain);
  }

  // Tiles the flag list leaves out read as having no flags.
  BloatedTerrain noFlags;
  noFlags.values.tileFlags.clear();
  const MapBytes noFlagBytes = noFlags.Bytes();
  CTerrain* flagless =
      TrnDataImport(rect, 0, u32(noFlagBytes.size()), noFlagBytes.data(), nullptr, nullptr);
  ASSERT_NE(flagless, nullptr);
  EXPECT_EQ(TrnGetTileFlags(flagless, 0, 0), 0u);
  u32 tileCount = 0;
  EXPECT_NE(TrnGetTileTable(flagless, &tileCount), nullptr);
  EXPECT_EQ(tileCount, 1u);
  TrnDestroy(flagless);

  // Tile flag bytes lose their top bit.
  BloatedTerrain high;
  high.values.tileFlags = {0x85, 0xFF, 0x80};
  const MapBytes highBytes = high.Bytes();
  CTerrain* terrain =
      TrnDataImport(rect, 0, u32(highBytes.size()), highBytes.data(), nullptr, nullptr);
  ASSERT_NE(terrain, nullptr);
  EXPECT_EQ(terrain->mapMgr.tileFlags, (std::vector<u32>{0x05, 0x7F, 0x00}));
  TrnDestroy(terrain);

  // Sub-chunks out of order, and a list without its end tag.
  const MapBytes good = BloatedTerrain().Bytes();
  MapBytes swapped = good;
  swapped[8] = TRN_TAG_HEIGHTS;
  MapBytes noEnd(good.begin(), good.end() - 5);
  for (const MapBytes* bytes : {&swapped, &noEnd})
    EXPECT_EQ(TrnDataImport(rect, 0, u32(bytes->size()), bytes->data(), nullptr, nullptr), nullptr);
  // Every shorter prefix fails without reading past it.
  for (size_t n = 0; n < good.size(); n += 97) {
    MapBytes prefix(good.begin(), good.begin() + n);
    EXPECT_EQ(TrnDataImport(rect, 0, u32(n), prefix.data(), nullptr, nullptr), nullptr) << n;
  }
}

TEST(MapTerrainChunk, DependencyNames) {
  const TrnRectF rect{0, 0, 3072, 3072};
  const MapBytes bytes = BloatedTerrain().Bytes();
  struct Case {
    u32 flags;
    std::u16string names;  // each ended by 0, then an empty name
    std::u16string shine;
    std::vector<std::u16string> tiles;
  };
  const Case cases[] = {
      {0, std::u16string(u"a.tex\0b.tex\0\0", 13), u"", {u"a.tex", u"b.tex"}},
      {TRN_FLAG_SHINE_TEXTURE, std::u16string(u"s.tex\0b.tex\0\0", 13), u"s.tex", {u"b.tex"}},
      {TRN_FLAG_SHINE_TEXTURE, std::u16string(u"s.tex\0\0", 7), u"s.tex", {}},
  };
  for (const Case& c : cases) {
    CTerrain* terrain =
        TrnDataImport(rect, c.flags, u32(bytes.size()), bytes.data(), c.names.data(), nullptr);
    ASSERT_NE(terrain, nullptr);
    EXPECT_EQ(terrain->tex.shineTexture, c.shine);
    EXPECT_EQ(terrain->tex.tileTextures, c.tiles);
    TrnDestroy(terrain);
  }
}

TEST(MapTerrainChunk, DamagedBloatedTerrainFailsTheLoad) {
  bool ok = false;
  MapBytes bloated = BloatImage(MapWithTerrain(StrippedTerrain(3, 2).Bytes()), FILE_ID, &ok);
  ASSERT_TRUE(ok);
  // The header sub-chunk's first dims byte: 96 cells become 97.
  const MapBytes magic = {0x34, 0x11, 0x82, 0x87};
  const auto at = std::search(bloated.begin(), bloated.end(), magic.begin(), magic.end());
  ASSERT_NE(at, bloated.end());
  at[8 + 5] = 97;
  CLogCapture log;
  EXPECT_EQ(LoadImage(bloated, FILE_ID), nullptr);
  const std::vector<std::string> lines = log.Take();
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[lines.size() - 2], IMPORT_FAILED);
  EXPECT_EQ(lines.back(), BLOATED_CORRUPT);
}

// The map answers altitude from its terrain; a point west of the rectangle
// is logged and answered for the nearest point inside it.
TEST(MapTerrainChunk, MapAltitudeComesFromTheTerrain) {
  ASSERT_TRUE(MapCreate(u"(null)", 0, nullptr, 0));
  MapContext* map = MapGetContext();
  ASSERT_NE(map, nullptr);
  ASSERT_NE(map->terrain, nullptr);
  CTerrain* terrain = map->terrain;
  for (u32 y = 0; y <= terrain->dims.y; ++y)
    for (u32 x = 0; x <= terrain->dims.x; ++x)
      terrain->mapMgr.heights.At(x, y) = TrnTestHeight(x, y);
  terrain->mapMgr.ChunkRangesUpdateAll();
  const float x0 = map->params.rect[0];
  const float y = map->params.rect[1] + 1000.0f;

  CLogCapture log;
  float outside = 0, inside = 0, reference = 0;
  Coord3f normal{};
  EXPECT_TRUE(MapQueryAltitude({x0 - 10, y, 0, 0}, 1, &outside, &normal));
  const std::vector<std::string> lines = log.Take();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].rfind("MapQueryAltitude() invalid params point=(", 0), 0u) << lines[0];
  EXPECT_TRUE(MapQueryAltitude({x0 + 1, y, 0, 0}, 1, &inside, nullptr));
  EXPECT_EQ(log.Take(), std::vector<std::string>{});
  EXPECT_EQ(outside, inside);
  ASSERT_TRUE(TrnQueryAltitude(terrain, {x0 + 1, y, 1}, &reference, nullptr));
  EXPECT_EQ(inside, reference);
  // Normalised with the fast table square root.
  EXPECT_NEAR(normal.x * normal.x + normal.y * normal.y + normal.z * normal.z, 1.0f, 5e-3f);
  MapDestroy();
}

}  // namespace

}  // namespace mapterrain_test
