// Fuzz target of the string files and the coded text that asks for their
// strings. Each input gets a text context of its own with language 0 in two
// files of 16 strings on an in-memory disk. The first byte chooses how the
// files come:
// - even: built by the string-file writer from strings of the input (their
//   ids, texts made of template pieces (string and number parameters,
//   articles and plurals, %% and broken parameters, control characters,
//   markup, lone surrogates, any units), some enciphered with a key), then
//   damaged at a few offsets the input gives;
// - odd: the input's bytes as the first file, the second built as above.
// Then the rest of the input makes coded texts: string ids of the files
// (and past them), with number, literal (without control characters, as
// callers give them) and coded parameters nested in
// each other, or any words; each is validated as a client validates what it
// receives, decoded when valid, and the files are read and the cache pumped
// until the results arrive.
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/os/errdump/ederror.h"
#include "base/rtl/exe/exeio_testutil.h"
#include "base/rtl/propctx.h"
#include "engine/text/strfile.h"
#include "engine/text/text.h"
#include "tools/testing/fuzzinput.h"

namespace {

constexpr u32 PER_FILE = 16;
constexpr u32 FILES = 2;

std::u16string ITemplate(CFuzzInput& in) {
  static const char16_t* const kPieces[] = {
      u"%str1%", u"%str2%", u"%str3%", u"%num1%", u"%num9%", u"%NUM1%", u"%%",   u"%xyz%",
      u"%num1",  u"[an]",   u"[s]",    u"[zz]",   u"[",      u"]",      u"\\",   u"\t",
      u"\n",     u"\x0007", u"<c=@x>", u"</c>",   u" ",      u"axe",    u"%str", u"%str99%"};
  std::u16string s;
  const u32 pieces = in.Byte() % 8;
  for (u32 i = 0; i < pieces; ++i) {
    const u8 pick = in.Byte();
    if (pick < 224) {
      s += kPieces[pick % std::size(kPieces)];
    } else {
      const char16_t c = char16_t(in.Byte() | in.Byte() << 8);
      s += c ? c : u'0';
    }
  }
  if (in.Byte() % 16 == 0)
    s.append(300 + in.Byte() * 8, u'W');  // longer than a record holds
  return s;
}

// The coded text of a string id with parameters made from the input; depth
// limits the nesting of coded parameters.
const char16_t* ICoded(CFuzzInput& in, u32 depth) {
  const u8 pick = in.Byte();
  const u32 id = pick < 240 ? pick % (FILES * PER_FILE + 2) : (0x7FFF + in.Byte() * 0x10000u);
  std::vector<unsigned_ptr> params;
  std::vector<std::u16string> literals;
  literals.reserve(4);  // the pointers handed over stay valid
  const u32 count = in.Byte() % 4;
  for (u32 i = 0; i < count; ++i) {
    const u8 kind = in.Byte();
    if (kind % 3 == 0) {
      params.push_back(TEXT_PARAM_NUM1 + kind / 3 % 6);
      static constexpr u32 kNumbers[] = {0, 1, 2, 999, 1000, 1234567, 0x7FFFFFFF, 0xFFFFFFFF};
      params.push_back(kNumbers[in.Byte() % std::size(kNumbers)]);
    } else if (kind % 3 == 1) {
      // Literal parameters carry no control characters: callers clean
      // outside texts before they go into coded text.
      std::u16string literal = ITemplate(in);
      std::erase_if(literal, [](char16_t c) { return c < u' '; });
      literals.push_back(literal);
      params.push_back(TEXT_PARAM_STR1 + kind / 3 % 3);
      params.push_back(reinterpret_cast<unsigned_ptr>(literals.back().c_str()));
    } else if (depth) {
      const char16_t* inner = ICoded(in, depth - 1);
      if (!inner)
        continue;
      params.push_back(TEXT_PARAM_CODED1 + kind / 3 % 3);
      params.push_back(reinterpret_cast<unsigned_ptr>(inner));
    }
  }
  params.push_back(0);
  return TextEncodeList(id, params.data());
}

void ICollect(unsigned_ptr, const char16_t* text) {
  // The text is valid for the call only: read it through.
  size_t n = 0;
  while (text && text[n])
    ++n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool s_hooked = [] {
    ErrorSetAssertHook([](const char*, const char*, unsigned) { std::abort(); });
    return true;
  }();
  (void)s_hooked;
  if (size > 0x10000)
    return 0;
  CFuzzInput in(data, size);
  ExeIoTest::CTestIo io;
  PropContext* context = PropContextCreate(0);
  PropContextSet(context);
  static const std::u16string kNames[FILES] = {u"/str/a/0", u"/str/a/1"};
  const char16_t* names[FILES] = {kNames[0].c_str(), kNames[1].c_str()};
  TextSetDownloadFunc(nullptr, PER_FILE);
  TextSetLanguageFiles(0, FILES, names);

  const u8 mode = in.Byte();
  TextStrFileStrings strings;
  const u32 count = in.Byte() % (FILES * PER_FILE + 1);
  for (u32 i = 0; i < count; ++i) {
    const u32 id = in.Byte() % (FILES * PER_FILE);
    TextStrFileString s;
    s.text = ITemplate(in);
    if (in.Byte() % 4 == 0)
      s.key = in.Key();
    strings[id] = s;
  }
  for (u32 n = 0; n < FILES; ++n) {
    std::vector<u8> file = TextStrFileBuild(strings, n * PER_FILE, PER_FILE);
    if (n == 0 && (mode & 1)) {
      file = in.Take(in.Byte() | in.Byte() << 8);
    } else {
      const u32 damages = in.Byte() % 4;
      for (u32 d = 0; d < damages && !file.empty(); ++d) {
        const u32 at = (in.Byte() | in.Byte() << 8) % file.size();
        file[at] = in.Byte();
      }
      if (in.Byte() % 8 == 0)
        file.resize((in.Byte() | in.Byte() << 8) % (file.size() + 1));
    }
    io.m_disk[kNames[n]] = file;
  }

  u32 request = 0;
  while (in.More()) {
    const u8 op = in.Byte();
    if (op < 160) {
      if (const char16_t* coded = ICoded(in, 3))
        if (TextValidateCoded(coded))
          TextDecode(coded, &ICollect, ++request);
    } else if (op < 224) {
      std::u16string words;
      const u32 length = in.Byte() % 24;
      for (u32 i = 0; i < length; ++i)
        words += char16_t(in.Byte() | in.Byte() << 8);
      if (TextValidateCoded(words.c_str()))
        TextDecode(words.c_str(), &ICollect, ++request);
    } else if (op < 240) {
      TextCancelDecode(&ICollect, in.Byte() % (request + 1));
    } else {
      io.RunAll();
      TextUpdate(in.Byte() * 64);
    }
    TextFreeScratchBuffers();
  }
  for (int i = 0; i < 4; ++i) {
    io.RunAll();
    TextUpdate(200);
  }
  for (u32 r = 1; r <= request; ++r)
    TextCancelDecode(&ICollect, r);
  TextFreeScratchBuffers();
  PropContextSet(nullptr);
  PropContextDestroy(context);
  io.RunAll();
  return 0;
}
