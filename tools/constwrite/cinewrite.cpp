#include "tools/constwrite/cinewrite.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "base/rtl/bytes.h"
#include "tools/constwrite/constwrite.h"

namespace {

struct EventKind {
  const char* name;
  u16 type;
  u32 params;
};

constexpr EventKind kEvents[] = {
    {"subtitle", 1, 2}, {"title", 2, 3},   {"bars", 3, 1},
    {"fadein", 4, 1},   {"fadeout", 5, 3}, {"sequence", 6, 2},
};

bool IWord(const std::string& word, u32* out) {
  if (word.empty())
    return false;
  char* end = nullptr;
  const unsigned long long v = std::strtoull(word.c_str(), &end, 0);
  if (*end || word[0] == '-' || v > 0xFFFFFFFFull)
    return false;
  *out = u32(v);
  return true;
}

bool IFloat(const std::string& word, float* out) {
  if (word.empty())
    return false;
  char* end = nullptr;
  const float v = std::strtof(word.c_str(), &end);
  if (*end || !std::isfinite(v))
    return false;
  *out = v;
  return true;
}

void IPutFloat(u8* p, float v) {
  u32 bits;
  std::memcpy(&bits, &v, sizeof(bits));
  BytePut32(p, bits);
}

}  // namespace

bool CineWriteParse(const std::string& text, const std::string& name, CineWriteScript* script,
                    std::string* error) {
  CineWriteScript out;
  bool hasDuration = false;
  ConstWriteLines lines(text, name, error);
  std::string line;
  auto fail = [&](const std::string& what) { return lines.Fail(what); };
  while (lines.Next(&line)) {
    std::istringstream words(line);
    std::vector<std::string> w;
    for (std::string word; words >> word;)
      w.push_back(word);
    if (w.empty() || w[0][0] == '#')
      continue;
    if (w[0] == "duration" || w[0] == "flags") {
      u32 value = 0;
      if (w.size() != 2 || !IWord(w[1], &value))
        return fail("expected '" + w[0] + " <number>'");
      if (w[0] == "duration") {
        out.duration = value;
        hasDuration = true;
      } else {
        if (value > 0xFFFF)
          return fail("flags above 0xFFFF");
        out.flags = u16(value);
      }
    } else if (w[0] == "key") {
      CineWriteKey k;
      if (w.size() != 9 && w.size() != 10)
        return fail("expected 'key <ms> <eye x y z> <look x y z> <fov> [smooth]'");
      bool ok = IWord(w[1], &k.time);
      for (u32 c = 0; c < 3; ++c)
        ok = ok && IFloat(w[2 + c], &k.eye[c]) && IFloat(w[5 + c], &k.look[c]);
      ok = ok && IFloat(w[8], &k.fov);
      if (!ok)
        return fail("a key's numbers do not read");
      if (w.size() == 10) {
        if (w[9] != "smooth")
          return fail("unknown key option '" + w[9] + "'");
        k.flags = 0x2;
      }
      if (k.fov == 0.0f)
        return fail("a field of view of 0");
      if (!out.keys.empty() && k.time <= out.keys.back().time)
        return fail("key times must ascend");
      out.keys.push_back(k);
    } else if (w[0] == "event") {
      CineWriteEvent e;
      if (w.size() < 3 || !IWord(w[1], &e.time))
        return fail("expected 'event <ms> <kind> ...'");
      const EventKind* kind = nullptr;
      for (const EventKind& k : kEvents)
        if (w[2] == k.name)
          kind = &k;
      if (!kind)
        return fail("unknown event '" + w[2] + "'");
      if (w.size() != 3 + kind->params)
        return fail("event '" + w[2] + "' takes " + std::to_string(kind->params) + " numbers");
      e.type = kind->type;
      for (u32 i = 0; i < kind->params; ++i)
        if (!IWord(w[3 + i], &e.p[i]))
          return fail("an event's numbers do not read");
      if (!out.events.empty() && e.time < out.events.back().time)
        return fail("event times must not descend");
      out.events.push_back(e);
    } else {
      return fail("unknown statement '" + w[0] + "'");
    }
  }
  if (!hasDuration)
    return fail("no duration");
  if (out.keys.empty())
    return fail("no key");
  if (out.keys.back().time > out.duration ||
      (!out.events.empty() && out.events.back().time > out.duration))
    return fail("a key or event lies past the duration");
  *script = std::move(out);
  return true;
}

std::vector<u8> CineWriteBytes(const CineWriteScript& script) {
  std::vector<u8> bytes(20 + script.keys.size() * 36 + script.events.size() * 24);
  u8* p = bytes.data();
  BytePut32(p, script.magic);
  BytePut16(p + 4, script.version);
  BytePut16(p + 6, script.flags);
  BytePut32(p + 8, script.duration);
  BytePut32(p + 12, u32(script.keys.size()));
  BytePut32(p + 16, u32(script.events.size()));
  p += 20;
  for (const CineWriteKey& k : script.keys) {
    BytePut32(p, k.time);
    for (u32 c = 0; c < 3; ++c) {
      IPutFloat(p + 4 + 4 * c, k.eye[c]);
      IPutFloat(p + 16 + 4 * c, k.look[c]);
    }
    IPutFloat(p + 28, k.fov);
    BytePut32(p + 32, k.flags);
    p += 36;
  }
  for (const CineWriteEvent& e : script.events) {
    BytePut32(p, e.time);
    BytePut16(p + 4, e.type);
    BytePut16(p + 6, e.zero);
    for (u32 i = 0; i < 4; ++i)
      BytePut32(p + 8 + 4 * i, e.p[i]);
    p += 24;
  }
  return bytes;
}
