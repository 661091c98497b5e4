// The minimap over images in an archive of the test's own: the window
// refilled only when the centre crosses a 32-texel line, the four cached
// world-map chunks and the one loaded first giving way, chunks of the wrong
// size, unreadable mission images and the ground outside the map showing
// the fallback; the disc's texture coordinates.
#include "game/ui/game/compass/compassmap.h"

#include <cstring>
#include <string>
#include <vector>

#include "game/ui/game/map/gmmaptest_util.h"

namespace compassmap_test {

// World 0: eight chunks in a row, files 501..508; chunk 5 (file 506) is
// only 256 x 256.
const char* const kWorld =
    "row\tchunksX\tchunksY\tparchmentX\tparchmentY\tparchmentSize\tsatelliteX\tsatelliteY\t"
    "x0\ty0\tx1\ty1\tchunkFiles\tparchmentFiles\tsatelliteFiles\n"
    "0\t8\t1\t1\t1\t512\t1\t1\t0\t0\t4096\t512\t501;502;503;504;505;506;507;508\t0\t0\n";

constexpr float kTexel = COMPASS_MAP_TEXEL_UNITS;
constexpr u64 kFallback = ~u64(0);  // no file 9153 here: one block of 0xFF bytes

u64 Filled(u8 fill) {
  u64 block;
  std::memset(&block, fill, sizeof(block));
  return block;
}

class CompassMapTest : public GmMapArchiveTest {
 protected:
  // A DXT1 chunk image whose every byte is `fill`.
  static std::vector<u8> Dxt1File(u8 fill, Coord2u dims) {
    return FilledImageFile("chunk.dds", GR_FORMAT_DXT1, dims, fill);
  }
  void SetUp() override {
    GmMapArchiveTest::SetUp();
    ConstTestLoad("world", kWorld);
    for (u32 i = 0; i < 8; ++i)
      Store(501 + i, Dxt1File(u8(0x10 + i), i == 5 ? Coord2u{256, 256} : Coord2u{512, 512}));
    // The world's chunks cover the map: 4096 x 512 texels from (0, 0).
    setup.mapRect[2] = 4096 * kTexel;
    setup.mapRect[3] = 512 * kTexel;
    setup.knownRect[2] = 4096;
    setup.knownRect[3] = 512;
  }
  // The world point of map texel (tx, ty).
  void At(float tx, float ty, float out[2]) const {
    out[0] = setup.mapRect[0] + tx * kTexel;
    out[1] = setup.mapRect[3] - ty * kTexel;
  }
  std::vector<std::pair<s32, s32>> Cache(const CCompassMap& map) const {
    std::vector<std::pair<s32, s32>> out;
    for (u32 i = 0; i < COMPASS_MAP_CACHE; ++i) {
      s32 c[2];
      map.GetCachedChunk(i, c);
      out.push_back({c[0], c[1]});
    }
    return out;
  }

  CompassMapSetup setup;
  const float rect[4] = {0, 10, 100, 110};
};

TEST_F(CompassMapTest, NewTextureOnlyWhenTheCentreCrossesA32TexelLine) {
  CCompassMap map(rect, &setup);
  struct Step {
    const char* name;
    float tx, ty;
    bool made;
  } steps[] = {
      // Texels 192..320 hold what lies within 46.875 texels of 239..273;
      // a move past that fills the strips of a new window of its own.
      {"the first update fills the window", 250, 250, true},
      {"a few texels on", 252, 253, false},
      {"still short of the line east", 273, 250, false},
      {"its east edge across texel 320", 274, 250, true},
      {"a texel on: inside the new window", 275, 250, false},
      {"back west: the old window again", 250, 250, true},
      {"its west edge across texel 192", 238, 250, true},
      {"its south edge across texel 320", 238, 274, true},
  };
  for (const Step& s : steps) {
    float c[2];
    At(s.tx, s.ty, c);
    EXPECT_EQ(map.UpdateWindow(c), s.made) << s.name;
  }
  EXPECT_EQ(map.GetTexturesMade(), 5u);
  const CompassTexelRect& w = map.GetFilledWindow();
  EXPECT_EQ(w.x0, 160);
  EXPECT_EQ(w.x1, 288);
  EXPECT_EQ(w.y0, 224);
  EXPECT_EQ(w.y1, 352);
  // What is in the buffer came from chunk 0 (bytes 0x10).
  EXPECT_EQ(map.GetBlock(250, 250), Filled(0x10));
}

TEST_F(CompassMapTest, AFifthChunkEvictsTheOneLoadedFirst) {
  CCompassMap map(rect, &setup);
  float c[2];
  for (u32 chunk = 0; chunk < 4; ++chunk) {
    At(256 + 512.0f * chunk, 256, c);
    ASSERT_TRUE(map.UpdateWindow(c));
    EXPECT_EQ(map.GetBlock(s32(256 + 512 * chunk), 256), Filled(u8(0x10 + chunk))) << chunk;
  }
  using Cached = std::vector<std::pair<s32, s32>>;
  EXPECT_EQ(Cache(map), (Cached{{0, 0}, {1, 0}, {2, 0}, {3, 0}}));
  // Chunk 0 is used again (a hit keeps its load stamp), then chunk 4 comes.
  At(256, 256, c);
  ASSERT_TRUE(map.UpdateWindow(c));
  EXPECT_EQ(Cache(map), (Cached{{0, 0}, {1, 0}, {2, 0}, {3, 0}}));
  At(256 + 512 * 4, 256, c);
  ASSERT_TRUE(map.UpdateWindow(c));
  EXPECT_EQ(Cache(map), (Cached{{4, 0}, {1, 0}, {2, 0}, {3, 0}}));
  EXPECT_EQ(map.GetBlock(256 + 512 * 4, 256), Filled(0x14));
}

TEST_F(CompassMapTest, WhatNoImageCoversShowsTheFallback) {
  struct Case {
    const char* name;
    u32 minimapFile;
    std::vector<u8> file;  // stored as file 600 when given
    bool knownArea;
    float tx, ty;  // the centre
    s32 probe[2];  // a texel that shows
    u64 block;
  } cases[] = {
      {"a 256 x 256 chunk", 0, {}, true, 5 * 512 + 256, 256, {5 * 512 + 256, 256}, kFallback},
      {"left of the map", 0, {}, true, 10, 256, {-20, 256}, kFallback},
      {"inside, beside it", 0, {}, true, 10, 256, {20, 256}, Filled(0x10)},
      {"no known area", 0, {}, false, 256, 256, {256, 256}, kFallback},
      {"an unreadable mission image", 600, {1, 2, 3}, true, 256, 256, {256, 256}, kFallback},
      {"a mission image 40 x 24, tiled", 600, Dxt1File(0x77, {40, 24}), true, 256, 256,
       {256, 256}, Filled(0x77)},
      {"a mission image's edge: the ground outside it", 600, Dxt1File(0x77, {40, 24}), true,
       4090, 256, {4100, 256}, kFallback},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    if (k.minimapFile)
      Store(k.minimapFile, k.file);
    CompassMapSetup s = setup;
    s.minimapFile = k.minimapFile;
    if (!k.knownArea)
      s.knownRect[2] = s.knownRect[3] = 0;
    CCompassMap map(rect, &s);
    float c[2];
    At(k.tx, k.ty, c);
    ASSERT_TRUE(map.UpdateWindow(c));
    EXPECT_EQ(map.GetFallbackBlock(0, 0), kFallback);
    EXPECT_EQ(map.GetBlock(k.probe[0], k.probe[1]), k.block);
  }
}

TEST_F(CompassMapTest, DiscTextureCoordinatesFollowCentreAndRotation) {
  const float centre[2] = {128 * kTexel, setup.mapRect[3] - 64 * kTexel};
  const float north[2] = {0, 1}, east[2] = {1, 0};
  const float d = COMPASS_MAP_SIDE * kTexel, r = COMPASS_WORLD_RADIUS / d;
  struct Case {
    const char* name;
    float s, t;
    const float* rotation;
    float du, dv;  // from the centre's coordinates
  } cases[] = {
      {"the centre", 0, 0, north, 0, 0},
      {"the top, north up: north (texel y falls)", 0, 1, north, 0, -r},
      {"the right, north up: east", 1, 0, north, r, 0},
      {"the top, facing east: east", 0, 1, east, r, 0},
      {"the right, facing east: south", 1, 0, east, 0, r},
  };
  for (const Case& k : cases) {
    float uv[2];
    CompassMapDiscUv(k.s, k.t, centre, k.rotation, setup.mapRect, uv);
    EXPECT_NEAR(uv[0], 1.0f + k.du, 1e-5) << k.name;
    EXPECT_NEAR(uv[1], 0.5f + k.dv, 1e-5) << k.name;
  }
}

}  // namespace compassmap_test
