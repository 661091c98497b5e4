// Asynchronous file I/O for files the program keeps open (the data archive
// above all). A request is queued for the worker threads and its completion
// reported to the file's notify procedure on a worker; the requests of one
// file are carried out in the order they were queued. A request may also be
// carried out at once on the calling thread.
#pragma once

#include "base/rtl/types.h"

class CIoFile;
using IoFile = CIoFile;

// Results (IoError).
constexpr u32 IO_ERROR_NONE = 0;
constexpr u32 IO_ERROR_NOT_FOUND = 2;  // also: not a disk file
constexpr u32 IO_ERROR_BAD_PATH = 3;   // path not usable, and any unexpected error
constexpr u32 IO_ERROR_ACCESS = 4;     // access denied or already exists
constexpr u32 IO_ERROR_SHARING = 5;    // sharing violation

// IoFileOpen flags.
constexpr u32 IO_FILE_OPEN_WRITE = 1;      // must be writable; created when missing
constexpr u32 IO_FILE_OPEN_NO_CREATE = 4;  // never create
constexpr u32 IO_FILE_OPEN_READ_ONLY = 8;

// Read and write flags.
constexpr u32 IO_FILE_NOTIFY = 1;  // report completion to the notify procedure
constexpr u32 IO_FILE_NOW = 2;     // carry it out at once on the calling thread

// What a request with IO_FILE_NOW returns when it failed (it returns 0 when
// it succeeded; no task id is ever made for it).
constexpr u32 IO_FILE_NOW_FAILED = 0xFFFFFFFF;

constexpr u64 IO_FILE_DONT_TRUNCATE = ~u64{0};

// Request and notification codes.
constexpr u32 NOTIFY_FILE_FLUSH = 0;
constexpr u32 NOTIFY_FILE_READ = 1;
constexpr u32 NOTIFY_FILE_MARKER = 2;
constexpr u32 NOTIFY_FILE_WRITE = 3;

// What the notify procedure is told. A read that reaches the end of the file
// fills the rest of the buffer with zeros and reports the bytes it found in
// `bytesDone`; a failed read or write reports its error in `result`.
struct IoFileNotification {
  unsigned_ptr userData;
  u32 taskId;
  u32 result;  // IoError
  u64 offset;
  void* buffer;
  u32 bytes;
  u32 bytesDone;
};

using IoFileNotifyProc = void (*)(IoFile* file, u32 code, IoFileNotification* notification,
                                  unsigned_ptr* fileUserData);

// `fullPath` must be a full, normalised path. On success `*error` is 0 when
// the file is open for writing and otherwise why it is open for reading
// only. Size and last-write time (100 ns since 1601) are returned when asked
// for.
IoFile* IoFileOpen(const char16_t* fullPath, IoFileNotifyProc notifyProc, u32* error, u32 flags,
                   unsigned_ptr userData, u64* size, u64* writeTime);
// Truncates to `size` unless IO_FILE_DONT_TRUNCATE, then lets go of the file;
// it is closed when its last queued request has finished.
void IoFileClose(IoFile* file, u64 size);
u32 IoFileRead(IoFile* file, void* buffer, u64 offset, u32 bytes, u32 flags, unsigned_ptr userData);
u32 IoFileWrite(IoFile* file, const void* buffer, u64 offset, u32 bytes, u32 flags,
                unsigned_ptr userData);
u32 IoFileFlush(IoFile* file, u32 notifyFlag, u64 size, unsigned_ptr userData);
// A marker: notifies when the requests queued before it on the file are done.
u32 IoFileNotify(IoFile* file, u32 notifyFlag, unsigned_ptr userData);
bool IoFileWait(IoFile* file, u32 taskId, u32 ms);
bool IoFileDelete(const char16_t* path);
// Replaces the whole contents of a file at once, on the calling thread: the
// data go to a new file beside it, which is flushed and then renamed over
// the old one (keeping its permissions), so that a failure at any point
// leaves the old file as it was. Returns the IoError (a full disk is
// reported like any other failure, the old file being intact); a failure
// is logged with the system's reason.
u32 IoFileReplace(const char16_t* fullPath, const void* data, u32 bytes);

// The IoError of a platform error.
u32 IoErrorFromSys(int error);
