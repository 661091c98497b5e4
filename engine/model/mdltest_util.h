// Shared by the model tests: collects the log lines written while it lives.
#pragma once

#include <string>
#include <vector>

#include "tools/testing/qvlog.h"

using MdlLogCapture = QvLogCapture;

// Whether one of the lines holds the text.
inline bool MdlHasLine(const std::vector<std::string>& lines, const std::string& text) {
  for (const std::string& l : lines)
    if (l.find(text) != std::string::npos)
      return true;
  return false;
}
