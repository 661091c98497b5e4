#include "game/download/dlsplash.h"

#include <map>
#include <mutex>
#include <vector>

#include "base/os/errdump/ederror.h"
#include "base/os/exe/io.h"
#include "base/os/install/folder.h"
#include "base/os/install/install.h"
#include "base/os/ospath.h"
#include "base/os/win32/osinstance.h"
#include "base/os/win32/ospatch.h"
#include "base/rtl/crc.h"
#include "base/rtl/exe/exefile.h"
#include "base/rtl/file.h"
#include "base/rtl/log.h"
#include "base/rtl/path.h"
#include "base/rtl/propctx.h"
#include "base/rtl/str.h"
#include "base/rtl/time.h"
#include "game/const/constemb.h"
#include "game/download/dlarchive.h"
#include "game/download/dldialog.h"
#include "game/download/dldisc.h"
#include "game/download/dlsplash_internal.h"
#include "game/download/dndlg.h"
#include "game/download/dnpicture.h"
#include "game/download/download.h"
#include "net/filecli/fcapi.h"
#include "net/filecli/fcsocket.h"
#include "net/filecli/fcsrv.h"
#include "net/filecli/fcwriter.h"

namespace {

constexpr unsigned FOLDER_CHARS = 260;
constexpr u32 MANIFEST_FULL = 0;
constexpr u32 PROGRESS_TEXT_MS = 200;

// Embedded texts.
constexpr u32 TEXT_CANNOT_CONNECT = 8;
constexpr u32 TEXT_CANNOT_INSTALL = 9;
constexpr u32 TEXT_ALREADY_RUNNING = 11;
constexpr u32 TEXT_CHANGE = 12;
constexpr u32 TEXT_CONNECTING = 14;
constexpr u32 TEXT_CONNECTING_DOTS = 15;
constexpr u32 TEXT_DOWNLOADING_DOTS = 16;
constexpr u32 TEXT_DOWNLOADING_MB = 17;
constexpr u32 TEXT_DOWNLOADING_KB = 18;
constexpr u32 TEXT_DECOMPRESSING = 19;
constexpr u32 TEXT_LOADING = 20;
constexpr u32 TEXT_FAILED = 21;
constexpr u32 TEXT_FILE_REMAINING = 22;
constexpr u32 TEXT_FILES_REMAINING = 23;
constexpr u32 TEXT_DISK_FAILED = 61;

// --- The file client's parts ------------------------------------------------

// The files whose named versions are handed on as they arrive.
std::mutex s_watchMutex;
std::map<u32, DownloadReceivedProc> s_watches;

// The archive writer, remembering the size and CRC each download named.
class CRecordingWriter : public CFcArchiveWriterRelay {
 public:
  explicit CRecordingWriter(HArchive archive) : CFcArchiveWriterRelay(archive) {}
  void OnFileReceived(u32 fileId, u32 deltaBase, u32 crc, u32 size,
                      std::vector<u8>&& data) override {
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_versions[fileId] = {size, crc};
    }
    // Handed on before the file can be stored: a run that ends in between
    // leaves a version recorded for a file that is fetched again, never a
    // stored file without its version.
    DownloadReceivedProc proc = nullptr;
    {
      std::lock_guard<std::mutex> lock(s_watchMutex);
      const auto watched = s_watches.find(fileId);
      if (watched != s_watches.end())
        proc = watched->second;
    }
    if (proc)
      proc(size, crc);
    CFcArchiveWriterRelay::OnFileReceived(fileId, deltaBase, crc, size, std::move(data));
  }
  bool GetVersion(u32 fileId, u32* bytes, u32* crc) {
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto found = m_versions.find(fileId);
    if (found == m_versions.end())
      return false;
    *bytes = found->second.first;
    *crc = found->second.second;
    return true;
  }

 private:
  std::mutex m_mutex;
  std::map<u32, std::pair<u32, u32>> m_versions;
};

struct Client {
  CFcSocketTransport* transport = nullptr;
  CFcServerTable* table = nullptr;
  CFcBackgroundWriter<CRecordingWriter>* writer = nullptr;
};
Client s_client;
std::u16string s_fileHost;
std::u16string s_installFolderForTest;
bool s_startupReference = false;

// --- The flow's dialogs -------------------------------------------------------

class CFlowDialog : public CDnDlg {
 public:
  CFlowDialog() : CDnDlg(DN_SCREEN_TITLE, DN_SCREEN_WIDTH, DN_SCREEN_HEIGHT, true) {
    DownloadTrackStart(false, false);
  }
  ~CFlowDialog() override { DownloadTrackEnd(); }
  // False ends the flow.
  virtual bool Step(u32 state, const FileCliProgress& progress) = 0;
  virtual bool WantsUpdate() const = 0;
  virtual void ShowInstallFailed() {}
};

struct FlowState {
  bool installMode = false;
  CFlowDialog* dlg = nullptr;
  char16_t installFolder[FOLDER_CHARS] = {};
  u32 step = DOWNLOAD_STEP_PROGRAM_ID;
  u32 pending = 0;
  s32 lastState = -1;
};
FlowState s_flow;
// Whether the last start-up or update flow did its job (see
// DownloadCompleted).
bool s_completed = false;

CDnCtl* TextCtl(u32 id, const DnRect& rect, u32 colour, u32 style, u32 text) {
  return DnCtlText(id, rect, colour, style, ConstTextEmbGetFormat(text));
}

class CUpdateDialog final : public CFlowDialog {
 public:
  CUpdateDialog() { m_lastUpdate = TimeGetMs() - PROGRESS_TEXT_MS; }
  bool Step(u32 state, const FileCliProgress& progress) override {
    if (m_screen == 0) {
      ClearControls();
      AddControls({DnCtlBackground({0, 0, 512, 360}), DnCtlMainPicture(),
                   TextCtl(3, {28, 234, 484, 254}, 0xFFE0E0E0u, DNTEXT_BOLD, TEXT_CONNECTING),
                   DnCtlText(4, {28, 234, 484, 254}, 0xFFE0E0E0u, DNTEXT_BOLD | DNTEXT_RIGHT, ""),
                   DnCtlPercentBar(2, {28, 254, 484, 278}, 0xFF464646u, 0xFFE0E0E0u, 0)});
      OsWindowInvalidate(this);
      m_screen = 1;
    }
    if (m_screen == 1) {
      UpdateTexts(state, progress);
      if (state >= FILECLI_STATE_CONNECT_FAILURE) {
        ASSERTMSG(state == FILECLI_STATE_CONNECT_FAILURE, "state == FILECLI_STATE_CONNECT_FAILURE");
        AddControls({DnCtlFill(0, {20, 180, 492, 340}, 0xC0C02040u),
                     DnCtlFrame(0, {20, 180, 492, 340}, 0xFFC02040u),
                     TextCtl(0, {24, 184, 470, 334}, 0xFFFFFFE0u, DNTEXT_WRAP | DNTEXT_BOLD,
                             TEXT_CANNOT_CONNECT),
                     DnCtlButton(6, {400, 308, 484, 332}, DNCTL_DEFAULT_STYLE, 0xE0E0E0C0u,
                                 0x20202020u, ConstTextEmbGetFormat(DN_TEXT_OK))});
        m_screen = 2;
      }
    } else if (m_screen == 3) {
      return false;
    }
    return DnDlgPump(this, false);
  }
  bool WantsUpdate() const override { return m_screen == 1; }
  void Command(u32 id) override {
    if (id == 6)
      m_screen = 3;
  }

 private:
  void UpdateTexts(u32 state, const FileCliProgress& progress) {
    u32 stamp = 0, percent = 0, phase = 0, bytes = 0, rate = 0;
    s32 remaining = -1;
    DownloadTrackGetProgress(state, progress, &stamp, &percent, nullptr, &phase, &bytes, &rate,
                             &remaining);
    const u32 now = TimeGetMs();
    if ((s32(now - m_lastUpdate) < s32(PROGRESS_TEXT_MS) && percent != 100) ||
        (m_haveStamp && stamp == m_lastStamp))
      return;
    m_haveStamp = true;
    m_lastStamp = stamp;
    m_lastUpdate = now;
    SetControlValue(2, percent);
    char text[64];
    const u32 rateKb = u32((u64(rate) + 512) >> 10);
    switch (phase) {
      case DOWNLOAD_PHASE_CONNECTING:
        StrCopyAnsi(text, ConstTextEmbGetFormat(TEXT_CONNECTING), sizeof(text));
        break;
      case DOWNLOAD_PHASE_DOWNLOADING:
        if (bytes < 1024000)
          StrPrintfAnsi(text, sizeof(text), ConstTextEmbGetFormat(TEXT_DOWNLOADING_KB), bytes >> 10,
                        rateKb);
        else
          StrPrintfAnsi(text, sizeof(text), ConstTextEmbGetFormat(TEXT_DOWNLOADING_MB),
                        bytes / 1024000, bytes / 102400 % 10, rateKb);
        break;
      case DOWNLOAD_PHASE_DECOMPRESSING:
        StrCopyAnsi(text, ConstTextEmbGetFormat(TEXT_DECOMPRESSING), sizeof(text));
        break;
      case DOWNLOAD_PHASE_LOADING:
        StrCopyAnsi(text, ConstTextEmbGetFormat(TEXT_LOADING), sizeof(text));
        break;
      case DOWNLOAD_PHASE_FAILED:
        StrCopyAnsi(text, ConstTextEmbGetFormat(TEXT_FAILED), sizeof(text));
        break;
      default:
        text[0] = 0;
        break;
    }
    if (text[0] || phase == DOWNLOAD_PHASE_CONNECTING)
      SetControlText(3, text);
    char files[64] = "";
    if (remaining != -1)
      StrPrintfAnsi(
          files, sizeof(files),
          ConstTextEmbGetFormat(remaining == 1 ? TEXT_FILE_REMAINING : TEXT_FILES_REMAINING),
          u32(remaining));
    SetControlText(4, files);
  }

  u32 m_screen = 0;
  u32 m_lastStamp = 0;
  bool m_haveStamp = false;
  u32 m_lastUpdate;
};

class CInstallDialog final : public CFlowDialog {
 public:
  bool Step(u32 state, const FileCliProgress& progress) override {
    switch (m_screen) {
      case 0:
        ShowConnecting();
        [[fallthrough]];
      case 1:
        if (state >= FILECLI_STATE_CONNECT_FAILURE) {
          ShowFailure(TEXT_CANNOT_CONNECT, false);
          m_screen = 5;
        } else if (Connecting(state == FILECLI_STATE_CONNECTED || state == FILECLI_STATE_DONE)) {
          char16_t path[FOLDER_CHARS];
          InstallGetPath(FOLDER_CHARS, path);
          if (path[0]) {
            ShowDownloading();
            m_screen = 3;
          } else {
            ShowFolder();
          }
        }
        break;
      case 3:
        if (InstallCheckDiskSpace(FOLDER_CHARS, s_flow.installFolder)) {
          ShowDownloading();
          m_screen = 4;
        } else {
          ShowFolder();
        }
        break;
      case 4:
        if (state >= FILECLI_STATE_CONNECT_FAILURE) {
          ShowFailure(TEXT_CANNOT_CONNECT, false);
          m_screen = 5;
        } else {
          u32 fraction = 0;
          DownloadTrackGetProgress(state, progress, nullptr, nullptr, &fraction, nullptr, nullptr,
                                   nullptr, nullptr);
          if (fraction != m_bar) {
            m_bar = fraction;
            SetControlValue(5, fraction);
            OsWindowInvalidate(this);
          }
        }
        break;
      case 7:
        return false;
      default:
        break;
    }
    return DnDlgPump(this, m_screen == 2);
  }
  bool WantsUpdate() const override { return m_screen == 4; }
  void ShowInstallFailed() override {
    ShowFailure(TEXT_CANNOT_INSTALL, true);
    m_screen = 6;
  }
  void Command(u32 id) override {
    if (id == 2) {
      if (InstallFolderDialog(FOLDER_CHARS, s_flow.installFolder))
        ShowFolder();
    } else if (id == 3) {
      ShowDownloading();
      m_screen = 3;
    } else if (id == 4) {
      m_screen = 7;
    }
  }

 private:
  void ShowConnecting() {
    ClearControls();
    m_bar = 0;
    m_connectStart = m_shineStart = 0;
    m_haveConnectStart = m_haveShineStart = false;
    AddControls({DnCtlBackground({0, 0, 512, 360}), DnCtlMainPicture(),
                 TextCtl(0, {60, 298, 502, 326}, 0xFF464646u, DNTEXT_SIZE_22, TEXT_CONNECTING_DOTS),
                 DnCtlBar(5, {80, 330, 404, 334}, 0xFF464646u, 0)});
    m_screen = 1;
  }
  void ShowFolder() {
    ClearControls();
    char folder[780];
    DownloadPathToText(s_flow.installFolder, folder, sizeof(folder));
    AddControls({DnCtlBackground({0, 0, 512, 360}), DnCtlMainPicture(), DnCtlLogo(),
                 DnCtlImageMask(0, {0, 214, 512, 298}, DnPictureBanner()),
                 DnCtlFill(0, {15, 230, 404, 254}, 0xFFD4D0C8u),
                 DnCtlFrame(0, {15, 230, 404, 254}, 0xFF404040u),
                 DnCtlImage(0, {22, 234, 38, 252}, DnPictureSmallIcon()),
                 DnCtlText(0, {42, 234, 402, 252}, 0xFF000000u, 0, folder),
                 DnCtlButton(2, {417, 230, 496, 254}, 0, 0xFFD4D0C8u, 0xFF000000u,
                             ConstTextEmbGetFormat(TEXT_CHANGE)),
                 DnCtlButton(3, {417, 258, 496, 282}, DNCTL_DEFAULT_STYLE, 0xFFD4D0C8u, 0xFF000000u,
                             ConstTextEmbGetFormat(DN_TEXT_OK))});
    m_screen = 2;
  }
  void ShowDownloading() {
    ClearControls();
    m_bar = 0;
    AddControls(
        {DnCtlBackground({0, 0, 512, 360}), DnCtlMainPicture(), DnCtlLogo(),
         TextCtl(0, {60, 298, 502, 326}, 0xFF464646u, DNTEXT_SIZE_22, TEXT_DOWNLOADING_DOTS),
         DnCtlBar(5, {80, 330, 404, 334}, 0xFF464646u, 0)});
  }
  void ShowFailure(u32 text, bool withLogo) {
    ClearControls();
    AddControls({DnCtlBackground({0, 0, 512, 360}), DnCtlMainPicture()});
    if (withLogo)
      AddControls({DnCtlLogo()});
    AddControls({DnCtlFill(0, {32, 158, 480, 294}, 0xF0804040u),
                 DnCtlFrame(0, {32, 158, 480, 294}, 0xFF000000u),
                 TextCtl(0, {36, 162, 458, 290}, 0xFFFFFFFFu, DNTEXT_WRAP | DNTEXT_BOLD, text),
                 DnCtlButton(4, {388, 258, 468, 282}, 0, 0xFFD4D0C8u, 0xFF000000u,
                             ConstTextEmbGetFormat(DN_TEXT_OK))});
  }
  // The connecting animation; true once connected long enough.
  bool Connecting(bool connected) {
    const u32 now = TimeGetMs();
    u32 value = 0;
    bool shone = false;
    if (connected && m_haveConnectStart && u32(now - m_connectStart) >= 750) {
      if (!m_haveShineStart) {
        m_haveShineStart = true;
        m_shineStart = now;
        AddControls(
            {DnCtlImage(0, {415, 292, 495, 356}, DnPictureLogo()),
             DnCtlShine(1, {415, 292, 495, 356}, 0xFFE0E0E0u, 0xFF6A6A6Au, 0xFF404040u, 0)});
      }
      SetControlValue(1, u32(now - m_shineStart) >> 1);
      value = 4096;
      shone = true;
    } else {
      if (!m_haveConnectStart) {
        m_haveConnectStart = true;
        m_connectStart = now;
      }
      value = DownloadConnectingBar(now - m_connectStart);
    }
    if (value != m_bar) {
      m_bar = value;
      SetControlValue(5, value);
      OsWindowInvalidate(this);
    } else if (shone) {
      OsWindowInvalidate(this);
    }
    return connected && m_haveShineStart && u32(now - m_shineStart) >= 500;
  }

  u32 m_screen = 0;
  u32 m_bar = 0;
  u32 m_connectStart = 0, m_shineStart = 0;
  bool m_haveConnectStart = false, m_haveShineStart = false;
};

// --- The flow -------------------------------------------------------------------

// The state of the file client after one update; read again once the
// progress says files have arrived, so a finished step is not missed.
EFileCliState ReadState(EFileCliState (*read)(u32), u32 argument) {
  EFileCliState state = read(argument);
  FileCliProgress progress{};
  if (state < FILECLI_STATE_DONE && FileCliGetProgress(&progress) > FILECLI_STATE_CONNECTED)
    state = read(argument);
  return state;
}

EFileCliState ProgramIdState(u32 fileId) {
  (void)fileId;
  u32 id = 0;
  return FileCliGetProgramFileId(&id);
}

// Makes sure the patcher can write the program's folder; false when it
// cannot and the program may not gain the rights.
bool ProbeProgramFolder() {
  char16_t program[FILE_MAX_PATH], probe[FILE_MAX_PATH];
  OsPatchGetProgramFile(program);
  PathSetExtension(probe, program, u".tmp", FILE_MAX_PATH);
  for (u32 attempt = 0; attempt < 2; ++attempt) {
    u32 error = 0;
    HFile file = FileOpen(probe, FILE_OPEN_WRITE, &error);
    if (file) {
      HandleClose(file);
      OsFileAllowAllAccess(probe);
      return true;
    }
    if (!InstallCheckAdmin())
      return false;
    char16_t ext[8];
    StrPrintf(ext, 8, u".%03u", attempt);
    PathSetExtension(probe, program, ext, FILE_MAX_PATH);
  }
  return true;
}

void DestroyDialog() {
  delete s_flow.dlg;
  s_flow.dlg = nullptr;
}

void SetStep(u32 step) {
  if (s_flow.step == DOWNLOAD_STEP_PROGRAM_FILE || s_flow.step == DOWNLOAD_STEP_MANIFEST)
    s_flow.pending = 0;
  s_flow.step = step;
}

// Drives the pending request of steps 1 and 4; the flow moves on to
// `doneStep` once it is done, or fails with the file client.
EFileCliState RunPending(u32 doneStep) {
  FileCliUpdate();
  DownloadSplashRunWriter();
  EFileCliState state = ReadState(FileCliGetState, s_flow.pending);
  // Every file is in, but the archive may have failed a write or flush
  // since the last one was stored: that is no success.
  if (state == FILECLI_STATE_DONE &&
      FileArchiveTakeWriteError(DownloadArchiveGetHandle()) != FILE_SUCCESS) {
    LogPrintfAnsi(2, "the data archive reports a failed write: the update is not complete");
    state = FILECLI_STATE_WRITE_FAILURE;
  }
  if (state >= FILECLI_STATE_CONNECT_FAILURE)
    SetStep(DOWNLOAD_STEP_FAILED);
  else if (state == FILECLI_STATE_DONE)
    SetStep(doneStep);
  return state;
}

void StartClient(bool fqdn) {
  if (s_client.table)
    return;
  HArchive archive = DownloadArchiveGetHandle();
  ASSERTMSG(archive, "s_archive");
  s_client.writer = new CFcBackgroundWriter<CRecordingWriter>(archive);
  s_client.transport = new CFcSocketTransport(fqdn ? 1 : 0, s_fileHost);
  // The table's times are the real clock's, as its socket events carry. It
  // starts on the port of the server that last became current.
  s_client.table =
      new CFcServerTable(s_client.transport, FcSrvReadSavedPort(), TimeGetRealMs());
  FileCliInitialize(s_client.table, s_client.writer);
  // Received files are stored as they arrive; maps wait for the flow's
  // (or the frame's) own pass.
  s_client.writer->StartBackground();
}

}  // namespace

CDnDlg* DownloadNewFlowDialog(bool installMode) {
  if (installMode)
    return new CInstallDialog;
  return new CUpdateDialog;
}

bool DownloadFlowDialogStep(CDnDlg* dlg, u32 state, const FileCliProgress& progress) {
  return static_cast<CFlowDialog*>(dlg)->Step(state, progress);
}

u32 DownloadConnectingBar(u32 elapsed) {
  u32 value = 0;
  // Products in 64 bits: an attempt of more than 17 minutes would wrap them
  // and start the bar again from empty.
  if (u64(elapsed) * 4096u >= 4000u) {
    u32 c = 4000;
    while (value < 4096) {
      const u32 next = elapsed - (c >> 12);
      c += c >> 10;
      ++value;
      elapsed = next;
      if (u64(next) * 4096u / c == 0)
        break;
    }
  }
  return value;
}

void DownloadSplashRunWriter() {
  if (s_client.writer)
    s_client.writer->RunAll();
  // The server table's periodic work: lookups and connection attempts,
  // keep-alive and silence checks.
  if (s_client.table)
    s_client.table->TickIfDue(TimeGetRealMs());
}

void DownloadSplashStopConnections() {
  DownloadCloseSplash();
  if (s_client.writer)
    s_client.writer->StopBackground();
  delete s_client.transport;
  delete s_client.table;
  s_client.transport = nullptr;
  s_client.table = nullptr;
}

void DownloadSplashRelease() {
  delete s_client.writer;
  s_client.writer = nullptr;
  if (s_startupReference) {
    s_startupReference = false;
    DownloadArchiveRelease();
  }
}

bool DownloadGetReceivedVersion(u32 fileId, u32* bytes, u32* crc) {
  return s_client.writer && s_client.writer->GetVersion(fileId, bytes, crc);
}

bool DownloadStartup() {
  ASSERTMSG(PropIsDefault(), "PropIsDefault()");
  s_startupReference = true;
  s_completed = false;
  if (OsPatchApplySelfUpdate() == 0) {
    // The patched copy took over.
    s_completed = true;
    DownloadArchiveOpen(false);
    return false;
  }
  u32 notFound = 0;
  if (OsSingleInstanceCheck(DN_SCREEN_TITLE, &notFound) || notFound) {
    if (notFound)
      DownloadShowError(ConstTextEmbGetFormat(TEXT_ALREADY_RUNNING));
    DownloadArchiveOpen(false);
    return false;
  }
  return DownloadArchiveOpen(true);
}

bool DownloadRunSplash(bool installMode, bool imageMode, bool discFirst, u32 selfUpdateArg,
                       bool fqdn) {
  // The flow runs in the interactive context of the start event: the file
  // client's requests belong to it.
  ASSERTMSG(!PropIsDefault(), "!PropIsDefault()");
  ASSERTMSG(PropIsInteractive(), "PropIsInteractive()");
  if (!DownloadIsEnabled())
    return true;
  StartClient(fqdn);
  DownloadSetMode(0);
  FileCliSetMode(1);
  return DownloadSplashRun(installMode, imageMode, discFirst, selfUpdateArg);
}

bool DownloadSplashRun(bool installMode, bool imageMode, bool discFirst, u32 selfUpdateArg) {
  s_flow.installMode = installMode;
  s_flow.step = DOWNLOAD_STEP_PROGRAM_ID;
  s_flow.pending = 0;
  s_flow.lastState = -1;
  s_completed = false;
  if (installMode && !InstallCheckAdmin())
    return false;
  if (!s_installFolderForTest.empty())
    StrCopy(s_flow.installFolder, s_installFolderForTest.c_str(), FOLDER_CHARS);
  else
    IInStrGetLocalizedGameName(FOLDER_CHARS, s_flow.installFolder);
  u32 programId = 0;
  for (;; IoSleep(10)) {
    DownloadSplashRunWriter();
    // Steps 2, 5 and 6 read nothing: the state stays what the last step
    // read, so a failure stays on screen until the user closes it.
    EFileCliState state = EFileCliState(s_flow.lastState);
    if (s_flow.step == DOWNLOAD_STEP_PROGRAM_ID) {
      FileCliUpdate();
      state = ReadState(ProgramIdState, 0);
      FileCliGetProgramFileId(&programId);
      if (state >= FILECLI_STATE_CONNECT_FAILURE) {
        SetStep(DOWNLOAD_STEP_FAILED);
      } else if (state == FILECLI_STATE_DONE) {
        const bool current = programId == ConstGetProgramFileId();
        if (!current && !ProbeProgramFolder())
          return false;
        SetStep(!installMode && current ? DOWNLOAD_STEP_DISC_INSTALL : DOWNLOAD_STEP_PROGRAM_FILE);
      }
    }
    if (s_flow.step == DOWNLOAD_STEP_PROGRAM_FILE) {
      if (!s_flow.pending) {
        // A program file the archive holds from an earlier run has no
        // download to check it against: it is fetched again.
        u32 bytes = 0, crc = 0;
        if (FileIdExists(DownloadArchiveGetHandle(), programId, 0) &&
            !DownloadGetReceivedVersion(programId, &bytes, &crc)) {
          LogPrintfAnsi(1, "program file %u is fetched again to check it", programId);
          FileDeleteId(DownloadArchiveGetHandle(), programId);
        }
        s_flow.pending = FileCliRequestProgramFile();
      }
      state = RunPending(DOWNLOAD_STEP_PROGRAM_READY);
    }
    if (s_flow.step == DOWNLOAD_STEP_DISC_INSTALL) {
      if (discFirst || installMode) {
        DestroyDialog();
        if (!DownloadDiscInstall())
          return false;
      }
      SetStep(DOWNLOAD_STEP_MANIFEST);
    }
    if (s_flow.step == DOWNLOAD_STEP_MANIFEST) {
      if (!s_flow.pending) {
        u32 count = 0;
        const u32* ids = ConstManifestGetFiles(MANIFEST_FULL, &count);
        s_flow.pending =
            FileCliRequestFiles(ids, count, 2 | (imageMode ? FILECLI_REQUEST_ALL_FILES : 0));
      }
      state = RunPending(DOWNLOAD_STEP_DONE);
    }
    s_flow.lastState = s32(state);
    if (state == FILECLI_STATE_WRITE_FAILURE) {
      // The disk is full or failing: what is stored stays, the player is
      // told why, and the update ends unsuccessful.
      DestroyDialog();
      DownloadShowError(ConstTextEmbGetFormat(TEXT_DISK_FAILED));
      return false;
    }
    if (!s_flow.dlg) {
      if (installMode)
        s_flow.dlg = new CInstallDialog;
      else
        s_flow.dlg = new CUpdateDialog;
    }
    ASSERTMSG(s_flow.dlg, "s_dlg");
    ASSERTMSG(s_flow.lastState != -1, "state != (EFileCliState)-1");
    FileCliProgress progress{};
    FileCliGetProgress(&progress);
    if (!s_flow.dlg->Step(u32(s_flow.lastState), progress)) {
      DestroyDialog();
      return false;
    }
    if (s_flow.step == DOWNLOAD_STEP_PROGRAM_READY && s_flow.dlg->WantsUpdate()) {
      if (DownloadSelfUpdate(programId, selfUpdateArg)) {
        s_completed = true;
        return false;
      }
      if (!installMode)
        return false;
      s_flow.dlg->ShowInstallFailed();
      SetStep(DOWNLOAD_STEP_FAILED);
    }
    if (s_flow.step == DOWNLOAD_STEP_DONE) {
      OsWindowInvalidate(s_flow.dlg);
      s_completed = true;
      return !imageMode;
    }
  }
}

bool DownloadCompleted() {
  return s_completed;
}

void DownloadCloseSplash() {
  DestroyDialog();
}

bool DownloadSelfUpdate(u32 programFileId, u32 selfUpdateArg) {
  HFile file = FileOpenId(programFileId, FILE_OPEN_READ, nullptr);
  if (!file) {
    LogPrintfAnsi(2, "program file %u is not in the data archive", programFileId);
    return false;
  }
  std::vector<u8> data;
  u32 bytes = 0;
  if (const void* locked = FileLockData(file, &bytes)) {
    data.assign(static_cast<const u8*>(locked), static_cast<const u8*>(locked) + bytes);
    FileUnlockData(file, locked);
  }
  HandleClose(file);
  // The program file has no extension on this system.
  char16_t target[FILE_MAX_PATH];
  PathCombine(target, s_flow.installFolder, AppGetShortName(), FILE_MAX_PATH);
  u32 expectedBytes = 0, expectedCrc = 0;
  if (!DownloadGetReceivedVersion(programFileId, &expectedBytes, &expectedCrc) ||
      expectedBytes != data.size()) {
    LogPrintfAnsi(2, "program file %u was not downloaded as it is stored: not started",
                  programFileId);
    return false;
  }
  // The install path writes and starts the program itself: it gets the
  // same CRC check the patch step makes.
  if (s_flow.installMode) {
    if (Crc32FileVersion(data.data(), data.size(), programFileId) != expectedCrc) {
      LogPrintfAnsi(2, "downloaded program file %u does not match its CRC: not installed",
                    programFileId);
      return false;
    }
    return InstallSelfUpdate(data.data(), u32(data.size()), target, selfUpdateArg != 0);
  }
  return OsPatchRunVerified(target, data.data(), u32(data.size()), programFileId, expectedCrc,
                            selfUpdateArg != 0);
}

void DownloadWatchFile(u32 fileId, DownloadReceivedProc proc) {
  std::lock_guard<std::mutex> lock(s_watchMutex);
  if (proc)
    s_watches[fileId] = proc;
  else
    s_watches.erase(fileId);
}

void DownloadSetFileHost(const std::u16string& host) {
  s_fileHost = host;
}

void DownloadSetInstallFolderForTest(const std::u16string& folder) {
  s_installFolderForTest = folder;
}

CDnDlg* DownloadGetSplashDialogForTest() {
  return s_flow.dlg;
}

u32 DownloadGetStepForTest() {
  return s_flow.step;
}
