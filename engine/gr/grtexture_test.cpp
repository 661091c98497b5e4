#include "engine/gr/grtexture.h"

#include <string>
#include <vector>

#include "base/rtl/file.h"
#include "engine/gr/grimage.h"
#include "engine/gr/grtest_util.h"
#include "engine/gr/grtexdata.h"
#include "engine/gr/img/imgfile.h"
#include "engine/gr/img/imgmem.h"
#include "tools/testing/qvtest.h"

namespace grtexture_test {

namespace {

const u8 kPlaceholder[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

CIGrTexture2dData* DataOf(HGrTexture texture) {
  return static_cast<CIGrTexture2dData*>(IGrTextureFromHandle(texture)->m_data);
}

// An encoded image file of a solid colour.
std::vector<u8> ImageFile(const char* name, GrPixelFormat format, Coord2u dims) {
  u8** bits = ImgMemAlloc(format, dims, 1, nullptr);
  std::memset(bits[0], 0x40, ImgCalcFormatLevelSize(format, dims, 0));
  TArray<u8> data;
  EXPECT_NE(ImgFileWrite(data, name, bits, nullptr, format, dims, 1), 0u);
  GrImageFree(bits);
  return std::vector<u8>(data.Ptr(), data.Ptr() + data.Count());
}

class GrTextureTest : public GrArchiveTest {
 protected:
  void TearDown() override {
    GrArchiveTest::TearDown();
    EXPECT_EQ(IGrTextureFileGetPendingCount(), 0u);
  }
};

TEST(GrTextureFallback, SubstituteFormatsInOrder) {
  struct Case {
    GrPixelFormat format;
    std::vector<GrPixelFormat> substitutes;
  };
  const Case cases[] = {
      {GR_FORMAT_RGB_565,
       {GR_FORMAT_RGB_555, GR_FORMAT_ARGB_1555, GR_FORMAT_ARGB_4444, GR_FORMAT_RGB_888,
        GR_FORMAT_XRGB_8888, GR_FORMAT_ARGB_8888}},
      {GR_FORMAT_DXT1,
       {GR_FORMAT_DXT3, GR_FORMAT_ARGB_1555, GR_FORMAT_ARGB_4444, GR_FORMAT_ARGB_8888}},
      {GR_FORMAT_ARGB_8888, {GR_FORMAT_ARGB_4444}},
      {GR_FORMAT_VU_88, {}},
      {GR_FORMAT_RGB_888,
       {GR_FORMAT_ARGB_8888, GR_FORMAT_RGB_565, GR_FORMAT_RGB_555, GR_FORMAT_ARGB_1555,
        GR_FORMAT_ARGB_4444}},
      {GR_FORMAT_AL_88, {GR_FORMAT_AL_88, GR_FORMAT_ARGB_4444, GR_FORMAT_ARGB_8888}},
      {GR_FORMAT_DXTA, {GR_FORMAT_DXT5, GR_FORMAT_ARGB_4444, GR_FORMAT_ARGB_8888}},
  };
  for (const Case& c : cases) {
    for (u32 n = 1; n <= c.substitutes.size() + 1; ++n) {
      GrPixelFormat expected = n <= c.substitutes.size() ? c.substitutes[n - 1] : GR_FORMATS;
      EXPECT_EQ(GrTextureFallbackFormat(c.format, n), expected) << c.format << " n=" << n;
    }
  }
}

TEST_F(GrTextureTest, CreatedTexturesCompleteTheirChainAndAdoptOrCopyTheBlock) {
  // One level given, no flags: the full chain, levels 1..6 generated.
  u8** bits = ImgMemAlloc(GR_FORMAT_ARGB_8888, {64, 64}, 1, nullptr);
  std::memset(bits[0], 0x80, 64 * 64 * 4);
  HGrTexture texture = GrTextureCreate(bits, GR_FORMAT_ARGB_8888, {64, 64}, 1, 0);
  CIGrTexture2dData* data = DataOf(texture);
  EXPECT_EQ(data->m_levels, 7u);
  EXPECT_NE(data->m_bits, bits);
  EXPECT_EQ(data->m_bits[6][0], 0x80);
  GrImageFree(bits);
  HandleClose(texture);

  // A transferred block of exactly the layout is adopted.
  bits = ImgMemAlloc(GR_FORMAT_ARGB_8888, {8, 8}, 0, nullptr);
  texture = GrTextureCreate(bits, GR_FORMAT_ARGB_8888, {8, 8}, 4, GR_TEXTURE_TRANSFER_OWNERSHIP);
  EXPECT_EQ(DataOf(texture)->m_bits, bits);
  EXPECT_FALSE(DataOf(texture)->m_flags & GR_TEXTURE_TRANSFER_OWNERSHIP);
  HandleClose(texture);

  // A block of another layout is copied, and freed all the same (a leak
  // would show under the sanitizers).
  bits = ImgMemAlloc(GR_FORMAT_ARGB_8888, {16, 16}, 1, nullptr);
  std::memset(bits[0], 0x11, 16 * 16 * 4);
  texture = GrTextureCreate(bits, GR_FORMAT_ARGB_8888, {8, 8}, 1, GR_TEXTURE_TRANSFER_OWNERSHIP);
  EXPECT_NE(DataOf(texture)->m_bits, nullptr);
  EXPECT_EQ(DataOf(texture)->m_bits[0][0], 0x11);
  HandleClose(texture);
  EXPECT_EQ(IGrTextureGetCount(), 0u);
}

TEST_F(GrTextureTest, FlagsAndShapesOfBlankTexturesAndRenderTargets) {
  HGrTexture blank = GrTextureCreateBlank(GR_FORMAT_DXT5, {16, 8}, 0, 0);
  CIGrTexture2dData* data = DataOf(blank);
  EXPECT_EQ(data->m_flags, GR_TEXTURE_ENABLE_MODIFICATION | GR_TEXTURE_BLIT_SOURCE);
  EXPECT_EQ(data->m_levels, 5u);
  EXPECT_TRUE(data->m_ready);
  EXPECT_EQ(data->m_bits, nullptr);

  HGrTexture target = GrTextureCreateRenderTargetEx({64, 32}, GR_FORMAT_RGB_565, true);
  data = DataOf(target);
  EXPECT_EQ(data->m_flags, 0x10330u);  // depth, single level, device hint, render target
  EXPECT_EQ(data->m_levels, 1u);
  u32 id = data->m_id;
  Coord2u dims;
  u32 levels = 0, flags = 0;
  DdiTextureGetLevelInfo(id, &dims, &levels, &flags);
  EXPECT_EQ(dims.x, 64u);
  EXPECT_EQ(levels, 1u);
  u32 format = 0, bpp = 0;
  EXPECT_TRUE(DdiTextureGetFallbackFormat(id, 0, &format, &bpp));
  EXPECT_EQ(format, u32(GR_FORMAT_RGB_565));
  EXPECT_EQ(bpp, 16u);
  GrTextureSetRenderTargetFormat(target, {128, 128}, GR_FORMAT_ARGB_8888);
  DdiTextureGetLevelInfo(id, &dims, &levels, &flags);
  EXPECT_EQ(dims.x, 128u);

  LogCapture log;
  HGrTexture cursor = GrTextureCreateBlank(GR_FORMAT_ARGB_8888, {16, 16}, 0, GR_TEXTURE_CURSOR);
  EXPECT_FALSE(DataOf(cursor)->m_ready);
  EXPECT_EQ(log.Lines(), std::vector<std::string>{"Cursor dimensions must be 32x32"});
  for (HGrTexture t : {blank, target, cursor}) HandleClose(t);
}

TEST_F(GrTextureTest, AMissingFileIsAReadyTransparentPlaceholder) {
  for (int request = 0; request < 2; ++request) {
    LogCapture log;
    HGrTexture texture = GrTextureCreateFromFile(u"/art/missing.tga", 0);
    ASSERT_NE(texture, nullptr);
    CIGrTexture2dData* data = DataOf(texture);
    // Logged on every request: a missing file is not remembered.
    EXPECT_EQ(log.Lines(), std::vector<std::string>{"Texture '/art/missing.tga' file not found"});
    EXPECT_TRUE(data->m_ready);
    EXPECT_FALSE(data->m_valid);
    EXPECT_EQ(data->m_file, nullptr);
    Coord2u dims;
    u32 levels = 0, flags = 0;
    DdiTextureGetLevelInfo(data->m_id, &dims, &levels, &flags);
    EXPECT_EQ(dims.x, 4u);
    EXPECT_EQ(dims.y, 4u);
    EXPECT_EQ(levels, 1u);
    u32 format = 0, bpp = 0;
    DdiTextureGetFallbackFormat(data->m_id, 0, &format, &bpp);
    EXPECT_EQ(format, u32(GR_FORMAT_DXT1));
    u8 block[8] = {};
    DdiTextureBlt(data->m_id, block, GR_FORMAT_DXT1, 8, 0);
    EXPECT_EQ(0, std::memcmp(block, kPlaceholder, 8));
    HandleClose(texture);
  }
}

TEST_F(GrTextureTest, AnArchiveFileThatCannotBeOpenedStaysPendingAsThePlaceholder) {
  char16_t name[FILE_ID_MAX_PATH];
  FileIdToName(0x4321, name);
  LogCapture log;
  HGrTexture texture = GrTextureCreateFromFile(name, 0);
  CIGrTexture2dData* data = DataOf(texture);
  EXPECT_TRUE(log.Lines().empty());
  EXPECT_TRUE(data->m_valid);
  EXPECT_FALSE(data->m_ready);
  EXPECT_EQ(IGrTextureFileGetPendingCount(), 1u);
  u32 format = 0, bpp = 0;
  DdiTextureGetFallbackFormat(data->m_id, 0, &format, &bpp);
  EXPECT_EQ(format, u32(GR_FORMAT_DXT1));
  Coord2u dims;
  u32 levels = 0, flags = 0;
  DdiTextureGetLevelInfo(data->m_id, &dims, &levels, &flags);
  EXPECT_EQ(dims.x, 4u);
  EXPECT_EQ(levels, 1u);
  // Each level of the placeholder is the one transparent block.
  for (u32 level = 0; level < 3; ++level) {
    u8 block[8] = {};
    DdiTextureBlt(data->m_id, block, GR_FORMAT_DXT1, 8, level);
    EXPECT_EQ(0, std::memcmp(block, kPlaceholder, 8)) << level;
  }
  // The pump keeps trying without a report.
  EndFrames(25);
  EXPECT_TRUE(log.Lines().empty());
  EXPECT_EQ(IGrTextureFileGetPendingCount(), 1u);

  // Once the file exists, the next attempt opens it and the one after
  // decodes it.
  Store(0x4321, ImageFile("a.bmp", GR_FORMAT_RGB_888, {16, 8}));
  EndFrames(10);
  io.RunAll();
  EndFrames(10);
  EXPECT_TRUE(data->m_ready);
  EXPECT_EQ(data->m_dims.x, 16u);
  EXPECT_EQ(IGrTextureFileGetPendingCount(), 0u);
  HandleClose(texture);
}

TEST_F(GrTextureTest, DamagedOrUnusableFilesAreReportedWithTheirIds) {
  struct Case {
    std::vector<u8> bytes;
    const char* message;
  };
  std::vector<u8> truncated = ImageFile("t.bmp", GR_FORMAT_RGB_888, {16, 16});
  truncated.resize(60);
  const Case cases[] = {
      {ImageFile("s.bmp", GR_FORMAT_RGB_888, {2, 8}), "Texture '0x000501' dimensions too small"},
      {ImageFile("p.bmp", GR_FORMAT_RGB_888, {12, 16}),
       "Texture '0x000501' dimensions not a power of two"},
      {truncated, "Texture '0x000501' format unrecognized"},
      {std::vector<u8>(100, 0x5A), "Texture '0x000501' format unrecognized"},
  };
  for (const Case& c : cases) {
    std::u16string name = Store(0x501, c.bytes);
    LogCapture log;
    HGrTexture texture = GrTextureCreateFromFile(name.c_str(), 0);
    CIGrTexture2dData* data = DataOf(texture);
    // A device reading the texture waits for the open file.
    Coord2u dims;
    u32 levels = 0, flags = 0;
    io.RunAll();
    DdiTextureGetLevelInfo(data->m_id, &dims, &levels, &flags);
    EXPECT_EQ(log.Lines(), std::vector<std::string>{c.message});
    EXPECT_FALSE(data->m_valid);
    EXPECT_TRUE(data->m_ready);
    EXPECT_EQ(data->m_format, GR_FORMAT_DXT1);
    EXPECT_EQ(dims.x, 4u);
    HandleClose(texture);
  }
}

TEST_F(GrTextureTest, ThePumpAdvancesEachFileEveryTenFramesWithinTheByteBudget) {
  // Each file holds 48 KiB of pixels: two of them pass the 64 KiB budget.
  const std::vector<u8> file = ImageFile("f.bmp", GR_FORMAT_RGB_888, {128, 128});
  ASSERT_GT(file.size(), 0xC000u);
  std::vector<HGrTexture> textures;
  for (u32 i = 0; i < 5; ++i) {
    std::u16string name = Store(0x700 + i, file);
    textures.push_back(GrTextureCreateFromFile(name.c_str(), 0));
  }
  io.RunAll();  // every file's data has arrived
  auto readyCount = [&] {
    u32 count = 0;
    for (HGrTexture t : textures) count += DataOf(t)->m_ready;
    return count;
  };
  EXPECT_EQ(readyCount(), 0u);
  // Nothing is advanced before ten frames have passed since the creation.
  EndFrames(9);
  EXPECT_EQ(readyCount(), 0u);
  EndFrames(1);
  EXPECT_EQ(readyCount(), 2u);
  EndFrames(1);
  EXPECT_EQ(readyCount(), 4u);
  EndFrames(1);
  EXPECT_EQ(readyCount(), 5u);
  for (HGrTexture t : textures) {
    EXPECT_TRUE(DataOf(t)->m_valid);
    EXPECT_EQ(DataOf(t)->m_levels, 8u);
    HandleClose(t);
  }
}

TEST_F(GrTextureTest, AFileNotReadyAtCreationWaitsTenFramesBetweenAttempts) {
  std::u16string name = Store(0x800, ImageFile("f.bmp", GR_FORMAT_RGB_888, {8, 8}));
  HGrTexture texture = GrTextureCreateFromFile(name.c_str(), 0);
  CIGrTexture2dData* data = DataOf(texture);
  EndFrames(10);  // attempt: the data has not arrived yet
  EXPECT_FALSE(data->m_ready);
  io.RunAll();
  EndFrames(9);
  EXPECT_FALSE(data->m_ready);
  EndFrames(1);
  EXPECT_TRUE(data->m_ready);
  HandleClose(texture);
}

TEST_F(GrTextureTest, RequestsForOneFileShareTheirData) {
  std::u16string name = Store(0x900, ImageFile("f.bmp", GR_FORMAT_RGB_888, {8, 8}));
  io.RunAll();
  HGrTexture a = GrTextureCreateFromFile(name.c_str(), 0);
  HGrTexture b = GrTextureCreateFromFile(name.c_str(), 0);
  HGrTexture single = GrTextureCreateFromFile(name.c_str(), GR_TEXTURE_SINGLE_LEVEL);
  HGrTexture modifiable = GrTextureCreateFromFile(name.c_str(), GR_TEXTURE_ENABLE_MODIFICATION);
  EXPECT_EQ(IGrTextureFromHandle(a), IGrTextureFromHandle(b));
  EXPECT_NE(DataOf(a), DataOf(single));
  EXPECT_NE(IGrTextureFromHandle(modifiable), IGrTextureFromHandle(a));
  EXPECT_EQ(DataOf(modifiable), DataOf(a));
  EXPECT_TRUE(DataOf(a)->m_flags & GR_TEXTURE_ENABLE_MODIFICATION);
  EXPECT_EQ(IGrTextureGetCount(), 2u);

  // Modifying one owner gives it data of its own.
  u32 detaches = IGrTextureGetDetachCount();
  io.RunAll();
  IGrTextureDetach(IGrTextureFromHandle(modifiable));
  EXPECT_EQ(IGrTextureGetDetachCount(), detaches + 1);
  EXPECT_NE(DataOf(modifiable), DataOf(a));
  // The shared data was still loading: the copy waits for it, and a reader
  // of the new data gets the file's pixels.
  EXPECT_FALSE(IGrTextureIsReady(IGrTextureFromHandle(modifiable)));
  IGrTextureUpdate(IGrTextureFromHandle(modifiable));
  EXPECT_TRUE(IGrTextureIsReady(IGrTextureFromHandle(modifiable)));
  EXPECT_EQ(DataOf(modifiable)->m_dims.x, 8u);
  for (HGrTexture t : {a, b, single, modifiable}) HandleClose(t);
  EXPECT_EQ(IGrTextureGetCount(), 0u);
}

TEST_F(GrTextureTest, ChangesReleaseDeviceCopiesAndRectanglesMergeUntilTheFlush) {
  u8** bits = ImgMemAlloc(GR_FORMAT_ARGB_8888, {32, 32}, 1, nullptr);
  HGrTexture texture = GrTextureCreate(bits, GR_FORMAT_ARGB_8888, {32, 32}, 1, 0);
  GrImageFree(bits);
  CIGrTexture* wrapper = IGrTextureFromHandle(texture);
  const u32 id = IGrTextureGetId(wrapper);
  // A texture the back end has not read yet is read whole: no rectangle.
  IGrTextureMarkDirty(wrapper, {0, 0, 4, 4});
  GrIdMarkCreated(deviceId, DDI_ID_TEXTURE, id);
  Coord2u dims;
  u32 levels, flags;
  DdiTextureGetLevelInfo(id, &dims, &levels, &flags);
  recorder.Clear();
  GrDeviceFlush(device);
  EXPECT_TRUE(recorder.OfType(DDI_CMD_TEXTURE_DIRTY).empty());

  IGrTextureMarkDirty(wrapper, {8, 4, 12, 16});
  IGrTextureMarkDirty(wrapper, {2, 6, 10, 10});
  GrDeviceFlush(device);
  auto dirty = recorder.OfType(DDI_CMD_TEXTURE_DIRTY);
  ASSERT_EQ(dirty.size(), 1u);
  const auto& cmd = dirty[0]->As<DdiCmdTextureDirty>();
  EXPECT_EQ(cmd.textureId, id);
  EXPECT_EQ(cmd.left, 2u);
  EXPECT_EQ(cmd.top, 4u);
  EXPECT_EQ(cmd.right, 12u);
  EXPECT_EQ(cmd.bottom, 16u);
  recorder.Clear();
  GrDeviceFlush(device);
  EXPECT_TRUE(recorder.OfType(DDI_CMD_TEXTURE_DIRTY).empty());

  // Destroying the texture releases the device's copy.
  HandleClose(texture);
  GrDeviceFlush(device);
  auto released = recorder.OfType(DDI_CMD_RELEASE_ID);
  ASSERT_EQ(released.size(), 1u);
}

TEST_F(GrTextureTest, SampleAlphaClampsTheLevel) {
  u8** bits = ImgMemAlloc(GR_FORMAT_DXT5, {8, 8}, 0, nullptr);
  // Every block: alpha endpoints 0x20 / 0x20 (constant), opaque colours.
  for (u32 level = 0; level < 4; ++level) {
    u32 blocks = level == 0 ? 4 : 1;
    for (u32 b = 0; b < blocks; ++b) {
      u8* block = bits[level] + b * 16;
      std::memset(block, 0, 16);
      block[0] = block[1] = u8(0x20 + level * 0x10);
    }
  }
  HGrTexture texture = GrTextureCreate(bits, GR_FORMAT_DXT5, {8, 8}, 4,
                                       GR_TEXTURE_TRANSFER_OWNERSHIP);
  EXPECT_EQ(GrTextureSampleAlpha(texture, {0.5f, 0.5f}, 0), 0x20u);
  EXPECT_EQ(GrTextureSampleAlpha(texture, {0.5f, 0.5f}, 9), 0x20u + 3 * 0x10);
  HandleClose(texture);
}

}  // namespace

namespace {

TEST_F(GrTextureTest, TheDeviceHoldsItsCursorAndRenderTarget) {
  u8** bits = ImgMemAlloc(GR_FORMAT_ARGB_8888, {32, 32}, 1, nullptr);
  HGrTexture cursor = GrTextureCreate(bits, GR_FORMAT_ARGB_8888, {32, 32}, 1,
                                      GR_TEXTURE_CURSOR | GR_TEXTURE_TRANSFER_OWNERSHIP);
  const u32 cursorId = IGrTextureGetId(IGrTextureFromHandle(cursor));
  recorder.Clear();
  GrDeviceSetCursor(device, cursor, 3, 4);
  HandleClose(cursor);  // the device keeps it
  EXPECT_EQ(IGrTextureGetCount(), 1u);
  GrDeviceFlush(device);
  auto cursors = recorder.OfType(DDI_CMD_SET_CURSOR);
  ASSERT_EQ(cursors.size(), 1u);
  EXPECT_EQ(cursors[0]->As<DdiCmdSetCursor>().textureId, cursorId);
  EXPECT_EQ(cursors[0]->As<DdiCmdSetCursor>().hotY, 4);
  GrDeviceSetCursor(device, nullptr, 0, 0);
  EXPECT_EQ(IGrTextureGetCount(), 0u);

  HGrTexture target = GrTextureCreateRenderTarget({64, 64}, true);
  const u32 targetId = IGrTextureGetId(IGrTextureFromHandle(target));
  recorder.Clear();
  EXPECT_TRUE(GrDeviceSetRenderTarget(device, target, false));
  // Drawing into the target happens in the open sub-frame; switching back
  // to the back buffer ends it.
  EXPECT_TRUE(GrDeviceSetRenderTarget(device, nullptr, true));
  auto targets = recorder.OfType(DDI_CMD_SET_RENDER_TARGET);
  ASSERT_EQ(targets.size(), 2u);
  EXPECT_EQ(targets[0]->As<DdiCmdSetRenderTarget>().textureId, targetId);
  EXPECT_EQ(targets[1]->As<DdiCmdSetRenderTarget>().textureId, DDI_INVALID_ID);
  EXPECT_EQ(targets[1]->As<DdiCmdSetRenderTarget>().useDepthBuffer, 1u);

  recorder.Clear();
  EXPECT_TRUE(GrDeviceCopyBackBuffer(device, target));
  auto copies = recorder.OfType(DDI_CMD_COPY_BACK_BUFFER);
  ASSERT_EQ(copies.size(), 1u);
  EXPECT_EQ(copies[0]->As<DdiCmdCopyBackBuffer>().textureId, targetId);
  recorder.SetResult(DDI_CMD_COPY_BACK_BUFFER, DDI_RESULT_FAILED);
  EXPECT_FALSE(GrDeviceCopyBackBuffer(device, target));

  GrIdMarkCreated(deviceId, DDI_ID_TEXTURE, targetId);
  recorder.Clear();
  EXPECT_TRUE(GrDevicePreloadTextures(device, 1, &target));
  auto preload = recorder.OfType(DDI_CMD_PRELOAD);
  ASSERT_EQ(preload.size(), 1u);
  const auto& words = preload[0]->As<DdiCmdPreload>();
  EXPECT_TRUE(words.words[targetId / 32] & (1u << (targetId % 32)));
  HandleClose(target);
}

}  // namespace

}  // namespace grtexture_test
