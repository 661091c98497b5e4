// The start-up of downloading and the update flow before the game's
// interface exists. DownloadStartup (before the event system) applies a
// pending self-update, makes sure no other copy runs and opens the data
// archive. DownloadRunSplash (from the first event) starts the file client
// over sockets and runs the update flow: learn the current program file id
// from the file servers and, when it differs from this build's, download
// the new program and hand it to the patcher (or the installer); copy the
// install discs for a first install or on request; download manifest 0,
// the full install set (in image mode every file of the servers'
// dependency table). A drawn dialog shows each step and stays on screen
// after a successful run until DownloadCloseSplash.
//
// A program file is handed to the patcher only as it came from its
// download in this run: its bytes must match the CRC the download named.
// Everything runs on the start-up (event) thread.
#pragma once

#include <string>

#include "base/rtl/types.h"

// Flow steps.
enum : u32 {
  DOWNLOAD_STEP_PROGRAM_ID = 0,
  DOWNLOAD_STEP_PROGRAM_FILE = 1,
  DOWNLOAD_STEP_PROGRAM_READY = 2,
  DOWNLOAD_STEP_DISC_INSTALL = 3,
  DOWNLOAD_STEP_MANIFEST = 4,
  DOWNLOAD_STEP_DONE = 5,
  DOWNLOAD_STEP_FAILED = 6,
};

// False when this process must end (a patched copy took over, another copy
// runs, or the data archive cannot be opened).
bool DownloadStartup();
// True when the game may start.
bool DownloadRunSplash(bool installMode, bool imageMode, bool discFirst, u32 selfUpdateArg,
                       bool fqdn);
bool DownloadSplashRun(bool installMode, bool imageMode, bool discFirst, u32 selfUpdateArg);
void DownloadCloseSplash();
// Whether the last DownloadStartup or DownloadSplashRun did its job: the
// data archive brought up to date, or another process took over (a
// patched copy applied, the new program handed to the patcher). False after
// a failed step, a refused folder or right, or a dialog closed before the
// end: the program then ends with a failure status.
bool DownloadCompleted();
bool DownloadSelfUpdate(u32 programFileId, u32 selfUpdateArg);

// The size and CRC that the download of `fileId` named in this run; false
// when the file was not downloaded in this run.
bool DownloadGetReceivedVersion(u32 fileId, u32* bytes, u32* crc);

// Calls `proc` with the size and CRC that a download of `fileId` names, as
// each copy arrives (before it can be stored), on the thread that receives
// it. The start-up hands the login library's to the network client, which
// records it in the data archive for the starts that follow. Null stops
// watching.
using DownloadReceivedProc = void (*)(u32 bytes, u32 crc);
void DownloadWatchFile(u32 fileId, DownloadReceivedProc proc);

// A fixed file-server host standing for every file server's host name
// (empty: the names under the game's base domain are looked up); private
// servers and tests. Set before DownloadRunSplash.
void DownloadSetFileHost(const std::u16string& host);

// Tests: the install folder the flow starts from (empty: the install
// layer's default); the step the flow ended in.
void DownloadSetInstallFolderForTest(const std::u16string& folder);
u32 DownloadGetStepForTest();
