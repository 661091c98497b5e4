// The diagnostic log. A message has a severity (0 to 3) and a text of at most
// 1023 characters; it goes to up to four sinks. The one sink in use is the
// log-queue sink: while a queue exists, every message is kept in one shared
// list, and each queue reads the messages in order through its own cursor.
#pragma once

#include <cstdarg>

#include "base/rtl/types.h"

constexpr u32 LOG_NUM_LOGTYPES = 4;
constexpr unsigned LOG_MAX_CHARS = 1024;

// LogQueueCreate flags: also read the messages that other queues still keep.
constexpr u32 LOG_QUEUE_FROM_OLDEST = 1;

using LogSinkProc = void (*)(u32 severity, const char16_t* text);

void LogPrintf(u32 severity, const char16_t* format, ...);
void LogPrintfV(u32 severity, const char16_t* format, va_list* argListPtr);
void LogPrintfAnsi(u32 severity, const char* format, ...);
// These drop a message whose source position and text repeat one logged
// from there within the last 10 seconds (measured with TimeGetMs).
void LogPrintfOnce(u32 severity, const char* sourceFile, unsigned line, const char16_t* format,
                   ...);
void LogPrintfOnceAnsi(u32 severity, const char* sourceFile, unsigned line, const char* format,
                       ...);

struct LogQueue;
LogQueue* LogQueueCreate(u32 flags);
// The next message, or null (and severity 4) when none is waiting. The text
// stays valid until the next call on the same queue or its destruction.
const char16_t* LogQueueGet(LogQueue* logQ, u32* severity);
void LogQueueDestroy(LogQueue* logQ);
