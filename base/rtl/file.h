// The file API: an HFile is a stream of a file in a data archive or a
// standalone disk file, an HArchive an open data archive; both are handles
// with the access key 'file'. A file id can be written as a short wide name
// whose characters are all at least 256, so no real path is ever taken for
// one: FileOpen sends such names to the default archive.
#pragma once

#include "base/rtl/exe/archive.h"
#include "base/rtl/exe/exefile.h"
#include "base/rtl/handle.h"
#include "base/rtl/types.h"

using HFile = HHandle;
using HArchive = HHandle;

constexpr u32 FILE_ACCESS_KEY = HandleKey("file");
constexpr u32 FILE_ID_MAX_PATH = 4;  // a file id name with a stream, and its terminator
constexpr u32 FILE_MAX_PATH = 260;

// Every out error is optional. Codes: FILE_ERROR_NO_ARCHIVE (no default
// archive, or a null path), FILE_ERROR_NOT_IN_ARCHIVE, FILE_ERROR_PATH_TOO_LONG,
// and the file manager's codes.
HFile FileOpen(const char16_t* path, u32 flags, u32* error);
HFile FileOpenId(u32 fileId, u32 flags, u32* error);
HFile FileOpenArchiveId(HArchive archive, u32 fileId, u8 stream, u32 flags, u32* error);
HArchive FileOpenArchive(const char16_t* path, u32 flags, u32* error, ArchiveProgressProc progress);
void FileSetDefaultArchive(HArchive archive);

bool FileIdExists(HArchive archive, u32 fileId, u8 stream);
bool FileNameExistsInArchive(HArchive archive, const char16_t* name);
bool FileDeleteId(HArchive archive, u32 fileId);
bool FileDeletePath(const char16_t* path, u32* error);
bool FileGetLinkRange(HArchive archive, u32 fileId, u32* lowest, u32* highest);
void FileArchiveSetFlush(HArchive archive, bool on);
// The archive manager or disk file object behind a handle.
void* FileArchiveGet(HHandle handle);
u64 FileGetTime(HHandle handle);

bool FileIsReady(HFile file);
const void* FileLockData(HFile file, u32* bytes);
// The data as UTF-16 text with a leading 0xFEFF (see ExeFileLockText).
const char16_t* FileLockText(HFile file, u32* bytes);
void FileUnlockData(HFile file, const void* data);
// Replaces the whole file. False when the write failed (a disk file: the
// old contents are intact) or, in an archive, when the archive is known to
// be failing; *error (optional) gives FILE_ERROR_WRITE_FAILED then. A write
// into an archive that fails later is reported by FileArchiveTakeWriteError.
bool FileWrite(HFile file, const void* data, u32 bytes, u32* error = nullptr);
// FILE_ERROR_WRITE_FAILED when a write or flush of the archive failed since
// the last call, else FILE_SUCCESS.
u32 FileArchiveTakeWriteError(HArchive archive);

// File id names.
void FileIdToName(u32 fileId, char16_t name[3]);
void FileIdStreamToName(u32 fileId, u8 stream, char16_t name[FILE_ID_MAX_PATH]);
// The file id of a name, 0 when it is a path; the stream goes to *stream.
u32 ExtractArchiveFileId(const char16_t* name, u8* stream = nullptr);
