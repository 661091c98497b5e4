#include "engine/text/strfile.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include "engine/text/text_testutil.h"

namespace {

TEST(StrFileSource, Lines) {
  TextStrFileStrings strings;
  std::string error;
  ASSERT_TRUE(TextStrFileParseSource(
      "# comment\r\n\n12 = Hello\n  7=x = y\n5 =\n9 = two\\nlines \\\\ \\t\n3 = \xEC\x9D\xB4\n",
      &strings, &error))
      << error;
  const std::map<u32, std::u16string> expected = {
      {12, u"Hello"}, {7, u"x = y"}, {5, u""}, {9, u"two\nlines \\ \\t"}, {3, u"\uC774"}};
  ASSERT_EQ(strings.size(), expected.size());
  for (const auto& [id, text] : expected)
    EXPECT_EQ(strings[id].text, text) << id;

  struct Case {
    const char* source;
    const char* error;
  };
  const Case bad[] = {
      {"1 = a\nx = b\n", "line 2: expected \"id = text\""},
      {"1 a\n", "line 1: expected \"id = text\""},
      {"-1 = a\n", "line 1: expected \"id = text\""},
      {"99999999999 = a\n", "line 1: expected \"id = text\""},
      {"4 = a\n4 = b\n", "line 2: string id given twice"},
      {"16777216 = a\n", "line 1: string id 16777216 is beyond the highest id 16777215"},
      {"4000000000 = a\n", "line 1: string id 4000000000 is beyond the highest id 16777215"},
      {"1 = a\n2 = \xC0\x80\n", "line 2: the text is not valid UTF-8"},   // overlong
      {"1 = caf\xE9\n", "line 1: the text is not valid UTF-8"},           // Latin-1
      {"1 = \x80\n", "line 1: the text is not valid UTF-8"},              // stray continuation
      {"1 = \xED\xA0\x80\n", "line 1: the text is not valid UTF-8"},      // surrogate
      {"1 = \xE2\x82\n", "line 1: the text is not valid UTF-8"},          // cut short
      {"1 = \xF4\x90\x80\x80\n", "line 1: the text is not valid UTF-8"},  // above U+10FFFF
  };
  for (const Case& c : bad) {
    TextStrFileStrings none;
    EXPECT_FALSE(TextStrFileParseSource(c.source, &none, &error)) << c.source;
    EXPECT_EQ(error, c.error);
  }
}

// The last block of the 32-bit id range ends at 2^32: it must still hold
// one record per id, the last id included.
TEST(StrFileSource, TheLastBlockOfIdsKeepsItsLastId) {
  const std::vector<u8> file = TextStrFileBuild({{0xFFFFFFFF, {u"end"}}}, 0xFFFFFF00, 256);
  u32 at = 0;
  u32 records = 0;
  u32 lastBytes = 0;
  while (at + 6 <= file.size()) {
    lastBytes = file[at] | file[at + 1] << 8;
    ASSERT_GE(lastBytes, 6u);
    at += lastBytes;
    ++records;
  }
  EXPECT_EQ(at, file.size());
  EXPECT_EQ(records, 256u);
  EXPECT_GT(lastBytes, 6u) << "the record of id 4294967295 holds its text";
}

TEST(StrFileSource, FilesHoldOneRecordPerId) {
  std::vector<u8> file = TextStrFileBuild({{2, {u"ab"}}, {40, {u"far"}}}, 0, 4);
  // Ids 0, 1 and 3 are empty records; id 2 is packed.
  u32 at = 0;
  for (u32 id = 0; id < 4; ++id) {
    ASSERT_LE(at + 6, file.size());
    u32 bytes = file[at] | file[at + 1] << 8;
    EXPECT_EQ(bytes == 6, id != 2) << id;
    at += bytes;
  }
  EXPECT_EQ(at, file.size());
}

class StrFileTool : public TextTest::CTextTest {};

TEST_F(StrFileTool, WritesFilesTheEngineReads) {
  std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("strfile_test_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  std::ofstream((dir / "en.txt").string()) << "1 = [an] %str1%\n20 = second file\n";
  std::string source = (dir / "en.txt").string();
  std::string prefix = (dir / "en").string();
  std::string perFile = std::to_string(PER_FILE);
  char* argv[] = {const_cast<char*>("strfile"), source.data(), prefix.data(), perFile.data()};
  ASSERT_EQ(TextStrFileMain(4, argv), 0);
  for (u32 n = 0; n < 2; ++n) {
    std::ifstream in((dir / ("en" + std::to_string(n) + ".str")).string(), std::ios::binary);
    ASSERT_TRUE(in) << n;
    PutFile(0, n, std::vector<u8>(std::istreambuf_iterator<char>(in), {}));
  }
  EXPECT_FALSE(std::filesystem::exists(dir / "en2.str"));
  UseLanguage(0);
  EXPECT_EQ(Decode(TextEncodeParams(1, 7, u"owl")), u"an owl");
  EXPECT_EQ(Decode(TextEncode(20)), u"second file");

  char* missing[] = {const_cast<char*>("strfile"), const_cast<char*>("/nonexistent/x.txt"),
                     prefix.data()};
  EXPECT_EQ(TextStrFileMain(3, missing), 1);
  EXPECT_EQ(TextStrFileMain(1, argv), 2);
  std::filesystem::remove_all(dir);
}

// Bad commands and sources end with a message naming the file (and the line)
// and a non-zero exit, and write no output.
TEST(StrFileCommand, RefusesBadInputsWithAMessage) {
  std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("strfile_bad_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir / "folder");
  const std::string source = (dir / "en.txt").string();
  const std::string prefix = (dir / "en").string();
  struct Case {
    const char* name;
    std::string text;  // the source, for cases that read one
    std::string input;
    const char* perFile;
    int exit;
    std::string message;
  };
  const Case cases[] = {
      {"trailing letters in the count", "1 = a\n", source, "10abc", 2, "not \"10abc\""},
      {"count 0", "1 = a\n", source, "0", 2, "from 1 to 65536"},
      {"count too large", "1 = a\n", source, "65537", 2, "from 1 to 65536"},
      {"a folder as source", "", (dir / "folder").string(), "16", 1,
       (dir / "folder").string() + ": is a folder"},
      {"malformed UTF-8", "1 = a\n2 = \xFF\n", source, "16", 1,
       source + ": line 2: the text is not valid UTF-8"},
      {"an id far beyond the limit", "4000000000 = a\n", source, "1024", 1,
       source + ": line 1: string id 4000000000 is beyond the highest id 16777215"},
      {"more files than allowed", "1 = a\n65536 = b\n", source, "1", 1,
       source + ": line 2: string id 65536 is beyond the highest id 65535"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::ofstream(source, std::ios::binary) << c.text;
    std::string input = c.input;
    std::string perFile = c.perFile;
    char* argv[] = {const_cast<char*>("strfile"), input.data(), const_cast<char*>(prefix.c_str()),
                    perFile.data()};
    testing::internal::CaptureStderr();
    EXPECT_EQ(TextStrFileMain(4, argv), c.exit);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find(c.message), std::string::npos) << err;
    EXPECT_FALSE(std::filesystem::exists(dir / "en0.str"));
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
