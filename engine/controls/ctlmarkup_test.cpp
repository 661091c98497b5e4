// The markup language: its reports for bad input, quoted runs, the style of
// runs under nested and crossed tags, named colours and separators, and
// texts cut short anywhere.
#include "engine/controls/ctlmarkup.h"

#include <string>
#include <vector>

#include "engine/frame/frametest.h"
#include "tools/testing/qvtest.h"

namespace {

using frametest::LogLines;
using frametest::LogReader;
using frametest::LogStore;
using frametest::Narrow;

class CtlMarkupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    LogStore().clear();
    LogReader() = LogQueueCreate(0);
  }
  void TearDown() override {
    LogQueueDestroy(LogReader());
    LogReader() = nullptr;
  }
  // Reads a whole text: "[text]" per run with its style's flags, colour and
  // anchor id when not the base, "|" per break, "img" and "li" per tag.
  static std::string Read(const std::u16string& text, u32 count = u32(-1)) {
    CtlMarkupReader reader(text.data(), count == u32(-1) ? u32(text.size()) : count);
    const CtlMarkupStyle base = {0, 0xFF64BEEB, 256, 0xFF78D2FF, 0, 0, -1, 0, 0, {}};
    std::string out;
    for (u32 steps = 0; steps < 1000; ++steps) {
      switch (reader.Next()) {
        case CtlMarkupToken::END: return out;
        case CtlMarkupToken::BREAK: out += "|"; break;
        case CtlMarkupToken::IMAGE: out += "img"; break;
        case CtlMarkupToken::LIST_ITEM: out += "li"; break;
        case CtlMarkupToken::TEXT: {
          CtlMarkupStyle s;
          reader.Style(&s, base);
          out += "[" + Narrow(std::u16string(reader.Text(), reader.Count()));
          char extra[64];
          if (s.textFlags) {
            snprintf(extra, sizeof extra, " f%X", s.textFlags);
            out += extra;
          }
          if (s.textColor) {
            snprintf(extra, sizeof extra, " c%08X", s.textColor);
            out += extra;
          }
          if (s.inAnchor) {
            snprintf(extra, sizeof extra, " a%d", s32(s.anchorId));
            out += extra;
          }
          out += "]";
          break;
        }
      }
    }
    return out + "<loops>";
  }
  static std::vector<std::string> Reports() {
    std::vector<std::string> out;
    for (const std::u16string& line : LogLines())
      out.push_back(Narrow(line));
    LogStore().clear();
    return out;
  }
};

TEST_F(CtlMarkupTest, BadInputsGiveTheirReportsAndAreSkipped) {
  const std::string series = "CtlTextMl::ConvertParamSeries() ";
  const std::string coord = "CtlTextMl::ConvertParamCoordinateFloat() ERROR: ";
  const std::string nonHex =
      "CtlTextMl::ConvertParamUnsigned() ERROR: A non-hex character was found in some text that "
      "should be a set of six hex digits. Both upper and lower case letters are accepted. Example "
      "of a correct number: \"#32F00d\". Context: \"";
  struct Case {
    const char16_t* text;
    std::string shown;
    std::vector<std::string> reports;
  };
  const Case cases[] = {
      {u"<zap x=1>after", "[after]",
       {"CtlTextMl::Markup() ERROR: Invalid tag name detected. Context: \"<zap x=1>"}},
      {u"</br>x", "[x]",
       {"CtlTextMl::Markup() ERROR: Invalid tag name detected. Context: \"</br>"}},
      {u"<c zz=1>x", "[x cFFFFFFFF]",
       {series + "ERROR: Invalid parameter name detected. Context: \"zz=1>"}},
      {u"<a=1 =2>x", "[x a1]",
       {series + "WARNING: Redundant tag parameter found and ignored. Full Context: \"=1 =2>",
        series + "ERROR: Invalid parameter name detected. Context: \"2>"}},
      {u"<img halign=middle>", "img",
       {series + "ERROR: Unknown alignment name detected. Context: \"halign=middle>"}},
      {u"<a color=#12>x", "[x a-1]",
       {nonHex + "#12>", series + "ERROR: Invalid color detected. Context: \"color=#12>"}},
      {u"<a color=#12G456>x", "[x a-1]",
       {nonHex + "#12G456>", series + "ERROR: Invalid color detected. Context: \"color=#12G456>"}},
      {u"<a color=@Nope>x", "[x a-1]",
       {series + "ERROR: Invalid color detected. Context: \"color=@Nope>"}},
      {u"<a=x>y", "[y a-1]",
       {series + "ERROR: Invalid unsigned integer detected. Context: \"=x>"}},
      {u"<img size=5>", "img",
       {coord + "Coordinates must begin with a left parenthesis. Example: \"(200, 100)\" "
                "Context: \"5>",
        series + "ERROR: Invalid coordinate format detected. Context: \"size=5>"}},
      {u"<img size=(5,)>", "img",
       {coord + "2 dimensions were expected, but only 1 dimension(s) could be parsed out. "
                "Context: \"(5,)>",
        series + "ERROR: Invalid coordinate format detected. Context: \"size=(5,)>"}},
      {u"<img size=(5;6)>", "img",
       {coord + "A dimension delimeter was expected, but could not be found. Context: \";6)>",
        series + "ERROR: Invalid coordinate format detected. Context: \"size=(5;6)>"}},
      {u"<img size=(5,6x>", "img",
       {coord + "2 dimensions were expected, but the coordinate's end was not found after 2 "
                "dimensions were parsed out. Context: \"(5,6x>",
        series + "ERROR: Invalid coordinate format detected. Context: \"size=(5,6x>"}},
      {u"<a=1,000>x", "[x a1]",
       {"CtlTextMl::ConvertParamUnsigned() WARNING: An unexpected digit separator was found "
        "inside of text for an unsigned integer. If this is because of a numerical substitution "
        "being made during text decoding, please use \"[nosep]\" to remove these digit "
        "serperators. Context: \"1,000>",
        series + "ERROR: Invalid parameter name detected. Context: \",000>"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Narrow(c.text));
    Reports();
    EXPECT_EQ(Read(c.text), c.shown);
    EXPECT_EQ(Reports(), c.reports);
  }
}

TEST_F(CtlMarkupTest, ReportsAreCutToTheLogLength) {
  const std::u16string text = u"<zap " + std::u16string(3000, u'x');
  EXPECT_EQ(Read(text), "");
  const std::vector<std::string> reports = Reports();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].size(), 1023u);
}

TEST_F(CtlMarkupTest, QuotesCountTheirCharacters) {
  struct Case {
    const char16_t* text;
    std::string shown;
  };
  const Case cases[] = {
      {u"<quote><b>all</b> of it", "[<b>all</b> of it]"},
      {u"<quote=3><b>x</b>", "[<b>][x]"},
      {u"<a=7 color=#102030><quote=5>[<i>]</a>after", "[[<i>] a7][after]"},
      {u"<quote=50>short", "[short]"},
      {u"<quote=0>x", "[x]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Narrow(c.text));
    EXPECT_EQ(Read(c.text), c.shown);
  }
  EXPECT_TRUE(Reports().empty());
}

TEST_F(CtlMarkupTest, RunsTakeTheStyleOfTheOpenTags) {
  struct Case {
    const char16_t* text;
    std::string shown;
  };
  const Case cases[] = {
      {u"<c=#FF0000><b>x</c>y</b>z", "[x f1 cFFFF0000][y f1][z]"},
      {u"<c=1><c=2>x</c>y</c>z", "[x c00000002][y c00000001][z]"},
      {u"<b><u><s>x", "[x f181]"},
      {u"</b>x<B>y", "[x][y f1]"},
      {u"<c>x<c=#aBcDeF>y", "[x cFFFFFFFF][y cFFABCDEF]"},
      {u"a<br>b<BRX>c<p>d", "[a]|[b]|[c]|[d]"},
      {u"<li size=(8, 8)>x</li><indent>y", "li[x][y]"},
      {u"<img fileId=12 size=(16,16) halign=right>", "img"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Narrow(c.text));
    EXPECT_EQ(Read(c.text), c.shown);
  }
  EXPECT_TRUE(Reports().empty());
}

TEST_F(CtlMarkupTest, AnchorsTakeTheirColoursAndText) {
  const CtlMarkupStyle base = {0, 0xFF64BEEB, 256, 0xFF78D2FF, 0, 0, -1, 0, 0, {}};
  struct Case {
    const char16_t* text;
    u32 id, colour, hover;
    std::u16string anchorText;
  };
  const Case cases[] = {
      {u"<a=3 color=@Quest>x", 3, 0xFF00FF00, 0xFF1EFF1E, u""},
      {u"<a=3 color=@quest hoverColor=0x11223344>x", 3, 0xFF00FF00, 0x11223344, u""},
      // 0xE0 is not above 225: it rises by 30.
      {u"<a color=#E0101F text=Go  north>x", u32(-1), 0xFFE0101F, 0xFFFE2E3D, u"Go  north"},
      {u"<a>x", u32(-1), 0xFF64BEEB, 0xFF78D2FF, u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Narrow(c.text));
    CtlMarkupReader reader(c.text, u32(-1));
    ASSERT_EQ(reader.Next(), CtlMarkupToken::TEXT);
    CtlMarkupStyle s;
    reader.Style(&s, base);
    EXPECT_EQ(s.inAnchor, 1u);
    EXPECT_EQ(s.anchorId, c.id);
    EXPECT_EQ(s.anchorColor, c.colour);
    EXPECT_EQ(s.hoverColor, c.hover);
    EXPECT_EQ(std::u16string(s.anchorText), c.anchorText);
  }
  // The value readers on their own.
  struct Value {
    const char16_t* text;
    bool ok;
    u32 value;
  };
  const Value values[] = {
      {u"@Quest", true, 0xFF00FF00}, {u"@WARNING", true, 0xFFED0002}, {u"0x", true, 0},
      {u"0x1234567890", true, 0x12345678}, {u"4294967297", true, 1}, {u"-1", false, u32(-1)},
      {u"$nosuchstyle", false, u32(-1)},
  };
  for (const Value& v : values) {
    SCOPED_TRACE(Narrow(v.text));
    const std::u16string text = v.text;
    const char16_t* p = text.data();
    u32 out = 0;
    EXPECT_EQ(CtlMarkupReadUnsigned(&p, text.data() + text.size(), true, &out), v.ok);
    EXPECT_EQ(out, v.value);
  }
}

TEST_F(CtlMarkupTest, TextsCutShortEndWithoutReadingPastThem) {
  // Each text is read from a buffer holding exactly its characters.
  struct Case {
    const char16_t* text;
    std::string shown;
  };
  const Case cases[] = {
      {u"<quote=9>ab", "[ab]"},
      {u"x<b", "[x]"},
      {u"<", ""},
      {u"</", ""},
      {u"<a color=#12", ""},
      {u"<a color=#", ""},
      {u"<img size=(1,", "img"},
      {u"<img size=(1", "img"},
      {u"<img size=(", "img"},
      {u"<a text=abc", ""},
      {u"<a=", ""},
      {u"<a color=@Que", ""},
      {u"<b>x</", "[x f1]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Narrow(c.text));
    const std::u16string text = c.text;
    std::vector<char16_t> exact(text.begin(), text.end());
    CtlMarkupReader reader(exact.data(), u32(exact.size()));
    std::string shown;
    u32 steps = 0;
    for (CtlMarkupToken t; (t = reader.Next()) != CtlMarkupToken::END && steps < 100; ++steps) {
      if (t == CtlMarkupToken::TEXT) {
        CtlMarkupStyle s = {};
        reader.Style(&s, s);
        shown += "[" + Narrow(std::u16string(reader.Text(), reader.Count())) +
                 (s.textFlags ? " f1" : "") + "]";
      } else if (t == CtlMarkupToken::IMAGE) {
        shown += "img";
      }
    }
    EXPECT_LT(steps, 100u);
    EXPECT_EQ(shown, c.shown);
  }
}

}  // namespace
