// The patch step: the program replaces its own file in two relaunches.
// OsPatchRun writes the new program beside the running one as "<prog>.tmp"
// and starts it; that copy, still running as "<prog>.tmp", writes itself over
// "<prog>" with OsPatchApplySelfUpdate and starts it; the program started
// under its own name then empties "<prog>.tmp" and deletes the program files
// that were moved out of the way ("<prog>.000" onward). The named lock
// "KV-Mutex-OsPatch" keeps two processes from patching at once: a process
// holds it from its first patch operation until the clean-up releases it, or
// until it ends.
//
// A file that cannot be opened for writing (a running program, or a file
// another open does not share) is moved to the first name of ".000" to
// ".099" that can be freed, and written anew.
#pragma once

#include "base/rtl/types.h"

struct SysFile;

void OsPatchLock();
// Opens for writing (created when missing) or reading (existing file). Null
// on failure. Sharing violations are retried for up to `waitMs`.
SysFile* OsPatchOpenFile(const char16_t* path, bool forWrite, u32 waitMs);
// Writes a whole file; true when every byte was written.
bool OsPatch(const char16_t* path, const void* data, u32 bytes, u32 waitMs);
// Starts a program with this process's arguments (and "-image" when asked).
bool OsPatchLaunch(const char16_t* programPath, bool imageOption);
// Writes the new program (data) beside `path` (or the program file) and
// starts it; failures are assertions, so the crash report names the path.
void OsPatchRun(const char16_t* path, const void* data, u32 bytes, bool imageOption);
// OsPatchRun for a downloaded program: only when the data match the CRC its
// download gave (Crc32FileVersion over the data and its file id). Otherwise
// nothing is written or started, the refusal is logged, and the answer is
// false.
bool OsPatchRunVerified(const char16_t* path, const void* data, u32 bytes, u32 fileId,
                        u32 expectedCrc, bool imageOption);
// 0 when this copy has written the program under its own name and started
// it (this process should end); 1 when start-up may go on.
u32 OsPatchApplySelfUpdate();
// The program file the patch step replaces (its ".tmp" and ".%03u" names
// are where it writes the new program).
void OsPatchGetProgramFile(char16_t* dest);
// Lets every user read and run the file; only its owner may change it.
void OsFileAllowAllAccess(const char16_t* path);
// Opens the media-centre shell after a start from it; no such shell here.
void OsMediaCenterLaunch();

// Tests: the running program's file in place of the real one (null
// restores it), and letting go of the patch lock as the process's end would.
void OsPatchSetProgramFile(const char16_t* path);
void OsPatchForgetLock();
