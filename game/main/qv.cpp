// The client program: the process's main sequence. The client start-up
// brings up what is built so far (the base runtime, the command-line
// parameters, the install layer's texts, the install check, the update
// flow and the constant tables of the data archive) and, with no game event
// context to run yet, stops the event pump; the main thread's wait for
// shutdown then returns and the program ends. The sequence grows with the
// subsystems behind it.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/os/errdump/ederror.h"
#include "base/os/exe/io.h"
#include "base/os/exe/memory.h"
#include "base/os/install/install.h"
#include "base/os/ospath.h"
#include "base/rtl/log.h"
#include "base/rtl/path.h"
#include "base/rtl/propctx.h"
#include "base/rtl/str.h"
#include "engine/event/event.h"
#include "game/client/clientstart.h"
#include "game/download/dlsplash.h"
#include "game/download/download.h"
#include "game/param/param.h"
#include "net/cli/netcli.h"
#include "net/cli/netportmap.h"
#include "net/diag/diagwin.h"
#include "platform/window/window.h"

namespace {

// The archived login library's file id: its download names the version the
// network client checks before loading it, at this and every later start.
constexpr u32 LOGIN_LIBRARY_FILE = 376457;

// Stands in for the game's first event context until it exists: the update
// flow runs in an interactive context of its own, which lives until
// shutdown (the file client's requests belong to it).
PropContext* s_startContext = nullptr;
bool s_downloadStarted = false;
bool s_windows = false;
// The process's exit status: non-zero when the update flow failed (see
// RunDownloadStartup), so scripts and tests can tell.
int s_exitStatus = 0;

// The user-data folder (made when missing) holds the logs and crash files;
// without a documents folder they stay where they are.
void SetLogFolder(char16_t* userData) {
  InstallGetUserDataPath(userData, MAX_PATH);
  if (!userData[0])
    return;
  PathCreateDirectory(userData, PATH_CREATE_PARENTS);
  OsSetLogFolder(userData);
}

// The dialog windows: on the desktop, or headless without one. False when
// neither can be started.
bool StartWindows(const char* what) {
  std::string error;
  if (WinInitialize(WIN_BACKEND_DESKTOP, &error))
    return s_windows = true;
  LogPrintfAnsi(1, "%s without a desktop: %s", what, error.c_str());
  if (WinInitialize(WIN_BACKEND_HEADLESS, &error))
    return s_windows = true;
  LogPrintfAnsi(2, "%s: no window system could be started: %s", what, error.c_str());
  std::fprintf(stderr, "Vardenholm cannot start its windows: %s\n", error.c_str());
  return false;
}

// The diag option: the network diagnostics in their dialog, with the log
// in the user-data folder; then the program ends.
void RunNetworkDiagnostics(const char16_t* userData) {
  char16_t logPath[MAX_PATH];
  PathCombine(logPath, userData, DiagGetLogFileName(), MAX_PATH);
  std::string error;
  const bool windows = WinInitialize(WIN_BACKEND_DESKTOP, &error);
  if (!windows)
    LogPrintfAnsi(1, "Network diagnostics without a desktop: %s", error.c_str());
  DiagRun(PathToSystemText(logPath), DiagSettings{}, 0);
  if (windows)
    WinShutdown();
  std::printf("Network diagnostics written to %s\n", PathToSystemText(logPath).c_str());
}

// Reports a server setting that is refused, in the log and on the terminal.
void RefuseSetting(const char* name, const char* value, const char* expected) {
  LogPrintfAnsi(1, "%s \"%s\" refused: expected %s", name, value, expected);
  std::fprintf(stderr, "Qv: %s \"%s\" refused: expected %s\n", name, value, expected);
}

// Private servers, such as the local ones the run script starts, from the
// environment: QV_FILE_SERVER names the one host that stands for every file
// server (instead of the names under the game's base domain), QV_PORT_MAP
// maps the client's fixed ports to the ones the servers listen on
// ("6112=16112, 80=16080"). The login server's address is the command
// line's authsrv option. A value that does not read is refused and the
// default kept.
void ApplyServerSettings() {
  constexpr unsigned HOST_CHARS = 256;
  if (const char* host = std::getenv("QV_FILE_SERVER"); host && *host) {
    char16_t wide[HOST_CHARS];
    // The server table connects to its own ports (6112, else 80) whatever
    // a lookup answers: a port here would be ignored, so it is refused.
    if (std::strlen(host) >= HOST_CHARS || std::strpbrk(host, " \t/\\:"))
      RefuseSetting("QV_FILE_SERVER", host, "a host name or IPv4 address without a port");
    else if (StrFromUtf8(wide, host, HOST_CHARS))
      DownloadSetFileHost(wide);
  }
  if (const char* map = std::getenv("QV_PORT_MAP"); map && *map && !NetCliApplyPortMap(map))
    RefuseSetting("QV_PORT_MAP", map, "ports like 6112=16112, 80=16080");
}

// Downloading before the game: the install check (a copy started away from
// the installed one asks what to do), then another copy or a pending
// self-update ends this one; otherwise the update flow brings the data
// archive up to date from the file servers, in install mode when this is
// not the installed copy. False when the program must end; the exit status
// then says whether it ends on a failure (no windows, the archive not
// opened, the update not finished) or as it should (the player's choice at
// the install check, another process taking over).
bool RunDownloadStartup() {
  if (!StartWindows("Update dialogs")) {
    s_exitStatus = 1;
    return false;
  }
  if (!ClientCheckInstall(false))
    return false;
  if (*ParamGetString(PARAM_STRING_AUTHSRV))
    NetCliSetAuthServer(ParamGetString(PARAM_STRING_AUTHSRV));
  s_downloadStarted = true;
  DownloadEnable(true);
  if (!DownloadStartup()) {
    s_exitStatus = DownloadCompleted() ? 0 : 1;
    return false;
  }
  ApplyServerSettings();
  // The login library's version is recorded as soon as a copy arrives, so
  // a start after an interrupted run still knows it.
  DownloadWatchFile(LOGIN_LIBRARY_FILE, NetCliSetLoginLibraryVersion);
  s_startContext = PropContextCreate(PROP_FLAG_INTERACTIVE);
  PropContextSet(s_startContext);
  const bool ok = DownloadRunSplash(
      !ClientIsInstalledCopy(), ParamGetFlag(PARAM_FLAG_IMAGE),
      ParamGetFlag(PARAM_FLAG_UPDATE) || ParamGetFlag(PARAM_FLAG_REPAIR), 0,
      ParamGetFlag(PARAM_FLAG_FQDN));
  DownloadCloseSplash();
  PropContextSet(nullptr);
  if (!ok && !DownloadCompleted()) {
    LogPrintfAnsi(1, "The update did not complete");
    std::fprintf(stderr, "Vardenholm: the update did not complete\n");
    s_exitStatus = 1;
  }
  return ok;
}

// Stands in for the client start-up until the game's subsystems are joined.
void ClientStartupEntry(int argc, char** argv) {
  // Every module reads the command line through the parameters.
  ParamParseCommandLine();
  ParamHideSecrets(argc, argv);
  if (!ParamGetFlag(PARAM_FLAG_EXIT)) {
    ClientSetInstallTexts();
    char16_t userData[MAX_PATH];
    SetLogFolder(userData);
    if (ParamGetFlag(PARAM_FLAG_DIAG)) {
      RunNetworkDiagnostics(userData);
    } else if (RunDownloadStartup()) {
      ClientLoadConstTables();
      OsMemoryStatus status{};
      OsGetMemoryStatus(&status);
      std::printf("Vardenholm client\n");
      std::printf("Base runtime ready: %u MiB of memory, %u MiB free.\n", status.totalPhysical,
                  status.availPhysical);
      std::printf("The game itself is not built yet; nothing more to do.\n");
    }
  }
  // No event context runs: stopping the pump signals shutdown at once.
  EventPumpStop();
}

void ClientShutdown() {
  if (s_downloadStarted) {
    s_downloadStarted = false;
    DownloadWatchFile(LOGIN_LIBRARY_FILE, nullptr);
    DownloadShutdown();
  }
  if (s_startContext) {
    PropContextDestroy(s_startContext);
    s_startContext = nullptr;
  }
  if (s_windows)
    WinShutdown();
  InstallRunElevated();
}

// The timer resolution needs no raising on this system: its sleeps and
// waits are already exact to the millisecond.
int ProgramMain(int argc, char** argv) {
  ClientStartupEntry(argc, argv);
  IoWaitForShutdown();
  ClientShutdown();
  return s_exitStatus;
}

}  // namespace

int main(int argc, char** argv) {
  // Every crash of the process ends in a crash report.
  ErrorInstallTopLevelFilter();
  return ProgramMain(argc, argv);
}
