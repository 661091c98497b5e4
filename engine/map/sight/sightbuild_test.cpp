// The sight solids build: the tree over the props of a map, the shared
// solid models, and a bloated map whose props block sight.
#include "engine/map/sight/sightbuild.h"

#include <gtest/gtest.h>

#include "base/rtl/bytes.h"
#include "engine/map/props/proptest_util.h"
#include "tools/mapwrite/propwrite.h"
#include "tools/mapwrite/sightwrite.h"
#include "tools/mapwrite/zonewrite.h"
#include "engine/map/terrain/terrain.h"

namespace sightbuild_test {

namespace {

using namespace MapTest;
using SightBuildTest = PropArchiveTest;

const float RECT[4] = {0.0f, 0.0f, 24576.0f, 24576.0f};

struct Blobs {
  MapBytes nodes, placements, models;
};

Blobs Build(const float rect[4], const Props* props) {
  TArray<u8> blobs[3];
  StBuild(rect, props, nullptr, &blobs[0], &blobs[1], &blobs[2]);
  return {Bytes(blobs[0]), Bytes(blobs[1]), Bytes(blobs[2])};
}

// Props of `model` at the given x (y 1000), flags as given.
Props* PropsAt(const float rect[4], u32 model, const std::vector<float>& xs, u32 flags = 0) {
  Props* props = PropCreate(rect);
  const std::u16string name = Name(model);
  for (float x : xs)
    PropAdd(props, name.c_str(), {x, 1000, 0}, {0, 1, 0}, {0, 0, -1}, 1, 0, flags);
  return props;
}

u32 NodeCount(const std::vector<u8>& nodes, u32 at) {
  return ByteGet32(nodes.data() + at + 12);
}

TEST_F(SightBuildTest, AMapWithoutSolidsGivesOneEmptyRoot) {
  Props* see = PropsAt(RECT, BOX_MODEL, {100, 200}, PROP_FLAG_SEE_THROUGH);
  Props* bare = PropsAt(RECT, BARE_MODEL, {100, 200});
  Props* missing = PropsAt(RECT, 0x7777, {100});
  for (const Props* props : {static_cast<const Props*>(nullptr), static_cast<const Props*>(see),
                             static_cast<const Props*>(bare), static_cast<const Props*>(missing)}) {
    const Blobs b = Build(RECT, props);
    ASSERT_EQ(b.nodes.size(), 16u);
    EXPECT_EQ(NodeCount(b.nodes, 0), 0u);
    float split;
    std::memcpy(&split, b.nodes.data() + 8, 4);
    EXPECT_EQ(split, 12288.0f);
    EXPECT_TRUE(b.placements.empty());
    EXPECT_TRUE(b.models.empty());
  }
  PropDestroy(see);
  PropDestroy(bare);
  PropDestroy(missing);
}

TEST_F(SightBuildTest, TheSixthSmallPlacementSplitsALeafAndModelsAreShared) {
  // Three props west of the root's split, two east, and a sixth on it
  // (x = 12288), which goes to both children.
  Props* props = PropsAt(RECT, BOX_MODEL, {100, 300, 500, 20000, 22000, 12288});
  const Blobs b = Build(RECT, props);
  EXPECT_EQ(NodeCount(b.nodes, 0), 0u) << "the root handed all six on";
  const u32 child0 = ByteGet32(b.nodes.data()), child1 = ByteGet32(b.nodes.data() + 4);
  EXPECT_EQ(child1, 16u) << "child 1's subtree is written first";
  EXPECT_EQ(child0, 16u + 16u + 3u * 4u);
  EXPECT_EQ(NodeCount(b.nodes, child0), 4u);
  EXPECT_EQ(NodeCount(b.nodes, child1), 3u);
  EXPECT_EQ(b.placements.size(), 6u * SIGHT_PLACEMENT_BYTES);
  EXPECT_EQ(b.models.size(), 4u + 4u + 8u + 6u * 16u) << "one model for six props";
  for (u32 i = 0; i < 6; ++i)
    EXPECT_EQ(ByteGet32(b.placements.data() + i * SIGHT_PLACEMENT_BYTES), 0u);
  // The written rows take world points into the model: the first placement
  // met is child 1's first, the prop at x 20000.
  float w;
  std::memcpy(&w, b.placements.data() + 4 + 12, 4);
  EXPECT_EQ(w, -20000.0f);
  PropDestroy(props);
}

TEST_F(SightBuildTest, APlacementOverAQuarterOfANodeStaysThere) {
  const float small[4] = {0, 0, 30, 30};  // 900 square units; a cube covers 400
  Props* props = PropsAt(small, BOX_MODEL, {15, 15, 15, 15, 15, 15, 15});
  const Blobs b = Build(small, props);
  ASSERT_EQ(b.nodes.size(), 16u + 7u * 4u);
  EXPECT_EQ(NodeCount(b.nodes, 0), 7u);
  EXPECT_EQ(ByteGet32(b.nodes.data()), 0u);
  PropDestroy(props);
}

TEST_F(SightBuildTest, ABloatedMapBlocksSightThroughItsProps) {
  MapWritePropsStrippedValues stripped;
  MapWritePropStripped box, door, glass;
  box.name = 0;
  box.x = 1000;
  box.y = 0;
  door.name = 1;
  door.x = 2000;
  glass.name = 0;
  glass.x = 3000;
  glass.flags = PROP_FLAG_SEE_THROUGH;
  stripped.props = {box, door, glass};
  stripped.ids = {{5, 1}};
  CMapFileWriter w;
  const MapBytes small = StrippedImage(SmallMap(), MAP_FILE_ID);
  CopyChunks(small, &w);
  w.AddChunk(MAP_CHUNKID_PROPS, MAP_STAGE_STRIP, MapWritePropsStripped(stripped));
  w.AddDependencies(MAP_CHUNKID_PROPS, MAP_STAGE_STRIP, {Name(BOX_MODEL), Name(DOOR_MODEL)});
  w.AddChunk(MAP_CHUNKID_SIGHT, MAP_STAGE_STRIP, MapWriteSightStripped());
  const MapBytes image = w.Image();
  const MapBytes bloated = BloatImage(image, MAP_FILE_ID);
  ASSERT_FALSE(bloated.empty());
  EXPECT_EQ(bloated, BloatImage(image, MAP_FILE_ID)) << "two bloats, one result";
  MapContext* map = LoadImage(bloated, MAP_FILE_ID);
  ASSERT_NE(map, nullptr);
  ASSERT_NE(map->sight, nullptr);
  EXPECT_EQ(map->sight->data.placements.size(), 2u) << "the see-through prop has none";
  struct Case {
    float x;
    bool blocked;
  } cases[] = {{1000, true}, {2000, false}, {3000, false}, {1500, false}};
  for (const Case& c : cases) {
    const float from[3] = {c.x, -200, -3}, to[3] = {c.x, 200, -3};
    float t = 1.0f;
    EXPECT_EQ(StIsLineOfSight(map->sight, from, to, 0, &t, 0.0f), c.blocked) << c.x;
  }
  StSetPlacementState(map->sight, 5, 1);
  const float from[3] = {2000, -200, -3}, to[3] = {2000, 200, -3};
  float t = 1.0f;
  EXPECT_TRUE(StIsLineOfSight(map->sight, from, to, 0, &t, 0.0f)) << "the door closed";
  EXPECT_NEAR(t, (200.0f - 10.0390625f) / 400.0f, 1e-5f);
  MapDataDestroy(map);

  // A Sight chunk that is not a Stripped one fails the bloat.
  CMapFileWriter bad;
  bad.AddChunk(MAP_CHUNKID_HEADER, MAP_STAGE_STRIP, MapWriteHeader());
  bad.AddChunk(MAP_CHUNKID_SIGHT, MAP_STAGE_STRIP, MapWriteSightStripped(3));
  bool ok = true;
  CLogCapture log;
  BloatImage(bad.Image(), MAP_FILE_ID, &ok);
  EXPECT_FALSE(ok);
  EXPECT_EQ(log.Take(),
            std::vector<std::string>{"Map '0x000010' corrupt chunk 'Sight Stripped Data'"});
}

// Ground cover of level 1 and up joins the props: the trees of a one-chunk
// zone of the box model become placements with the ground-cover id. Pattern
// 4 fills every square whose disc stays in the zone: three of the five (the
// other two reach into the next chunks).
TEST_F(SightBuildTest, GroundCoverPlacementsJoinTheTree) {
  const std::u16string name = Name(BOX_MODEL);
  MapWriteZoneValues v;
  v.defs.push_back({1, u"", {{0, 100.0f, 0.0f, 1.0f, 0.0f, 4, {{1.0f, 0, name}}}}});
  v.zones.push_back({1, 0, 32768, 0, {{0, 0}, {0, 1536}, {1536, 1536}, {1536, 0}}, 0, {}});
  const MapBytes stripped = MapWriteZones(v);
  TArray<u8> bloated;
  ASSERT_TRUE(ZnBloat(RECT, 0, u32(stripped.size()), stripped.data(), &bloated));
  const std::u16string names = name + u'\0' + u'\0';
  MapZones* zones = ZnImport(RECT, 0, bloated.Count(), bloated.Ptr(), names.c_str());
  ASSERT_NE(zones, nullptr);
  ITerrain::CTerrain* terrain = ITerrain::TrnCreate({RECT[0], RECT[1], RECT[2], RECT[3]}, 0);
  ZnSetTerrain(zones, terrain);
  TArray<u8> blobs[3];
  StBuild(RECT, nullptr, zones, &blobs[0], &blobs[1], &blobs[2]);
  ASSERT_EQ(blobs[1].Count(), 3u * SIGHT_PLACEMENT_BYTES);
  for (u32 i = 0; i < 3; ++i)
    EXPECT_EQ(ByteGet32(blobs[1].Ptr() + i * SIGHT_PLACEMENT_BYTES + 52), SIGHT_ZONE_PLACEMENT_ID);
  // The same map twice gives the same bytes.
  TArray<u8> again[3];
  StBuild(RECT, nullptr, zones, &again[0], &again[1], &again[2]);
  EXPECT_EQ(Bytes(again[1]), Bytes(blobs[1]));
  ZnDestroy(zones);
  ITerrain::TrnDestroy(terrain);
}

}  // namespace

}  // namespace sightbuild_test
