#include <algorithm>
#include <iterator>

#include "engine/text/text_testutil.h"
#include "engine/text/textint.h"
#include "engine/text/textliteral.h"

namespace {

using TextTest::CTextTest;
using TextTest::Words;
using TextTest::WordsOf;

class TextEncoding : public CTextTest {};

TEST_F(TextEncoding, NumbersInBase32512) {
  struct Case {
    u32 value;
    Words words;
  };
  const Case cases[] = {
      {0, {0x0100}},
      {5000, {0x1488}},
      {32511, {0x7FFF}},
      {32512, {0x8101, 0x0100}},
      {40000, {0x8101, 0x1E40}},
      {32512u * 32512u, {0x8101, 0x8100, 0x0100}},
      {4294967295u, {0x8104, 0x8908, 0x08FF}},
  };
  for (const Case& c : cases) {
    Words words;
    ITextWriteNumber(&words, c.value);
    EXPECT_EQ(words, c.words) << c.value;
    // Numbers read back through a number parameter of a valid text.
    Words coded = {0x105, 0x101};
    coded.insert(coded.end(), words.begin(), words.end());
    coded.push_back(0);
    EXPECT_TRUE(TextValidateCoded(coded.data())) << c.value;
  }
}

TEST_F(TextEncoding, WordsOfTheBuilders) {
  const Words five = WordsOf(TextEncode(5));
  const Words six = WordsOf(TextEncode(6));
  EXPECT_EQ(five, (Words{0x0105, 0}));
  EXPECT_EQ(WordsOf(TextEncodeParams(1643, 10, five.data(), 11, six.data())),
            (Words{0x076B, 0x010A, 0x0105, 0x0001, 0x010B, 0x0106, 0x0001, 0x0000}));
  EXPECT_EQ(WordsOf(TextEncodeParams(5, 7, u"a[b]")),
            (Words{0x0105, 0x0107, u'a', u'\\', u'[', u'b', u'\\', u']', 0x0001, 0}));
  EXPECT_EQ(WordsOf(TextEncodeParams(5, 1, 40000u, 2, 0)),
            (Words{0x0105, 0x0101, 0x8101, 0x1E40, 0x0102, 0x0100, 0}));

  TextBuffer buffer;
  TextEncodeToBuffer(&buffer, 5);
  TextAppendToBuffer(&buffer, 40000);
  EXPECT_EQ(buffer.words, (Words{0x0105, 0x0002, 0x8101, 0x1E40, 0}));
  TextEncodeToBufferParams(&buffer, 9, 1, 3);
  EXPECT_EQ(buffer.words, (Words{0x0109, 0x0101, 0x0103, 0}));
  TextConcatCoded(&buffer, five.data());
  EXPECT_EQ(buffer.words, (Words{0x0109, 0x0101, 0x0103, 0x0002, 0x0105, 0}));
  TextBuffer empty;
  TextAppendToBufferParams(&empty, 5, 1, 1);
  EXPECT_EQ(empty.words, (Words{0x0105, 0x0101, 0x0101, 0}));

  EXPECT_EQ(WordsOf(TextAppend(u"", 5)), five);
  EXPECT_EQ(WordsOf(TextAppend(five.data(), 6)), (Words{0x0105, 0x0002, 0x0106, 0}));
  EXPECT_EQ(WordsOf(TextAppendParams(five.data(), 6, 1, 2)),
            (Words{0x0105, 0x0002, 0x0106, 0x0101, 0x0102, 0}));
  EXPECT_EQ(WordsOf(TextAppendCoded(u"", six.data())), six);
  EXPECT_EQ(WordsOf(TextAppendCoded(five.data(), six.data())), (Words{0x0105, 2, 0x0106, 0}));

  // The first segment's id and key with new parameters; the rest is dropped.
  const Words keyed = {0x0107, 0x8123, 0x8456, 0x0789, 0x0101, 0x0103, 0x0002, 0x0109, 0};
  ASSERT_TRUE(TextValidateCoded(keyed.data()));
  EXPECT_EQ(WordsOf(TextEncodeCodedParams(keyed.data(), 2, 4)),
            (Words{0x0107, 0x8123, 0x8456, 0x0789, 0x0102, 0x0104, 0}));
}

TEST_F(TextEncoding, EncipheredIdsAreReplacedAndLogged) {
  u32 bits[2] = {1u << 5, 0};
  TextSetEncryptedIds(40, bits);
  TextSetEncryptedIds(40, bits);
  Logs();
  EXPECT_EQ(WordsOf(TextEncode(5)), (Words{0x0100, 0}));
  EXPECT_TRUE(Logged("Text: Encoding encrypted string (5)"));
  Logs();
  EXPECT_EQ(WordsOf(TextEncode(6)), (Words{0x0106, 0}));
  EXPECT_EQ(WordsOf(TextEncode(45)), (Words{0x012D, 0})) << "beyond the registered ids";
  EXPECT_FALSE(Logged("encrypted"));
  EXPECT_ASSERT(TextSetEncryptedIds(41, bits),
                "!context->strCount || (context->strCount == count)");
}

TEST_F(TextEncoding, BuildersRejectMisuse) {
  EXPECT_ASSERT(TextEncodeParams(5, 7, u"tab\there"),
                "(*data == TERM_INTERMEDIATE) || (*data >= STRING_CHAR_FIRST)");
  const char16_t literalFirst[] = {CONCAT_LITERAL, u'x', 1, 0};
  EXPECT_ASSERT(TextEncodeCodedParams(literalFirst, 1, 1),
                "(value & ~WORD_BIT_MORE) >= WORD_VALUE_BASE");
}

// Texts from outside become literal parameters through TextLiteral: the
// builders above assert on a tab and the decoder blanks a whole text that
// holds a control character, so every one is repaired first, and the
// repaired text decodes to what was sent less its control characters.
TEST_F(TextEncoding, OutsideTextsBecomeLiteralsThatDecodeWhole) {
  UseLanguage(0);
  Put(0, {{1, {u"<%str1%>"}}});
  struct Case {
    const char* what;
    std::u16string in;
    size_t srcChars;
    std::u16string literal;
  };
  const Case cases[] = {
      {"a tab becomes a space", u"see\tyou", SIZE_MAX, u"see you"},
      {"tabs only", u"\t\t", SIZE_MAX, u"  "},
      {"the coded-text markers and the other controls are left out",
       std::u16string{u'a', 1, 2, 3, 4, 5, 6, 7, 8, u'b'}, SIZE_MAX, u"ab"},
      {"nothing but markers", std::u16string{1, 3, 2}, SIZE_MAX, u""},
      {"a line feed is text; the other controls below 32 would blank the decoded text",
       std::u16string{u'o', u'\n', u'k', 11, 12, 13, 27, 31, u'!'}, SIZE_MAX, u"o\nk!"},
      {"brackets and a backslash stay for the encoder to escape", u"[Kin] a\\b", SIZE_MAX,
       u"[Kin] a\\b"},
      {"other scripts are kept", u"Zo\u00EB \u540D", SIZE_MAX, u"Zo\u00EB \u540D"},
      {"the source ends at its zero", std::u16string{u'x', 0, u'y'}, 3, u"x"},
      {"or after its field", u"abc\tdef", 4, u"abc "},
  };
  for (const Case& c : cases) {
    const std::u16string literal = TextLiteral(c.in.c_str(), c.srcChars);
    EXPECT_EQ(literal, c.literal) << c.what;
    EXPECT_EQ(Decode(TextEncodeParams(1, 7, literal.c_str())), u"<" + c.literal + u">") << c.what;
    // Into an array of five: cut to four characters and ended.
    char16_t fixed[5];
    std::fill(std::begin(fixed), std::end(fixed), u'#');
    const size_t n = TextLiteralCopy(fixed, 5, c.in.c_str(), c.srcChars);
    EXPECT_EQ(std::u16string(fixed, n), c.literal.substr(0, 4)) << c.what;
    EXPECT_EQ(fixed[n], 0) << c.what;
  }
  EXPECT_EQ(TextLiteral(nullptr), u"");
  char16_t one[1] = {u'#'};
  EXPECT_EQ(TextLiteralCopy(one, 1, u"abc"), 0u);
  EXPECT_EQ(one[0], 0);
}

TEST_F(TextEncoding, ScratchBuffersArePooled) {
  for (int i = 0; i < 17; ++i)
    TextEncode(u32(i));
  TextFreeScratchBuffers();
  EXPECT_EQ(TextGetSpareBufferCount(), 16u);
  for (int i = 0; i < 3; ++i)
    TextEncode(u32(i));
  EXPECT_EQ(TextGetSpareBufferCount(), 13u);
  TextFreeScratchBuffers();
  EXPECT_EQ(TextGetSpareBufferCount(), 16u);
}

TEST_F(TextEncoding, Validation) {
  struct Case {
    const char* name;
    Words words;
    bool valid;
  };
  Words deep = {0x0105};
  for (u32 i = 0; i < TEXT_MAX_DEPTH - 1; ++i) {
    deep.push_back(0x010A);
    deep.push_back(0x0105);
  }
  Words tooDeep = deep;
  tooDeep.insert(tooDeep.end(), {0x010A, 0x0105});
  for (u32 i = 0; i < TEXT_MAX_DEPTH - 1; ++i) {
    deep.push_back(1);
    tooDeep.push_back(1);
  }
  tooDeep.push_back(1);
  deep.push_back(0);
  tooDeep.push_back(0);
  const Case cases[] = {
      {"string with a number", {0x0105, 0x0101, 0x0105, 0}, true},
      {"second id without concat", {0x0105, 0x0200, 0}, false},
      {"second id with concat", {0x0105, 0x0002, 0x0200, 0}, true},
      {"number missing", {0x0105, 0x0101, 0}, false},
      {"nested ended by final", {0x0105, 0x010A, 0x0106, 0}, false},
      {"nested", {0x0105, 0x010A, 0x0106, 0x0001, 0}, true},
      {"literal first", {0x0003, u'a', 0x0001, 0}, false},
      {"literal then string", {0x0105, 0x0003, u'a', 0x0001, 0x0106, 0}, true},
      {"control in literal", {0x0105, 0x0107, 9, 0x0001, 0}, false},
      {"word 4", {0x0105, 0x0004, 0}, false},
      {"kind 16", {0x0105, 0x0110, 0x0100, 0}, false},
      {"literal without its end", {0x0105, 0x0107, u'a', 0}, false},
      {"id of three digits", {0x8104, 0x8908, 0x08FF, 0}, true},
      {"id beyond 32 bits", {0x8104, 0x8908, 0x0900, 0}, false},
      {"id of four digits", {0x8100, 0x8100, 0x8101, 0x0100, 0}, false},
      {"key of five digits", {0x0105, 0x8100, 0x8100, 0x8100, 0x8100, 0x0101, 0}, true},
      {"key of six digits", {0x0105, 0x8100, 0x8100, 0x8100, 0x8100, 0x8100, 0x0101, 0}, false},
      {"number beyond 32 bits", {0x0105, 0x0101, 0x8104, 0x8908, 0x0900, 0}, false},
      {"nesting at the limit", deep, true},
      {"nesting beyond the limit", tooDeep, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(TextValidateCoded(c.words.data()), c.valid) << c.name;
  EXPECT_FALSE(TextValidateCoded(nullptr));
  EXPECT_ASSERT(
      ITextValidate(cases[1].words.data(), cases[1].words.data() + cases[1].words.size(), true),
      "IsParam(data)");
  EXPECT_TRUE(Logged("Text parser data string:")) << "a dump comes before the assertion";
}

TEST_F(TextEncoding, DeepNestingIsRejectedWithoutExhaustingTheStack) {
  Words hostile;
  for (u32 i = 0; i < 200000; ++i) {
    hostile.push_back(0x0105);
    hostile.push_back(0x010A);
  }
  hostile.push_back(0x0105);
  hostile.insert(hostile.end(), 200000, 1);
  hostile.push_back(0);
  EXPECT_FALSE(TextValidateCoded(hostile.data()));
}

const char16_t* LookupName(u32 value) {
  static const Words known = {0x0109, 0x0107, u'B', u'o', 0x0001, 0};
  return value == 77 ? known.data() : nullptr;
}

TEST_F(TextEncoding, ResolveParams) {
  const Words coded = {0x0105, 0x010D, 0x014D, 0x010E, 0x0101, 0x0101, 0x0103, 0};
  EXPECT_EQ(WordsOf(TextResolveParams(coded.data(), 13, 15, LookupName)),
            (Words{0x0105, 0x010A, 0x0109, 0x0107, u'B', u'o', 0x0001, 0x0001, 0x0108, 0x0001,
                   0x0101, 0x0103, 0}));
  const Words invalid = {0x0105, 0x0200, 0};
  EXPECT_EQ(WordsOf(TextResolveParams(invalid.data(), 13, 15, LookupName)), (Words{0x0100, 0}));
}

// A lookup that builds its answer with the encoder, as the character
// client's name lookup does.
const char16_t* LookupEncoded(u32 value) {
  return TextEncodeCodedParams(Words{0x0109, 0}.data(), 7, u"Bo");
}

TEST_F(TextEncoding, ResolveParamsWithALookupThatEncodes) {
  const Words coded = {0x0105, 0x010D, 0x014D, 0};
  const Words answer = WordsOf(LookupEncoded(77));
  Words expected = {0x0105, 0x010A};
  expected.insert(expected.end(), answer.begin(), answer.end() - 1);
  expected.insert(expected.end(), {0x0001, 0});
  EXPECT_EQ(WordsOf(TextResolveParams(coded.data(), 13, 15, LookupEncoded)), expected);
}

bool s_withheld = false;
bool Withheld() {
  return s_withheld;
}

TEST_F(TextEncoding, LiteralRewriteNamesPlayersUnlessWithheld) {
  // String 5 with player 77 (kind 13), player 78 (kind 15) and the number 3.
  const Words coded = {0x0105, 0x010D, 0x014D, 0x010F, 0x014E, 0x0101, 0x0103, 0};
  const Words named = {0x0105, 0x010A, 0x0109, 0x0107, u'B', u'o', 0x0001, 0x0001,
                       0x0109, 0x0001, 0x0101, 0x0103, 0};
  const Words withheld = {0x0105, 0x0107, 0x0001, 0x0109, 0x0001, 0x0101, 0x0103, 0};
  struct Case {
    const char* what;
    bool gate;
    bool (*withhold)();
    TextLookupFunc lookup;
    Words want;
  } cases[] = {
      {"names from the lookup, unknown ones empty", false, &Withheld, &LookupName, named},
      {"no gate never withholds", true, nullptr, &LookupName, named},
      {"a gate that answers true withholds every name", true, &Withheld, &LookupName, withheld},
      {"no lookup: every name unknown", false, &Withheld, nullptr, withheld},
  };
  for (const Case& c : cases) {
    s_withheld = c.gate;
    EXPECT_EQ(WordsOf(TextEncodeLiteral({coded.data(), 13, 15, c.withhold, c.lookup})), c.want)
        << c.what;
    // Whatever the gate says, the result decodes without a lookup.
    EXPECT_TRUE(TextValidateCoded(TextEncodeLiteral({coded.data(), 13, 15, c.withhold, c.lookup})))
        << c.what;
  }
  // Kinds outside the range pass through; a text that does not validate gives string 0.
  const Words kind1 = {0x0105, 0x0101, 0x014D, 0};
  EXPECT_EQ(WordsOf(TextEncodeLiteral({kind1.data(), 13, 15, &Withheld, &LookupName})), kind1);
  const Words invalid = {0x0105, 0x0200, 0};
  EXPECT_EQ(WordsOf(TextEncodeLiteral({invalid.data(), 13, 15, &Withheld, &LookupName})),
            (Words{0x0100, 0}));
  s_withheld = false;
}

TEST(TextWithoutContext, AThreadWithoutAPropertyContextIsToldSo) {
  const char* const message = "Text functions need a property context: the calling thread has none";
  PropContext* previous = PropContextGet();
  PropContextSet(nullptr);
  EXPECT_ASSERT(TextEncode(5), message);
  EXPECT_ASSERT(TextValidateCoded(Words{0x0105, 0}.data()), message);
  PropContextSet(previous);
}

}  // namespace
