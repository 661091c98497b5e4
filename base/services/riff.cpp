#include "base/services/riff.h"

#include <cstddef>
#include <cstring>

#include "base/os/errdump/ederror.h"
#include "base/os/exe/memory.h"
#include "base/rtl/bytes.h"
#include "base/rtl/hashtable.h"
#include "base/rtl/log.h"

namespace IRiff {
namespace {

constexpr u32 CHUNK_FLAG_WRITE_LOCK = 1;

struct CChunk {
  u32 id;  // the hash key: first in the record
  u32 flags = 0;
  u32 readLock = 0;
  const u8* data = nullptr;
  u32 bytes = 0;
  TArray<u8> writeBuffer{256};
  THashLink link;
};

class CRiff : public CRefObject {
 public:
  CRiff() : m_chunks(offsetof(CChunk, link)) {}
  ~CRiff() override {
    while (CChunk* chunk = m_chunks.Head()) {
      m_chunks.Remove(chunk);
      delete chunk;
    }
    m_chunks.Destroy();
    if (m_image && !(m_flags & RIFF_OPEN_NO_COPY))
      MemFree(m_image);
  }

  CChunk* Find(u32 id) const { return m_chunks.Find(id); }
  CChunk* Add(u32 id) {
    auto* chunk = new CChunk;
    chunk->id = id;
    m_chunks.Add(chunk);
    return chunk;
  }

  u32 m_type = RIFF_TYPE_INVALID;
  u32 m_flags = 0;
  u32 m_bytes = RIFF_HEADER_BYTES;
  u8* m_image = nullptr;
  THashTable<CChunk, THashKeyVal> m_chunks;
};

CRiff* RiffGet(HRiff riff) {
  return HandleGet<CRiff>(riff, HANDLE_KEY_NONE);
}

bool IsContainer(u32 dataBytes, const u8* data) {
  return dataBytes >= RIFF_HEADER_BYTES && ByteGet32(data) == RIFF_SIGNATURE &&
         data[4] < RIFF_TYPES;
}

}  // namespace
}  // namespace IRiff

using namespace IRiff;

HRiff RiffOpen(u32 flags, u32 dataBytes, const void* data) {
  ASSERT(data || !dataBytes);  // an empty file may come without a buffer
  const u8* bytes = static_cast<const u8*>(data);
  if (!IsContainer(dataBytes, bytes)) {
    LogPrintfAnsi(2, "Riff: not a chunk container (%u bytes)", dataBytes);
    return nullptr;
  }
  auto* riff = new CRiff;
  riff->m_flags = flags;
  riff->m_type = bytes[4];
  if (flags & RIFF_OPEN_NO_COPY) {
    riff->m_image = const_cast<u8*>(bytes);
  } else {
    riff->m_image = static_cast<u8*>(MemDup(data, dataBytes, 0, __FILE__, __LINE__));
  }
  const u8* image = riff->m_image;
  u32 at = RIFF_HEADER_BYTES;
  while (dataBytes - at >= RIFF_CHUNK_HEADER_BYTES) {
    const u32 id = ByteGet32(image + at);
    const u32 size = ByteGet32(image + at + 4);
    if (size > dataBytes - at - RIFF_CHUNK_HEADER_BYTES)
      break;
    at += RIFF_CHUNK_HEADER_BYTES;
    if (!size) {
      LogPrintfAnsi(1, "Riff: Discarding zero byte chunk %u", id);
      continue;
    }
    CChunk* chunk = riff->Find(id);
    if (!chunk)
      chunk = riff->Add(id);
    else if (chunk->bytes)
      riff->m_bytes -= chunk->bytes + RIFF_CHUNK_HEADER_BYTES;
    chunk->data = image + at;
    chunk->bytes = size;
    riff->m_bytes += size + RIFF_CHUNK_HEADER_BYTES;
    at += size;
  }
  return HandleCreate(riff, "HRiff", HANDLE_KEY_NONE);
}

HRiff RiffCreate(u32 type) {
  ASSERTMSG(type != RIFF_TYPE_INVALID && type < RIFF_TYPES,
            "type != RIFF_TYPE_INVALID && type < RIFF_TYPES");
  auto* riff = new CRiff;
  riff->m_type = type;
  riff->m_flags = RIFF_CREATE_WRITE;
  return HandleCreate(riff, "HRiff", HANDLE_KEY_NONE);
}

u32 RiffGetType(u32 dataBytes, const void* data) {
  ASSERT(data || !dataBytes);  // an empty file may come without a buffer
  const u8* bytes = static_cast<const u8*>(data);
  return IsContainer(dataBytes, bytes) ? bytes[4] : RIFF_TYPE_INVALID;
}

const void* RiffLockChunk(HRiff handle, u32 id, u32* bytes) {
  CRiff* riff = RiffGet(handle);
  ASSERT(riff);
  ASSERT(bytes);
  *bytes = 0;
  CChunk* chunk = riff->Find(id);
  if (!chunk)
    return nullptr;
  ASSERTMSG(!(chunk->flags & CHUNK_FLAG_WRITE_LOCK), "!(chunk->flags & CHUNK_FLAG_WRITE_LOCK)");
  if (!chunk->bytes)
    return nullptr;
  ++chunk->readLock;
  *bytes = chunk->bytes;
  return chunk->data;
}

void RiffUnlockChunk(HRiff handle, u32 id) {
  CRiff* riff = RiffGet(handle);
  ASSERT(riff);
  CChunk* chunk = riff->Find(id);
  ASSERT(chunk);
  ASSERT(chunk->readLock);
  ASSERTMSG(!(chunk->flags & CHUNK_FLAG_WRITE_LOCK), "!(chunk->flags & CHUNK_FLAG_WRITE_LOCK)");
  --chunk->readLock;
}

TArray<u8>* RiffLockChunkWrite(HRiff handle, u32 id) {
  CRiff* riff = RiffGet(handle);
  ASSERT(riff);
  ASSERTMSG(riff->m_flags & (RIFF_CREATE_WRITE | RIFF_CREATE_APPEND),
            "riff->flags & (RIFF_CREATE_WRITE | RIFF_CREATE_APPEND)");
  CChunk* chunk = riff->Find(id);
  if (chunk) {
    ASSERTMSG(!(riff->m_flags & RIFF_CREATE_APPEND), "!(riff->flags & RIFF_CREATE_APPEND)");
    ASSERTMSG(!(chunk->flags & CHUNK_FLAG_WRITE_LOCK), "!(chunk->flags & CHUNK_FLAG_WRITE_LOCK)");
    ASSERTMSG(!chunk->readLock, "!chunk->readLock");
    if (chunk->bytes) {
      ASSERTMSG(riff->m_bytes > chunk->bytes + RIFF_CHUNK_HEADER_BYTES,
                "riff->bytes > chunk->bytes + sizeof(ChunkHdr)");
      riff->m_bytes -= chunk->bytes + RIFF_CHUNK_HEADER_BYTES;
    }
  } else {
    chunk = riff->Add(id);
  }
  chunk->flags |= CHUNK_FLAG_WRITE_LOCK;
  chunk->data = nullptr;
  chunk->bytes = 0;
  chunk->writeBuffer.Clear();
  return &chunk->writeBuffer;
}

void RiffUnlockChunkWrite(HRiff handle, u32 id) {
  CRiff* riff = RiffGet(handle);
  ASSERT(riff);
  ASSERTMSG(riff->m_flags & (RIFF_CREATE_WRITE | RIFF_CREATE_APPEND),
            "riff->flags & (RIFF_CREATE_WRITE | RIFF_CREATE_APPEND)");
  CChunk* chunk = riff->Find(id);
  ASSERT(chunk);
  ASSERTMSG(chunk->flags & CHUNK_FLAG_WRITE_LOCK, "chunk->flags & CHUNK_FLAG_WRITE_LOCK");
  chunk->flags &= ~CHUNK_FLAG_WRITE_LOCK;
  chunk->data = chunk->writeBuffer.Ptr();
  chunk->bytes = chunk->writeBuffer.Count();
  if (chunk->bytes)
    riff->m_bytes += chunk->bytes + RIFF_CHUNK_HEADER_BYTES;
}

void RiffWrite(HRiff handle, TArray<u8>* buffer) {
  CRiff* riff = RiffGet(handle);
  ASSERT(riff);
  ASSERT(buffer);
  u8* ptr = buffer->Grow(riff->m_bytes);
  const u8* term = ptr + riff->m_bytes;
  BytePut32(ptr, RIFF_SIGNATURE);
  ptr[4] = static_cast<u8>(riff->m_type);
  ptr += RIFF_HEADER_BYTES;
  for (CChunk* chunk = riff->m_chunks.Head(); chunk; chunk = riff->m_chunks.Next(chunk)) {
    if (!chunk->bytes)
      continue;
    const u8* chunkTerm = ptr + RIFF_CHUNK_HEADER_BYTES + chunk->bytes;
    ASSERT(chunkTerm <= term);
    BytePut32(ptr, chunk->id);
    BytePut32(ptr + 4, chunk->bytes);
    std::memcpy(ptr + RIFF_CHUNK_HEADER_BYTES, chunk->data, chunk->bytes);
    ptr += RIFF_CHUNK_HEADER_BYTES + chunk->bytes;
  }
  ASSERT(ptr == term);
}
