// The asynchronous file I/O that the file manager runs on. The operations
// form a table: the program uses the OS layer's, tests install a
// deterministic one.
#pragma once

#include "base/os/exe/iofile.h"
#include "base/rtl/types.h"

struct ExeIoApi {
  IoFile* (*fileOpen)(const char16_t* fullPath, IoFileNotifyProc notify, u32* error, u32 flags,
                      unsigned_ptr userData, u64* size, u64* writeTime);
  void (*fileClose)(IoFile* file, u64 truncateSize);
  u32 (*fileRead)(IoFile* file, void* buffer, u64 offset, u32 bytes, u32 flags,
                  unsigned_ptr userData);
  u32 (*fileWrite)(IoFile* file, const void* buffer, u64 offset, u32 bytes, u32 flags,
                   unsigned_ptr userData);
  u32 (*fileFlush)(IoFile* file, u32 notify, u64 truncateSize, unsigned_ptr userData);
  u32 (*fileMarker)(IoFile* file, u32 notify, unsigned_ptr userData);
  // Waits for a queued request; never called while holding a lock.
  bool (*fileWait)(IoFile* file, u32 taskId, u32 ms);
  bool (*fileDelete)(const char16_t* fullPath);
  void (*sleep)(u32 ms);
  // Replaces a whole file at once (see IoFileReplace); returns the IoError.
  u32 (*fileReplace)(const char16_t* fullPath, const void* data, u32 bytes);
};

// Installs an I/O table (null: the OS layer's); returns the previous one.
const ExeIoApi* ExeIoSetApi(const ExeIoApi* api);
const ExeIoApi& ExeIo();
