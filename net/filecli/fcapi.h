// The file client's request layer: callers ask for archive files by base id
// in tasks of three priorities. The layer resolves them through the
// dependency table into file versions, asks the archive writer which of
// them the archive already holds, requests the rest from the current file
// server in batches of up to 16 (at most 32 in flight), hands received
// files to the writer, and tells each task's event context when all of its
// files are in the archive.
//
// The layer talks to the server table and to the archive writer through the
// two interfaces below; they never call back into it while holding a lock of
// their own, and call the FileCliOn* entries from any thread. Everything
// here is guarded by one file-client lock.
//
// A task's sequence number is the caller's: each property context counts
// its own (1, 2, ... 0xFFFFFFFF, then 1 again; 0 is never used), and a
// property context that is destroyed takes its tasks with it.
// Completion reaches the task's event context (the active one when the task
// was made) as EventContextMarkIds(context, sequence) and, when asked for,
// as event 0 carrying the 4-byte sequence.
#pragma once

#include <vector>

#include "base/rtl/types.h"
#include "net/filecli/fcconn.h"

constexpr u32 FILECLI_NUM_PRIORITY = 3;
constexpr u32 FILECLI_MAX_IN_FLIGHT = 32;
constexpr u32 FILECLI_BASE_ID_DEPENDENCIES = 4097;
constexpr u32 FILECLI_BASE_ID_PROGRAM = 4102;

// FileCliRequestFiles flags.
constexpr u32 FILECLI_REQUEST_PRIORITY_MASK = 0x03;
constexpr u32 FILECLI_REQUEST_POST_EVENT = 0x10;
constexpr u32 FILECLI_REQUEST_NO_DEPENDENCIES = 0x20;
constexpr u32 FILECLI_REQUEST_ALL_FILES = 0x40;

enum EFileCliState : u32 {
  FILECLI_STATE_RESOLVING = 0,
  FILECLI_STATE_CONNECTING = 1,
  FILECLI_STATE_CONNECTED = 2,
  FILECLI_STATE_DONE = 3,
  FILECLI_STATE_CONNECT_FAILURE = 4,
  // The data archive refused a write (the disk is full or failing): nothing
  // more is fetched, and every task not done reports this state.
  FILECLI_STATE_WRITE_FAILURE = 5,
};

// FileCliGetProgress's record, in this order.
struct FileCliProgress {
  u32 fileReceived;    // bytes of the file being transferred (0 when none)
  u32 fileBytes;       // that file's compressed size (0 when none)
  u32 downloadIndex;   // files downloaded or needing no download
  u32 skipped;         // files that needed no transfer
  u32 bloatIndex;      // files finished and released
  u32 indexTotal;      // files wanted since start
  u32 bytesReceived;   // file data received since start
  u32 notFinal;        // 1 while the totals may still grow
};

// What the request layer asks of the server table.
class IFileCliServers {
 public:
  virtual ~IFileCliServers() = default;
  // Sends one request of 1..16 files to the current server.
  virtual void RequestFiles(const FcRequestEntry* entries, u32 count) = 0;
  virtual void SendCancel() = 0;
  virtual void SetBusy(bool busy) = 0;
  virtual void SetMode(bool slowTransfer) = 0;
  virtual EFileCliState GetState() = 0;
  virtual void GetProgress(u32* fileReceived, u32* fileBytes, u64* bytesReceived) = 0;
  // Drops the current server (it sent a bad file twice); the next one takes over.
  virtual void DisconnectCurrent() = 0;
  virtual u32 GetPort() = 0;
};

// What the request layer asks of the archive writer.
class IFileCliWriter {
 public:
  virtual ~IFileCliWriter() = default;
  // True when the archive holds this version. Otherwise the writer keeps a
  // record of the file, *deltaBase is the older version a delta may refer
  // to (0 for none) and *pending tells that the writer already holds its data.
  virtual bool Query(u32 priority, u32 fileId, u32 baseId, u32* deltaBase, bool* pending) = 0;
  virtual void OnFileReceived(u32 fileId, u32 deltaBase, u32 crc, u32 uncompressedSize,
                              std::vector<u8>&& compressed) = 0;
  virtual void ResetPriorities() = 0;
  virtual void SetMode(u32 minimumPriority, bool pauseIncremental) = 0;
  // Moves versions the loaded dependency table no longer names aside.
  virtual void Reconcile() = 0;
  // Reads a stored file by id; false when the archive does not hold it.
  virtual bool ReadFile(u32 fileId, std::vector<u8>* data) = 0;
  virtual void DeleteFile(u32 fileId, u32 baseId) = 0;
  // Finishes at most one file that needs the client's thread; true when one was.
  virtual bool RunClientList() = 0;
};

void FileCliInitialize(IFileCliServers* servers, IFileCliWriter* writer);
void FileCliShutdown();

// A new task; returns its sequence.
u32 FileCliRequestFiles(const u32* baseIds, u32 count, u32 flags);
void FileCliCancel(u32 sequence);
// With a sequence: DONE when the caller has no such task; with 0: DONE when
// no task is left; otherwise the server table's state.
EFileCliState FileCliGetState(u32 sequence);
EFileCliState FileCliGetProgress(FileCliProgress* progress);
// Every frame on the client's thread: finishes at most one file there;
// true when one was finished.
bool FileCliUpdate();
// Bits 0-1 the minimum priority the writer works on, bit 30 incremental
// expansion paused, bit 31 the slow transfer mode.
void FileCliSetMode(u32 mode);
EFileCliState FileCliGetProgramFileId(u32* fileId);
u32 FileCliRequestProgramFile();
u32 FileCliGetPort();

// From the server table.
// A server's info (programFileId nonzero), or the current server lost (all 0).
void FileCliOnServer(u32 programFileId, u32 dependencyFileId, u32 infoValue);
// False when no file of that id is wanted (the data is dropped).
bool FileCliOnFileReceived(u32 fileId, u32 crc, u32 uncompressedSize,
                           std::vector<u8>&& compressed);
void FileCliOnCancelReply(u32 fileId);

// From the archive writer.
// A file failed to decompress, its CRC or its expansion: fetched again.
void FileCliOnFileCorrupt(u32 fileId, u32 baseId);
// The data archive refused to store a file: the disk's fault, not the
// server's. Nothing more is requested; what is stored stays.
void FileCliOnWriteFailed(u32 fileId);
// A dependency table was written; 0 or the EFcDepError of loading it.
u32 FileCliOnSpecialFile(u32 baseId, u32 bytes, const void* data);
// A stored file that failed to load (error nonzero) is deleted and fetched again.
void FileCliCheckCorrupt(u32 fileId, u32 baseId, u32 error);
void FileCliScheduleAndPrune(bool prune);
