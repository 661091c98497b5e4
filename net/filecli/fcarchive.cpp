#include "net/filecli/fcarchive.h"

#include <algorithm>

#include "base/compress/compress.h"
#include "base/rtl/array.h"
#include "base/rtl/crc.h"
#include "base/rtl/log.h"
#include "net/filecli/fcbloat.h"
#include "net/filecli/fcwire.h"

bool FcArchiveIsPresent(HArchive archive, u32 fileId, u32 baseId) {
  if (!FileIdExists(archive, fileId, 0))
    return false;
  u32 lowest = 0, highest = 0;
  return FileGetLinkRange(archive, fileId, &lowest, &highest) && lowest == baseId &&
         highest == fileId;
}

u32 FcArchiveDeltaBase(HArchive archive, u32 fileId, u32 baseId) {
  u32 lowest = 0, highest = 0;
  if (!FileIdExists(archive, baseId, 0) || !FileGetLinkRange(archive, baseId, &lowest, &highest))
    return 0;
  return highest < fileId ? highest : 0;
}

namespace {

// Expands the payload into *out; false when it does not expand.
bool Expand(HArchive archive, u32 deltaBase, u32 size, const u8* compressed, u32 compressedSize,
            TArray<u8>* out) {
  HFile base = deltaBase ? FileOpenArchiveId(archive, deltaBase, 0, FILE_OPEN_READ, nullptr)
                         : nullptr;
  const void* old = nullptr;
  u32 oldBytes = 0;
  if (base)
    old = FileLockData(base, &oldBytes);
  const bool ok = CmpDecompressGrowing(out, size, std::min<u32>(size, 1u << 20), compressed,
                                       compressedSize, old, oldBytes);
  if (base) {
    if (old)
      FileUnlockData(base, old);
    HandleClose(base);
  }
  return ok;
}

EFcStoreResult Write(HArchive archive, u32 fileId, u32 baseId, u32 oldLowest, u32 oldHighest,
                     const u8* data, u32 bytes) {
  u32 error = 0;
  HFile out = FileOpenArchiveId(archive, fileId, 0, FILE_OPEN_WRITE, &error);
  if (!out)
    return FC_STORE_WRITE_FAILED;
  const bool written = FileWrite(out, data, bytes, &error);
  HandleClose(out);
  if (!written) {
    LogPrintfAnsi(1, "downloaded file %u could not be written (error %u)", fileId, error);
    return FC_STORE_WRITE_FAILED;
  }
  auto* exe = static_cast<CExeArchive*>(FileArchiveGet(archive));
  if (baseId != fileId && !ExeFileLink(exe, baseId, fileId)) {
    LogPrintfAnsi(1, "downloaded file %u could not be linked to %u", fileId, baseId);
    return FC_STORE_WRITE_FAILED;
  }
  for (const u32 old : {oldLowest, oldHighest})
    if (old && old != baseId && old != fileId)
      FileDeleteId(archive, old);
  return FC_STORE_WRITTEN;
}

}  // namespace

EFcStoreResult FcArchiveStore(HArchive archive, u32 fileId, u32 baseId, u32 deltaBase, u32 crc,
                              u32 uncompressedSize, const u8* compressed, u32 compressedSize,
                              bool clientThread) {
  TArray<u8> data;
  if (!Expand(archive, deltaBase, uncompressedSize, compressed, compressedSize, &data)) {
    LogPrintfAnsi(1, "downloaded file %u does not expand", fileId);
    return FC_STORE_CORRUPT;
  }
  if (Crc32FileVersion(data.Ptr(), data.Count(), fileId) != crc) {
    LogPrintfAnsi(1, "downloaded file %u fails its CRC check", fileId);
    return FC_STORE_CORRUPT;
  }
  if (!clientThread && (DownloadBloatMapType(data.Count(), data.Ptr()) & 1))
    return FC_STORE_NEEDS_CLIENT;
  bool failed = false;
  std::vector<u8> expanded;
  DownloadBloatFile(fileId, data.Count(), data.Ptr(), &failed, &expanded, nullptr);
  if (failed) {
    // An expansion writes streams of its own: when the archive failed
    // meanwhile, the disk refused them, not the data.
    if (FileArchiveTakeWriteError(archive) != FILE_SUCCESS) {
      LogPrintfAnsi(1, "downloaded file %u: its expansion could not be written", fileId);
      return FC_STORE_WRITE_FAILED;
    }
    LogPrintfAnsi(1, "downloaded file %u refused by its expansion", fileId);
    return FC_STORE_CORRUPT;
  }
  const u8* stored = expanded.empty() ? data.Ptr() : expanded.data();
  const u32 storedBytes = expanded.empty() ? data.Count() : static_cast<u32>(expanded.size());

  // The version the base id names now, replaced below.
  u32 oldLowest = 0, oldHighest = 0;
  FileGetLinkRange(archive, baseId, &oldLowest, &oldHighest);

  // The write, the link and the removal of the old version reach the
  // archive's file table in one flush: all of them or none after a crash.
  FileArchiveSetFlush(archive, false);
  EFcStoreResult result = Write(archive, fileId, baseId, oldLowest, oldHighest, stored, storedBytes);
  FileArchiveSetFlush(archive, true);
  // A write or flush that failed since the last store (they complete in
  // the background) means the disk no longer keeps what is stored.
  if (result == FC_STORE_WRITTEN && FileArchiveTakeWriteError(archive) != FILE_SUCCESS) {
    LogPrintfAnsi(1, "downloaded file %u: the data archive reports a failed write", fileId);
    result = FC_STORE_WRITE_FAILED;
  }
  return result;
}
