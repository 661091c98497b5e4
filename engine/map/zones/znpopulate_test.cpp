// Ground-cover population and the placement map: level windows, pattern
// placement, and determinism (two sweeps, a view that moves away and back).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "engine/gr/grimage.h"
#include "engine/gr/grmodel.h"
#include "engine/gr/grtexture.h"
#include "engine/map/terrain/terrain.h"
#include "engine/map/zones/znint.h"
#include "engine/model/mdlinst.h"
#include "tools/mapwrite/zonewrite.h"

namespace znpopulate_test {

namespace {

using namespace IZones;

const float MAP_RECT[4] = {-6144.0f, -6144.0f, 6144.0f, 6144.0f};

// A zones object over a flat terrain (ground at z = -100) holding one square
// zone of the given layers.
struct Fixture {
  explicit Fixture(std::vector<MapWriteZoneLayer> layers, float half = 3000.0f) {
    MapWriteZoneValues v;
    v.defs.push_back({1, u"", std::move(layers)});
    v.zones.push_back({1, 3, 32768, 0, {{-half, -half}, {-half, half}, {half, half}, {half, -half}},
                       0, {}});
    TArray<u8> bloated;
    const MapBytes stripped = MapWriteZones(v);
    EXPECT_TRUE(ZnBloat(MAP_RECT, 0, u32(stripped.size()), stripped.data(), &bloated));
    for (const std::u16string& name : MapWriteZoneNames(v))
      names += name + u'\0';
    names += u'\0';
    zones = ZnImport(MAP_RECT, 0, bloated.Count(), bloated.Ptr(), names.c_str());
    terrain = ITerrain::TrnCreate({MAP_RECT[0], MAP_RECT[1], MAP_RECT[2], MAP_RECT[3]}, 0);
    ZnSetTerrain(zones, terrain);
  }
  ~Fixture() {
    ZnDestroy(zones);
    ITerrain::TrnDestroy(terrain);
  }
  void Look(float x, float y) {
    const float camera[3] = {x, y, -500.0f};
    const float focus[3] = {x, y + 100.0f, -100.0f};
    ZnUpdate(zones, camera, focus);
  }
  // Every placement of a level's window: level, chunk and the record's values.
  std::vector<std::vector<float>> Window(u32 level) const {
    std::vector<std::vector<float>> out;
    const CPlacementMap& map = *zones->placement;
    const ChunkRect& w = map.Level(level).active;
    for (s32 y = w.y0; y < w.y1; ++y)
      for (s32 x = w.x0; x < w.x1; ++x) {
        const Placement* first;
        u32 filled;
        const u32 count = map.GetChunk(level, x, y, &first, &filled);
        for (u32 i = 0; i < count; ++i) {
          const Placement& p = first[i];
          out.push_back({float(x), float(y), float(filled), float(p.modelIndex), float(p.cluster),
                         p.position[0], p.position[1], p.position[2], p.forward[0], p.forward[1],
                         p.forward[2], p.up[0], p.up[1], p.up[2]});
        }
      }
    return out;
  }
  std::u16string names;
  MapZones* zones = nullptr;
  ITerrain::CTerrain* terrain = nullptr;
};

MapWriteZoneLayer Layer(float spacing, u8 pattern, float density, u32 flags = 0) {
  return {0, spacing, 30.0f, density, 0.0f, pattern,
          {{0.5f, flags, u"a.mdl"}, {1.0f, flags, u"b.mdl"}}};
}

TEST(ZnPopulate, LevelSizesFollowTheRangeFactor) {
  const s32 one[] = {24, 24, 20, 17, 11}, two[] = {84, 47, 39, 33, 21};
  const float radius[] = {2208, 4416, 7296, 12288, 15360};
  for (u32 level = 0; level < ZONE_LEVEL_COUNT; ++level) {
    EXPECT_EQ(ZoneLevelHalfSize(level, 1), one[level]);
    EXPECT_EQ(ZoneLevelHalfSize(level, 2), two[level]);
    EXPECT_EQ(ZoneLevelRadius(level, 1), radius[level]);
  }
}

TEST(ZnPopulate, WindowsFollowTheCameraClippedToTheMap) {
  Fixture f({Layer(5.0f, 4, 1.0f)});
  ASSERT_NE(f.zones, nullptr);
  const CPlacementMap& map = *f.zones->placement;
  // Camera cell -5: level 0 centres on -8; level 4's 22 x 22 window sits
  // around chunk -1, clipped to the map's 8 x 8 chunks of 1536.
  f.Look(-5 * 96.0f + 10.0f, 10.0f);
  EXPECT_EQ(map.Level(0).active, (ChunkRect{-32, -24, 16, 24}));
  EXPECT_EQ(map.Level(4).active, (ChunkRect{-4, -4, 4, 4}));
  // 32 cells east: only the levels whose chunk changed move.
  const ChunkRect level3 = map.Level(3).active;
  f.Look(27 * 96.0f + 10.0f, 10.0f);
  EXPECT_EQ(map.Level(0).active, (ChunkRect{0, -24, 48, 24}));
  EXPECT_EQ(map.Level(3).active, level3);
  // Far outside the map every window that no longer overlaps it is empty.
  f.Look(100000.0f, 100000.0f);
  for (u32 level = 0; level < ZONE_LEVEL_COUNT; ++level)
    EXPECT_TRUE(map.Level(level).active.Empty()) << level;
}

TEST(ZnPopulate, PatternFourFillsEverySquareAtItsFarCorner) {
  Fixture f({Layer(5.0f, 4, 1.0f)});
  f.Look(10.0f, 10.0f);
  const CPlacementMap& map = *f.zones->placement;
  const Placement* first;
  u32 filled;
  ASSERT_EQ(map.GetChunk(0, 2, 3, &first, &filled), 5u);
  EXPECT_EQ(filled, 0x1Fu);
  for (u32 i = 0; i < 5; ++i) {
    EXPECT_FLOAT_EQ(first[i].position[0], 2 * 96.0f + (ZONE_SLOT_OFFSETS[i][0] + 0.4f) * 96 - 5);
    EXPECT_FLOAT_EQ(first[i].position[1], 3 * 96.0f + (ZONE_SLOT_OFFSETS[i][1] + 0.4f) * 96 - 5);
    EXPECT_EQ(first[i].position[2], -100.0f);  // on the ground
    EXPECT_EQ(first[i].up[2], -1.0f);
  }
  // Outside the zone, and on sites a coarser placement keeps free, nothing.
  EXPECT_EQ(map.GetChunk(0, -40, 0, &first, &filled), 0u);
}

TEST(ZnPopulate, PlacementsRepeatAfterTheViewMovesAwayAndBack) {
  // A random pattern at level 0, a noise pattern at level 1 and a sparse
  // layer at level 4 whose placements keep the finer ones away.
  Fixture f({Layer(5.0f, 0, 0.6f), Layer(12.0f, 1, 0.8f), Layer(90.0f, 0, 0.5f)});
  f.Look(200.0f, -300.0f);
  std::vector<std::vector<float>> before[ZONE_LEVEL_COUNT];
  for (u32 level = 0; level < ZONE_LEVEL_COUNT; ++level)
    before[level] = f.Window(level);
  EXPECT_GT(before[0].size(), 100u);
  EXPECT_GT(before[4].size(), 0u);
  // Away by small steps (strips move through the rings), far away, and back.
  for (float x = 200.0f; x < 2600.0f; x += 150.0f)
    f.Look(x, -300.0f);
  f.Look(-5000.0f, 5000.0f);
  f.Look(200.0f, -300.0f);
  for (u32 level = 0; level < ZONE_LEVEL_COUNT; ++level)
    EXPECT_EQ(f.Window(level), before[level]) << level;

  // Two sweeps of the whole map give the same records, and the windows
  // hold what they held.
  std::vector<ZnPlacement> a, b;
  ZnGetPlacements(f.zones, 1, false, &a);
  ZnGetPlacements(f.zones, 1, false, &b);
  ASSERT_FALSE(a.empty());
  ASSERT_EQ(a.size(), b.size());
  for (size_t i = 0; i < a.size(); ++i) {
    EXPECT_EQ(std::u16string(a[i].modelName), std::u16string(b[i].modelName));
    EXPECT_EQ(std::vector<float>(a[i].position, a[i].position + 3),
              std::vector<float>(b[i].position, b[i].position + 3));
  }
  for (u32 level = 0; level < ZONE_LEVEL_COUNT; ++level)
    EXPECT_EQ(f.Window(level), before[level]) << level;
  // The models have no collision data: radius 0, left out with skipZero.
  std::vector<ZnPlacement> skipped;
  ZnGetPlacements(f.zones, 1, true, &skipped);
  EXPECT_TRUE(skipped.empty());
}

TEST(ZnPopulate, TwoImportsOfOneChunkGrowTheSameGround) {
  const std::vector<MapWriteZoneLayer> layers = {Layer(5.0f, 0, 0.6f), Layer(40.0f, 2, 0.9f)};
  Fixture a(layers), b(layers);
  a.Look(-700.0f, 900.0f);
  b.Look(-700.0f, 900.0f);
  for (u32 level = 0; level < ZONE_LEVEL_COUNT; ++level)
    EXPECT_EQ(a.Window(level), b.Window(level)) << level;
  EXPECT_FALSE(a.Window(0).empty());
}

TEST(ZnPopulate, SiteFlagsKeepPlacementsOffUnsuitedGround) {
  struct Case {
    u32 flags;
    bool placed;
  };
  // Flat ground at z = -100, zone altitude 0: heights above the zone's
  // altitude by more than 16 pass; 0x40 and 0x80 want ground at or below it.
  const Case cases[] = {{0, true},     {0x80, false}, {0x40, false}, {0x100, false},
                        {0x1, true},   {0x10, true},  {0x8, false},  {0x400, false},
                        {0x200, true}, {0x41, true}};
  for (const Case& c : cases) {
    Fixture f({Layer(30.0f, 4, 1.0f, c.flags)});
    f.Look(10.0f, 10.0f);
    EXPECT_EQ(!f.Window(2).empty(), c.placed) << std::hex << c.flags;
    if (c.flags == 0x41 && !f.Window(2).empty()) {
      EXPECT_EQ(f.Window(2)[0][7], 0.0f);  // stands at the zone altitude
    }
  }
}

TEST(ZnPopulate, ModelsOfTheFinerLevelsDrawInTheGroundCoverGroup) {
  // A layer of the given spacing fills the given level; every model it
  // creates draws in render group 8.
  const struct {
    float spacing;
    u32 level;
  } cases[] = {{12.0f, 1}, {30.0f, 2}, {90.0f, 4}};
  for (const auto& c : cases) {
    Fixture f({Layer(c.spacing, 4, 1.0f)});
    f.Look(10.0f, 10.0f);
    const CPlacementMap& map = *f.zones->placement;
    const ChunkRect& w = map.Level(c.level).active;
    u32 models = 0;
    for (s32 y = w.y0; y < w.y1; ++y)
      for (s32 x = w.x0; x < w.x1; ++x) {
        const Placement* first;
        u32 filled;
        const u32 count = map.GetChunk(c.level, x, y, &first, &filled);
        for (u32 i = 0; i < count; ++i) {
          ASSERT_NE(first[i].model, nullptr) << c.level;
          const ModelInstance* inst = ModelFromHandle(first[i].model);
          EXPECT_EQ(IGrModelGetLayer(IGrModelFromHandle(inst->grModel)), 8u) << c.level;
          ++models;
        }
      }
    EXPECT_GT(models, 0u) << c.level;
  }
}

TEST(ZnPopulate, ModelsOnGroundInFullShadowAreMadeDark) {
  // Every terrain chunk gets a light texture of one alpha: 255 is no light
  // at all, 254 a little. Only full shadow gives the dark creation flag.
  const struct {
    u8 alpha;
    bool dark;
  } cases[] = {{255, true}, {254, false}};
  for (const auto& c : cases) {
    Fixture f({Layer(12.0f, 4, 1.0f)});
    ITerrain::CTerrain* t = f.terrain;
    for (u32 cy = 0; cy < t->dims.y / 32; ++cy)
      for (u32 cx = 0; cx < t->dims.x / 32; ++cx) {
        const Coord2u dims{4, 4};
        u8** bits = GrImageAlloc(GR_FORMAT_DXT5, dims, 1, nullptr);
        std::memset(bits[0], 0, 16);
        bits[0][0] = bits[0][1] = c.alpha;
        ITerrain::CChunk* chunk = t->chunks.GetOrCreateChunk({cx, cy});
        chunk->aux = GrTextureCreate(bits, GR_FORMAT_DXT5, dims, 1, GR_TEXTURE_TRANSFER_OWNERSHIP);
        chunk->builtTexLevel = 0;
      }
    f.Look(10.0f, 10.0f);
    const CPlacementMap& map = *f.zones->placement;
    const ChunkRect& w = map.Level(1).active;
    u32 models = 0, dark = 0;
    for (s32 y = w.y0; y < w.y1; ++y)
      for (s32 x = w.x0; x < w.x1; ++x) {
        const Placement* first;
        u32 filled;
        const u32 count = map.GetChunk(1, x, y, &first, &filled);
        for (u32 i = 0; i < count; ++i) {
          ++models;
          dark += (ModelFromHandle(first[i].model)->flags & 0x40) != 0;
        }
      }
    EXPECT_GT(models, 0u);
    EXPECT_EQ(dark, c.dark ? models : 0u) << int(c.alpha);
  }
}

TEST(ZnPopulate, ValueNoiseInterpolatesTheTable) {
  EXPECT_FLOAT_EQ(ZoneValueNoise(0, 0, 0.5f), 0.0607f);
  // Halfway between columns 0 and 1 of row 0.
  EXPECT_FLOAT_EQ(ZoneValueNoise(1, 0, 0.5f), 0.0607f + (0.5044f - 0.0607f) * 0.5f);
  // Coordinates wrap every 16 cells.
  EXPECT_FLOAT_EQ(ZoneValueNoise(32, 64, 0.5f), ZoneValueNoise(0, 0, 0.5f));
}

}  // namespace

}  // namespace znpopulate_test
