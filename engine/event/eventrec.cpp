#include "engine/event/eventrec.h"

#include <cstdio>
#include <cstring>

#include "base/os/errdump/ederror.h"
#include "base/os/exe/iofile.h"
#include "base/os/input/osinput.h"
#include "engine/event/event_internal.h"
#include "engine/event/eventenv.h"

namespace {

// The part of the start data that holds a secret: the password field of
// the client's login block. It is written blanked to recordings.
u32 s_secretOffset = 540;
u32 s_secretBytes = 512;

constexpr u32 START_HEADER_BYTES = 16;
// The shortest start record a file may hold: file time (8 bytes) and start
// time (4 bytes).
constexpr u32 START_MIN_BYTES = 12;

bool AppendToChunks(std::vector<std::vector<u8>>* chunks, const u8* data, u32 bytes) {
  if (chunks->empty() || chunks->back().capacity() - chunks->back().size() < bytes) {
    u32 size = bytes <= EVENT_CHUNK_MIN_BYTES ? EVENT_CHUNK_MIN_BYTES : (bytes + 1023) & ~1023u;
    chunks->emplace_back();
    chunks->back().reserve(size);
  }
  chunks->back().insert(chunks->back().end(), data, data + bytes);
  return true;
}

// The keys that type text (letters, digits, punctuation, space and the
// number pad); editing, navigation, function and modifier keys stay as
// they are so a replay still moves focus and submits.
bool IsTextKey(u32 key) {
  switch (key) {
    case 3:
    case 4:
    case 6:
    case 7:
    case 8:
    case 10:
    case 12:
    case 13:
    case 14:
    case 15:
    case 17:
    case KEY_SPACE:
    case 106:
      return true;
    default:
      return (key >= 48 && key <= 57) || (key >= 65 && key <= 90) || (key >= 91 && key <= 104);
  }
}

// Character and key records typed into a password field, made fit for a
// recording; false when the record is recorded as it is.
bool MaskTypedInput(EventContext* context, u32 id, u32 bytes, const void* record, u32 out[3]) {
  if (bytes != 12 ||
      (id != EVENT_CHAR && id != EVENT_IME_CHAR && id != EVENT_KEY_DOWN && id != EVENT_KEY_UP))
    return false;
  std::memcpy(out, record, 12);
  if (id == EVENT_CHAR || id == EVENT_IME_CHAR) {
    if (!context->passwordEntry)
      return false;
    out[0] = (out[0] & 0xFFFF0000u) | u'*';
    return true;
  }
  u32 key = out[0];
  if (key >= sizeof(context->maskedKeys) || !IsTextKey(key))
    return false;
  bool held = context->maskedKeys[key] != 0;
  if (id == EVENT_KEY_DOWN)
    context->maskedKeys[key] = context->passwordEntry || held;
  else
    context->maskedKeys[key] = 0;
  if (!context->passwordEntry && !held)
    return false;
  out[0] = KEY_OTHER;
  return true;
}

}  // namespace

void EventSetStartSecret(u32 offset, u32 bytes) {
  s_secretOffset = offset;
  s_secretBytes = bytes;
}

void EventWriteFileHeader(u8 header[EVENT_FILE_HEADER_BYTES]) {
  u32 words[2] = {EVENT_FILE_MAGIC, EVENT_BUILD_ID};
  std::memcpy(header, words, EVENT_FILE_HEADER_BYTES);
}

bool CEventRecordBuffer::Write(u32 id, u32 bytes, const void* data, bool source) {
  ASSERTMSG(id < EVENT_IDS, "id < arrsize(s_sizeof)");
  u32 size = EventRecordSize(id);
  ASSERTMSG(size == EVENT_SIZE_VARIABLE || size == bytes,
            "s_sizeof[id] == (unsigned)-1 || s_sizeof[id] == bytes");
  bool variable = size == EVENT_SIZE_VARIABLE;
  u32 total = bytes + 1 + (variable ? 2 : 0);
  if (variable && bytes > 0xFFFF)
    return false;
  if (static_cast<u64>(m_buffered) + total > m_limit)
    return false;
  ASSERTMSG(id < EVENT_HDR_ID_FLAG_SOURCE, "id < HDR_ID_FLAG_SOURCE");
  std::vector<u8> record(total);
  record[0] = static_cast<u8>(id | (source ? EVENT_HDR_ID_FLAG_SOURCE : 0));
  u32 offset = 1;
  if (variable) {
    u16 count = static_cast<u16>(bytes);
    std::memcpy(&record[1], &count, 2);
    offset = 3;
  }
  if (bytes)
    std::memcpy(&record[offset], data, bytes);
  if (id == EVENT_START && bytes > START_HEADER_BYTES + s_secretOffset) {
    u32 first = offset + START_HEADER_BYTES + s_secretOffset;
    u32 last = first + s_secretBytes < total ? first + s_secretBytes : total;
    std::memset(&record[first], 0, last - first);
  }
  AppendToChunks(&m_chunks, record.data(), total);
  m_buffered += total;
  return true;
}

void CEventRecordBuffer::Clear() {
  m_chunks.clear();
  m_buffered = 0;
}

std::vector<u8> CEventRecordBuffer::Image() const {
  std::vector<u8> image(EVENT_FILE_HEADER_BYTES);
  EventWriteFileHeader(image.data());
  for (const auto& chunk : m_chunks)
    image.insert(image.end(), chunk.begin(), chunk.end());
  return image;
}

bool CEventRecordBuffer::Save(const std::string& path) const {
  ASSERTMSG(!path.empty(), "filename");
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file)
    return false;
  u8 header[EVENT_FILE_HEADER_BYTES];
  EventWriteFileHeader(header);
  bool ok = std::fwrite(header, 1, sizeof(header), file) == sizeof(header);
  for (const auto& chunk : m_chunks) {
    if (!chunk.empty() && std::fwrite(chunk.data(), 1, chunk.size(), file) != chunk.size())
      ok = false;
  }
  if (std::fclose(file) != 0)
    ok = false;
  return ok;
}

void CEventRecordBuffer::Flush(IEventRecorderStream* stream) {
  if (!m_headerWritten) {
    u8 header[EVENT_FILE_HEADER_BYTES];
    EventWriteFileHeader(header);
    stream->Write(header, sizeof(header));
    m_headerWritten = true;
  }
  for (const auto& chunk : m_chunks) {
    if (!chunk.empty())
      stream->Write(chunk.data(), static_cast<u32>(chunk.size()));
  }
  if (m_chunks.size() > 1)
    m_chunks.resize(1);
  if (!m_chunks.empty())
    m_chunks[0].clear();
  m_buffered = 0;
}

bool EventCheckFileHeader(const u8* data, size_t bytes, u32* buildId) {
  if (bytes < EVENT_FILE_HEADER_BYTES)
    return false;
  u32 words[2];
  std::memcpy(words, data, 8);
  if (words[0] != EVENT_FILE_MAGIC)
    return false;
  *buildId = words[1];
  return true;
}

bool EventReadFileRecord(const u8* data, const u8* end, u32* id, bool* source, u32* bytes,
                         const u8** record, u32* recordBytes, bool* damaged) {
  *damaged = false;
  if (data >= end)
    return false;
  u32 header = data[0];
  *id = header & ~EVENT_HDR_ID_FLAG_SOURCE;
  *source = (header & EVENT_HDR_ID_FLAG_SOURCE) != 0;
  if (*id >= EVENT_IDS) {
    *damaged = true;
    return false;
  }
  u32 size = EventRecordSize(*id);
  const u8* p = data + 1;
  if (size == EVENT_SIZE_VARIABLE) {
    if (end - p < 2)
      return false;
    u16 count;
    std::memcpy(&count, p, 2);
    size = count;
    p += 2;
  }
  if (static_cast<size_t>(end - p) < size)
    return false;
  // Replay reads the start record's file time and start time.
  if (*id == EVENT_START && size < START_MIN_BYTES) {
    *damaged = true;
    return false;
  }
  *bytes = size;
  *record = p;
  *recordBytes = static_cast<u32>(p + size - data);
  return true;
}

std::string EventPathToUtf8(const char16_t* path) {
  std::string out;
  for (const char16_t* p = path; p && *p; ++p) {
    u32 c = *p;
    if (c >= 0xD800 && c < 0xDC00 && p[1] >= 0xDC00 && p[1] < 0xE000) {
      c = 0x10000 + ((c - 0xD800) << 10) + (p[1] - 0xDC00);
      ++p;
    }
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      out.push_back(static_cast<char>(0xC0 | c >> 6));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | c >> 12));
      out.push_back(static_cast<char>(0x80 | (c >> 6 & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | c >> 18));
      out.push_back(static_cast<char>(0x80 | (c >> 12 & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c >> 6 & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

// ---- Contexts ----

namespace {

// Why the file manager could not open a playback file, in the player's words.
std::string OpenProblem(u32 error) {
  switch (error) {
    case IO_ERROR_NOT_FOUND:
      return "there is no such file";
    case IO_ERROR_BAD_PATH:
      return "its path cannot be used";
    case IO_ERROR_ACCESS:
      return "it may not be read";
    case IO_ERROR_SHARING:
      return "it is in use by another program";
    default:
      return "it cannot be opened (error " + std::to_string(error) + ")";
  }
}

}  // namespace

void EventSetPasswordEntry(bool active) {
  EventContext* context = IEventActive();
  ASSERTMSG(context, "context");
  if (context)
    context->passwordEntry = active;
}

const void* IEventMaskTypedInput(EventContext* context, u32 id, u32 bytes, const void* record,
                                 u32 masked[3]) {
  return MaskTypedInput(context, id, bytes, record, masked) ? masked : record;
}

void IEventRecord(EventContext* context, u32 id, u32 bytes, const void* record, bool source) {
  if (!context->recordFile.empty() && !context->fileWriter.Write(id, bytes, record, source)) {
    // Said in the log: otherwise the recording is simply missing at the end.
    EventLog(2, "Event recording to '%s' stopped: it would pass %u bytes; nothing is written",
             context->recordFile.c_str(), EVENT_RECORD_FILE_LIMIT);
    context->fileWriter.Clear();
    context->recordFile.clear();
  }
  if (context->recorder)
    context->recorderBuffer.Write(id, bytes, record, source);
}

void IEventFlushRecorder(EventContext* context) {
  context->recorderBuffer.Flush(context->recorder);
}

void IEventSaveRecordFile(EventContext* context) {
  if (!context->fileWriter.Save(context->recordFile))
    EventLog(2, "Failed to write event record file '%s'", context->recordFile.c_str());
}

CEventPlaybackSource::~CEventPlaybackSource() {
  if (m_data)
    FileUnlockData(m_file, m_data);
  HandleCloseSafe(m_file);
}

bool CEventPlaybackSource::Open(const char16_t* path, std::string* why) {
  ASSERTMSG(!m_file, "!m_file");
  m_path = EventPathToUtf8(path);
  // Only read: another program replaying the same file at the same time
  // does not stop this one.
  u32 error = 0;
  m_file = FileOpen(path, FILE_OPEN_READ | FILE_OPEN_SHARED_READ, &error);
  if (!m_file) {
    EventLog(3, "Failed to open playback file '%s'", m_path.c_str());
    *why = OpenProblem(error);
    return false;
  }
  u32 bytes = 0;
  m_data = static_cast<const u8*>(FileLockData(m_file, &bytes));
  u32 buildId = 0;
  if (!m_data || !EventCheckFileHeader(m_data, bytes, &buildId)) {
    EventLog(3, "Invalid playback file '%s'", m_path.c_str());
    *why = m_data ? "it is not an event recording" : "it cannot be read";
    return false;
  }
  if (buildId != EVENT_BUILD_ID) {
    EventLog(3, "Incorrect build id for playback file '%s': found %u, expected %u", m_path.c_str(),
             buildId, EVENT_BUILD_ID);
    *why = "it was recorded by build " + std::to_string(buildId) + ", this is build " +
           std::to_string(EVENT_BUILD_ID);
    return false;
  }
  m_curr = EVENT_FILE_HEADER_BYTES;
  m_term = bytes;
  return true;
}

void CEventPlaybackSource::Attach(EventContext* context) {
  ASSERTMSG(!m_context, "!m_context");
  m_context = context;
  context->flags |= EVENT_CONTEXT_NO_PACING;
}

bool CEventPlaybackSource::Feed(CEventQueue*) {
  ASSERTMSG(m_context, "m_context");
  ASSERTMSG(m_file, "m_file");
  if (m_curr >= m_term)
    return false;
  u32 bytes = m_term - m_curr;
  if (!EventContextPostStream(m_context, m_data + m_curr, &bytes))
    return false;
  m_curr += bytes;
  ASSERTMSG(m_curr <= m_term, "m_curr <= m_term");
  return bytes != 0;
}

bool IEventFeedSource(EventContext* context) {
  return context->source && context->source->Feed(&context->stream);
}

EventContext* EventContextCreatePlayback(EventHandler createHandler,
                                         const char16_t* recordFileName) {
  std::string why;
  return EventContextCreatePlaybackWithReason(createHandler, recordFileName, &why);
}

EventContext* EventContextCreatePlaybackWithReason(EventHandler createHandler,
                                                   const char16_t* recordFileName,
                                                   std::string* why) {
  ASSERTMSG(PropIsDefault(), "PropIsDefault()");
  ASSERTMSG(createHandler, "createHandler");
  ASSERTMSG(recordFileName, "recordFilename");
  why->clear();
  if (PropContextGet() || !createHandler || !recordFileName) {
    *why = "no playback can start here";
    return nullptr;
  }
  // A file that cannot be replayed is refused before any context exists.
  auto source = std::make_unique<CEventPlaybackSource>();
  if (!source->Open(recordFileName, why))
    return nullptr;
  return IEventContextCreateEx(
      EVENT_CONTEXT_INTERACTIVE | EVENT_CONTEXT_CAPTURE | EVENT_CONTEXT_PLAYBACK, createHandler, 0,
      nullptr, std::move(source), nullptr, nullptr);
}

void EventContextMarkIds(EventContext* context, u32 id) {
  ASSERTMSG(context, "context");
  if (!context)
    return;
  bool wake;
  {
    CritSectScope lock(&context->markLock);
    BitArraySetGrow(&context->marks, id);
    wake = context->waitingId == id;
  }
  if (context->flags & EVENT_CONTEXT_CAPTURE) {
    if (wake)
      IEventWake(context);
    return;
  }
  context->queue.Append(EVENT_ID_MARKED, 4, &id);
}

bool EventContextIsMarkPending(EventContext* context, u32 id) {
  ASSERTMSG(context, "context");
  if (!context)
    return false;
  if (!(context->flags & EVENT_CONTEXT_CAPTURE) && context->recordFile.empty() &&
      !context->recorder)
    return false;
  CritSectScope lock(&context->markLock);
  return BitArrayTest(context->marks, id) && !BitArrayTest(context->streamMarks, id);
}

void IEventMarkDelivered(EventContext* context, u32 id) {
  CritSectScope lock(&context->markLock);
  // Only an id marked here: a recording's marks are met only once marked,
  // so a damaged file cannot make the array grow.
  if (BitArrayTest(context->marks, id))
    BitArraySetGrow(&context->streamMarks, id);
}

bool EventContextPostStream(EventContext* context, const void* data, u32* bytes) {
  ASSERTMSG(context, "context");
  ASSERTMSG(data, "streamData");
  ASSERTMSG(bytes, "streamBytes");
  if (!context || !data || !bytes)
    return false;
  const u8* p = static_cast<const u8*>(data);
  const u8* end = p + *bytes;
  u32 consumed = 0;
  bool ok = true;
  for (;;) {
    u32 id, size, recordBytes;
    bool source, damaged;
    const u8* record;
    if (!EventReadFileRecord(p, end, &id, &source, &size, &record, &recordBytes, &damaged)) {
      if (damaged)
        EventLog(2, "Event log file invalid");
      break;
    }
    if (!context->stream.Append(id, size, record, 0, nullptr,
                                source ? EventSource::Set : EventSource::Clear)) {
      ok = false;
      break;
    }
    p += recordBytes;
    consumed += recordBytes;
  }
  *bytes = consumed;
  IEventWake(context);
  return ok;
}

void IEventReplay(EventContext* context) {
  CEventQueue& stream = context->stream;
  stream.Attach();
  u32 id, bytes;
  bool source;
  const u8* record;
  while (stream.Read(&id, &bytes, &source, &record)) {
    if ((context->flags & EVENT_CONTEXT_SOURCE_ONLY) && !source)
      continue;
    if (id == EVENT_TICK) {
      context->flags &= ~EVENT_CONTEXT_PACING_WAIT;
      if (!(context->flags & EVENT_CONTEXT_NO_PACING)) {
        u32 elapsed;
        std::memcpy(&elapsed, record, 4);
        u32 real = context->lastStepMs - context->createMs;
        u32 recorded = context->simMs - context->startSimMs + elapsed;
        if (static_cast<s32>(real - recorded) < 0) {
          context->maxSleep = recorded - real;
          context->flags |= EVENT_CONTEXT_PACING_WAIT;
          stream.PushBack();
          break;
        }
      }
    } else if (id == EVENT_RENDER) {
      IEventDeliverQueued(context, 0);
      if (context->flags & EVENT_CONTEXT_QUIT) {
        stream.PushBack();
        break;
      }
    } else if (id == EVENT_QUIT || id == EVENT_CREATED || id == EVENT_CAPTURE_START) {
      continue;
    } else if (id == EVENT_ID_MARKED) {
      u32 marked;
      std::memcpy(&marked, record, 4);
      CritSectScope lock(&context->markLock);
      context->waitingId = marked;
      if (!BitArrayTest(context->marks, marked)) {
        stream.PushBack();
        break;
      }
      context->waitingId = 0;
    }
    IEventDeliver(context, id, bytes, record, EVENT_DISPATCH_REPLAYED, source);
    if (id == EVENT_RENDER)
      break;
  }
  stream.Detach();
  if (context->source && !IEventFeedSource(context))
    context->source.reset();
}
