// The client's records in the default data archive: whole streams read and
// replaced through the file API. Without a default archive nothing is read
// and nothing is kept past this process.
#include <cstring>

#include "base/rtl/file.h"
#include "base/rtl/log.h"
#include "base/rtl/time.h"
#include "net/cli/gcinternal.h"

bool GcArchiveRead(u32 fileId, u8 stream, std::vector<u8>* data) {
  data->clear();
  HFile file = FileOpenArchiveId(nullptr, fileId, stream, FILE_OPEN_READ, nullptr);
  if (!file)
    return false;
  u32 bytes = 0;
  // Damaged data (a failed CRC check of the archive) read as 0 bytes.
  if (const void* locked = FileLockData(file, &bytes)) {
    data->assign(static_cast<const u8*>(locked), static_cast<const u8*>(locked) + bytes);
    FileUnlockData(file, locked);
  }
  HandleClose(file);
  return true;
}

bool GcArchiveWrite(u32 fileId, u8 stream, const void* data, u32 bytes) {
  u32 error = 0;
  HFile file = FileOpenArchiveId(nullptr, fileId, stream, FILE_OPEN_WRITE, &error);
  if (!file)
    return false;
  const bool written = FileWrite(file, data, bytes, &error);
  HandleClose(file);
  if (!written)
    LogPrintfAnsi(2, "Archive file %u stream %u not written (error %u)", fileId, stream, error);
  return written;
}

bool GcArchiveDelete(u32 fileId) {
  return FileDeleteId(nullptr, fileId);
}

u32 GcUnixNow() {
  // File times count 100 ns units from 1601; Unix seconds from 1970.
  constexpr u64 UNIX_EPOCH_FILETIME = 116444736000000000ull;
  const u64 now = TimeGetFileTime();
  return now > UNIX_EPOCH_FILETIME ? static_cast<u32>((now - UNIX_EPOCH_FILETIME) / 10000000u) : 0;
}
