#include "engine/map/terrain/trntexture.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "base/rtl/exe/exeio_testutil.h"
#include "base/rtl/file.h"
#include "engine/map/terrain/trnlightmap.h"
#include "engine/map/terrain/trntest_util.h"
#include "engine/map/terrain/trnupdate.h"
#include "tools/mapwrite/tilewrite.h"
#include "tools/testing/qvtest.h"

namespace ITerrain {
namespace {

const char16_t* const TILES[2] = {u"/game/tiles/sand.attx", u"/game/tiles/grass.attx"};

// A hilly terrain of chunksX x chunksY chunks painted with two tiles in
// stripes, their files on the test disk.
class TrnTextureTask : public ::testing::Test {
 protected:
  void Make(u32 chunksX, u32 chunksY) {
    const u16 sand[4] = {0xE6AB, 0xE68B, 0xDE8A, 0xE6AC};
    const u16 grass[4] = {0x3C67, 0x3C47, 0x3466, 0x3C68};
    Store(TILES[0], MapWriteTileTexture(sand));
    Store(TILES[1], MapWriteTileTexture(grass));
    m_terrain = TrnTestHillyTerrain(chunksX * 32, chunksY * 32);
    TrnTestPaintTiles(m_terrain, [](u32 x, u32 y) { return (x / 4 + y / 6) % 3 == 0; });
    TrnTexSetTileTextures(m_terrain, 2, TILES);
    TrnSetWorkLevel(m_terrain, 2);
  }
  void TearDown() override {
    TrnDestroy(m_terrain);
    m_io->RunAll();
  }
  void Store(const char16_t* path, const std::vector<u8>& data) {
    TrnTestStoreFile(m_io.get(), FileOpen(path, FILE_OPEN_WRITE, nullptr), data);
  }
  void CameraOverCell(float x, float y, float out[3]) const {
    out[0] = m_terrain->mapRect.x0 + x * XY_DIST;
    out[1] = m_terrain->mapRect.y1 - y * XY_DIST;
    out[2] = -500.0f;
  }

  std::unique_ptr<ExeIoTest::CTestIo> m_io = std::make_unique<ExeIoTest::CTestIo>();
  CTerrain* m_terrain = nullptr;
};

// Every chunk around the camera ends with a material of its own and a
// light texture at its level; the tile colours are the tiles' averages.
TEST_F(TrnTextureTask, ChunksGetTheirMaterialsAndLightTextures) {
  Make(4, 4);
  u32 count = 0;
  const u16* colours = TrnGetTileColors(m_terrain, &count);
  ASSERT_EQ(count, 2u);
  EXPECT_EQ(colours[0], 0xE6AB);
  EXPECT_EQ(colours[1], 0x3C67);
  float camera[3];
  CameraOverCell(40, 40, camera);
  TrnUpdate(m_terrain, camera, camera, 1);
  Flush(m_terrain);
  ASSERT_EQ(m_terrain->tasks.Total(), 0u);
  u32 full = 0, low = 0;
  for (CChunkIter it(&m_terrain->chunks, m_terrain->update->active); !it.Done(); it.Next()) {
    const CChunk* c = it.Chunk();
    ASSERT_NE(c, nullptr);
    EXPECT_NE(c->material, nullptr) << it.Coord().x << "," << it.Coord().y;
    u32 level = 9;
    HHandle light = TrnGetLightTexture(m_terrain, {it.Coord().x * 32 + 5, it.Coord().y * 32 + 7},
                                       &level);
    EXPECT_NE(light, nullptr);
    EXPECT_EQ(level, static_cast<u32>(c->builtTexLevel));
    HandleCloseSafe(light);
    (c->FlagTest(CHUNK_FLAG_FULL_DETAIL) ? full : low) += 1;
  }
  EXPECT_GT(full, 0u);
  EXPECT_GT(low, 0u);
  const CTexWork& w = *m_terrain->tex.work;
  EXPECT_EQ(w.lightMap, nullptr);
  EXPECT_EQ(w.loRes, nullptr);
}

// A chunk whose texture task is between its blend and its material leaves
// the active rectangle: the task's images are freed with it.
TEST_F(TrnTextureTask, CancelledTaskLeavesNoImage) {
  Make(24, 1);
  float camera[3];
  CameraOverCell(16, 16, camera);
  TrnUpdate(m_terrain, camera, camera, 1);
  Flush(m_terrain);
  const TrnRect active = m_terrain->update->active;
  RequeueRect(m_terrain, active, 2);
  const CTexWork& w = *m_terrain->tex.work;
  for (u32 i = 0; i < 10000 && !w.loRes; ++i)
    DoWork(m_terrain, 1);
  ASSERT_NE(w.loRes, nullptr) << "a low-resolution chunk is being blended";
  // Far to the east: the chunks near the west edge leave the rectangle.
  CameraOverCell(24 * 32 - 16, 16, camera);
  TrnUpdate(m_terrain, camera, camera, 0);
  EXPECT_EQ(w.loRes, nullptr);
  EXPECT_EQ(w.lightMap, nullptr);
  TrnUpdate(m_terrain, camera, camera, 1);
  Flush(m_terrain);
  EXPECT_EQ(m_terrain->tasks.Total(), 0u);
}

}  // namespace
}  // namespace ITerrain
