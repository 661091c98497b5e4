#include "net/filecli/fcconn.h"

#include <algorithm>
#include <cstring>

#include "base/rtl/log.h"

namespace {

// Consecutive fast or slow cycle answers that double or halve the chunk.
constexpr u32 FC_ADAPT_COUNT = 4;

}  // namespace

void CFcConnection::OnConnected(u32 nowMs) {
  m_unacked = 0;
  m_fastCount = m_slowCount = 0;
  m_lastReceive = m_lastKeepAlive = nowMs;
  m_sendSeq = m_receiveSeq = FC_INITIAL_SEQ;
  m_announcedChunk = FC_CHUNK_DEFAULT;
  m_chunk[0] = FC_CHUNK_DEFAULT;
  m_chunk[1] = FC_CHUNK_MIN;
  m_ready = m_current = false;
  m_long.clear();
  m_longFill = m_longEnd = 0;
  ForgetFile();
}

void CFcConnection::Send(const u8* data, u32 bytes) {
  if (m_cb.send)
    m_cb.send(m_cb.user, data, bytes);
}

bool CFcConnection::Fault(const char* reason) {
  LogPrintfAnsi(1, "file server dropped: %s", reason);
  ForgetFile();
  m_current = false;
  m_ready = false;
  return false;
}

void CFcConnection::ForgetFile() {
  m_fileId = 0;
  m_fileSize = m_fileCrc = m_fileExpected = 0;
  m_fileData.clear();
  m_fileData.shrink_to_fit();
}

void CFcConnection::GetProgress(u32* received, u32* expected, u64* total) const {
  *received = m_fileId ? static_cast<u32>(m_fileData.size()) : 0;
  *expected = m_fileId ? m_fileExpected : 0;
  *total = m_total;
}

bool CFcConnection::OnData(const u8* bytes, u32 count, u32* consumed, u32 nowMs) {
  m_lastReceive = m_lastKeepAlive = nowMs;
  u32 at = 0;
  for (;;) {
    if (m_longEnd) {
      const u32 take = std::min(count - at, m_longEnd - m_longFill);
      std::memcpy(m_long.data() + m_longFill, bytes + at, take);
      m_longFill += take;
      at += take;
      if (m_longFill < m_longEnd)
        break;
      const u32 length = m_longEnd;
      m_longFill = m_longEnd = 0;
      if (!Dispatch(m_long.data(), length, nowMs))
        return false;
      continue;
    }
    if (count - at < FC_HEADER_BYTES)
      break;
    const u8 seq = bytes[at];
    if (seq == static_cast<u8>(m_receiveSeq + 1)) {
      m_receiveSeq = seq;
      OnNewCycle(nowMs);
    } else if (seq != m_receiveSeq) {
      return Fault("sequence byte out of order");
    }
    const u32 length = FcGetLength(bytes + at);
    if (length < FC_HEADER_BYTES || length > FC_PACKET_MAX)
      return Fault("packet length out of range");
    if (length > FC_IN_PLACE_MAX) {
      if (m_long.empty())
        m_long.resize(FC_PACKET_MAX);
      m_longFill = 0;
      m_longEnd = length;
      continue;
    }
    if (count - at < length)
      break;
    if (!Dispatch(bytes + at, length, nowMs))
      return false;
    at += length;
  }
  *consumed = at;
  return true;
}

void CFcConnection::OnNewCycle(u32 nowMs) {
  const u32 threshold = FC_MODE_THRESHOLD_MS[m_mode];
  const u32 elapsed = nowMs - m_cycleStart;
  u32& chunk = m_chunk[m_mode];
  const u32 before = chunk;
  if (elapsed >= 2 * threshold) {
    if (m_fastCount) {
      m_fastCount = m_slowCount = 0;
    } else if (++m_slowCount == FC_ADAPT_COUNT) {
      chunk = std::max(chunk / 2, FC_CHUNK_MIN);
      m_fastCount = m_slowCount = 0;
    }
  } else if (elapsed <= threshold) {
    if (m_slowCount) {
      m_fastCount = m_slowCount = 0;
    } else if (++m_fastCount == FC_ADAPT_COUNT) {
      chunk = std::min(chunk * 2, FC_CHUNK_MAX);
      m_fastCount = m_slowCount = 0;
    }
  } else {
    m_fastCount = m_slowCount = 0;
  }
  if (chunk != before)
    AnnounceChunk();
}

void CFcConnection::AnnounceChunk() {
  const u32 chunk = m_chunk[m_mode];
  if (chunk == m_announcedChunk)
    return;
  u8 packet[12];
  FcPutHeader(packet, m_sendSeq, FC_TYPE_SET_CHUNK, sizeof(packet));
  BytePut32(packet + 4, 4);
  BytePut32(packet + 8, chunk);
  Send(packet, sizeof(packet));
  m_announcedChunk = chunk;
}

void CFcConnection::BeginCycle(u32 nowMs) {
  if (m_sendSeq != m_receiveSeq)
    return;
  ++m_sendSeq;
  m_cycleStart = nowMs;
}

void CFcConnection::SendAck() {
  u8 packet[8];
  FcPutHeader(packet, m_sendSeq, FC_TYPE_ACK, sizeof(packet));
  BytePut32(packet + 4, m_unacked);
  Send(packet, sizeof(packet));
  m_unacked = 0;
}

bool CFcConnection::Dispatch(const u8* packet, u32 length, u32 nowMs) {
  const u8 type = packet[1];
  const bool fromCurrent = m_current;
  switch (type) {
    case FC_TYPE_NOTICE:
      if (length < 8)
        return Fault("short notice");
      return true;
    case FC_TYPE_SERVER_INFO: {
      if (length < FC_INFO_BYTES)
        return Fault("short server info");
      m_infoValue = ByteGet32(packet + 4);
      m_dependencyFileId = ByteGet32(packet + 8);
      m_programFileId = ByteGet32(packet + 12);
      if (const u32 replaced = ByteGet32(packet + 28))
        m_programFileId = replaced;
      m_ready = true;
      if (m_cb.onInfo)
        m_cb.onInfo(m_cb.user);
      return true;
    }
    case FC_TYPE_FILE_HEADER: {
      if (!fromCurrent)
        return Fault("file header from a server that is not current");
      if (length < 20)
        return Fault("short file header");
      if (m_fileId)
        return Fault("second file header before the file was complete");
      const u32 fileId = ByteGet32(packet + 4);
      const u32 size = ByteGet32(packet + 8);
      const u32 compressed = ByteGet32(packet + 12);
      if (!size || size > FC_FILE_SIZE_MAX || !compressed || compressed > FC_FILE_SIZE_MAX)
        return Fault("file size out of range");
      if (!fileId)
        return Fault("file header without a file id");
      m_fileId = fileId;
      m_fileSize = size;
      m_fileExpected = compressed;
      m_fileCrc = ByteGet32(packet + 16);
      m_fileData.clear();
      m_fileData.reserve(compressed);
      return true;
    }
    case FC_TYPE_FILE_DATA: {
      if (!fromCurrent)
        return Fault("file data from a server that is not current");
      if (!m_fileId)
        return Fault("file data before a file header");
      const u32 payload = length - FC_HEADER_BYTES;
      if (!payload || m_fileData.size() + payload > m_fileExpected)
        return Fault("file data past the end of the file");
      m_fileData.insert(m_fileData.end(), packet + 4, packet + length);
      m_unacked += payload;
      m_total += payload;
      const bool complete = m_fileData.size() == m_fileExpected;
      if (complete) {
        std::vector<u8> data;
        data.swap(m_fileData);
        const u32 fileId = m_fileId, crc = m_fileCrc, size = m_fileSize;
        ForgetFile();
        if (!m_cb.onFile || !m_cb.onFile(m_cb.user, fileId, crc, size, &data))
          return Fault("a file the client did not request");
      }
      if (m_busy || !complete) {
        if (m_unacked >= m_chunk[m_mode]) {
          BeginCycle(nowMs);
          SendAck();
        }
      } else {
        SendAck();
      }
      return true;
    }
    case FC_TYPE_KEEP_ALIVE_REPLY:
      if (!fromCurrent)
        return Fault("keep-alive reply from a server that is not current");
      return true;
    case FC_TYPE_CANCEL:
      if (!fromCurrent)
        return Fault("cancel reply from a server that is not current");
      if (length < 8)
        return Fault("short cancel reply");
      if (m_cb.onCancelReply)
        m_cb.onCancelReply(m_cb.user, ByteGet32(packet + 4));
      return true;
    default:
      return Fault("unknown packet type");
  }
}

void CFcConnection::SetCurrent(bool current, u32 nowMs) {
  m_current = current;
  if (!current) {
    ForgetFile();
    return;
  }
  m_lastReceive = m_lastKeepAlive = nowMs;
  AnnounceChunk();
}

void CFcConnection::SetBusy(bool busy, u32 nowMs) {
  m_busy = busy;
  if (busy && m_current)
    m_lastReceive = m_lastKeepAlive = nowMs;
}

void CFcConnection::SetMode(u32 mode) {
  m_mode = mode < FC_MODE_COUNT ? mode : 0;
  if (m_current)
    AnnounceChunk();
}

void CFcConnection::RequestFiles(const FcRequestEntry* entries, u32 count, u32 nowMs) {
  if (!count || count > FC_REQUEST_MAX)
    return;
  BeginCycle(nowMs);
  u8 packet[8 + FC_HEADER_BYTES + 8 * FC_REQUEST_MAX];
  u32 at = 0;
  if (m_unacked) {
    FcPutHeader(packet, m_sendSeq, FC_TYPE_ACK, 8);
    BytePut32(packet + 4, m_unacked);
    m_unacked = 0;
    at = 8;
  }
  const u32 length = FC_HEADER_BYTES + 8 * count;
  FcPutHeader(packet + at, m_sendSeq, FC_TYPE_REQUEST, length);
  for (u32 i = 0; i < count; ++i) {
    BytePut32(packet + at + 4 + 8 * i, entries[i].fileId);
    BytePut32(packet + at + 8 + 8 * i, entries[i].baseId);
  }
  Send(packet, at + length);
}

void CFcConnection::SendCancel() {
  u8 packet[4];
  FcPutHeader(packet, m_sendSeq, FC_TYPE_CANCEL, sizeof(packet));
  Send(packet, sizeof(packet));
}

void CFcConnection::SendKeepAlive(u32 nowMs) {
  u8 packet[4];
  FcPutHeader(packet, m_sendSeq, FC_TYPE_KEEP_ALIVE, sizeof(packet));
  Send(packet, sizeof(packet));
  m_lastKeepAlive = nowMs;
}
