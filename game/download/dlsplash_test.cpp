// The start-up update flow: the update dialog's screens as golden pictures,
// and the whole flow against the qvserver program over loopback, from an
// empty data archive to the full install set (checked with qvarc verify)
// to a downloaded program handed to the patch step, and to a disk that
// fills up on the way.
#include "game/download/dlsplash.h"

#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/os/win32/osdialog.h"
#include "base/os/win32/osdialog_testutil.h"
#include "base/os/win32/osinstance.h"
#include "base/os/win32/ospatch.h"
#include "base/rtl/crc.h"
#include "base/rtl/propctx.h"
#include "game/const/constemb.h"
#include "game/download/dlarchive.h"
#include "game/download/dlsplash_internal.h"
#include "game/download/dndlg.h"
#include "game/download/dnpicture.h"
#include "game/download/download.h"
#include "net/filecli/fcapi_testutil.h"
#include "net/filecli/fcclient_testutil.h"
#include "platform/sys/clock.h"
#include "platform/sys/process.h"
#include "platform/window/window.h"
#include "tools/testing/qvtest.h"

namespace dlsplash_test {

namespace {

using namespace FcClientTest;

// The dialog's last frame against its golden picture in testdata/.
void ExpectGolden(CDnDlg* dlg, const std::string& name) {
  OsDialogExpectGolden(OsWindowGetHandle(dlg), QV_TESTDATA_DIR, name);
}

std::u16string Wide(const std::string& text) {
  return std::u16string(text.begin(), text.end());
}

// The update dialog driven step by step with file-client states.
class UpdateDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(WinInitialize(WIN_BACKEND_HEADLESS));
    OsWindowSetLocaleForTest(1, 0);
    SysClockSimulate(1000);
    FileCliInitialize(&m_servers, &m_writer);
  }
  void TearDown() override {
    delete m_dlg;
    DownloadShutdown();
    SysClockUseReal();
    OsWindowSetLocaleForTest(-1, -1);
    WinShutdown();
  }
  fctest::FakeServers m_servers;
  fctest::FakeWriter m_writer;
  CDnDlg* m_dlg = nullptr;
};

TEST_F(UpdateDialog, ScreensAndTheFailurePanel) {
  m_dlg = DownloadNewFlowDialog(false);
  const FileCliProgress none{};
  ASSERT_TRUE(DownloadFlowDialogStep(m_dlg, FILECLI_STATE_CONNECTING, none));
  ExpectGolden(m_dlg, "update_connecting");

  // A connection failure adds the panel on top; its OK ends the flow.
  ASSERT_TRUE(DownloadFlowDialogStep(m_dlg, FILECLI_STATE_CONNECT_FAILURE, none));
  OsWindowInvalidate(m_dlg);
  ExpectGolden(m_dlg, "update_failure");
  m_dlg->Input(OsMsg{OS_MSG_KEY_DOWN, 0, 0, KEY_ENTER, 0, nullptr});
  m_dlg->Input(OsMsg{OS_MSG_KEY_UP, 0, 0, KEY_ENTER, 0, nullptr});
  EXPECT_FALSE(DownloadFlowDialogStep(m_dlg, FILECLI_STATE_CONNECT_FAILURE, none));
}

// On a system with code page 950 and a Traditional Chinese user language
// the screens show the main picture's variant, which fills the window;
// any other pairing keeps the usual picture.
TEST_F(UpdateDialog, TraditionalChineseMainPicture) {
  struct Case {
    int codePageKind, language;
    bool traditional;
  } cases[] = {{3, 6, true}, {3, 7, false}, {1, 6, false}, {4, 6, false}, {0, 0, false}};
  for (const Case& c : cases)
    EXPECT_EQ(DnPictureIsTraditional(c.codePageKind, c.language), c.traditional)
        << c.codePageKind << ", " << c.language;

  OsWindowSetLocaleForTest(3, 6);
  m_dlg = DownloadNewFlowDialog(false);
  ASSERT_TRUE(DownloadFlowDialogStep(m_dlg, FILECLI_STATE_CONNECTING, FileCliProgress{}));
  ExpectGolden(m_dlg, "update_connecting_tc");
}

// The connecting bar grows ever more slowly and never reports full.
TEST(ConnectingBar, GrowsEverMoreSlowly) {
  u32 previous = 0, previousStep = ~0u;
  for (u32 elapsed : {0u, 1u, 100u, 1000u, 2000u, 4000u, 8000u, 16000u}) {
    const u32 value = DownloadConnectingBar(elapsed);
    EXPECT_GE(value, previous) << elapsed;
    EXPECT_LT(value, 4096u) << elapsed;
    previous = value;
  }
  // Equal stretches of time add less and less.
  for (u32 start : {2000u, 4000u, 6000u}) {
    const u32 step = DownloadConnectingBar(start + 2000) - DownloadConnectingBar(start);
    EXPECT_LE(step, previousStep) << start;
    previousStep = step;
  }
  // A very long attempt keeps the bar where ten minutes took it.
  for (u32 elapsed : {1048576u, 3600000u})
    EXPECT_EQ(DownloadConnectingBar(elapsed), DownloadConnectingBar(600000u)) << elapsed;
}

// Start-up and shutdown run in the default context of the program's main
// thread; the flow and the per-frame pump in the interactive context of
// the game's events. A call from the wrong one is a contract breach.
TEST(DownloadContexts, EachCallChecksItsContext) {
  PropContext* interactive = PropContextCreate(PROP_FLAG_INTERACTIVE);
  PropContext* background = PropContextCreate(0);
  struct Case {
    const char* what;
    PropContext* context;
    void (*call)();
    const char* expected;
  } cases[] = {
      {"start-up inside a context", interactive, [] { DownloadStartup(); }, "PropIsDefault()"},
      {"shutdown inside a context", interactive, [] { DownloadShutdown(); }, "PropIsDefault()"},
      {"flow in the default context", nullptr,
       [] { DownloadRunSplash(false, false, false, 0, false); }, "!PropIsDefault()"},
      {"flow in a background context", background,
       [] { DownloadRunSplash(false, false, false, 0, false); }, "PropIsInteractive()"},
      {"pump in a background context", background, [] { DownloadUpdate(); },
       "PropIsInteractive()"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PropContextSet(c.context);
    EXPECT_ASSERT(c.call(), c.expected);
    PropContextSet(nullptr);
  }
  PropContextDestroy(background);
  PropContextDestroy(interactive);
}

// ---- The whole flow against qvserver ------------------------------------------

class SplashFlow : public FileClient {
 protected:
  void SetUp() override {
    FileClient::SetUp();
    ASSERT_TRUE(WinInitialize(WIN_BACKEND_HEADLESS));
    OsWindowSetLocaleForTest(1, 0);
    DownloadArchiveSetFolderForTest(Wide(m_dir).c_str());
    DownloadSetFileHost(u"127.0.0.1");
    DownloadSetInstallFolderForTest(Wide(m_dir).c_str());
    OsPatchSetProgramFile(Wide(Path("Qv")).c_str());
    s_launches.clear();
    SysSetSpawnHook(RecordLaunch);
  }
  void TearDown() override {
    if (!m_shutDown)
      DownloadShutdown();
    if (m_startContext)
      PropContextDestroy(m_startContext);
    SysSetSpawnHook(nullptr);
    // The ends of the process: the start's single-instance lock and the
    // patch lock go with it. (The test program's runtime folder is its own.)
    OsSingleInstanceRelease();
    OsPatchForgetLock();
    OsPatchSetProgramFile(nullptr);
    DownloadSetFileHost(u"");
    DownloadSetInstallFolderForTest(u"");
    DownloadArchiveSetFolderForTest(nullptr);
    OsWindowSetLocaleForTest(-1, -1);
    WinShutdown();
    FileClient::TearDown();
  }
  // The flow as the start event runs it: in the interactive context the
  // program's start creates, which outlives the flow until shutdown.
  bool RunSplash(bool installMode, bool imageMode, bool discFirst) {
    if (!m_startContext)
      m_startContext = PropContextCreate(PROP_FLAG_INTERACTIVE);
    PropContextSet(m_startContext);
    const bool ok = DownloadRunSplash(installMode, imageMode, discFirst, 0, false);
    PropContextSet(nullptr);
    return ok;
  }
  static bool RecordLaunch(const std::string& path, const std::vector<std::string>&) {
    s_launches.push_back(path);
    return true;
  }
  // The full install set: manifest 0's base ids (the dependency table among
  // them) and the program, each with a file version of its own. The sizes
  // cycle through eight steps: the content's manifest names hundreds of
  // files, and sizes growing with the index would make tens of megabytes to
  // pack and serve.
  static std::vector<ContentFile> InstallSet(u32 programFileId) {
    u32 count = 0;
    const u32* manifest = ConstManifestGetFiles(0, &count);
    std::vector<u32> ids(manifest, manifest + count);
    if (std::find(ids.begin(), ids.end(), FILECLI_BASE_ID_PROGRAM) == ids.end())
      ids.push_back(FILECLI_BASE_ID_PROGRAM);
    std::vector<ContentFile> files;
    Bytes table(4);  // the table starts with a word of its own
    for (u32 k = 0; k < ids.size(); ++k) {
      const u32 baseId = ids[k];
      if (baseId == FILECLI_BASE_ID_DEPENDENCIES)
        continue;
      const u32 fileId = baseId == FILECLI_BASE_ID_PROGRAM ? programFileId : 0x40000 + baseId;
      files.push_back({fileId, baseId, Generated(k, 3000 + 977 * (k % 8))});
      for (u32 w : {fileId, baseId, 0u}) {
        u8 b[4];
        BytePut32(b, w);
        table.insert(table.end(), b, b + 4);
      }
    }
    files.push_back({DEP_FILE, FILECLI_BASE_ID_DEPENDENCIES, table});
    return files;
  }
  std::string ServerSettings(u32 programFileId) const {
    return "FileArchive = " + Path("content.dat") +
           "\nFileProgramId = " + std::to_string(programFileId) +
           "\nFileDependencyId = " + std::to_string(DEP_FILE) + "\n";
  }
  // Closes the data archive and runs qvarc verify on it.
  int ShutdownAndVerify() {
    DownloadShutdown();
    m_shutDown = true;
    return VerifyClosedArchive();
  }
  static inline std::vector<std::string> s_launches;
  bool m_shutDown = false;
  PropContext* m_startContext = nullptr;
};

TEST_F(SplashFlow, EmptyArchiveIsBroughtUpToDate) {
  const std::vector<ContentFile> files = InstallSet(ConstGetProgramFileId());
  WriteContentArchive(Path("content.dat"), files, {});
  CQvServerProcess server(ServerSettings(ConstGetProgramFileId()));
  ASSERT_TRUE(server.Start());

  // A watched file's named version is handed on as it arrives.
  static std::vector<std::pair<u32, u32>> s_named;
  s_named.clear();
  const ContentFile& watched = files[files.size() / 2];
  DownloadWatchFile(watched.fileId, [](u32 bytes, u32 crc) { s_named.push_back({bytes, crc}); });

  ASSERT_TRUE(DownloadStartup());
  EXPECT_TRUE(RunSplash(false, false, false));
  DownloadWatchFile(watched.fileId, nullptr);
  EXPECT_EQ(DownloadGetStepForTest(), u32(DOWNLOAD_STEP_DONE));
  EXPECT_TRUE(DownloadCompleted()) << "an archive brought up to date is a success";
  ASSERT_EQ(s_named.size(), 1u);
  EXPECT_EQ(s_named[0].first, watched.data.size());
  EXPECT_EQ(s_named[0].second,
            Crc32FileVersion(watched.data.data(), watched.data.size(), watched.fileId));
  EXPECT_TRUE(s_launches.empty()) << "the current build starts no patch";
  // The dialog stays on screen, drawn in its final state, until closed.
  ASSERT_NE(DownloadGetSplashDialogForTest(), nullptr);
  ExpectGolden(DownloadGetSplashDialogForTest(), "update_done");
  // Every file of manifest 0; the program is asked for by the self-update
  // alone.
  for (const ContentFile& f : files) {
    if (f.baseId != FILECLI_BASE_ID_DEPENDENCIES && f.baseId != FILECLI_BASE_ID_PROGRAM) {
      EXPECT_TRUE(FcArchiveIsPresent(DownloadArchiveGetHandle(), f.fileId, f.baseId)) << f.fileId;
    }
  }
  DownloadCloseSplash();
  EXPECT_EQ(ShutdownAndVerify(), QVARC_OK);
}

// A newer program on the servers is downloaded and handed to the patch
// step, which writes it beside the program and starts it (recorded here,
// never run); the flow then ends the program.
TEST_F(SplashFlow, NewProgramGoesToThePatchStep) {
  const u32 newProgram = ConstGetProgramFileId() + 1;
  const std::vector<ContentFile> files = InstallSet(newProgram);
  WriteContentArchive(Path("content.dat"), files, {});
  CQvServerProcess server(ServerSettings(newProgram));
  ASSERT_TRUE(server.Start());

  ASSERT_TRUE(DownloadStartup());
  EXPECT_FALSE(RunSplash(false, false, false));
  EXPECT_EQ(DownloadGetStepForTest(), u32(DOWNLOAD_STEP_PROGRAM_READY));
  EXPECT_TRUE(DownloadCompleted()) << "handing over to the patch step is no failure";
  ASSERT_EQ(s_launches.size(), 1u);
  EXPECT_EQ(s_launches[0], Path("Qv.tmp"));
  std::ifstream written(Path("Qv.tmp"), std::ios::binary);
  const Bytes data((std::istreambuf_iterator<char>(written)), std::istreambuf_iterator<char>());
  for (const ContentFile& f : files) {
    if (f.fileId == newProgram) {
      EXPECT_EQ(data, f.data);
    }
  }
  u32 bytes = 0, crc = 0;
  ASSERT_TRUE(DownloadGetReceivedVersion(newProgram, &bytes, &crc));
  EXPECT_EQ(crc, Crc32FileVersion(data.data(), data.size(), newProgram));
  EXPECT_EQ(ShutdownAndVerify(), QVARC_OK);
}

// The disk fills up during the update (the process's file-size limit stands
// in for a small full file system: writes past it fail as they would with
// no space left). The flow stops fetching, tells the player in the error
// dialog that the disk is full or failing, and ends unsuccessful; what was
// stored stays, in an archive that still verifies.
TEST_F(SplashFlow, FullDiskEndsTheUpdateAndSaysWhy) {
  const std::vector<ContentFile> files = InstallSet(ConstGetProgramFileId());
  WriteContentArchive(Path("content.dat"), files, {});
  CQvServerProcess server(ServerSettings(ConstGetProgramFileId()));
  ASSERT_TRUE(server.Start());
  ASSERT_TRUE(DownloadStartup());

  static std::vector<std::string> s_errors;
  s_errors.clear();
  // The player reads the error dialog and presses its OK.
  DnDlgSetPumpHookForTest([](CDnDlg* dlg) {
    for (const CDnCtl* control : dlg->Controls()) {
      const std::string text(control->m_data.begin(), control->m_data.end());
      if (text.find("Unable To Save Files") != std::string::npos) {
        s_errors.push_back(text.c_str());
        dlg->Command(1);
        return;
      }
    }
  });
  rlimit before{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
  const auto previousSignal = std::signal(SIGXFSZ, SIG_IGN);
  rlimit full = before;
  full.rlim_cur = std::filesystem::file_size(Path("Qv.dat")) + 96 * 1024;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &full), 0);
  const bool ok = RunSplash(false, false, false);
  setrlimit(RLIMIT_FSIZE, &before);
  std::signal(SIGXFSZ, previousSignal);
  DnDlgSetPumpHookForTest(nullptr);

  EXPECT_FALSE(ok);
  EXPECT_FALSE(DownloadCompleted()) << "an update the disk refused is no success";
  EXPECT_EQ(DownloadGetStepForTest(), u32(DOWNLOAD_STEP_FAILED));
  ASSERT_EQ(s_errors.size(), 1u) << "the player is told once why the update stopped";
  EXPECT_NE(s_errors[0].find("the disk is full or failing"), std::string::npos) << s_errors[0];
  u32 stored = 0;
  for (const ContentFile& f : files)
    stored += FcArchiveIsPresent(DownloadArchiveGetHandle(), f.fileId, f.baseId);
  EXPECT_GT(stored, 0u) << "what was stored before the disk filled up is kept";
  EXPECT_LT(stored, files.size());
  EXPECT_EQ(ShutdownAndVerify(), QVARC_OK);
}

}  // namespace

}  // namespace dlsplash_test
