// The creation doll's file-readiness cache.
#include "game/ui/game/charcreate/crdollfiles.h"

#include "base/rtl/file.h"
#include "base/rtl/hashtable.h"
#include "game/download/download.h"

namespace {

struct CrDollFile {
  u32 fileId;  // the key: first
  HFile file;  // open while the file loads; null before and once closed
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
    DownloadRequest(1, &fileId, DOWNLOAD_FLAG_HIGH_PRIORITY);
    record = new CrDollFile{fileId, nullptr, false, {}};
    s_files.Add(record);
  }
  if (record->ready)
    return true;
  if (!record->file) {
    record->file = FileOpenId(fileId, FILE_OPEN_READ, nullptr);
    if (!record->file)
      return false;
  }
  if (!FileIsReady(record->file))
    return false;
  record->ready = true;
  if (close) {
    HandleClose(record->file);
    record->file = nullptr;
  }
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
