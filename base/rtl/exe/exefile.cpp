#include "base/rtl/exe/exefile.h"

#include <algorithm>
#include <atomic>
#include <deque>
#include <new>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/compress/compress.h"
#include "base/os/critsect.h"
#include "base/os/errdump/ederror.h"
#include "base/os/exe/io.h"
#include "base/os/exe/memory.h"
#include "base/os/ospath.h"
#include "base/rtl/crc.h"
#include "base/rtl/exe/exeio.h"
#include "base/rtl/exe/exestream.h"
#include "base/rtl/log.h"

namespace IExeFile {
namespace {

constexpr u32 OP_READY = 0;
constexpr u32 OP_READING = 1;
constexpr u32 OP_WRITING = 2;

enum Kind : u32 { KIND_ARCHIVE, KIND_DISK };

class CExeFile;

CritSect s_lock;
std::unordered_map<std::u16string, CExeFile*> s_objects;  // by path, ASCII case ignored
u32 s_bytesInFlight = 0;
u32 s_throttle = 0;  // bytes in flight allowed while copying; 0: no limit
constexpr u32 COPY_THROTTLE = 0x4000000;

// A reference-counted data buffer; the data follow the record, with two
// zero bytes after them so that text can be used in place.
struct CFileBuffer {
  std::atomic<s32> refCount{1};
  bool error = false;
  u32 crc = 0;  // what the data must give when their read completes; 0: no check
  u32 extra = 0;
  IoFile* conn = nullptr;
  u32 ioId = 0;
  u32 lockCount = 0;
  CExeFile* owner = nullptr;  // referenced while a request is in flight
  u32 totalBytes = 0;
  u32 op = OP_READY;

  u8* Data() { return reinterpret_cast<u8*>(this + 1); }
};
static_assert(sizeof(CFileBuffer) % 8 == 0);

CFileBuffer* BufferCreate(u32 bytes) {
  void* block = MemAlloc(sizeof(CFileBuffer) + size_t{bytes} + 2, 0, __FILE__, __LINE__);
  auto* buffer = new (block) CFileBuffer;
  buffer->totalBytes = bytes;
  buffer->Data()[bytes] = 0;
  buffer->Data()[bytes + 1] = 0;
  return buffer;
}

CFileBuffer* BufferOf(const void* data) {
  return reinterpret_cast<CFileBuffer*>(const_cast<u8*>(static_cast<const u8*>(data))) - 1;
}

void BufferAddRef(CFileBuffer* buffer) {
  ++buffer->refCount;
}

void BufferRelease(CFileBuffer* buffer) {
  if (--buffer->refCount == 0) {
    buffer->~CFileBuffer();
    MemFree(buffer);
  }
}

void BufferLock(CFileBuffer* buffer) {
  if (!buffer->lockCount++)
    BufferAddRef(buffer);
}

void BufferUnlock(CFileBuffer* buffer) {
  ASSERT(buffer->lockCount);
  if (!--buffer->lockCount)
    BufferRelease(buffer);
}

std::u16string KeyOf(const char16_t* path) {
  std::u16string key(path);
  for (char16_t& c : key) {
    if (c >= u'A' && c <= u'Z')
      c = static_cast<char16_t>(c - u'A' + u'a');
  }
  return key;
}

void NotifyProc(IoFile* file, u32 code, IoFileNotification* note, unsigned_ptr* fileUser);

// The object behind one open disk path.
class CExeFile {
 public:
  CExeFile(Kind kind, std::u16string key, IoFile* conn, u32 openError, u64 time)
      : m_kind(kind), m_key(std::move(key)), m_conn(conn), m_openError(openError), m_time(time) {
    s_objects[m_key] = this;
  }
  virtual ~CExeFile() {
    s_objects.erase(m_key);
    ExeIo().fileClose(m_conn, m_truncate);
  }
  // A request that carried the object completed with `result` (an IoError).
  virtual void OnNotice(u32 code, u32 result) = 0;
  // A write of the object's data at `offset` failed.
  virtual void OnWriteFailed(u64 offset, u32 bytes) = 0;

  void AddRef() { ++m_refCount; }
  void Release() {
    if (--m_refCount == 0)
      delete this;
  }
  // Requests that will notify the object keep it alive.
  void BeginIo() {
    if (!m_ioCount++)
      AddRef();
  }
  void EndIo() {
    ASSERT(m_ioCount);
    if (!--m_ioCount)
      Release();
  }

  const Kind m_kind;
  const std::u16string m_key;
  IoFile* m_conn;
  const u32 m_openError;
  const u64 m_time;
  std::atomic<s32> m_refCount{1};
  u32 m_ioCount = 0;
  u64 m_truncate = IO_FILE_DONT_TRUNCATE;  // where to cut the file when it is closed
};

// Readies a buffer for a request in flight: the request holds a reference
// on the buffer and on its owner until it completes.
void BufferStart(CFileBuffer* buffer, CExeFile* owner, u32 bytes, u32 op) {
  ASSERT(buffer->op == OP_READY);
  BufferAddRef(buffer);
  owner->AddRef();
  buffer->owner = owner;
  buffer->conn = owner->m_conn;
  s_bytesInFlight += bytes;
  buffer->error = false;
  buffer->op = op;
}

void BufferRead(CFileBuffer* buffer, CExeFile* owner, u64 offset, u32 bytes) {
  ASSERT(bytes == buffer->totalBytes);
  BufferStart(buffer, owner, bytes, OP_READING);
  buffer->ioId = ExeIo().fileRead(owner->m_conn, buffer->Data(), offset, bytes, IO_FILE_NOTIFY, 0);
}

void BufferWrite(CFileBuffer* buffer, CExeFile* owner, u64 offset, u32 bytes, CExeFile* notify) {
  ASSERT(bytes <= buffer->totalBytes);
  BufferStart(buffer, owner, bytes, OP_WRITING);
  buffer->crc = 0;
  buffer->ioId = ExeIo().fileWrite(owner->m_conn, buffer->Data(), offset, bytes, IO_FILE_NOTIFY,
                                   reinterpret_cast<unsigned_ptr>(notify));
}

// Finds the object of a path, or opens the path for a new one.
struct OpenResult {
  CExeFile* existing = nullptr;
  IoFile* conn = nullptr;
  u64 size = 0;
  u64 time = 0;
};

bool FindOrOpen(const char16_t* path, Kind kind, u32 flags, u32* error, OpenResult* result) {
  ASSERT(path);
  const std::u16string key = KeyOf(path);
  auto found = s_objects.find(key);
  if (found != s_objects.end()) {
    CExeFile* object = found->second;
    if (object->m_kind != kind) {
      *error = FILE_ERROR_OPEN_AS_OTHER;
      return false;
    }
    if ((flags & FILE_OPEN_WRITE) && object->m_openError != FILE_SUCCESS) {
      *error = object->m_openError;
      return false;
    }
    object->AddRef();
    *error = object->m_openError;
    result->existing = object;
    return true;
  }
  u32 ioFlags = 0;
  if (flags & FILE_OPEN_WRITE)
    ioFlags |= IO_FILE_OPEN_WRITE;
  else if (flags & FILE_OPEN_SHARED_READ)
    ioFlags |= IO_FILE_OPEN_READ_ONLY;
  u32 ioError = 0;
  result->conn =
      ExeIo().fileOpen(path, NotifyProc, &ioError, ioFlags, 0, &result->size, &result->time);
  *error = ioError;
  return result->conn != nullptr;
}

// ---- archives --------------------------------------------------------------

class CExeArchiveImpl;

struct CExeStream {
  s32 refCount = 0;
  u32 uniqueId = 0;
  bool indexed = false;
  u32 fileId = 0;
  u8 stream = 0;
  CFileBuffer* buffer = nullptr;
};

}  // namespace
}  // namespace IExeFile

using namespace IExeFile;

class CExeArchive : public CExeFile {
 public:
  CExeArchive(std::u16string key, IoFile* conn, u32 openError, u64 time)
      : CExeFile(KIND_ARCHIVE, std::move(key), conn, openError, time) {}
  ~CExeArchive() override {
    if (!m_streams.empty() || !m_dropped.empty()) {
      std::string open;
      auto report = [&open](const CExeStream* stream) {
        char entry[32];
        std::snprintf(entry, sizeof(entry), "File 0x%x:0x%x\n", stream->fileId, stream->stream);
        open += entry;
      };
      for (const auto& [id, stream] : m_streams)
        report(stream);
      for (const CExeStream* stream : m_dropped)
        report(stream);
      ErrorReportSection("Open files", open.c_str());
      ASSERTMSG(m_streams.empty() && m_dropped.empty(), "!m_hashTable.Head()");
    }
    if (m_archive) {
      u64 append = 0;
      ArchiveClose(m_archive, &append);
      if (m_modified)
        m_truncate = append;
    }
  }

  void OnNotice(u32 code, u32 result) override {
    if (result != IO_ERROR_NONE) {
      LogPrintfAnsi(2, "Archive flush failed (error %u)", result);
      m_writeError = FILE_ERROR_WRITE_FAILED;
      ArchiveNotifyFailed(m_archive, code, 0, 0);
    }
    ArchiveNotify(m_archive, code);
    EndIo();
  }
  void OnWriteFailed(u64 offset, u32 bytes) override {
    m_writeError = FILE_ERROR_WRITE_FAILED;
    if (!m_archive)
      return;
    ArchiveNotifyFailed(m_archive, ARCHIVE_NOTIFY_WRITE, offset, bytes);
    // Records of a stream the archive dropped keep their data for those
    // who hold them, but no longer own its unique id, which a new stream
    // may take.
    for (auto it = m_streams.begin(); it != m_streams.end();) {
      CExeStream* record = it->second;
      u32 unique = 0;
      if (ArchiveFindStream(m_archive, record->fileId, record->stream, &unique) &&
          unique == record->uniqueId) {
        ++it;
        continue;
      }
      record->indexed = false;
      m_dropped.push_back(record);
      it = m_streams.erase(it);
    }
  }

  CExeStream* Find(u32 fileId, u8 stream) {
    u32 unique = 0;
    if (ArchiveFindStream(m_archive, fileId, stream, &unique)) {
      auto found = m_streams.find(unique);
      if (found != m_streams.end())
        return found->second;
    }
    // The stream may have been deleted or replaced while open.
    for (const auto& [id, record] : m_streams) {
      if (record->fileId == fileId && record->stream == stream)
        return record;
    }
    for (CExeStream* record : m_dropped) {
      if (record->fileId == fileId && record->stream == stream)
        return record;
    }
    return nullptr;
  }

  void ReleaseStream(CExeStream* record) {
    ASSERT(record->refCount > 0);
    if (--record->refCount)
      return;
    if (record->indexed)
      m_streams.erase(record->uniqueId);
    else
      m_dropped.erase(std::remove(m_dropped.begin(), m_dropped.end(), record), m_dropped.end());
    if (record->buffer)
      BufferRelease(record->buffer);
    delete record;
  }

  static void OnFlush(void* user) {
    auto* self = static_cast<CExeArchive*>(user);
    self->BeginIo();
    ExeIo().fileFlush(self->m_conn, IO_FILE_NOTIFY, IO_FILE_DONT_TRUNCATE,
                      reinterpret_cast<unsigned_ptr>(self));
  }
  static void OnMarker(void* user) {
    auto* self = static_cast<CExeArchive*>(user);
    self->BeginIo();
    ExeIo().fileMarker(self->m_conn, IO_FILE_NOTIFY, reinterpret_cast<unsigned_ptr>(self));
  }
  static void OnReadActive(void* user, u64 offset, void* buffer, u32 bytes) {
    auto* self = static_cast<CExeArchive*>(user);
    ASSERT(self->m_activeFile && buffer == self->m_activeFile->buffer->Data());
    BufferRead(self->m_activeFile->buffer, self, offset, bytes);
  }
  static bool OnReadNow(void* user, u64 offset, void* buffer, u32 bytes) {
    auto* self = static_cast<CExeArchive*>(user);
    return ExeIo().fileRead(self->m_conn, buffer, offset, bytes, IO_FILE_NOW, 0) !=
           IO_FILE_NOW_FAILED;
  }
  static void OnWrite(void* user, u64 offset, const void* data, u32 bytes) {
    auto* self = static_cast<CExeArchive*>(user);
    if (self->m_activeFile && data == self->m_activeFile->buffer->Data()) {
      BufferWrite(self->m_activeFile->buffer, self, offset, bytes, nullptr);
      return;
    }
    CFileBuffer* copy = BufferCreate(bytes);
    std::memcpy(copy->Data(), data, bytes);
    BufferWrite(copy, self, offset, bytes, nullptr);
    BufferRelease(copy);
  }
  static void OnWriteNow(void* user, u64 offset, const void* data, u32 bytes) {
    auto* self = static_cast<CExeArchive*>(user);
    if (ExeIo().fileWrite(self->m_conn, data, offset, bytes, IO_FILE_NOW, 0) ==
        IO_FILE_NOW_FAILED) {
      // The header of a new container: without it the file is never taken
      // for an archive, and the next open starts it again.
      LogPrintfAnsi(2, "Archive header write failed");
      self->m_writeError = FILE_ERROR_WRITE_FAILED;
    }
  }

  CExeStream* m_activeFile = nullptr;
  CArchive* m_archive = nullptr;
  bool m_writable = false;
  bool m_modified = false;
  u32 m_writeError = FILE_SUCCESS;                 // until taken by ExeArchiveTakeWriteError
  std::unordered_map<u32, CExeStream*> m_streams;  // by unique stream id
  std::vector<CExeStream*> m_dropped;              // open records of streams lost to a failed write
};

// ---- disk files ----------------------------------------------------------------

// A standalone file: read whole at open; every write replaces the whole file
// at once through a new file renamed over it (see IoFileReplace), one write
// at a time, so the file on disk is always either the old or the new
// contents.
class CDiskFile : public CExeFile {
 public:
  CDiskFile(std::u16string path, IoFile* conn, u32 openError, u64 time, u64 size)
      : CExeFile(KIND_DISK, KeyOf(path.c_str()), conn, openError, time),
        m_path(std::move(path)),
        m_size(size) {
    CritSectInit(&m_writeLock);
  }
  ~CDiskFile() override {
    if (m_buffer)
      BufferRelease(m_buffer);
    CritSectDestroy(&m_writeLock);
  }
  void OnNotice(u32, u32) override {}
  void OnWriteFailed(u64, u32) override {}

  const std::u16string m_path;
  CFileBuffer* m_buffer = nullptr;
  u64 m_size;            // of the current contents
  CritSect m_writeLock;  // held across one replacement, outside the file-manager lock
};

namespace IExeFile {
namespace {

void NotifyProc(IoFile*, u32 code, IoFileNotification* note, unsigned_ptr*) {
  CritSectScope lock(&s_lock);
  if (note->userData)
    reinterpret_cast<CExeFile*>(note->userData)->OnNotice(code, note->result);
  if (code != NOTIFY_FILE_READ && code != NOTIFY_FILE_WRITE)
    return;
  CFileBuffer* buffer = BufferOf(note->buffer);
  ASSERT(buffer->op == (code == NOTIFY_FILE_READ ? OP_READING : OP_WRITING));
  buffer->ioId = 0;
  buffer->op = OP_READY;
  s_bytesInFlight -= note->bytes;
  if (code == NOTIFY_FILE_READ && note->result != IO_ERROR_NONE) {
    buffer->extra = 0;
    buffer->totalBytes = 0;
    buffer->error = true;
  } else if (code == NOTIFY_FILE_READ && buffer->crc) {
    if (Crc32(0, buffer->Data(), buffer->totalBytes) != buffer->crc) {
      buffer->extra = 0;
      buffer->totalBytes = 0;
      buffer->error = true;
    }
    buffer->crc = 0;
  }
  CExeFile* owner = buffer->owner;
  buffer->owner = nullptr;
  if (code == NOTIFY_FILE_WRITE &&
      (note->result != IO_ERROR_NONE || note->bytesDone != note->bytes)) {
    LogPrintfAnsi(2, "Write of %u bytes at %llu failed (error %u)", note->bytes,
                  static_cast<unsigned long long>(note->offset), note->result);
    owner->OnWriteFailed(note->offset, note->bytes);
  }
  owner->Release();
  BufferRelease(buffer);
}

// Locks a buffer, waiting outside the lock while its read is in flight.
// Returns the buffer locked, or null when `current` changed meanwhile.
bool LockWaiting(CFileBuffer* buffer) {
  BufferLock(buffer);
  if (buffer->op != OP_READING)
    return true;
  IoFile* conn = buffer->conn;
  const u32 ioId = buffer->ioId;
  CritSectLeave(&s_lock);
  ExeIo().fileWait(conn, ioId, IO_WAIT_FOREVER);
  CritSectEnter(&s_lock);
  return true;
}

// Waits outside the lock while a bulk copy has too much in flight.
void ThrottleWait() {
  for (u32 ms = 0; s_throttle && s_bytesInFlight >= s_throttle; ms = 1) {
    CritSectLeave(&s_lock);
    ExeIo().sleep(ms);
    CritSectEnter(&s_lock);
  }
}

}  // namespace
}  // namespace IExeFile

CExeArchive* ExeArchiveOpen(const char16_t* fullPath, u32 flags, u32* error,
                            ArchiveProgressProc progress) {
  CritSectScope lock(&s_lock);
  u32 ignored;
  if (!error)
    error = &ignored;
  flags |= FILE_OPEN_READ;
  OpenResult open;
  if (!FindOrOpen(fullPath, KIND_ARCHIVE, flags, error, &open))
    return nullptr;
  if (open.existing)
    return static_cast<CExeArchive*>(open.existing);
  auto* archive = new CExeArchive(KeyOf(fullPath), open.conn, *error, open.time);
  archive->m_writable = (flags & FILE_OPEN_WRITE) != 0;
  ArchiveIo io = {archive, nullptr, CExeArchive::OnReadActive, CExeArchive::OnReadNow, nullptr,
                  nullptr, nullptr};
  if (*error == FILE_SUCCESS) {
    io.flush = CExeArchive::OnFlush;
    io.marker = CExeArchive::OnMarker;
    io.write = CExeArchive::OnWrite;
    io.writeNow = CExeArchive::OnWriteNow;
  }
  archive->m_archive = ArchiveOpen(open.size, archive->m_writable, io, progress, nullptr);
  if (!archive->m_archive) {
    archive->Release();
    *error = FILE_ERROR_BAD_ARCHIVE;
    return nullptr;
  }
  return archive;
}

void ExeArchiveRelease(CExeArchive* archive) {
  CritSectScope lock(&s_lock);
  ASSERT(archive);
  archive->Release();
}

bool ExeFileExists(CExeArchive* archive, u32 fileId, u8 stream) {
  CritSectScope lock(&s_lock);
  u32 unique;
  return ArchiveFindStream(archive->m_archive, fileId, stream, &unique);
}

bool ExeFileOpen(CExeArchive* archive, u32 fileId, u8 stream, u32 flags, int* opened) {
  CritSectScope lock(&s_lock);
  ASSERT(archive);
  ASSERT(!*opened);
  if (!(flags & (FILE_OPEN_READ | FILE_OPEN_WRITE))) {
    u32 unique;
    return ArchiveFindStream(archive->m_archive, fileId, stream, &unique);
  }
  if (!(flags & FILE_OPEN_READ))
    return true;
  ThrottleWait();
  u32 unique = 0, bytes = 0;
  u16 extra = 0;
  if (!ArchiveOpenStream(archive->m_archive, fileId, stream, &unique, &bytes, &extra)) {
    *opened = 0;
    return (flags & FILE_OPEN_WRITE) != 0;
  }
  auto found = archive->m_streams.find(unique);
  CExeStream* record;
  if (found != archive->m_streams.end()) {
    record = found->second;
  } else {
    record = new CExeStream;
    record->uniqueId = unique;
    record->indexed = true;
    record->fileId = fileId;
    record->stream = stream;
    record->buffer = BufferCreate(bytes);
    record->buffer->extra = extra;
    archive->m_streams[unique] = record;
    if (bytes) {
      archive->m_activeFile = record;
      ArchiveReadStream(archive->m_archive, unique, record->buffer->Data(), &record->buffer->crc);
      archive->m_activeFile = nullptr;
    }
  }
  ++record->refCount;
  archive->AddRef();
  *opened = 1;
  return true;
}

bool ExeFileIsReady(CExeArchive* archive, u32 fileId, u8 stream) {
  CritSectScope lock(&s_lock);
  CExeStream* record = archive->Find(fileId, stream);
  if (!record) {
    LogPrintfAnsi(2, "File 0x%x stream 0x%x deleted while open for reading", fileId, stream);
    ASSERTMSG(record, "File deleted while open for reading");
    return false;
  }
  return record->buffer->op != OP_READING;
}

const void* ExeFileLockData(CExeArchive* archive, u32 fileId, u8 stream, u32* bytes) {
  CritSectScope lock(&s_lock);
  ASSERT(archive && bytes);
  CExeStream* record = nullptr;
  CFileBuffer* buffer = nullptr;
  for (;;) {
    record = archive->Find(fileId, stream);
    ASSERTMSG(record, "File deleted while open for reading");
    buffer = record->buffer;
    LockWaiting(buffer);
    if (record == archive->Find(fileId, stream) && record->buffer == buffer)
      break;
    BufferUnlock(buffer);  // replaced by a write meanwhile
  }
  if (!buffer->error && buffer->extra <= buffer->totalBytes) {
    const u32 body = buffer->totalBytes - buffer->extra;
    bool expand = false;
    u32 expanded = 0;
    if (ExeTrailerParse(buffer->Data() + body, buffer->extra, &expand, &expanded)) {
      if (!expand) {
        *bytes = body;
        return buffer->Data();
      }
      // The stated size is only an upper bound: the data expand into a
      // buffer that grows as they arrive, so a damaged trailer costs no
      // memory the data never fill.
      TArray<u8> data;
      if (expanded < MAX_ALLOC - sizeof(CFileBuffer) - 64 &&
          ExeStreamUnpack(buffer->Data(), buffer->totalBytes, buffer->extra, &data)) {
        CFileBuffer* unpacked = BufferCreate(data.Count());
        if (data.Count())
          std::memcpy(unpacked->Data(), data.Ptr(), data.Count());
        // Later lockers get the expanded data without expanding again.
        BufferUnlock(buffer);
        BufferRelease(record->buffer);
        record->buffer = unpacked;
        BufferLock(unpacked);
        *bytes = unpacked->totalBytes;
        return unpacked->Data();
      }
    }
  }
  LogPrintfAnsi(2, "File 0x%x stream 0x%x is corrupt", fileId, stream & 0xFF);
  buffer->extra = 0;
  buffer->totalBytes = 0;
  buffer->error = true;
  if (archive->m_writable && archive->m_openError == FILE_SUCCESS)
    ArchiveMarkCorrupt(archive->m_archive);
  *bytes = 0;
  return buffer->Data();
}

void ExeFileUnlock(const void* data) {
  CritSectScope lock(&s_lock);
  ASSERT(data);
  BufferUnlock(BufferOf(data));
}

const char16_t* ExeFileLockText(const void* data, u32 bytes, u32* textBytes) {
  ASSERT(data || !bytes);
  const u8* in = static_cast<const u8*>(data);
  if (bytes >= 2 && in[0] == 0xFF && in[1] == 0xFE) {
    *textBytes = bytes;
    return static_cast<const char16_t*>(data);
  }
  CFileBuffer* copy;
  if (bytes >= 2 && in[0] == 0xFE && in[1] == 0xFF) {
    copy = BufferCreate(bytes);
    for (u32 i = 0; i + 1 < bytes; i += 2) {
      copy->Data()[i] = in[i + 1];
      copy->Data()[i + 1] = in[i];
    }
    if (bytes & 1)
      copy->Data()[bytes - 1] = in[bytes - 1];
  } else {
    // 8-bit text in the system's code page; the data are terminated.
    copy = BufferCreate(bytes * 2 + 2);
    char16_t* out = reinterpret_cast<char16_t*>(copy->Data());
    out[0] = 0xFEFF;
    const unsigned chars =
        bytes ? StrAnsiToUnicode(out + 1, reinterpret_cast<const char*>(in), bytes + 1) : 0;
    copy->totalBytes = 2 + 2 * chars;
  }
  CritSectScope lock(&s_lock);
  if (data)
    BufferUnlock(BufferOf(data));
  BufferLock(copy);
  BufferRelease(copy);  // the lock holds the only reference
  *textBytes = copy->totalBytes;
  return reinterpret_cast<const char16_t*>(copy->Data());
}

u32 ExeFileWrite(CExeArchive* archive, u32 fileId, u8 stream, const void* data, u32 bytes,
                 u32 flags, int* opened) {
  CritSectScope lock(&s_lock);
  ASSERT(archive && opened);
  ThrottleWait();
  archive->m_modified = true;
  CExeStream* record = archive->Find(fileId, stream);
  const bool created = !record;
  if (created) {
    record = new CExeStream;
    record->fileId = fileId;
    record->stream = stream;
  }
  if (!*opened) {
    *opened = 1;
    ++record->refCount;
    archive->AddRef();
  }
  TArray<u8> stored;
  u16 extra = 0;
  ExeStreamPack(data, bytes, (flags & EXE_WRITE_UNCOMPRESSED) != 0, &stored, &extra);
  CFileBuffer* buffer = BufferCreate(stored.Count());
  if (stored.Count())
    std::memcpy(buffer->Data(), stored.Ptr(), stored.Count());
  buffer->extra = extra;
  if (record->buffer)
    BufferRelease(record->buffer);
  record->buffer = buffer;
  archive->m_activeFile = record;
  u32 unique = 0;
  ArchiveWriteStream(archive->m_archive, fileId, stream, &unique, buffer->Data(), stored.Count(),
                     extra);
  archive->m_activeFile = nullptr;
  if (!record->indexed) {
    record->uniqueId = unique;
    if (!archive->m_streams.count(unique)) {
      record->indexed = true;
      archive->m_streams[unique] = record;
      std::vector<CExeStream*>& dropped = archive->m_dropped;
      dropped.erase(std::remove(dropped.begin(), dropped.end(), record), dropped.end());
    }
  }
  return ArchiveIsFailing(archive->m_archive) ? FILE_ERROR_WRITE_FAILED : FILE_SUCCESS;
}

void ExeFileClose(CExeArchive* archive, u32 fileId, u8 stream, int* opened) {
  CritSectScope lock(&s_lock);
  ASSERT(archive && opened);
  if (!*opened)
    return;
  *opened = 0;
  CExeStream* record = archive->Find(fileId, stream);
  ASSERT(record);
  archive->ReleaseStream(record);
  archive->Release();
}

bool ExeFileDelete(CExeArchive* archive, u32 fileId) {
  CritSectScope lock(&s_lock);
  archive->m_modified = true;
  return ArchiveDelete(archive->m_archive, fileId);
}

bool ExeFileLink(CExeArchive* archive, u32 linkFileId, u32 existingFileId) {
  CritSectScope lock(&s_lock);
  archive->m_modified = true;
  return ArchiveLink(archive->m_archive, linkFileId, existingFileId);
}

bool ExeFileGetLinkRange(CExeArchive* archive, u32 fileId, u32* lowest, u32* highest) {
  CritSectScope lock(&s_lock);
  return ArchiveGetLinkRange(archive->m_archive, fileId, lowest, highest);
}

void ExeArchiveSetFlush(CExeArchive* archive, bool on) {
  CritSectScope lock(&s_lock);
  ArchiveSetAutoFlush(archive->m_archive, on);
}

void ExeArchiveListFiles(CExeArchive* archive, TArray<ArchiveFileRecord>* records) {
  CritSectScope lock(&s_lock);
  ArchiveListFiles(archive->m_archive, records);
}

u32 ExeArchiveTakeWriteError(CExeArchive* archive) {
  CritSectScope lock(&s_lock);
  ASSERT(archive);
  const u32 error = archive->m_writeError;
  archive->m_writeError = FILE_SUCCESS;
  return error;
}

u64 ExeArchiveGetTime(CExeArchive* archive) {
  return archive->m_time;
}

namespace IExeFile {
namespace {

bool ByIdAndStream(const ArchiveFileRecord& a, const ArchiveFileRecord& b) {
  return a.lowestId != b.lowestId ? a.lowestId < b.lowestId : a.stream < b.stream;
}

// Copies one stream as stored, compressed data and trailer unchanged.
// Streams that fail their check are skipped.
void CopyStream(CExeArchive* source, CExeArchive* destination, u32 fromId, u32 toId, u8 stream) {
  ThrottleWait();
  int opened = 0;
  if (!ExeFileOpen(source, fromId, stream, FILE_OPEN_READ, &opened))
    return;
  CExeStream* record = source->Find(fromId, stream);
  CFileBuffer* buffer = record->buffer;
  LockWaiting(buffer);
  if (!buffer->error && buffer->totalBytes) {
    destination->m_modified = true;
    u32 unique = 0;
    ArchiveWriteStream(destination->m_archive, toId, stream, &unique, buffer->Data(),
                       buffer->totalBytes, static_cast<u16>(buffer->extra));
  }
  BufferUnlock(buffer);
  ExeFileClose(source, fromId, stream, &opened);
}

}  // namespace
}  // namespace IExeFile

void ExeArchiveCopyFiles(CExeArchive* source, CExeArchive* destination,
                         TArray<ArchiveFileRecord>* records, ExeCopyProgressProc progress,
                         void* user, bool* canceled) {
  CritSectScope lock(&s_lock);
  ASSERT(source && destination && records && records->Count());
  *canceled = false;
  TArray<ArchiveFileRecord> existing;
  ArchiveListFiles(destination->m_archive, &existing);
  std::sort(records->begin(), records->end(), ByIdAndStream);
  std::sort(existing.begin(), existing.end(), ByIdAndStream);

  // Mark what to copy (1) and, per group, the stream after whose copy the
  // group's ids are relinked (2).
  u64 total = 0;
  ArchiveFileRecord* group = nullptr;
  const ArchiveFileRecord* d = existing.begin();
  for (ArchiveFileRecord* r = records->begin(); r != records->end();) {
    r->copyFlags = 1;
    if (!group) {
      group = r;
    } else if (group->highestId == r->highestId) {
      if (r->offset > group->offset)
        group = r;
    } else {
      group->copyFlags |= 2;
      group = r;
    }
    if (d == existing.end() || ByIdAndStream(*r, *d)) {
      total += r->weight;
      ++r;
    } else if (ByIdAndStream(*d, *r)) {
      ++d;
    } else {
      r->copyFlags = 0;
      if (r->highestId < d->highestId)
        group = nullptr;
      ++r;
      ++d;
    }
  }
  if (group)
    group->copyFlags |= 2;
  // A group is relinked to its copy as a whole, so every stream of a group
  // that is copied at all must be copied, or the streams the destination
  // already had would be lost with the old group.
  for (ArchiveFileRecord* r = records->begin(); r != records->end(); ++r) {
    if (r->copyFlags & 1)
      continue;
    for (const ArchiveFileRecord& other : *records) {
      if (other.highestId == r->highestId && (other.copyFlags & 1)) {
        r->copyFlags |= 1;
        total += r->weight;
        break;
      }
    }
  }

  std::sort(
      records->begin(), records->end(),
      [](const ArchiveFileRecord& a, const ArchiveFileRecord& b) { return a.offset < b.offset; });
  ArchiveSetAutoFlush(destination->m_archive, false);
  s_throttle = COPY_THROTTLE;
  u64 done = 0;
  for (const ArchiveFileRecord& r : *records) {
    if (!(r.copyFlags & 1))
      continue;
    const u32 copyId = r.highestId | FILE_ID_RESERVED_BIT;
    CopyStream(source, destination, r.highestId, copyId, r.stream);
    done += r.weight;
    if (progress && !progress(user, done, total)) {
      *canceled = true;
      break;
    }
    if (!(r.copyFlags & 2))
      continue;
    // The group is complete: its copy replaces the old group of its ids.
    CArchive* dst = destination->m_archive;
    u32 low = 0, high = 0;
    if (!ArchiveGetLinkRange(dst, copyId, &low, &high))
      continue;  // nothing of the group could be copied: keep what is there
    while (ArchiveGetLinkRange(dst, r.lowestId, &low, &high)) {
      ArchiveDelete(dst, high);
      if ((high | FILE_ID_RESERVED_BIT) != copyId)
        ArchiveDelete(dst, high | FILE_ID_RESERVED_BIT);
      if (low == high)
        break;
    }
    ArchiveLink(dst, r.highestId, copyId);
    ArchiveLink(dst, r.lowestId, copyId);
    ArchiveDelete(dst, copyId);
    destination->m_modified = true;
  }
  s_throttle = 0;
  ArchiveSetAutoFlush(destination->m_archive, true);
}

CDiskFile* ExeDiskFileOpen(const char16_t* fullPath, u32 flags, u32* error) {
  CritSectScope lock(&s_lock);
  u32 ignored;
  if (!error)
    error = &ignored;
  ThrottleWait();
  OpenResult open;
  if (!FindOrOpen(fullPath, KIND_DISK, flags, error, &open))
    return nullptr;
  CDiskFile* file = static_cast<CDiskFile*>(open.existing);
  if (!file) {
    if (open.size > MAX_ALLOC - sizeof(CFileBuffer) - 64 && (flags & FILE_OPEN_READ)) {
      // Too large to be read whole: refused rather than cut short.
      ExeIo().fileClose(open.conn, IO_FILE_DONT_TRUNCATE);
      *error = IO_ERROR_BAD_PATH;
      return nullptr;
    }
    file = new CDiskFile(fullPath, open.conn, *error, open.time, open.size);
  }
  if ((flags & FILE_OPEN_READ) && !file->m_buffer) {
    const u32 size = static_cast<u32>(file->m_size);
    file->m_buffer = BufferCreate(size);
    if (size)
      BufferRead(file->m_buffer, file, 0, size);
  }
  return file;
}

void ExeDiskFileRelease(CDiskFile* file) {
  CritSectScope lock(&s_lock);
  ASSERT(file);
  file->Release();
}

bool ExeDiskFileIsReady(CDiskFile* file) {
  CritSectScope lock(&s_lock);
  return file->m_buffer && file->m_buffer->op != OP_READING;
}

const void* ExeDiskFileLockData(CDiskFile* file, u32* bytes) {
  CritSectScope lock(&s_lock);
  ASSERT(file && bytes);
  CFileBuffer* buffer;
  for (;;) {
    buffer = file->m_buffer;
    ASSERT(buffer);
    LockWaiting(buffer);
    if (file->m_buffer == buffer)
      break;
    BufferUnlock(buffer);
  }
  *bytes = buffer->totalBytes;
  return buffer->Data();
}

u32 ExeDiskFileWrite(CDiskFile* file, const void* data, u32 bytes) {
  ASSERT(file);
  ASSERT(data || !bytes);
  CFileBuffer* buffer;
  {
    CritSectScope lock(&s_lock);
    ThrottleWait();
  }
  // Writes of one file run one at a time, in the order they were made; the
  // caller's reference keeps the file alive meanwhile.
  CritSectScope order(&file->m_writeLock);
  {
    CritSectScope lock(&s_lock);
    buffer = BufferCreate(bytes);
    if (bytes)
      std::memcpy(buffer->Data(), data, bytes);
    if (file->m_buffer)
      BufferRelease(file->m_buffer);
    file->m_buffer = buffer;
    file->m_size = bytes;
    BufferAddRef(buffer);  // held while the replacement reads it
  }
  const u32 ioError = ExeIo().fileReplace(file->m_path.c_str(), buffer->Data(), bytes);
  IoFile* reopened = nullptr;
  if (ioError == IO_ERROR_NONE) {
    // The connection still names the old file, now unlinked: take the new
    // one so that the sharing rules hold for it.
    u32 openError = 0;
    u64 size = 0, time = 0;
    reopened = ExeIo().fileOpen(file->m_path.c_str(), NotifyProc, &openError, IO_FILE_OPEN_WRITE, 0,
                                &size, &time);
  }
  CritSectScope lock(&s_lock);
  if (reopened) {
    ExeIo().fileClose(file->m_conn, IO_FILE_DONT_TRUNCATE);
    file->m_conn = reopened;
  }
  BufferRelease(buffer);
  return ioError == IO_ERROR_NONE ? FILE_SUCCESS : FILE_ERROR_WRITE_FAILED;
}

u64 ExeDiskFileGetTime(CDiskFile* file) {
  return file->m_time;
}

bool ExeDiskFileDelete(const char16_t* fullPath, u32* error) {
  CritSectScope lock(&s_lock);
  u32 ignored;
  if (!error)
    error = &ignored;
  if (s_objects.count(KeyOf(fullPath))) {
    *error = FILE_ERROR_OPEN_AS_OTHER;
    return false;
  }
  if (!ExeIo().fileDelete(fullPath)) {
    *error = FILE_ERROR_DELETE_FAILED;
    return false;
  }
  *error = FILE_SUCCESS;
  return true;
}

u32 ExeFileGetOpenObjectCount() {
  CritSectScope lock(&s_lock);
  return static_cast<u32>(s_objects.size());
}

u32 ExeFileGetBytesInFlight() {
  CritSectScope lock(&s_lock);
  return s_bytesInFlight;
}
