#include "engine/gr/grtexsheet.h"

#include <cstring>
#include <vector>

#include "engine/gr/grimage.h"
#include "engine/gr/grtest_util.h"
#include "engine/gr/grtexdata.h"
#include "engine/gr/img/imgmem.h"
#include "tools/testing/qvtest.h"

namespace grtexsheet_test {

namespace {

CIGrTexture2dData* DataOf(CIGrTexture* wrapper) {
  return static_cast<CIGrTexture2dData*>(wrapper->m_data);
}

CIGrTexture2dData* DataOf(HGrTexture texture) {
  return DataOf(IGrTextureFromHandle(texture));
}

bool SameRect(const Rect2u& a, const Rect2u& b) {
  return a.x0 == b.x0 && a.y0 == b.y0 && a.x1 == b.x1 && a.y1 == b.y1;
}

class GrTextureSheetTest : public GrDeviceTest {
 protected:
  void TearDown() override {
    GrDeviceTest::TearDown();
    EXPECT_EQ(IGrTextureGetCount(), 0u);
  }
};

TEST_F(GrTextureSheetTest, ThePackerSplitsRowsThenColumnsAndMergesFreedHalves) {
  HGrTextureSheet sheet = GrTextureSheetCreate({256, 256});
  CIGrRectangleSheet* ptr = IGrTextureSheetFromHandle(sheet);
  struct Step {
    Coord2u dims;
    Rect2u rect;  // x1 == 0: does not fit
    u32 nodes;
  };
  // The first 64 x 32 cuts a 32-high row off the root, then 64 columns off
  // the row; the next of that height goes beside it in the row.
  const Step steps[] = {
      {{64, 32}, {0, 0, 64, 32}, 5},
      {{64, 32}, {64, 0, 128, 32}, 7},
      {{128, 32}, {128, 0, 256, 32}, 7},
      {{16, 16}, {0, 32, 16, 48}, 11},
      {{256, 224}, {0, 0, 0, 0}, 11},  // more than is free
      {{0, 16}, {0, 0, 0, 0}, 11},
  };
  std::vector<HGrTexture> rects;
  for (const Step& s : steps) {
    SCOPED_TRACE(::testing::Message() << s.dims.x << "x" << s.dims.y);
    Rect2u rect = {};
    HGrTexture texture = GrTextureSheetAlloc(sheet, s.dims, &rect);
    if (s.rect.x1) {
      ASSERT_NE(texture, nullptr);
      EXPECT_TRUE(SameRect(rect, s.rect));
      rects.push_back(texture);
    } else {
      EXPECT_EQ(texture, nullptr);
    }
    EXPECT_EQ(IGrTextureSheetGetNodeCount(ptr), s.nodes);
  }
  EXPECT_EQ(IGrTextureSheetGetFreeTexels(ptr), 65536u - 2 * 64 * 32 - 128 * 32 - 16 * 16);
  // Every rectangle is a texture of its own on the sheet's one data.
  HGrTexture whole = GrTextureSheetGetTexture(sheet);
  for (HGrTexture t : rects) {
    EXPECT_NE(IGrTextureFromHandle(t), IGrTextureFromHandle(whole));
    EXPECT_EQ(DataOf(t), DataOf(whole));
  }
  for (HGrTexture t : rects) HandleClose(t);
  EXPECT_EQ(IGrTextureSheetGetNodeCount(ptr), 1u);
  EXPECT_EQ(IGrTextureSheetGetFreeTexels(ptr), 65536u);
  HandleClose(whole);
  HandleClose(sheet);
}

TEST_F(GrTextureSheetTest, AFullSheetAndWhatFitsWithoutAllocating) {
  HGrTextureSheet sheet = GrTextureSheetCreate({256, 256});
  CIGrRectangleSheet* ptr = IGrTextureSheetFromHandle(sheet);
  // A quarter of the sheet or more fits without a search; smaller sizes
  // search, and the search's splits are merged again.
  EXPECT_TRUE(GrTextureSheetCanFit(sheet, {128, 128}));
  EXPECT_TRUE(GrTextureSheetCanFit(sheet, {16, 16}));
  EXPECT_EQ(IGrTextureSheetGetNodeCount(ptr), 1u);
  EXPECT_FALSE(GrTextureSheetCanFit(sheet, {512, 1}));

  // The whole sheet is the root itself.
  Rect2u rect;
  HGrTexture all = GrTextureSheetAlloc(sheet, {256, 256}, &rect);
  ASSERT_NE(all, nullptr);
  EXPECT_TRUE(SameRect(rect, {0, 0, 256, 256}));
  EXPECT_EQ(IGrTextureSheetGetNodeCount(ptr), 1u);
  EXPECT_TRUE(GrTextureSheetIsFull(sheet));
  EXPECT_TRUE(GrTextureSheetIsEmpty(sheet));  // "no room left"
  EXPECT_EQ(GrTextureSheetAlloc(sheet, {1, 1}, &rect), nullptr);
  EXPECT_FALSE(GrTextureSheetCanFit(sheet, {1, 1}));
  HandleClose(all);
  EXPECT_FALSE(GrTextureSheetIsFull(sheet));

  // Free texels that no leaf can hold: a search finds nothing and leaves
  // the tree as it was.
  HGrTexture wide = GrTextureSheetAlloc(sheet, {255, 256}, &rect);
  ASSERT_NE(wide, nullptr);
  EXPECT_EQ(IGrTextureSheetGetFreeTexels(ptr), 256u);
  EXPECT_FALSE(GrTextureSheetCanFit(sheet, {16, 16}));
  EXPECT_TRUE(GrTextureSheetCanFit(sheet, {1, 256}));
  EXPECT_EQ(IGrTextureSheetGetNodeCount(ptr), 3u);
  HandleClose(wide);
  HandleClose(sheet);
}

TEST_F(GrTextureSheetTest, TheSheetTextureIsARenderTargetMadeOnFirstNeed) {
  HGrTextureSheet sheet = GrTextureSheetCreate({128, 64});
  EXPECT_EQ(IGrTextureGetCount(), 0u);
  HGrTexture whole = GrTextureSheetGetTexture(sheet);
  CIGrTexture2dData* data = DataOf(whole);
  EXPECT_EQ(data->m_flags & DDI_TEXTURE_RENDER_TARGET, DDI_TEXTURE_RENDER_TARGET);
  EXPECT_TRUE(data->m_flags & GR_TEXTURE_ENABLE_MODIFICATION);
  EXPECT_EQ(data->m_format, GR_FORMAT_ARGB_8888);
  EXPECT_EQ(data->m_levels, 1u);
  EXPECT_EQ(data->m_dims.x, 128u);
  EXPECT_TRUE(data->m_ready);
  EXPECT_EQ(data->m_bits, nullptr);
  HandleClose(whole);
  HandleClose(sheet);
}

TEST_F(GrTextureSheetTest, RectanglesOutliveTheirSheet) {
  HGrTextureSheet sheet = GrTextureSheetCreate({64, 64});
  Rect2u rect;
  HGrTexture a = GrTextureSheetAlloc(sheet, {32, 32}, &rect);
  HGrTexture b = GrTextureSheetAlloc(sheet, {32, 32}, &rect);
  HandleClose(sheet);
  EXPECT_EQ(IGrTextureGetCount(), 1u);  // the rectangles keep the data
  EXPECT_TRUE(DataOf(a)->m_ready);
  HandleClose(a);
  HandleClose(b);
  EXPECT_EQ(IGrTextureGetCount(), 0u);

  // Through the internal interface too, with recycled records.
  CIGrRectangleSheet* internal = IGrTextureSheetCreate({64, 64}, GR_FORMAT_ARGB_4444, 0);
  std::vector<u8> pixels(16 * 16 * 4, 0xFF);
  u8* levels[1] = {pixels.data()};
  CIGrTexture* kept = nullptr;
  for (int round = 0; round < 3; ++round) {
    CIGrTexture* r = IGrTextureSheetAllocData(internal, {16, 16}, levels, GR_FORMAT_ARGB_8888,
                                              {16, 16}, 1, &rect);
    ASSERT_NE(r, nullptr);
    EXPECT_TRUE(SameRect(rect, {0, 0, 16, 16}));
    if (round < 2) {
      IGrTextureRelease(r);
    } else {
      kept = r;
    }
  }
  IGrTextureSheetDestroy(internal);
  IGrTextureSheetDestroy(nullptr);
  EXPECT_EQ(DataOf(kept)->m_bits[0][0], 0xFF);
  IGrTextureRelease(kept);
}

TEST_F(GrTextureSheetTest, FilledRectanglesConvertIntoTheSheetAndMarkOnlyTheirArea) {
  // A font-style sheet: ARGB 4444, one level.
  CIGrRectangleSheet* sheet =
      IGrTextureSheetCreate({64, 64}, GR_FORMAT_ARGB_4444, GR_TEXTURE_SINGLE_LEVEL);
  // 8 x 8 source texels of which the rectangle takes 6 x 4.
  u8** bits = ImgMemAlloc(GR_FORMAT_ARGB_8888, {8, 8}, 1, nullptr);
  const u32 white = 0xFFFFFFFF;
  for (u32 i = 0; i < 64; ++i) std::memcpy(bits[0] + 4 * i, &white, 4);
  Rect2u first, second;
  CIGrTexture* a =
      IGrTextureSheetAllocData(sheet, {6, 4}, bits, GR_FORMAT_ARGB_8888, {8, 8}, 1, &first);
  ASSERT_NE(a, nullptr);
  CIGrTexture2dData* data = DataOf(a);
  EXPECT_EQ(data->m_levels, 1u);
  EXPECT_TRUE(data->m_changed);  // new memory: the whole texture
  auto texel = [&](u32 x, u32 y) {
    u16 value;
    std::memcpy(&value, data->m_bits[0] + 2 * (y * 64 + x), 2);
    return value;
  };
  EXPECT_EQ(texel(5, 3), 0xFFFF);
  EXPECT_EQ(texel(6, 0), 0);  // outside every rectangle: transparent black
  EXPECT_EQ(texel(0, 4), 0);

  // Once a device holds the sheet, a new rectangle is a dirty rectangle.
  Coord2u dims;
  u32 levels, flags;
  DdiTextureGetLevelInfo(data->m_id, &dims, &levels, &flags);
  CIGrTexture* b =
      IGrTextureSheetAllocData(sheet, {6, 4}, bits, GR_FORMAT_ARGB_8888, {8, 8}, 1, &second);
  ASSERT_NE(b, nullptr);
  EXPECT_TRUE(SameRect(second, {6, 0, 12, 4}));
  EXPECT_FALSE(data->m_changed);
  EXPECT_TRUE(data->m_onDirtyList);
  EXPECT_TRUE(SameRect(data->m_dirtyRect, second));
  EXPECT_EQ(texel(11, 3), 0xFFFF);
  GrImageFree(bits);
  IGrTextureRelease(a);
  IGrTextureRelease(b);
  EXPECT_EQ(IGrTextureSheetGetFreeTexels(sheet), 64u * 64u);
  IGrTextureSheetDestroy(sheet);
}

}  // namespace

}  // namespace grtexsheet_test
