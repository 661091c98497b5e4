#include "tools/content/contentsrc.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

std::vector<ContentLine> ContentSplitLines(const std::string& text) {
  std::vector<ContentLine> lines;
  u32 number = 0;
  size_t pos = 0;
  while (pos <= text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos)
      end = text.size();
    ++number;
    std::string line = text.substr(pos, end - pos);
    const size_t hash = line.find('#');
    if (hash != std::string::npos)
      line.resize(hash);
    ContentLine out;
    out.number = number;
    size_t i = 0;
    while (i < line.size()) {
      while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
      size_t j = i;
      while (j < line.size() && line[j] != ' ' && line[j] != '\t' && line[j] != '\r') ++j;
      if (j > i)
        out.words.push_back(line.substr(i, j - i));
      i = j;
    }
    if (!out.words.empty())
      lines.push_back(std::move(out));
    if (end == text.size())
      break;
    pos = end + 1;
  }
  return lines;
}

std::string ContentErrorAt(const std::string& name, u32 line, const std::string& what) {
  if (!line)
    return name + ": " + what;
  return name + ":" + std::to_string(line) + ": " + what;
}

bool ContentParseU32(const std::string& word, u32 min, u32 max, u32* value) {
  if (word.empty() || word.size() > 10)
    return false;
  u64 v = 0;
  for (char c : word) {
    if (c < '0' || c > '9')
      return false;
    v = v * 10 + u64(c - '0');
  }
  if (v < min || v > max)
    return false;
  *value = u32(v);
  return true;
}

bool ContentParseFloat(const std::string& word, float* value) {
  if (word.empty())
    return false;
  char* end = nullptr;
  errno = 0;
  const double v = std::strtod(word.c_str(), &end);
  if (errno || *end || !std::isfinite(v) || std::fabs(v) > 1e9)
    return false;
  *value = float(v);
  return true;
}

bool ContentParseColor(const std::string& word, u32* argb) {
  if (word.size() != 6 && word.size() != 8)
    return false;
  u32 v = 0;
  for (char c : word) {
    u32 d;
    if (c >= '0' && c <= '9')
      d = u32(c - '0');
    else if (c >= 'a' && c <= 'f')
      d = u32(c - 'a' + 10);
    else if (c >= 'A' && c <= 'F')
      d = u32(c - 'A' + 10);
    else
      return false;
    v = v << 4 | d;
  }
  *argb = word.size() == 6 ? 0xFF000000u | v : v;
  return true;
}
