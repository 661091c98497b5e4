#include "net/filecli/fcwriter.h"

#include "base/os/errdump/ederror.h"
#include "base/rtl/bytes.h"
#include "base/rtl/log.h"
#include "net/filecli/fcarchive.h"

namespace {

constexpr u32 SAVED_TRAILER_BYTES = 12;

// The dependency tables are loaded by the request layer once written.
bool IsSpecial(u32 baseId) {
  return baseId == 4096 || baseId == FILECLI_BASE_ID_DEPENDENCIES;
}

bool ReadStream(HArchive archive, u32 fileId, u8 stream, std::vector<u8>* out) {
  HFile file = FileOpenArchiveId(archive, fileId, stream, FILE_OPEN_READ, nullptr);
  if (!file)
    return false;
  u32 bytes = 0;
  const void* data = FileLockData(file, &bytes);
  if (data) {
    const u8* begin = static_cast<const u8*>(data);
    out->assign(begin, begin + bytes);
    FileUnlockData(file, data);
  }
  HandleClose(file);
  return data != nullptr;
}

}  // namespace

CFcArchiveWriter::~CFcArchiveWriter() {
  SaveAll();
}

bool CFcArchiveWriter::Query(u32 priority, u32 fileId, u32 baseId, u32* deltaBase,
                             bool* pending) {
  CritSectScope lock(&m_lock);
  *deltaBase = 0;
  *pending = false;
  const auto found = m_records.find(fileId);
  if (found != m_records.end()) {
    Record& record = found->second;
    if (record.priority < priority)
      record.priority = priority;
    *deltaBase = record.deltaBase;
    *pending = record.hasData || record.saved;
    return false;
  }
  if (FcArchiveIsPresent(m_archive, fileId, baseId))
    return true;
  Record& record = m_records[fileId];
  record.fileId = fileId;
  record.baseId = baseId;
  record.priority = priority;
  record.order = m_nextOrder++;
  record.deltaBase = FcArchiveDeltaBase(m_archive, fileId, baseId);
  record.saved = FileIdExists(m_archive, fileId, FC_SAVED_STREAM);
  *deltaBase = record.deltaBase;
  *pending = record.saved;
  return false;
}

void CFcArchiveWriter::OnFileReceived(u32 fileId, u32 deltaBase, u32 crc, u32 uncompressedSize,
                                      std::vector<u8>&& compressed) {
  CritSectScope lock(&m_lock);
  const auto found = m_records.find(fileId);
  if (found == m_records.end() || found->second.hasData || found->second.saved ||
      found->second.busy) {
    LogPrintfAnsi(1, "downloaded file %#x was not awaited: dropped", fileId);
    return;
  }
  Record& record = found->second;
  record.deltaBase = deltaBase;
  record.crc = crc;
  record.uncompressedSize = uncompressedSize;
  record.data = std::move(compressed);
  record.hasData = true;
  if (record.priority < m_minimumPriority)
    Save(&record);
}

bool CFcArchiveWriter::Save(Record* record) {
  if (!record->hasData || record->saved)
    return true;
  const u32 payload = static_cast<u32>(record->data.size());
  const u32 padded = (payload + 3) & ~3u;
  std::vector<u8> bytes(padded + SAVED_TRAILER_BYTES);
  std::copy(record->data.begin(), record->data.end(), bytes.begin());
  BytePut32(bytes.data() + padded, record->crc);
  BytePut32(bytes.data() + padded + 4, record->uncompressedSize);
  BytePut32(bytes.data() + padded + 8, payload);
  u32 error = 0;
  HFile out = FileOpenArchiveId(m_archive, record->fileId, FC_SAVED_STREAM, FILE_OPEN_WRITE,
                                &error);
  const bool written = out && FileWrite(out, bytes.data(), static_cast<u32>(bytes.size()), &error);
  if (out)
    HandleClose(out);
  if (!written) {
    // Kept in memory: it is stored later, or fetched again on the next run.
    LogPrintfAnsi(1, "downloaded file %#x could not be saved (error %u)", record->fileId, error);
    return false;
  }
  record->saved = true;
  record->hasData = false;
  record->data.clear();
  record->data.shrink_to_fit();
  return true;
}

bool CFcArchiveWriter::LoadSaved(Record* record) {
  std::vector<u8> bytes;
  if (!ReadStream(m_archive, record->fileId, FC_SAVED_STREAM, &bytes))
    return false;
  if (bytes.size() <= SAVED_TRAILER_BYTES)
    return false;
  const u32 n = static_cast<u32>(bytes.size()) - SAVED_TRAILER_BYTES;
  const u32 crc = ByteGet32(bytes.data() + n);
  const u32 uncompressed = ByteGet32(bytes.data() + n + 4);
  const u32 compressed = ByteGet32(bytes.data() + n + 8);
  const u32 length = compressed ? compressed : uncompressed;
  if (!length || length > n)
    return false;
  record->crc = crc;
  record->uncompressedSize = uncompressed;
  record->data.assign(bytes.begin(), bytes.begin() + length);
  record->hasData = true;
  return true;
}

CFcArchiveWriter::Record* CFcArchiveWriter::First() {
  Record* first = nullptr;
  for (auto& [fileId, record] : m_records) {
    if (record.busy || record.priority < m_minimumPriority)
      continue;
    if (!first || record.priority > first->priority ||
        (record.priority == first->priority && record.order < first->order))
      first = &record;
  }
  return first;
}

bool CFcArchiveWriter::RunOne(bool clientThread) {
  if (m_storing.exchange(true))
    return false;
  const bool stored = StoreFirst(clientThread);
  m_storing = false;
  return stored;
}

bool CFcArchiveWriter::StoreFirst(bool clientThread) {
  Record work;
  {
    CritSectScope lock(&m_lock);
    Record* first = m_writeFailed ? nullptr : First();
    // A file left for the client thread is not expanded again away from it.
    if (!first || (!first->hasData && !first->saved) || (!clientThread && first->clientOnly))
      return false;
    first->busy = true;
    work = *first;
  }
  bool loaded = work.hasData;
  if (!loaded && work.saved) {
    loaded = LoadSaved(&work);
    if (!loaded)
      LogPrintfAnsi(1, "saved download of file %#x is damaged: fetched again", work.fileId);
  }
  EFcStoreResult result = FC_STORE_CORRUPT;
  if (loaded) {
    // Dropping the id drops the saved stream; a crash from here on costs
    // this one file, fetched again, never a damaged archive.
    if (work.saved)
      FileDeleteId(m_archive, work.fileId);
    result = FcArchiveStore(m_archive, work.fileId, work.baseId, work.deltaBase, work.crc,
                            work.uncompressedSize, work.data.data(),
                            static_cast<u32>(work.data.size()), clientThread);
  } else {
    FileDeleteId(m_archive, work.fileId);
  }
  if (result == FC_STORE_NEEDS_CLIENT || result == FC_STORE_WRITE_FAILED) {
    // Left for the client thread, or kept after the archive refused it: its
    // payload in memory (a saved stream is gone with the id) with the CRC
    // and size its trailer held.
    {
      CritSectScope lock(&m_lock);
      const auto found = m_records.find(work.fileId);
      if (found != m_records.end()) {
        Record& record = found->second;
        record.busy = false;
        record.saved = false;
        record.hasData = true;
        record.clientOnly = result == FC_STORE_NEEDS_CLIENT;
        record.crc = work.crc;
        record.uncompressedSize = work.uncompressedSize;
        record.data = std::move(work.data);
      }
      if (result == FC_STORE_WRITE_FAILED)
        m_writeFailed = true;
    }
    if (result == FC_STORE_WRITE_FAILED)
      FileCliOnWriteFailed(work.fileId);
    return false;
  }
  {
    CritSectScope lock(&m_lock);
    m_records.erase(work.fileId);
  }
  if (result != FC_STORE_WRITTEN) {
    FileCliOnFileCorrupt(work.fileId, work.baseId);
  } else if (IsSpecial(work.baseId)) {
    std::vector<u8> table;
    const bool read = ReadStream(m_archive, work.fileId, 0, &table);
    FileCliCheckCorrupt(work.fileId, work.baseId,
                        read ? FileCliOnSpecialFile(work.baseId, static_cast<u32>(table.size()),
                                                    table.data())
                             : 1);
  }
  FileCliScheduleAndPrune(true);
  return true;
}

void CFcArchiveWriter::SaveAll() {
  CritSectScope lock(&m_lock);
  for (auto& [fileId, record] : m_records)
    if (!record.busy)
      Save(&record);
}

u32 CFcArchiveWriter::RecordCount() {
  CritSectScope lock(&m_lock);
  return static_cast<u32>(m_records.size());
}

void CFcArchiveWriter::ResetPriorities() {
  CritSectScope lock(&m_lock);
  for (auto& [fileId, record] : m_records)
    record.priority = 0;
}

void CFcArchiveWriter::SetMode(u32 minimumPriority, bool) {
  CritSectScope lock(&m_lock);
  m_minimumPriority = minimumPriority;
  for (auto& [fileId, record] : m_records)
    if (record.priority < m_minimumPriority && !record.busy)
      Save(&record);
}

// A version the table no longer names is never taken for the current one
// (presence is checked for the exact version); it stays as the delta base
// of its successor until that is written, which deletes it.
void CFcArchiveWriter::Reconcile() {}

bool CFcArchiveWriter::ReadFile(u32 fileId, std::vector<u8>* data) {
  return ReadStream(m_archive, fileId, 0, data);
}

void CFcArchiveWriter::DeleteFile(u32 fileId, u32 baseId) {
  FileDeleteId(m_archive, fileId);
  FileDeleteId(m_archive, baseId);
}

CFcArchiveWriterRelay::~CFcArchiveWriterRelay() {
  // Only CFcBackgroundWriter starts the thread, and its destructor ends it.
  ASSERT(!m_running);
}

void CFcArchiveWriterRelay::StartThread() {
  std::lock_guard<std::mutex> lock(m_mutex);
  if (m_running)
    return;
  m_running = true;
  m_stop = false;
  m_wake = true;  // files already queued
  m_idle = false;
  m_thread = std::thread([this] { BackgroundLoop(); });
}

void CFcArchiveWriterRelay::StopThread() {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_running)
      return;
    m_stop = true;
  }
  m_changed.notify_all();
  m_thread.join();
  std::lock_guard<std::mutex> lock(m_mutex);
  m_running = false;
  m_changed.notify_all();
}

void CFcArchiveWriterRelay::WaitBackgroundIdle() {
  std::unique_lock<std::mutex> lock(m_mutex);
  m_changed.wait(lock, [this] { return !m_running || (m_idle && !m_wake); });
}

void CFcArchiveWriterRelay::Wake() {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_running)
      return;
    m_wake = true;
    m_idle = false;
  }
  m_changed.notify_all();
}

void CFcArchiveWriterRelay::BackgroundLoop() {
  std::unique_lock<std::mutex> lock(m_mutex);
  for (;;) {
    m_idle = !m_wake;
    m_changed.notify_all();
    m_changed.wait(lock, [this] { return m_wake || m_stop; });
    if (m_stop)
      break;
    m_wake = false;
    lock.unlock();
    // One file at a time, so a stop waits for the file being stored only.
    while (!m_stop && m_inner.RunOne(false)) {
    }
    lock.lock();
  }
  m_idle = true;
  m_changed.notify_all();
}
