// The string-file writer.
#include "engine/text/strfile.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "base/rtl/str.h"
#include "engine/text/textint.h"

namespace {

const std::u16string_view FIXED = u"0123456strnum()[]<>%#/:-'\" ,.!\n";
constexpr u32 RECORD_MAX = 0xFFFF;

u32 FixedIndex(char16_t c) {
  size_t at = FIXED.find(c);
  return at == std::u16string_view::npos ? 0 : u32(at + 1);
}

u32 BitsFor(u32 value) {
  u32 bits = 1;
  while ((1u << bits) <= value)
    ++bits;
  return bits;
}

void PutHeader(std::vector<u8>* record, u16 base, u8 bits) {
  u32 bytes = u32(record->size());
  (*record)[0] = u8(bytes);
  (*record)[1] = u8(bytes >> 8);
  (*record)[2] = u8(base);
  (*record)[3] = u8(base >> 8);
  (*record)[4] = bits;
  (*record)[5] = 0;
}

std::vector<u8> Plain(const std::u16string& text) {
  std::vector<u8> record(TEXT_RECORD_HEADER);
  for (char16_t c : text) {
    record.push_back(u8(c));
    record.push_back(u8(c >> 8));
  }
  PutHeader(&record, 0, 16);
  return record;
}

// A bit stream of indices; empty when the characters need more than 16 bits.
std::vector<u8> Packed(const std::u16string& text) {
  char16_t low = 0xFFFF;
  char16_t high = 0;
  for (char16_t c : text) {
    if (FixedIndex(c))
      continue;
    low = std::min(low, c);
    high = std::max(high, c);
  }
  u16 base = low <= high ? low : 0;
  u32 maxIndex = low <= high ? u32(high - low) + 32 : 1;
  for (char16_t c : text)
    maxIndex = std::max(maxIndex, FixedIndex(c));
  u32 bits = BitsFor(maxIndex);
  // Base 0 with 16 bits and an even body would read as plain UTF-16.
  if (bits > 16 || (bits == 16 && base == 0))
    return {};
  std::vector<u8> record(TEXT_RECORD_HEADER);
  u64 held = 0;
  u32 heldBits = 0;
  for (char16_t c : text) {
    u32 index = FixedIndex(c);
    held |= u64(index ? index : u32(c - base) + 32) << heldBits;
    heldBits += bits;
    for (; heldBits >= 8; heldBits -= 8, held >>= 8)
      record.push_back(u8(held));
  }
  if (heldBits)
    record.push_back(u8(held));
  PutHeader(&record, base, u8(bits));
  return record;
}

// True when the bytes are well-formed UTF-8: shortest forms only, no
// surrogates, nothing above U+10FFFF.
bool IsUtf8(const std::string& text) {
  const auto* p = reinterpret_cast<const u8*>(text.data());
  const u8* end = p + text.size();
  while (p < end) {
    const u8 lead = *p++;
    if (lead < 0x80)
      continue;
    u32 more;
    u32 code;
    if (lead >= 0xC2 && lead <= 0xDF) {
      more = 1;
      code = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      more = 2;
      code = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      more = 3;
      code = lead & 0x07;
    } else {
      return false;
    }
    if (u32(end - p) < more)
      return false;
    for (u32 i = 0; i < more; ++i, ++p) {
      if ((*p & 0xC0) != 0x80)
        return false;
      code = code << 6 | (*p & 0x3F);
    }
    const u32 least = more == 1 ? 0x80 : more == 2 ? 0x800 : 0x10000;
    if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
      return false;
  }
  return true;
}

// A whole decimal number from 1 to `max`; false for anything else.
bool ParseCount(const char* text, u32 max, u32* value) {
  u64 n = 0;
  if (!*text)
    return false;
  for (const char* p = text; *p; ++p) {
    if (*p < '0' || *p > '9')
      return false;
    n = n * 10 + u32(*p - '0');
    if (n > max)
      return false;
  }
  *value = u32(n);
  return n != 0;
}

}  // namespace

std::vector<u8> TextStrFileRecord(const std::u16string& source, u64 key) {
  std::u16string text = source.substr(0, (RECORD_MAX - TEXT_RECORD_HEADER) / 2);
  std::vector<u8> record = Plain(text);
  std::vector<u8> packed = Packed(text);
  if (!packed.empty() && packed.size() < record.size())
    record.swap(packed);
  if (key) {
    std::vector<u8> body;
    ITextCipher(key, record.data() + TEXT_RECORD_HEADER, u32(record.size() - TEXT_RECORD_HEADER),
                &body);
    std::copy(body.begin(), body.end(), record.begin() + TEXT_RECORD_HEADER);
  }
  return record;
}

std::vector<u8> TextStrFileBuild(const TextStrFileStrings& strings, u32 first, u32 count) {
  std::vector<u8> file;
  for (u64 at = first; at < u64{first} + count; ++at) {
    const u32 id = u32(at);
    auto it = strings.find(id);
    std::vector<u8> record = it == strings.end()
                                 ? TextStrFileRecord(u"")
                                 : TextStrFileRecord(it->second.text, it->second.key);
    file.insert(file.end(), record.begin(), record.end());
  }
  return file;
}

bool TextStrFileParseSource(const std::string& source, TextStrFileStrings* strings,
                            std::string* error, u32 maxId) {
  std::istringstream in(source);
  std::string line;
  for (u32 number = 1; std::getline(in, line); ++number) {
    if (!line.empty() && line.back() == '\r')
      line.pop_back();
    size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos || line[start] == '#')
      continue;
    size_t equals = line.find('=');
    char* end = nullptr;
    unsigned long id = std::strtoul(line.c_str() + start, &end, 10);
    bool idOk = end != line.c_str() + start && id <= 0xFFFFFFFFul && equals != std::string::npos;
    for (const char* p = end; idOk && p < line.c_str() + equals; ++p)
      idOk = *p == ' ' || *p == '\t';
    if (!idOk || line[start] == '-' || strings->count(u32(id))) {
      *error = "line " + std::to_string(number) +
               (idOk ? ": string id given twice" : ": expected \"id = text\"");
      return false;
    }
    if (id > maxId) {
      *error = "line " + std::to_string(number) + ": string id " + std::to_string(id) +
               " is beyond the highest id " + std::to_string(maxId);
      return false;
    }
    std::string utf8 = line.substr(equals + 1);
    if (!IsUtf8(utf8)) {
      *error = "line " + std::to_string(number) + ": the text is not valid UTF-8";
      return false;
    }
    if (!utf8.empty() && utf8[0] == ' ')
      utf8.erase(0, 1);
    std::u16string wide(utf8.size() + 1, u'\0');
    wide.resize(StrFromUtf8(wide.data(), utf8.c_str(), unsigned(wide.size())));
    std::u16string text;
    for (size_t i = 0; i < wide.size(); ++i) {
      if (wide[i] == u'\\' && i + 1 < wide.size() && (wide[i + 1] == u'n' || wide[i + 1] == u'\\'))
        text.push_back(wide[++i] == u'n' ? u'\n' : u'\\');
      else
        text.push_back(wide[i]);
    }
    (*strings)[u32(id)].text = text;
  }
  return true;
}

int TextStrFileMain(int argc, char** argv) {
  if (argc < 3 || argc > 4) {
    std::fprintf(stderr, "usage: strfile SOURCE OUTPUT_PREFIX [STRINGS_PER_FILE]\n");
    return 2;
  }
  u32 perFile = 1024;
  if (argc == 4 && !ParseCount(argv[3], 0x10000, &perFile)) {
    std::fprintf(stderr,
                 "strfile: strings per file must be a whole number from 1 to 65536, not \"%s\"\n",
                 argv[3]);
    return 2;
  }
  std::error_code code;
  if (std::filesystem::is_directory(argv[1], code)) {
    std::fprintf(stderr, "strfile: %s: is a folder, not a source file\n", argv[1]);
    return 1;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "strfile: cannot read %s\n", argv[1]);
    return 1;
  }
  std::stringstream source;
  source << in.rdbuf();
  if (in.bad()) {
    std::fprintf(stderr, "strfile: cannot read %s\n", argv[1]);
    return 1;
  }
  // The files run from 0 to the one holding the highest id: the ids are
  // bounded so that their number stays within the limit.
  const u32 maxId =
      u32(std::min<u64>(TEXT_STRFILE_MAX_ID, u64{perFile} * TEXT_STRFILE_MAX_FILES - 1));
  TextStrFileStrings strings;
  std::string error;
  if (!TextStrFileParseSource(source.str(), &strings, &error, maxId)) {
    std::fprintf(stderr, "strfile: %s: %s\n", argv[1], error.c_str());
    return 1;
  }
  u32 files = strings.empty() ? 0 : u32(strings.rbegin()->first / perFile + 1);
  for (u32 n = 0; n < files; ++n) {
    std::vector<u8> file = TextStrFileBuild(strings, u32(n * perFile), u32(perFile));
    std::string name = std::string(argv[2]) + std::to_string(n) + ".str";
    std::ofstream out(name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
    out.close();
    if (!out) {
      std::fprintf(stderr, "strfile: cannot write %s\n", name.c_str());
      return 1;
    }
  }
  return 0;
}
