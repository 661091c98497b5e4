#include "engine/frame/frametext.h"

#include <cmath>
#include <string>
#include <vector>

#include "engine/frame/frametest.h"
#include "engine/gr/grdevice.h"
#include "engine/gr/grrecord.h"
#include "engine/gr/grtest_util.h"
#include "tools/font/fontbuild.h"

namespace {

using frametest::FrameFixture;

// A frame system with a graphics device on the recording back end, so the
// frame fonts are real graphics fonts (the built-in one unless the test
// registers files). `root` is a test frame at the top of the tree.
class FrameTextTest : public FrameFixture {
 protected:
  void SetUp() override {
    FrameFixture::SetUp();
    device = GrDeviceCreate(DDI_INTERFACE_DX9, 0, nullptr);
    ASSERT_NE(device, nullptr);
    root = Create(0);
  }
  void TearDown() override {
    FrameFixture::TearDown();  // releases the fonts first
    if (device)
      HandleClose(device);
  }
  // Registers font `number` of (set, size) without files: the built-in
  // glyphs with the record's line height.
  static void Register(u32 set, u32 size, u32 number, u32 height, u32 flags = 0) {
    FrameRegisterFont(set, size, number, flags, Coord2u{8, height}, 0, nullptr, nullptr);
  }
  struct Got {
    float height;
    u32 flags;
  };
  static Got Get(u32 number) {
    HGrFont font = nullptr;
    Got got{-1, 0xFFFF};
    FrameFontGet(number, &font, &got.height, &got.flags);
    EXPECT_NE(font, nullptr);
    HandleCloseSafe(font);
    return got;
  }
  // Width of a text in the default style's font (built-in glyphs, 14 high).
  static float Width(const std::u16string& text) {
    HGrFont font = nullptr;
    float h = 0;
    FrameFontGet(0, &font, &h, nullptr);
    float width = 0;
    u32 count = 0;
    GrFontMeasureText(font, text.data(), u32(text.size()), 1e9f, h, 0, &count, &width);
    HandleClose(font);
    return width;
  }
  struct Laid {
    std::vector<std::u16string> lines;  // visible text of each line
    std::vector<u32> consumed;
    std::vector<FrameTextLine> records;
    u32 chars;
    float bounds[4];
  };
  Laid Layout(const std::u16string& text, const float rect[4], u32 layoutFlags = 0,
              FrameTextParams* in = nullptr) {
    TArray<FrameTextLine> lines;
    FrameTextParams params;
    if (in)
      params = *in;
    params.flags |= FRAME_TEXT_PARAM_BOUNDS | FRAME_TEXT_PARAM_CHARS | FRAME_TEXT_PARAM_LINES;
    params.lineData = &lines;
    FrameTextLayout(root, text.c_str(), u32(text.size()), rect, layoutFlags,
                    FRAME_TEXT_STYLE_DEFAULT, 0, 0, &params, nullptr);
    if (in)
      *in = params;
    Laid laid;
    for (u32 i = 0; i < lines.Count(); ++i) {
      laid.lines.emplace_back(lines[i].start, lines[i].visible);
      laid.consumed.push_back(lines[i].consumed);
      laid.records.push_back(lines[i]);
    }
    laid.chars = params.chars;
    std::copy(params.bounds, params.bounds + 4, laid.bounds);
    return laid;
  }
  CGrRecorder recorder;  // the device's back end
  HGrDevice device = nullptr;
  u32 root = 0;
};

using Lines = std::vector<std::u16string>;

TEST_F(FrameTextTest, FontNumbersFallBackToTheNearestUsableRecord) {
  for (u32 n : {0u, 1u, 3u, 4u, 5u, 6u, 7u})
    Register(0, 0, n, 10 + n, n + 1);
  struct Case {
    u32 number;
    float height;
    u32 flags;
  } cases[] = {
      {0, 10, 1}, {3, 13, 4},
      {2, 11, 0},   // no record: font 1, without its flags
      {12, 17, 0},  // beyond the table: font 7, without its flags
      {7, 17, 8},   // font 7 itself keeps its flags after 12 shared it
  };
  for (const Case& c : cases) {
    Got got = Get(c.number);
    EXPECT_EQ(got.height, c.height) << c.number;
    EXPECT_EQ(got.flags, c.flags) << c.number;
  }
}

TEST_F(FrameTextTest, LanguagesWithoutASetUseSetZero) {
  Register(0, 0, 0, 10);
  Register(1, 0, 0, 20);
  struct Case {
    u32 language;
    float height;
  } cases[] = {{2, 10}, {1, 20}, {9, 10}, {0, 10}};
  for (const Case& c : cases) {
    FrameSetLanguage(c.language, 0);  // flushes the created fonts
    // Heights are in frame units: the unit shrinks as the set's fonts grow.
    EXPECT_FLOAT_EQ(Get(0).height / FrameGetUnitScale(), c.height) << c.language;
  }
}

TEST_F(FrameTextTest, NothingRegisteredGivesTheBuiltInFont14High) {
  for (u32 n : {0u, 3u, 40u}) {
    Got got = Get(n);
    EXPECT_EQ(got.height, 14) << n;
    EXPECT_EQ(got.flags, 0u) << n;
  }
  EXPECT_EQ(FrameGetFontScaleFactor(), 1.0f);
}

TEST_F(FrameTextTest, UiSizeScalesTheFonts) {
  Register(0, 0, 0, 10);
  Register(0, 1, 0, 15);
  Register(0, 2, 0, 20);
  struct Case {
    s32 size;
    float scale;
    float pixels;
  } cases[] = {{-1, 0.9f, 10}, {0, 1, 10}, {1, 1.5f, 15}, {2, 2, 20}, {5, 2, 20}};
  for (const Case& c : cases) {
    FrameSetUiSize(static_cast<u32>(c.size));
    EXPECT_FLOAT_EQ(FrameGetFontScaleFactor(), c.scale) << c.size;
    EXPECT_FLOAT_EQ(Get(0).height, c.pixels * FrameGetUnitScale()) << c.size;
  }
}

TEST_F(FrameTextTest, StylesResolveToTheNearestRegisteredRow) {
  FrameRegisterTextStyle(0, 0, 0, 0xFF000001, u"Body");
  FrameRegisterTextStyle(3, 2, 0x10, 0xFF000003, u"Header1");
  struct Case {
    u32 style;
    u32 colour;
  } cases[] = {{0, 0xFF000001}, {1, 0xFF000001}, {2, 0xFF000001}, {3, 0xFF000003},
               {99, 0xFF000003}};
  for (const Case& c : cases)
    EXPECT_EQ(FrameTextStyleGet(c.style).colour, c.colour) << c.style;
  EXPECT_EQ(FrameFindTextStyleByTag(u"header1"), 3u);
  EXPECT_EQ(FrameFindTextStyleByTag(u"BODY"), 0u);
  EXPECT_EQ(FrameFindTextStyleByTag(u"Body2"), 0xFFFFFFFFu);
}

TEST_F(FrameTextTest, FramesInheritTheirParentsStyle) {
  FrameSetTextStyle(root, 4);
  u32 child = Create(root);
  EXPECT_EQ(FrameGetTextStyle(child), 4u);
  FrameSetTextStyle(child, 2);
  EXPECT_EQ(FrameGetTextStyle(root), 4u);
  EXPECT_EQ(frametest::Receivers(FRAME_MSG_TEXT_STYLE), (std::vector<u32>{root, child}));
}

TEST_F(FrameTextTest, LinesBreakAtSpacesAndNewlines) {
  const float tall = 1000;
  struct Case {
    const char16_t* name;
    std::u16string text;
    float width;
    Lines lines;
    std::vector<u32> consumed;
  } cases[] = {
      // The width holds "ab", the space and one more letter.
      {u"space", u"ab cd", Width(u"ab c"), {u"ab", u"cd"}, {3, 2}},
      {u"long word cut", u"abcdefgh", Width(u"abcd"), {u"abcd", u"efgh"}, {4, 4}},
      {u"newline", u"ab\ncd", Width(u"ab cd") * 2, {u"ab", u"cd"}, {3, 2}},
      {u"blank line", u"ab\n\ncd", Width(u"ab cd") * 2, {u"ab", u"", u"cd"}, {3, 1, 2}},
      {u"spaces trimmed", u"ab   cd", Width(u"ab  c"), {u"ab", u"cd"}, {5, 2}},
      {u"punctuation stays", u"ab cd!", Width(u"ab cd"), {u"ab", u"cd!"}, {3, 3}},
  };
  for (const Case& c : cases) {
    const float rect[4] = {0, 0, c.width, tall};
    Laid laid = Layout(c.text, rect);
    EXPECT_EQ(laid.lines, c.lines) << std::string(c.name, c.name + std::char_traits<char16_t>::length(c.name));
    EXPECT_EQ(laid.consumed, c.consumed);
    EXPECT_EQ(laid.chars, u32(c.text.size()));
  }
}

TEST_F(FrameTextTest, WideTextBreaksBetweenAnyCharactersButPunctuation) {
  const float one = Width(u"\x3042");
  ASSERT_GT(one, 0);
  struct Case {
    std::u16string text;
    Lines lines;
  } cases[] = {
      {u"\x3042\x3044\x3046\x3048\x304A", {u"\x3042\x3044\x3046", u"\x3048\x304A"}},
      // U+3001 may not begin a line: the character before it moves along.
      {u"\x3042\x3044\x3046\x3001\x304A", {u"\x3042\x3044", u"\x3046\x3001\x304A"}},
      {u"\x3042\x3044\x3046\x3002\x304A", {u"\x3042\x3044", u"\x3046\x3002\x304A"}},
      // U+300C may not end a line.
      {u"\x3042\x3044\x300C\x3046\x304A", {u"\x3042\x3044", u"\x300C\x3046\x304A"}},
  };
  for (const Case& c : cases) {
    const float rect[4] = {0, 0, one * 3.5f, 1000};
    EXPECT_EQ(Layout(c.text, rect).lines, c.lines);
  }
}

TEST_F(FrameTextTest, AnIndentedLineMovesALongWordWhole) {
  FrameTextParams params;
  params.flags = FRAME_TEXT_PARAM_FLOW;
  params.flow[0] = Width(u"ab");
  const float rect[4] = {0, 0, Width(u"abcd"), 1000};
  Laid laid = Layout(u"abcdef", rect, 0, &params);
  EXPECT_EQ(laid.lines, (Lines{u"", u"abcd", u"ef"}));
}

TEST_F(FrameTextTest, LinesStackFromTheChosenEdge) {
  const float h = 14;
  const std::u16string text = u"ab\ncd\nef";
  const float rect[4] = {10, 100, 500, 400};
  struct Case {
    u32 flags;
    float firstY0;
  } cases[] = {
      {0, 400 - h},                      // the first line's rectangle ends at y1
      {FRAME_TEXT_Y0, 100 + 2 * (h + 2)},  // the last line's starts at y0
      {FRAME_TEXT_CENTRE_Y, std::round(((h + 2) * 3 - 2) / 2 + 250 - h)},
  };
  for (const Case& c : cases) {
    Laid laid = Layout(text, rect, c.flags);
    ASSERT_EQ(laid.records.size(), 3u);
    EXPECT_EQ(laid.records[0].rect[1], c.firstY0) << c.flags;
    EXPECT_EQ(laid.records[1].rect[1], c.firstY0 - (h + 2)) << c.flags;
    EXPECT_EQ(laid.records[0].rect[3], c.firstY0 + h) << c.flags;
    EXPECT_EQ(laid.bounds[1], laid.records[2].rect[1]);
    EXPECT_EQ(laid.bounds[3], laid.records[0].rect[3]);
  }
}

TEST_F(FrameTextTest, LinesAlignHorizontally) {
  const float w = Width(u"abc");
  const float rect[4] = {100, 0, 300, 50};
  struct Case {
    u32 flags;
    float x0;
  } cases[] = {{0, 100}, {FRAME_TEXT_RIGHT, std::round(300 - w)}, {FRAME_TEXT_CENTRE_X, std::round(200 - w / 2)}};
  for (const Case& c : cases) {
    Laid laid = Layout(u"abc", rect, c.flags);
    ASSERT_EQ(laid.records.size(), 1u);
    EXPECT_EQ(laid.records[0].rect[0], c.x0) << c.flags;
    EXPECT_NEAR(laid.records[0].rect[2] - laid.records[0].rect[0], w, 1e-3) << c.flags;
  }
}

TEST_F(FrameTextTest, TheLineLimitFollowsTheHeight) {
  struct Case {
    float height;
    u32 flags;
    Lines lines;
    u32 chars;
  } cases[] = {
      {14, 0, {u"ab"}, 3},                 // room for one line of 14 + 2
      {30, 0, {u"ab", u"cd"}, 6},
      {1000, FRAME_TEXT_SINGLE_LINE, {u"ab\ncd\nef"}, 8},  // no breaking at all
      {0, 0, {u"ab"}, 3},                  // at least one line
  };
  for (const Case& c : cases) {
    const float rect[4] = {0, 0, 1000, c.height};
    Laid laid = Layout(u"ab\ncd\nef", rect, c.flags);
    EXPECT_EQ(laid.lines, c.lines) << c.height;
    EXPECT_EQ(laid.chars, c.chars) << c.height;
  }
}

TEST_F(FrameTextTest, EmptyTextHasInvertedBoundsAndMeasuresZero) {
  const float rect[4] = {0, 0, 100, 100};
  Laid laid = Layout(u"", rect);
  EXPECT_TRUE(laid.lines.empty());
  EXPECT_LT(laid.bounds[2], laid.bounds[0]);
  float size[2] = {-1, -1};
  FrameMeasureText(size, root, u"", 0, rect, 0, FRAME_TEXT_STYLE_DEFAULT, 0, nullptr);
  EXPECT_EQ(size[0], 0);
  EXPECT_EQ(size[1], 0);
  FrameMeasureText(size, root, u"ab\ncd", 5, rect, 0, FRAME_TEXT_STYLE_DEFAULT, 0, nullptr);
  EXPECT_FLOAT_EQ(size[0], Width(u"ab"));
  EXPECT_EQ(size[1], 14 + 2 + 14);
}

TEST_F(FrameTextTest, BuildingMakesOneTextModelPerLine) {
  const float rect[4] = {0, 0, 500, 500};
  TArray<HGrModel> models;
  FrameBuildText(root, u"ab\ncd", 5, rect, 0, FRAME_TEXT_STYLE_DEFAULT, 0, 0xFF336699, nullptr,
                 &models);
  EXPECT_EQ(models.Count(), 2u);
  for (u32 i = 0; i < models.Count(); ++i) {
    EXPECT_NE(models[i], nullptr);
    HandleClose(models[i]);
  }
}

// Frame fonts over glyph files in the archive.
class FrameFontFileTest : public GrArchiveTest {
 protected:
  void SetUp() override {
    GrArchiveTest::SetUp();
    FrameInitialize(1024, 768);
  }
  void TearDown() override {
    FrameShutdown();
    GrArchiveTest::TearDown();
  }
  // The characters [first, last] of the outline face at cell 12, stored as
  // an archive file; its name.
  std::u16string StoreRange(u32 fileId, u32 first, u32 last) {
    FontBuildOptions options;
    options.fontPath = FontBuildDefaultFace();
    options.cellHeight = 12;
    options.first = first;
    options.term = last + 1;
    FontBuildResult built;
    EXPECT_TRUE(FontBuildRange(options, &built)) << built.error;
    return Store(fileId, built.data);
  }
};

TEST_F(FrameFontFileTest, RecordsWithFilesDrawTheFilesGlyphs) {
  const std::u16string upper = StoreRange(0x200, 'A', 'Z');
  const char16_t* names[] = {upper.c_str(), u""};
  const FrameFontRange ranges[] = {{'A', 'Z'}, {'a', 'z'}};
  FrameRegisterFont(0, 0, 0, GR_TEXT_BOLD, Coord2u{12, 12}, 2, names, ranges);
  HGrFont font = nullptr;
  float height = 0;
  u32 flags = 0;
  FrameFontGet(0, &font, &height, &flags);
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(height, 12);
  EXPECT_EQ(flags, GR_TEXT_BOLD);
  // Letters of the file have ink wider than the (12 + 3) / 4 spaces that
  // stand in for characters without glyphs; the empty name adds no range.
  float upperWidth = 0, lowerWidth = 0;
  GrFontMeasureText(font, u"ABC", 3, 1e9f, 12, 0, nullptr, &upperWidth);
  GrFontMeasureText(font, u"abc", 3, 1e9f, 12, 0, nullptr, &lowerWidth);
  EXPECT_GT(upperWidth, 9);
  EXPECT_EQ(lowerWidth, 9);
  EXPECT_EQ(IGrFontGetRangeKind(IGrFontFromHandle(font), 0), GR_FONT_RANGE_LOADED);
  HandleClose(font);
}

}  // namespace
