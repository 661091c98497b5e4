// Walks over coded text: validation, id collection, key lookup, substitution
// of decoded strings with their parameters, and parameter resolution.
#include <cstdio>

#include "base/os/errdump/ederror.h"
#include "base/rtl/log.h"
#include "base/rtl/str.h"
#include "engine/text/textint.h"

namespace {

bool IsParam(char16_t w) {
  return w >= 0x101 && w <= 0x10F;
}
bool IsParamLiteral(char16_t w) {
  return w >= 0x107 && w <= 0x109;
}
bool IsParamSegment(char16_t w) {
  return w >= 0x10A && w <= 0x10C;
}

// A u32 takes at most three base-32512 digits, a u64 at most five.
constexpr u32 ID_DIGITS_MAX = 3;
constexpr u32 KEY_DIGITS_MAX = 5;

void DumpLines(const char16_t* begin, const char16_t* end) {
  char line[80];
  unsigned used = 0;
  for (const char16_t* p = begin; p < end; ++p) {
    used += std::snprintf(line + used, sizeof(line) - used, "%04x ", unsigned(*p));
    if (used >= 40) {
      LogPrintfAnsi(2, "%s", line);
      used = 0;
    }
  }
  if (used)
    LogPrintfAnsi(2, "%s", line);
}

[[noreturn]] void Fail(const char* expression) {
  TextContext* context = ITextContext();
  if (context->parserDebugDataStart &&
      context->parserDebugDataStart != context->parserDebugDataTerm)
    ITextDumpWords("Text parser data string:", context->parserDebugDataStart,
                   context->parserDebugDataTerm);
  if (context->substituteText) {
    LogPrintfAnsi(2, "Text parser substitute string %u:", context->substituteId);
    DumpLines(context->substituteText, context->substituteText + StrLen(context->substituteText));
    LogPrintfAnsi(2, "");
  }
  ErrorAssert(expression, __FILE__, __LINE__);
}

#define PARSER_CHECK(expr) ((expr) ? (void)0 : Fail(#expr))

// Validation: strict faults assert, others return false.
class CValidator {
 public:
  CValidator(const char16_t* term, bool strict) : m_term(term), m_strict(strict) {}

  const char16_t* Coded(const char16_t* data, u32 depth) {
    if (depth > TEXT_MAX_DEPTH)
      return Bad("depth <= TEXT_MAX_DEPTH");
    for (;;) {
      if (data >= m_term)
        return Bad("data < term");
      char16_t w = *data;
      if (w == TERM_INTERMEDIATE)
        return data + 1 < m_term ? data + 1 : Bad("data + 1 < term");
      if (w == TERM_FINAL)
        return data + 1 == m_term ? data + 1 : Bad("data + 1 == term");
      if (w == CONCAT_LITERAL) {
        if (!(data = Literal(data + 1)))
          return nullptr;
        continue;
      }
      if (w == CONCAT_CODED)
        ++data;
      if (!(data = Number(data, ID_DIGITS_MAX)))
        return nullptr;
      if (data < m_term && (*data & WORD_BIT_MORE) && !(data = Number(data, KEY_DIGITS_MAX)))
        return nullptr;
      while (data<m_term&& * data> CONCAT_LITERAL) {
        char16_t kind = *data;
        if (IsParamSegment(kind)) {
          data = Coded(data + 1, depth + 1);
        } else if (!IsParam(kind)) {
          return Bad("IsParam(data)");
        } else if (IsParamLiteral(kind)) {
          data = Literal(data + 1);
        } else {
          data = Number(data + 1, ID_DIGITS_MAX);
        }
        if (!data)
          return nullptr;
      }
    }
  }

 private:
  const char16_t* Bad(const char* expression) {
    if (m_strict)
      Fail(expression);
    return nullptr;
  }
  const char16_t* Literal(const char16_t* data) {
    for (; data < m_term; ++data) {
      if (*data == TERM_INTERMEDIATE)
        return data + 1;
      if (*data < STRING_CHAR_FIRST)
        return Bad("(*data == TERM_INTERMEDIATE) || (*data >= STRING_CHAR_FIRST)");
    }
    return Bad("data < term");
  }
  const char16_t* Number(const char16_t* data, u32 maxDigits) {
    u64 value = 0;
    for (u32 digits = 1;; ++digits) {
      if (data >= m_term)
        return Bad("data < term");
      char16_t w = *data++;
      if ((w & ~WORD_BIT_MORE) < WORD_VALUE_BASE)
        return Bad("(value & ~WORD_BIT_MORE) >= WORD_VALUE_BASE");
      if (digits > maxDigits)
        return Bad("number fits its type");
      u64 digit = (w & ~WORD_BIT_MORE) - WORD_VALUE_BASE;
      u64 limit = maxDigits == ID_DIGITS_MAX ? 0xFFFFFFFFull : ~0ull;
      if (value > (limit - digit) / WORD_DIGIT_RADIX)
        return Bad("number fits its type");
      value = value * WORD_DIGIT_RADIX + digit;
      if (!(w & WORD_BIT_MORE))
        return data;
    }
  }

  const char16_t* m_term;
  bool m_strict;
};

// The walks below run on validated text.
u64 ReadNumber(const char16_t** data) {
  u64 value = 0;
  for (;;) {
    char16_t w = *(*data)++;
    PARSER_CHECK((w & ~WORD_BIT_MORE) >= WORD_VALUE_BASE);
    value = value * WORD_DIGIT_RADIX + ((w & ~WORD_BIT_MORE) - WORD_VALUE_BASE);
    if (!(w & WORD_BIT_MORE))
      return value;
  }
}

const char16_t* SkipLiteral(const char16_t* data) {
  while (*data != TERM_INTERMEDIATE)
    ++data;
  return data + 1;
}

// One parameter of a string segment.
struct IParam {
  u32 kind;
  const char16_t* begin;  // literal characters, or the nested coded text
  const char16_t* end;    // the TERM_INTERMEDIATE that ends it
  u32 number;
};

const char16_t* SkipCoded(const char16_t* data);

// Reads a string segment's parameters from data up to the word that ends it.
const char16_t* ReadParams(const char16_t* data, std::vector<IParam>* params) {
  while (*data > CONCAT_LITERAL) {
    IParam param = {u32(*data - WORD_VALUE_BASE), data + 1, nullptr, 0};
    if (IsParamSegment(*data)) {
      data = SkipCoded(data + 1);
      param.end = data - 1;
    } else if (IsParamLiteral(*data)) {
      data = SkipLiteral(data + 1);
      param.end = data - 1;
    } else {
      PARSER_CHECK(IsParam(*data));
      ++data;
      param.number = u32(ReadNumber(&data));
    }
    if (params)
      params->push_back(param);
  }
  return data;
}

// Reads the id and key of the string segment at data (after CONCAT_CODED).
const char16_t* ReadIdKey(const char16_t* data, u32* id, u64* key) {
  *id = u32(ReadNumber(&data));
  *key = (*data & WORD_BIT_MORE) ? ReadNumber(&data) : 0;
  return data;
}

// Copies literal segments (into dest, when given) up to the next string
// segment and returns it; at an end word, copies it, sets *after past it and
// returns null.
const char16_t* CopyToSegment(const char16_t* data, TextWords* dest, const char16_t** after) {
  for (;;) {
    char16_t w = *data;
    if (w == TERM_INTERMEDIATE || w == TERM_FINAL) {
      if (dest)
        dest->push_back(w);
      *after = data + 1;
      return nullptr;
    }
    if (w != CONCAT_LITERAL)
      return data;
    const char16_t* end = SkipLiteral(data + 1);
    if (dest)
      dest->insert(dest->end(), data, end);
    data = end;
  }
}

// Calls visit(id, key) for every string segment, nested ones included, and
// returns the position after the terminator.
template <class Visit>
const char16_t* ForEachSegment(const char16_t* data, const Visit& visit) {
  for (;;) {
    const char16_t* after;
    if (!(data = CopyToSegment(data, nullptr, &after)))
      return after;
    if (*data == CONCAT_CODED)
      ++data;
    u32 id;
    u64 key;
    data = ReadIdKey(data, &id, &key);
    visit(id, key);
    std::vector<IParam> params;
    data = ReadParams(data, &params);
    for (const IParam& param : params)
      if (IsParamSegment(char16_t(param.kind + WORD_VALUE_BASE)))
        ForEachSegment(param.begin, visit);
  }
}

const char16_t* SkipCoded(const char16_t* data) {
  return ForEachSegment(data, [](u32, u64) {});
}

// Appends the ids of the innermost string segments; clears *outer when a
// string segment is met.
const char16_t* Collect(const char16_t* data, std::vector<u32>* ids, bool* outer) {
  for (;;) {
    const char16_t* after;
    if (!(data = CopyToSegment(data, nullptr, &after)))
      return after;
    if (*data == CONCAT_CODED)
      ++data;
    if (outer)
      *outer = false;
    u32 id;
    u64 key;
    data = ReadIdKey(data, &id, &key);
    bool own = true;
    while (*data > CONCAT_LITERAL) {
      char16_t kind = *data++;
      if (IsParamSegment(kind))
        data = Collect(data, ids, &own);
      else if (IsParamLiteral(kind))
        data = SkipLiteral(data);
      else
        ReadNumber(&data);
    }
    if (own)
      ids->push_back(id);
  }
}

void WriteNumberText(TextWords* dest, u32 value) {
  char digits[16];
  int count = std::snprintf(digits, sizeof(digits), "%u", value);
  for (int i = 0; i < count; ++i) {
    dest->push_back(char16_t(digits[i]));
    int after = count - 1 - i;
    if (after > 0 && after % 3 == 0)
      for (char16_t c : std::u16string_view(u"[sep]"))
        dest->push_back(c);
  }
  for (char16_t c : std::u16string_view(value == 1 ? u"[sing]" : u"[plur]"))
    dest->push_back(c);
}

// The placeholder number of the five characters after a %, 0 for none.
u32 PlaceholderNumber(const char16_t* name) {
  for (u32 i = 0; i < 5; ++i)
    if (!name[i])
      return 0;
  static const char16_t* const NAMES[] = {u"num1%", u"num2%", u"num3%", u"num4%", u"num5%",
                                          u"num6%", u"str1%", u"str2%", u"str3%"};
  u32 hash = StrHashI(name, 5);
  for (u32 i = 0; i < 9; ++i)
    if (StrHashI(NAMES[i]) == hash)
      return i + 1;
  return 0;
}

// Characters below STRING_CHAR_FIRST cannot stand in literal text; they
// become a control character that the final check rejects.
char16_t LiteralChar(char16_t c) {
  return c < STRING_CHAR_FIRST ? char16_t(0x1F) : c;
}

void FormatParam(const IParam& param, TextWords* dest) {
  char16_t kindWord = char16_t(param.kind + WORD_VALUE_BASE);
  if (IsParamSegment(kindWord)) {
    for (const char16_t* p = param.begin; p < param.end;) {
      PARSER_CHECK(*p == CONCAT_LITERAL);
      for (++p; *p != TERM_INTERMEDIATE; ++p)
        dest->push_back(*p);
      ++p;
    }
  } else if (IsParamLiteral(kindWord)) {
    dest->insert(dest->end(), param.begin, param.end);
  } else {
    WriteNumberText(dest, param.number);
  }
}

void Format(const char16_t* text, const std::vector<IParam>& params, TextWords* dest) {
  const char16_t* p = text;
  while (*p) {
    if (*p != u'%') {
      dest->push_back(LiteralChar(*p++));
      continue;
    }
    u32 number = PlaceholderNumber(p + 1);
    if (p[1] == u'%') {
      dest->push_back(u'%');
      p += 2;
      continue;
    }
    const char16_t* close = p + 1;
    while (*close && *close != u'%')
      ++close;
    if (!*close)
      return;
    p = close + 1;
    if (!number)
      continue;
    for (const IParam& param : params) {
      u32 kind = param.kind;
      u32 fills = kind >= 10 && kind <= 12 ? kind - 3 : kind;
      if (fills == number) {
        FormatParam(param, dest);
        break;
      }
    }
  }
}

// Copies up to the next string segment (see CopyToSegment) and reads its id
// and key; returns the position of its parameters, or null after an end word.
const char16_t* NextSegment(const char16_t* data, TextWords* dest, const char16_t** after,
                            const char16_t** segment, u32* id) {
  if (!(data = CopyToSegment(data, dest, after)))
    return nullptr;
  *segment = data;
  if (*data == CONCAT_CODED)
    ++data;
  u64 key;
  return ReadIdKey(data, id, &key);
}

const char16_t* Substitute(const char16_t* data, u32 stringId, const char16_t* chars,
                           TextWords* dest, std::vector<u32>* ids, bool* resolved, bool* replaced) {
  for (;;) {
    const char16_t* after;
    const char16_t* segment;
    u32 id;
    const char16_t* paramsBegin = NextSegment(data, dest, &after, &segment, &id);
    if (!paramsBegin)
      return after;
    std::vector<IParam> params;
    const char16_t* paramsEnd = ReadParams(paramsBegin, &params);
    bool nestedStrings = false;
    if (id == stringId) {
      for (const IParam& param : params) {
        if (!IsParamSegment(char16_t(param.kind + WORD_VALUE_BASE)))
          continue;
        size_t count = ids->size();
        Collect(param.begin, ids, nullptr);
        nestedStrings |= ids->size() > count;
        ids->resize(count);
      }
    }
    if (id == stringId && !nestedStrings) {
      if (replaced)
        *replaced = true;
      dest->push_back(CONCAT_LITERAL);
      Format(chars, params, dest);
      dest->push_back(TERM_INTERMEDIATE);
      data = paramsEnd;
      continue;
    }
    if (resolved)
      *resolved = false;
    dest->insert(dest->end(), segment, paramsBegin);
    bool ownResolved = true;
    bool ownReplaced = false;
    data = paramsBegin;
    while (*data > CONCAT_LITERAL) {
      char16_t kind = *data++;
      dest->push_back(kind);
      if (IsParamSegment(kind)) {
        data = Substitute(data, stringId, chars, dest, ids, &ownResolved, &ownReplaced);
      } else {
        const char16_t* end = IsParamLiteral(kind) ? SkipLiteral(data) : data;
        if (!IsParamLiteral(kind))
          ReadNumber(&end);
        dest->insert(dest->end(), data, end);
        data = end;
      }
    }
    if (ownResolved && ownReplaced)
      ids->push_back(id);
  }
}

// The lookup may build its answer with the encoder, which walks texts of
// its own: the resolve walk is closed while it runs and opened again after.
const char16_t* CallLookup(TextLookupFunc lookup, u32 value) {
  TextContext* context = ITextContext();
  const char16_t* start = context->parserDebugDataStart;
  const char16_t* term = context->parserDebugDataTerm;
  context->parserDebugDataStart = context->parserDebugDataTerm = nullptr;
  const char16_t* coded = lookup(value);
  context->parserDebugDataStart = start;
  context->parserDebugDataTerm = term;
  return coded;
}

const char16_t* Resolve(const char16_t* data, u32 lo, u32 hi, TextLookupFunc lookup,
                        TextWords* dest) {
  for (;;) {
    const char16_t* after;
    const char16_t* segment;
    u32 id;
    if (!(data = NextSegment(data, dest, &after, &segment, &id)))
      return after;
    dest->insert(dest->end(), segment, data);
    while (*data > CONCAT_LITERAL) {
      char16_t kindWord = *data++;
      u32 kind = kindWord - WORD_VALUE_BASE;
      if (IsParamSegment(kindWord)) {
        dest->push_back(kindWord);
        data = Resolve(data, lo, hi, lookup, dest);
      } else if (IsParamLiteral(kindWord)) {
        const char16_t* end = SkipLiteral(data);
        dest->push_back(kindWord);
        dest->insert(dest->end(), data, end);
        data = end;
      } else {
        const char16_t* begin = data;
        u32 value = u32(ReadNumber(&data));
        if (kind < lo || kind > hi) {
          dest->push_back(kindWord);
          dest->insert(dest->end(), begin, data);
          continue;
        }
        u32 d = kind - lo;
        const char16_t* coded = lookup ? CallLookup(lookup, value) : nullptr;
        if (coded) {
          dest->push_back(char16_t(0x10A + d));
          for (; *coded != TERM_FINAL; ++coded)
            dest->push_back(*coded);
        } else {
          dest->push_back(char16_t(0x107 + d));
        }
        dest->push_back(TERM_INTERMEDIATE);
      }
    }
  }
}

// Marks the coded text being walked for the diagnostic dump.
class CWalkScope {
 public:
  CWalkScope(const char16_t* begin, const char16_t* term) : m_context(ITextContext()) {
    ASSERTMSG(!m_context->parserDebugDataStart, "!context->parserDebugDataStart");
    ASSERTMSG(!m_context->parserDebugDataTerm, "!context->parserDebugDataTerm");
    ASSERTMSG(begin, "data");
    ASSERTMSG(term, "term");
    m_context->parserDebugDataStart = begin;
    m_context->parserDebugDataTerm = term;
  }
  ~CWalkScope() {
    m_context->parserDebugDataStart = nullptr;
    m_context->parserDebugDataTerm = nullptr;
    m_context->substituteId = 0;
    m_context->substituteText = nullptr;
  }
  TextContext* m_context;
};

}  // namespace

void ITextDumpWords(const char* title, const char16_t* begin, const char16_t* end) {
  LogPrintfAnsi(2, "%s", title);
  DumpLines(begin, end);
  LogPrintfAnsi(2, "");
}

const char16_t* ITextValidate(const char16_t* begin, const char16_t* term, bool strict) {
  CWalkScope scope(begin, term);
  CValidator validator(term, strict);
  return validator.Coded(begin, 1);
}

void ITextCollectIds(const char16_t* begin, const char16_t* term, std::vector<u32>* ids) {
  CWalkScope scope(begin, term);
  Collect(begin, ids, nullptr);
}

void ITextAllIds(const char16_t* begin, const char16_t* term, std::vector<u32>* ids) {
  CWalkScope scope(begin, term);
  ForEachSegment(begin, [ids](u32 id, u64) { ids->push_back(id); });
}

u64 ITextFindKey(const char16_t* begin, const char16_t* term, u32 stringId) {
  CWalkScope scope(begin, term);
  u64 found = 0;
  ForEachSegment(begin, [&found, stringId](u32 id, u64 key) {
    if (id == stringId)
      found = key;
  });
  return found;
}

void ITextSubstitute(const char16_t* begin, const char16_t* term, u32 stringId,
                     const char16_t* chars, TextWords* dest, std::vector<u32>* ids) {
  CWalkScope scope(begin, term);
  scope.m_context->substituteId = stringId;
  scope.m_context->substituteText = chars;
  const char16_t* end = Substitute(begin, stringId, chars, dest, ids, nullptr, nullptr);
  PARSER_CHECK(end == term);
}

void ITextResolve(const char16_t* begin, const char16_t* term, u32 lo, u32 hi,
                  TextLookupFunc lookup, TextWords* dest) {
  CWalkScope scope(begin, term);
  Resolve(begin, lo, hi, lookup, dest);
}
