// Ground cover handed to the bloat's builders: collision radii read from
// the models' collision files, and the path build's placement circles.
#include <gtest/gtest.h>


#include "engine/map/path/path.h"
#include "engine/map/path/pathhooks.h"
#include "engine/map/props/proptest_util.h"
#include "engine/map/terrain/terrain.h"
#include "engine/map/zones/znint.h"
#include "tools/mapwrite/zonewrite.h"

namespace zngather_test {

namespace {

using namespace MapTest;
using ZoneGatherTest = PropArchiveTest;

constexpr u32 TREE_MODEL = 0x510;  // collision radius 25, radius 40
const float RECT[4] = {0.0f, 0.0f, 6144.0f, 6144.0f};

TEST_F(ZoneGatherTest, PathBuildGetsTheCoarsePlacementsWithTheirRadii) {
  StoreModel(TREE_MODEL,
             {{MDL_CHUNK_COLLISION_FLAGS, MdlWriteCollisionFlags(0x40, 0)},
              {MDL_CHUNK_COLLISION_EXTENTS,
               MdlWriteCollisionCylinders({{1, 25, 40, 0}})}});
  const std::u16string tree = Name(TREE_MODEL), bush = Name(BOX_MODEL);
  // A level-4 layer of trees (scale varies) and a level-1 layer of bushes,
  // whose placements the path build leaves to the finer levels.
  MapWriteZoneValues v;
  v.defs.push_back({1, u"",
                    {{0, 100.0f, 0.0f, 1.0f, 0.25f, 4, {{1.0f, 0, tree}}},
                     {0, 12.0f, 0.0f, 1.0f, 0.0f, 4, {{1.0f, 0, bush}}}}});
  v.zones.push_back({1, 0, 32768, 0, {{0, 0}, {0, 3072}, {3072, 3072}, {3072, 0}}, 0, {}});
  const MapBytes stripped = MapWriteZones(v);
  TArray<u8> bloated;
  ASSERT_TRUE(ZnBloat(RECT, 0, u32(stripped.size()), stripped.data(), &bloated));
  const std::u16string names = NameList(MapWriteZoneNames(v));
  MapBloatState state{};
  std::copy(RECT, RECT + 4, state.params.rect);
  state.zones = ZnImport(RECT, 0, bloated.Count(), bloated.Ptr(), names.c_str());
  ASSERT_NE(state.zones, nullptr);
  state.terrain = ITerrain::TrnCreate({RECT[0], RECT[1], RECT[2], RECT[3]}, 0);
  ZnSetTerrain(state.zones, state.terrain);

  const IZones::ModelInfo* info = state.zones->models.GetModelInfo(tree);
  EXPECT_EQ(info->collisionRadius, 25.0f);
  EXPECT_EQ(info->radius, 40.0f);
  EXPECT_EQ(info->noSeeThrough, 1u);

  std::vector<ZnPlacement> all;
  ZnGetPlacements(state.zones, 1, false, &all);
  PathBloatInput input;
  MapPathGatherInput(state, &input);
  u32 trees = 0;
  for (const ZnPlacement& p : all)
    trees += std::u16string(p.modelName) == tree;
  ASSERT_GT(trees, 0u);
  ASSERT_EQ(input.placements.size(), trees);
  size_t k = 0;
  for (const ZnPlacement& p : all) {
    if (std::u16string(p.modelName) != tree)
      continue;
    EXPECT_EQ(p.radius, 25.0f * p.scale);
    EXPECT_EQ(input.placements[k].x, p.position[0]);
    EXPECT_EQ(input.placements[k].radius, p.radius);
    ++k;
  }
  ZnDestroy(state.zones);
  ITerrain::TrnDestroy(state.terrain);
}

}  // namespace

}  // namespace zngather_test
