// The screenshot key on the real root: the next drawn frame is written as
// a picture of the screen, Shift leaves the interface out of that one
// frame, and a full folder gives the failure line instead of a file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "base/os/install/install.h"
#include "base/rtl/str.h"
#include "engine/frame/framepriv.h"
#include "game/const/const.h"
#include "game/ui/uigolden_util.h"
#include "game/ui/uiscreen.h"

namespace {

using namespace uigolden;

struct ChatLine {
  u32 channel;
  std::u16string text;
};

std::vector<ChatLine>& Chat() {
  static std::vector<ChatLine> s_chat;
  return s_chat;
}

u32 ChatProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  if (hdr->msgId == UI_MSG_CHAT_TEXT && msg) {
    const auto* chat = static_cast<const UiMsgChatText*>(msg);
    Chat().push_back({chat->commType, chat->text ? chat->text : u""});
    return 0;
  }
  return FrameCallBaseProc(hdr, msg, param);
}

class UiScreenshotKeyTest : public UiGoldenTest {
 protected:
  void SetUp() override {
    UiGoldenTest::SetUp();
    if (IsSkipped() || HasFatalFailure())
      return;
    Chat().clear();
    // The player's key table: the screenshot key is a key of its own.
    FrameSetKeyRemap(CONST_KEYS, ConstPrefGetDefaults());
    const u32 listener = FrameCreate(desk, FRAME_STYLE_HIDDEN, 41, &ChatProc, nullptr, nullptr);
    FrameRegisterMessage(listener, UI_MSG_CHAT_TEXT);
    std::filesystem::remove_all(Folder());
  }
  void TearDown() override {
    std::filesystem::remove_all(Folder());
    UiGoldenTest::TearDown();
  }
  static std::filesystem::path Folder() {
    char16_t userData[UI_SCREENSHOT_PATH_CHARS] = {};
    InstallGetUserDataPath(userData, UI_SCREENSHOT_PATH_CHARS);
    char utf8[UI_SCREENSHOT_PATH_CHARS * 3];
    StrToUtf8(utf8, userData, sizeof(utf8));
    return std::filesystem::path(utf8) / "Screens";
  }
  static void PressScreenshotKey(u32 modifiers) {
    const u32 key[3] = {16, 0, modifiers};
    IFrame::KeyDown(key);
    IFrame::KeyUp(key);
  }
  // The pictures written (the test's disk holds what the program writes).
  std::vector<std::u16string> Written() {
    content.Io().RunAll();
    std::vector<std::u16string> names;
    for (const auto& [path, bytes] : content.Io().m_disk)
      if (path.find(u"/Screens/qv") != std::u16string::npos)
        names.push_back(path);
    return names;
  }
};

TEST_F(UiScreenshotKeyTest, ShiftTakesTheNextFrameWithoutTheInterface) {
  if (IsSkipped())
    return;
  PressScreenshotKey(4);
  EXPECT_TRUE(UiScreenshotIsArmed());
  EXPECT_FALSE(FrameIsInputEnabled()) << "the interface is left out";
  FrameLayoutPass();
  IFrame::SysDrawFrame(0.016f);
  EXPECT_FALSE(UiScreenshotIsArmed());
  EXPECT_TRUE(FrameIsInputEnabled()) << "back on the next frame";
  const std::vector<std::u16string> written = Written();
  ASSERT_EQ(written.size(), 1u);
  EXPECT_NE(written[0].find(u"/Screens/qv001.jpg"), std::u16string::npos);
  const std::vector<u8>& bytes = content.Io().m_disk[written[0]];
  // A JPEG of the whole screen: its frame header names the size.
  ASSERT_GE(bytes.size(), 4u);
  EXPECT_EQ(bytes[0], 0xFF);
  EXPECT_EQ(bytes[1], 0xD8);
  u32 width = 0, height = 0;
  for (size_t i = 2; i + 8 < bytes.size(); ++i) {
    if (bytes[i] == 0xFF && (bytes[i + 1] == 0xC0 || bytes[i + 1] == 0xC2)) {
      height = u32(bytes[i + 5]) << 8 | bytes[i + 6];
      width = u32(bytes[i + 7]) << 8 | bytes[i + 8];
      break;
    }
  }
  EXPECT_EQ(width, WIDTH);
  EXPECT_EQ(height, HEIGHT);
  ASSERT_EQ(Chat().size(), 1u);
  EXPECT_EQ(Chat()[0].channel, UI_SCREENSHOT_CHAT_CHANNEL);
  // A second press after the shot arms the next one.
  PressScreenshotKey(0);
  EXPECT_TRUE(UiScreenshotIsArmed());
  EXPECT_TRUE(FrameIsInputEnabled());
  IFrame::SysDrawFrame(0.016f);
  EXPECT_FALSE(UiScreenshotIsArmed());
}

TEST_F(UiScreenshotKeyTest, EveryNumberTakenWritesNothingAndSaysSo) {
  if (IsSkipped())
    return;
  std::filesystem::create_directories(Folder());
  for (u32 n = 1; n <= UI_SCREENSHOT_MAX_NUMBER; ++n) {
    char name[16];
    std::snprintf(name, sizeof(name), "qv%03u.jpg", n);
    std::ofstream(Folder() / name) << "x";
  }
  PressScreenshotKey(4);
  IFrame::SysDrawFrame(0.016f);
  EXPECT_FALSE(UiScreenshotIsArmed());
  EXPECT_TRUE(FrameIsInputEnabled()) << "the interface is back all the same";
  EXPECT_TRUE(Written().empty());
  ASSERT_EQ(Chat().size(), 1u);
  EXPECT_EQ(Chat()[0].channel, UI_SCREENSHOT_CHAT_CHANNEL);
  EXPECT_EQ(Chat()[0].text, std::u16string(TextEncode(UI_SCREENSHOT_TEXT_FAILED)));
}

}  // namespace
