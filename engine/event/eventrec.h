// Event recording: the record buffer that collects delivered events in the
// record-file layout, the record file itself, and the sources that feed a
// playback context.
#pragma once

#include <string>
#include <vector>

#include "base/rtl/types.h"
#include "engine/event/event.h"

constexpr u32 EVENT_FILE_MAGIC = 0x65767472;  // "rtve"
constexpr u32 EVENT_FILE_HEADER_BYTES = 8;
constexpr u32 EVENT_RECORD_FILE_LIMIT = 0x500000;
constexpr u32 EVENT_HDR_ID_FLAG_SOURCE = 0x80;
constexpr u32 EVENT_BUILD_ID = 37314;
constexpr u32 EVENT_CHUNK_MIN_BYTES = 8192;

// Where recorded events go besides the record file (an object supplied at
// context creation).
class IEventRecorderStream {
 public:
  virtual ~IEventRecorderStream() = default;
  virtual void Attach(struct EventContext* context) = 0;
  virtual bool Write(const void* data, u32 bytes) = 0;
};

class CEventRecordBuffer {
 public:
  void SetLimit(u32 limit) { m_limit = limit; }
  // False when the record would pass the limit.
  bool Write(u32 id, u32 bytes, const void* data, bool source);
  void Clear();
  u32 Buffered() const { return m_buffered; }
  // Writes the file header and every chunk; true when all writes and the
  // close succeeded.
  bool Save(const std::string& path) const;
  // Sends the header (the first time) and the chunks to the stream, then
  // empties the buffer.
  void Flush(IEventRecorderStream* stream);
  // The header and every chunk in one block (tests, streams).
  std::vector<u8> Image() const;

 private:
  bool m_headerWritten = false;
  u32 m_buffered = 0;
  u32 m_limit = 0xFFFFFFFF;
  std::vector<std::vector<u8>> m_chunks;
};

void EventWriteFileHeader(u8 header[EVENT_FILE_HEADER_BYTES]);

// Checks a record-file header: 8 bytes there and the magic right. Gives the
// build id it names.
bool EventCheckFileHeader(const u8* data, size_t bytes, u32* buildId);

// Reads the record at `data`: false when it is not whole before `end` or is
// damaged (`damaged` then tells which; the caller stops either way).
bool EventReadFileRecord(const u8* data, const u8* end, u32* id, bool* source, u32* bytes,
                         const u8** record, u32* recordBytes, bool* damaged);

std::string EventPathToUtf8(const char16_t* path);

// EventContextCreatePlayback that also says, when it gives null, why the
// file cannot be replayed, in words for the player: it cannot be opened
// (missing, in use by another program, not readable), is no event
// recording, or is of another build. The file is only read: several
// programs may replay one file at once.
EventContext* EventContextCreatePlaybackWithReason(EventHandler createHandler,
                                                   const char16_t* recordFileName,
                                                   std::string* why);
