#include "tools/formwrite/formwrite.h"

#include <cerrno>
#include <cstdlib>
#include <map>
#include <sstream>

#include "base/rtl/str.h"

namespace {

constexpr u32 CONTROLS_MAX = 0xFFFF;  // the reader's registry holds no more

std::string At(const std::string& name, u32 line, const std::string& what) {
  return line ? name + ":" + std::to_string(line) + ": " + what : name + ": " + what;
}

bool ValidName(const std::string& word) {
  if (word.empty())
    return false;
  for (char c : word) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                     c == '_' || c == '-' || c == '.';
    if (!ok)
      return false;
  }
  return true;
}

// The reader's key of a name: its hash without case.
u32 KeyOf(const std::string& name) {
  std::u16string wide(name.begin(), name.end());
  return StrHashI(wide.c_str());
}

bool ParseInt(const std::string& word, s64 min, s64 max, s64* out) {
  if (word.empty())
    return false;
  errno = 0;
  char* end = nullptr;
  const long long value = std::strtoll(word.c_str(), &end, 10);
  if (errno || *end || value < min || value > max)
    return false;
  *out = value;
  return true;
}

u32 AnchorBits(const std::string& anchors, bool* ok) {
  u32 bits = 0;
  *ok = true;
  for (char c : anchors) {
    switch (c) {
      case 'B': case 'b': bits |= 0x1; break;
      case 'L': case 'l': bits |= 0x2; break;
      case 'R': case 'r': bits |= 0x4; break;
      case 'T': case 't': bits |= 0x8; break;
      case 'S': case 's': bits |= 0x10; break;
      default: *ok = false;
    }
  }
  return bits;
}

void Put(std::vector<u8>* out, const std::string& text) {
  for (char c : text) {
    out->push_back(u8(c));
    out->push_back(0);
  }
}

}  // namespace

bool FormWriteParse(const std::string& text, const std::string& name,
                    std::vector<FormWriteForm>* forms, std::string* error) {
  forms->clear();
  std::istringstream in(text);
  std::string raw;
  u32 number = 0;
  while (std::getline(in, raw)) {
    ++number;
    const size_t hash = raw.find('#');
    if (hash != std::string::npos)
      raw.resize(hash);
    std::istringstream words(raw);
    std::vector<std::string> w;
    for (std::string word; words >> word;)
      w.push_back(word);
    if (w.empty())
      continue;
    auto fail = [&](const std::string& what) {
      *error = At(name, number, what);
      return false;
    };
    s64 v[6];
    if (w[0] == "form") {
      if (w.size() != 4 || !ValidName(w[1]) || !ParseInt(w[2], 0, 0xFFFF, &v[0]) ||
          !ParseInt(w[3], 0, 0xFFFF, &v[1]))
        return fail("form needs a name and a default width and height (0..65535)");
      FormWriteForm form;
      form.name = w[1];
      form.defWidth = u32(v[0]);
      form.defHeight = u32(v[1]);
      form.line = number;
      forms->push_back(std::move(form));
      continue;
    }
    if (forms->empty())
      return fail("a control comes after a form line");
    if (!ValidName(w[0]))
      return fail("a control name is letters, digits, '_', '-' and '.', not \"" + w[0] + "\"");
    if (w.size() != 5 && w.size() != 6 && w.size() != 8)
      return fail("a control needs x, y, width and height, then anchors and a default size");
    if (!ParseInt(w[1], -0x8000, 0x7FFF, &v[0]) || !ParseInt(w[2], -0x8000, 0x7FFF, &v[1]))
      return fail("x and y are -32768..32767");
    if (!ParseInt(w[3], 0, 0xFFFF, &v[2]) || !ParseInt(w[4], 0, 0xFFFF, &v[3]))
      return fail("width and height are 0..65535");
    v[4] = v[5] = 0;
    if (w.size() == 8 && (!ParseInt(w[6], 0, 0xFFFF, &v[4]) || !ParseInt(w[7], 0, 0xFFFF, &v[5])))
      return fail("the default width and height are 0..65535");
    FormWriteControl control;
    control.name = w[0];
    control.x = s32(v[0]);
    control.y = s32(v[1]);
    control.width = u32(v[2]);
    control.height = u32(v[3]);
    control.anchors = w.size() > 5 && w[5] != "-" ? w[5] : "";
    control.defWidth = u32(v[4]);
    control.defHeight = u32(v[5]);
    control.line = number;
    forms->back().controls.push_back(std::move(control));
  }
  return FormWriteBuild(*forms, name, nullptr, error);
}

bool FormWriteBuild(const std::vector<FormWriteForm>& forms, const std::string& name,
                    std::vector<u8>* out, std::string* error) {
  std::map<u32, const FormWriteForm*> formKeys;
  std::vector<u8> bytes = {0xFF, 0xFE};
  u32 controls = 0;
  for (const FormWriteForm& form : forms) {
    auto fail = [&](u32 line, const std::string& what) {
      *error = At(name, line, what);
      return false;
    };
    if (!ValidName(form.name) || form.defWidth > 0xFFFF || form.defHeight > 0xFFFF)
      return fail(form.line, "form \"" + form.name + "\" needs a plain name and sizes of 0..65535");
    auto [earlier, added] = formKeys.emplace(KeyOf(form.name), &form);
    if (!added)
      return fail(form.line, "form " + form.name + " has the key of form " + earlier->second->name +
                                 (earlier->second->line
                                      ? " on line " + std::to_string(earlier->second->line)
                                      : std::string()));
    Put(&bytes, "[" + form.name + "]\r\nDefSize=" + std::to_string(form.defWidth) + "," +
                    std::to_string(form.defHeight) + "\r\n");
    std::map<u32, const FormWriteControl*> keys;
    for (const FormWriteControl& c : form.controls) {
      const u32 line = c.line ? c.line : form.line;
      if (!ValidName(c.name))
        return fail(line, "control \"" + c.name + "\" of form " + form.name + " needs a plain name");
      if (KeyOf(c.name) == KeyOf("DefSize"))
        return fail(line, "a control of form " + form.name + " has the key of DefSize");
      auto [other, fresh] = keys.emplace(KeyOf(c.name), &c);
      if (!fresh)
        return fail(line, "control " + c.name + " of form " + form.name + " has the key of " +
                              other->second->name);
      if (c.x < -0x8000 || c.x > 0x7FFF || c.y < -0x8000 || c.y > 0x7FFF || c.width > 0xFFFF ||
          c.height > 0xFFFF || c.defWidth > 0xFFFF || c.defHeight > 0xFFFF)
        return fail(line, "control " + c.name + " has a value out of range");
      bool ok;
      const u32 bits = AnchorBits(c.anchors, &ok);
      if (!ok)
        return fail(line, "anchors of " + c.name + " are letters of B, L, R, T and S, not \"" +
                              c.anchors + "\"");
      if (!(bits & 0x10)) {
        // Anything but L alone places the control against the form's width,
        // anything but T alone against its height.
        const bool needsWidth = !((bits & 0x2) && !(bits & 0x4));
        const bool needsHeight = !((bits & 0x8) && !(bits & 0x1));
        if ((needsWidth && !form.defWidth) || (needsHeight && !form.defHeight))
          return fail(line, "control " + c.name + " needs form " + form.name +
                                " to have a non-zero default size");
      }
      if (++controls > CONTROLS_MAX)
        return fail(line, "more than 65535 controls");
      std::string value = c.name + "=" + std::to_string(c.x) + "," + std::to_string(c.y) + "," +
                          std::to_string(c.width) + "," + std::to_string(c.height);
      if (!c.anchors.empty() || c.defWidth || c.defHeight)
        value += "," + c.anchors;
      if (c.defWidth || c.defHeight) {
        // Appended piece by piece: g++ 12 warns of an overlapping copy
        // (falsely) in the inlined operator+ of a literal and a string.
        value += ',';
        value += std::to_string(c.defWidth);
        value += ',';
        value += std::to_string(c.defHeight);
      }
      Put(&bytes, value + "\r\n");
    }
    Put(&bytes, "\r\n");
  }
  if (out)
    *out = std::move(bytes);
  return true;
}
