// Terrains for the terrain tests: a rolling height field with ridges, so
// that level of detail, box errors and altitude queries see real relief.
#pragma once

#include <array>
#include <cmath>

#include "base/rtl/exe/exeio_testutil.h"
#include "base/rtl/file.h"
#include "engine/map/terrain/terrain.h"
#include "tools/testing/qvtest.h"

namespace ITerrain {

struct TrnVertexXY {
  u32 x, y;
};

inline float TrnTestHeight(u32 x, u32 y) {
  float fx = static_cast<float>(x), fy = static_cast<float>(y);
  float h = 400.0f * std::sin(fx * 0.11f) * std::cos(fy * 0.07f) +
            250.0f * std::sin((fx + fy) * 0.23f) + 60.0f * std::sin(fx * 0.9f + fy * 1.3f);
  if ((x / 7 + y / 5) % 9 == 0)
    h -= 300.0f;  // a few sharp steps
  return std::round(h);
}

// A terrain of dims cells over a rectangle with its north-west corner at
// (1000, 50000), heights from TrnTestHeight.
inline CTerrain* TrnTestHillyTerrain(u32 dimsX, u32 dimsY) {
  const float x0 = 1000.0f, y1 = 50000.0f;
  CTerrain* terrain = TrnCreate({x0, y1 - 96.0f * dimsY, x0 + 96.0f * dimsX, y1}, 0);
  for (u32 y = 0; y <= dimsY; ++y)
    for (u32 x = 0; x <= dimsX; ++x)
      terrain->mapMgr.heights.At(x, y) = TrnTestHeight(x, y);
  terrain->mapMgr.ChunkRangesUpdateAll();
  return terrain;
}

// Two tile types (0 and 1) in the tile table and every vertex's tile id
// from tileAt(x, y).
template <class TileAt>
void TrnTestPaintTiles(CTerrain* terrain, TileAt tileAt) {
  CMapMgr& m = terrain->mapMgr;
  const u8 types[2] = {0, 1};
  const u32 flags[2] = {0, 0};
  m.SetTileTypes(2, types);
  m.SetTileFlags(2, flags);
  for (u32 y = 0; y <= terrain->dims.y; ++y)
    for (u32 x = 0; x <= terrain->dims.x; ++x)
      m.tileIds.At(x, y) = static_cast<u8>(tileAt(x, y));
}

// Writes a file (a disk path, or an archive file opened by the caller)
// and lets the test file system finish the write.
inline void TrnTestStoreFile(ExeIoTest::CTestIo* io, HFile file, const std::vector<u8>& data) {
  ASSERT_NE(file, nullptr);
  EXPECT_TRUE(FileWrite(file, data.data(), u32(data.size())));
  HandleClose(file);
  io->RunAll();
}

}  // namespace ITerrain
