// The fix-up pass: resolves the bracketed tags of a substituted text
// (articles, plural endings, digit separators, gender forms, particles) and
// writes the plain text.
#include <algorithm>
#include <string_view>

#include "base/os/errdump/ederror.h"
#include "base/rtl/log.h"
#include "base/rtl/str.h"
#include "engine/text/textfixup.h"
#include "engine/text/textint.h"

namespace {

enum : u32 { SPAN_TYPE_FIXUP, SPAN_TYPE_MARKUP, SPAN_TYPE_WORD, SPAN_TYPE_SEPARATOR };

struct ISpan {
  u32 first;
  u32 last;  // inclusive
  u32 type;
  const TextFixupEntry* entry;
  u32 hash;
};

struct IEntrySource {
  const char16_t* name;
  u32 language;
  u32 type;
  u32 position;
};

constexpr u32 ANY = TEXT_LANG_ANY;

const IEntrySource ENTRY_SOURCES[] = {
    {u"b", ANY, FIXUP_TYPE_BREAK, 2},
    {u"sep", ANY, FIXUP_TYPE_ESCAPE, 2},
    {u"lbracket", ANY, FIXUP_TYPE_ESCAPE, 2},
    {u"rbracket", ANY, FIXUP_TYPE_ESCAPE, 2},
    {u"null", ANY, FIXUP_TYPE_ESCAPE, 2},
    {u"f:\"", ANY, FIXUP_TYPE_GENDER, 0},
    {u"\"", ANY, FIXUP_TYPE_PLURAL, 0},
    {u"pl:\"", ANY, FIXUP_TYPE_PLURAL, 0},
    {u"s", 0, FIXUP_TYPE_PLURAL, 0},
    {u"s", 2, FIXUP_TYPE_PLURAL, 0},
    {u"s", 3, FIXUP_TYPE_PLURAL, 0},
    {u"s", 5, FIXUP_TYPE_PLURAL, 0},
    {u"es", 5, FIXUP_TYPE_PLURAL, 0},
    {u"x", 2, FIXUP_TYPE_PLURAL, 0},
    {u"al", 2, FIXUP_TYPE_PLURAL, 0},
    {u"e", 4, FIXUP_TYPE_PLURAL, 0},
    {u"e", 3, FIXUP_TYPE_PLURAL, 0},
    {u"en", 3, FIXUP_TYPE_PLURAL, 0},
    {u"er", 3, FIXUP_TYPE_PLURAL, 0},
    {u"n", 3, FIXUP_TYPE_PLURAL, 0},
    {u"a", 4, FIXUP_TYPE_PLURAL, 0},
    {u"i", 4, FIXUP_TYPE_PLURAL, 0},
    {u"hi", 4, FIXUP_TYPE_PLURAL, 0},
    {u"_", 4, FIXUP_TYPE_PLURAL, 0},
    {u"m", ANY, FIXUP_TYPE_ATTRIBUTE, 1},
    {u"f", ANY, FIXUP_TYPE_ATTRIBUTE, 1},
    {u"n", ANY, FIXUP_TYPE_ATTRIBUTE, 1},
    {u"pm", ANY, FIXUP_TYPE_ATTRIBUTE, 1},
    {u"pf", ANY, FIXUP_TYPE_ATTRIBUTE, 1},
    {u"pn", ANY, FIXUP_TYPE_ATTRIBUTE, 1},
    {u"p", ANY, FIXUP_TYPE_ATTRIBUTE, 1},
    {u"u", ANY, FIXUP_TYPE_ATTRIBUTE, 1},
    {u"proper", ANY, FIXUP_TYPE_ATTRIBUTE, 1},
    {u"nosep", ANY, FIXUP_TYPE_ATTRIBUTE, 1},
    {FIXUP_NAME_MASCULINE, ANY, FIXUP_TYPE_ATTRIBUTE, 1},
    {FIXUP_NAME_FEMININE, ANY, FIXUP_TYPE_ATTRIBUTE, 1},
    {u"plur", ANY, FIXUP_TYPE_ATTRIBUTE, 2},
    {u"sing", ANY, FIXUP_TYPE_ATTRIBUTE, 2},
    {u"an", 0, FIXUP_TYPE_ARTICLE, 2},
    {u"the", 0, FIXUP_TYPE_ARTICLE, 2},
    {u"un", 5, FIXUP_TYPE_ARTICLE, 2},
    {u"un", 2, FIXUP_TYPE_ARTICLE, 2},
    {u"un", 4, FIXUP_TYPE_ARTICLE, 2},
    {u"le", 2, FIXUP_TYPE_ARTICLE, 2},
    {u"der", 3, FIXUP_TYPE_ARTICLE, 2},
    {u"den", 3, FIXUP_TYPE_ARTICLE, 2},
    {u"dem", 3, FIXUP_TYPE_ARTICLE, 2},
    {u"des", 3, FIXUP_TYPE_ARTICLE, 2},
    {u"ein", 3, FIXUP_TYPE_ARTICLE, 2},
    {u"einen", 3, FIXUP_TYPE_ARTICLE, 2},
    {u"einem", 3, FIXUP_TYPE_ARTICLE, 2},
    {u"eines", 3, FIXUP_TYPE_ARTICLE, 2},
    {u"il", 4, FIXUP_TYPE_ARTICLE, 2},
    {u"el", 5, FIXUP_TYPE_ARTICLE, 2},
    {u"\uC774\uAC00", 1, FIXUP_TYPE_PARTICLE, 2},
    {u"\uC740\uB294", 1, FIXUP_TYPE_PARTICLE, 2},
    {u"\uC744\uB97C", 1, FIXUP_TYPE_PARTICLE, 2},
    {u"\uACFC\uC640", 1, FIXUP_TYPE_PARTICLE, 2},
    {u"\uC73C\uB85C\uB85C", 1, FIXUP_TYPE_PARTICLE, 2},
};
constexpr u32 ENTRY_COUNT = sizeof(ENTRY_SOURCES) / sizeof(ENTRY_SOURCES[0]);
static_assert(ENTRY_COUNT == 59);

struct CTable {
  TextFixupEntry entries[ENTRY_COUNT];
  CTable() {
    for (u32 i = 0; i < ENTRY_COUNT; ++i) {
      const IEntrySource& s = ENTRY_SOURCES[i];
      entries[i] = {s.language, s.type, StrHashI(s.name), s.position, s.name};
    }
    std::stable_sort(
        entries, entries + ENTRY_COUNT,
        [](const TextFixupEntry& a, const TextFixupEntry& b) { return a.hash < b.hash; });
  }
};

const CTable& Table() {
  static const CTable s_table;
  return s_table;
}

u32 H(const char16_t* name) {
  return StrHashI(name);
}

bool IsSeparatorChar(char16_t c) {
  return c <= 0x2F || (c >= 0x3A && c <= 0x40) || (c >= 0x5B && c <= 0x60) ||
         (c >= 0x7B && c <= 0xBF);
}
bool IsWordChar(char16_t c) {
  return !IsSeparatorChar(c);
}
char16_t Lower(char16_t c) {
  if ((c >= u'A' && c <= u'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7))
    return char16_t(c + 32);
  return c;
}

enum EGender : u32 { GENDER_M, GENDER_F, GENDER_N, GENDER_PM, GENDER_PF, GENDER_PN };

class CFixup {
 public:
  CFixup(std::u16string* dest, const char16_t* source, u32 language, u32 alternate,
         std::vector<ISpan>* spans)
      : m_dest(dest),
        m_src(source),
        m_language(language),
        m_alternate(alternate),
        m_spans(*spans) {}

  void Run() {
    Split();
    Lookup();
    for (m_index = 0; m_index < m_spans.size(); ++m_index) {
      const ISpan& span = m_spans[m_index];
      if (span.type != SPAN_TYPE_FIXUP)
        CopySpan(span);
      else
        ApplyTag(span);
    }
  }

 private:
  void Split() {
    u32 countdown = 0;
    bool inBrackets = false;
    bool inAngle = false;
    m_escape.assign(StrLen(m_src) + 1, false);
    for (u32 i = 0; m_src[i]; ++i) {
      char16_t c = m_src[i];
      u32 type;
      bool opens = false;
      if (c == TERM_INTERMEDIATE || c == CONCAT_LITERAL) {
        type = SPAN_TYPE_SEPARATOR;
      } else {
        if (countdown)
          --countdown;
        if (!countdown && c == u'\\') {
          countdown = 2;
          m_escape[i] = true;
        }
        if (countdown) {
          type = SPAN_TYPE_SEPARATOR;
        } else if (c == u'[') {
          inBrackets = true;
          opens = true;
          type = SPAN_TYPE_FIXUP;
        } else if (inBrackets) {
          type = SPAN_TYPE_FIXUP;
          if (c == u']')
            inBrackets = false;
        } else if (c == u'<' || inAngle) {
          inAngle = c != u'>';
          type = SPAN_TYPE_MARKUP;
        } else {
          type = IsSeparatorChar(c) ? SPAN_TYPE_SEPARATOR : SPAN_TYPE_WORD;
        }
      }
      if (m_spans.empty() || m_spans.back().type != type || opens)
        m_spans.push_back({i, i, type, nullptr, 0});
      else
        m_spans.back().last = i;
    }
  }

  // The characters inside a tag's brackets.
  std::u16string_view Inside(const ISpan& span) const {
    u32 end = m_src[span.last] == u']' && span.last > span.first ? span.last : span.last + 1;
    return std::u16string_view(m_src + span.first + 1, end - span.first - 1);
  }

  // The quoted text of a tag with text.
  std::u16string_view Quoted(const ISpan& span) const {
    std::u16string_view inside = Inside(span);
    size_t open = inside.find(u'"');
    return inside.substr(open + 1, inside.size() - open - 2);
  }

  void Lookup() {
    u32 position = 1;
    for (ISpan& span : m_spans) {
      if (span.type == SPAN_TYPE_WORD) {
        position = 0;
        continue;
      }
      if (span.type != SPAN_TYPE_FIXUP) {
        position = 1;
        continue;
      }
      std::u16string_view inside = Inside(span);
      if (inside.size() >= 2 && inside.back() == u'"')
        span.hash = StrHashI(inside.data(), unsigned(inside.find(u'"') + 1));
      else
        span.hash = inside.empty() ? 0 : StrHashI(inside.data(), unsigned(inside.size()));
      span.entry = TextFixupFind(span.hash, m_language, position);
      if (!span.entry && m_language != 0)
        span.entry = TextFixupFind(span.hash, 0, position);
      if (!span.entry) {
        std::u16string tag(m_src + span.first, std::min<u32>(span.last - span.first + 1, 15));
        LogPrintf(2, u"Invalid text fixup %s hash %u language %u position %u", tag.c_str(),
                  span.hash, m_language, position);
        std::u16string whole;
        for (const char16_t* p = m_src; *p; ++p)
          if (*p >= STRING_CHAR_FIRST)
            whole.push_back(*p);
        LogPrintf(2, u"in text string \"%s\"", whole.c_str());
        span.type = SPAN_TYPE_SEPARATOR;
        position = 1;
      }
    }
  }

  void CopySpan(const ISpan& span) {
    bool skipSpace = m_index == m_skipSpaceSpan;
    for (u32 i = span.first; i <= span.last; ++i) {
      char16_t c = m_src[i];
      if (c == TERM_INTERMEDIATE || c == CONCAT_LITERAL || m_escape[i])
        continue;
      ASSERTMSG(c >= STRING_CHAR_FIRST, "ch >= STRING_CHAR_FIRST");
      if (skipSpace) {
        skipSpace = false;
        if (c == u' ')
          continue;
      }
      m_dest->push_back(c);
    }
  }

  // Helpers over the spans around the current tag.
  bool IsTag(const ISpan& span, const char16_t* name) const {
    return span.type == SPAN_TYPE_FIXUP && span.hash == H(name) &&
           (span.entry->type == FIXUP_TYPE_ATTRIBUTE || span.entry->type == FIXUP_TYPE_BREAK);
  }
  bool IsBoundary(const ISpan& span) const {
    return span.type == SPAN_TYPE_FIXUP &&
           (span.entry->type == FIXUP_TYPE_BREAK || span.entry->type == FIXUP_TYPE_ARTICLE);
  }
  bool IsPluralMark(const ISpan& span) const {
    return IsTag(span, u"pm") || IsTag(span, u"pf") || IsTag(span, u"pn") || IsTag(span, u"p");
  }
  bool StartsWithNonDigit(const ISpan& span) const {
    char16_t c = m_src[span.first];
    return span.type == SPAN_TYPE_WORD && !(c >= u'0' && c <= u'9');
  }

  bool PluralBefore() const {
    for (size_t j = m_index; j-- > 0;) {
      const ISpan& span = m_spans[j];
      if (span.type != SPAN_TYPE_FIXUP)
        continue;
      if (IsBoundary(span) || IsTag(span, u"sing"))
        return false;
      if (IsPluralMark(span) || IsTag(span, u"plur"))
        return true;
    }
    return false;
  }

  bool PluralAfter() const {
    bool passedWord = false;
    for (size_t j = m_index + 1; j < m_spans.size(); ++j) {
      const ISpan& span = m_spans[j];
      passedWord |= StartsWithNonDigit(span);
      if (span.type != SPAN_TYPE_FIXUP)
        continue;
      if (IsBoundary(span) || IsTag(span, u"sing"))
        return false;
      if (IsPluralMark(span))
        return true;
      if (IsTag(span, u"plur"))
        return !passedWord;
    }
    return false;
  }

  EGender Gender() const {
    for (size_t j = m_index + 1; j < m_spans.size(); ++j) {
      const ISpan& span = m_spans[j];
      if (span.type != SPAN_TYPE_FIXUP)
        continue;
      if (IsBoundary(span))
        return GENDER_N;
      if (IsTag(span, u"m") || IsTag(span, u"pm"))
        return GENDER_M;
      if (IsTag(span, u"f") || IsTag(span, u"pf"))
        return GENDER_F;
      if (IsTag(span, u"n") || IsTag(span, u"pn"))
        return GENDER_N;
    }
    return GENDER_N;
  }

  EGender NounForm() const {
    int gender = -1;
    bool plural = false;
    bool passedWord = false;
    static const char16_t* const GENDERS[] = {u"m", u"f", u"n", u"pm", u"pf", u"pn"};
    for (size_t j = m_index + 1; j < m_spans.size(); ++j) {
      const ISpan& span = m_spans[j];
      passedWord |= StartsWithNonDigit(span);
      if (span.type != SPAN_TYPE_FIXUP)
        continue;
      if (IsBoundary(span))
        break;
      for (int g = 0; g < 6 && gender < 0; ++g) {
        if (IsTag(span, GENDERS[g])) {
          gender = g % 3;
          plural |= g >= 3;
        }
      }
      if (IsTag(span, u"p"))
        plural = true;
      else if (IsTag(span, u"sing"))
        plural = false;
      else if (IsTag(span, u"plur") && !passedWord)
        plural = true;
    }
    if (gender < 0)
      gender = GENDER_N;
    return EGender(gender + (plural ? 3 : 0));
  }

  bool FollowedBy(const char16_t* name) const {
    for (size_t j = m_index + 1; j < m_spans.size(); ++j) {
      const ISpan& span = m_spans[j];
      if (span.type != SPAN_TYPE_FIXUP)
        continue;
      if (IsBoundary(span))
        return false;
      if (IsTag(span, name))
        return true;
    }
    return false;
  }

  // The first two characters of the next word (0 when none).
  std::u16string NextWord() const {
    for (size_t j = m_index + 1; j < m_spans.size(); ++j) {
      const ISpan& span = m_spans[j];
      if (span.type == SPAN_TYPE_WORD) {
        std::u16string word;
        for (u32 i = span.first; i <= span.last && word.size() < 2; ++i)
          word.push_back(Lower(m_src[i]));
        return word;
      }
    }
    return {};
  }

  char16_t PreviousWordEnd() const {
    for (size_t j = m_index; j-- > 0;)
      if (m_spans[j].type == SPAN_TYPE_WORD)
        return m_src[m_spans[j].last];
    return 0;
  }

  void Write(std::u16string_view text) { m_dest->append(text); }
  void SkipSpace() {
    if (m_index + 1 < m_spans.size() && m_spans[m_index + 1].type == SPAN_TYPE_SEPARATOR)
      m_skipSpaceSpan = m_index + 1;
  }
  void TrimWord() {
    while (!m_dest->empty() && IsWordChar(m_dest->back()))
      m_dest->pop_back();
  }

  void ApplyTag(const ISpan& span) {
    const TextFixupEntry* entry = span.entry;
    u32 hash = span.hash;
    if (hash == H(u"sep")) {
      for (size_t j = m_index; j-- > 0;) {
        const ISpan& back = m_spans[j];
        if (back.type == SPAN_TYPE_SEPARATOR || IsTag(back, u"b"))
          break;
        if (IsTag(back, u"nosep"))
          return;
      }
      Write(m_language >= 2 && m_language <= 5 ? u"." : u",");
      return;
    }
    if (hash == H(u"lbracket"))
      return Write(u"[");
    if (hash == H(u"rbracket"))
      return Write(u"]");
    if (entry->type == FIXUP_TYPE_GENDER) {
      if (Feminine()) {
        TrimWord();
        Write(Quoted(span));
      }
      return;
    }
    if (hash == H(u"\"") || hash == H(u"pl:\"")) {
      if (PluralBefore()) {
        TrimWord();
        Write(Quoted(span));
      }
      return;
    }
    switch (entry->language) {
      case TEXT_LANG_ENGLISH:
        return English(hash);
      case TEXT_LANG_KOREAN:
        return Korean(hash);
      case TEXT_LANG_FRENCH:
        return French(hash);
      case TEXT_LANG_GERMAN:
        return German(hash);
      case TEXT_LANG_ITALIAN:
        return Italian(hash);
      case TEXT_LANG_SPANISH:
        return Spanish(hash);
    }
  }

  bool Feminine() const {
    for (const ISpan& span : m_spans) {
      if (span.type != SPAN_TYPE_FIXUP)
        continue;
      if (span.hash == H(FIXUP_NAME_MASCULINE))
        return false;
      if (span.hash == H(FIXUP_NAME_FEMININE))
        return true;
    }
    return m_alternate != 0;
  }

  // Articles write nothing, and drop the space after them, before [u].
  bool NoArticle() {
    if (!FollowedBy(u"u"))
      return false;
    SkipSpace();
    return true;
  }

  void Suffix(u32 hash, std::initializer_list<const char16_t*> names) {
    for (const char16_t* name : names)
      if (hash == H(name) && PluralBefore())
        return Write(name);
  }

  void English(u32 hash) {
    if (hash == H(u"an") || hash == H(u"the")) {
      if (FollowedBy(u"u") || FollowedBy(u"proper"))
        return SkipSpace();
      if (hash == H(u"the"))
        return Write(u"the");
      std::u16string next = NextWord();
      if (next.empty())
        return Write(u"a(n)");
      return Write(
          std::u16string_view(u"aeiou8").find(next[0]) != std::u16string_view::npos ? u"an" : u"a");
    }
    Suffix(hash, {u"s"});
  }

  void French(u32 hash) {
    bool un = hash == H(u"un");
    if (un || hash == H(u"le")) {
      if (NoArticle())
        return;
      if (un && !FollowedBy(u"proper")) {
        if (PluralAfter())
          return Write(u"des");
        static const char16_t* const FORMS[] = {u"un", u"une", u"un(e)"};
        return Write(FORMS[Gender()]);
      }
      if (PluralAfter())
        return Write(u"les");
      std::u16string next = NextWord();
      if (!next.empty() &&
          std::u16string_view(u"aeiouy").find(next[0]) != std::u16string_view::npos) {
        SkipSpace();
        return Write(u"l'");
      }
      static const char16_t* const FORMS[] = {u"le", u"la", u"le(la)"};
      return Write(FORMS[Gender()]);
    }
    if (hash == H(u"al")) {
      // Nouns in -al take -aux in the plural: cheval[al] -> chevaux.
      if (PluralBefore() && m_dest->size() >= 2 && m_dest->ends_with(u"al")) {
        m_dest->resize(m_dest->size() - 2);
        Write(u"aux");
      }
      return;
    }
    Suffix(hash, {u"s", u"x"});
  }

  void German(u32 hash) {
    struct IArticle {
      const char16_t* name;
      const char16_t* definite;  // the tag used with [proper]
      const char16_t* forms[4];  // plural, masculine, feminine, neuter
    };
    static const IArticle ARTICLES[] = {
        {u"der", nullptr, {u"die", u"der", u"die", u"das"}},
        {u"den", nullptr, {u"die", u"den", u"die", u"das"}},
        {u"dem", nullptr, {u"den", u"dem", u"der", u"dem"}},
        {u"des", nullptr, {u"der", u"des", u"der", u"des"}},
        {u"ein", u"der", {u"", u"ein", u"eine", u"ein"}},
        {u"einen", u"den", {u"", u"einen", u"eine", u"ein"}},
        {u"einem", u"dem", {u"", u"einem", u"einer", u"einem"}},
        {u"eines", u"des", {u"", u"eines", u"einer", u"eines"}},
    };
    for (const IArticle& article : ARTICLES) {
      if (hash != H(article.name))
        continue;
      if (NoArticle())
        return;
      const IArticle* use = &article;
      if (article.definite && FollowedBy(u"proper"))
        for (const IArticle& definite : ARTICLES)
          if (H(definite.name) == H(article.definite))
            use = &definite;
      const char16_t* form = PluralAfter() ? use->forms[0] : use->forms[1 + Gender()];
      if (!*form)
        return SkipSpace();
      return Write(form);
    }
    Suffix(hash, {u"e", u"en", u"er", u"n", u"s"});
  }

  static bool IsItalianVowel(char16_t c) {
    return std::u16string_view(u"aeiou\u00E0\u00E4\u00E8\u00EB\u00EC\u00EF\u00F2\u00F6\u00F9\u00FC")
               .find(c) != std::u16string_view::npos;
  }

  void Italian(u32 hash) {
    bool un = hash == H(u"un");
    if (un || hash == H(u"il")) {
      std::u16string next = NextWord();
      if (next.empty())
        return;
      if (NoArticle())
        return;
      if (un && FollowedBy(u"proper"))
        un = false;
      char16_t c0 = next[0];
      char16_t c1 = next.size() > 1 ? next[1] : 0;
      enum { CONSONANT, SPECIAL, VOWEL } onset = CONSONANT;
      if ((c0 == u'i' || c0 == 0xEC || c0 == 0xEF) && IsItalianVowel(c1))
        onset = SPECIAL;
      else if (IsItalianVowel(c0) || c0 == u'h' || c0 == u'y')
        onset = VOWEL;
      else if ((c0 == u'g' && c1 == u'n') || (c0 == u'p' && (c1 == u'n' || c1 == u's')) ||
               (c0 == u's' && !IsItalianVowel(c1)) || c0 == u'x' || c0 == u'z')
        onset = SPECIAL;
      // Rows: consonant, special, vowel; columns: m, f, n, pm, pf, pn. An
      // apostrophe form drops the space after it.
      static const char16_t* const UN[3][6] = {
          {u"un", u"una", u"un", u"dei", u"delle", u"un"},
          {u"uno", u"una", u"uno", u"degli", u"delle", u"uno"},
          {u"un", u"un'", u"un", u"degli", u"delle", u"un"},
      };
      static const char16_t* const IL[3][6] = {
          {u"il", u"la", u"il", u"i", u"le", u"il"},
          {u"lo", u"la", u"lo", u"gli", u"le", u"lo"},
          {u"l'", u"l'", u"l'", u"gli", u"le", u"l'"},
      };
      std::u16string_view form = (un ? UN : IL)[onset][NounForm()];
      if (form.back() == u'\'')
        SkipSpace();
      return Write(form);
    }
    for (const char16_t* name : {u"a", u"e", u"hi", u"i", u"_"}) {
      if (hash != H(name))
        continue;
      if (PluralBefore() && !m_dest->empty() && IsItalianVowel(m_dest->back())) {
        m_dest->pop_back();
        if (name[0] != u'_')
          Write(name);
      }
      return;
    }
  }

  void Spanish(u32 hash) {
    bool un = hash == H(u"un");
    if (un || hash == H(u"el")) {
      if (NoArticle())
        return;
      if (un && FollowedBy(u"proper"))
        un = false;
      EGender form = NounForm();
      if (form == GENDER_PF)
        return Write(un ? u"unas" : u"las");
      if (form == GENDER_F)
        return Write(un ? u"una" : u"la");
      if (form == GENDER_PM)
        return Write(un ? u"unos" : u"los");
      return Write(un ? u"un" : u"el");
    }
    Suffix(hash, {u"s", u"es"});
  }

  void Korean(u32 hash) {
    char16_t c = PreviousWordEnd();
    int cls = 2;  // consonant, vowel, unknown
    if (c >= 0xAC00 && c <= 0xD7A3)
      cls = (c - 0xAC00) % 28 ? 0 : 1;
    else if (c >= u'0' && c <= u'9')
      cls = std::u16string_view(u"013678").find(c) != std::u16string_view::npos ? 0 : 1;
    struct IParticle {
      const char16_t* name;
      const char16_t* forms[3];
    };
    static const IParticle PARTICLES[] = {
        {u"\uC774\uAC00", {u"\uC774", u"\uAC00", u"\uC774(\uAC00)"}},
        {u"\uC740\uB294", {u"\uC740", u"\uB294", u"\uC740(\uB294)"}},
        {u"\uC744\uB97C", {u"\uC744", u"\uB97C", u"\uC744(\uB97C)"}},
        {u"\uACFC\uC640", {u"\uACFC", u"\uC640", u"\uACFC(\uC640)"}},
        {u"\uC73C\uB85C\uB85C", {u"\uC73C\uB85C", u"\uB85C", u"(\uC73C)\uB85C"}},
    };
    for (const IParticle& particle : PARTICLES)
      if (hash == H(particle.name))
        return Write(particle.forms[cls]);
  }

  std::u16string* m_dest;
  const char16_t* m_src;
  u32 m_language;
  u32 m_alternate;
  std::vector<ISpan>& m_spans;
  std::vector<bool> m_escape;
  size_t m_index = 0;
  size_t m_skipSpaceSpan = ~size_t(0);
};

}  // namespace

const TextFixupEntry* TextFixupFind(u32 hash, u32 language, u32 position) {
  const CTable& table = Table();
  const TextFixupEntry* end = table.entries + ENTRY_COUNT;
  const TextFixupEntry* it = std::lower_bound(
      table.entries, end, hash, [](const TextFixupEntry& e, u32 h) { return e.hash < h; });
  for (; it != end && it->hash == hash; ++it) {
    bool languageMatches =
        it->language == language || it->language == TEXT_LANG_ANY || language == TEXT_LANG_ANY;
    bool positionMatches = it->position == position || it->position == 2 || position == 2;
    if (languageMatches && positionMatches)
      return it;
  }
  return nullptr;
}

void TextFixupApply(std::u16string* dest, const char16_t* source, u32 language, u32 alternate) {
  // The span array is reused; a fix-up pass never nests.
  static thread_local std::vector<ISpan> s_spans;
  ASSERTMSG(s_spans.empty(), "!m_spanArray.Count()");
  struct IClear {
    ~IClear() { s_spans.clear(); }
  } clear;
  dest->clear();
  CFixup fixup(dest, source, language, alternate, &s_spans);
  fixup.Run();
}
