// Shared by the model tests: collects the log lines written while it lives.
#pragma once

#include <string>
#include <vector>

#include "base/rtl/log.h"

class MdlLogCapture {
 public:
  MdlLogCapture() : m_queue(LogQueueCreate(0)) {}
  ~MdlLogCapture() { LogQueueDestroy(m_queue); }
  // The lines logged since the last call, as 8-bit text.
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

// Whether one of the lines holds the text.
inline bool MdlHasLine(const std::vector<std::string>& lines, const std::string& text) {
  for (const std::string& l : lines)
    if (l.find(text) != std::string::npos)
      return true;
  return false;
}
