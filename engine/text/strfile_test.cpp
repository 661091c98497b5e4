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
  };
  for (const Case& c : bad) {
    TextStrFileStrings none;
    EXPECT_FALSE(TextStrFileParseSource(c.source, &none, &error)) << c.source;
    EXPECT_EQ(error, c.error);
  }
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

}  // namespace
