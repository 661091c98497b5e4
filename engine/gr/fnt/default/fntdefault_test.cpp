#include "engine/gr/fnt/default/fntdefault.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/gr/fnt/fntrle.h"
#include "tools/testing/qvtest.h"

namespace {

struct Glyph {
  u32 top, width, height;
  std::vector<u8> coverage;
  bool Inked() const {
    for (u8 c : coverage) {
      if (c) return true;
    }
    return false;
  }
};

TEST(FontDefault, RecordsOfCharacters33To126FillTheDataAndTheCell) {
  u32 first = 0, bytes = 0;
  const u8* data = nullptr;
  Coord2u cell = {};
  FontGetDefaultData(&first, &data, &bytes, &cell);
  EXPECT_EQ(first, 33u);
  EXPECT_EQ(bytes, 4293u);
  EXPECT_EQ(cell.x, 18u);
  EXPECT_EQ(cell.y, 21u);

  std::vector<Glyph> glyphs;
  u32 offset = 0;
  while (offset < bytes) {
    CFontRle rle;
    ASSERT_TRUE(rle.Start(data, bytes, offset)) << "record at " << offset;
    Glyph g = {rle.m_top, rle.m_width, rle.m_height, {}};
    u8 value;
    while (rle.ReadPixel(&value)) g.coverage.push_back(value);
    ASSERT_FALSE(rle.Failed());
    const char ch = char(first + glyphs.size());
    EXPECT_LE(g.width, cell.x) << ch;
    EXPECT_LE(g.top + g.height, cell.y) << ch;
    EXPECT_TRUE(g.Inked()) << ch;
    glyphs.push_back(g);
    offset = rle.EndOffset();
  }
  EXPECT_EQ(offset, bytes);
  ASSERT_EQ(glyphs.size(), size_t(FONT_DEFAULT_TERM - FONT_DEFAULT_FIRST));

  // Shapes sit where text needs them: capitals and ascenders reach higher
  // than small letters, descenders lower than the baseline, '_' lowest.
  const auto at = [&](char ch) -> const Glyph& { return glyphs[size_t(ch - 33)]; };
  const auto bottom = [&](char ch) { return at(ch).top + at(ch).height; };
  EXPECT_LT(at('A').top, at('a').top);
  EXPECT_LE(at('h').top, at('A').top);
  EXPECT_EQ(bottom('A'), bottom('a'));
  EXPECT_EQ(bottom('A'), bottom('.'));
  EXPECT_GT(bottom('g'), bottom('a'));
  EXPECT_GE(bottom('_'), bottom('g'));
  EXPECT_GT(at('-').top, at('a').top);
  EXPECT_LT(bottom('-'), bottom('a'));
  EXPECT_GT(at('W').width, at('i').width);
}

}  // namespace
