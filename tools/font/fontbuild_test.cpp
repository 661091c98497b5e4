#include "tools/font/fontbuild.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/gr/fnt/fntrle.h"
#include "tools/testing/qvtest.h"

namespace {

struct Decoded {
  u32 top, width, height;
  std::vector<u8> coverage;
};

// Walks the records of a range as the client does: each begins where the
// previous one ended, and the last ends with the data.
std::vector<Decoded> Walk(const std::vector<u8>& data) {
  std::vector<Decoded> glyphs;
  u32 offset = 0;
  while (offset < data.size()) {
    CFontRle rle;
    EXPECT_TRUE(rle.Start(data.data(), u32(data.size()), offset)) << "record at " << offset;
    Decoded g = {rle.m_top, rle.m_width, rle.m_height, {}};
    u8 value;
    while (rle.ReadPixel(&value)) g.coverage.push_back(value);
    EXPECT_FALSE(rle.Failed()) << "record at " << offset;
    EXPECT_EQ(g.coverage.size(), size_t(g.width) * g.height);
    glyphs.push_back(g);
    offset = rle.EndOffset();
  }
  EXPECT_EQ(offset, data.size());
  return glyphs;
}

bool ColumnInked(const Decoded& g, u32 x) {
  for (u32 y = 0; y < g.height; ++y) {
    if (g.coverage[y * g.width + x]) return true;
  }
  return false;
}

class FontBuildTest : public ::testing::Test {
 protected:
  void SetUp() override {
    face = FontBuildDefaultFace();
    ASSERT_FALSE(face.empty()) << "DejaVu Sans is missing (Debian package fonts-dejavu-core)";
  }
  FontBuildResult Build(u32 cellHeight, u32 first, u32 term, u32 fit = 0) {
    FontBuildOptions options;
    options.fontPath = face;
    options.cellHeight = cellHeight;
    options.first = first;
    options.term = term;
    options.fitBytes = fit;
    FontBuildResult result;
    EXPECT_TRUE(FontBuildRange(options, &result)) << result.error;
    return result;
  }
  std::string face;
};

TEST_F(FontBuildTest, EveryCharacterGetsOneRecordInsideTheCell) {
  // ' ' to 'B': a space, punctuation, digits and two letters.
  const FontBuildResult result = Build(12, ' ', 'C');
  const std::vector<Decoded> glyphs = Walk(result.data);
  ASSERT_EQ(glyphs.size(), size_t('C' - ' '));
  EXPECT_GT(result.pixelSize, 0u);
  EXPECT_LE(result.pixelSize, 12u);
  for (size_t i = 0; i < glyphs.size(); ++i) {
    const Decoded& g = glyphs[i];
    const char ch = char(' ' + i);
    EXPECT_LE(g.top + g.height, 12u) << ch;
    EXPECT_LE(g.width, result.cellWidth) << ch;
    bool inked = false;
    for (u8 c : g.coverage) inked |= c != 0;
    EXPECT_EQ(inked, ch != ' ') << ch;
  }
  struct Case {
    char ch;
    bool inkOnBothEdges;  // letters: the box is the ink
  };
  const Case cases[] = {{'A', true}, {'B', true}, {'.', false}, {'1', false}};
  for (const Case& c : cases) {
    const Decoded& g = glyphs[size_t(c.ch - ' ')];
    EXPECT_EQ(ColumnInked(g, 0) && ColumnInked(g, g.width - 1), c.inkOnBothEdges) << c.ch;
  }
  // The space is an empty box as wide as its advance; '.' sits on the
  // baseline, below the top of '1'.
  EXPECT_EQ(glyphs[0].height, 1u);
  EXPECT_GT(glyphs[0].width, 1u);
  EXPECT_GT(glyphs['.' - ' '].top, glyphs['1' - ' '].top);
}

TEST_F(FontBuildTest, CharactersTheFaceLacksGetItsMissingGlyph) {
  const std::vector<Decoded> glyphs = Walk(Build(12, 0xE000, 0xE002).data);
  ASSERT_EQ(glyphs.size(), 2u);
  EXPECT_EQ(glyphs[0].coverage, glyphs[1].coverage);
  EXPECT_TRUE(ColumnInked(glyphs[0], 0) || ColumnInked(glyphs[0], 1));
}

TEST_F(FontBuildTest, FittingPadsToTheExactSizeWithTheSamePixels) {
  const FontBuildResult plain = Build(16, 'a', 'h');
  const u32 size = u32(plain.data.size());
  for (u32 extra : {0u, 1u, 7u}) {
    const FontBuildResult fitted = Build(16, 'a', 'h', size + extra);
    EXPECT_EQ(fitted.data.size(), size + extra);
    const std::vector<Decoded> a = Walk(plain.data), b = Walk(fitted.data);
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) EXPECT_EQ(a[i].coverage, b[i].coverage) << extra;
  }
}

TEST_F(FontBuildTest, BadRequestsFailWithAReason) {
  struct Case {
    const char* name;
    std::string font;
    u32 cellHeight, first, term, fit;
    const char* error;
  };
  const Case cases[] = {
      {"no such font", "/nonexistent/font.ttf", 12, 'a', 'c', 0,
       "cannot open the font '/nonexistent/font.ttf'"},
      {"cell too low", face, 0, 'a', 'c', 0, "the cell height must be 1 to 128"},
      {"cell too high", face, 129, 'a', 'c', 0, "the cell height must be 1 to 128"},
      {"empty range", face, 12, 'c', 'c', 0, "the range must be 1 <= first < term <= 65536"},
      {"character 0", face, 12, 0, 'c', 0, "the range must be 1 <= first < term <= 65536"},
      {"fit too small", face, 12, 'a', 'c', 3, "more than the 3 asked for"},
  };
  for (const Case& c : cases) {
    FontBuildOptions options;
    options.fontPath = c.font;
    options.cellHeight = c.cellHeight;
    options.first = c.first;
    options.term = c.term;
    options.fitBytes = c.fit;
    FontBuildResult result;
    EXPECT_FALSE(FontBuildRange(options, &result)) << c.name;
    EXPECT_NE(result.error.find(c.error), std::string::npos) << c.name << ": " << result.error;
    EXPECT_TRUE(result.data.empty()) << c.name;
  }
}

std::vector<u8> ReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::vector<u8>(std::istreambuf_iterator<char>(file), {});
}

int RunQvfont(std::vector<std::string> args) {
  args.insert(args.begin(), "qvfont");
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  FILE* sink = std::fopen("/dev/null", "w");
  const int code = FontBuildMain(int(argv.size()), argv.data(), sink, sink);
  std::fclose(sink);
  return code;
}

TEST_F(FontBuildTest, CommandLineWritesRangeFiles) {
  char dir[] = "/tmp/qvfont_testXXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string raw = std::string(dir) + "/range.bin";
  const std::string inc = std::string(dir) + "/range.inc";

  EXPECT_EQ(RunQvfont({"--cell-height", "14", "--first", "0x41", "--term", "0x44", "--out", raw}), 0);
  const FontBuildResult expected = Build(14, 0x41, 0x44);
  EXPECT_EQ(ReadFile(raw), expected.data);

  EXPECT_EQ(RunQvfont({"--cell-height", "14", "--first", "65", "--term", "68", "--out", inc,
                 "--initializer"}),
            0);
  const std::vector<u8> text = ReadFile(inc);
  char first[8];
  std::snprintf(first, sizeof(first), "0x%02X,", expected.data[0]);
  EXPECT_EQ(std::string(text.begin(), text.begin() + 5), first);

  struct Case {
    const char* name;
    std::vector<std::string> args;
    int code;
  };
  const Case cases[] = {
      {"no output", {"--cell-height", "14", "--first", "65", "--term", "68"}, 2},
      {"bad number", {"--cell-height", "14x", "--first", "65", "--term", "68", "--out", raw}, 2},
      {"unknown argument", {"--size", "14"}, 2},
      {"range refused", {"--cell-height", "14", "--first", "68", "--term", "65", "--out", raw}, 1},
      {"folder missing",
       {"--cell-height", "14", "--first", "65", "--term", "68", "--out",
        std::string(dir) + "/none/range.bin"},
       1},
  };
  for (const Case& c : cases) EXPECT_EQ(RunQvfont(c.args), c.code) << c.name;
  // The refused run left the earlier file alone, and no temporary file.
  EXPECT_EQ(ReadFile(raw), expected.data);
  EXPECT_NE(access((raw + ".tmp").c_str(), F_OK), 0);

  std::remove(raw.c_str());
  std::remove(inc.c_str());
  rmdir(dir);
}

}  // namespace
