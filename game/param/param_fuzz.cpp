// Fuzz target of the client's command line with response files. The input
// makes up to four response files in a folder of the run's own (with or
// without a byte-order mark, any units after it) and a command line; both
// are tokens made from the input: the client's options with '-', '/', '+',
// '=' and ':' in their places, run together, values (numbers at the edges
// of 32 bits, long texts, quoted texts, values that are options, file names
// past 259 characters, folders), "@" naming a response file (itself, one
// another names, a missing one, a folder), quotes and separators anywhere,
// and any units. The line is parsed as at start-up and every parameter read
// back, with the refusal.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/os/errdump/ederror.h"
#include "game/param/param.h"
#include "tools/testing/fuzzinput.h"

namespace {

constexpr u32 RESPONSE_FILES = 4;

std::string& Folder() {
  static std::string s_folder;
  return s_folder;
}

std::u16string IWide(const std::string& s) {
  return std::u16string(s.begin(), s.end());
}

std::u16string IResponseName(u32 n) {
  return IWide(Folder() + "/r" + std::to_string(n));
}

std::u16string IToken(CFuzzInput& in) {
  static const char16_t* const kOptions[] = {
      u"authsrv", u"bmp",     u"character", u"diag",     u"dsound",   u"email",
      u"exit",    u"fps",     u"fqdn",      u"lodfull",  u"image",    u"map",
      u"mce",     u"mute",    u"oldfov",    u"password", u"perf",     u"playback",
      u"port",    u"portal",  u"portaldll", u"prefresetlocal", u"record", u"repair",
      u"resetmap", u"nofqdn", u"noshaders", u"nosound",  u"noui",     u"sndasio",
      u"sndfastbuf", u"sndwinmm", u"uninstall", u"update", u"windowed", u"WINDOWED"};
  static const char16_t* const kValues[] = {
      u"0",          u"1",          u"4294967295", u"4294967296", u"99999999999999999999",
      u"-1",         u"0x10",       u"1e9",        u"",           u"-windowed",
      u"./-name",    u".",          u"/",          u"/tmp",       u"a\tb",
      u"\"quoted value\"", u"\"",   u"::",         u"==",         u"+-"};
  std::u16string t;
  const u8 pick = in.Byte();
  switch (pick % 8) {
    case 0:
    case 1:
    case 2: {
      t += pick & 0x80 ? u'/' : u'-';
      const u32 runs = 1 + in.Byte() % 3;
      for (u32 i = 0; i < runs; ++i) {
        t += kOptions[in.Byte() % std::size(kOptions)];
        static constexpr char16_t kAfter[] = {0, u'+', u'-', u'=', u':', u'/'};
        if (const char16_t after = kAfter[in.Byte() % std::size(kAfter)])
          t += after;
      }
      break;
    }
    case 3:
      t = kValues[in.Byte() % std::size(kValues)];
      break;
    case 4:
      t = u"@" + IResponseName(in.Byte() % (RESPONSE_FILES + 1));
      if (in.Byte() % 8 == 0)
        t = in.Byte() & 1 ? u"@" + IWide(Folder()) : std::u16string(u"@");
      break;
    case 5:
      t = std::u16string(200 + in.Byte() * 2, u'n');
      break;
    case 6: {
      const u32 length = in.Byte() % 16;
      for (u32 i = 0; i < length; ++i) {
        const char16_t c = char16_t(in.Byte() | in.Byte() << 8);
        t += c ? c : u' ';
      }
      break;
    }
    default:
      static const char16_t* const kSeparators[] = {u" ", u"\t", u"\r\n", u"\x1A", u"\"", u"\"\""};
      t = kSeparators[in.Byte() % std::size(kSeparators)];
      break;
  }
  return t;
}

std::u16string ILine(CFuzzInput& in, u32 tokens) {
  std::u16string line;
  for (u32 i = 0; i < tokens && in.More(); ++i) {
    if (!line.empty() && in.Byte() % 4)
      line += u' ';
    line += IToken(in);
  }
  return line;
}

void IWriteFile(const std::u16string& path, const std::u16string& text, bool bom) {
  const std::string narrow(path.begin(), path.end());
  FILE* f = std::fopen(narrow.c_str(), "wb");
  if (!f)
    return;
  if (bom)
    std::fwrite("\xFF\xFE", 1, 2, f);
  for (char16_t c : text) {
    const unsigned char b[2] = {static_cast<unsigned char>(c), static_cast<unsigned char>(c >> 8)};
    std::fwrite(b, 1, 2, f);
  }
  std::fclose(f);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool s_ready = [] {
    ErrorSetAssertHook([](const char*, const char*, unsigned) { std::abort(); });
    char folder[] = "/tmp/qvfuzz-param-XXXXXX";
    if (!mkdtemp(folder))
      return false;
    Folder() = folder;
    return true;
  }();
  if (!s_ready || size > 0x4000)
    return 0;
  CFuzzInput in(data, size);
  const u32 files = in.Byte() % (RESPONSE_FILES + 1);
  for (u32 n = 0; n < RESPONSE_FILES; ++n) {
    const std::u16string name = IResponseName(n);
    std::remove(std::string(name.begin(), name.end()).c_str());
    if (n < files) {
      const u8 kind = in.Byte();
      std::u16string text = ILine(in, 1 + kind % 8);
      if (kind % 16 == 15)
        text.push_back(char16_t(0xD800));  // a lone surrogate at the end
      IWriteFile(IResponseName(n), text, kind % 8 != 0);
    }
  }
  ParamReset();
  const std::u16string line = ILine(in, 64);
  ParamParseCommandLine(line.c_str());
  ParamGetRefusal();
  for (u32 id : {PARAM_STRING_PLAYBACK, PARAM_STRING_RECORD, PARAM_STRING_PORTAL,
                 PARAM_STRING_PORTALDLL})
    ParamGetString(id);
  for (u32 id : {PARAM_VALUE_PORT, PARAM_VALUE_FPS})
    ParamGetValue(id);
  ParamGetFlag(PARAM_FLAG_PREFRESETLOCAL);
  ParamReset();
  return 0;
}
