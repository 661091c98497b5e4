#include "engine/gr/grtexcube.h"

#include <string>
#include <vector>

#include "engine/gr/grimage.h"
#include "engine/gr/grtest_util.h"
#include "engine/gr/grtexdata.h"
#include "engine/gr/img/imgfile.h"
#include "engine/gr/img/imgmem.h"
#include "tools/testing/qvtest.h"

namespace {

// A DDS cube map of XRGB 8888 faces, one level, face f filled with f + 1.
std::vector<u8> CubeFile(Coord2u dims) {
  u8** bits = ImgMemAlloc(GR_FORMAT_XRGB_8888, dims, 1, nullptr);
  TArray<u8> data;
  EXPECT_NE(ImgFileWrite(data, "c.dds", bits, nullptr, GR_FORMAT_XRGB_8888, dims, 1), 0u);
  GrImageFree(bits);
  std::vector<u8> file(data.Ptr(), data.Ptr() + 128);
  const u32 caps2 = 0x200 | 0xFC00;  // a cube map with all six faces
  std::memcpy(&file[112], &caps2, 4);
  for (u32 face = 0; face < 6; ++face) file.insert(file.end(), dims.x * dims.y * 4, u8(face + 1));
  return file;
}

class GrTextureCubeTest : public GrArchiveTest {
 protected:
  void TearDown() override {
    GrArchiveTest::TearDown();
    EXPECT_EQ(IGrTextureFileGetPendingCount(GR_TEXTURE_FILE_CUBE), 0u);
    EXPECT_EQ(IGrTextureGetCount(), 0u);
  }
  static u32 Id(HGrTexture texture) { return IGrTextureGetId(IGrTextureFromHandle(texture)); }
};

TEST_F(GrTextureCubeTest, FacesFromMemoryCompleteTheirChain) {
  u8*** faces = ImgMemAllocCube(GR_FORMAT_ARGB_8888, {64, 64}, 3);
  for (u32 f = 0; f < 6; ++f) {
    for (u32 l = 0; l < 3; ++l) std::memset(faces[f][l], 0x10 * (f + 1), (64 >> l) * (64 >> l) * 4);
  }
  HGrTexture cube = GrTextureCubeCreate(faces, GR_FORMAT_ARGB_8888, {64, 64}, 3,
                                        GR_TEXTURE_TRANSFER_OWNERSHIP);
  const u32 id = Id(cube);
  EXPECT_EQ(DdiTextureGetType(id), DDI_TEXTURE_CUBE);
  Coord2u dims;
  u32 levels = 0, flags = 0;
  DdiTextureGetLevelInfo(id, &dims, &levels, &flags);
  EXPECT_EQ(levels, 7u);
  EXPECT_EQ(dims.x, 64u);
  // Level 6 of face 4 was generated from level 2.
  u32 pixel = 0;
  DdiTextureCubeBlt(id, 4, &pixel, GR_FORMAT_ARGB_8888, 4, 6);
  EXPECT_EQ(pixel, 0x50505050u);
  EXPECT_ASSERT(IGrTextureDetach(IGrTextureFromHandle(cube)), "0");
  HandleClose(cube);
}

TEST_F(GrTextureCubeTest, CubeFilesLoadInTheBackgroundAndShareTheirData) {
  std::u16string name = Store(0x901, CubeFile({8, 8}));
  HGrTexture a = GrTextureCubeCreateFromFile(name.c_str(), 0);
  HGrTexture b = GrTextureCubeCreateFromFile(name.c_str(), GR_TEXTURE_DEVICE_HINT);
  EXPECT_EQ(Id(a), Id(b));
  EXPECT_EQ(IGrTextureFromHandle(a), IGrTextureFromHandle(b));
  const u32 id = Id(a);
  // Until the data is there the back end sees the placeholder.
  u32 format = 0, bpp = 0;
  DdiTextureGetFallbackFormat(id, 0, &format, &bpp);
  EXPECT_EQ(format, u32(GR_FORMAT_DXT1));
  u8 block[8] = {};
  DdiTextureCubeBlt(id, 2, block, GR_FORMAT_DXT1, 8, 0);
  EXPECT_EQ(block[0], 0xFF);
  io.RunAll();
  EndFrames(9);
  EXPECT_FALSE(IGrTextureIsReady(IGrTextureFromHandle(a)));
  EndFrames(1);
  EXPECT_TRUE(IGrTextureIsReady(IGrTextureFromHandle(a)));
  Coord2u dims;
  u32 levels = 0, flags = 0;
  DdiTextureGetLevelInfo(id, &dims, &levels, &flags);
  EXPECT_EQ(dims.x, 8u);
  EXPECT_EQ(levels, 4u);
  EXPECT_TRUE(flags & GR_TEXTURE_DEVICE_HINT);
  std::vector<u32> face(8 * 8);
  DdiTextureCubeBlt(id, 5, face.data(), GR_FORMAT_XRGB_8888, 8 * 4, 0);
  EXPECT_EQ(face[63] & 0xFFFFFF, 0x060606u);
  HandleClose(a);
  HandleClose(b);
}

TEST_F(GrTextureCubeTest, UnusableFilesBecomeThePlaceholder) {
  struct Case {
    Coord2u dims;
    const char* log;
  };
  const Case cases[] = {
      {{2, 2}, "Cube texture '0x000902' dimensions too small"},
      {{12, 16}, "Cube texture '0x000902' dimensions not a power of two"},
      {{64, 32}, nullptr},
  };
  for (const Case& c : cases) {
    std::u16string name = Store(0x902, CubeFile(c.dims));
    LogCapture log;
    HGrTexture cube = GrTextureCubeCreateFromFile(name.c_str(), 0);
    io.RunAll();
    Coord2u dims;
    u32 levels = 0, flags = 0;
    DdiTextureGetLevelInfo(Id(cube), &dims, &levels, &flags);  // waits for the open file
    EXPECT_EQ(log.Lines(), c.log ? std::vector<std::string>{c.log} : std::vector<std::string>{});
    EXPECT_EQ(dims.x, c.log ? 4u : c.dims.x);
    HandleClose(cube);
  }
  LogCapture log;
  HGrTexture missing = GrTextureCubeCreateFromFile(u"/env/none.dds", GR_TEXTURE_SINGLE_LEVEL);
  EXPECT_EQ(log.Lines(), std::vector<std::string>{"Cube texture '/env/none.dds' file not found"});
  Coord2u dims;
  u32 levels = 0, flags = 0;
  DdiTextureGetLevelInfo(Id(missing), &dims, &levels, &flags);
  EXPECT_EQ(dims.x, 4u);
  EXPECT_EQ(levels, 1u);
  HandleClose(missing);
}

}  // namespace
