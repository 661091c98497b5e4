// The asynchronous file I/O that the file manager runs on: requests are
// queued per file and carried out in order; completions reach the file's
// notify procedure on a worker thread. The operations form a table so that
// the program installs the OS layer's and tests install a deterministic one.
#pragma once

#include "base/rtl/types.h"

struct IoFile;

constexpr u64 IO_FILE_DONT_TRUNCATE = ~u64{0};

// Notice codes.
constexpr u32 NOTIFY_FILE_FLUSH = 0;
constexpr u32 NOTIFY_FILE_READ = 1;
constexpr u32 NOTIFY_FILE_MARKER = 2;
constexpr u32 NOTIFY_FILE_WRITE = 3;

// Open flags.
constexpr u32 IO_OPEN_WRITE = 1;  // must be writable; created when missing unless IO_OPEN_EXISTING
constexpr u32 IO_OPEN_EXISTING = 4;   // never create
constexpr u32 IO_OPEN_READ_ONLY = 8;  // never ask for write access

// Request flags.
constexpr u32 IO_REQUEST_NOTIFY = 1;  // report completion to the notify procedure
constexpr u32 IO_REQUEST_NOW = 2;     // carry out at once on the calling thread

// Result codes.
constexpr u32 IO_SUCCESS = 0;
constexpr u32 IO_ERROR_NOT_FOUND = 2;
constexpr u32 IO_ERROR_PATH = 3;
constexpr u32 IO_ERROR_ACCESS = 4;
constexpr u32 IO_ERROR_SHARING = 5;

struct IoNotification {
  void* user;  // the request's user value
  u32 taskId;
  u32 result;  // flush
  u64 offset;  // read and write
  void* buffer;
  u32 bytes;
};

using IoNotifyProc = void (*)(IoFile* file, u32 code, const IoNotification* note);

struct ExeIoApi {
  // fullPath: UTF-16, full and normalised. *error is 0 when the file is
  // writable, else why it is open for reading only; null on failure.
  IoFile* (*fileOpen)(const char16_t* fullPath, IoNotifyProc notify, u32* error, u32 flags,
                      u64* size, u64* time);
  void (*fileClose)(IoFile* file, u64 truncateSize);
  u32 (*fileRead)(IoFile* file, void* buffer, u64 offset, u32 bytes, u32 flags, void* user);
  u32 (*fileWrite)(IoFile* file, const void* buffer, u64 offset, u32 bytes, u32 flags, void* user);
  u32 (*fileFlush)(IoFile* file, u32 notify, u64 truncateSize, void* user);
  u32 (*fileMarker)(IoFile* file, u32 notify, void* user);
  // Waits for a queued request; never called while holding a lock.
  void (*fileWait)(IoFile* file, u32 taskId);
  bool (*fileDelete)(const char16_t* fullPath);
  void (*sleep)(u32 ms);
};

// Installs the I/O table; returns the previous one.
const ExeIoApi* ExeIoSetApi(const ExeIoApi* api);
const ExeIoApi& ExeIo();
