#include "engine/gr/grfont.h"

#include <string>
#include <vector>

#include "engine/gr/fnt/fntrle.h"
#include "engine/gr/grgeoset.h"
#include "engine/gr/grtest_util.h"
#include "engine/gr/grtexdata.h"
#include "engine/gr/grtexsheet.h"
#include "platform/sys/clock.h"
#include "tools/font/fontbuild.h"
#include "tools/testing/qvtest.h"

namespace {

// A font of hand-made glyphs in a cell 8 rows high (quarters of two rows),
// for characters '1' to 'T'; spacing (8 + 23) / 24 = 1, space width
// (8 + 3) / 4 = 2:
//   'A' 3 x 8 solid;
//   'L' 4 x 8: column 0 on every row, the last two rows full;
//   'T' 4 x 8: the first two rows full, columns 1 and 2 below;
//   '1' 3 x 8 solid, laid out by its box (not a letter);
// every other character a blank 1 x 1 glyph.
std::vector<u8> TestGlyphs() {
  std::vector<u8> data;
  for (char16_t ch = '1'; ch <= 'T'; ++ch) {
    std::vector<u8> c;
    u32 width = 1, height = 1;
    if (ch == 'A' || ch == '1') {
      width = 3;
      height = 8;
      c.assign(24, 255);
    } else if (ch == 'L' || ch == 'T') {
      width = 4;
      height = 8;
      c.assign(32, 0);
      for (u32 y = 0; y < 8; ++y) {
        for (u32 x = 0; x < 4; ++x) {
          const bool ink = ch == 'L' ? x == 0 || y >= 6 : y < 2 || x == 1 || x == 2;
          c[y * 4 + x] = ink ? 255 : 0;
        }
      }
    } else {
      c.assign(1, 0);
    }
    FontRleEncode(0, width, height, c.data(), &data);
  }
  return data;
}

class GrFontTest : public GrArchiveTest {
 protected:
  void TearDown() override {
    for (HHandle h : handles) HandleClose(h);
    handles.clear();
    GrArchiveTest::TearDown();
  }
  HGrFont TestFont(bool automatic = false) {
    HGrFont font = GrFontCreate(automatic, {4, 8});
    const std::vector<u8> data = TestGlyphs();
    IGrFontAddData(IGrFontFromHandle(font), '1', data.data(), u32(data.size()));
    handles.push_back(font);
    return font;
  }
  // Stores the characters [first, term) of the outline font, cell 12, as
  // an archive file; its name.
  std::u16string StoreRange(u32 fileId, u32 first, u32 term) {
    FontBuildOptions options;
    options.fontPath = FontBuildDefaultFace();
    options.cellHeight = 12;
    options.first = first;
    options.term = term;
    FontBuildResult built;
    EXPECT_TRUE(FontBuildRange(options, &built)) << built.error;
    return Store(fileId, built.data);
  }
  HGrFont Keep(HGrFont font) {
    handles.push_back(font);
    return font;
  }
  // The pixel width of a text (height = cell height) and the characters
  // consumed.
  static float Width(HGrFont font, const std::u16string& text, u32 flags = 0,
                     float maxWidth = 1e30f, u32* consumed = nullptr) {
    Coord2u cell;
    GrFontGetCellSize(&cell, font);
    float width = -1;
    GrFontMeasureText(font, text.data(), u32(text.size()), maxWidth, float(cell.y), flags,
                      consumed, &width);
    return width;
  }
  std::vector<HHandle> handles;
};

TEST_F(GrFontTest, PenLayoutPlacesLettersByTheirInk) {
  HGrFont font = TestFont();
  struct Case {
    const char* name;
    std::u16string text;
    u32 flags;
    float width;
  };
  const Case cases[] = {
      {"a letter and its spacing", u"A", 0, 4},
      {"two letters", u"AA", 0, 8},
      {"bold: one more pixel of spacing", u"AA", GR_TEXT_BOLD, 10},
      {"the bar of T overhangs the foot of the L before it", u"LT", 0, 9},
      {"boxes abut", u"11", 0, 6},
      {"a letter after a box keeps the spacing", u"1L", 0, 9},
      {"a box after a letter", u"L1", 0, 8},
      {"a space is the largest edge plus its width", std::u16string{u'L', u' ', u'L'}, 0, 12},
      {"spaces alone", u"   ", 0, 6},
      {"characters without a glyph lay out as spaces", u"\u4E00Z", 0, 4},
      {"the layout stops at a NUL", std::u16string(u"AA\0AA", 5), 0, 8},
  };
  for (const Case& c : cases) EXPECT_EQ(Width(font, c.text, c.flags), c.width) << c.name;
  // The height scales the pixels.
  float width = 0;
  GrFontMeasureText(font, u"AA", 2, 1e30f, 16, 0, nullptr, &width);
  EXPECT_EQ(width, 16);
}

TEST_F(GrFontTest, MeasuringCountsWhatFits) {
  HGrFont font = TestFont();
  struct Case {
    const char* name;
    std::u16string text;
    u32 flags;
    float maxWidth;
    u32 consumed;
    float width;
  };
  const Case cases[] = {
      {"between the widths of AA and AAA", u"AAA", 0, 10, 2, 8},
      {"exactly AA", u"AAA", 0, 8, 2, 8},
      {"nothing fits", u"AAA", 0, 3, 0, 0},
      {"a mark takes no room", u"A_A", GR_TEXT_MARK, 100, 3, 8},
      {"a doubled mark shows one underscore", u"__", GR_TEXT_MARK, 100, 2, 2},
      {"an underscore without marks is a character", u"A_A", 0, 100, 3, 10},
  };
  for (const Case& c : cases) {
    u32 consumed = 99;
    EXPECT_EQ(Width(font, c.text, c.flags, c.maxWidth, &consumed), c.width) << c.name;
    EXPECT_EQ(consumed, c.consumed) << c.name;
  }
  u32 consumed = 0;
  GrFontMeasureText(font, u"AAA", 3, 10, 8, 0, &consumed, nullptr);  // count alone
  EXPECT_EQ(consumed, 2u);
}

TEST_F(GrFontTest, BuiltInFontCoversCharacter33Onward) {
  HGrFont font = Keep(GrFontCreateDefault());
  Coord2u cell;
  GrFontGetCellSize(&cell, font);
  EXPECT_EQ(cell.x, 18u);
  EXPECT_EQ(cell.y, 21u);
  // Space width (21 + 3) / 4 = 6 pixels; a character past the data lays
  // out as a space.
  EXPECT_EQ(Width(font, u"    "), 24);
  EXPECT_EQ(Width(font, u"\u00C9"), 6);
  EXPECT_GT(Width(font, u"W"), Width(font, u"i"));
  EXPECT_GT(Width(font, u"!"), 0);
  EXPECT_EQ(Width(font, u"ab", 0) + Width(font, u"c", 0) >= Width(font, u"abc"), true);
  u32 consumed = 0;
  const float ab = Width(font, u"ab"), abc = Width(font, u"abc");
  Width(font, u"abc", 0, (ab + abc) / 2, &consumed);
  EXPECT_EQ(consumed, 2u);
}

TEST_F(GrFontTest, AutomaticMetricsComeFromTheCoverage) {
  // Coverage counts: 102 x 10, 141 x 30, 206 x 20, 255 x 40 (and zeros).
  std::vector<u8> cover;
  cover.insert(cover.end(), 10, 102);
  cover.insert(cover.end(), 30, 141);
  cover.insert(cover.end(), 20, 206);
  cover.insert(cover.end(), 40, 255);
  cover.insert(cover.end(), 28, 0);
  std::vector<u8> data;
  FontRleEncode(0, 16, 8, cover.data(), &data);
  HGrFont font = Keep(GrFontCreate(true, {16, 12}));
  IGrFontAddData(IGrFontFromHandle(font), 'a', data.data(), u32(data.size()));
  u8 levels[4];
  u32 spacing, space, threshold;
  IGrFontGetMetrics(IGrFontFromHandle(font), levels, &spacing, &space, &threshold);
  // White: the most common level from the median of 1..254 (141) on; the
  // second black point: the 90th percentile below white; the second white
  // point: the 95th percentile above it; the threshold halfway up to the
  // second black point.
  EXPECT_EQ(levels[0], 0);
  EXPECT_EQ(levels[1], 102);
  EXPECT_EQ(levels[2], 141);
  EXPECT_EQ(levels[3], 255);
  EXPECT_EQ(threshold, 51u);
  EXPECT_EQ(spacing, 1u);
  EXPECT_EQ(space, 3u);

  HGrFont fixed = TestFont();
  IGrFontGetMetrics(IGrFontFromHandle(fixed), levels, &spacing, &space, &threshold);
  EXPECT_EQ(std::vector<u8>(levels, levels + 4), (std::vector<u8>{0, 255, 255, 255}));
  EXPECT_EQ(threshold, 127u);
}

TEST_F(GrFontTest, RangeFilesLoadOnFirstUseAndFailOnce) {
  const std::u16string good = StoreRange(0x100, 'A', 'D');
  const std::u16string bad = Store(0x101, {0x40, 0x70, 0x12});
  char16_t missing[FILE_ID_MAX_PATH];
  FileIdToName(0x102, missing);

  HGrFont font = Keep(GrFontCreate(false, {12, 12}));
  GrFontAddRange(font, 'A', 'D', good.c_str());
  GrFontAddRange(font, 'a', 'd', missing);
  GrFontAddRange(font, '0', '3', bad.c_str());
  CIGrFont* ptr = IGrFontFromHandle(font);
  EXPECT_EQ(IGrFontGetRangeKind(ptr, 0), GR_FONT_RANGE_NOT_LOADED);

  LogCapture log;
  // Glyphs of the file; the others lay out as spaces of (12 + 3) / 4.
  EXPECT_GT(Width(font, u"ABC"), 9);
  EXPECT_EQ(IGrFontGetRangeKind(ptr, 0), GR_FONT_RANGE_LOADED);
  EXPECT_EQ(Width(font, u"abc"), 9);
  EXPECT_EQ(Width(font, u"012"), 9);
  EXPECT_EQ(Width(font, u"ab0"), 9);  // tried once, never again
  EXPECT_EQ(IGrFontGetRangeKind(ptr, 1), GR_FONT_RANGE_FAILED);
  EXPECT_EQ(IGrFontGetRangeKind(ptr, 2), GR_FONT_RANGE_FAILED);
  const std::vector<std::string> lines = log.Lines();
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "Failed to load font range 0x61 - 0x64"), 1);
  EXPECT_EQ(std::count(lines.begin(), lines.end(),
                       "Font range 0x30 - 0x33 holds malformed glyph records"),
            1);
}

TEST_F(GrFontTest, UnusedRangesUnloadAndComeBack) {
  SysClockSimulate(1000);
  const std::u16string name = StoreRange(0x200, 'A', 'C');
  HGrFont font = Keep(GrFontCreate(false, {12, 12}));
  GrFontAddRange(font, 'A', 'C', name.c_str());
  CIGrFont* ptr = IGrFontFromHandle(font);
  const float width = Width(font, u"AB");
  EndFrames(1);

  SysClockAdvance(GR_FONT_RANGE_IDLE_MS);
  EndFrames(1);
  GrFontTrimCache();
  EXPECT_EQ(IGrFontGetRangeKind(ptr, 0), GR_FONT_RANGE_LOADED);  // not yet
  SysClockAdvance(1);
  EndFrames(1);
  GrFontTrimCache();
  EXPECT_EQ(IGrFontGetRangeKind(ptr, 0), GR_FONT_RANGE_TRIMMED);
  EXPECT_EQ(Width(font, u"AB"), width);
  EXPECT_EQ(IGrFontGetRangeKind(ptr, 0), GR_FONT_RANGE_LOADED);
  SysClockUseReal();
}

struct ModelView {
  std::vector<GrSubmodel*> submodels;
  std::vector<std::vector<float>> vertices;  // 5 floats a vertex
  std::vector<std::vector<u16>> indices;
};

ModelView View(HGrModel model) {
  ModelView view;
  u32 count = 0;
  GrSubmodel* submodels = IGrModelGetSubmodels(IGrModelFromHandle(model), &count);
  for (u32 i = 0; i < count; ++i) {
    view.submodels.push_back(&submodels[i]);
    u32 vertexCount = 0, fvf = 0, indexCount = 0, inUse = 0;
    const void* vertices = nullptr;
    const u16* indices = nullptr;
    DdiBufferGetVertices(submodels[i].geosetId, &vertexCount, &vertices, &fvf);
    DdiBufferGetIndices(submodels[i].geosetId, &indexCount, &indices, &inUse);
    EXPECT_EQ(fvf, GR_FVF_POSITION | GR_FVF_TEXCOORD0);
    const float* f = static_cast<const float*>(vertices);
    view.vertices.emplace_back(f, f + vertexCount * 5);
    view.indices.emplace_back(indices, indices + indexCount);
  }
  return view;
}

// The ARGB 4444 pixels of a glyph-page sheet.
std::vector<u16> SheetPixels(u32 sheet) {
  CIGrTexture* texture = IGrTextureSheetGetTexture(IGrFontGetSheet(sheet));
  auto* data = static_cast<CIGrTexture2dData*>(texture->m_data);
  GrPixelFormat format;
  Coord2u dims;
  const u8* bits = data->GetLevel(0, &format, &dims);
  EXPECT_EQ(format, GR_FORMAT_ARGB_4444);
  const u16* p = reinterpret_cast<const u16*>(bits);
  return std::vector<u16>(p, p + size_t(dims.x) * dims.y);
}

TEST_F(GrFontTest, TextModelsHaveAQuadPerBandAndASubmodelPerPage) {
  HGrFont font = TestFont();
  const float clip[4] = {-1e6f, -1e6f, 1e6f, 1e6f};
  const float position[3] = {10, 20, 0.5f};
  struct Case {
    const char* name;
    u32 letters;              // 'A's, 4 pixels each
    std::vector<u32> quads;   // per page
    std::vector<Coord2u> pages;
  };
  const Case cases[] = {
      // 8 pixels: bands of 16 x 16 in one 16 x 16 page.
      {"short", 2, {1}, {{16, 16}}},
      // 400 pixels: two bands of 256 x 16 in a 256 x 32 page.
      {"two bands", 100, {2}, {{256, 32}}},
      // 4400 pixels: 18 bands, 16 to a full page, the last two in 256 x 32.
      {"two pages", 1100, {16, 2}, {{256, 256}, {256, 32}}},
      // 4080 pixels (16 x 255): 16 bands fill a page; a 17th band holds only
      // the column shared with the 16th, alone in a page cut to 16 x 16.
      {"a full page and a small one", 1020, {16, 1}, {{256, 256}, {16, 16}}},
  };
  // Texels taken from the glyph-page sheets.
  const auto used = [] {
    u32 texels = 0;
    for (u32 i = 0; i < IGrFontGetSheetCount(); ++i) {
      texels += 256 * 256 - IGrTextureSheetGetFreeTexels(IGrFontGetSheet(i));
    }
    return texels;
  };
  for (const Case& c : cases) {
    const std::u16string text(c.letters, u'A');
    const u32 before = used();
    HGrModel model = Keep(GrFontBuildModel(font, text.data(), u32(text.size()), 8, position,
                                           clip, 0xFFFFFFFF, 0));
    ASSERT_NE(model, nullptr) << c.name;
    EXPECT_EQ(IGrModelGetLayer(IGrModelFromHandle(model)), 6u) << c.name;
    const ModelView view = View(model);
    ASSERT_EQ(view.submodels.size(), c.quads.size()) << c.name;
    for (size_t p = 0; p < c.quads.size(); ++p) {
      EXPECT_EQ(view.vertices[p].size(), c.quads[p] * 4 * 5) << c.name << " page " << p;
      ASSERT_EQ(view.indices[p].size(), c.quads[p] * 6) << c.name << " page " << p;
      EXPECT_EQ(view.indices[p][0], 0) << c.name;  // every page starts its own indices
      EXPECT_EQ(view.submodels[p]->enabled, 1u);
      // The page's height shows in the v extent of its first band (8 rows).
      const float v0 = view.vertices[p][4], v1 = view.vertices[p][5 * 2 + 4];
      EXPECT_NEAR((v1 - v0) * 256, 8.0f * 1, 1e-3) << c.name;
    }
    u32 pageTexels = 0;
    for (const Coord2u& page : c.pages) pageTexels += page.x * page.y;
    EXPECT_EQ(used() - before, pageTexels) << c.name;
    const std::vector<float>& last = view.vertices.back();
    EXPECT_FLOAT_EQ(last[last.size() - 5], 10 + 4.0f * c.letters) << c.name;
  }
}

TEST_F(GrFontTest, PagesHoldTheColouredInk) {
  HGrFont font = TestFont();
  const float clip[4] = {-1e6f, -1e6f, 1e6f, 1e6f};
  const float position[3] = {0, 0, 0};
  HGrModel model = Keep(GrFontBuildModel(font, u"LT", 2, 8, position, clip, 0xFFFF8000,
                                         GR_TEXT_UNDERLINE));
  ASSERT_EQ(IGrFontGetSheetCount(), 1u);
  const std::vector<u16> sheet = SheetPixels(0);
  // The page sits at the sheet's top-left; band column 0 is the shared
  // column before the text. 'L' at text column 0, 'T' at 4; the underline
  // fills the cell's last row across the 9 pixels.
  std::vector<std::string> picture;
  for (u32 y = 0; y < 9; ++y) {
    std::string row;
    for (u32 x = 0; x < 12; ++x) row += (sheet[y * 256 + x] >> 12) ? '#' : '.';
    picture.push_back(row);
  }
  EXPECT_EQ(picture, (std::vector<std::string>{
                         ".#...####...",
                         ".#...####...",
                         ".#....##....",
                         ".#....##....",
                         ".#....##....",
                         ".#....##....",
                         ".####.##....",
                         ".#########..",
                         "............",
                     }));
  EXPECT_EQ(sheet[1], 0xFF80);  // full ink in the text colour
  EXPECT_EQ(View(model).submodels.size(), 1u);
}

TEST_F(GrFontTest, ClippedTextStartsAtTheClipEdgeAndHiddenTextIsDisabled) {
  HGrFont font = TestFont();
  const float position[3] = {10, 20, 0};
  const float cut[4] = {12, 0, 100, 100};
  HGrModel model = Keep(GrFontBuildModel(font, u"AAAA", 4, 8, position, cut, 0xFFFFFFFF, 0));
  const ModelView view = View(model);
  ASSERT_EQ(view.submodels.size(), 1u);
  EXPECT_FLOAT_EQ(view.vertices[0][0], 12);      // top-left x
  EXPECT_FLOAT_EQ(view.vertices[0][5 + 0], 26);  // top-right x: 14 columns after column 2
  EXPECT_FLOAT_EQ(view.vertices[0][1], 28);      // top y

  const float away[4] = {500, 500, 600, 600};
  HGrModel hidden = Keep(GrFontBuildModel(font, u"AAAA", 4, 8, position, away, 0xFFFFFFFF, 0));
  const ModelView none = View(hidden);
  ASSERT_EQ(none.submodels.size(), 1u);
  EXPECT_EQ(none.submodels[0]->enabled, 0u);
  HGrModel empty = Keep(GrFontBuildModel(font, u"", 0, 8, position, away, 0xFFFFFFFF, 0));
  EXPECT_EQ(View(empty).submodels[0]->enabled, 0u);
}

TEST_F(GrFontTest, ContractViolationsAssert) {
  HGrFont font = TestFont();
  const float clip[4] = {0, 0, 1, 1}, position[3] = {0, 0, 0};
  float width;
  EXPECT_ASSERT(GrFontMeasureText(font, nullptr, 1, 10, 8, 0, nullptr, &width), "text");
  EXPECT_ASSERT(GrFontMeasureText(font, u"A", 1, 10, 0, 0, nullptr, &width), "height > 0");
  EXPECT_ASSERT(GrFontBuildModel(font, u"A", 1, -1, position, clip, 0, 0), "height > 0");
  EXPECT_ASSERT(GrFontMeasureText(nullptr, u"A", 1, 10, 8, 0, nullptr, &width), "fontPtr");
}

}  // namespace
