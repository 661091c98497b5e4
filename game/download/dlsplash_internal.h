// Between the download layer's modules: the file client that
// DownloadRunSplash starts is stopped by DownloadShutdown, and its archive
// writer stores received files whenever the layer is pumped.
#pragma once

#include "base/rtl/types.h"

class CDnDlg;
struct FileCliProgress;

// Stores every received file that can be stored now, and gives the server
// table its periodic work.
void DownloadSplashRunWriter();
// Closes the update dialog and the server connections (before the file
// client stops).
void DownloadSplashStopConnections();
// Frees the archive writer (after the file client stopped) and drops the
// archive reference DownloadStartup took.
void DownloadSplashRelease();
// The install dialog's connecting bar (0..4096) after `elapsed` ms: it
// grows ever more slowly.
u32 DownloadConnectingBar(u32 elapsed);
// The update flow's dialog (the install dialog in install mode) and one
// step of it with a file-client state and progress record; false ends the
// flow.
CDnDlg* DownloadNewFlowDialog(bool installMode);
bool DownloadFlowDialogStep(CDnDlg* dlg, u32 state, const FileCliProgress& progress);
// Tests: the flow's dialog (null when none).
CDnDlg* DownloadGetSplashDialogForTest();
