// A deterministic I/O layer for tests: files live in memory, requests wait
// in one queue until the test runs them, and every request is logged.
#pragma once

#include <algorithm>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/rtl/exe/exeio.h"

namespace ExeIoTest {

// A file of the test layer; the file manager sees it as an opaque IoFile.
struct CTestFile {
  std::u16string path;
  IoFileNotifyProc notify;
  bool writable;
  u32 writesInFlight = 0;
};

inline CTestFile* TestFile(IoFile* file) {
  return reinterpret_cast<CTestFile*>(file);
}
inline IoFile* AsIoFile(CTestFile* file) {
  return reinterpret_cast<IoFile*>(file);
}

using Bytes = std::vector<u8>;

class CTestIo {
 public:
  enum Code : u32 { FLUSH = 0, READ = 1, MARKER = 2, WRITE = 3, CLOSE = 4 };
  struct Task {
    u32 id;
    CTestFile* file;
    u32 code;
    u64 offset;
    void* buffer;
    u32 bytes;
    bool notify;
    unsigned_ptr user;
    u64 truncate;
  };

  CTestIo() {
    s_current = this;
    m_previous = ExeIoSetApi(&s_api);
  }
  ~CTestIo() {
    RunAll();
    ExeIoSetApi(m_previous);
    s_current = nullptr;
  }

  // Runs the oldest request; false when none waits.
  bool RunOne() {
    if (m_tasks.empty())
      return false;
    Task task = m_tasks.front();
    m_tasks.pop_front();
    Bytes& disk = m_disk[task.file->path];
    IoFileNotification note = {task.user,   task.id,    0,         task.offset,
                               task.buffer, task.bytes, task.bytes};
    if ((task.code == WRITE || task.code == FLUSH) && m_fail && m_fail(task)) {
      // Nothing reaches the disk.
      note.result = IO_ERROR_BAD_PATH;
      note.bytesDone = 0;
      if (task.code == WRITE)
        --task.file->writesInFlight;
      Log(std::string(task.code == WRITE ? "write " : "flush ") + std::to_string(task.offset) +
          "+" + std::to_string(task.bytes) + " failed");
      m_done.push_back(task.id);
      unsigned_ptr fileUser = 0;
      if (task.notify)
        task.file->notify(AsIoFile(task.file), task.code, &note, &fileUser);
      return true;
    }
    switch (task.code) {
      case FLUSH:
        if (task.truncate != IO_FILE_DONT_TRUNCATE) {
          disk.resize(task.truncate);
          Log("flush truncate " + std::to_string(task.truncate));
        } else {
          Log("flush");
        }
        break;
      case READ:
        ReadDisk(disk, task.offset, task.buffer, task.bytes);
        Log("read " + std::to_string(task.offset) + "+" + std::to_string(task.bytes));
        break;
      case WRITE:
        WriteDisk(&disk, task.offset, task.buffer, task.bytes);
        --task.file->writesInFlight;
        Log("write " + std::to_string(task.offset) + "+" + std::to_string(task.bytes));
        break;
      case MARKER:
        break;
      case CLOSE:
        if (task.truncate != IO_FILE_DONT_TRUNCATE)
          disk.resize(task.truncate);
        Log("close");
        m_files.erase(std::find_if(m_files.begin(), m_files.end(),
                                   [&](const auto& f) { return f.get() == task.file; }));
        return true;
    }
    m_done.push_back(task.id);
    unsigned_ptr fileUser = 0;
    if (task.notify)
      task.file->notify(AsIoFile(task.file), task.code, &note, &fileUser);
    return true;
  }
  void RunAll() {
    while (RunOne()) {
    }
  }

  std::map<std::u16string, Bytes> m_disk;
  std::vector<std::u16string> m_readOnly;  // paths that open for reading only
  std::vector<std::string> m_log;
  u32 m_maxWritesInFlight = 0;
  // Decides which queued writes and flushes fail (none when empty).
  std::function<bool(const Task&)> m_fail;
  bool m_failReplace = false;  // whole-file replacements fail

 private:
  void Log(const std::string& text) { m_log.push_back(text); }

  static void ReadDisk(const Bytes& disk, u64 offset, void* buffer, u32 bytes) {
    auto* out = static_cast<u8*>(buffer);
    std::memset(out, 0, bytes);
    if (offset < disk.size())
      std::memcpy(out, disk.data() + offset, std::min<u64>(bytes, disk.size() - offset));
  }
  static void WriteDisk(Bytes* disk, u64 offset, const void* data, u32 bytes) {
    if (disk->size() < offset + bytes)
      disk->resize(offset + bytes);
    std::memcpy(disk->data() + offset, data, bytes);
  }

  u32 Queue(Task task) {
    task.id = ++m_nextId;
    if (task.code == WRITE) {
      ++task.file->writesInFlight;
      m_maxWritesInFlight = std::max(m_maxWritesInFlight, task.file->writesInFlight);
    }
    m_tasks.push_back(task);
    return task.id;
  }

  static IoFile* Open(const char16_t* path, IoFileNotifyProc notify, u32* error, u32 flags,
                      unsigned_ptr, u64* size, u64* time) {
    CTestIo* self = s_current;
    auto found = self->m_disk.find(path);
    const bool readOnly = std::find(self->m_readOnly.begin(), self->m_readOnly.end(),
                                    std::u16string(path)) != self->m_readOnly.end();
    if (found == self->m_disk.end()) {
      if (!(flags & IO_FILE_OPEN_WRITE) || (flags & IO_FILE_OPEN_NO_CREATE)) {
        *error = IO_ERROR_NOT_FOUND;
        return nullptr;
      }
      self->m_disk[path];
    }
    if (readOnly && (flags & IO_FILE_OPEN_WRITE)) {
      *error = IO_ERROR_ACCESS;
      return nullptr;
    }
    *error = readOnly                           ? IO_ERROR_ACCESS
             : (flags & IO_FILE_OPEN_READ_ONLY) ? IO_ERROR_SHARING
                                                : IO_ERROR_NONE;
    *size = self->m_disk[path].size();
    *time = 0x01D0000000000000;
    self->m_files.push_back(std::make_unique<CTestFile>(CTestFile{path, notify, !*error}));
    return AsIoFile(self->m_files.back().get());
  }
  static void Close(IoFile* file, u64 size) {
    s_current->Queue({0, TestFile(file), CLOSE, 0, nullptr, 0, false, 0, size});
  }
  static u32 Read(IoFile* file, void* buffer, u64 offset, u32 bytes, u32 flags, unsigned_ptr user) {
    if (flags & IO_FILE_NOW) {
      ReadDisk(s_current->m_disk[TestFile(file)->path], offset, buffer, bytes);
      return 0;
    }
    return s_current->Queue({0, TestFile(file), READ, offset, buffer, bytes, true, user, 0});
  }
  static u32 Write(IoFile* file, const void* buffer, u64 offset, u32 bytes, u32 flags,
                   unsigned_ptr user) {
    if (flags & IO_FILE_NOW) {
      WriteDisk(&s_current->m_disk[TestFile(file)->path], offset, buffer, bytes);
      return 0;
    }
    return s_current->Queue(
        {0, TestFile(file), WRITE, offset, const_cast<void*>(buffer), bytes, true, user, 0});
  }
  static u32 Flush(IoFile* file, u32 notify, u64 size, unsigned_ptr user) {
    return s_current->Queue({0, TestFile(file), FLUSH, 0, nullptr, 0, notify != 0, user, size});
  }
  static u32 Marker(IoFile* file, u32 notify, unsigned_ptr user) {
    return s_current->Queue({0, TestFile(file), MARKER, 0, nullptr, 0, notify != 0, user, 0});
  }
  static bool Wait(IoFile*, u32 taskId, u32) {
    CTestIo* self = s_current;
    while (std::find(self->m_done.begin(), self->m_done.end(), taskId) == self->m_done.end() &&
           self->RunOne()) {
    }
    return true;
  }
  static bool Delete(const char16_t* path) { return s_current->m_disk.erase(path) > 0; }
  static void Sleep(u32) { s_current->RunOne(); }
  static u32 Replace(const char16_t* path, const void* data, u32 bytes) {
    CTestIo* self = s_current;
    if (self->m_failReplace) {
      self->Log("replace " + std::to_string(bytes) + " failed");
      return IO_ERROR_BAD_PATH;
    }
    const u8* p = static_cast<const u8*>(data);
    self->m_disk[path].assign(p, p + bytes);
    self->Log("replace " + std::to_string(bytes));
    return IO_ERROR_NONE;
  }

  static inline CTestIo* s_current = nullptr;
  static inline const ExeIoApi s_api = {Open,   Close, Read,   Write, Flush,
                                        Marker, Wait,  Delete, Sleep, Replace};
  const ExeIoApi* m_previous = nullptr;
  std::deque<Task> m_tasks;
  std::vector<u32> m_done;
  u32 m_nextId = 0;
  std::vector<std::unique_ptr<CTestFile>> m_files;
};

}  // namespace ExeIoTest
