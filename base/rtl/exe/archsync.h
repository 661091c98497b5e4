// Drives a data archive container over a synchronous device, one request
// at a time: for tools that work on archive files directly and for tests.
// Completion notices are queued and delivered by Pump, never from inside a
// container operation; a failed write or sync is reported to the container
// with its notice, so that it never links data that did not reach the file.
#pragma once

#include <deque>

#include "base/rtl/array.h"
#include "base/rtl/exe/archive.h"
#include "base/rtl/types.h"
#include "platform/sys/file.h"

// The file under the container.
class CArchiveDevice {
 public:
  virtual ~CArchiveDevice() = default;
  virtual u64 Size() = 0;
  virtual bool Read(u64 offset, void* buffer, u32 bytes) = 0;
  virtual bool Write(u64 offset, const void* data, u32 bytes) = 0;
  // Makes everything written so far durable.
  virtual bool Sync() = 0;
  virtual bool Truncate(u64 size) = 0;
};

// The archive file on disk, read and written with plain synchronous calls.
// It is opened with the same sharing rules as the program's own opens: a
// writer lets nobody else in, a reader lets only other readers in, so a
// second writer is refused instead of losing data.
class CArchiveFileDevice : public CArchiveDevice {
 public:
  ~CArchiveFileDevice() override;
  // Returns 0 or the error (errno, or SYS_ERROR_SHARING_VIOLATION).
  int Open(const char* path, bool writable, SysCreation creation);
  u64 Size() override;
  bool Read(u64 offset, void* buffer, u32 bytes) override;
  bool Write(u64 offset, const void* data, u32 bytes) override;
  bool Sync() override;
  bool Truncate(u64 size) override;

 private:
  SysFile* m_file = nullptr;
};

class CArchiveSync {
 public:
  CArchiveSync() = default;
  CArchiveSync(const CArchiveSync&) = delete;
  CArchiveSync& operator=(const CArchiveSync&) = delete;
  ~CArchiveSync();

  // Opens the container on the device; without `writable` it is never
  // changed. False when the container cannot be opened (see *status).
  bool Open(CArchiveDevice* device, bool writable, ArchiveProgressProc progress,
            ArchiveOpenStatus* status);
  // Delivers queued notices until none remain.
  void Pump();
  // Pumps, closes the container and cuts a written file to the space in use.
  void Close();

  CArchive* Archive() const { return m_archive; }
  // True once a read, write or sync of the device has failed.
  bool IoFailed() const { return m_ioFailed; }

  // Reads a stream as stored. False when it is absent; *crcOk tells whether
  // its data match the stored CRC.
  bool ReadStored(u32 fileId, u8 stream, TArray<u8>* stored, u16* extraBytes, bool* crcOk);
  // Reads a stream and expands it. False when it is absent or damaged.
  bool ReadData(u32 fileId, u8 stream, TArray<u8>* data);
  // Writes a stream, compressed unless `uncompressed`.
  void WriteData(u32 fileId, u8 stream, const void* data, u32 bytes, bool uncompressed);

 private:
  static void OnFlush(void* user);
  static void OnReadActive(void* user, u64 offset, void* buffer, u32 bytes);
  static bool OnReadNow(void* user, u64 offset, void* buffer, u32 bytes);
  static void OnMarker(void* user);
  static void OnWrite(void* user, u64 offset, const void* data, u32 bytes);
  static void OnWriteNow(void* user, u64 offset, const void* data, u32 bytes);

  CArchiveDevice* m_device = nullptr;
  CArchive* m_archive = nullptr;
  bool m_written = false;
  bool m_ioFailed = false;
  struct Notice {
    u32 code;
    bool failed;
    u64 offset;  // of a failed write
    u32 bytes;
  };
  std::deque<Notice> m_notices;
};
