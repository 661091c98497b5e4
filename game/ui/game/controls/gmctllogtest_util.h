// Test support of the game controls: the log lines a control writes while a
// test runs, read back by a piece of their text.
#pragma once

#include <string>

#include "base/rtl/log.h"

namespace gmctltest {

// A log queue opened in a fixture's SetUp and closed in its TearDown.
class CTestLog {
 public:
  void Open() { m_queue = LogQueueCreate(0); }
  void Close() {
    LogQueueDestroy(m_queue);
    m_queue = nullptr;
  }
  // Whether a line written since the last call holds `part`; reads every
  // waiting line (characters past ASCII read as '?').
  bool Logged(const std::string& part) {
    u32 severity;
    bool found = false;
    while (const char16_t* text = LogQueueGet(m_queue, &severity)) {
      std::string line;
      for (const char16_t* p = text; *p; ++p)
        line.push_back(*p < 128 ? char(*p) : '?');
      found = found || line.find(part) != std::string::npos;
    }
    return found;
  }

 private:
  LogQueue* m_queue = nullptr;
};

}  // namespace gmctltest
