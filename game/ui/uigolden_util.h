// The golden fixture of the interface's windows: the content's English
// string files (content/texts/en.txt), its art (content/art, painted by the
// content builder's recipe painter), its form file (content/forms, written
// by the form writer) and its whole texts (kind "text", as UTF-16 with a
// byte-order mark) in the test's own disk and archive, the real root frame
// over the whole screen, and pictures of a frame with the margin its skin's
// art reaches into. Test programs define QV_CONTENT_DIR and link
// content_build and formwrite.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "base/rtl/file.h"
#include "base/rtl/str.h"
#include "engine/controls/ctltest_util.h"
#include "engine/event/event.h"
#include "engine/frame/framepriv.h"
#include "engine/frame/frametext.h"
#include "engine/text/strfile.h"
#include "engine/text/text.h"
#include "engine/text/text_testutil.h"
#include "game/download/download.h"
#include "game/ui/account/acttest_util.h"
#include "game/ui/controls/uictlskin.h"
#include "game/ui/uiapi.h"
#include "game/ui/uigame.h"
#include "game/ui/uiroot.h"
#include "platform/sys/shell.h"
#include "tools/content/contentsrc.h"
#include "tools/formwrite/formwrite.h"

namespace uigolden {

using namespace ctltest;

constexpr u32 STRINGS_PER_FILE = 1024;
constexpr u32 STRING_FILES = 99;
constexpr u32 FORM_FILE = 96337;
constexpr float MARGIN = 14;

inline std::string ReadContent(const std::string& relative) {
  std::ifstream in(std::string(QV_CONTENT_DIR) + "/" + relative, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

inline std::map<u32, u32>& Flags() {
  static std::map<u32, u32> s_flags;
  return s_flags;
}

// The content's English string files, art and form file in the test's own
// disk and archive, and the real root frame over the whole screen.
class UiGoldenTest : public CtlGoldenTest {
 protected:
  struct Content : TextTest::CTextTest {
    using TextTest::CTextTest::Decode;
    // The test's disk, where what the program writes lands.
    ExeIoTest::CTestIo& Io() { return m_io; }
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
      // The interface's art from its recipes and the cards' corner mesh, as
      // the content builder writes them (built once for all the tests).
      static std::map<u32, std::vector<u8>> s_art;
      if (s_art.empty()) {
        for (const ContentLine& line : ContentSplitLines(ReadContent("content.txt"))) {
          if (line.words.size() < 3 || (line.words[0] != "art" && line.words[0] != "mesh"))
            continue;
          std::vector<u8>& bytes = s_art[u32(std::stoul(line.words[1]))];
          const std::string source = ReadContent(line.words[2]);
          const bool built = line.words[0] == "mesh"
                                 ? ContentBuildMesh(source, line.words[2], &bytes, &error)
                                 : ContentBuildArt(source, line.words[2], &bytes, &error);
          ASSERT_TRUE(built) << error;
        }
      }
      for (const auto& [fileId, bytes] : s_art)
        Store(fileId, bytes);
      // Whole texts as the content builder writes them.
      for (const ContentLine& line : ContentSplitLines(ReadContent("content.txt"))) {
        if (line.words.size() < 3 || line.words[0] != "text")
          continue;
        const std::string source = ReadContent(line.words[2]);
        std::u16string wide(source.size() + 1, u'\0');
        wide.resize(StrFromUtf8(wide.data(), source.c_str(), unsigned(wide.size())));
        std::vector<u8> bytes = {0xFF, 0xFE};
        for (char16_t c : wide) {
          bytes.push_back(u8(c));
          bytes.push_back(u8(c >> 8));
        }
        Store(u32(std::stoul(line.words[1])), bytes);
      }
      std::vector<FormWriteForm> forms;
      std::vector<u8> formFile;
      ASSERT_TRUE(FormWriteParse(ReadContent("forms/ui.forms"), "ui.forms", &forms, &error))
          << error;
      ASSERT_TRUE(FormWriteBuild(forms, "ui.forms", &formFile, &error)) << error;
      Store(FORM_FILE, formFile);
    }
    // Another language's string files, from its source in content/texts.
    void AddLanguage(u32 language, const std::string& relative) {
      TextStrFileStrings strings;
      std::string error;
      ASSERT_TRUE(TextStrFileParseSource(ReadContent(relative), &strings, &error)) << error;
      std::vector<std::u16string>& names = extraNames[language];
      std::vector<const char16_t*>& pointers = extraPointers[language];
      names.resize(STRING_FILES);
      pointers.resize(STRING_FILES);
      for (u32 slot = 0; slot < STRING_FILES; ++slot) {
        names[slot] = u"/str/" + std::u16string(1, char16_t(u'a' + language)) + u"/" +
                      std::u16string(1, char16_t(u'0' + slot / 10)) +
                      std::u16string(1, char16_t(u'0' + slot % 10));
        pointers[slot] = names[slot].c_str();
        m_io.m_disk[names[slot]] =
            TextStrFileBuild(strings, slot * STRINGS_PER_FILE, STRINGS_PER_FILE);
      }
      TextSetLanguageFiles(language, STRING_FILES, pointers.data());
    }
    // A model of the content (content/models/<name>) as the content builder
    // writes it, with the pictures it carries.
    void StoreModel(u32 fileId, const std::string& name) {
      std::string error;
      std::vector<u8> bytes;
      std::vector<u32> textures;
      const auto read = [](const std::string& path, std::string* text) {
        *text = ReadContent("models/" + path);
        return !text->empty();
      };
      ASSERT_TRUE(ContentBuildModel(ReadContent("models/" + name), name, &bytes, &textures, &error,
                                    read))
          << error;
      Store(fileId, bytes);
    }
    std::map<u32, std::vector<std::u16string>> extraNames;
    std::map<u32, std::vector<const char16_t*>> extraPointers;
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
      // The fonts hold their glyph files open in this test's archive, which
      // ends with the test: a font left for the next test would close its
      // file there.
      FrameFontFlush();
      Settle();
      UiRootSetPrefAccess({nullptr, nullptr});
      UiCtlSetPrefFlagProc(nullptr);
      SysSetShellOpenHook(m_previousHook);
    }
    CtlGoldenTest::TearDown();
    content.Stop();
    // The state frame's pre-game screen asked for its music from a file
    // client that never ran; the download layer ends as the program ends
    // it, so nothing of the request outlives the test.
    DownloadShutdown();
  }
  // Lets the files load, the texts decode and the art arrive.
  void Settle() {
    for (int i = 0; i < 3; ++i) {
      content.Finish();
      FrameLayoutPass();
      IFrame::SysDrawFrame(0.016f);
    }
  }
  // The pointer moved to the middle of `rect` (screen units) as the mouse
  // moves it.
  static void PointAt(const float rect[4]) {
    float screen[2];
    FrameGetScreenDims(screen);
    const float at[2] = {(rect[0] + rect[2]) / 2 / screen[0], (rect[1] + rect[3]) / 2 / screen[1]};
    u32 move[6] = {};
    std::memcpy(&move[2], &at[0], 4);
    std::memcpy(&move[3], &at[1], 4);
    IFrame::MouseDispatch(EVENT_MOUSE_MOVE, move);
  }
  // The tooltip of `owner` as the pointer resting on it shows it (0 when
  // it has none): made twice, as the first one decodes its texts and the
  // next measures them.
  u32 ShowTooltip(u32 owner) {
    FrameSetActiveTooltipFrame(owner);
    Settle();
    FrameSetActiveTooltipFrame(0);
    FrameSetActiveTooltipFrame(owner);
    Settle();
    return FrameGetChild(0, FRAME_CHILD_TOOLTIP);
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
      return u32(v / screen[axis] * float(axis ? m_height : m_width));
    };
    const u32 m = u32(MARGIN);
    const u32 left = Pixel(rect[0], 0) - m, bottom = Pixel(rect[1], 1) - m;
    ExpectPicture(name, Pixel(rect[2], 0) + m - left, Pixel(rect[3], 1) + m - bottom, left,
                  bottom);
  }
  // The state frame starts with the login frame, whose login dialog asks
  // for the install's territory.
  CInstallFolder install{-1};
  Content content;
  SysShellOpenHook m_previousHook = nullptr;
  u32 root = 0;
  u32 game = 0;
  bool ready = false;
};

}  // namespace uigolden
