// The creation doll's file-readiness cache.
#include "game/ui/game/charcreate/crdollfiles.h"

#include "base/rtl/file.h"
#include "base/rtl/hashtable.h"
#include "game/download/download.h"

namespace {

constexpr s32 NO_REQUEST = -1;  // downloads are off: the file is in the archive or never

struct CrDollFile {
  u32 fileId;  // the key: first
  s32 request;  // the file's download (its sequence), or NO_REQUEST
  HFile file;   // kept open once ready when not closed; null otherwise
  bool ready;
  THashLink link;
};

// Constructed empty (8 slots) before the program starts; records come and go
// with the doll class.
THashTable<CrDollFile, THashKeyVal> s_files{LINK_OFFSET(CrDollFile, link), HASH_SLOTS_MIN};

}  // namespace

bool CrDollFileReady(u32 fileId, bool close) {
  CrDollFile* record = s_files.Find(fileId);
  if (!record) {
    // Asked once per file for the life of the cache.
    const s32 request =
        DownloadIsEnabled() ? DownloadSubmit(1, &fileId, DOWNLOAD_FLAG_HIGH_PRIORITY) : NO_REQUEST;
    record = new CrDollFile{fileId, request, nullptr, false, {}};
    s_files.Add(record);
  }
  if (record->ready)
    return true;
  // Whether the doll waits on, and which file it asks for next, follow the
  // download's end as the file client tells it (in a recorded or replayed
  // session, where the event stream says so), never how far the archive or
  // the disc thread has come: a replay makes the requests the recording
  // made.
  if (record->request != NO_REQUEST && !DownloadIsDone(record->request))
    return false;
  HFile file = FileOpenId(fileId, FILE_OPEN_READ, nullptr);
  if (!file)
    return false;
  // Loaded now, waiting for the read.
  u32 bytes = 0;
  if (const void* data = FileLockData(file, &bytes))
    FileUnlockData(file, data);
  record->ready = true;
  if (close)
    HandleClose(file);
  else
    record->file = file;
  return true;
}

void CrDollFileCacheRelease() {
  while (CrDollFile* record = s_files.Head()) {
    s_files.Remove(record);
    HandleCloseSafe(record->file);
    delete record;
  }
}

u32 CrDollFileCacheCount() {
  u32 count = 0;
  for (CrDollFile* record = s_files.Head(); record; record = s_files.Next(record))
    ++count;
  return count;
}
