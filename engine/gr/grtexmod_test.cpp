#include "engine/gr/grtexmod.h"

#include <cstring>
#include <string>
#include <vector>

#include "engine/gr/grimage.h"
#include "engine/gr/grtest_util.h"
#include "engine/gr/grtexdata.h"
#include "engine/gr/img/imgfile.h"
#include "engine/gr/img/imgmem.h"
#include "tools/testing/qvtest.h"

namespace {

constexpr u32 kModifiable = GR_TEXTURE_ENABLE_MODIFICATION;
constexpr Rect2u kWhole = {0, 0, 0xFFFFFFFF, 0xFFFFFFFF};

CIGrTexture2dData* DataOf(HGrTexture texture) {
  return static_cast<CIGrTexture2dData*>(IGrTextureFromHandle(texture)->m_data);
}

// A texel of a 32-bit level (ARGB or XRGB 8888).
u32 Pixel(HGrTexture texture, u32 x, u32 y, u32 level = 0) {
  CIGrTexture2dData* data = DataOf(texture);
  EXPECT_EQ(ImgFmtGetBitCount(data->m_format), 32u);
  u32 value = 0;
  const u32 width = data->m_dims.x >> level ? data->m_dims.x >> level : 1;
  std::memcpy(&value, data->m_bits[level] + 4 * (size_t(y) * width + x), 4);
  return value;
}

// An ARGB 8888 texture of one colour with its full chain.
HGrTexture Solid(Coord2u dims, u32 argb, u32 flags = kModifiable) {
  u8** bits = ImgMemAlloc(GR_FORMAT_ARGB_8888, dims, 1, nullptr);
  for (u32 i = 0; i < dims.x * dims.y; ++i) std::memcpy(bits[0] + 4 * i, &argb, 4);
  HGrTexture texture = GrTextureCreate(bits, GR_FORMAT_ARGB_8888, dims, 1, flags);
  GrImageFree(bits);
  return texture;
}

// What a device sees: reading the info applies everything queued and
// clears the changed state.
void DeviceReads(HGrTexture texture) {
  Coord2u dims;
  u32 levels, flags;
  DdiTextureGetLevelInfo(IGrTextureGetId(IGrTextureFromHandle(texture)), &dims, &levels, &flags);
}

class GrTexModTest : public GrArchiveTest {
 protected:
  void SetUp() override {
    GrArchiveTest::SetUp();
    GrTextureSetModificationLimit(true);
    IGrTextureResetModCount();
  }
  void TearDown() override {
    GrTextureSetModificationLimit(true);
    GrArchiveTest::TearDown();
    EXPECT_EQ(IGrTextureGetModQueueCount(), 0u);
    EXPECT_EQ(IGrTextureGetCount(), 0u);
  }
  // Six blended blits from a 128 x 128 source use up the frame's budget.
  void UseUpBudget() {
    HGrTexture scratch = Solid({128, 128}, 0x10101010);
    HGrTexture big = Solid({128, 128}, 0x80FFFFFF);
    for (int i = 0; i < 6; ++i) GrTextureBlt(scratch, {0, 0}, big, kWhole, 0, GR_BLT_BLEND);
    EXPECT_EQ(IGrTextureGetModCount(), 60u);
    HandleClose(scratch);
    HandleClose(big);
  }
};

TEST_F(GrTexModTest, BlitsClipToBothTexturesAndLogWhatTheyCannotDo) {
  struct Case {
    Coord2u pos;
    Rect2u rect;
    u32 levelOffset;
    const char* log;  // empty: the blit lands
    Rect2u dirty;
    Coord2u inside, outside;  // a texel the blit paints and one it leaves
  };
  const Case cases[] = {
      {{4, 4}, {0, 0, 8, 8}, 0, "", {4, 4, 12, 12}, {11, 11}, {12, 12}},
      {{12, 0}, {0, 0, 8, 8}, 0, "", {12, 0, 16, 8}, {15, 7}, {11, 0}},
      {{0, 0}, {2, 2, 100, 100}, 0, "", {0, 0, 6, 6}, {5, 5}, {6, 6}},
      {{8, 8}, kWhole, 1, "", {0, 0, 16, 16}, {11, 11}, {12, 12}},
      {{16, 0}, {0, 0, 8, 8}, 0, "ProcessBlt(): Rectangle entirely outside bounds"},
      {{0, 0}, {8, 0, 16, 8}, 0, "ProcessBlt(): Rectangle entirely outside bounds"},
      {{0, 0}, {0, 0, 8, 8}, 4, "ProcessBlt(): Level offset beyond available level data"},
  };
  HGrTexture source = Solid({8, 8}, 0xFFFFFFFF);  // levels 8, 4, 2, 1
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "at " << c.pos.x << "," << c.pos.y << " offset "
                                      << c.levelOffset);
    HGrTexture dest = Solid({16, 16}, 0xFF000000);
    DeviceReads(dest);
    LogCapture log;
    GrTextureBlt(dest, c.pos, source, c.rect, c.levelOffset, 0);
    CIGrTexture2dData* data = DataOf(dest);
    EXPECT_FALSE(data->m_changed);
    EXPECT_EQ(IGrTextureGetModCount(), 0u);  // unblended blits are free
    if (*c.log) {
      EXPECT_EQ(log.Lines(), std::vector<std::string>{c.log});
      EXPECT_FALSE(data->m_onDirtyList);
    } else {
      EXPECT_TRUE(log.Lines().empty());
      ASSERT_TRUE(data->m_onDirtyList);
      EXPECT_EQ(data->m_dirtyRect.x0, c.dirty.x0);
      EXPECT_EQ(data->m_dirtyRect.y0, c.dirty.y0);
      EXPECT_EQ(data->m_dirtyRect.x1, c.dirty.x1);
      EXPECT_EQ(data->m_dirtyRect.y1, c.dirty.y1);
      EXPECT_EQ(Pixel(dest, c.inside.x, c.inside.y), 0xFFFFFFFFu);
      EXPECT_EQ(Pixel(dest, c.outside.x, c.outside.y), 0xFF000000u);
    }
    HandleClose(dest);
  }
  HandleClose(source);
}

TEST_F(GrTexModTest, ABlankTextureGetsItsMemoryFromItsFirstBlit) {
  struct Case {
    const char* what;
    Coord2u sourceDims;
    u32 sourceFlags;
    Coord2u pos;
    Coord2u painted, bare;
    Coord2u paintedInLevel1;  // away from the edge the filter blurs
  };
  const Case cases[] = {
      {"a copy into the top-left quarter", {32, 32}, kModifiable, {0, 0}, {31, 31}, {32, 0},
       {4, 4}},
      {"a blit of the full width placed to the right", {64, 64}, kModifiable, {32, 0}, {32, 63},
       {31, 0}, {24, 8}},
      // The source has one level; the destination's smaller levels are
      // filtered from the blitted one.
      {"a single-level source", {32, 32}, GR_TEXTURE_SINGLE_LEVEL, {0, 0}, {0, 0}, {40, 40},
       {4, 4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HGrTexture blank = GrTextureCreateBlank(GR_FORMAT_ARGB_8888, {64, 64}, 0, 0);
    DeviceReads(blank);
    HGrTexture source = Solid(c.sourceDims, 0xFF112233, c.sourceFlags);
    GrTextureCopy(blank, c.pos, source, 0);
    CIGrTexture2dData* data = DataOf(blank);
    ASSERT_NE(data->m_bits, nullptr);
    EXPECT_EQ(data->m_levels, 7u);
    // Changed as a whole, not as a rectangle.
    EXPECT_TRUE(data->m_changed);
    EXPECT_FALSE(data->m_onDirtyList);
    EXPECT_EQ(Pixel(blank, c.painted.x, c.painted.y), 0xFF112233u);
    EXPECT_EQ(Pixel(blank, c.bare.x, c.bare.y), 0u);  // transparent black
    EXPECT_EQ(Pixel(blank, c.paintedInLevel1.x, c.paintedInLevel1.y, 1), 0xFF112233u);
    HandleClose(source);
    HandleClose(blank);
  }

  // A blit that finds nothing to do leaves the blank texture without memory.
  HGrTexture blank = GrTextureCreateBlank(GR_FORMAT_ARGB_8888, {64, 64}, 0, 0);
  HGrTexture source = Solid({8, 8}, 0xFFFFFFFF);
  GrTextureBlt(blank, {64, 0}, source, kWhole, 0, 0);
  EXPECT_EQ(DataOf(blank)->m_bits, nullptr);
  HandleClose(source);
  HandleClose(blank);
}

TEST_F(GrTexModTest, RemovingALevelStopsAtTheLastLevelOrTheFormatsBlock) {
  struct Case {
    GrPixelFormat format;
    Coord2u dims;
    u32 flags;
    bool removed;
    Coord2u dimsAfter;
    u32 levelsAfter;
  };
  const Case cases[] = {
      {GR_FORMAT_DXT5, {16, 16}, 0, true, {8, 8}, 4},
      {GR_FORMAT_ARGB_8888, {8, 8}, 0, true, {4, 4}, 3},
      {GR_FORMAT_ARGB_8888, {8, 4}, 0, true, {4, 2}, 3},
      {GR_FORMAT_DXT1, {4, 4}, 0, false, {4, 4}, 3},
      {GR_FORMAT_DXT1, {16, 4}, 0, false, {16, 4}, 5},
      {GR_FORMAT_ARGB_8888, {8, 8}, GR_TEXTURE_SINGLE_LEVEL, false, {8, 8}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "format " << u32(c.format) << " " << c.dims.x << "x"
                                      << c.dims.y);
    u8** bits = ImgMemAlloc(c.format, c.dims, 0, nullptr);
    const u32 levels = ImgCalcLevelCount(c.dims);
    for (u32 level = 0; level < levels; ++level) {
      std::memset(bits[level], int(0x10 + level), ImgCalcFormatLevelSize(c.format, c.dims, level));
    }
    HGrTexture texture = GrTextureCreate(bits, c.format, c.dims, levels, c.flags | kModifiable);
    GrImageFree(bits);
    DeviceReads(texture);
    LogCapture log;
    GrTextureRemoveLevel(texture, true);
    CIGrTexture2dData* data = DataOf(texture);
    EXPECT_EQ(data->m_dims.x, c.dimsAfter.x);
    EXPECT_EQ(data->m_dims.y, c.dimsAfter.y);
    EXPECT_EQ(data->m_levels, c.levelsAfter);
    EXPECT_EQ(data->m_changed, c.removed);
    if (c.removed) {
      EXPECT_TRUE(log.Lines().empty());
      EXPECT_EQ(data->m_bits[0][0], 0x11);  // the old second level
      EXPECT_TRUE(ImgMemValidate(data->m_bits, c.format, c.dimsAfter, c.levelsAfter, nullptr));
    } else {
      EXPECT_EQ(log.Lines(),
                std::vector<std::string>{"ProcessRemoveLevel(): Attempted to remove last level"});
    }
    EXPECT_EQ(IGrTextureGetModCount(), 0u);
    HandleClose(texture);
  }

  // Without the notify flag the devices keep their copies.
  HGrTexture texture = Solid({8, 8}, 0);
  DeviceReads(texture);
  GrTextureRemoveLevel(texture, false);
  EXPECT_EQ(DataOf(texture)->m_levels, 3u);
  EXPECT_FALSE(DataOf(texture)->m_changed);
  HandleClose(texture);
}

TEST_F(GrTexModTest, ColourAdjustmentAndUnpackingChangeEveryLevelAndCountOneUnitEach) {
  HGrTexture texture = Solid({8, 8}, 0x40202020);
  DeviceReads(texture);
  GrTextureAdjustColor(texture, 0.25f, 1, 0, 1, 1);  // +64 on each colour channel
  CIGrTexture2dData* data = DataOf(texture);
  EXPECT_TRUE(data->m_onDirtyList);
  EXPECT_EQ(data->m_dirtyRect.x1, 8u);
  EXPECT_EQ(data->m_dirtyRect.y1, 8u);
  for (u32 level = 0; level < 4; ++level) EXPECT_EQ(Pixel(texture, 0, 0, level), 0x40606060u);
  GrTextureUnpack(texture, 7);  // any non-zero key is 1: the lower half of alpha stretched
  for (u32 level = 0; level < 4; ++level) EXPECT_EQ(Pixel(texture, 0, 0, level), 0x80606060u);
  EXPECT_EQ(IGrTextureGetModCount(), 2u);
  HandleClose(texture);
}

TEST_F(GrTexModTest, TheFrameBudgetQueuesTheRestForLaterFramesOrTheDevice) {
  // Six blended blits from a large source reach the limit; the seventh
  // modification waits.
  UseUpBudget();
  HGrTexture texture = Solid({8, 8}, 0xFF000000);
  DeviceReads(texture);
  GrTextureAdjustColor(texture, 0.25f, 1, 0, 1, 1);
  EXPECT_FALSE(IGrTextureIsReady(IGrTextureFromHandle(texture)));
  EXPECT_EQ(Pixel(texture, 0, 0), 0xFF000000u);
  EXPECT_TRUE(DataOf(texture)->m_changed);  // devices drop their copies at once
  EXPECT_EQ(IGrTextureGetModQueueCount(), 1u);
  // A device that needs it forces the queue.
  DeviceReads(texture);
  EXPECT_EQ(Pixel(texture, 0, 0), 0xFF404040u);
  EXPECT_EQ(IGrTextureGetModQueueCount(), 0u);

  // Level removal ignores the budget.
  GrTextureRemoveLevel(texture, true);
  EXPECT_EQ(DataOf(texture)->m_levels, 3u);

  // Queued work is applied 60 units a frame: 70 steps of +1 take two frames.
  for (int i = 0; i < 70; ++i) GrTextureAdjustColor(texture, 1.0f / 256, 1, 0, 1, 1);
  GrDeviceEndFrame(device);
  EXPECT_EQ(Pixel(texture, 0, 0), 0xFF7C7C7Cu);  // 0x40 + 60
  EXPECT_EQ(IGrTextureGetModCount(), 60u);
  GrDeviceEndFrame(device);
  EXPECT_EQ(Pixel(texture, 0, 0), 0xFF868686u);  // 0x40 + 70
  EXPECT_EQ(IGrTextureGetModCount(), 10u);
  EXPECT_EQ(IGrTextureGetModQueueCount(), 0u);

  // With the limit off everything runs at once.
  GrTextureSetModificationLimit(false);
  IGrTextureResetModCount();
  UseUpBudget();
  GrTextureAdjustColor(texture, 1.0f / 256, 1, 0, 1, 1);
  EXPECT_EQ(Pixel(texture, 0, 0), 0xFF878787u);
  HandleClose(texture);
}

TEST_F(GrTexModTest, ABlitWaitsForTheEarlierChangesOfItsSource) {
  // Applied by the next frame's pump, or at once when a device reads the
  // destination.
  for (bool byDevice : {false, true}) {
    SCOPED_TRACE(byDevice ? "device read" : "frame pump");
    UseUpBudget();
    HGrTexture source = Solid({8, 8}, 0xFF000000);
    HGrTexture dest = Solid({8, 8}, 0xFF0000FF);
    GrTextureAdjustColor(source, 0.25f, 1, 0, 1, 1);
    GrTextureBlt(dest, {0, 0}, source, kWhole, 0, 0);  // dest is idle, the source is not
    EXPECT_FALSE(IGrTextureIsReady(IGrTextureFromHandle(dest)));
    EXPECT_EQ(Pixel(dest, 0, 0), 0xFF0000FFu);
    if (byDevice) {
      DeviceReads(dest);
    } else {
      GrDeviceEndFrame(device);
    }
    EXPECT_EQ(Pixel(source, 0, 0), 0xFF404040u);
    EXPECT_EQ(Pixel(dest, 0, 0), 0xFF404040u);
    EXPECT_EQ(IGrTextureGetModQueueCount(), 0u);
    HandleClose(source);
    HandleClose(dest);
    IGrTextureResetModCount();
  }
}

TEST_F(GrTexModTest, ClosedTexturesDropTheirRecordsAndSourcesLiveUntilRead) {
  // The destination goes: its records go with it, and so does the source
  // reference they held.
  UseUpBudget();
  HGrTexture source = Solid({8, 8}, 0xFFFFFFFF);
  HGrTexture dest = Solid({8, 8}, 0xFF000000);
  GrTextureAdjustColor(dest, 0.25f, 1, 0, 1, 1);
  GrTextureBlt(dest, {0, 0}, source, kWhole, 0, 0);
  EXPECT_EQ(IGrTextureGetModQueueCount(), 2u);
  HandleClose(dest);
  EXPECT_EQ(IGrTextureGetModQueueCount(), 0u);
  EXPECT_EQ(IGrTextureGetCount(), 1u);
  HandleClose(source);
  EXPECT_EQ(IGrTextureGetCount(), 0u);

  // The source goes first: the pending blit keeps its data until it runs.
  source = Solid({8, 8}, 0xFFFFFFFF);
  dest = Solid({8, 8}, 0xFF000000);
  GrTextureAdjustColor(source, 0.25f, 1, 0, 1, 1);
  GrTextureBlt(dest, {0, 0}, source, kWhole, 0, 0);
  HandleClose(source);
  EXPECT_EQ(IGrTextureGetCount(), 2u);
  GrDeviceEndFrame(device);
  EXPECT_EQ(Pixel(dest, 0, 0), 0xFFFFFFFFu);  // the adjustment saturated white
  EXPECT_EQ(IGrTextureGetCount(), 1u);
  HandleClose(dest);
}

TEST_F(GrTexModTest, SharedDataIsCopiedBeforeAChangeAndTheCopyWaitsForTheFile) {
  // A ready texture with two owners: the modified one gets a copy at once.
  HGrTexture a = Solid({8, 8}, 0xFF000000);
  HGrTexture alias = GrTextureCreateAlias(a);
  GrTextureAdjustColor(alias, 0.25f, 1, 0, 1, 1);
  EXPECT_NE(DataOf(a), DataOf(alias));
  EXPECT_EQ(Pixel(a, 0, 0), 0xFF000000u);
  EXPECT_EQ(Pixel(alias, 0, 0), 0xFF404040u);
  HandleClose(a);
  HandleClose(alias);

  // A file texture asked for twice, still loading: the copy and the blit
  // behind it wait for the file and land with it.
  std::u16string name = Store(0x910, FilledImageFile("f.bmp", GR_FORMAT_XRGB_8888, {8, 8}, 0x20));
  HGrTexture first = GrTextureCreateFromFile(name.c_str(), kModifiable);
  HGrTexture second = GrTextureCreateFromFile(name.c_str(), kModifiable);
  ASSERT_EQ(DataOf(first), DataOf(second));
  HGrTexture white = Solid({4, 4}, 0xFFFFFFFF);
  GrTextureBlt(second, {0, 0}, white, kWhole, 0, 0);
  EXPECT_NE(DataOf(first), DataOf(second));
  EXPECT_FALSE(IGrTextureIsReady(IGrTextureFromHandle(second)));
  io.RunAll();
  EndFrames(GR_TEXTURE_RETRY_FRAMES);
  ASSERT_TRUE(IGrTextureIsReady(IGrTextureFromHandle(first)));
  ASSERT_TRUE(IGrTextureIsReady(IGrTextureFromHandle(second)));
  EXPECT_EQ(DataOf(second)->m_dims.x, 8u);
  EXPECT_EQ(Pixel(second, 0, 0) & 0xFFFFFF, 0xFFFFFFu);
  EXPECT_EQ(Pixel(second, 4, 4) & 0xFFFFFF, 0x202020u);
  EXPECT_EQ(Pixel(first, 0, 0) & 0xFFFFFF, 0x202020u);
  for (HGrTexture t : {first, second, white}) HandleClose(t);
}

TEST_F(GrTexModTest, TexturesFromFilesTakePartOnceTheyAreThere) {
  // A source still loading: the blit runs when its pixels land.
  std::u16string name = Store(0x920, FilledImageFile("s.bmp", GR_FORMAT_XRGB_8888, {8, 8}, 0x30));
  HGrTexture source = GrTextureCreateFromFile(name.c_str(), 0);
  HGrTexture dest = Solid({8, 8}, 0);
  GrTextureBlt(dest, {0, 0}, source, kWhole, 0, 0);
  EXPECT_EQ(IGrTextureGetModQueueCount(), 2u);
  io.RunAll();
  EndFrames(GR_TEXTURE_RETRY_FRAMES);
  EXPECT_EQ(Pixel(dest, 7, 7) & 0xFFFFFF, 0x303030u);
  HandleClose(source);

  // Its only holder the pending blit: closed before its file arrives, the
  // source lives through its own read, lands in the blit and goes.
  name = Store(0x921, FilledImageFile("t.bmp", GR_FORMAT_XRGB_8888, {8, 8}, 0x40));
  source = GrTextureCreateFromFile(name.c_str(), 0);
  GrTextureBlt(dest, {0, 0}, source, kWhole, 0, 0);
  HandleClose(source);
  io.RunAll();
  EndFrames(GR_TEXTURE_RETRY_FRAMES);
  EXPECT_EQ(Pixel(dest, 7, 7) & 0xFFFFFF, 0x404040u);
  EXPECT_EQ(IGrTextureGetCount(), 1u);

  // A source whose file failed is the invalid placeholder: blits from it
  // are skipped without a word.
  LogCapture log;
  source = GrTextureCreateFromFile(u"/art/missing.tga", 0);
  EXPECT_EQ(log.Lines().size(), 1u);  // the file's own message
  DeviceReads(dest);
  GrTextureBlt(dest, {0, 0}, source, kWhole, 0, GR_BLT_BLEND);
  EXPECT_TRUE(log.Lines().empty());
  EXPECT_FALSE(DataOf(dest)->m_onDirtyList);
  EXPECT_EQ(IGrTextureGetModCount(), 0u);
  HandleClose(source);
  HandleClose(dest);
}

}  // namespace
