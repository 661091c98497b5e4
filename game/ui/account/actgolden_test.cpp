// Golden pictures of the login dialog, drawn by the real frame system
// through the back end on the headless software device with the content's
// own words (content/texts/en.txt), art (content/art, built by the content
// builder's recipe painter) and forms (content/forms): the dialog as it
// opens and with an account, a hidden password and the remember box
// ticked. QV_GPU_WRITE_GOLDEN=1 rewrites them.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "base/rtl/file.h"
#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctltest_util.h"
#include "engine/frame/framepriv.h"
#include "engine/text/strfile.h"
#include "engine/text/text.h"
#include "engine/text/text_testutil.h"
#include "game/ui/account/actctllogin.h"
#include "game/ui/account/actdlglogin.h"
#include "game/ui/account/acttest_util.h"
#include "game/ui/controls/uictlskin.h"
#include "game/ui/uiapi.h"
#include "game/ui/uigame.h"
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
class LoginGoldenTest : public CtlGoldenTest {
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
    m_install = std::make_unique<CInstallFolder>(-1);
    content.Start();
    if (HasFatalFailure())
      return;
    char16_t forms[FILE_ID_MAX_PATH];
    FileIdToName(FORM_FILE, forms);
    FrameLoadFormFile(forms);
    root = UiCreateRootFrame();
    game = FrameGetChild(root, UI_ROOT_CHILD_GAME);
    // The dialogs' pictures stand on a plain screen, not on the pre-game
    // scene the state frame starts with; the scene's own tests make it.
    if (u32 pregame = FrameGetChild(game, UI_STATE_CHILD_PREGAME))
      FrameDestroy(pregame);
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
    m_install.reset();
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
  std::unique_ptr<CInstallFolder> m_install;
  SysShellOpenHook m_previousHook = nullptr;
  u32 root = 0;
  u32 game = 0;
  bool ready = false;
};

// The login dialog as the login frame opens it: the game dialog skin and
// the title, at the place a test gives it.
u32 OpenLoginDialog(u32 parent) {
  const u32 dialog = FrameCreate(parent, 0, 20, &ActDlgLoginProc, nullptr, u"Login");
  FrameAddClass(dialog, &UiCtlDlgProc, 0);
  FrameSetTitle(dialog, TextEncode(173));
  const float pos[2] = {40, 40};
  const float size[2] = {360, 340};
  FrameSetRect(dialog, pos, size);
  return dialog;
}

void Type(u32 edit, const std::u16string& text) {
  FrameSetFocus(edit);
  for (char16_t c : text) {
    const u32 key[3] = {100, 0, 0};
    const u32 record[3] = {c, 0, 0};
    IFrame::KeyDown(key);
    IFrame::KeyChar(record);
    IFrame::KeyUp(key);
  }
}

TEST_F(LoginGoldenTest, LoginDialogEmpty) {
  if (IsSkipped())
    return;
  const u32 dialog = OpenLoginDialog(game);
  ExpectFrame(dialog, "act_login_empty");
}

TEST_F(LoginGoldenTest, LoginDialogFilled) {
  if (IsSkipped())
    return;
  const u32 dialog = OpenLoginDialog(game);
  Settle();
  const u32 control = FrameGetChild(FrameGetChild(dialog, ACT_DLG_LOGIN_PAGE), 0);
  Type(FrameGetChild(control, ACT_LOGIN_EDIT_ACCOUNT), u"ayla@example.org");
  Type(FrameGetChild(control, ACT_LOGIN_EDIT_PASSWORD), u"secret");
  FrameSendMessage(FrameGetChild(control, ACT_LOGIN_BTN_REMEMBER), CTLBTN_MSG_SET_CHECKED,
                   FrameMsgValue(1), nullptr);
  EXPECT_TRUE(FrameIsEnabled(FrameGetChild(dialog, ACT_DLG_LOGIN_BTN_LOGIN)));
  ExpectFrame(dialog, "act_login_filled");
}

}  // namespace
