// The download layer's two small modal dialogs, both drawn dialogs of
// 512 x 360 titled "Vardenholm": the error dialog (one message and OK),
// shown when another copy runs or the data archive cannot be opened, and
// the start-up choice dialog, which shows the installed folder and offers
// to run (or patch), reinstall or uninstall. Both run their own message
// loop on the calling thread and destroy their window before returning.
#pragma once

#include "base/rtl/types.h"

// The start-up choice.
enum : s32 {
  DOWNLOAD_CHOICE_RUN = 0,  // run from the current location (patch in patch mode)
  DOWNLOAD_CHOICE_REINSTALL = 1,
  DOWNLOAD_CHOICE_UNINSTALL = 2,
  DOWNLOAD_CHOICE_CLOSED = 3,
};

// Shows `text` (8-bit) until OK is pressed or the window is gone.
void DownloadShowError(const char* text);
s32 DownloadRunSplashDialog(const char16_t* installedFolder, bool uninstallMode, bool patchMode);

// An 8-bit copy of a wide path, at most `bytes` - 1 bytes, cut only
// between whole characters.
void DownloadPathToText(const char16_t* path, char* out, u32 bytes);
