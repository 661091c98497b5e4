#include "net/cli/netportmap.h"

#include <cctype>
#include <cstdlib>

#include "platform/net/net.h"

namespace {

bool IReadPort(const char** p, std::uint32_t* port) {
  while (**p == ' ' || **p == '\t')
    ++*p;
  if (!std::isdigit(static_cast<unsigned char>(**p)))
    return false;
  std::uint32_t v = 0;
  while (std::isdigit(static_cast<unsigned char>(**p))) {
    v = v * 10 + static_cast<std::uint32_t>(**p - '0');
    if (v > 65535)
      return false;
    ++*p;
  }
  while (**p == ' ' || **p == '\t')
    ++*p;
  *port = v;
  return true;
}

}  // namespace

bool NetPortMapParse(const char* text, std::map<std::uint16_t, std::uint16_t>* map) {
  std::map<std::uint16_t, std::uint16_t> out;
  const char* p = text;
  while (*p) {
    std::uint32_t from = 0, to = 0;
    if (!IReadPort(&p, &from) || from == 0 || *p++ != '=' || !IReadPort(&p, &to))
      return false;
    out[static_cast<std::uint16_t>(from)] = static_cast<std::uint16_t>(to);
    if (*p == ',')
      ++p;
    else if (*p)
      return false;
  }
  *map = std::move(out);
  return true;
}

bool NetCliApplyPortMap(const char* text) {
  std::map<std::uint16_t, std::uint16_t> map;
  if (!NetPortMapParse(text, &map))
    return false;
  for (const auto& [from, to] : map)
    NetSetPortMap(from, to);
  return true;
}
