// Golden pictures of the interface core's dialogs, drawn by the real frame
// system through the back end on the headless software device, with the
// content's own words (content/texts/en.txt), art (content/art, built by
// the content builder's recipe painter) and forms (content/forms, written
// by the form writer): the quit and URL confirmations, an error dialog for a
// server reply, the network wait dialog, the reconnect dialog two seconds
// before Yes, the caption buttons. QV_GPU_WRITE_GOLDEN=1 rewrites them.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "base/rtl/file.h"
#include "engine/controls/ctltest_util.h"
#include "engine/dialog/dlgmsg.h"
#include "engine/text/strfile.h"
#include "engine/text/text.h"
#include "engine/text/text_testutil.h"
#include "game/ui/controls/uictlskin.h"
#include "game/ui/dialog/dlgnetcancel.h"
#include "game/ui/uiapi.h"
#include "game/ui/uierror.h"
#include "game/ui/uiicon.h"
#include "game/ui/uigame.h"
#include "game/ui/uireconnect.h"
#include "game/ui/uiroot.h"
#include "platform/sys/shell.h"
#include "tools/content/contentsrc.h"
#include "tools/formwrite/formwrite.h"

namespace {

using namespace ctltest;

constexpr u32 STRINGS_PER_FILE = 1024;
constexpr u32 STRING_FILES = 99;
constexpr u32 FORM_FILE = 96337;
constexpr float MARGIN = 14;

std::string ReadContent(const std::string& relative) {
  std::ifstream in(std::string(QV_CONTENT_DIR) + "/" + relative, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::map<u32, u32>& Flags() {
  static std::map<u32, u32> s_flags;
  return s_flags;
}

// The content's English string files, art and form file in the test's own
// disk and archive, and the real root frame over the whole screen.
class UiGoldenTest : public CtlGoldenTest {
 protected:
  struct Content : TextTest::CTextTest {
    void TestBody() override {}
    void Start() {
      SetUp();
      m_context->notInteractive = 0;
      TextSetDownloadFunc(nullptr, STRINGS_PER_FILE);
      TextStrFileStrings strings;
      std::string error;
      ASSERT_TRUE(TextStrFileParseSource(ReadContent("texts/en.txt"), &strings, &error)) << error;
      for (u32 slot = 0; slot < STRING_FILES; ++slot) {
        names[slot] = u"/str/en/" + std::u16string(1, char16_t(u'0' + slot / 10)) +
                      std::u16string(1, char16_t(u'0' + slot % 10));
        pointers[slot] = names[slot].c_str();
        m_io.m_disk[names[slot]] =
            TextStrFileBuild(strings, slot * STRINGS_PER_FILE, STRINGS_PER_FILE);
      }
      TextSetLanguageFiles(0, STRING_FILES, pointers);
      TextSetLanguage(0);
      archive = FileOpenArchive(u"/game/Qv.dat", FILE_OPEN_READ | FILE_OPEN_WRITE, nullptr,
                                nullptr);
      ASSERT_NE(archive, nullptr);
      FileSetDefaultArchive(archive);
      // The interface's art from its recipes, as the content builder writes
      // it (painted once for all the tests).
      static std::map<u32, std::vector<u8>> s_art;
      if (s_art.empty()) {
        for (const ContentLine& line : ContentSplitLines(ReadContent("content.txt"))) {
          if (line.words.size() < 3 || line.words[0] != "art")
            continue;
          std::vector<u8>& bytes = s_art[u32(std::stoul(line.words[1]))];
          ASSERT_TRUE(ContentBuildArt(ReadContent(line.words[2]), line.words[2], &bytes, &error))
              << error;
        }
      }
      for (const auto& [fileId, bytes] : s_art)
        Store(fileId, bytes);
      std::vector<FormWriteForm> forms;
      std::vector<u8> formFile;
      ASSERT_TRUE(FormWriteParse(ReadContent("forms/ui.forms"), "ui.forms", &forms, &error))
          << error;
      ASSERT_TRUE(FormWriteBuild(forms, "ui.forms", &formFile, &error)) << error;
      Store(FORM_FILE, formFile);
    }
    void Store(u32 fileId, const std::vector<u8>& bytes) {
      char16_t name[FILE_ID_MAX_PATH];
      FileIdToName(fileId, name);
      HFile file = FileOpen(name, FILE_OPEN_WRITE, nullptr);
      ASSERT_NE(file, nullptr);
      FileWrite(file, bytes.data(), u32(bytes.size()));
      HandleClose(file);
      m_io.RunAll();
    }
    void Finish() {
      for (int i = 0; i < 4; ++i)
        Settle(200);
    }
    void Stop() {
      m_io.RunAll();
      if (archive)
        HandleClose(archive);
      m_io.RunAll();
      TearDown();
    }
    std::u16string names[STRING_FILES];
    const char16_t* pointers[STRING_FILES] = {};
    HArchive archive = nullptr;
  };

  void SetUp() override {
    CtlGoldenTest::SetUp();
    if (IsSkipped() || HasFatalFailure())
      return;
    UiCtlSetPrefFlagProc([](u32) { return false; });
    Flags() = {{UI_PREF_FLAG_WARN_URL_GENERIC, 1}, {UI_PREF_FLAG_WARN_URL_WIKI, 1}};
    UiRootSetPrefAccess({[](u32 flag) { return Flags()[flag]; },
                         [](u32 flag, u32 value) { Flags()[flag] = value; }});
    m_previousHook = SysSetShellOpenHook([](const char*) { return true; });
    content.Start();
    if (HasFatalFailure())
      return;
    char16_t forms[FILE_ID_MAX_PATH];
    FileIdToName(FORM_FILE, forms);
    FrameLoadFormFile(forms);
    root = UiCreateRootFrame();
    game = FrameGetChild(root, UI_ROOT_CHILD_GAME);
    ready = true;
    Settle();
  }
  void TearDown() override {
    // Writing a golden skips the test, so this does not ask IsSkipped.
    if (ready) {
      if (FrameIsValid(root))
        FrameDestroy(root);
      Settle();
      UiRootSetPrefAccess({nullptr, nullptr});
      UiCtlSetPrefFlagProc(nullptr);
      SysSetShellOpenHook(m_previousHook);
    }
    CtlGoldenTest::TearDown();
    content.Stop();
  }
  // Lets the files load, the texts decode and the art arrive.
  void Settle() {
    for (int i = 0; i < 3; ++i) {
      content.Finish();
      FrameLayoutPass();
      IFrame::SysDrawFrame(0.016f);
    }
  }
  // The picture of a frame and the margin round it that its skin's art
  // reaches into.
  void ExpectFrame(u32 frame, const char* name) {
    Settle();
    float rect[4], screen[2];
    FrameGetRect(rect, frame);
    FrameGetScreenDims(screen);
    ASSERT_GE(rect[0], MARGIN) << name;
    ASSERT_GE(rect[1], MARGIN) << name;
    ASSERT_GT(rect[2], rect[0]) << name;
    ASSERT_GT(rect[3], rect[1]) << name;
    ASSERT_LE(rect[2] + MARGIN, screen[0]) << name;
    ASSERT_LE(rect[3] + MARGIN, screen[1]) << name;
    const auto Pixel = [&](float v, u32 axis) {
      return u32(v / screen[axis] * float(axis ? HEIGHT : WIDTH));
    };
    const u32 m = u32(MARGIN);
    const u32 left = Pixel(rect[0], 0) - m, bottom = Pixel(rect[1], 1) - m;
    ExpectPicture(name, Pixel(rect[2], 0) + m - left, Pixel(rect[3], 1) + m - bottom, left,
                  bottom);
  }
  Content content;
  SysShellOpenHook m_previousHook = nullptr;
  u32 root = 0;
  u32 game = 0;
  bool ready = false;
};

TEST_F(UiGoldenTest, QuitConfirmation) {
  if (IsSkipped())
    return;
  u32 ask = 1;
  FrameBroadcastMessage(UI_MSG_CONFIRM_QUIT, &ask, nullptr);
  const u32 dialog = FrameGetChild(root, UI_ROOT_CHILD_QUIT);
  ASSERT_TRUE(dialog);
  ExpectFrame(dialog, "ui_quit_confirmation");
}

TEST_F(UiGoldenTest, UrlConfirmationWithItsCheckBox) {
  if (IsSkipped())
    return;
  FrameBroadcastMessage(UI_MSG_LAUNCH_URL, const_cast<char*>("https://wiki.example.org/Gate"),
                        nullptr);
  const u32 dialog = FrameGetChild(root, UI_ROOT_CHILD_URL);
  ASSERT_TRUE(dialog);
  ExpectFrame(dialog, "ui_url_confirmation");
}

TEST_F(UiGoldenTest, ErrorDialogForAServerReply) {
  if (IsSkipped())
    return;
  // A lost connection (code 7) to a request that used a server address.
  UiErrorReply reply;
  reply.code = 7;
  reply.address = u"192.0.2.10:6112";
  const u32 dialog = UiErrorDialogCreateForReply(game, 20, 13, reply);
  ASSERT_TRUE(dialog);
  // The engine message dialog inside it is what shows.
  Settle();
  ExpectFrame(FrameGetChild(dialog, 0), "ui_error_dialog");
}

TEST_F(UiGoldenTest, NetworkWaitDialogAfterThreeSeconds) {
  if (IsSkipped())
    return;
  const u32 dialog = FrameCreate(game, 0, 20, &DlgNetCancelProc, nullptr, nullptr);
  ASSERT_TRUE(dialog);
  FrameRunTimers(2.9f);
  EXPECT_FALSE(FrameIsShown(dialog));
  FrameRunTimers(0.2f);
  EXPECT_TRUE(FrameIsShown(dialog));
  ExpectFrame(dialog, "ui_network_wait");
}

TEST_F(UiGoldenTest, ReconnectDialogTwoSecondsBeforeYes) {
  if (IsSkipped())
    return;
  const std::u16string question = TextEncode(47343);
  UiReconnectParams params = {1, question.c_str()};
  const u32 dialog = FrameCreate(game, 0x20, 9, &UiReconnectProc, &params, nullptr);
  ASSERT_TRUE(dialog);
  FrameTick(1000);
  ExpectFrame(dialog, "ui_reconnect_0002");
}

TEST_F(UiGoldenTest, CaptionButtons) {
  if (IsSkipped())
    return;
  // The UiRoot form puts them in the top right corner: exit rightmost.
  const u32 minimise = FrameGetChild(root, UI_ROOT_CHILD_MINIMIZE);
  const u32 exit = FrameGetChild(root, UI_ROOT_CHILD_EXIT);
  // The device here is a window with borders, which has the system's own
  // buttons: the root hides its caption buttons. Over a full screen or a
  // borderless window it shows them as drawn here.
  Settle();
  EXPECT_FALSE(FrameIsShown(exit));
  for (u32 child : {UI_ROOT_CHILD_EXIT, UI_ROOT_CHILD_RESTORE, UI_ROOT_CHILD_MINIMIZE})
    FrameShow(FrameGetChild(root, child), true);
  Settle();
  float left[4], right[4];
  FrameGetRect(left, minimise);
  FrameGetRect(right, exit);
  EXPECT_LT(left[0], right[0]);
  ExpectPicture("ui_caption_buttons", 76, 26, WIDTH - 76, HEIGHT - 26);
}

// Skill slots drawn into image-list cells with the content's overlay art:
// an empty slot, the same greyed, the placeholder, the placeholder with
// both caller marks; in a small list and in a large one (its own golden:
// the two compress their cells differently, but the large one must not
// come out washed out).
class UiSkillSlotsTest : public UiGoldenTest, public ::testing::WithParamInterface<u32> {};

TEST_P(UiSkillSlotsTest, SkillSlots) {
  if (IsSkipped())
    return;
  UiIconInitSkillOverlays();
  Settle();
  HFrameImageList list = UiIconCreateItemImageList(4, GetParam());
  ASSERT_NE(list, nullptr);
  UiIconAddOverlay(list, 0, 0, 0);
  UiIconAddOverlay(list, 1, 0, UI_ICON_GREYED);
  UiIconAddOverlay(list, 2, 0, UI_ICON_PLACEHOLDER);
  Settle();
  UiIconAddOverlay(list, 3, 0, UI_ICON_PLACEHOLDER | UI_ICON_MARK_A | UI_ICON_MARK_B);
  Handlers()[FRAME_MSG_PAINT_DONE] = [list](const FrameMsgHeader* hdr, void* msg, void*) {
    const auto* paint = static_cast<const FramePaintDoneMsg*>(msg);
    if (paint->invalidLayers & 1)
      for (u32 cell = 0; cell < 4; ++cell) {
        const float rect[4] = {4 + 60.0f * cell, 4, 60 + 60.0f * cell, 60};
        FrameAddImageListContent(hdr->frameId, rect, list, cell, 0, nullptr);
      }
    return std::optional<u32>(0);
  };
  const u32 slots = FrameCreate(desk, 0, 30, &TestProc, nullptr, nullptr);
  Place(slots, 0, 0, 250, 64);
  // A cell's page is drawn once it is ready: the placeholder's file has
  // loaded and the copies into the page have run.
  for (int i = 0; i < 4; ++i)
    Settle();
  ExpectPicture(GetParam() == UI_ICON_SMALL ? "ui_skill_slots" : "ui_skill_slots_large", 248, 64);
  FrameDestroy(slots);
  Handlers().clear();
  HandleClose(list);
  UiIconShutdown();
}

INSTANTIATE_TEST_SUITE_P(Lists, UiSkillSlotsTest, ::testing::Values(UI_ICON_SMALL, 0u),
                         [](const ::testing::TestParamInfo<u32>& info) {
                           return info.param == UI_ICON_SMALL ? "Small" : "Large";
                         });

}  // namespace
