#include "tools/server/srvfile.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "base/compress/compress.h"
#include "base/rtl/bytes.h"
#include "base/rtl/crc.h"
#include "base/rtl/exe/archsync.h"
#include "net/filecli/fcwire.h"

CSrvFileStore::CSrvFileStore() = default;

// The archive closes before the device it reads.
CSrvFileStore::~CSrvFileStore() = default;

bool CSrvFileStore::Load(const std::string& path, std::string* error) {
  m_archive.reset();
  m_device.reset();
  m_files.clear();
  m_plain.clear();
  auto device = std::make_unique<CArchiveFileDevice>();
  if (const int e = device->Open(path.c_str(), false, SYS_OPEN_EXISTING)) {
    *error = "cannot open the content archive " + path + " (error " + std::to_string(e) + ")";
    return false;
  }
  auto sync = std::make_unique<CArchiveSync>();
  ArchiveOpenStatus status;
  if (!sync->Open(device.get(), false, nullptr, &status)) {
    *error = path + " is not a data archive";
    return false;
  }
  // One record per group of ids sharing data; any id of a group finds the
  // group's lowest through the archive, so the data are kept once, there.
  TArray<ArchiveFileRecord> records;
  ArchiveListFiles(sync->Archive(), &records);
  for (const ArchiveFileRecord& r : records) {
    if (r.stream != 0)
      continue;
    TArray<u8> data;
    if (!sync->ReadData(r.highestId, 0, &data)) {
      *error = path + ": file " + std::to_string(r.highestId) + " is damaged";
      m_files.clear();
      return false;
    }
    m_files[r.lowestId].assign(data.Ptr(), data.Ptr() + data.Count());
  }
  m_device = std::move(device);
  m_archive = std::move(sync);
  return true;
}

bool CSrvFileStore::Group(std::uint32_t fileId, std::uint32_t* lowest,
                          std::uint32_t* highest) const {
  return fileId && m_archive && ArchiveGetLinkRange(m_archive->Archive(), fileId, lowest, highest);
}

const std::vector<std::uint8_t>* CSrvFileStore::Find(std::uint32_t fileId) const {
  std::uint32_t lowest = 0, highest = 0;
  if (!Group(fileId, &lowest, &highest))
    return nullptr;
  auto it = m_files.find(lowest);
  return it == m_files.end() ? nullptr : &it->second;
}

std::uint32_t CSrvFileStore::LinkedFileId(std::uint32_t baseId) const {
  std::uint32_t lowest = 0, highest = 0;
  if (!Group(baseId, &lowest, &highest) || lowest == highest)
    return 0;
  return baseId == highest ? lowest : highest;
}

const std::vector<std::uint8_t>& CSrvFileStore::Payload(std::uint32_t fileId,
                                                       const std::vector<std::uint8_t>& data,
                                                       const std::vector<std::uint8_t>* base,
                                                       std::vector<std::uint8_t>* scratch) const {
  // Every id of a linked group shares one compressed copy, kept under the
  // group's lowest id as the file itself is.
  std::uint32_t key = fileId, highest = 0;
  if (!Group(fileId, &key, &highest))
    key = fileId;
  if (!base) {
    auto it = m_plain.find(key);
    if (it != m_plain.end())
      return it->second;
  }
  std::vector<std::uint8_t>& out = base ? *scratch : m_plain[key];
  const u32 size = static_cast<u32>(data.size());
  out.resize(size);
  u32 compressed = 0;
  CmpCompress(out.data(), &compressed, data.data(), size, base ? base->data() : nullptr,
              base ? static_cast<u32>(base->size()) : 0, 0);
  out.resize(compressed);
  return out;
}

bool CSrvFileConn::IsHello(const std::uint8_t* hello) {
  std::uint8_t expected[FC_HELLO_BYTES];
  FcHelloBuild(expected);
  return std::memcmp(hello, expected, FC_HELLO_BYTES) == 0;
}

void CSrvFileConn::PutPacket(std::vector<std::uint8_t>* out, std::uint8_t type,
                             const std::uint8_t* body, std::uint32_t bytes) {
  const std::size_t at = out->size();
  out->resize(at + FC_HEADER_BYTES + bytes);
  FcPutHeader(out->data() + at, m_seq, type, FC_HEADER_BYTES + bytes);
  if (bytes)
    std::memcpy(out->data() + at + FC_HEADER_BYTES, body, bytes);
}

void CSrvFileConn::Start(std::vector<std::uint8_t>* out) {
  std::uint8_t info[FC_INFO_BYTES - FC_HEADER_BYTES] = {};
  BytePut32(info + 0, m_settings.infoValue);
  BytePut32(info + 4, m_settings.dependencyFileId);
  BytePut32(info + 8, m_settings.programFileId);
  PutPacket(out, FC_TYPE_SERVER_INFO, info, sizeof(info));
}

bool CSrvFileConn::OnBytes(std::vector<std::uint8_t>* in, std::vector<std::uint8_t>* out,
                           const char** reason) {
  std::size_t at = 0;
  bool ok = true;
  while (ok && in->size() - at >= FC_HEADER_BYTES) {
    const std::uint8_t* p = in->data() + at;
    const std::uint32_t length = FcGetLength(p);
    if (length < FC_HEADER_BYTES || length > FC_PACKET_MAX) {
      *reason = "packet length out of range";
      ok = false;
      break;
    }
    if (in->size() - at < length)
      break;
    m_seq = p[0];
    switch (p[1]) {
      case FC_TYPE_REQUEST: {
        const std::uint32_t count = (length - FC_HEADER_BYTES) / 8;
        if ((length - FC_HEADER_BYTES) % 8 || !count || count > FC_REQUEST_MAX) {
          *reason = "malformed file request";
          ok = false;
          break;
        }
        if (m_queue.size() + count > QUEUE_MAX) {
          *reason = "too many queued file requests";
          ok = false;
          break;
        }
        for (std::uint32_t i = 0; i < count; ++i)
          m_queue.push_back({ByteGet32(p + 4 + 8 * i), ByteGet32(p + 8 + 8 * i)});
        break;
      }
      case FC_TYPE_ACK:
        if (length != 8) {
          *reason = "malformed acknowledgement";
          ok = false;
          break;
        }
        m_unacked -= std::min(m_unacked, ByteGet32(p + 4));
        break;
      case FC_TYPE_KEEP_ALIVE:
        PutPacket(out, FC_TYPE_KEEP_ALIVE_REPLY, nullptr, 0);
        break;
      case FC_TYPE_CANCEL: {
        m_queue.clear();
        m_payload = nullptr;
        m_fileId = 0;
        m_sent = 0;
        std::uint8_t body[4];
        BytePut32(body, m_lastSent);
        PutPacket(out, FC_TYPE_CANCEL, body, sizeof(body));
        break;
      }
      case FC_TYPE_SET_CHUNK:
        if (length != 12) {
          *reason = "malformed chunk size";
          ok = false;
          break;
        }
        m_chunk = std::clamp(ByteGet32(p + 8), FC_CHUNK_MIN, FC_CHUNK_MAX);
        break;
      default:
        *reason = "unknown packet type";
        ok = false;
        break;
    }
    at += length;
  }
  in->erase(in->begin(), in->begin() + static_cast<std::ptrdiff_t>(at));
  return ok;
}

bool CSrvFileConn::StartFile(std::vector<std::uint8_t>* out) {
  while (!m_queue.empty()) {
    const Pending next = m_queue.front();
    m_queue.pop_front();
    const std::vector<std::uint8_t>* data = m_store->Find(next.fileId);
    if (!data || data->empty() || data->size() > FC_FILE_SIZE_MAX)
      continue;  // not served: the client asks another server in time
    const std::vector<std::uint8_t>* base = next.baseId ? m_store->Find(next.baseId) : nullptr;
    const u32 size = static_cast<u32>(data->size());
    m_payload = &m_store->Payload(next.fileId, *data, base, &m_delta);
    const u32 compressed = static_cast<u32>(m_payload->size());
    m_fileId = next.fileId;
    m_lastSent = next.fileId;
    m_sent = 0;
    std::uint8_t header[16];
    BytePut32(header + 0, next.fileId);
    BytePut32(header + 4, size);
    BytePut32(header + 8, compressed);
    BytePut32(header + 12, Crc32FileVersion(data->data(), size, next.fileId));
    PutPacket(out, FC_TYPE_FILE_HEADER, header, sizeof(header));
    return true;
  }
  return false;
}

void CSrvFileConn::Pump(std::vector<std::uint8_t>* out, std::size_t outLimit) {
  while (out->size() < outLimit && m_unacked < m_chunk) {
    if (!m_fileId && !StartFile(out))
      return;
    const std::size_t left = m_payload->size() - m_sent;
    const std::uint32_t take = static_cast<std::uint32_t>(
        std::min<std::size_t>({left, m_chunk - m_unacked, FC_PACKET_MAX - FC_HEADER_BYTES}));
    PutPacket(out, FC_TYPE_FILE_DATA, m_payload->data() + m_sent, take);
    m_sent += take;
    m_unacked += take;
    if (m_sent == m_payload->size()) {
      m_fileId = 0;
      m_payload = nullptr;
    }
  }
}
