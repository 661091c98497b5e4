// Golden pictures of the character selection: the screen with two
// characters, the carousel and the info card, and the delete and rename
// dialogs, drawn by the real frame system through the back end on the
// headless software device with the content's own words
// (content/texts/en.txt), art (content/art, painted by the content
// builder's recipe painter) and forms (content/forms, written by the form
// writer). QV_GPU_WRITE_GOLDEN=1 rewrites them.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "base/rtl/bytes.h"
#include "base/rtl/file.h"
#include "engine/controls/ctledit.h"
#include "engine/controls/ctltest_util.h"
#include "engine/text/strfile.h"
#include "engine/text/text.h"
#include "engine/text/text_testutil.h"
#include "game/char/charcli.h"
#include "game/ui/char/uichselect.h"
#include "game/ui/char/uichsummary.h"
#include "game/ui/controls/uictlskin.h"
#include "game/ui/uinamecreator.h"
#include "game/ui/uigame.h"
#include "game/ui/uiroot.h"
#include "net/cli/netcli.h"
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
class UiChGoldenTest : public CtlGoldenTest {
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
      // The interface's art from its recipes and the cards' corner mesh, as
      // the content builder writes them (built once for all the tests).
      static std::map<u32, std::vector<u8>> s_art;
      if (s_art.empty()) {
        for (const ContentLine& line : ContentSplitLines(ReadContent("content.txt"))) {
          if (line.words.size() < 3 || (line.words[0] != "art" && line.words[0] != "mesh"))
            continue;
          std::vector<u8>& bytes = s_art[u32(std::stoul(line.words[1]))];
          if (line.words[0] == "mesh")
            ASSERT_TRUE(ContentBuildMesh(ReadContent(line.words[2]), line.words[2], &bytes, &error))
                << error;
          else
            ASSERT_TRUE(
                ContentBuildArt(ReadContent(line.words[2]), line.words[2], &bytes, &error))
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


// Two characters: Al (chapter 1, level 20, map 0) and Bea (PvP, level 3).
struct Character {
  std::u16string name;
  UiChSummary summary;
};
std::vector<Character>& Characters() {
  static std::vector<Character> s_characters;
  return s_characters;
}

void RecordOf(const Character& c, u8* bytes) {
  std::memset(bytes, 0, NET_CHARACTER_RECORD_BYTES);
  std::vector<u8> summary;
  UiChSummaryEncode(c.summary, &summary);
  const u32 count = u32(std::min<size_t>(summary.size(), UI_CH_SUMMARY_MAX_BYTES));
  BytePut32(bytes + 4, count);
  for (size_t i = 0; i < c.name.size() && i < UI_CHAR_NAME_CHARS; ++i)
    BytePut16(bytes + 24 + 2 * i, c.name[i]);
  std::memcpy(bytes + 64, summary.data(), count);
}

class UiChGoldenScreenTest : public UiChGoldenTest {
 protected:
  void SetUp() override {
    UiChGoldenTest::SetUp();
    if (IsSkipped() || HasFatalFailure())
      return;
    Characters().clear();
    for (const char16_t* name : {u"Al Dorne", u"Bea Torr"}) {
      Character c;
      c.name = name;
      UiChSummaryInit(&c.summary);
      c.summary.mapId = 0;
      c.summary.level = c.name[0] == u'A' ? 20 : 3;
      c.summary.pvp = c.name[0] == u'B' ? 1 : 0;
      // Professions 1 and 2 (and Al's second profession 2).
      c.summary.appearance = CharCliAppearancePack(CHAR_LOOK_PROFESSION, c.name[0] == u'A' ? 1 : 2);
      c.summary.secondaryProfession = c.name[0] == u'A' ? 2 : 0;
      Characters().push_back(c);
    }
    UiCharSelectSetAccountAccess(
        {[](u32 index, u8* bytes) {
           if (index >= Characters().size()) {
             std::memset(bytes, 0, NET_CHARACTER_RECORD_BYTES);
             return false;
           }
           RecordOf(Characters()[index], bytes);
           return true;
         },
         [](const char16_t* name, u8* bytes) {
           for (const Character& c : Characters())
             if (!name || c.name == name) {
               RecordOf(c, bytes);
               return true;
             }
           std::memset(bytes, 0, NET_CHARACTER_RECORD_BYTES);
           return false;
         },
         [] { return 3u; }});
    UiCharSelectSetPrefAccess({[] { return 1u; }, [](u32) {}, [] { return u""; },
                               [](const char16_t*) {}});
    UiNameCreatorSetTerritoryProc([] { return s32(0); });
  }
  void TearDown() override {
    UiCharSelectSetAccountAccess({});
    UiCharSelectSetPrefAccess({});
    UiNameCreatorSetTerritoryProc(nullptr);
    UiChGoldenTest::TearDown();
  }
  static void Type(u32 edit, const char16_t* text) {
    CtlEditSetText(edit, text);
    FrameNotify(edit, CTL_EDIT_NOTIFY_CHANGED, 0, 0);
  }
};

TEST_F(UiChGoldenScreenTest, SelectionWithTwoCharactersAndTheInfoCard) {
  if (IsSkipped())
    return;
  const u32 screen = UiCharSelectCreate(game, 30);
  ASSERT_TRUE(screen);
  // The fade-in of the screen and the cards runs its course.
  Settle();
  for (int i = 0; i < 30; ++i)
    IFrame::SysDrawFrame(0.1f);
  ASSERT_TRUE(FrameGetChild(screen, UI_CHAR_SELECT_INFO));
  ExpectPicture("uichselect_screen", WIDTH, HEIGHT);
}

TEST_F(UiChGoldenScreenTest, DeleteDialogWithTheNameTyped) {
  if (IsSkipped())
    return;
  char16_t name[] = u"Al Dorne";
  const u32 dialog = FrameCreate(game, 48, 15, &UiChDeleteProc, name, nullptr);
  ASSERT_TRUE(dialog);
  FrameAddClass(dialog, &UiCtlDlgProc, 0);
  Type(FrameGetChild(dialog, 1), u"al  dorne");
  ExpectFrame(dialog, "uichselect_delete");
}

TEST_F(UiChGoldenScreenTest, RenameDialogWithBothNamesTyped) {
  if (IsSkipped())
    return;
  char16_t name[] = u"Al Dorne";
  const u32 dialog = FrameCreate(game, 48, 19, &UiChRenameProc, name, nullptr);
  ASSERT_TRUE(dialog);
  FrameAddClass(dialog, &UiCtlDlgProc, 0);
  Type(FrameGetChild(dialog, 4), u"Al Dorne");
  Type(FrameGetChild(FrameGetChild(dialog, 5), NAME_CREATOR_CHILD_EDIT), u"Tova Renn");
  ExpectFrame(dialog, "uichselect_rename");
}

}  // namespace
