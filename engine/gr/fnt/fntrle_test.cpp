#include "engine/gr/fnt/fntrle.h"

#include <string>
#include <vector>

#include "engine/gr/grtest_util.h"
#include "tools/testing/qvtest.h"

namespace {

std::vector<u8> Decode(const std::vector<u8>& bytes, CFontRle* rle) {
  std::vector<u8> pixels;
  if (!rle->Start(bytes.data(), u32(bytes.size()), 0)) return pixels;
  u8 value;
  while (rle->ReadPixel(&value)) pixels.push_back(value);
  return pixels;
}

TEST(FontRle, HeaderNibblesAndSmallNumbers) {
  // Nibbles 2, 1, 14, 1, 1, 15, then a run length of 1 for level 15.
  const std::vector<u8> bytes = {0x12, 0x1E, 0xF1, 0x00};
  CFontRle rle;
  ASSERT_TRUE(rle.Start(bytes.data(), u32(bytes.size()), 0));
  EXPECT_EQ(rle.m_top, 2u);
  EXPECT_EQ(rle.m_width, 2u);
  EXPECT_EQ(rle.m_height, 15u);
  EXPECT_EQ(rle.m_remaining, 30u);
  u8 value = 0;
  u32 count = 0;
  ASSERT_TRUE(rle.ReadSpan(&value, &count));
  EXPECT_EQ(value, 255);
  EXPECT_EQ(count, 1u);
}

TEST(FontRle, SpansOfEveryType) {
  struct Case {
    const char* name;
    std::vector<u8> bytes;
    std::vector<u8> pixels;
  };
  const Case cases[] = {
      // top 0, width 5, height 1, type 15, runs 3 and 2.
      {"lit two-level", {0x40, 0xF0, 0x12}, {255, 255, 255, 0, 0}},
      {"dark two-level", {0x40, 0x00, 0x12}, {0, 0, 0, 255, 255}},
      // type 1: level 3 (141), level 0 run 2, level 9 (206), level 15 run 1.
      {"levels", {0x40, 0x10, 0x03, 0x91, 0x0F}, {141, 0, 0, 206, 255}},
  };
  for (const Case& c : cases) {
    CFontRle rle;
    EXPECT_EQ(Decode(c.bytes, &rle), c.pixels) << c.name;
    EXPECT_FALSE(rle.Failed()) << c.name;
  }
}

TEST(FontRle, LongRunsChainNibbles) {
  struct Case {
    std::vector<u32> nibbles;
    u32 length;
  };
  const Case cases[] = {{{0}, 1}, {{14}, 15}, {{15, 0}, 16}, {{15, 15, 0}, 31}, {{15, 15, 3}, 34}};
  for (const Case& c : cases) {
    // A 1-row glyph of `length` lit pixels: width - 1 as a small number.
    std::vector<u32> nibbles = {0};
    const u32 w = c.length - 1;
    if (w < 8) {
      nibbles.push_back(w);
    } else {
      nibbles.push_back((w & 7) | 8);
      nibbles.push_back(w >> 3);
    }
    nibbles.push_back(0);
    nibbles.push_back(15);
    nibbles.insert(nibbles.end(), c.nibbles.begin(), c.nibbles.end());
    std::vector<u8> bytes((nibbles.size() + 1) / 2);
    for (size_t i = 0; i < nibbles.size(); ++i) bytes[i / 2] |= u8(nibbles[i] << (4 * (i & 1)));
    CFontRle rle;
    std::vector<u8> pixels = Decode(bytes, &rle);
    EXPECT_EQ(pixels, std::vector<u8>(c.length, 255)) << c.length;
    EXPECT_EQ(rle.EndOffset(), bytes.size()) << c.length;
  }
}

TEST(FontRle, MalformedRecordsFailWithoutReadingPastTheData) {
  LogCapture log;
  struct Case {
    const char* name;
    std::vector<u8> bytes;
  };
  const Case cases[] = {
      {"unknown type", {0x40, 0x70, 0x12}},
      {"runs missing", {0x40, 0xF0, 0x02}},
      {"header cut", {0x40}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FontRleRecordSize(c.bytes.data(), u32(c.bytes.size()), 0), 0u) << c.name;
    FontHistogram histogram;
    EXPECT_FALSE(histogram.Add(c.bytes.data(), u32(c.bytes.size()))) << c.name;
  }
  std::vector<std::string> lines = log.Lines();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0], "Glyph record at byte 0 has unknown run-length type 7");
}

TEST(FontRle, EncodedGlyphsDecodeToTheirCoverage) {
  struct Case {
    const char* name;
    u32 top, width, height;
    std::vector<u8> coverage;
    std::vector<u8> decoded;  // empty: the coverage itself
  };
  std::vector<u8> wide(40 * 3, 0);
  for (u32 i = 50; i < 90; ++i) wide[i] = 255;
  const Case cases[] = {
      {"lit start", 3, 4, 2, {255, 255, 0, 0, 0, 255, 255, 255}, {}},
      {"dark start and long runs", 20, 40, 3, wide, {}},
      {"levels rounded", 0, 3, 2, {0, 0, 150, 255, 255, 230}, {0, 0, 151, 255, 255, 231}},
      {"faint and near-full coverage round to 0 and 255",
       0, 3, 2, {0, 40, 150, 252, 255, 250}, {0, 0, 151, 255, 255, 247}},
      {"rounding to two levels", 0, 2, 2, {40, 252, 0, 255}, {0, 255, 0, 255}},
      {"single pixel", 127, 1, 1, {255}, {}},
  };
  for (const Case& c : cases) {
    std::vector<u8> bytes = {0xAA};  // records follow whatever came before
    FontRleEncode(c.top, c.width, c.height, c.coverage.data(), &bytes);
    CFontRle rle;
    ASSERT_TRUE(rle.Start(bytes.data(), u32(bytes.size()), 1)) << c.name;
    EXPECT_EQ(rle.m_top, c.top);
    EXPECT_EQ(rle.m_width, c.width);
    EXPECT_EQ(rle.m_height, c.height);
    std::vector<u8> pixels;
    u8 value;
    while (rle.ReadPixel(&value)) pixels.push_back(value);
    EXPECT_EQ(pixels, c.decoded.empty() ? c.coverage : c.decoded) << c.name;
    EXPECT_EQ(rle.EndOffset(), bytes.size()) << c.name;
    EXPECT_EQ(FontRleRecordSize(bytes.data(), u32(bytes.size()), 1), bytes.size() - 1);
  }
}

TEST(FontRle, PaddingCutsRunsWithoutChangingThePixels) {
  // A grey pixel, a run of 10 lit pixels and one dark one: the lit run can
  // give up 9 pixels, one byte each.
  std::vector<u8> coverage(12, 255);
  coverage[0] = 141;
  coverage[11] = 0;
  std::vector<u8> plain;
  FontRleEncode(0, 12, 1, coverage.data(), &plain);
  struct Case {
    u32 pad, added;
  };
  const Case cases[] = {{0, 0}, {1, 1}, {9, 9}, {12, 9}};
  for (const Case& c : cases) {
    std::vector<u8> bytes;
    u32 pad = c.pad;
    FontRleEncode(0, 12, 1, coverage.data(), &bytes, &pad);
    EXPECT_EQ(bytes.size(), plain.size() + c.added) << c.pad;
    EXPECT_EQ(pad, c.pad - c.added) << c.pad;
    CFontRle rle;
    EXPECT_EQ(Decode(bytes, &rle), coverage) << c.pad;
    EXPECT_EQ(rle.EndOffset(), bytes.size()) << c.pad;
  }
}

TEST(FontRle, HistogramsCountEveryRecord) {
  std::vector<u8> bytes;
  const std::vector<u8> a = {0, 255, 255, 0, 0, 0};
  const std::vector<u8> b = {141, 141, 255, 0};
  FontRleEncode(0, 3, 2, a.data(), &bytes);
  FontRleEncode(0, 2, 2, b.data(), &bytes);
  FontHistogram histogram;
  ASSERT_TRUE(histogram.Add(bytes.data(), u32(bytes.size())));
  EXPECT_EQ(histogram.counts[0], 5u);
  EXPECT_EQ(histogram.counts[255], 3u);
  EXPECT_EQ(histogram.counts[141], 2u);
  EXPECT_EQ(histogram.Mode(0, 255), 0u);
  EXPECT_EQ(histogram.Mode(1, 255), 255u);
  EXPECT_EQ(histogram.Percentile(0, 255, 50), 141u);  // target 5 of 10: past the zeros
  EXPECT_EQ(histogram.Percentile(0, 255, 40), 0u);
  EXPECT_EQ(histogram.Percentile(1, 200, 50), 141u);
  EXPECT_EQ(histogram.Percentile(1, 100, 50), 1u);    // no pixels: the first value
}

TEST(FontGlyphProfile, InkPerQuarterOfTheCell) {
  // A 4 x 7 glyph one row down a cell 8 rows high (quarters of 2 rows).
  const u8 G = 100;  // grey below the threshold: not ink
  const u8 coverage[28] = {
      0, 0,   0, 0,    // row 1: quarter 0
      0, 255, 255, 0,  // row 2: quarter 1
      0, 0,   0, 0,    // row 3: quarter 1
      0, 0,   0, 0,    // row 4: quarter 2 (no ink)
      G, 0,   0, 0,    // row 5: quarter 2
      0, 0,   0, 255,  // row 6: quarter 3
      255, 0, 0, 0,    // row 7: quarter 3
  };
  std::vector<u8> bytes;
  FontRleEncode(1, 4, 7, coverage, &bytes);
  struct Case {
    const char* name;
    bool real;
    u32 cellHeight;
    FontGlyphProfile expected;
  };
  const Case cases[] = {
      {"letter", true, 8, {{0, 1, 0, 0}, {0, 2, 0, 4}, 1}},
      {"rows past the cell count in the last quarter", true, 4, {{0, 0, 1, 0}, {0, 0, 2, 4}, 1}},
      {"plain glyph: its width", false, 8, {{0, 0, 0, 0}, {4, 4, 4, 4}, 0}},
  };
  for (const Case& c : cases) {
    const FontGlyphProfile p =
        FontGlyphProfileMake(bytes.data(), u32(bytes.size()), 0, c.cellHeight, 127, c.real);
    for (u32 k = 0; k < 4; ++k) {
      EXPECT_EQ(p.left[k], c.expected.left[k]) << c.name << " quarter " << k;
      EXPECT_EQ(p.width[k], c.expected.width[k]) << c.name << " quarter " << k;
    }
    EXPECT_EQ(p.profiled, c.expected.profiled) << c.name;
  }
  EXPECT_EQ(FontGlyphProfileMake(bytes.data(), 1, 0, 8, 127, true).width[0], 0u);
}

TEST(FontGlyphTable, NewestCharacterTakesTheHomeSlot) {
  FontGlyphTable table(3);
  FontGlyphEntry entry;
  entry.offset = 50;
  table.Insert(5, entry);
  entry.offset = 90;
  table.Insert(9, entry);
  const std::vector<FontGlyphEntry>& e = table.Entries();
  ASSERT_EQ(e.size(), 5u);
  EXPECT_EQ(e[1].ch, 9);
  EXPECT_EQ(e[1].next, 4u);
  EXPECT_EQ(e[4].ch, 5);
  EXPECT_EQ(e[4].offset, 50u);
  EXPECT_EQ(table.Find(5)->offset, 50u);
  EXPECT_EQ(table.Find(9)->offset, 90u);
  EXPECT_EQ(table.Find(13), nullptr);
  EXPECT_EQ(table.Find(0), nullptr);
  EXPECT_EQ(FontGlyphTable().Find(5), nullptr);
}

}  // namespace
