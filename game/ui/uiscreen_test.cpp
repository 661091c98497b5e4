// Screenshot numbering: the folder "Screens" of the user-data folder with
// the shots a player left in it.
#include "game/ui/uiscreen.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/os/install/install.h"
#include "base/rtl/str.h"

namespace {

std::filesystem::path ScreensFolder() {
  char16_t userData[UI_SCREENSHOT_PATH_CHARS] = {};
  InstallGetUserDataPath(userData, UI_SCREENSHOT_PATH_CHARS);
  char utf8[UI_SCREENSHOT_PATH_CHARS * 3];
  StrToUtf8(utf8, userData, sizeof(utf8));
  return std::filesystem::path(utf8) / "Screens";
}

std::string Utf8(const char16_t* text) {
  char utf8[UI_SCREENSHOT_PATH_CHARS * 3];
  StrToUtf8(utf8, text, sizeof(utf8));
  return utf8;
}

class UiScreenshotPathTest : public testing::Test {
 protected:
  void SetUp() override { std::filesystem::remove_all(ScreensFolder()); }
  void TearDown() override { std::filesystem::remove_all(ScreensFolder()); }
  void Touch(const std::string& name) {
    std::filesystem::create_directories(ScreensFolder());
    std::ofstream(ScreensFolder() / name) << "x";
  }
};

std::string Numbered(u32 n, const char* extension = "jpg") {
  char name[16];
  std::snprintf(name, sizeof(name), "qv%03u.%s", n, extension);
  return name;
}

TEST_F(UiScreenshotPathTest, NextNumberFromTheShotsPresent) {
  struct Case {
    const char* name;
    std::vector<std::string> present;
    const char* expected;  // null: no path
  };
  std::vector<std::string> oneToFive, withoutTwo, all, highest, mixed;
  for (u32 n = 1; n <= 5; ++n)
    oneToFive.push_back(Numbered(n));
  withoutTwo = oneToFive;
  withoutTwo.erase(withoutTwo.begin() + 1);
  for (u32 n = 1; n <= 999; ++n)
    all.push_back(Numbered(n, n % 2 ? "jpg" : "bmp"));
  highest = {Numbered(1), Numbered(2), Numbered(4), Numbered(999)};
  mixed = {Numbered(3, "bmp"), "qvabc.jpg", "qv1x2.jpg", "notes.txt", "qv0007.jpg"};
  const Case cases[] = {
      {"an empty folder starts at 1", {}, "qv001.jpg"},
      {"1 to 5 present", oneToFive, "qv006.jpg"},
      {"a gap below the highest is not filled", withoutTwo, "qv006.jpg"},
      {"999 present takes the lowest free", highest, "qv003.jpg"},
      {"a bmp counts, letters count as 0, other names not at all", mixed, "qv004.jpg"},
      {"every number taken", all, nullptr},
  };
  for (const Case& c : cases) {
    std::filesystem::remove_all(ScreensFolder());
    for (const std::string& name : c.present)
      Touch(name);
    char16_t path[UI_SCREENSHOT_PATH_CHARS] = {};
    const u32 made = UiScreenshotMakePath(UI_SCREENSHOT_PATH_CHARS, path);
    if (!c.expected) {
      EXPECT_EQ(made, 0u) << c.name;
      continue;
    }
    ASSERT_EQ(made, 1u) << c.name;
    EXPECT_EQ(std::filesystem::path(Utf8(path)), ScreensFolder() / c.expected) << c.name;
  }
}

TEST_F(UiScreenshotPathTest, TheFolderIsMadeWhenMissing) {
  char16_t path[UI_SCREENSHOT_PATH_CHARS] = {};
  ASSERT_EQ(UiScreenshotMakePath(UI_SCREENSHOT_PATH_CHARS, path), 1u);
  EXPECT_TRUE(std::filesystem::is_directory(ScreensFolder()));
}

TEST_F(UiScreenshotPathTest, AFileWhereTheFolderShouldBeMakesNoPath) {
  std::filesystem::create_directories(ScreensFolder().parent_path());
  std::ofstream(ScreensFolder()) << "x";
  char16_t path[UI_SCREENSHOT_PATH_CHARS] = {};
  EXPECT_EQ(UiScreenshotMakePath(UI_SCREENSHOT_PATH_CHARS, path), 0u);
  std::filesystem::remove(ScreensFolder());
}

}  // namespace
