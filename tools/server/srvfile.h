// The stand-in file service of qvserver: it serves the files of a content
// archive over the file servers' packet protocol. A connection opens with
// the client's 21-byte hello and is answered with the server info; then the
// client requests up to 16 files at a time, each answered with a file header
// and data packets (compressed, as a delta when the client names an older
// version the content archive holds). At most the announced chunk size of
// file data is sent beyond the client's last acknowledgement. Keep-alives
// are answered; a cancel drops every queued file and is answered with the id
// of the last file sent. A connection that queues more than QUEUE_MAX files
// is closed.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

class CArchiveFileDevice;
class CArchiveSync;

// Every file of a content archive, kept in memory. A file linked under
// several ids (two, or a group of any size) is kept once; the archive stays
// open for reading so that every id of a group is found: its listing names
// only a group's lowest and highest ids.
class CSrvFileStore {
 public:
  CSrvFileStore();
  ~CSrvFileStore();
  // Reads stream 0 of every file; false with a message when the archive
  // cannot be read (the store is then empty).
  bool Load(const std::string& path, std::string* error);
  // The data of any id of a file; null for an id the archive lacks.
  const std::vector<std::uint8_t>* Find(std::uint32_t fileId) const;
  // The file id the archive links a base id to (its current version): the
  // highest id of its group, or the lowest when the base id is the highest
  // (a link made by hand to a version id below it); 0 when the base id has
  // no link of its own.
  std::uint32_t LinkedFileId(std::uint32_t baseId) const;
  // The file compressed against `base` (plain when null); plain payloads are
  // made once and kept.
  const std::vector<std::uint8_t>& Payload(std::uint32_t fileId,
                                           const std::vector<std::uint8_t>& data,
                                           const std::vector<std::uint8_t>* base,
                                           std::vector<std::uint8_t>* scratch) const;
  std::size_t Count() const { return m_files.size(); }

 private:
  // The lowest and highest id of the group `fileId` belongs to; false when
  // the archive lacks it.
  bool Group(std::uint32_t fileId, std::uint32_t* lowest, std::uint32_t* highest) const;

  std::unique_ptr<CArchiveFileDevice> m_device;
  std::unique_ptr<CArchiveSync> m_archive;
  std::map<std::uint32_t, std::vector<std::uint8_t>> m_files;  // by a group's lowest id
  mutable std::map<std::uint32_t, std::vector<std::uint8_t>> m_plain;
};

struct SrvFileSettings {
  std::uint32_t infoValue = 0;
  std::uint32_t dependencyFileId = 0;  // FileDependencyId
  std::uint32_t programFileId = 0;     // FileProgramId
};

class CSrvFileConn {
 public:
  CSrvFileConn(const CSrvFileStore* store, const SrvFileSettings& settings)
      : m_store(store), m_settings(settings) {}

  // Bytes of the hello a connection starts with, checked by Start.
  static constexpr std::uint32_t HELLO_BYTES = 21;
  // Files a connection may have queued and not yet sent. The client keeps
  // at most 32 in flight; a connection that asks for more than this without
  // taking what it asked for is refused, so it cannot grow the server.
  static constexpr std::size_t QUEUE_MAX = 256;
  static bool IsHello(const std::uint8_t* hello);
  // Queues the server info.
  void Start(std::vector<std::uint8_t>* out);
  // Consumes whole packets of `in`; false with *reason on a protocol fault.
  bool OnBytes(std::vector<std::uint8_t>* in, std::vector<std::uint8_t>* out,
               const char** reason);
  // Queues file packets while the window is open and `out` holds less than
  // `outLimit` bytes.
  void Pump(std::vector<std::uint8_t>* out, std::size_t outLimit);

 private:
  struct Pending {
    std::uint32_t fileId;
    std::uint32_t baseId;
  };
  void PutPacket(std::vector<std::uint8_t>* out, std::uint8_t type, const std::uint8_t* body,
                 std::uint32_t bytes);
  bool StartFile(std::vector<std::uint8_t>* out);

  const CSrvFileStore* m_store;
  SrvFileSettings m_settings;
  std::uint8_t m_seq = 0xF1;
  std::uint32_t m_chunk = 16384;
  std::uint32_t m_unacked = 0;
  std::deque<Pending> m_queue;
  // The file being sent.
  std::uint32_t m_fileId = 0;
  std::uint32_t m_lastSent = 0;
  const std::vector<std::uint8_t>* m_payload = nullptr;
  std::vector<std::uint8_t> m_delta;
  std::size_t m_sent = 0;
};
