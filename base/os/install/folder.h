// The install folder: the default proposal, the check of a chosen folder
// (it can be created and written, and its disk has room) and the dialog in
// which the user picks one.
//
// The dialog is one of the program's own windows (base/os/win32/osdialog):
// it shows the proposed folder, which the user edits by typing (Backspace
// deletes), Enter accepts after the check, Escape cancels. Tests answer it
// through InstallSetFolderChoice instead of typing.
#pragma once

#include "base/rtl/types.h"

// A Win32-style error code: 0 when the folder is usable (it is created when
// missing; the normalised path replaces `path`), 3 for a path that cannot be
// used, 5 for a refusal, 112 for a full disk, 31 otherwise.
u32 InstallTryFolder(unsigned chars, char16_t* path, bool* created);
// Checks a chosen folder; shows what is wrong and returns false, or
// replaces `path` by its normalised form and returns true.
bool InstallCheckDiskSpace(unsigned chars, char16_t* path);
// The proposed install folder.
void IInStrGetLocalizedGameName(unsigned chars, char16_t* directory);
// True with the chosen folder in `path`; false when cancelled.
bool InstallFolderDialog(unsigned chars, char16_t* path);

// Tests: the dialog's answer without a user (null: cancel), and the free
// space of the disks in bytes (null restores the real measure).
void InstallSetFolderChoice(const char16_t* choice);
void InstallClearFolderChoice();
using InstallFreeSpaceProc = u64 (*)(const char16_t* path);
void InstallSetFreeSpaceProc(InstallFreeSpaceProc proc);
