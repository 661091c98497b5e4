// The archive writer of the file client: one record per file version still
// to come or still to store. The request layer asks it which versions the
// archive holds (creating a record for each one missing) and hands it the
// files as they arrive; RunOne stores them, highest priority first and in
// the order they were asked for within a priority, so a file is never
// written before the files queued ahead of it (its dependencies).
//
// A payload that cannot be stored now (below the minimum priority, or at
// shutdown) is saved in stream 255 of its file id: the payload, zero bytes
// to a multiple of 4, then u32 CRC, u32 uncompressed size, u32 compressed
// size (0 for a payload already uncompressed). A saved payload counts as
// pending, so the next run stores it without fetching it again. A saved
// stream that does not hold a sound trailer is deleted and the file
// fetched again.
//
// Every file is checked by its CRC (continued over its file id) before it
// is written; a failed one goes back to the request layer, which fetches it
// whole (FileCliOnFileCorrupt). A file the archive refuses to store is the
// disk's fault: the writer stores nothing more, keeps that file's payload
// (saved when the writer goes, if the disk takes it then) and tells the
// request layer (FileCliOnWriteFailed), which stops fetching. The writer's
// lock is never held while it calls the request layer or the archive.
#pragma once

#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>
#include <type_traits>
#include <vector>

#include "base/os/critsect.h"
#include "base/rtl/file.h"
#include "net/filecli/fcapi.h"

constexpr u8 FC_SAVED_STREAM = 255;

class CFcArchiveWriter final : public IFileCliWriter {
 public:
  explicit CFcArchiveWriter(HArchive archive) : m_archive(archive) {}
  // Saves every payload still in memory.
  ~CFcArchiveWriter() override;

  bool Query(u32 priority, u32 fileId, u32 baseId, u32* deltaBase, bool* pending) override;
  void OnFileReceived(u32 fileId, u32 deltaBase, u32 crc, u32 uncompressedSize,
                      std::vector<u8>&& compressed) override;
  void ResetPriorities() override;
  void SetMode(u32 minimumPriority, bool pauseIncremental) override;
  void Reconcile() override;
  bool ReadFile(u32 fileId, std::vector<u8>* data) override;
  void DeleteFile(u32 fileId, u32 baseId) override;
  bool RunClientList() override { return false; }

  // Stores the first queued file when its data is there; false when there
  // is nothing to do yet, when another call is storing (one file at a time,
  // so files reach the archive in queue order), after the archive refused a
  // write, or, away from the client thread, when the first file's expansion
  // needs the client thread. The
  // owner calls it until it answers false, and again after each received
  // file.
  bool RunOne(bool clientThread = true);
  // Saves every payload held in memory into the archive.
  void SaveAll();
  u32 RecordCount();

 private:
  struct Record {
    u32 fileId = 0;
    u32 baseId = 0;
    u32 deltaBase = 0;
    u32 priority = 0;
    u64 order = 0;        // position in the queue within its priority
    bool hasData = false;
    bool saved = false;   // the payload is in stream 255
    bool busy = false;    // being stored by RunOne
    bool clientOnly = false;  // its expansion needs the client thread
    u32 crc = 0;
    u32 uncompressedSize = 0;
    std::vector<u8> data;  // the payload as it arrived
  };

  Record* First();
  bool StoreFirst(bool clientThread);
  bool Save(Record* record);
  bool LoadSaved(Record* record);

  HArchive m_archive;
  CritSect m_lock;
  std::map<u32, Record> m_records;  // by file id
  u64 m_nextOrder = 0;
  u32 m_minimumPriority = 0;
  bool m_writeFailed = false;  // the archive refused a write: nothing more is stored
  std::atomic<bool> m_storing{false};
};

// An archive writer that hands every call to a CFcArchiveWriter; owners
// that watch the files arriving derive from it and override
// OnFileReceived (calling this one's). The owner's RunAll, on the client
// thread, stores what is queued. The background thread that stores files as
// they arrive comes with CFcBackgroundWriter below, the only class that can
// start it.
class CFcArchiveWriterRelay : public IFileCliWriter {
 public:
  explicit CFcArchiveWriterRelay(HArchive archive) : m_inner(archive) {}
  ~CFcArchiveWriterRelay() override;
  bool Query(u32 priority, u32 fileId, u32 baseId, u32* deltaBase, bool* pending) override {
    const bool present = m_inner.Query(priority, fileId, baseId, deltaBase, pending);
    if (*pending)
      Wake();  // a payload saved by an earlier run can be stored now
    return present;
  }
  void OnFileReceived(u32 fileId, u32 deltaBase, u32 crc, u32 uncompressedSize,
                      std::vector<u8>&& compressed) override {
    m_inner.OnFileReceived(fileId, deltaBase, crc, uncompressedSize, std::move(compressed));
    Wake();
  }
  void ResetPriorities() override { m_inner.ResetPriorities(); }
  void SetMode(u32 minimumPriority, bool pauseIncremental) override {
    m_inner.SetMode(minimumPriority, pauseIncremental);
    Wake();
  }
  void Reconcile() override { m_inner.Reconcile(); }
  bool ReadFile(u32 fileId, std::vector<u8>* data) override {
    return m_inner.ReadFile(fileId, data);
  }
  void DeleteFile(u32 fileId, u32 baseId) override { m_inner.DeleteFile(fileId, baseId); }
  bool RunClientList() override { return false; }
  // Stores every queued file whose data is there (on the client thread).
  void RunAll() {
    while (m_inner.RunOne()) {
    }
  }
  // Tests: waits until the background thread has stored all it can.
  void WaitBackgroundIdle();

 protected:
  // True once the background thread was asked to stop: work a derived
  // writer does on that thread may end early.
  bool StopRequested() const { return m_stop; }

  CFcArchiveWriter m_inner;

 private:
  template <class>
  friend class CFcBackgroundWriter;

  // The thread stores files until it is asked to stop; StopThread lets it
  // finish the file it is storing and leaves the rest queued (the writer
  // saves their payloads when it goes, and the next run stores them).
  void StartThread();
  void StopThread();
  void Wake();
  void BackgroundLoop();

  std::thread m_thread;
  std::mutex m_mutex;
  std::condition_variable m_changed;
  bool m_running = false;  // the thread was started and not yet stopped
  bool m_wake = false;
  std::atomic<bool> m_stop{false};
  bool m_idle = true;
};

// A relay (or a writer derived from one) with the background thread that
// stores files as they arrive. Being the most derived class, it stops the
// thread before any member of the writer it wraps goes: the thread's calls
// reach the file client, which calls the writer back, so a derived writer
// must stay whole until the thread has ended.
//
// StopBackground (also run by the destructor) must come before the file
// client stops; the owner's RunAll stores whatever the thread leaves (files
// whose expansion needs the client thread).
template <class Writer>
class CFcBackgroundWriter final : public Writer {
  static_assert(std::is_base_of_v<CFcArchiveWriterRelay, Writer>);

 public:
  using Writer::Writer;
  ~CFcBackgroundWriter() override { this->StopThread(); }
  void StartBackground() { this->StartThread(); }
  // Waits for the file being stored; the rest stay queued.
  void StopBackground() { this->StopThread(); }
};
