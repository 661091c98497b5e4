// The event queue of a context: records packed into large recycled blocks.
// Any thread may append; one reader (the thread that steps the context)
// takes every pending record in one lock operation.
#pragma once

#include <deque>

#include "base/os/critsect.h"
#include "base/rtl/types.h"

constexpr u32 EVENT_SOURCE_FLAG = 0x8000;
constexpr u32 EVENT_BLOCK_MIN_BYTES = 8192;

struct EventBlock {
  u32 read;
  u32 end;
  u32 size;
  u8* data;
};

enum class EventSource { Default, Set, Clear };

class CEventQueue {
 public:
  CEventQueue();
  ~CEventQueue();
  CEventQueue(const CEventQueue&) = delete;
  CEventQueue& operator=(const CEventQueue&) = delete;

  // Appended records carry the source flag unless told otherwise.
  void SetMarkSource(bool mark) { m_markSource = mark; }
  // Appends {id, bytes, data} followed by a trailing block; false once the
  // queue is closed (appending the quit event closes it).
  bool Append(u32 id, u32 bytes, const void* data, u32 bytes2 = 0, const void* data2 = nullptr,
              EventSource source = EventSource::Default);
  bool IsClosed();
  bool IsEmpty();
  u32 UnreadBytes();

  // The reader: attach takes every pending record; read gives them in
  // order; push-back returns the last one read; detach puts what is left
  // back before anything appended meanwhile.
  void Attach();
  bool Read(u32* id, u32* bytes, bool* source, const u8** record);
  void PushBack();
  void Detach();

  // The data size of the block the last append went to (tests).
  u32 LastBlockSize();

 private:
  EventBlock* TakeBlock(u32 bytes);

  CritSect m_lock;
  bool m_closed = false;
  bool m_markSource = true;
  std::deque<EventBlock*> m_filled;
  std::deque<EventBlock*> m_free;
  std::deque<EventBlock*> m_reader;
  u32 m_lastOffset = 0;
};
