#include "base/rtl/cmdparse.h"

#include <string>
#include <vector>

#include "base/rtl/exe/exeio_testutil.h"
#include "base/rtl/log.h"
#include "tools/testing/qvtest.h"

namespace {

using ExeIoTest::Bytes;
using ExeIoTest::CTestIo;

enum : u32 { MUTE, WINDOWED, LOUD, FPS, PORT, NAME, PATH, SCALE, OFFSET, CASED, FIRST, SECOND };

const CmdOption OPTIONS[] = {
    {CMD_TYPE_SWITCH, u"mute", MUTE},
    {CMD_TYPE_SWITCH, u"windowed", WINDOWED},
    {CMD_TYPE_SWITCH | CMD_DEFAULT_ON, u"loud", LOUD},
    {CMD_TYPE_UNSIGNED, u"fps", FPS},
    {CMD_TYPE_UNSIGNED, u"port", PORT},
    {CMD_TYPE_STRING, u"name", NAME},
    {CMD_TYPE_STRING, u"portal", PATH},  // shares its start with "port"
    {CMD_TYPE_FLOAT, u"scale", SCALE},
    {CMD_TYPE_INT, u"offset", OFFSET},
    {CMD_TYPE_SWITCH | CMD_CASE_SENSITIVE, u"Cased", CASED},
};

struct SErrors {
  std::vector<u32> codes;
  std::vector<std::u16string> messages;
};

void CollectError(const char16_t* message, u32 code, const char16_t*, const char16_t*,
                  void* param) {
  auto* errors = static_cast<SErrors*>(param);
  errors->codes.push_back(code);
  errors->messages.push_back(message);
}

Bytes Utf16(const std::u16string& text, bool bom = true) {
  Bytes out;
  for (char16_t c : (bom ? u"\xFEFF" + text : text)) {
    out.push_back(static_cast<u8>(c));
    out.push_back(static_cast<u8>(c >> 8));
  }
  return out;
}

class CmdParse : public ::testing::Test {
 protected:
  void SetUp() override { m_parser = CmdParserCreate(OPTIONS, std::size(OPTIONS)); }
  void TearDown() override { HandleClose(m_parser); }
  bool Parse(const char16_t* line) {
    return CmdParserParse(m_parser, nullptr, CollectError, line, &m_errors);
  }
  u32 Number(u32 id) { return CmdParserGetValue(m_parser, id).number; }
  std::u16string Text(u32 id) { return CmdParserGetValue(m_parser, id).text; }
  HCmdParser m_parser = nullptr;
  SErrors m_errors;
  CTestIo m_io;
};

TEST_F(CmdParse, ReadsTheSpellingsOfOptions) {
  struct Case {
    const char16_t* line;
    u32 mute, windowed, loud, fps, port;
    const char16_t* name;
    const char16_t* portal;
  } cases[] = {
      {u"", 0, 0, 1, 0, 0, u"", u""},
      {u"-mute /WINDOWED", 1, 1, 1, 0, 0, u"", u""},
      {u"-mutewindowed", 1, 1, 1, 0, 0, u"", u""},   // run together
      {u"-mute-windowed", 0, 1, 1, 0, 0, u"", u""},  // '-' after a switch turns it off
      {u"-mute+ -loud", 1, 0, 0, 0, 0, u"", u""},    // bare name flips a default of on
      {u"-loud+ -mute-", 0, 0, 1, 0, 0, u"", u""},
      {u"-mute=+ -loud:-", 1, 0, 0, 0, 0, u"", u""},
      {u"-fps 30", 0, 0, 1, 30, 0, u"", u""},
      {u"-fps30 -port=0x10", 0, 0, 1, 30, 16, u"", u""},  // value after the name; radix 0
      {u"/fps:010", 0, 0, 1, 8, 0, u"", u""},             // leading 0 is octal
      {u"-name=-dash-start", 0, 0, 1, 0, 0, u"-dash-start", u""},
      {u"-name -looks-like-option", 0, 0, 1, 0, 0, u"-looks-like-option", u""},
      {u"-name \"two words\"", 0, 0, 1, 0, 0, u"two words", u""},
      {u"-name=\"two words\"", 0, 0, 1, 0, 0, u"two words", u""},
      {u"-portal x -port 5", 0, 0, 1, 0, 5, u"", u"x"},  // the longest name wins
      {u"-portalhost", 0, 0, 1, 0, 0, u"", u"host"},
      {u"-fps 1 -fps 2", 0, 0, 1, 2, 0, u"", u""},  // the later value stays
  };
  for (const Case& c : cases) {
    HandleClose(m_parser);
    m_parser = CmdParserCreate(OPTIONS, std::size(OPTIONS));
    SCOPED_TRACE(std::string(c.line, c.line + std::char_traits<char16_t>::length(c.line)));
    EXPECT_TRUE(Parse(c.line));
    EXPECT_EQ(Number(MUTE), c.mute);
    EXPECT_EQ(Number(WINDOWED), c.windowed);
    EXPECT_EQ(Number(LOUD), c.loud);
    EXPECT_EQ(Number(FPS), c.fps);
    EXPECT_EQ(Number(PORT), c.port);
    EXPECT_EQ(Text(NAME), c.name);
    EXPECT_EQ(Text(PATH), c.portal);
    EXPECT_TRUE(m_errors.codes.empty());
  }
}

TEST_F(CmdParse, NumbersOfEveryType) {
  EXPECT_TRUE(Parse(u"-scale=1.5 -offset -0x20 -port 4294967295"));
  EXPECT_EQ(CmdParserGetValue(m_parser, SCALE).real, 1.5f);
  EXPECT_EQ(CmdParserGetValue(m_parser, OFFSET).integer, -32);
  EXPECT_EQ(Number(PORT), 0xFFFFFFFFu);
}

TEST_F(CmdParse, ErrorsStopTheParseAndKeepWhatCameBefore) {
  struct Case {
    const char16_t* line;
    u32 code;
    const char16_t* message;
  } cases[] = {
      {u"-fps 5 -bogus -mute", CMD_ERROR_INVALID_ARGUMENT, u"Invalid argument: bogus"},
      {u"-fps 5 -fps=12x -mute", CMD_ERROR_INVALID_VALUE, u"Argument fps invalid value: 12x"},
      {u"-fps 5 -scale=1.5.5 -mute", CMD_ERROR_INVALID_VALUE,
       u"Argument scale invalid value: 1.5.5"},
      {u"-fps 5 -loud=yes -mute", CMD_ERROR_INVALID_VALUE, u"Argument loud invalid value: yes"},
      {u"-fps 5 -port= -mute", CMD_ERROR_INVALID_VALUE, u"Argument port invalid value: -mute"},
      {u"-fps 5 stray -mute", CMD_ERROR_TOO_MANY, u"Too many arguments: stray"},
      {u"-fps 5 -cased -mute", CMD_ERROR_INVALID_ARGUMENT, u"Invalid argument: cased"},
  };
  for (const Case& c : cases) {
    HandleClose(m_parser);
    m_parser = CmdParserCreate(OPTIONS, std::size(OPTIONS));
    m_errors = {};
    SCOPED_TRACE(std::string(c.line, c.line + std::char_traits<char16_t>::length(c.line)));
    EXPECT_FALSE(Parse(c.line));
    ASSERT_EQ(m_errors.codes.size(), 1u);
    EXPECT_EQ(m_errors.codes[0], c.code);
    EXPECT_EQ(m_errors.messages[0], c.message);
    EXPECT_EQ(Number(FPS), 5u) << "options before the error stay in effect";
    EXPECT_EQ(Number(MUTE), 0u) << "options after it are not applied";
  }
  EXPECT_FALSE(CmdParserParse(m_parser, nullptr, nullptr, u"-bogus", nullptr))
      << "without a callback the same outcome, silently";
}

TEST(CmdParsePositional, RequiredComeFirstAndExtrasGoToTheCallback) {
  const CmdOption options[] = {
      {CMD_TYPE_STRING | 1, nullptr, FIRST},                         // optional
      {CMD_TYPE_UNSIGNED | CMD_POSITION_REQUIRED, nullptr, SECOND},  // required
      {CMD_TYPE_SWITCH, u"mute", 1000},  // an id beyond the index: found by search
  };
  HCmdParser parser = CmdParserCreate(options, std::size(options));
  SErrors errors;
  EXPECT_FALSE(CmdParserParse(parser, nullptr, CollectError, u"-mute", &errors));
  ASSERT_EQ(errors.messages.size(), 1u);
  EXPECT_EQ(errors.messages[0], u"Too few arguments");
  EXPECT_EQ(CmdParserGetValue(parser, 1000).number, 1u);

  std::vector<std::u16string> extras;
  auto takeExtras = [](const char16_t* token, void* param) {
    static_cast<std::vector<std::u16string>*>(param)->push_back(token);
    return token[0] != u'x';
  };
  EXPECT_TRUE(CmdParserParse(parser, takeExtras, nullptr, u"7 text more", &extras));
  EXPECT_EQ(CmdParserGetValue(parser, SECOND).number, 7u);
  EXPECT_EQ(std::u16string(CmdParserGetValue(parser, FIRST).text), u"text");
  EXPECT_EQ(extras, std::vector<std::u16string>{u"more"});
  EXPECT_FALSE(CmdParserParse(parser, takeExtras, nullptr, u"1 a xdeclined", &extras));
  HandleClose(parser);
}

TEST(CmdParsePositional, TableMistakesAreAsserted) {
  const CmdOption namedPositional[] = {{CMD_TYPE_STRING | 1, u"name", 0}};
  EXPECT_ASSERT(CmdParserCreate(namedPositional, 1), "flagged || !def[loop].name");
  const CmdOption unknownType[] = {{0x900, u"name", 0}};
  EXPECT_ASSERT(CmdParserCreate(unknownType, 1), "No valid case for switch variable 'argType'");
  const CmdOption one[] = {{CMD_TYPE_SWITCH, u"mute", 0}};
  HCmdParser parser = CmdParserCreate(one, 1);
  EXPECT_ASSERT(CmdParserGetValue(parser, 5), "arg");
  HandleClose(parser);
}

TEST_F(CmdParse, ResponseFilesAddCommandLine) {
  m_io.m_disk[u"/game/args.txt"] = Utf16(u"-fps 40\r\n-name \"from file\" @/game/more.txt");
  m_io.m_disk[u"/game/more.txt"] = Utf16(u"-mute");
  EXPECT_TRUE(Parse(u"-port 9 @/game/args.txt -windowed"));
  EXPECT_EQ(Number(PORT), 9u);
  EXPECT_EQ(Number(FPS), 40u);
  EXPECT_EQ(Text(NAME), u"from file");
  EXPECT_EQ(Number(MUTE), 1u);
  EXPECT_EQ(Number(WINDOWED), 1u);
  EXPECT_TRUE(m_errors.codes.empty());
}

TEST_F(CmdParse, ResponseFilesFromOutsideAreRefusedNotAsserted) {
  LogQueue* log = LogQueueCreate(0);
  m_io.m_disk[u"/game/ansi.txt"] = Bytes{'-', 'm', 'u', 't', 'e'};
  m_io.m_disk[u"/game/loop.txt"] = Utf16(u"-fps 1 @/game/loop.txt");
  struct Case {
    const char16_t* line;
    const char16_t* message;
    const char* logged;
  } cases[] = {
      {u"@/game/missing.txt", u"Invalid file: /game/missing.txt", nullptr},
      {u"@/game/ansi.txt", u"Invalid file: /game/ansi.txt", "byte-order mark"},
      {u"@/game/loop.txt", u"Invalid file: /game/loop.txt", "nested deeper"},
  };
  for (const Case& c : cases) {
    m_errors = {};
    EXPECT_FALSE(Parse(c.line));
    ASSERT_EQ(m_errors.messages.size(), 1u);
    EXPECT_EQ(m_errors.messages[0], c.message);
    std::string logged;
    u32 severity = 0;
    while (const char16_t* text = LogQueueGet(log, &severity))
      for (const char16_t* p = text; *p; ++p)
        logged.push_back(char(*p));
    if (c.logged) {
      EXPECT_NE(logged.find(c.logged), std::string::npos) << logged;
    }
  }
  EXPECT_EQ(Number(MUTE), 0u);
  EXPECT_EQ(Number(FPS), 1u);
  LogQueueDestroy(log);
}

}  // namespace
