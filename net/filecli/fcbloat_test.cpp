#include "net/filecli/fcbloat.h"

#include <string>
#include <vector>

#include "engine/gr/img/imgfile.h"
#include "engine/gr/img/imgtestutil.h"
#include "engine/map/terrain/trntiletex.h"
#include "tools/mapwrite/tilewrite.h"
#include "tools/testing/qvtest.h"

namespace {

std::vector<u8> Container(u8 type) {
  return {'f', 'f', 'v', 'k', type, 1, 2, 3};
}

std::vector<u8> Text(const std::string& text) {
  return std::vector<u8>(text.begin(), text.end());
}

// Files whose contents do not read are refused rather than stored
// unexpanded; every other file is stored as it came.
TEST(FcBloat, TypeDecidesExpansion) {
  struct Case {
    const char* what;
    std::vector<u8> data;
    EDownloadBloatType type;
    bool failed;
  };
  const Case cases[] = {
      {"plain data", Text("hello world"), DOWNLOAD_BLOAT_NONE, false},
      {"texture", Text("ATEX...."), DOWNLOAD_BLOAT_TEXTURE, true},
      {"terrain texture", Text("ATTX...."), DOWNLOAD_BLOAT_TERRAIN_TEXTURE, true},
      {"three bytes of a signature", Text("ATE"), DOWNLOAD_BLOAT_NONE, false},
      {"server map", Container(1), DOWNLOAD_BLOAT_SERVER_MAP, false},
      {"damaged model", Container(2), DOWNLOAD_BLOAT_MODEL, true},
      {"damaged map", Container(3), DOWNLOAD_BLOAT_MAP, true},
      {"container type 4", Container(4), DOWNLOAD_BLOAT_NONE, false},
      {"damaged model of the second kind", Container(5), DOWNLOAD_BLOAT_MODEL_2, true},
      {"stored container", Container(8), DOWNLOAD_BLOAT_STORED, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const u32 size = static_cast<u32>(c.data.size());
    EXPECT_EQ(DownloadBloatGetType(size, c.data.data()), c.type);
    EXPECT_EQ(DownloadBloatMapType(size, c.data.data()), c.type == DOWNLOAD_BLOAT_MAP ? 3u : 0u);
    bool failed = !c.failed;
    std::vector<u8> expanded{1};
    DownloadBloatFile(0x1234, size, c.data.data(), &failed, &expanded, nullptr);
    EXPECT_EQ(failed, c.failed);
    EXPECT_TRUE(expanded.empty());
  }
}

// A texture that came with its first level only is completed to its whole
// mip chain; the result reads back with every level.
TEST(FcBloat, TextureGetsItsMipChain) {
  const Coord2u dims{16, 8};
  imgtest::Image image(GR_FORMAT_DXT1, dims, 1);
  image.Randomise(3);
  ImgFileData file;
  ASSERT_EQ(1u, ImgAtexWrite(image.bits, image.format, dims, 1, IMG_ATEX_SIGNATURE, file));

  bool failed = true;
  std::vector<u8> expanded;
  u32 slot = 5;
  DownloadBloatFile(0x1234, file.Count(), file.Ptr(), &failed, &expanded, &slot);
  EXPECT_FALSE(failed);
  EXPECT_EQ(slot, 0u);
  ImgFileInfo info;
  ASSERT_TRUE(ImgAtexProbe(expanded.data(), static_cast<u32>(expanded.size()), &info));
  EXPECT_EQ(info.levels, ImgCalcLevelCount(dims));
  EXPECT_EQ(info.dims.x, dims.x);
}

// A terrain tile texture becomes the converted tile file: its image with
// every level, then the derived slot image and average colour.
TEST(FcBloat, TerrainTextureIsConverted) {
  const u16 colours[4] = {0xF800, 0xF800, 0xF800, 0xF800};
  const std::vector<u8> tile = MapWriteTileTexture(colours, 1);
  bool failed = true;
  std::vector<u8> expanded;
  DownloadBloatFile(0x1234, u32(tile.size()), tile.data(), &failed, &expanded, nullptr);
  EXPECT_FALSE(failed);
  ASSERT_TRUE(ITerrain::TrnTileFileIsConverted(expanded.data(), u32(expanded.size())));
  ITerrain::TrnTileFileParts parts;
  ASSERT_TRUE(ITerrain::TrnTileFileRead(u"tile", expanded.data(), u32(expanded.size()), &parts));
  EXPECT_TRUE(parts.hasColor);
  EXPECT_EQ(parts.color, 0xF800);
  ImgFileInfo info;
  ASSERT_TRUE(ImgAtexProbe(expanded.data(), parts.imageBytes, &info));
  EXPECT_EQ(info.levels, 9u);
  EXPECT_EQ(info.format, GR_FORMAT_DXT3);
  ImgFileInfo slots;
  u32 surface = 0;
  ASSERT_TRUE(ImgDdsProbe(parts.slots.Ptr(), parts.slots.Count(), &slots, &surface));
  EXPECT_EQ(slots.dims.x, 128u);
  EXPECT_EQ(slots.levels, 4u);
}

}  // namespace
