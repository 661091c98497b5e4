// The client program: the process's main sequence. The client start-up
// brings up what is built so far (the base runtime and the command-line
// parameters) and, with no game event context to run yet, stops the event
// pump at once; the main thread's wait for shutdown then returns and the
// program ends. The sequence grows with the subsystems behind it.
#include <cstdio>

#include "base/os/errdump/ederror.h"
#include "base/os/exe/io.h"
#include "base/os/exe/memory.h"
#include "base/os/ospath.h"
#include "base/rtl/log.h"
#include "base/rtl/path.h"
#include "engine/event/event.h"
#include "game/download/dlsplash.h"
#include "game/download/download.h"
#include "net/cli/netcli.h"
#include "game/param/param.h"
#include "net/diag/diagwin.h"
#include "platform/window/window.h"

namespace {

// The diag option: the network diagnostics in their dialog, with the log
// (and the program's own logs) in the user-data folder; then the program
// ends.
void RunNetworkDiagnostics() {
  char16_t documents[MAX_PATH], userData[MAX_PATH], logPath[MAX_PATH];
  PathGetPersonalDir(documents, MAX_PATH);
  PathCombine(userData, documents, AppGetName(), MAX_PATH);
  PathCreateDirectory(userData, PATH_CREATE_PARENTS);
  OsSetLogFolder(userData);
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

// The archived login library's file id, whose download names its version.
constexpr u32 LOGIN_LIBRARY_FILE = 376457;

// Downloading before the game: another copy or a pending self-update ends
// this one; otherwise the update flow brings the data archive up to date
// from the file servers (its dialog drawn on the desktop, or headless
// without one). False when the program must end.
bool RunDownloadStartup() {
  std::string error;
  if (!WinInitialize(WIN_BACKEND_DESKTOP, &error)) {
    LogPrintfAnsi(1, "Update dialogs without a desktop: %s", error.c_str());
    WinInitialize(WIN_BACKEND_HEADLESS);
  }
  if (!DownloadStartup())
    return false;
  DownloadEnable(true);
  const bool ok = DownloadRunSplash(false, ParamGetFlag(PARAM_FLAG_IMAGE), false, 0,
                                    ParamGetFlag(PARAM_FLAG_FQDN));
  u32 bytes = 0, crc = 0;
  if (ok && DownloadGetReceivedVersion(LOGIN_LIBRARY_FILE, &bytes, &crc))
    NetCliSetLoginLibraryVersion(bytes, crc);
  DownloadCloseSplash();
  return ok;
}

// Stands in for the client start-up until the game's subsystems are joined.
void ClientStartupEntry(int argc, char** argv) {
  // Every module reads the command line through the parameters.
  ParamParseCommandLine();
  ParamHideSecrets(argc, argv);
  if (ParamGetFlag(PARAM_FLAG_DIAG)) {
    RunNetworkDiagnostics();
  } else if (!ParamGetFlag(PARAM_FLAG_EXIT) && RunDownloadStartup()) {
    OsMemoryStatus status{};
    OsGetMemoryStatus(&status);
    std::printf("Vardenholm client\n");
    std::printf("Base runtime ready: %u MiB of memory, %u MiB free.\n", status.totalPhysical,
                status.availPhysical);
    std::printf("The game itself is not built yet; nothing more to do.\n");
  }
  // No event context runs: stopping the pump signals shutdown at once.
  EventPumpStop();
}

void ClientShutdown() {
  DownloadShutdown();
  WinShutdown();
}

// The timer resolution needs no raising on this system: its sleeps and
// waits are already exact to the millisecond.
int ProgramMain(int argc, char** argv) {
  ClientStartupEntry(argc, argv);
  IoWaitForShutdown();
  ClientShutdown();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // Every crash of the process ends in a crash report.
  ErrorInstallTopLevelFilter();
  return ProgramMain(argc, argv);
}
