// One connection of the file client to a file server: the packet parser,
// the request cycles with the adaptive chunk size, file headers and data,
// acknowledgements, keep-alive and cancel. The connection owns no socket:
// its owner feeds it the received bytes with OnData and gives it a send
// procedure. It is not thread-safe; the owner holds its lock around every
// call, and the callbacks are made from inside those calls.
//
// A protocol fault (bad sequence, a length outside 4..32772, an unknown or
// misplaced type, a size out of range, data past the end or without a
// header, a second header, a file the owner does not know) makes OnData
// return false after logging the reason; the owner then drops the server.
#pragma once

#include <vector>

#include "base/rtl/types.h"
#include "net/filecli/fcwire.h"

struct FcRequestEntry {
  u32 fileId;
  u32 baseId;  // an older version held locally, the base of a delta; 0 for none
};

struct FcConnCallbacks {
  void* user = nullptr;
  // Sends bytes on the connection; false when it is gone.
  bool (*send)(void* user, const void* data, u32 bytes) = nullptr;
  // The server info arrived.
  void (*onInfo)(void* user) = nullptr;
  // A whole file arrived; takes the compressed bytes. False when no record
  // of that file exists (a protocol fault).
  bool (*onFile)(void* user, u32 fileId, u32 crc, u32 uncompressedSize,
                 std::vector<u8>* compressed) = nullptr;
  void (*onCancelReply)(void* user, u32 fileId) = nullptr;
};

constexpr u32 FC_MODE_COUNT = 2;
// A cycle answered within the threshold is fast, after twice it slow.
constexpr u32 FC_MODE_THRESHOLD_MS[FC_MODE_COUNT] = {10000, 500};

class CFcConnection {
 public:
  explicit CFcConnection(const FcConnCallbacks& callbacks) : m_cb(callbacks) {}

  // The TCP connection is up (the hello went out with the connect).
  void OnConnected(u32 nowMs);
  // Parses received bytes; *consumed tells how many were used (the rest
  // stays with the socket layer until more arrive). False on a protocol
  // fault.
  bool OnData(const u8* bytes, u32 count, u32* consumed, u32 nowMs);

  // Only the current server may send file headers, data, keep-alive
  // replies and cancel replies.
  void SetCurrent(bool current, u32 nowMs);
  void SetBusy(bool busy, u32 nowMs);
  void SetMode(u32 mode);
  // One request of 1..16 files; an outstanding acknowledgement rides along.
  void RequestFiles(const FcRequestEntry* entries, u32 count, u32 nowMs);
  void SendCancel();
  void SendKeepAlive(u32 nowMs);

  bool IsReady() const { return m_ready; }
  bool IsCurrent() const { return m_current; }
  u32 InfoValue() const { return m_infoValue; }
  u32 DependencyFileId() const { return m_dependencyFileId; }
  u32 ProgramFileId() const { return m_programFileId; }
  u32 Chunk(u32 mode) const { return m_chunk[mode]; }
  u32 AnnouncedChunk() const { return m_announcedChunk; }
  u32 LastReceiveMs() const { return m_lastReceive; }
  u32 LastKeepAliveMs() const { return m_lastKeepAlive; }
  // Bytes of the file in progress received and expected (0, 0 when none),
  // and the file data received on this connection in all.
  void GetProgress(u32* received, u32* expected, u64* total) const;
  // Forgets the file in progress (the owner re-requests what was in flight).
  void ForgetFile();

 private:
  bool Fault(const char* reason);
  bool Dispatch(const u8* packet, u32 length, u32 nowMs);
  void BeginCycle(u32 nowMs);
  void OnNewCycle(u32 nowMs);
  void AnnounceChunk();
  void SendAck();
  void Send(const u8* data, u32 bytes);

  FcConnCallbacks m_cb;
  bool m_ready = false;
  bool m_current = false;
  bool m_busy = false;
  u32 m_mode = 0;
  u32 m_infoValue = 0;
  u32 m_dependencyFileId = 0;
  u32 m_programFileId = 0;
  u8 m_sendSeq = FC_INITIAL_SEQ;
  u8 m_receiveSeq = FC_INITIAL_SEQ;
  u32 m_fastCount = 0;
  u32 m_slowCount = 0;
  u32 m_cycleStart = 0;
  u32 m_announcedChunk = FC_CHUNK_DEFAULT;
  u32 m_chunk[FC_MODE_COUNT] = {FC_CHUNK_DEFAULT, FC_CHUNK_MIN};
  u32 m_unacked = 0;
  u32 m_lastReceive = 0;
  u32 m_lastKeepAlive = 0;
  u64 m_total = 0;
  // A packet longer than FC_IN_PLACE_MAX, collected with its header.
  std::vector<u8> m_long;
  u32 m_longFill = 0;
  u32 m_longEnd = 0;
  // The file in progress.
  u32 m_fileId = 0;
  u32 m_fileSize = 0;
  u32 m_fileCrc = 0;
  std::vector<u8> m_fileData;
  u32 m_fileExpected = 0;
};
