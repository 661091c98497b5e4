// The client program: the process's main sequence. The client start-up
// brings up what is built so far (the base runtime and the command-line
// parameters) and, with no game event context to run yet, stops the event
// pump at once; the main thread's wait for shutdown then returns and the
// program ends. The sequence grows with the subsystems behind it.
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
#include "base/rtl/str.h"
#include "engine/event/event.h"
#include "game/const/constemb.h"
#include "game/download/dlsplash.h"
#include "game/download/download.h"
#include "net/cli/netcli.h"
#include "net/cli/netportmap.h"
#include "game/param/param.h"
#include "net/diag/diagwin.h"
#include "platform/window/window.h"

namespace {

// The product's identifier, registered with the installed program.
constexpr u8 PRODUCT_GUID[16] = {0x5B, 0x2E, 0x91, 0xC4, 0x7A, 0x03, 0x4F, 0x6D,
                                 0xA8, 0x1C, 0x3E, 0x72, 0xD9, 0x40, 0x86, 0x1F};
// The embedded texts that hold the installer's strings, the game's name first.
constexpr u32 TEXT_INSTALL_FIRST = 27;

// The installer's strings (the game's name among them, which the update
// flow's install folder needs), in the user's language.
void ClientSetInstallTexts() {
  const char* strings[INSTALL_STRINGS];
  for (u32 i = 0; i < INSTALL_STRINGS; ++i)
    strings[i] = ConstTextEmbGetFormat(TEXT_INSTALL_FIRST + i);
  InstallSetRegistryFolder(strings, PRODUCT_GUID);
}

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
  ApplyServerSettings();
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
  if (!ParamGetFlag(PARAM_FLAG_EXIT))
    ClientSetInstallTexts();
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
