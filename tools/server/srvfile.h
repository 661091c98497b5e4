// The stand-in file service of qvserver: it serves the files of a content
// archive over the file servers' packet protocol. A connection opens with
// the client's 21-byte hello and is answered with the server info; then the
// client requests up to 16 files at a time, each answered with a file header
// and data packets (compressed, as a delta when the client names an older
// version the content archive holds). At most the announced chunk size of
// file data is sent beyond the client's last acknowledgement. Keep-alives
// are answered; a cancel drops every queued file and is answered with the id
// of the last file sent.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

// Every file of a content archive, kept in memory.
class CSrvFileStore {
 public:
  // Reads stream 0 of every file id; false with a message when the archive
  // cannot be read.
  bool Load(const std::string& path, std::string* error);
  const std::vector<std::uint8_t>* Find(std::uint32_t fileId) const;
  // The file id the archive links a base id to (its current version),
  // whether that id lies below or above the base id; 0 when the base id has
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
  std::map<std::uint32_t, std::vector<std::uint8_t>> m_files;
  std::map<std::uint32_t, std::uint32_t> m_links;  // either id of a link -> the other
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
