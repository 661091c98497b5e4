// The process's data archive ("Qv.dat" beside the program): opened once at
// start-up and shared through a reference count. The first open tries up to
// ten times, half a second apart, so that another copy of the program or a
// virus scanner letting go of the file does not stop the start; when the
// program may not write its folder it gives up after the first attempt. An
// opened archive becomes the default archive of the file API, and its
// archive object is what the file client writes downloaded files into.
// Called from the start-up or event thread only.
#pragma once

#include "base/rtl/file.h"
#include "base/rtl/types.h"

class CExeArchive;

// Takes a reference. True at once when the archive is open already or
// `open` is false; otherwise opens it and answers whether that worked (a
// failure is logged with the text the player is shown).
bool DownloadArchiveOpen(bool open);
// Drops a reference; the last one flushes and closes the archive.
void DownloadArchiveRelease();
// The open archive's handle; null when none is open.
HArchive DownloadArchiveGetHandle();
// The open archive's object; null when none is open.
CExeArchive* DownloadArchiveGetInterface();
// Sets the open archive's flush setting (no archive open: nothing to do).
void DownloadArchiveApplyFlush(u32 flush);
// The references taken and not yet released.
u32 DownloadArchiveGetRefCount();

// Tests: the folder the archive lies in instead of the program's folder
// (null restores it).
void DownloadArchiveSetFolderForTest(const char16_t* folder);
