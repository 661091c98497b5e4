#include "base/rtl/log.h"

#include "base/os/critsect.h"
#include "base/os/errdump/ederror.h"
#include "base/os/exe/memory.h"
#include "base/rtl/list.h"
#include "base/rtl/mem.h"
#include "base/rtl/str.h"
#include "base/rtl/time.h"

namespace {

constexpr u32 CURSOR_SEVERITY = LOG_NUM_LOGTYPES;  // marks a queue cursor
constexpr u32 REPEAT_MS = 10000;

// A message, or a queue's cursor (severity CURSOR_SEVERITY) in the shared
// list. A message's text is allocated with the record.
struct IRecord {
  TLink link;
  u32 severity;
};

struct IMessage : IRecord {
  char16_t* Text() { return reinterpret_cast<char16_t*>(this + 1); }
};

struct IRepeat {
  TLink link;
  const char* sourceFile;
  unsigned line;
  u32 time;
  char16_t* text;
};

void IFreeRepeat(IRepeat* entry) {
  FREE(entry->text);
  delete entry;
}

// The repeat filter's entries; whatever is left is freed at exit.
struct IRepeatList : TListDeclare<IRepeat, 0> {
  ~IRepeatList() {
    while (IRepeat* entry = Head())
      IFreeRepeat(entry);
  }
};

CritSect s_lock;
LogSinkProc s_sinks[4];
TListDeclare<IRecord, 0> s_messages;
IRepeatList s_repeats;
u32 s_queueCount;

void IQueueSink(u32 severity, const char16_t* text) {
  const size_t bytes = sizeof(IMessage) + (StrLen(text) + 1) * sizeof(char16_t);
  IMessage* message = new (ALLOC(bytes, 0)) IMessage;
  message->severity = severity;
  MemCopy(message->Text(), text, bytes - sizeof(IMessage));
  CritSectScope scope(&s_lock);
  s_messages.LinkTail(message);
}

void ISend(u32 severity, const char16_t* text) {
  LogSinkProc sinks[4];
  {
    CritSectScope scope(&s_lock);
    MemCopy(sinks, s_sinks, sizeof(sinks));
  }
  for (LogSinkProc sink : sinks) {
    if (sink)
      sink(severity, text);
  }
}

// Frees the messages that every queue has passed.
void ITrim() {
  while (IRecord* head = s_messages.Head()) {
    if (head->severity == CURSOR_SEVERITY)
      break;
    head->~IRecord();
    FREE(head);
  }
}

// True when the same text came from the same place within the last 10 s;
// otherwise remembers it.
bool IIsRepeat(const char* sourceFile, unsigned line, const char16_t* text) {
  const u32 now = TimeGetMs();
  CritSectScope scope(&s_lock);
  while (IRepeat* oldest = s_repeats.Head()) {
    if (now - oldest->time < REPEAT_MS)
      break;
    IFreeRepeat(oldest);
  }
  for (IRepeat* entry = s_repeats.Head(); entry; entry = s_repeats.Next(entry)) {
    if (entry->sourceFile == sourceFile && entry->line == line && !StrCmp(entry->text, text))
      return true;
  }
  IRepeat* entry = new IRepeat{{}, sourceFile, line, now, StrDup(text)};
  s_repeats.LinkTail(entry);
  return false;
}

void IFormatAnsi(char16_t* text, const char* format, va_list args) {
  char ansi[LOG_MAX_CHARS];
  StrPrintfVAnsi(ansi, LOG_MAX_CHARS, format, args);
  StrFromUtf8(text, ansi, LOG_MAX_CHARS);
}

}  // namespace

struct LogQueue : IRecord {
  u32 reserved;
  u32 holding;  // the message after the cursor was the last one returned
};

namespace {

// Checks the arguments, formats (wide or 8-bit) and sends the text, unless
// it repeats one logged from the same place (when a place is given).
template <class Char>
void IPrint(u32 severity, const char* sourceFile, unsigned line, const Char* format, va_list args) {
  ASSERT(format);
  ASSERTMSG(severity < LOG_NUM_LOGTYPES, "severity >= 0 && severity < LOG_NUM_LOGTYPES");
  char16_t text[LOG_MAX_CHARS];
  if constexpr (sizeof(Char) == 1)
    IFormatAnsi(text, format, args);
  else
    StrPrintfV(text, LOG_MAX_CHARS, format, args);
  if (!sourceFile || !IIsRepeat(sourceFile, line, text))
    ISend(severity, text);
}

}  // namespace

void LogPrintfV(u32 severity, const char16_t* format, va_list* argListPtr) {
  ASSERT(argListPtr);
  IPrint(severity, nullptr, 0, format, *argListPtr);
}

void LogPrintf(u32 severity, const char16_t* format, ...) {
  va_list args;
  va_start(args, format);
  IPrint(severity, nullptr, 0, format, args);
  va_end(args);
}

void LogPrintfAnsi(u32 severity, const char* format, ...) {
  va_list args;
  va_start(args, format);
  IPrint(severity, nullptr, 0, format, args);
  va_end(args);
}

void LogPrintfOnce(u32 severity, const char* sourceFile, unsigned line, const char16_t* format,
                   ...) {
  va_list args;
  va_start(args, format);
  IPrint(severity, sourceFile, line, format, args);
  va_end(args);
}

void LogPrintfOnceAnsi(u32 severity, const char* sourceFile, unsigned line, const char* format,
                       ...) {
  va_list args;
  va_start(args, format);
  IPrint(severity, sourceFile, line, format, args);
  va_end(args);
}

LogQueue* LogQueueCreate(u32 flags) {
  LogQueue* logQ = new LogQueue;
  logQ->severity = CURSOR_SEVERITY;
  logQ->reserved = 0;
  logQ->holding = 0;
  CritSectScope scope(&s_lock);
  if (flags & LOG_QUEUE_FROM_OLDEST)
    s_messages.LinkHead(logQ);
  else
    s_messages.LinkTail(logQ);
  if (s_queueCount++ == 0) {
    for (LogSinkProc& sink : s_sinks) {
      if (!sink) {
        sink = IQueueSink;
        break;
      }
    }
  }
  return logQ;
}

const char16_t* LogQueueGet(LogQueue* logQ, u32* severity) {
  CritSectScope scope(&s_lock);
  IRecord* found = nullptr;
  for (IRecord* record = s_messages.Next(logQ); record; record = s_messages.Next(record)) {
    if (record->severity == CURSOR_SEVERITY)
      continue;
    if (logQ->holding) {
      logQ->holding = 0;
      continue;
    }
    found = record;
    break;
  }
  if (found)
    s_messages.Link(logQ, LIST_LINK_BEFORE, found);
  else
    s_messages.LinkTail(logQ);
  ITrim();
  if (!found) {
    logQ->holding = 0;
    *severity = CURSOR_SEVERITY;
    return nullptr;
  }
  logQ->holding = 1;
  *severity = found->severity;
  return static_cast<IMessage*>(found)->Text();
}

void LogQueueDestroy(LogQueue* logQ) {
  ASSERT(logQ);
  CritSectScope scope(&s_lock);
  s_messages.Unlink(logQ);
  delete logQ;
  if (--s_queueCount == 0) {
    // No reader is left: nothing needs the kept messages any more.
    while (IRecord* head = s_messages.Head()) {
      head->~IRecord();
      FREE(head);
    }
    for (LogSinkProc& sink : s_sinks) {
      if (sink == IQueueSink)
        sink = nullptr;
    }
  } else {
    ITrim();
  }
}
