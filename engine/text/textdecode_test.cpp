#include "engine/text/text_testutil.h"
#include "engine/text/textint.h"

namespace {

using TextTest::Collect;
using TextTest::CTextTest;
using TextTest::Words;
using TextTest::WordsOf;

std::vector<u8> Record(u16 base, u8 bits, std::vector<u8> body) {
  u32 bytes = u32(body.size() + 6);
  std::vector<u8> record = {u8(bytes), u8(bytes >> 8), u8(base), u8(base >> 8), bits, 0};
  for (u8 byte : body)
    record.push_back(byte);
  return record;
}

class TextRecords : public CTextTest {
 protected:
  std::u16string DecodeRecord(const std::vector<u8>& record, u64 key = 0) {
    std::u16string chars;
    TextDecodeStringRecord(ITextContext(), record.data(), u32(record.size()), key, &chars);
    return chars;
  }
};

TEST_F(TextRecords, Packings) {
  struct Case {
    const char* name;
    std::vector<u8> record;
    std::u16string text;
  };
  const Case cases[] = {
      {"plain UTF-16", Record(0, 16, {'a', 0, 0x01, 0x4E, 'c', 0}), u"a\u4E01c"},
      {"plain stops at 0", Record(0, 16, {'a', 0, 0, 0, 'c', 0}), u"a"},
      // Indices 0x21 (U+4E01) and 20 (%) at 12 bits, then the end.
      {"base 0x4E00, 12 bits", Record(0x4E00, 12, {0x21, 0x40, 0x01}), u"\u4E01%"},
      // Three bytes at 5 bits: five indices, the fifth from the last 4 bits.
      {"5 bits", Record(0, 5, {0x21, 0x84, 0xF0}), u"0000)"},
      {"fixed characters", Record(0, 5, {0x1B | ((0x1D << 5) & 0xFF), 0x1D >> 3, 0}), u" ."},
      {"base wraps", Record(0xFFF0, 8, {0x40, 0}), u"\x0010"},
      {"odd plain body is packed", Record(0, 16, {'a', 0, 0}), u"A"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(DecodeRecord(c.record), c.text) << c.name;
}

TEST_F(TextRecords, WriterRoundTrip) {
  const std::u16string texts[] = {
      u"",
      u"Hello, world!",
      u"0123456 strnum()[]<>%#/:-'\" ,.!\n",
      u"\u4E00\u4E01\u4E8C and ascii",
      u"\uAC00\uD7A3",
      u"\u0001\uFFFF wide range",
      u"%num1% x %str1%",
  };
  for (const std::u16string& text : texts) {
    std::vector<u8> record = TextStrFileRecord(text);
    EXPECT_EQ(DecodeRecord(record), text.substr(0, text.find(u'\0')));
    EXPECT_LE(record.size(), 6 + 2 * text.size()) << "never larger than plain text";
    std::vector<u8> sealed = TextStrFileRecord(text, 0x1122334455667788ull);
    EXPECT_EQ(DecodeRecord(sealed, 0x1122334455667788ull), text);
    if (text.size() > 2) {
      EXPECT_NE(DecodeRecord(sealed), text) << "the body is enciphered";
    }
  }
  EXPECT_EQ(TextStrFileRecord(u"aaaa").size(), 6u + 3u) << "four letters at 6 bits";
  EXPECT_ASSERT(DecodeRecord({4, 0, 0, 0, 16}), "data->bytes >= sizeof(StringHeader)");
}

class TextDecoding : public CTextTest {
 protected:
  void SetUp() override {
    CTextTest::SetUp();
    UseLanguage(0);
  }
};

TEST_F(TextDecoding, CachedStringsArriveBeforeDecodeReturns) {
  Put(0, {{1, {u"Hello"}}, {2, {u"Bye"}}});
  EXPECT_EQ(Decode(TextEncode(1)), u"Hello");
  TextDecode(TextEncode(2), Collect, 3);
  ASSERT_EQ(m_results.results.size(), 2u) << "the file is cached now";
  EXPECT_EQ(m_results.results[1], std::make_pair(unsigned_ptr(3), std::u16string(u"Bye")));
}

// A text decoded in a language given reads that language's files and its
// fix-ups; the current language stays, and so do later decodes in it. A
// language without files, or beyond the languages, delivers the empty text.
TEST_F(TextDecoding, ALanguageGivenLeavesTheCurrentOne) {
  UseLanguage(TEXT_LANG_FRENCH);
  Put(0, {{1, {u"English"}}});
  Put(TEXT_LANG_FRENCH, {{1, {u"Fran\u00E7ais"}}});
  struct Case {
    u32 language;
    std::u16string text;
  };
  const Case cases[] = {
      {TEXT_LANG_FRENCH, u"Fran\u00E7ais"},
      {0, u"English"},
      {TEXT_LANG_GERMAN, u""},
      {LANGUAGES, u""},
  };
  for (const Case& c : cases) {
    m_results.results.clear();
    TextDecodeInLanguage(TextEncode(1), c.language, Collect, 5);
    Settle();
    ASSERT_EQ(m_results.results.size(), 1u) << c.language;
    EXPECT_EQ(m_results.results[0].second, c.text) << c.language;
    EXPECT_EQ(TextGetLanguage(), 0u);
  }
  EXPECT_EQ(Decode(TextEncode(1)), u"English");
}

TEST_F(TextDecoding, MissingFilesAreRetriedUntilTheyArrive) {
  TextDecode(TextEncode(20), Collect, 1);
  TextDecode(TextEncode(20), Collect, 2);
  for (u32 i = 0; i < 5; ++i)
    Settle(40);
  EXPECT_TRUE(m_results.results.empty());
  Put(0, {{20, {u"Late"}}});
  Settle(200);
  ASSERT_EQ(m_results.results.size(), 2u) << "read at the first look once it is there";
  EXPECT_EQ(m_results.results[0].first, 2u) << "the later request first";
  EXPECT_EQ(m_results.results[1].second, u"Late");
}

// A string file on this machine is read at its first look, waiting for the
// read, so a text arrives before its decode returns (as a cached one does)
// however long the read takes: never frames later, after windows have laid
// out for the empty text.
TEST_F(TextDecoding, AFileOnThisMachineIsReadAtOnce) {
  Put(0, {{33, {u"At once"}}});
  TextDecode(TextEncode(33), Collect, 4);
  ASSERT_EQ(m_results.results.size(), 1u);
  EXPECT_EQ(m_results.results[0].second, u"At once");
}

std::vector<u32> s_downloads;
void Download(u32 fileId) {
  s_downloads.push_back(fileId);
}

TEST_F(TextDecoding, ArchiveFilesAreRequestedOnce) {
  s_downloads.clear();
  static const char16_t name[] = {300, 256, 0};
  const char16_t* names[] = {name};
  TextSetDownloadFunc(Download, PER_FILE);
  TextSetLanguageFiles(2, 1, names);
  TextSetLanguage(2);
  TextDecode(TextEncode(3), Collect, 1);
  for (u32 i = 0; i < 10; ++i)
    Settle(100);
  EXPECT_EQ(s_downloads, std::vector<u32>{45});
  EXPECT_TRUE(m_results.results.empty());
  TextCancelDecode(Collect, 1);
}

// The client's layout: 99 files of 1024 strings a language, which hold
// every string id below 100298. Ids on both sides of a file's end reach
// their own files, and the last id the last used file.
TEST_F(TextRecords, TheClientsLayoutOf99FilesOf1024Strings) {
  constexpr u32 CLIENT_PER_FILE = 1024, CLIENT_FILES = 99;
  std::vector<std::u16string> names(CLIENT_FILES);
  std::vector<const char16_t*> pointers(CLIENT_FILES);
  for (u32 n = 0; n < CLIENT_FILES; ++n) {
    names[n] = u"/client/" + std::u16string(1, char16_t(u'A' + n / 26)) +
               std::u16string(1, char16_t(u'a' + n % 26));
    pointers[n] = names[n].c_str();
  }
  TextSetDownloadFunc(nullptr, CLIENT_PER_FILE);
  TextSetLanguageFiles(0, CLIENT_FILES, pointers.data());
  const TextStrFileStrings strings = {
      {2047, {u"last of file 1"}}, {2048, {u"first of file 2"}}, {100297, {u"the last id"}}};
  for (u32 n : {1u, 2u, 97u})
    m_io.m_disk[names[n]] = TextStrFileBuild(strings, n * CLIENT_PER_FILE, CLIENT_PER_FILE);
  struct Case {
    u32 id;
    const char16_t* text;
  };
  for (const Case& c : {Case{2047, u"last of file 1"}, Case{2048, u"first of file 2"},
                        Case{100297, u"the last id"}})
    EXPECT_EQ(Decode(TextEncode(c.id)), c.text) << c.id;
  // The first id past the files is refused with a log line.
  Logs();
  EXPECT_EQ(Decode(TextEncode(CLIENT_PER_FILE * CLIENT_FILES)), u"");
  EXPECT_TRUE(Logged("string 101376 is not in the files of language 0"));
}

TEST_F(TextDecoding, CancelledRequestsAreQuietAndReused) {
  TextDecodeRequest* first = TextDecode(TextEncode(20), Collect, 5);
  TextDecodeRequest* second = TextDecode(TextEncode(21), Collect, 5);
  TextDecodeRequest* other = TextDecode(TextEncode(22), Collect, 6);
  TextCancelDecode(Collect, 5);
  Put(0, {{20, {u"a"}}, {21, {u"b"}}, {22, {u"c"}}});
  Settle();
  ASSERT_EQ(m_results.results.size(), 1u);
  EXPECT_EQ(m_results.results[0].second, u"c");
  TextDecodeRequest* again = TextDecode(TextEncode(20), Collect, 9);
  EXPECT_TRUE(again == first || again == second || again == other);
}

TEST_F(TextDecoding, TextsLiveOnlyDuringTheCall) {
  Put(0, {{1, {u"Hello"}}});
  EXPECT_EQ(Decode(TextEncode(1)), u"Hello");
  ASSERT_EQ(m_results.pointers.size(), 1u);
  EXPECT_EQ(m_results.pointers[0][0], 0) << "the delivered text is wiped after the call";
}

TEST_F(TextDecoding, NestedStringsAreFetchedInnermostFirst) {
  Put(0, {{1, {u"Take %str1%, %str2% and %num1%"}},
          {17, {u"the [an] %str1%"}},
          {2, {u"axe"}},
          {3, {u"bow"}}});
  // String 1 is cached; string 17 and string 2 sit in the second file.
  EXPECT_EQ(Decode(TextEncode(1)), u"Take ,  and ");
  const char16_t* axe = TextEncodeParams(17, 10, TextEncode(2));
  const char16_t* coded = TextEncodeParams(1, 10, axe, 11, TextEncode(3), 1, 1234);
  EXPECT_EQ(Decode(coded), u"Take the an axe, bow and 1,234");
  const char16_t* twice = TextAppend(TextEncode(3), 3);
  EXPECT_EQ(Decode(twice), u"bowbow");
}

TEST_F(TextDecoding, Formatting) {
  Put(0, {{1, {u"%num1% %str1%"}},
          {2, {u"100%% %NUM1%%num9%%xyz% done"}},
          {3, {u"cut %num1 here"}},
          {4, {u"[%str1%]"}}});
  EXPECT_EQ(Decode(TextEncodeParams(1, 7, u"abc", 1, 3)), u"3 abc");
  EXPECT_EQ(Decode(TextEncodeParams(1, 1, 1, 1, 2)), u"1 ");
  EXPECT_EQ(Decode(TextEncodeParams(2, 1, 7)), u"100% 7 done");
  EXPECT_EQ(Decode(TextEncodeParams(3, 1, 7)), u"cut ");
  EXPECT_EQ(Decode(TextEncodeParams(1, 1, 1000000)), u"1,000,000 ");
  EXPECT_EQ(Decode(TextEncodeParams(1, 7, u"[x] \\")), u" [x] \\") << "escaped text stays text";
  Logs();
  EXPECT_EQ(Decode(TextEncodeParams(4, 7, u"zz")), u"[zz]");
  EXPECT_TRUE(Logged("Invalid text fixup [zz]"));
}

TEST_F(TextDecoding, ControlCharactersGiveTheEmptyText) {
  Put(0, {{1, {u"tab\there"}}, {2, {u"line\nfeed"}}, {3, {u"bell\x0007"}}});
  EXPECT_EQ(Decode(TextEncode(1)), u"");
  EXPECT_TRUE(Logged("Invalid string:"));
  EXPECT_EQ(Decode(TextEncode(2)), u"line\nfeed");
  EXPECT_EQ(Decode(TextEncode(3)), u"");
}

TEST_F(TextDecoding, EmptyStrings) {
  Put(0, {{1, {u""}}});
  EXPECT_EQ(Decode(TextEncode(1)), u"");
  EXPECT_EQ(Decode(TextEncode(2)), u"") << "a missing id is the empty record";
}

TEST_F(TextDecoding, EncipheredRecordsUseTheKeyOfTheText) {
  const u64 key = 0x0123456789ABCDEFull;
  Put(0, {{4, {u"Secret", key}}});
  Words coded = {0x0104};
  u64 rest = key;
  Words digits;
  do {
    digits.insert(digits.begin(), char16_t(rest % 32512 + 0x100));
    rest /= 32512;
  } while (rest);
  for (size_t i = 0; i + 1 < digits.size(); ++i)
    digits[i] |= WORD_BIT_MORE;
  coded.insert(coded.end(), digits.begin(), digits.end());
  coded.push_back(0);
  ASSERT_TRUE(TextValidateCoded(coded.data()));
  EXPECT_EQ(Decode(coded.data()), u"Secret");
}

TEST_F(TextDecoding, HostileTextIsShownAsTheEmptyText) {
  Put(0, {{1, {u"fine"}}});
  Words deep;
  for (u32 i = 0; i < 5000; ++i)
    deep.insert(deep.end(), {0x0101, 0x010A});
  deep.push_back(0x0101);
  deep.insert(deep.end(), 5000, 1);
  deep.push_back(0);
  struct Case {
    const char* name;
    Words words;
    const char* log;
  };
  const Case cases[] = {
      {"id beyond the files", {0x8101, 0x0100, 0}, "not in the files of language 0"},
      {"largest id", {0x8104, 0x8908, 0x08FF, 0}, "not in the files"},
      {"nested id beyond the files", {0x0101, 0x010A, 0x1000, 0x0001, 0}, "not in the files"},
      {"malformed number", {0x0101, 0x0101, 0x8105, 0}, "Invalid coded text"},
      {"id too long", {0x8101, 0x8101, 0x8101, 0x0101, 0}, "Invalid coded text"},
      {"literal first", {0x0003, u'x', 0x0001, 0}, "Invalid coded text"},
      {"empty", {0}, "Invalid coded text"},
      {"deep nesting", deep, "Invalid coded text"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Logs();
    EXPECT_EQ(Decode(c.words.data()), u"");
    EXPECT_TRUE(Logged(c.log));
  }
  TextSetLanguage(3);
  Logs();
  EXPECT_EQ(Decode(TextEncode(1)), u"") << "a language without files";
  TextSetLanguage(0);
  EXPECT_EQ(Decode(TextEncode(1)), u"fine") << "the engine carries on";
}

TEST_F(TextDecoding, InvalidFilesAreRejected) {
  std::vector<u8> good = TextStrFileBuild({{1, {u"one"}}}, 0, PER_FILE);
  struct Case {
    const char* name;
    std::vector<u8> bytes;
    const char* log;
  };
  std::vector<u8> shortFile(good.begin(), good.end() - 6);
  std::vector<u8> cut(good.begin(), good.begin() + 3);
  std::vector<u8> badBits = good;
  badBits[4] = 17;
  std::vector<u8> zeroBits = good;
  zeroBits[4] = 0;
  std::vector<u8> tiny = good;
  tiny[0] = 5;
  std::vector<u8> overrun = good;
  overrun[0] = 0xFF;
  const Case cases[] = {
      {"cut header", cut, "language 0 string 0"},
      {"17 bits", badBits, "language 0 string 0"},
      {"0 bits", zeroBits, "language 0 string 0"},
      {"record below its header", tiny, "language 0 string 0"},
      {"record beyond the file", overrun, "language 0 string 0"},
      {"empty file", {}, "language 0 string 0"},
      // Records before the bad one are kept: this case comes last.
      {"a record short", shortFile, "language 0 string 15"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PutFile(0, 0, c.bytes);
    Logs();
    TextDecode(TextEncode(1), Collect, 1);
    Settle();
    EXPECT_TRUE(Logged(std::string("Invalid text string file data at ") + c.log));
    EXPECT_TRUE(m_results.results.empty());
    TextCancelDecode(Collect, 1);
  }
  PutFile(0, 0, good);
  EXPECT_EQ(Decode(TextEncode(1)), u"one") << "read again once valid";
}

TEST_F(TextDecoding, UnusedStringsExpire) {
  Put(0, {{1, {u"one"}}, {2, {u"two"}}});
  EXPECT_EQ(Decode(TextEncode(1)), u"one");
  EXPECT_EQ(TextGetCachedStringCount(), 2u) << "the file's non-empty strings";
  for (u32 i = 0; i < 3; ++i) {
    TextUpdate(50000);
    EXPECT_EQ(Decode(TextEncode(1)), u"one");
  }
  EXPECT_EQ(TextGetCachedStringCount(), 1u) << "string 2 went unused";
  TextUpdate(60000);
  EXPECT_EQ(TextGetCachedStringCount(), 1u) << "60000 ms is not yet too old";
  TextUpdate(1);
  EXPECT_EQ(TextGetCachedStringCount(), 0u);
}

std::vector<std::u16string> s_chain;
void Chain(unsigned_ptr param, const char16_t* text) {
  s_chain.push_back(text);
  TextCancelDecode(Chain, param);
  if (param < 3)
    TextDecode(TextEncode(u32(param + 1)), Chain, param + 1);
}

TEST_F(TextDecoding, ResultFunctionsMayDecodeAndCancel) {
  s_chain.clear();
  Put(0, {{1, {u"one"}}, {2, {u"two"}}, {3, {u"three"}}});
  TextDecode(TextEncode(1), Chain, 1);
  Settle();
  EXPECT_EQ(s_chain, (std::vector<std::u16string>{u"one", u"two", u"three"}));
  TextDecode(TextEncode(3), Chain, 3);
  EXPECT_EQ(s_chain.size(), 4u) << "cached: delivered before TextDecode returns";
}

TEST_F(TextDecoding, AnEntryAwaitingItsFileHoldsBackExpiry) {
  Put(0, {{1, {u"one"}}});
  m_io.m_disk.erase(m_names[0][1]);
  TextDecode(TextEncode(20), Collect, 1);  // its file is missing
  EXPECT_EQ(Decode(TextEncode(1)), u"one");
  TextUpdate(60001);
  EXPECT_EQ(TextGetCachedStringCount(), 2u) << "the older waiting entry stops the expiry";
  TextCancelDecode(Collect, 1);
}

TEST_F(TextDecoding, Misuse) {
  EXPECT_ASSERT(TextDecode(nullptr, Collect, 1), "codedString");
  EXPECT_ASSERT(TextDecode(TextEncode(1), nullptr, 1), "resultFunc");
  EXPECT_ASSERT(TextSetLanguageFiles(0, 1, m_namePtrs[0]), "!m_fileArray[language].Count()");
}

}  // namespace
