#include "platform/registry/registry.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tools/testing/qvtest.h"

namespace {

std::vector<std::string> s_logged;
void CollectLog(const char* message) {
  s_logged.push_back(message);
}

// Each test gets an empty registry folder of its own.
class RegistryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/qvregXXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    m_dir = pattern;
    RegSetFolder(m_dir.c_str());
    s_logged.clear();
    m_previousSink = RegSetLogSink(CollectLog);
  }
  void TearDown() override {
    RegSetLogSink(m_previousSink);
    RegSetReadOnly(REG_SCOPE_MACHINE, false);
    RegSetReadOnly(REG_SCOPE_USER, false);
    RegSetFolder(nullptr);
    std::filesystem::remove_all(m_dir);
  }
  static std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  static void WriteFile(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
  }
  std::u16string ReadString(RegScope scope, const char16_t* path, const char16_t* name,
                            int* result = nullptr) {
    RegKey* key = RegKeyOpen(scope, path, false, result);
    if (!key)
      return u"<no key>";
    std::uint32_t type = 0;
    std::u16string text;
    int got = RegValueGet(key, name, &type, &text, nullptr);
    RegKeyClose(key);
    if (result)
      *result = got;
    return got == REG_OK && type == REG_TYPE_STRING ? text : u"<none>";
  }
  std::string m_dir;
  RegLogSink m_previousSink = nullptr;
};

TEST_F(RegistryTest, ValuesKeepTheirTypeAndNamesIgnoreCase) {
  int result = -1;
  RegKey* key = RegKeyCreate(REG_SCOPE_USER, u"Software\\Kestrava\\Vardenholm", &result);
  ASSERT_NE(key, nullptr);
  EXPECT_EQ(result, REG_OK);
  EXPECT_EQ(RegValueSetString(key, u"Path", u"/games/Vardenholm"), REG_OK);
  EXPECT_EQ(RegValueSetDword(key, u"Territory", 0xFFFFFFFEu), REG_OK);
  EXPECT_EQ(RegValueSetString(key, u"PATH", u"/games/other"), REG_OK) << "replaces, same name";
  RegKeyClose(key);

  key = RegKeyOpen(REG_SCOPE_USER, u"software\\KESTRAVA\\vardenholm\\", false, &result);
  ASSERT_NE(key, nullptr) << "case and one trailing separator do not matter";
  std::uint32_t type = 0, number = 7;
  std::u16string text = u"stale";
  EXPECT_EQ(RegValueGet(key, u"path", &type, &text, &number), REG_OK);
  EXPECT_EQ(type, REG_TYPE_STRING);
  EXPECT_EQ(text, u"/games/other");
  EXPECT_EQ(number, 0u);
  EXPECT_EQ(RegValueGet(key, u"Territory", &type, &text, &number), REG_OK);
  EXPECT_EQ(type, REG_TYPE_DWORD);
  EXPECT_EQ(number, 0xFFFFFFFEu);
  EXPECT_EQ(text, u"");
  EXPECT_EQ(RegValueGet(key, u"Missing", &type, &text, &number), REG_ERROR_NOT_FOUND);
  EXPECT_EQ(RegValueSetString(key, u"Path", u"x"), REG_ERROR_ACCESS_DENIED)
      << "opened for reading only";
  RegKeyClose(key);
  EXPECT_NE(ReadFile(RegGetFile(REG_SCOPE_USER)).find("[Software\\Kestrava\\Vardenholm]"),
            std::string::npos)
      << "keys keep the case they were created with";
  EXPECT_EQ(ReadFile(RegGetFile(REG_SCOPE_MACHINE)), "") << "the other scope is untouched";
}

TEST_F(RegistryTest, TextsSurviveTheFileWhateverTheyHold) {
  const std::u16string texts[] = {
      u"",
      u"a=b%c d",
      u"line one\nline two\r\tend",
      u"Vardenh\u00F6lm \u4E16\u754C \U0001F600",
      std::u16string(u"lone \xD800 surrogate"),
      std::u16string(u"embedded\0zero", 13),
      u"[Looks\\Like\\A\\Key]",
  };
  RegKey* key = RegKeyCreate(REG_SCOPE_MACHINE, u"Texts", nullptr);
  ASSERT_NE(key, nullptr);
  for (std::size_t i = 0; i < std::size(texts); ++i) {
    std::u16string name = u"n=" + std::u16string(1, char16_t(u'0' + i)) + u"%\n";
    ASSERT_EQ(RegValueSetString(key, name.c_str(), texts[i]), REG_OK);
  }
  RegKeyClose(key);
  for (std::size_t i = 0; i < std::size(texts); ++i) {
    std::u16string name = u"n=" + std::u16string(1, char16_t(u'0' + i)) + u"%\n";
    EXPECT_EQ(ReadString(REG_SCOPE_MACHINE, u"Texts", name.c_str()), texts[i]) << "text " << i;
  }
  EXPECT_TRUE(s_logged.empty());
}

TEST_F(RegistryTest, KeysHaveParentsAndAreDeletedOnlyWithoutSubKeys) {
  RegKey* key = RegKeyCreate(REG_SCOPE_USER, u"A\\B\\C", nullptr);
  ASSERT_NE(key, nullptr);
  RegKeyClose(key);
  struct Case {
    const char16_t* path;
    int opens;
  } opens[] = {
      {u"A", REG_OK},
      {u"A\\B", REG_OK},
      {u"a\\b\\c", REG_OK},
      {u"", REG_OK},
      {u"A\\X", REG_ERROR_NOT_FOUND},
      {u"\\A", REG_ERROR_INVALID},
      {u"A\\\\B", REG_ERROR_INVALID},
  };
  for (const Case& c : opens) {
    int result = -1;
    RegKey* opened = RegKeyOpen(REG_SCOPE_USER, c.path, false, &result);
    EXPECT_EQ(result, c.opens) << std::string(c.path,
                                              c.path + std::char_traits<char16_t>::length(c.path));
    EXPECT_EQ(opened != nullptr, c.opens == REG_OK);
    RegKeyClose(opened);
  }
  EXPECT_EQ(RegKeyOpen(REG_SCOPE_MACHINE, u"A", false, nullptr), nullptr) << "scopes are apart";

  RegKey* held = RegKeyOpen(REG_SCOPE_USER, u"A\\B\\C", true, nullptr);
  ASSERT_NE(held, nullptr);
  EXPECT_EQ(RegKeyDelete(REG_SCOPE_USER, u"A\\B"), REG_ERROR_ACCESS_DENIED) << "has a sub-key";
  EXPECT_EQ(RegKeyDelete(REG_SCOPE_USER, u"A\\B\\C"), REG_OK);
  EXPECT_EQ(RegKeyDelete(REG_SCOPE_USER, u"A\\B\\C"), REG_ERROR_NOT_FOUND);
  EXPECT_EQ(RegKeyDelete(REG_SCOPE_USER, u""), REG_ERROR_INVALID);
  EXPECT_EQ(RegValueSetDword(held, u"v", 1), REG_ERROR_KEY_DELETED);
  EXPECT_EQ(RegValueGet(held, u"v", nullptr, nullptr, nullptr), REG_ERROR_KEY_DELETED);
  RegKeyClose(held);
  EXPECT_EQ(RegKeyDelete(REG_SCOPE_USER, u"A\\B"), REG_OK);

  key = RegKeyCreate(REG_SCOPE_USER, u"A", nullptr);
  ASSERT_NE(key, nullptr);
  RegValueSetDword(key, u"keep", 1);
  RegValueSetDword(key, u"drop", 2);
  EXPECT_EQ(RegValueDelete(key, u"DROP"), REG_OK);
  EXPECT_EQ(RegValueDelete(key, u"drop"), REG_ERROR_NOT_FOUND);
  std::uint32_t number = 0;
  EXPECT_EQ(RegValueGet(key, u"keep", nullptr, nullptr, &number), REG_OK);
  EXPECT_EQ(number, 1u);
  RegKeyClose(key);
}

TEST_F(RegistryTest, ReadOnlyMachineScopeFallsBackToTheUser) {
  RegKey* seeded = RegKeyCreate(REG_SCOPE_MACHINE, u"Software\\Kestrava", nullptr);
  ASSERT_NE(seeded, nullptr);
  RegValueSetString(seeded, u"Seed", u"machine");
  RegKeyClose(seeded);
  RegSetReadOnly(REG_SCOPE_MACHINE, true);

  int result = -1;
  EXPECT_EQ(RegKeyCreate(REG_SCOPE_MACHINE, u"Software\\Kestrava\\Vardenholm", &result), nullptr);
  EXPECT_EQ(result, REG_ERROR_ACCESS_DENIED);
  EXPECT_EQ(RegKeyOpen(REG_SCOPE_MACHINE, u"Software\\Kestrava", true, &result), nullptr);
  EXPECT_EQ(result, REG_ERROR_ACCESS_DENIED);
  EXPECT_EQ(ReadString(REG_SCOPE_MACHINE, u"Software\\Kestrava", u"Seed"), u"machine")
      << "a read-only scope still answers reads";

  RegScope used = REG_SCOPE_MACHINE;
  RegKey* key = RegKeyCreateWritable(u"Software\\Kestrava\\Vardenholm", &used, &result);
  ASSERT_NE(key, nullptr);
  EXPECT_EQ(used, REG_SCOPE_USER);
  EXPECT_EQ(RegKeyScope(key), REG_SCOPE_USER);
  EXPECT_EQ(RegValueSetString(key, u"Path", u"/home/ada/Vardenholm"), REG_OK);
  RegKeyClose(key);
  EXPECT_EQ(ReadString(REG_SCOPE_USER, u"Software\\Kestrava\\Vardenholm", u"Path"),
            u"/home/ada/Vardenholm");

  RegSetReadOnly(REG_SCOPE_MACHINE, false);
  key = RegKeyCreateWritable(u"Software\\Kestrava\\Vardenholm", &used, &result);
  ASSERT_NE(key, nullptr);
  EXPECT_EQ(used, REG_SCOPE_MACHINE);
  RegKeyClose(key);
}

TEST_F(RegistryTest, FolderWithoutWriteRightsRefusesChanges) {
  if (geteuid() == 0)
    GTEST_SKIP() << "running as root: folder permissions do not bind";
  RegKey* key = RegKeyCreate(REG_SCOPE_MACHINE, u"K", nullptr);
  ASSERT_NE(key, nullptr);
  RegKeyClose(key);
  chmod(m_dir.c_str(), 0555);
  int result = -1;
  EXPECT_EQ(RegKeyCreate(REG_SCOPE_MACHINE, u"K\\Sub", &result), nullptr);
  EXPECT_EQ(result, REG_ERROR_ACCESS_DENIED);
  chmod(m_dir.c_str(), 0755);
}

TEST_F(RegistryTest, FailedWriteLeavesTheStoreAsItWas) {
  RegKey* key = RegKeyCreate(REG_SCOPE_USER, u"K", nullptr);
  ASSERT_NE(key, nullptr);
  ASSERT_EQ(RegValueSetDword(key, u"v", 1), REG_OK);
  std::string before = ReadFile(RegGetFile(REG_SCOPE_USER));
  EXPECT_FALSE(std::filesystem::exists(RegGetFile(REG_SCOPE_USER) + ".tmp"))
      << "the temporary file is renamed over the store";

  // The temporary file cannot be made: the change fails, nothing is lost.
  std::filesystem::create_directory(RegGetFile(REG_SCOPE_USER) + ".tmp");
  EXPECT_NE(RegValueSetDword(key, u"v", 2), REG_OK);
  EXPECT_EQ(ReadFile(RegGetFile(REG_SCOPE_USER)), before);
  std::uint32_t number = 0;
  EXPECT_EQ(RegValueGet(key, u"v", nullptr, nullptr, &number), REG_OK);
  EXPECT_EQ(number, 1u);

  // A temporary file left by a crash is ignored and replaced.
  std::filesystem::remove(RegGetFile(REG_SCOPE_USER) + ".tmp");
  WriteFile(RegGetFile(REG_SCOPE_USER) + ".tmp", "vardenholm-registry 1\n[K]\nd v=9");
  EXPECT_EQ(RegValueGet(key, u"v", nullptr, nullptr, &number), REG_OK);
  EXPECT_EQ(number, 1u);
  EXPECT_EQ(RegValueSetDword(key, u"v", 3), REG_OK);
  EXPECT_EQ(RegValueGet(key, u"v", nullptr, nullptr, &number), REG_OK);
  EXPECT_EQ(number, 3u);
  RegKeyClose(key);
}

TEST_F(RegistryTest, DamagedLinesAreSkippedAndReported) {
  WriteFile(RegGetFile(REG_SCOPE_USER),
            "vardenholm-registry 1\n"
            "[Good\\Key]\n"
            "s Name=text\n"
            "d Big=4294967296\n"  // more than 32 bits
            "d Neg=-1\n"
            "x Odd=1\n"    // unknown type
            "s Bad=%zz\n"  // broken escape
            "s NoEquals\n"
            "[Bad\\\\Key]\n"   // empty part
            "s Orphan=lost\n"  // belongs to the damaged key
            "[Other]\n"
            "d Number=42\n");
  EXPECT_EQ(ReadString(REG_SCOPE_USER, u"Good\\Key", u"Name"), u"text");
  EXPECT_EQ(s_logged.size(), 6u) << "one line each, reported once however often it is read";
  RegKey* key = RegKeyOpen(REG_SCOPE_USER, u"Good\\Key", false, nullptr);
  ASSERT_NE(key, nullptr);
  for (const char16_t* name : {u"Big", u"Neg", u"Odd", u"Bad", u"NoEquals", u"Orphan"})
    EXPECT_EQ(RegValueGet(key, name, nullptr, nullptr, nullptr), REG_ERROR_NOT_FOUND);
  RegKeyClose(key);
  key = RegKeyOpen(REG_SCOPE_USER, u"Other", false, nullptr);
  ASSERT_NE(key, nullptr);
  std::uint32_t number = 0;
  EXPECT_EQ(RegValueGet(key, u"Number", nullptr, nullptr, &number), REG_OK);
  EXPECT_EQ(number, 42u);
  RegKeyClose(key);

  s_logged.clear();
  WriteFile(RegGetFile(REG_SCOPE_MACHINE), "something else\n[K]\n");
  EXPECT_EQ(RegKeyOpen(REG_SCOPE_MACHINE, u"K", false, nullptr), nullptr);
  ASSERT_EQ(s_logged.size(), 1u);
  EXPECT_NE(s_logged[0].find("not a settings store"), std::string::npos);
}

TEST_F(RegistryTest, ChangesFromTwoProcessesAreNotLost) {
  RegKey* key = RegKeyCreate(REG_SCOPE_USER, u"Shared", nullptr);
  ASSERT_NE(key, nullptr);
  constexpr int CHANGES = 25;
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    for (int i = 0; i < CHANGES; ++i) {
      std::u16string name = u"child" + std::u16string(1, char16_t(u'0' + i));
      if (RegValueSetDword(key, name.c_str(), std::uint32_t(i)) != REG_OK)
        _exit(1);
    }
    _exit(0);
  }
  for (int i = 0; i < CHANGES; ++i) {
    std::u16string name = u"parent" + std::u16string(1, char16_t(u'0' + i));
    EXPECT_EQ(RegValueSetDword(key, name.c_str(), std::uint32_t(i)), REG_OK);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  for (int i = 0; i < CHANGES; ++i) {
    for (const char16_t* who : {u"child", u"parent"}) {
      std::u16string name = who + std::u16string(1, char16_t(u'0' + i));
      std::uint32_t number = 99;
      EXPECT_EQ(RegValueGet(key, name.c_str(), nullptr, nullptr, &number), REG_OK);
      EXPECT_EQ(number, std::uint32_t(i));
    }
  }
  RegKeyClose(key);
}

}  // namespace
