// The file manager: one object per open disk path, shared by every user of
// that path, either a data archive or a standalone disk file. Inside an
// archive it keeps one record per open stream with a shared data buffer;
// reads are checked against the stored CRC when they complete, and stored
// data are expanded once, when first locked. Everything is guarded by one
// lock, which no operation holds while it waits for the disk.
#pragma once

#include "base/rtl/array.h"
#include "base/rtl/exe/archive.h"
#include "base/rtl/types.h"

class CExeArchive;
class CDiskFile;

// Open flags (shared with the file API).
constexpr u32 FILE_OPEN_READ = 1;
constexpr u32 FILE_OPEN_WRITE = 2;
constexpr u32 FILE_OPEN_ORDERED_WRITE = 4;  // disk files: every write is all-or-nothing anyway
constexpr u32 FILE_OPEN_SHARED_READ = 8;    // never ask the system for write access

// Error codes given through the out errors.
constexpr u32 FILE_SUCCESS = 0;
constexpr u32 FILE_ERROR_NO_ARCHIVE = 1;
constexpr u32 FILE_ERROR_NOT_IN_ARCHIVE = 2;
constexpr u32 FILE_ERROR_PATH_TOO_LONG = 3;
constexpr u32 FILE_ERROR_DELETE_FAILED = 4;
constexpr u32 FILE_ERROR_OPEN_AS_OTHER = 5;
constexpr u32 FILE_ERROR_BAD_ARCHIVE = 6;
constexpr u32 FILE_ERROR_WRITE_FAILED = 7;  // data could not be written or flushed

// ExeFileWrite flags.
constexpr u32 EXE_WRITE_UNCOMPRESSED = 1;

CExeArchive* ExeArchiveOpen(const char16_t* fullPath, u32 flags, u32* error,
                            ArchiveProgressProc progress);
void ExeArchiveRelease(CExeArchive* archive);
bool ExeFileExists(CExeArchive* archive, u32 fileId, u8 stream);
// Opens a stream: see the flags; *opened (0 on entry) becomes 1 when the
// stream was opened for reading.
bool ExeFileOpen(CExeArchive* archive, u32 fileId, u8 stream, u32 flags, int* opened);
bool ExeFileIsReady(CExeArchive* archive, u32 fileId, u8 stream);
// Locks the stream's data, waiting for their read; 0 bytes for damaged data.
const void* ExeFileLockData(CExeArchive* archive, u32 fileId, u8 stream, u32* bytes);
void ExeFileUnlock(const void* data);
// Makes locked data UTF-16 text with a leading byte-order mark: swapped when
// they are big-endian UTF-16, widened when they are 8-bit text. A copy
// replaces the data given (those are unlocked); unlock the result.
const char16_t* ExeFileLockText(const void* data, u32 bytes, u32* textBytes);
// Queues the write of a whole stream. FILE_ERROR_WRITE_FAILED when the
// archive is known to be failing (a write or flush failed since its last
// completed flush); a failure that comes later drops the stream and is
// reported by ExeArchiveTakeWriteError.
u32 ExeFileWrite(CExeArchive* archive, u32 fileId, u8 stream, const void* data, u32 bytes,
                 u32 flags, int* opened);
void ExeFileClose(CExeArchive* archive, u32 fileId, u8 stream, int* opened);
bool ExeFileDelete(CExeArchive* archive, u32 fileId);
bool ExeFileLink(CExeArchive* archive, u32 linkFileId, u32 existingFileId);
bool ExeFileGetLinkRange(CExeArchive* archive, u32 fileId, u32* lowest, u32* highest);
void ExeArchiveSetFlush(CExeArchive* archive, bool on);
void ExeArchiveListFiles(CExeArchive* archive, TArray<ArchiveFileRecord>* records);
u64 ExeArchiveGetTime(CExeArchive* archive);
// FILE_ERROR_WRITE_FAILED when a write or flush of the archive failed since
// the last call (each such failure is logged, and the file whose stream was
// lost is dropped); FILE_SUCCESS otherwise.
u32 ExeArchiveTakeWriteError(CExeArchive* archive);

// Copies the listed streams (from ExeArchiveListFiles of the source) that
// the destination lacks, reading the source in file order with at most
// about 64 MiB in flight. Each group of linked ids arrives as its lowest
// and highest id. Progress returns false to cancel after the current stream.
using ExeCopyProgressProc = bool (*)(void* user, u64 done, u64 total);
void ExeArchiveCopyFiles(CExeArchive* source, CExeArchive* destination,
                         TArray<ArchiveFileRecord>* records, ExeCopyProgressProc progress,
                         void* user, bool* canceled);

// Standalone disk files.
CDiskFile* ExeDiskFileOpen(const char16_t* fullPath, u32 flags, u32* error);
void ExeDiskFileRelease(CDiskFile* file);
bool ExeDiskFileIsReady(CDiskFile* file);
const void* ExeDiskFileLockData(CDiskFile* file, u32* bytes);
// Replaces the whole contents at once, waiting for the disk: the data go to
// a new file that is flushed and renamed over the old one, so the file
// holds either the old or the new contents whatever happens. Returns
// FILE_SUCCESS or FILE_ERROR_WRITE_FAILED (the old file is then intact).
u32 ExeDiskFileWrite(CDiskFile* file, const void* data, u32 bytes);
u64 ExeDiskFileGetTime(CDiskFile* file);
bool ExeDiskFileDelete(const char16_t* fullPath, u32* error);

// Open objects and bytes in flight, for tests and diagnostics.
u32 ExeFileGetOpenObjectCount();
u32 ExeFileGetBytesInFlight();
