#include "engine/event/eventqueue.h"

#include <cstring>

#include "base/os/errdump/ederror.h"
#include "base/os/exe/memory.h"

namespace {

constexpr u32 RECORD_HEADER = 4;

u32 Align4(u32 value) {
  return (value + 3) & ~3u;
}

void FreeBlock(EventBlock* block) {
  FREE(block->data);
  delete block;
}

}  // namespace

CEventQueue::CEventQueue() {
  CritSectInit(&m_lock);
}

CEventQueue::~CEventQueue() {
  for (auto* list : {&m_filled, &m_free, &m_reader}) {
    for (EventBlock* block : *list)
      FreeBlock(block);
    list->clear();
  }
  CritSectDestroy(&m_lock);
}

EventBlock* CEventQueue::TakeBlock(u32 bytes) {
  for (auto it = m_free.begin(); it != m_free.end(); ++it) {
    if ((*it)->size >= bytes) {
      EventBlock* block = *it;
      m_free.erase(it);
      block->read = block->end = 0;
      return block;
    }
  }
  u32 size = bytes <= EVENT_BLOCK_MIN_BYTES ? EVENT_BLOCK_MIN_BYTES : (bytes + 1023) & ~1023u;
  auto* block = new EventBlock{0, 0, size, static_cast<u8*>(ALLOC(size, 0))};
  ASSERTMSG(block->size >= bytes, "ptr->dataSize >= totalBytes");
  return block;
}

bool CEventQueue::Append(u32 id, u32 bytes, const void* data, u32 bytes2, const void* data2,
                         EventSource source) {
  ASSERTMSG(!bytes || data, "!bytes || data");
  ASSERTMSG(!bytes2 || data2, "!bytes2 || data2");
  ASSERTMSG(id < EVENT_SOURCE_FLAG, "hdr.id < SOURCE_FLAG");
  u32 recordBytes = bytes + bytes2;
  if (recordBytes > 0xFFFF)
    return false;
  u32 total = Align4(RECORD_HEADER + recordBytes);
  CritSectScope lock(&m_lock);
  if (m_closed)
    return false;
  if (id == 6)
    m_closed = true;
  EventBlock* block = m_filled.empty() ? nullptr : m_filled.back();
  if (!block || block->size - block->end < total) {
    block = TakeBlock(total);
    m_filled.push_back(block);
  }
  bool mark = source == EventSource::Default ? m_markSource : source == EventSource::Set;
  u16 header[2] = {static_cast<u16>(id | (mark ? EVENT_SOURCE_FLAG : 0)),
                   static_cast<u16>(recordBytes)};
  u8* out = block->data + block->end;
  std::memcpy(out, header, RECORD_HEADER);
  if (bytes)
    std::memcpy(out + RECORD_HEADER, data, bytes);
  if (bytes2)
    std::memcpy(out + RECORD_HEADER + bytes, data2, bytes2);
  block->end += total;
  return true;
}

bool CEventQueue::IsClosed() {
  CritSectScope lock(&m_lock);
  return m_closed;
}

bool CEventQueue::IsEmpty() {
  return UnreadBytes() == 0;
}

u32 CEventQueue::UnreadBytes() {
  CritSectScope lock(&m_lock);
  u32 bytes = 0;
  for (auto* list : {&m_filled, &m_reader}) {
    for (EventBlock* block : *list)
      bytes += block->end - block->read;
  }
  return bytes;
}

void CEventQueue::Attach() {
  CritSectScope lock(&m_lock);
  if (!m_filled.empty() && !m_free.empty()) {
    for (EventBlock* block : m_free)
      FreeBlock(block);
    m_free.clear();
  }
  for (EventBlock* block : m_filled)
    m_reader.push_back(block);
  m_filled.clear();
}

bool CEventQueue::Read(u32* id, u32* bytes, bool* source, const u8** record) {
  while (!m_reader.empty() && m_reader.front()->read >= m_reader.front()->end) {
    CritSectScope lock(&m_lock);
    m_free.push_back(m_reader.front());
    m_reader.pop_front();
  }
  if (m_reader.empty())
    return false;
  EventBlock* block = m_reader.front();
  u16 header[2];
  std::memcpy(header, block->data + block->read, RECORD_HEADER);
  m_lastOffset = block->read;
  *id = header[0] & ~EVENT_SOURCE_FLAG;
  *source = (header[0] & EVENT_SOURCE_FLAG) != 0;
  *bytes = header[1];
  *record = block->data + block->read + RECORD_HEADER;
  block->read += Align4(RECORD_HEADER + header[1]);
  return true;
}

void CEventQueue::PushBack() {
  if (!m_reader.empty())
    m_reader.front()->read = m_lastOffset;
}

void CEventQueue::Detach() {
  CritSectScope lock(&m_lock);
  while (!m_reader.empty()) {
    EventBlock* block = m_reader.back();
    m_reader.pop_back();
    if (block->read < block->end)
      m_filled.push_front(block);
    else
      m_free.push_back(block);
  }
}

u32 CEventQueue::LastBlockSize() {
  CritSectScope lock(&m_lock);
  return m_filled.empty() ? 0 : m_filled.back()->size;
}
