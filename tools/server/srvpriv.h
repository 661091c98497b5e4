// Small helpers the game service's stores (items, guilds, parties and
// trades) share: their log line and the send of one row.
#pragma once

#include <cstdarg>
#include <cstdio>

namespace ISrv {

// A line on standard error, printf-style.
inline void Log(const char* format, ...) __attribute__((format(printf, 1, 2)));
inline void Log(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::vfprintf(stderr, format, args);
  va_end(args);
  std::fputc('\n', stderr);
}

// Sends a message struct (its id first) through a store's send function.
template <class Send, class T>
void SendRow(const Send& send, const T& msg) {
  send(sizeof(T), &msg);
}

}  // namespace ISrv
