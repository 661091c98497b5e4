// Test support: collects the log lines written while it lives, so a test
// can compare them with the lines it expects.
#pragma once

#include <string>
#include <vector>

#include "base/rtl/log.h"

class QvLogCapture {
 public:
  QvLogCapture() : m_queue(LogQueueCreate(0)) {}
  ~QvLogCapture() { LogQueueDestroy(m_queue); }
  QvLogCapture(const QvLogCapture&) = delete;
  QvLogCapture& operator=(const QvLogCapture&) = delete;
  // The lines logged since the last call, as 8-bit text (characters above
  // 0xFF are cut to their low byte).
  std::vector<std::string> Take() {
    std::vector<std::string> lines;
    u32 severity = 0;
    while (const char16_t* line = LogQueueGet(m_queue, &severity)) {
      std::string text;
      for (const char16_t* c = line; *c; ++c)
        text.push_back(static_cast<char>(*c));
      lines.push_back(text);
    }
    return lines;
  }

 private:
  LogQueue* m_queue;
};
