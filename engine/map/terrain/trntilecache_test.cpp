#include "engine/map/terrain/trntilecache.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/rtl/exe/exeio_testutil.h"
#include "base/rtl/file.h"
#include "base/services/riff.h"
#include "engine/gr/grimage.h"
#include "engine/map/terrain/trnblend.h"
#include "engine/map/terrain/trntest_util.h"
#include "engine/map/terrain/trntexture.h"
#include "engine/map/terrain/trntiletex.h"
#include "tools/testing/qvlog.h"
#include "tools/testing/qvtest.h"

namespace ITerrain {
namespace {

constexpr u32 TILE_FILE = 0x000410;

// Block b of level L: alpha from the quadrant's shape number, colours that
// name the level, the quadrant and the block, indices that differ per texel.
std::array<u8, 16> PatternBlock(u32 level, u32 quadrant, u32 b) {
  std::array<u8, 16> block{};
  for (u32 i = 0; i < 8; ++i)
    block[i] = static_cast<u8>((quadrant * 3 + i) * 0x11);
  const u16 c0 = static_cast<u16>(level << 12 | quadrant << 9 | (b & 0x1FF));
  const u16 c1 = static_cast<u16>(~c0);
  block[8] = static_cast<u8>(c0);
  block[9] = static_cast<u8>(c0 >> 8);
  block[10] = static_cast<u8>(c1);
  block[11] = static_cast<u8>(c1 >> 8);
  for (u32 i = 0; i < 4; ++i)
    block[12 + i] = static_cast<u8>(0x1B + i * 0x40 + b);
  return block;
}

// A plain tile file: a 256 x 256 DXT3 image, every level patterned, or of
// one colour when `rgb565` is given, written with `levels` levels.
std::vector<u8> PlainTile(u32 levels, int rgb565 = -1, GrPixelFormat format = GR_FORMAT_DXT3,
                          u32 side = 256) {
  u8** image = GrImageAlloc(format, {side, side}, levels, nullptr);
  const u32 blockBytes = format == GR_FORMAT_DXT1 ? 8 : 16;
  for (u32 l = 0; l < levels; ++l) {
    const u32 w = std::max(1u, (side >> l) / 4);
    for (u32 by = 0; by < w; ++by)
      for (u32 bx = 0; bx < w; ++bx) {
        const u32 quadrant = (bx >= w / 2 && w > 1 ? 1 : 0) | (by >= w / 2 && w > 1 ? 2 : 0);
        std::array<u8, 16> block = PatternBlock(l, quadrant, by * w + bx);
        if (rgb565 >= 0) {
          std::memset(block.data(), 0xFF, 8);
          block[8] = block[10] = static_cast<u8>(rgb565);
          block[9] = block[11] = static_cast<u8>(rgb565 >> 8);
          std::memset(block.data() + 12, 0, 4);
        }
        std::memcpy(image[l] + (by * w + bx) * blockBytes,
                    block.data() + (blockBytes == 8 ? 8 : 0), blockBytes);
      }
  }
  TArray<u8> file;
  EXPECT_TRUE(GrImageWrite(file, u"attx", image, nullptr, format, {side, side}, levels));
  GrImageFree(image);
  return std::vector<u8>(file.Ptr(), file.Ptr() + file.Count());
}

std::vector<u8> Converted(const std::vector<u8>& plain) {
  TArray<u8> out;
  EXPECT_TRUE(TrnTileConvert(plain.data(), u32(plain.size()), &out));
  return std::vector<u8>(out.Ptr(), out.Ptr() + out.Count());
}

// Blocks of slot s at level L of an entry, row by row.
const u8* SlotBlock(const CTileTexture& e, u32 level, u32 slot, u32 bx, u32 by) {
  return &e.slots[(TrnTileSlotBlock(level, slot) + by * (8u >> level) + bx) * DXT3_BLOCK_BYTES];
}

class TrnTileCache : public ::testing::Test {
 protected:
  void SetUp() override {
    m_archive =
        FileOpenArchive(u"/game/Qv.dat", FILE_OPEN_READ | FILE_OPEN_WRITE, nullptr, nullptr);
    ASSERT_NE(m_archive, nullptr);
    FileSetDefaultArchive(m_archive);
  }
  void TearDown() override {
    HandleCloseSafe(m_archive);
    m_io->RunAll();
  }
  void Store(const char16_t* path, u32 fileId, const std::vector<u8>& data) {
    TrnTestStoreFile(m_io.get(),
                     path ? FileOpen(path, FILE_OPEN_WRITE, nullptr)
                          : FileOpenArchiveId(m_archive, fileId, 0, FILE_OPEN_WRITE, nullptr),
                     data);
  }
  std::vector<u8> Load(const char16_t* path) {
    HFile file = FileOpen(path, FILE_OPEN_READ, nullptr);
    EXPECT_NE(file, nullptr);
    if (!file)
      return {};
    u32 size = 0;
    const u8* data = static_cast<const u8*>(FileLockData(file, &size));
    std::vector<u8> bytes(data, data + size);
    FileUnlockData(file, data);
    HandleClose(file);
    return bytes;
  }
  static std::u16string IdName(u32 fileId) {
    char16_t name[3];
    FileIdToName(fileId, name);
    return std::u16string(name, 2);
  }

  HArchive m_archive = nullptr;
  std::unique_ptr<ExeIoTest::CTestIo> m_io = std::make_unique<ExeIoTest::CTestIo>();
};

// The derived slots: 12 is quadrant 0 of level 2 as it is, 3 the same
// quadrant turned by 180 degrees, 2 and 8 the plain quadrants 1 and 3.
TEST_F(TrnTileCache, SlotsAreTheQuadrantsOfLevelTwo) {
  Store(u"/game/slots.attx", 0, Converted(PlainTile(9)));
  HFile handle = FileOpen(u"/game/slots.attx", FILE_OPEN_READ, nullptr);
  ASSERT_NE(handle, nullptr);
  std::unique_ptr<CTileTexture> e(TrnTileTextureCreate(u"/game/slots.attx", handle));
  HandleClose(handle);
  for (u32 by = 0; by < 8; ++by)
    for (u32 bx = 0; bx < 8; ++bx) {
      const std::array<u8, 16> q0 = PatternBlock(2, 0, by * 16 + bx);
      EXPECT_EQ(std::memcmp(SlotBlock(*e, 0, 12, bx, by), q0.data(), 16), 0) << bx << by;
      u8 turned[16];
      TrnTileTurnBlock(PatternBlock(2, 0, (7 - by) * 16 + 7 - bx).data(), turned);
      EXPECT_EQ(std::memcmp(SlotBlock(*e, 0, 3, bx, by), turned, 16), 0) << bx << by;
      const std::array<u8, 16> q1 = PatternBlock(2, 1, by * 16 + bx + 8);
      EXPECT_EQ(std::memcmp(SlotBlock(*e, 0, 2, bx, by), q1.data(), 16), 0) << bx << by;
      const std::array<u8, 16> q3 = PatternBlock(2, 3, (by + 8) * 16 + bx + 8);
      EXPECT_EQ(std::memcmp(SlotBlock(*e, 0, 8, bx, by), q3.data(), 16), 0) << bx << by;
    }
  // Smaller slot levels come from the tile's own level 3.
  const std::array<u8, 16> small = PatternBlock(3, 0, 0);
  EXPECT_EQ(std::memcmp(SlotBlock(*e, 1, 12, 0, 0), small.data(), 16), 0);
}

TEST_F(TrnTileCache, AverageColourComesFromTheSmallestLevel) {
  const struct {
    int rgb565;
    u16 expected;
  } cases[] = {{0xF800, 0xF800}, {0x07E0, 0x07E0}, {0x001F, 0x001F}, {0xFFFF, 0xFFFF}};
  for (const auto& c : cases) {
    const std::vector<u8> file = Converted(PlainTile(1, c.rgb565));
    TrnTileFileParts parts;
    ASSERT_TRUE(TrnTileFileRead(u"tile", file.data(), u32(file.size()), &parts));
    EXPECT_TRUE(parts.hasColor);
    EXPECT_EQ(parts.color, c.expected) << c.rgb565;
  }
}

// An archive tile is rewritten once into the converted file; the second
// load reads it as it is. Equal names share one entry.
TEST_F(TrnTileCache, ArchiveTilesAreConvertedOnce) {
  Store(nullptr, TILE_FILE, PlainTile(1, 0xF800));
  const std::u16string name = IdName(TILE_FILE);
  const char16_t* names[2] = {name.c_str(), name.c_str()};
  QvLogCapture log;
  CTerrain* t = TrnCreate({0, 0, 6144, 6144}, 0);
  TrnTexSetTileTextures(t, 2, names);
  const std::vector<u8> rewritten = Load(name.c_str());
  EXPECT_TRUE(TrnTileFileIsConverted(rewritten.data(), u32(rewritten.size())));
  const CTileCache& cache = TrnTexCache(t);
  ASSERT_EQ(cache.byId.size(), 2u);
  EXPECT_EQ(cache.byId[0], cache.byId[1]);
  u32 count = 0;
  const u16* colors = TrnGetTileColors(t, &count);
  ASSERT_EQ(count, 2u);
  EXPECT_EQ(colors[0], 0xF800);
  EXPECT_EQ(colors[1], 0xF800);
  const std::vector<u8> slots = cache.byId[0]->slots;
  TrnDestroy(t);

  t = TrnCreate({0, 0, 6144, 6144}, 0);
  TrnTexSetTileTextures(t, 1, names);
  EXPECT_EQ(Load(name.c_str()), rewritten) << "not converted again";
  EXPECT_EQ(TrnTexCache(t).byId[0]->slots, slots);
  EXPECT_EQ(TrnTexCache(t).byId[0]->color, 0xF800);
  TrnDestroy(t);
  const std::vector<std::string> lines = log.Take();
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "Bloating terrain texture: '0x000410'"), 1);
}

// A tile named by a disk path is converted in memory, never rewritten.
TEST_F(TrnTileCache, DiskTilesAreNotRewritten) {
  const std::vector<u8> plain = PlainTile(1, 0x07E0);
  Store(u"/game/tiles/grass.attx", 0, plain);
  const char16_t* names[1] = {u"/game/tiles/grass.attx"};
  CTerrain* t = TrnCreate({0, 0, 6144, 6144}, 0);
  TrnTexSetTileTextures(t, 1, names);
  EXPECT_EQ(TrnTexCache(t).byId[0]->color, 0x07E0);
  EXPECT_EQ(Load(names[0]), plain);
  TrnDestroy(t);
}

// Files that are not 256 x 256 DXT3 images, damaged converted files and
// missing files give solid white entries with a warning.
TEST_F(TrnTileCache, UnusableFilesGiveSolidWhiteWithAWarning) {
  std::vector<u8> shortColour = Converted(PlainTile(1, 0xF800));
  {
    // Chunk 2 of 3 bytes: rebuild the derived part with a longer colour.
    TrnTileFileParts parts;
    ASSERT_TRUE(TrnTileFileRead(u"t", shortColour.data(), u32(shortColour.size()), &parts));
    TArray<u8> file;
    file.AppendRun(shortColour.data(), parts.imageBytes);
    HRiff riff = RiffCreate(TRN_TILE_RIFF_TYPE);
    RiffLockChunkWrite(riff, TRN_TILE_CHUNK_SLOTS)->AppendRun(parts.slots.Ptr(), parts.slots.Count());
    RiffUnlockChunkWrite(riff, TRN_TILE_CHUNK_SLOTS);
    TArray<u8>* colour = RiffLockChunkWrite(riff, TRN_TILE_CHUNK_COLOR);
    for (u8 b : {0x00, 0xF8, 0x00})
      colour->Push(b);
    RiffUnlockChunkWrite(riff, TRN_TILE_CHUNK_COLOR);
    RiffWrite(riff, &file);
    HandleClose(riff);
    for (u32 v : {parts.imageBytes, 0u, TRN_ATTX_TRAILER_MAGIC})
      for (u32 i = 0; i < 4; ++i)
        file.Push(static_cast<u8>(v >> (8 * i)));
    shortColour.assign(file.Ptr(), file.Ptr() + file.Count());
  }
  const struct {
    const char16_t* path;
    std::vector<u8> data;
  } cases[] = {
      {u"/game/t/dxt1.attx", PlainTile(1, 0xF800, GR_FORMAT_DXT1)},
      {u"/game/t/small.attx", PlainTile(1, 0xF800, GR_FORMAT_DXT3, 128)},
      {u"/game/t/noise.attx", std::vector<u8>(5000, 0x5A)},
      {u"/game/t/colour.attx", shortColour},
  };
  for (const auto& c : cases) {
    Store(c.path, 0, c.data);
    QvLogCapture log;
    HFile file = FileOpen(c.path, FILE_OPEN_READ, nullptr);
    ASSERT_NE(file, nullptr);
    std::unique_ptr<CTileTexture> e(TrnTileTextureCreate(c.path, file));
    HandleClose(file);
    EXPECT_EQ(e->color, 0xFFFF);
    u8 solid[16];
    TrnTileSolidBlock(solid);
    EXPECT_EQ(std::memcmp(SlotBlock(*e, 0, 12, 0, 0), solid, 16), 0);
    const std::vector<std::string> lines = log.Take();
    const std::string warning = "Terrain texture '" + std::string(c.path, c.path + std::char_traits<char16_t>::length(c.path)) +
                                "' failed to load.Solid texture substituted.";
    EXPECT_EQ(std::count(lines.begin(), lines.end(), warning), 1) << warning;
  }
  QvLogCapture log;
  const char16_t* missing[1] = {u"/game/t/missing.attx"};
  CTerrain* t = TrnCreate({0, 0, 6144, 6144}, 0);
  TrnTexSetTileTextures(t, 1, missing);
  EXPECT_EQ(TrnTexCache(t).byId[0]->color, 0xFFFF);
  TrnDestroy(t);
  const std::vector<std::string> lines = log.Take();
  EXPECT_EQ(std::count(lines.begin(), lines.end(),
                       "Terrain texture '/game/t/missing.attx' failed to load.Solid texture "
                       "substituted."),
            1);
}

TEST(TrnTileAtlas, SlotsRoundUpToAPowerOfTwo) {
  const struct {
    u32 count, across, down;
  } cases[] = {{1, 2, 1}, {3, 2, 2}, {5, 4, 2}, {7, 4, 2}, {8, 4, 4}, {63, 8, 8}};
  for (const auto& c : cases) {
    CTileAtlas atlas;
    TrnTileAtlasBuild(&atlas, c.count);
    EXPECT_EQ(atlas.across, c.across) << c.count;
    EXPECT_EQ(atlas.down, c.down) << c.count;
    EXPECT_EQ(atlas.advX, 1u % c.across);
    HandleCloseSafe(atlas.texture);
  }
  CTileAtlas atlas;
  EXPECT_ASSERT(TrnTileAtlasBuild(&atlas, 64), "count <= MAP_TILE_MAX_COUNT");
}

}  // namespace
}  // namespace ITerrain
