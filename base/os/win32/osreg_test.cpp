#include "base/os/win32/osreg.h"

#include <stdlib.h>

#include <filesystem>
#include <string>

#include "platform/registry/registry.h"
#include "platform/window/window.h"
#include "tools/testing/qvtest.h"

namespace {

class OsReg : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/qvosregXXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    m_dir = pattern;
    RegSetFolder(m_dir.c_str());
  }
  void TearDown() override {
    RegSetFolder(nullptr);
    std::filesystem::remove_all(m_dir);
  }
  std::string m_dir;
};

TEST_F(OsReg, ValuesReadOnlyAsTheirType) {
  HOsRegKey key =
      OsRegCreateKey(OS_REG_CURRENT_USER, u"Software\\Kestrava\\Vardenholm", OS_REG_ACCESS_ALL);
  ASSERT_NE(key, nullptr);
  OsRegSetString(key, u"Path", u"/games/Vardenholm");
  OsRegSetDword(key, u"Territory", 2);
  char16_t text[8] = u"stale";
  OsRegReadString(key, u"Territory", 8, text);
  EXPECT_EQ(std::u16string(text), u"") << "a number read as a string is empty";
  OsRegReadString(key, u"Path", 8, text);
  EXPECT_EQ(std::u16string(text), u"/games/") << "cut to chars - 1";
  u32 number = 9;
  EXPECT_TRUE(OsRegReadDword(key, u"Territory", &number));
  EXPECT_EQ(number, 2u);
  number = 9;
  EXPECT_FALSE(OsRegReadDword(key, u"Path", &number));
  EXPECT_EQ(number, 0u);
  OsRegDeleteValue(key, u"Path");
  OsRegReadString(key, u"Path", 8, text);
  EXPECT_EQ(text[0], 0);
  OsRegCloseKey(key);

  // No key: reads are empty, the DWORD result stays, changes do nothing.
  number = 9;
  EXPECT_FALSE(OsRegReadDword(nullptr, u"Territory", &number));
  EXPECT_EQ(number, 9u);
  OsRegReadString(nullptr, u"Path", 8, text);
  EXPECT_EQ(text[0], 0);
  OsRegSetString(nullptr, u"Path", u"x");
  OsRegCloseKey(nullptr);
  EXPECT_EQ(
      OsRegOpenKey(OS_REG_LOCAL_MACHINE, u"Software\\Kestrava\\Vardenholm", OS_REG_ACCESS_READ),
      nullptr);
  EXPECT_EQ(OsRegDeleteKey(OS_REG_CURRENT_USER, u"Software\\Kestrava\\Vardenholm"), 0);
  EXPECT_EQ(OsRegDeleteKey(OS_REG_CURRENT_USER, u"Software\\Kestrava\\Vardenholm"), 2);
  EXPECT_ASSERT(OsRegReadString(nullptr, u"Path", 0, text), "chars");
  EXPECT_ASSERT(OsRegOpenKey(OS_REG_CURRENT_USER, nullptr, OS_REG_ACCESS_READ), "keyName");
}

TEST_F(OsReg, ProgramStringsComeFromTheMachineElseTheUser) {
  struct Case {
    const char16_t* machine;  // null: no machine key
    const char16_t* user;
    const char16_t* expected;
  } cases[] = {
      {u"machine", u"user", u"machine"},
      {nullptr, u"user", u"user"},
      {u"", u"user", u""},  // the machine's key opens: its value counts
      {nullptr, nullptr, u""},
  };
  for (const Case& c : cases) {
    OsRegDeleteKey(OS_REG_LOCAL_MACHINE, u"Software\\Vardenholm");
    OsRegDeleteKey(OS_REG_CURRENT_USER, u"Software\\Vardenholm");
    const std::pair<OsRegRoot, const char16_t*> seeds[] = {{OS_REG_LOCAL_MACHINE, c.machine},
                                                           {OS_REG_CURRENT_USER, c.user}};
    for (const auto& [root, value] : seeds) {
      if (!value)
        continue;
      HOsRegKey key = OsRegCreateKey(root, u"Software\\Vardenholm", OS_REG_ACCESS_ALL);
      if (value[0])
        OsRegSetString(key, u"MusicPath", value);
      OsRegCloseKey(key);
    }
    char16_t dest[32] = u"stale";
    OsRegReadProgramString(u"Vardenholm", u"MusicPath", 32, dest);
    EXPECT_EQ(std::u16string(dest), c.expected);
  }
}

TEST(Clipboard, PasteIsCutAndAlwaysTerminated) {
  ASSERT_TRUE(WinInitialize(WIN_BACKEND_HEADLESS));
  struct Case {
    const char16_t* copied;
    unsigned maxChars;
    std::u16string pasted;
  } cases[] = {
      {u"0123456789", 5, u"0123"},
      {u"short", 64, u"short"},
      {u"", 5, u""},
      {u"Vardenh\u00F6lm \u4E16", 64, u"Vardenh\u00F6lm \u4E16"},
  };
  for (const Case& c : cases) {
    ClipboardSetText(c.copied);
    TArray<char16_t> text;
    ClipboardGetText(&text, c.maxChars);
    ASSERT_EQ(text.Count(), c.pasted.size() + 1);
    EXPECT_EQ(std::u16string(text.Ptr()), c.pasted);
  }
  TArray<char16_t> filled;
  filled.Push(u'x');
  EXPECT_ASSERT(ClipboardGetText(&filled, 5), "!text->Count()");
  WinShutdown();
}

}  // namespace
