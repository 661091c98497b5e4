#include "engine/gr/fnt/fntband.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/gr/fnt/fntrle.h"
#include "tools/testing/qvtest.h"

namespace {

Rect2u Visible(u32 left, u32 top, u32 width, u32 height) {
  return {left, top, left + width, top + height};
}

TEST(FontBand, LayoutOfBandsAndPages) {
  struct Case {
    const char* name;
    Rect2u visible;
    Coord2u bandDims;
    u32 bands, bandsPerPage, pages;
    Coord2u lastPage;
  };
  const Case cases[] = {
      {"short word", Visible(0, 0, 10, 21), {16, 32}, 1, 8, 1, {32, 32}},
      {"wide, low line", Visible(3, 2, 100, 10), {128, 16}, 1, 16, 1, {128, 16}},
      {"thin line: the page grows until 8 x taller", Visible(0, 0, 254, 3), {256, 4}, 1, 64, 1,
       {256, 32}},
      {"one band and a column", Visible(0, 0, 255, 21), {256, 32}, 2, 8, 1, {256, 64}},
      {"two pages", Visible(5, 0, 600, 100), {256, 128}, 3, 2, 2, {128, 128}},
      {"rows past a page are dropped", Visible(0, 0, 20, 300), {32, 256}, 1, 1, 1, {256, 256}},
      {"nothing visible", Visible(0, 0, 0, 0), {0, 0}, 0, 0, 0, {0, 0}},
  };
  for (const Case& c : cases) {
    const FontBandLayout layout = FontBandLayoutMake(c.visible);
    EXPECT_EQ(layout.bandDims.x, c.bandDims.x) << c.name;
    EXPECT_EQ(layout.bandDims.y, c.bandDims.y) << c.name;
    EXPECT_EQ(layout.bandCount, c.bands) << c.name;
    EXPECT_EQ(layout.bandsPerPage, c.bandsPerPage) << c.name;
    EXPECT_EQ(layout.pageCount, c.pages) << c.name;
    EXPECT_EQ(layout.lastPageDims.x, c.lastPage.x) << c.name;
    EXPECT_EQ(layout.lastPageDims.y, c.lastPage.y) << c.name;
  }
}

TEST(FontBand, EveryVisibleColumnBelongsToOneBandThatFitsItsPage) {
  for (u32 width : {1u, 2u, 100u, 253u, 254u, 255u, 256u, 509u, 510u, 511u, 1000u, 2000u}) {
    for (u32 height : {1u, 21u, 64u}) {
      const FontBandLayout layout = FontBandLayoutMake(Visible(7, 1, width, height));
      std::vector<u32> owners(width, 0);
      for (u32 band = 0; band < layout.bandCount; ++band) {
        const FontBandPlace place = FontBandGetPlace(layout, band);
        // The band owns columns - 1 columns from start; its buffer holds
        // one more on each side.
        for (u32 col = place.start; col < place.start + place.columns - 1; ++col) {
          ASSERT_LT(col - 7, width) << width << " band " << band;
          ++owners[col - 7];
        }
        EXPECT_GE(place.dims.x, place.columns + (band + 1 == layout.bandCount ? 1 : 0));
        const Coord2u page = FontBandPageDims(layout, place.page);
        EXPECT_LE(place.x + place.dims.x, page.x) << width << " band " << band;
        EXPECT_LE(place.y + place.dims.y, page.y) << width << " band " << band;
        EXPECT_GT(place.dims.y, height);
        EXPECT_LE(page.x, 8 * page.y);
      }
      EXPECT_EQ(owners, std::vector<u32>(width, 1)) << width << " x " << height;
    }
  }
}

TEST(FontBand, VisibleRectangleRoundsOutward) {
  // A 50 x 21 pixel text at (10, 20), half a unit a pixel: x 10..35,
  // y 20..30.5.
  struct Case {
    const char* name;
    float clip[4];
    Rect2u expected;
  };
  const Case cases[] = {
      {"all of it", {0, 0, 100, 100}, {0, 0, 50, 21}},
      {"cut on the left and right", {12.2f, 0, 30.1f, 100}, {4, 0, 41, 21}},
      {"cut at the top and bottom", {0, 21, 100, 25}, {0, 11, 50, 19}},
      {"outside", {40, 0, 100, 100}, {0, 0, 0, 0}},
      {"touching edge only", {0, 30.5f, 100, 100}, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    const Rect2u r = FontBandVisibleRect(10, 20, 50, 21, 0.5f, c.clip);
    EXPECT_EQ(r.x0, c.expected.x0) << c.name;
    EXPECT_EQ(r.y0, c.expected.y0) << c.name;
    EXPECT_EQ(r.x1, c.expected.x1) << c.name;
    EXPECT_EQ(r.y1, c.expected.y1) << c.name;
  }
}

// The rows of a band's coverage as strings of '.', '+' (partial) and '#'.
std::vector<std::string> Picture(const CFontBand& band, u32 rows) {
  std::vector<std::string> out;
  for (u32 y = 0; y < rows; ++y) {
    std::string row;
    for (u32 x = 0; x < band.Dims().x; ++x) {
      const u8 c = band.Coverage()[y * band.Dims().x + x];
      row += c == 0 ? '.' : c == 255 ? '#' : '+';
    }
    out.push_back(row);
  }
  return out;
}

TEST(FontBand, GlyphsAndLinesAreClippedToTheVisibleText) {
  // A 3 x 3 glyph two rows down its cell: a frame with a grey centre.
  std::vector<u8> data;
  const u8 frame[9] = {255, 255, 255, 255, 141, 255, 255, 255, 255};
  FontRleEncode(2, 3, 3, frame, &data);
  const u32 bytes = u32(data.size());
  struct Case {
    const char* name;
    Rect2u visible;
    std::vector<s32> pens;
    std::vector<std::string> picture;
  };
  const Case cases[] = {
      {"whole glyph after the shared column",
       Visible(0, 0, 4, 6),
       {0},
       {"........", "........", ".###....", ".#+#....", ".###....", "........"}},
      {"overlapping glyphs keep the larger coverage",
       Visible(0, 0, 5, 6),
       {0, 2},
       {"........", "........", ".#####..", ".#+#+#..", ".#####..", "........"}},
      {"left columns and top rows cut",
       Visible(1, 3, 4, 3),
       {0},
       {".+#.....", ".##.....", "........", "........"}},
      {"glyph partly right of the visible text",
       Visible(0, 0, 2, 5),
       {0},
       {"....", "....", ".##.", ".#+.", ".##."}},
  };
  for (const Case& c : cases) {
    const FontBandLayout layout = FontBandLayoutMake(c.visible);
    CFontBand band;
    band.Begin(layout, FontBandGetPlace(layout, 0));
    for (s32 pen : c.pens) EXPECT_TRUE(band.DrawGlyph(data.data(), bytes, 0, pen)) << c.name;
    EXPECT_EQ(Picture(band, u32(c.picture.size())), c.picture) << c.name;
  }

  const FontBandLayout layout = FontBandLayoutMake(Visible(2, 1, 4, 4));
  CFontBand band;
  band.Begin(layout, FontBandGetPlace(layout, 0));
  band.FillRow(4, 0, 5);   // clipped on the left
  band.FillRow(2, 4, 20);  // clipped on the right
  band.FillRow(5, 0, 20);  // below the visible rows
  EXPECT_EQ(Picture(band, 4), (std::vector<std::string>{"........", "...##...", "........",
                                                        ".###...."}));
  // A cut record draws what it has and fails.
  EXPECT_FALSE(band.DrawGlyph(data.data(), 2, 0, 0));
}

TEST(FontBand, QuadsAbutAndRestartTheirIndicesOnEveryPage) {
  // 600 x 100 visible pixels: three bands of 256 x 128, two to a page.
  const FontBandLayout layout = FontBandLayoutMake(Visible(0, 0, 600, 100));
  const float position[3] = {10, 20, 0.5f}, clip[4] = {0, 0, 1000, 1000};
  const std::vector<FontPageQuads> pages = FontBandQuads(layout, position, clip, 0.25f);
  ASSERT_EQ(pages.size(), 2u);
  ASSERT_EQ(pages[0].vertices.size(), 8u);
  ASSERT_EQ(pages[1].vertices.size(), 4u);
  EXPECT_EQ(pages[0].indices, (std::vector<u16>{0, 1, 2, 2, 1, 3, 4, 5, 6, 6, 5, 7}));
  EXPECT_EQ(pages[1].indices, (std::vector<u16>{0, 1, 2, 2, 1, 3}));
  struct Case {
    const FontQuadVertex* v;
    FontQuadVertex expected;
  };
  // Band columns 256, 256, 91 (the last holds 90 owned columns).
  const Case cases[] = {
      {&pages[0].vertices[0], {10, 45, 0.5f, 0, 0}},
      {&pages[0].vertices[1], {73.75f, 45, 0.5f, 1, 0}},
      {&pages[0].vertices[3], {73.75f, 20, 0.5f, 1, 100.0f / 256}},
      {&pages[0].vertices[4], {73.75f, 45, 0.5f, 0, 0.5f}},
      {&pages[0].vertices[7], {137.5f, 20, 0.5f, 1, 228.0f / 256}},
      {&pages[1].vertices[0], {137.5f, 45, 0.5f, 0, 0}},
      {&pages[1].vertices[3], {160, 20, 0.5f, 91.0f / 128, 100.0f / 128}},
  };
  for (const Case& c : cases) {
    EXPECT_FLOAT_EQ(c.v->x, c.expected.x);
    EXPECT_FLOAT_EQ(c.v->y, c.expected.y);
    EXPECT_FLOAT_EQ(c.v->z, c.expected.z);
    EXPECT_FLOAT_EQ(c.v->u, c.expected.u);
    EXPECT_FLOAT_EQ(c.v->v, c.expected.v);
  }
  // A clip edge inside the text moves the first quad there.
  const float cut[4] = {12, 21, 1000, 1000};
  const FontBandLayout cutLayout = FontBandLayoutMake(FontBandVisibleRect(10, 20, 600, 100, 0.25f, cut));
  const std::vector<FontPageQuads> cutPages = FontBandQuads(cutLayout, position, cut, 0.25f);
  ASSERT_FALSE(cutPages.empty());
  EXPECT_FLOAT_EQ(cutPages[0].vertices[2].x, 12);
  EXPECT_FLOAT_EQ(cutPages[0].vertices[2].y, 21);
}

}  // namespace
