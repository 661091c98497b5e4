// The data archive container: any number of files, each named by a 32-bit
// file id above 0 and made of numbered streams, in one disk file.
//
// On disk: a 32-byte header at offset 0 names the master file table (MFT),
// an array of 24-byte entries that place every stream, the file directory
// and the MFT itself in whole blocks of the file. Changes are written to new
// space and made visible by rewriting 16 bytes of the header after the new
// MFT is durable, so a crash leaves the last completely written MFT in
// place. Space freed by a change is reused only after the next flush has
// completed.
//
// The container does no I/O and no locking of its own: its owner hands it
// six I/O procedures and passes every completion notice back through
// ArchiveNotify, and calls every operation under one lock. A write or flush
// that fails is reported through ArchiveNotifyFailed: the flush it belongs
// to then never reaches the header (the file keeps its last complete
// state), the file whose stream could not be written is dropped, and the
// next flush writes a table without it.
#pragma once

#include "base/rtl/array.h"
#include "base/rtl/types.h"

struct CArchive;

constexpr u32 FILE_ID_UNUSED = 0;
constexpr u32 FILE_ID_RESERVED_BIT = 0x80000000;

// Completion notices of the owner's file.
constexpr u32 ARCHIVE_NOTIFY_FLUSH = 0;
constexpr u32 ARCHIVE_NOTIFY_READ = 1;
constexpr u32 ARCHIVE_NOTIFY_MARKER = 2;
constexpr u32 ARCHIVE_NOTIFY_WRITE = 3;

// The owner's I/O procedures; each receives the owner's user value first.
// `flush` and `marker` complete with notices 0 and 2; `readActive` and
// `write` queue requests; `readNow` and `writeNow` are synchronous (readNow
// returns false when the bytes could not be read).
using ArchiveFlushProc = void (*)(void* user);
using ArchiveReadProc = void (*)(void* user, u64 offset, void* buffer, u32 bytes);
using ArchiveReadNowProc = bool (*)(void* user, u64 offset, void* buffer, u32 bytes);
using ArchiveMarkerProc = void (*)(void* user);
using ArchiveWriteProc = void (*)(void* user, u64 offset, const void* data, u32 bytes);
using ArchiveProgressProc = void (*)(u32 numerator, u32 denominator);

struct ArchiveIo {
  void* user;
  ArchiveFlushProc flush;  // null when the file is read-only
  ArchiveReadProc readActive;
  ArchiveReadNowProc readNow;
  ArchiveMarkerProc marker;   // null when the file is read-only
  ArchiveWriteProc write;     // null when the file is read-only
  ArchiveWriteProc writeNow;  // null when the file is read-only
};

// How an open went.
enum ArchiveOpenStatus : u32 {
  ARCHIVE_OPEN_LOADED,
  ARCHIVE_OPEN_CREATED,     // the file was empty: a new container
  ARCHIVE_OPEN_REPAIRED,    // damage was found and mended
  ARCHIVE_OPEN_BAD_HEADER,  // not a container, or its header is damaged
  ARCHIVE_OPEN_NO_MFT,      // no usable file table anywhere in the file
  ARCHIVE_OPEN_READ_FAILED,
};

// One stream of ArchiveListFiles, 24 bytes.
struct ArchiveFileRecord {
  u64 offset;  // of the stream's data
  u32 weight;  // size plus trailer bytes, for progress
  u8 stream;
  u8 copyFlags;  // 0 here
  u16 reserved;
  u32 lowestId;  // of the ids sharing the data
  u32 highestId;
};

// Loads the container from a file of `fileSize` bytes. An empty file opened
// for writing becomes a new container. A damaged header or a file without
// any usable file table is never overwritten: the open fails and the file
// stays as it is. Returns null on failure; `status` (optional) says why.
CArchive* ArchiveOpen(u64 fileSize, bool writable, const ArchiveIo& io,
                      ArchiveProgressProc progress, ArchiveOpenStatus* status);
// Frees the container and gives the end of the space in use; the owner
// truncates the file there. Does not flush.
void ArchiveClose(CArchive* archive, u64* appendPoint);

bool ArchiveFindStream(CArchive* archive, u32 fileId, u8 stream, u32* uniqueStreamId);
bool ArchiveOpenStream(CArchive* archive, u32 fileId, u8 stream, u32* uniqueStreamId, u32* bytes,
                       u16* extraBytes);
// Queues the read of the whole (non-empty) stream and gives its stored CRC.
void ArchiveReadStream(CArchive* archive, u32 uniqueStreamId, void* buffer, u32* crc);
// Replaces or creates one stream; the last `extraBytes` of the data are its
// trailer.
void ArchiveWriteStream(CArchive* archive, u32 fileId, u8 stream, u32* uniqueStreamId,
                        const void* data, u32 bytes, u16 extraBytes);
bool ArchiveLink(CArchive* archive, u32 linkFileId, u32 existingFileId);
bool ArchiveDelete(CArchive* archive, u32 fileId);
bool ArchiveGetLinkRange(CArchive* archive, u32 fileId, u32* lowest, u32* highest);
void ArchiveSetAutoFlush(CArchive* archive, bool on);
// Appends one record per stream of every group of ids sharing data.
void ArchiveListFiles(CArchive* archive, TArray<ArchiveFileRecord>* records);
// Asks for a repair at the next open.
void ArchiveMarkCorrupt(CArchive* archive);
void ArchiveNotify(CArchive* archive, u32 code);
// A queued write (notice 3, at `offset` of `bytes`) or a flush (notice 0)
// failed; its ordinary notice, if any, follows through ArchiveNotify.
void ArchiveNotifyFailed(CArchive* archive, u32 code, u64 offset, u32 bytes);
// True from a failed write or flush until a later flush has completed.
bool ArchiveIsFailing(const CArchive* archive);

// The generation of the file table: it grows by one at every flush.
u32 ArchiveGetGeneration(const CArchive* archive);
// True while no flush is running and nothing waits to be flushed.
bool ArchiveIsClean(const CArchive* archive);
