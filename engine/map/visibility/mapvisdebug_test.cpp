// The visibility debug display: the shade table, the picture of a small
// terrain with a ridge and a lake, and the boxes around the camera cell.
#include "engine/map/visibility/mapvisdebug.h"

#include <gtest/gtest.h>

#include <functional>

#include "engine/map/terrain/terrain.h"
#include "engine/map/terrain/trntexture.h"
#include "engine/map/visibility/mapvis.h"

namespace {

using namespace ITerrain;

constexpr u16 kTile0 = 0xE6AB;
constexpr u16 kTile1 = 0x3C67;

TEST(MapVisDebug, ShadeGreysAndDarkens) {
  struct Case {
    u16 in, out;
  };
  const Case cases[] = {
      {0x0000, 0x0000},  // black stays black
      {0xFFFF, 0x7BEF},  // white: 15, 31, 15
      {0xF800, 0x38E3},  // red: 7, 7, 3
      {0x07E0, 0x19E3},  // green: 3, 15, 3
      {0x001F, 0x18E7},  // blue: 3, 7, 7
      {0x3391, 0x2986},  // the water colour: 5, 12, 6
  };
  for (const Case& c : cases)
    EXPECT_EQ(MapVisDebugShade(c.in), c.out) << std::hex << c.in;
}

// A square map of `vertices` vertices a side with its south-west corner at
// (0, 0): tile 0 west of column 64, tile 1 east of it, heights from
// `height`; the visibility state updated for a camera over vertex (vx, vy).
struct DebugMap {
  float rect[4];
  CTerrain* terrain;

  DebugMap(u32 vertices, const std::function<float(u32, u32)>& height) {
    const float side = 96.0f * float(vertices);
    rect[0] = rect[1] = 0.0f;
    rect[2] = rect[3] = side;
    terrain = TrnCreate({0.0f, 0.0f, side, side}, 0);
    for (u32 y = 0; y <= vertices; ++y) {
      for (u32 x = 0; x <= vertices; ++x) {
        terrain->mapMgr.heights.At(x, y) = height(x, y);
        terrain->mapMgr.tileIds.At(x, y) = x < 64 ? 0 : 1;
      }
    }
    terrain->tex.work->cache.colors = {kTile0, kTile1};
    MapVisReset();
  }
  ~DebugMap() {
    MapVisDebugRelease();
    TrnDestroy(terrain);
  }
  void Update(u32 vx, u32 vy, float z, float reflectZ) {
    const MapVisSource source{rect, terrain, nullptr};
    bool changed = false, reflection = false;
    MapVisUpdateWithFootprint(source, 96.0f * float(vx) + 1.0f, rect[3] - 96.0f * float(vy) - 1.0f,
                              z, reflectZ, nullptr, &changed, &reflection);
    MapVisDebugRender(terrain);
  }
};

bool LevelBit(u32 level, u32 c, u32 r) {
  return MapVisGetLevelBit(VIS_TYPE_VIEW, level, c, r);
}

u16 Pixel(u32 x, u32 y) {
  return MapVisDebugGetImage()[y * DEBUG_CX + x];
}

// 128 x 128 vertices at z -10 with a 3000-unit wall over rows 36..46 and a
// lake (ground at z 50, under the water line z 0) from row 110 on; the
// camera 90 units up at vertex (64, 64). The window starts at vertex -320,
// so vertex v lies in pixel (v + 320) / 2.
float RidgeAndLake(u32, u32 y) {
  if (y >= 36 && y <= 46)
    return -3000.0f;
  return y >= 110 ? 50.0f : -10.0f;
}

TEST(MapVisDebug, ThePictureShowsTilesWaterAndShadesHiddenCells) {
  DebugMap map(128, RidgeAndLake);
  map.Update(64, 64, -100.0f, 0.0f);
  ASSERT_EQ(MapVisDebugGetImage().size(), size_t(DEBUG_CX) * DEBUG_CY);
  // Seen ground: each tile's colour, the lake water blue.
  ASSERT_TRUE(LevelBit(0, 190, 188));
  EXPECT_EQ(Pixel(190, 188), kTile0);  // vertex (60, 56)
  EXPECT_EQ(Pixel(195, 190), kTile1);  // vertex (70, 60)
  EXPECT_EQ(Pixel(192, 218), VIS_DEBUG_WATER);  // vertex (64, 116)
  // Behind the wall: hidden at level 0; shaded again when its whole chunk
  // is hidden too.
  ASSERT_FALSE(LevelBit(0, 192, 170));  // vertex (64, 20)
  const u16 once = MapVisDebugShade(kTile1);
  EXPECT_EQ(Pixel(192, 170), LevelBit(4, 12, 10) ? once : MapVisDebugShade(once));
  // Off the map: the fill colour, hidden at both levels.
  const u16 offMap = MapVisDebugShade(MapVisDebugShade(VIS_DEBUG_FILL));
  EXPECT_EQ(Pixel(10, 10), offMap);
  EXPECT_EQ(Pixel(255, 255), offMap);  // vertex 190, past the map's edge
}

TEST(MapVisDebug, TheGroundAboveTheWaterLineIsLand) {
  // The same terrain with the water line far below everything: no water.
  DebugMap map(128, RidgeAndLake);
  map.Update(64, 64, -100.0f, 1e9f);
  EXPECT_EQ(Pixel(192, 218), kTile1);
}

const MapVisDebugBox* BoxAt(float x, float y) {
  for (const MapVisDebugBox& box : MapVisDebugGetBoxes())
    if (box.min.x <= x && x < box.max.x && box.min.y <= y && y < box.max.y)
      return &box;
  return nullptr;
}

u32 CountColour(u32 colour) {
  u32 n = 0;
  for (const MapVisDebugBox& box : MapVisDebugGetBoxes())
    n += box.colour == colour ? 1 : 0;
  return n;
}

TEST(MapVisDebug, BoxesAroundTheCameraCellShowWhatTheRaysReached) {
  DebugMap map(128, RidgeAndLake);
  map.Update(64, 64, -100.0f, 0.0f);
  // 32 x 32 cells, all on the map; one of them the camera's.
  EXPECT_EQ(MapVisDebugGetBoxes().size(), 1024u);
  EXPECT_EQ(CountColour(VIS_DEBUG_CAMERA), 1u);
  // The camera's cell spans vertices 64..66 both ways: x 6144..6336, y down
  // from 12288 - 64 * 96; from its raised top (z -10 - 240) to the ground.
  const MapVisDebugBox* camera = BoxAt(6144.0f + 1.0f, 6144.0f - 1.0f);
  ASSERT_NE(camera, nullptr);
  EXPECT_EQ(camera->colour, VIS_DEBUG_CAMERA);
  EXPECT_FLOAT_EQ(camera->min.x, 6144.0f);
  EXPECT_FLOAT_EQ(camera->max.x, 6336.0f);
  EXPECT_FLOAT_EQ(camera->min.y, 5952.0f);
  EXPECT_FLOAT_EQ(camera->max.y, 6144.0f);
  EXPECT_FLOAT_EQ(camera->min.z, -250.0f);
  EXPECT_FLOAT_EQ(camera->max.z, -10.0f);
  // Open ground in front is seen; the strip just behind the wall (vertex
  // row 32, the last row the boxes reach) is not.
  const MapVisDebugBox* front = BoxAt(6144.0f + 1.0f, 12288.0f - 80.0f * 96.0f - 1.0f);
  ASSERT_NE(front, nullptr);
  EXPECT_EQ(front->colour, VIS_DEBUG_SEEN);
  const MapVisDebugBox* behind = BoxAt(6144.0f + 1.0f, 12288.0f - 32.0f * 96.0f - 1.0f);
  ASSERT_NE(behind, nullptr);
  EXPECT_EQ(behind->colour, VIS_DEBUG_HIDDEN);
  // The wall's cells reach its top.
  const MapVisDebugBox* wall = BoxAt(6144.0f + 1.0f, 12288.0f - 40.0f * 96.0f - 1.0f);
  ASSERT_NE(wall, nullptr);
  EXPECT_FLOAT_EQ(wall->min.z, -3240.0f);
}

TEST(MapVisDebug, CellsOffTheMapGetNoBox) {
  // A 64-vertex map with the camera near its north-west corner: of the 32 x
  // 32 cells around it only 20 x 20 lie on the map.
  DebugMap map(64, [](u32, u32) { return -10.0f; });
  map.Update(8, 8, -100.0f, 0.0f);
  EXPECT_EQ(MapVisDebugGetBoxes().size(), 400u);
  EXPECT_EQ(CountColour(VIS_DEBUG_CAMERA), 1u);
  EXPECT_EQ(CountColour(VIS_DEBUG_HIDDEN), 0u);  // flat ground: every cell seen
}

TEST(MapVisDebug, ReleaseForgetsThePicture) {
  DebugMap map(64, [](u32, u32) { return -10.0f; });
  map.Update(8, 8, -100.0f, 0.0f);
  MapVisDebugRelease();
  EXPECT_TRUE(MapVisDebugGetImage().empty());
  EXPECT_TRUE(MapVisDebugGetBoxes().empty());
  TArray<HHandle> models(4);
  MapVisDebugCollectLineModel(&models);
  MapVisDebugCollectModels(&models);
  EXPECT_EQ(models.Count(), 0u);  // no device: nothing was made
}

}  // namespace
