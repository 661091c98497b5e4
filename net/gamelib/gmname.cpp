#include "net/gamelib/gmname.h"

#include <vector>

#include "base/os/errdump/ederror.h"
#include "base/rtl/char.h"

namespace {

// Character classes; the previous character's class decides what may follow.
constexpr u32 CLASS_OTHER = 0x001;
constexpr u32 CLASS_SPACE = 0x002;
constexpr u32 CLASS_LOWER = 0x004;
constexpr u32 CLASS_UPPER = 0x008;
constexpr u32 CLASS_DIGIT = 0x010;
constexpr u32 CLASS_HANGUL = 0x020;
constexpr u32 CLASS_IDEOGRAPH = 0x040;
constexpr u32 CLASS_KANA = 0x080;
constexpr u32 CLASS_MIDDLE_DOT = 0x100;
constexpr u32 CLASS_LONG_MARK = 0x200;
constexpr u32 CLASS_BAD_SEQUENCE = 0x400;
constexpr u32 CLASS_ANY = 0x3FF;
constexpr u32 CLASS_LETTERS =
    CLASS_LOWER | CLASS_UPPER | CLASS_HANGUL | CLASS_IDEOGRAPH | CLASS_KANA;
constexpr u32 CLASS_VALID =
    CLASS_LETTERS | CLASS_SPACE | CLASS_DIGIT | CLASS_MIDDLE_DOT | CLASS_LONG_MARK;

constexpr u32 RULES_KIND2 = 115;
constexpr u32 RULES[NAME_MODES] = {119, 119, 59, 119, 23};
constexpr u32 LIMITS_KIND0[NAME_MODES][2] = {{4, 16}, {3, 16}, {3, 19}, {4, 16}, {3, 19}};
constexpr u32 LIMITS_KIND1[NAME_MODES][2] = {{4, 16}, {3, 16}, {3, 31}, {4, 16}, {3, 31}};
constexpr u32 LIMITS_KIND2[2] = {2, 4};
constexpr u32 FLAGS_KIND2 = NAME_FLAG_START_OTHER | NAME_FLAG_SCRIPT_ONCE;

constexpr s32 TERRITORY_ROWS = 7;
constexpr s32 MODES_ENGLISH[] = {NAME_MODE_ENGLISH};
constexpr s32 MODES_KOREAN[] = {NAME_MODE_KOREAN, NAME_MODE_ENGLISH};
constexpr s32 MODES_CHT[] = {NAME_MODE_CHT, NAME_MODE_ENGLISH};
constexpr s32 MODES_JPN[] = {NAME_MODE_JPN, NAME_MODE_ENGLISH};
constexpr s32 MODES_CHS[] = {NAME_MODE_CHS, NAME_MODE_ENGLISH};

struct IModeList {
  const s32* modes;
  u32 count;
};
constexpr IModeList MODES_KIND01[TERRITORY_ROWS] = {
    {MODES_ENGLISH, 1}, {MODES_KOREAN, 2}, {MODES_ENGLISH, 1}, {MODES_CHT, 2},
    {MODES_JPN, 2},     {MODES_CHS, 2},    {MODES_CHS, 2},
};
// Tags offer the first mode of the same row only.
constexpr IModeList MODES_TAG[TERRITORY_ROWS] = {
    {MODES_ENGLISH, 1}, {MODES_KOREAN, 1}, {MODES_ENGLISH, 1}, {MODES_CHT, 1},
    {MODES_JPN, 1},     {MODES_CHS, 1},    {MODES_CHS, 1},
};

// How one character of a mode is treated.
struct IClassified {
  u32 cls;
  u32 allowedAfter;  // 0: replaced without the sequence test
  u32 replaceRule;   // replaced as well when this rule is set
  bool ownScript;
};

IClassified IClassify(s32 mode, char16_t ch, u32 flags) {
  const bool startOther = (flags & NAME_FLAG_START_OTHER) != 0;
  const bool upper = ch >= u'A' && ch <= u'Z';
  const bool lower = ch >= u'a' && ch <= u'z';
  const bool digit = ch >= u'0' && ch <= u'9';
  const bool space = ch == u' ';
  const bool ideograph = ch >= 0x4E00 && ch <= 0x9FA5;
  switch (mode) {
    case NAME_MODE_ENGLISH:
      if (upper)
        return {CLASS_UPPER,
                CLASS_OTHER | CLASS_SPACE | (startOther ? CLASS_LOWER | CLASS_UPPER : 0), 0, false};
      if (lower)
        return {CLASS_LOWER, CLASS_OTHER | CLASS_LOWER | CLASS_UPPER, 0, false};
      if (space)
        return {CLASS_SPACE, CLASS_ANY & ~CLASS_SPACE, NAME_RULE_FLAG_NO_SPACES, false};
      if (digit)
        return {CLASS_DIGIT, 0, 0, false};
      return {CLASS_OTHER, 0, 0, false};
    case NAME_MODE_CHS:
    case NAME_MODE_CHT: {
      const u8 accept = mode == NAME_MODE_CHS ? CHAR_CJK_CHINA : CHAR_CJK_TAIWAN;
      if (ideograph && (CharCjkTableValue(ch) & accept))
        return {CLASS_IDEOGRAPH, CLASS_ANY, 0, true};
      if (upper)
        return {CLASS_UPPER,
                CLASS_OTHER | CLASS_SPACE |
                    (startOther ? CLASS_LOWER | CLASS_UPPER | CLASS_IDEOGRAPH : 0),
                0, false};
      if (lower)
        return {CLASS_LOWER, CLASS_OTHER | CLASS_LOWER | CLASS_UPPER | CLASS_IDEOGRAPH, 0, false};
      break;
    }
    case NAME_MODE_JPN:
      if (ideograph && (CharCjkTableValue(ch) & CHAR_CJK_JAPAN))
        return {CLASS_IDEOGRAPH, CLASS_ANY, 0, true};
      if (ch == 0x30FB)
        return {
            CLASS_MIDDLE_DOT,
            CLASS_LOWER | CLASS_UPPER | CLASS_DIGIT | CLASS_HANGUL | CLASS_IDEOGRAPH | CLASS_KANA,
            0, true};
      if (ch == 0x30FC)
        return {CLASS_LONG_MARK, CLASS_IDEOGRAPH | CLASS_KANA, 0, true};
      if ((ch >= 0x3041 && ch <= 0x3094) || (ch >= 0x30A1 && ch <= 0x30FC))
        return {CLASS_KANA, CLASS_ANY, 0, true};
      if (upper)
        return {CLASS_UPPER,
                CLASS_OTHER | CLASS_SPACE |
                    (startOther ? CLASS_LOWER | CLASS_UPPER | CLASS_IDEOGRAPH | CLASS_KANA : 0),
                0, false};
      if (lower)
        return {CLASS_LOWER, CLASS_OTHER | CLASS_LOWER | CLASS_UPPER | CLASS_IDEOGRAPH | CLASS_KANA,
                0, false};
      break;
    case NAME_MODE_KOREAN:
      if (ch >= 0xAC00 && ch <= 0xD7A3)
        return {CLASS_HANGUL, CLASS_ANY, 0, true};
      if (upper)
        return {
            CLASS_UPPER,
            CLASS_OTHER | CLASS_SPACE | (startOther ? CLASS_LOWER | CLASS_UPPER | CLASS_HANGUL : 0),
            0, false};
      if (lower)
        return {CLASS_LOWER, CLASS_OTHER | CLASS_LOWER | CLASS_UPPER | CLASS_DIGIT | CLASS_HANGUL,
                0, false};
      if (digit)
        return {CLASS_DIGIT, CLASS_ANY, NAME_RULE_FLAG_NO_DIGITS, false};
      if (space)
        return {CLASS_SPACE, CLASS_ANY & ~CLASS_SPACE, NAME_RULE_FLAG_NO_SPACES, false};
      return {CLASS_OTHER, 0, 0, false};
    default:
      break;
  }
  // Everything else in the ideograph modes: replaced.
  if (space)
    return {CLASS_SPACE, 0, 0, false};
  if (digit)
    return {CLASS_DIGIT, 0, 0, false};
  return {CLASS_OTHER, 0, 0, false};
}

// Whether a mode counts its own script twice.
bool IDoubleScript(s32 mode) {
  return mode == NAME_MODE_CHS || mode == NAME_MODE_CHT || mode == NAME_MODE_JPN;
}

void IValidate(s32 mode, char16_t* dst, const char16_t* src, u32 cchMaxDst, u32 rules, u32 minChars,
               u32 maxChars, u32 flags, u32* failedRuleFlags, u32* vacantEnglishCount) {
  const u32 maxDstChars = cchMaxDst;
  const u32 maxValidChars = maxChars;
  if (mode == NAME_MODE_JPN) {
    ASSERT(maxDstChars > 1);
    ASSERT(maxValidChars > 1);
  } else {
    ASSERT(1 < maxDstChars);
    ASSERT(1 < maxValidChars);
  }
  switch (mode) {
    case NAME_MODE_ENGLISH:
      ASSERT((rules & NAME_RULE_FLAGS_ENGLISH_FORCE) == NAME_RULE_FLAGS_ENGLISH_FORCE);
      break;
    case NAME_MODE_KOREAN:
      ASSERT(rules & NAME_RULE_FLAGS_KOREAN_ANY);
      break;
    default:
      ASSERT((rules & NAME_RULE_FLAGS_CHS_FORCE) == NAME_RULE_FLAGS_CHS_FORCE);
      break;
  }
  const bool twice = IDoubleScript(mode) && !(flags & NAME_FLAG_SCRIPT_ONCE);
  u32 vacant = maxChars;
  u32 failed = 0;
  u32 prev = (flags & NAME_FLAG_START_OTHER) ? CLASS_OTHER : CLASS_SPACE;
  u32 all = 0;
  u32 ownScript = 0;
  bool terminated = false;
  u32 i = 0;
  for (; i < cchMaxDst; ++i) {
    const char16_t ch = src[i];
    dst[i] = ch;
    if (!ch) {
      terminated = true;
      break;
    }
    const IClassified c = IClassify(mode, ch, flags);
    u32 cls = c.cls;
    bool ruleReplaced = false;
    if (!c.allowedAfter) {
      dst[i] = u'#';
    } else {
      const u32 prevForTest =
          (mode == NAME_MODE_ENGLISH && prev == CLASS_DIGIT) ? CLASS_OTHER : prev;
      if (!(c.allowedAfter & prevForTest)) {
        dst[i] = u'#';
        cls |= CLASS_BAD_SEQUENCE;
      }
      if (c.replaceRule & rules) {
        // Refused by a rule of its own, the character leaves the sequence
        // as it was: "a b" as a tag marks the space alone.
        dst[i] = u'#';
        ruleReplaced = true;
      }
    }
    if (vacant)
      --vacant;
    if (c.ownScript) {
      ++ownScript;
      if (IDoubleScript(mode) && vacant)
        --vacant;
    }
    all |= cls;
    if (!ruleReplaced)
      prev = c.cls;
  }

  if (terminated) {
    const u32 length = i + (twice ? ownScript : 0);
    if (length < minChars)
      failed |= NAME_RULE_FLAG_MINIMUM_CHARS;
    if (i == 0) {
      failed |= mode == NAME_MODE_ENGLISH ? NAME_RULE_FLAG_TWO_WORDS : NAME_RULE_FLAG_NATIVE_CHARS;
    } else {
      if (length > maxChars)
        failed |= NAME_RULE_FLAG_MAXIMUM_CHARS;
      if (all & (CLASS_OTHER | CLASS_BAD_SEQUENCE))
        failed |= NAME_RULE_FLAG_NO_FOREIGN_CHARS;
      if ((all & CLASS_DIGIT) && (mode != NAME_MODE_KOREAN || (rules & NAME_RULE_FLAG_NO_DIGITS)))
        failed |= NAME_RULE_FLAG_NO_DIGITS;
      const bool anySpace = (all & CLASS_SPACE) != 0;
      const char16_t last = src[i - 1];
      switch (mode) {
        case NAME_MODE_ENGLISH:
          if (rules & NAME_RULE_FLAG_NO_SPACES) {
            if (anySpace)
              failed |= NAME_RULE_FLAG_NO_SPACES;
          } else {
            if (last == u' ') {
              dst[i - 1] = u'#';
              failed |= NAME_RULE_FLAG_NO_FOREIGN_CHARS;
            }
            if (!anySpace && !(flags & NAME_FLAG_ONE_WORD))
              failed |= NAME_RULE_FLAG_TWO_WORDS;
          }
          break;
        case NAME_MODE_CHS:
        case NAME_MODE_CHT:
          if (anySpace)
            failed |= NAME_RULE_FLAG_NO_SPACES;
          if ((rules & NAME_RULE_FLAG_NATIVE_CHARS) && !(all & CLASS_IDEOGRAPH))
            failed |= NAME_RULE_FLAG_NATIVE_CHARS;
          break;
        case NAME_MODE_JPN:
          if (last == u' ' || last == 0x30FB) {
            dst[i - 1] = u'#';
            failed |= NAME_RULE_FLAG_NO_FOREIGN_CHARS;
          }
          if (anySpace)
            failed |= NAME_RULE_FLAG_NO_SPACES;
          if ((rules & NAME_RULE_FLAG_NATIVE_CHARS) && !(all & (CLASS_IDEOGRAPH | CLASS_KANA)))
            failed |= NAME_RULE_FLAG_NATIVE_CHARS;
          break;
        case NAME_MODE_KOREAN:
          if (rules & NAME_RULE_FLAG_NO_SPACES) {
            if (anySpace)
              failed |= NAME_RULE_FLAG_NO_SPACES;
          } else if (last == u' ') {
            dst[i - 1] = u'#';
            failed |= NAME_RULE_FLAG_NO_FOREIGN_CHARS;
          }
          if ((rules & NAME_RULE_FLAG_NATIVE_CHARS) && !(all & CLASS_HANGUL))
            failed |= NAME_RULE_FLAG_NATIVE_CHARS;
          break;
        default:
          break;
      }
      if (!failed) {
        const u32 allFlags = all;
        ASSERT(allFlags & CLASS_LETTERS);
        ASSERT(!(allFlags & ~CLASS_VALID));
      }
    }
  } else {
    failed |= NAME_RULE_FLAG_MAXIMUM_CHARS;
  }

  if (failed & NAME_RULE_FLAG_MAXIMUM_CHARS) {
    u32 chars = i < cchMaxDst ? i : cchMaxDst - 1;
    dst[chars] = 0;
    // Length of the text up to and including each character.
    std::vector<u32> upTo(chars);
    u32 length = 0;
    for (u32 k = 0; k < chars; ++k) {
      length += (twice && IClassify(mode, src[k], flags).ownScript) ? 2 : 1;
      upTo[k] = length;
    }
    for (u32 k = chars; k-- > 0 && upTo[k] > maxChars;)
      dst[k] = u'#';
  }
  *failedRuleFlags = failed;
  *vacantEnglishCount = vacant;
}

void ICheckArgs(const char16_t* dst, const char16_t* src, u32 cchMaxDst, s32 nameMode,
                const u32* failedRuleFlags, const u32* vacantEnglishCount) {
  ASSERT(dst);
  ASSERT(src);
  ASSERT(cchMaxDst);
  ASSERT(failedRuleFlags);
  ASSERT(vacantEnglishCount);
  ASSERT((unsigned)nameMode < NAME_MODES);
}

const IModeList& IModeRow(const IModeList* table, s32 territory) {
  return table[(territory >= 0 && territory < TERRITORY_ROWS) ? territory : 0];
}

}  // namespace

const s32* GmNameGetModes(s32 territory, u32* nameModeCount) {
  ASSERT(nameModeCount);
  const IModeList& row = IModeRow(MODES_KIND01, territory);
  *nameModeCount = row.count;
  return row.modes;
}

const s32* GmNameGetModes2(s32 territory, u32* nameModeCount) {
  ASSERT(nameModeCount);
  const IModeList& row = IModeRow(MODES_TAG, territory);
  *nameModeCount = row.count;
  return row.modes;
}

u32 GmNameGetRuleFlags(s32 nameMode) {
  return (nameMode >= 0 && nameMode < NAME_MODES) ? RULES[nameMode] : 0;
}

u32 GmNameRuleMaskKind2(s32) {
  return RULES_KIND2;
}

void GmNameGetLengthLimits(s32 nameMode, u32* cchMin, u32* cchMax) {
  ASSERT(cchMin);
  ASSERT(cchMax);
  const bool known = nameMode >= 0 && nameMode < NAME_MODES;
  *cchMin = known ? LIMITS_KIND0[nameMode][0] : 0;
  *cchMax = known ? LIMITS_KIND0[nameMode][1] : 0;
}

void GmNameGetLengthLimits2(s32 nameMode, u32* cchMin, u32* cchMax) {
  ASSERT(cchMin);
  ASSERT(cchMax);
  const bool known = nameMode >= 0 && nameMode < NAME_MODES;
  *cchMin = known ? LIMITS_KIND1[nameMode][0] : 0;
  *cchMax = known ? LIMITS_KIND1[nameMode][1] : 0;
}

void GmNameGetTagLimits(s32 nameMode, u32* cchMin, u32* cchMax) {
  ASSERT(cchMin);
  ASSERT(cchMax);
  const bool known = nameMode >= 0 && nameMode < NAME_MODES;
  *cchMin = known ? LIMITS_KIND2[0] : 0;
  *cchMax = known ? LIMITS_KIND2[1] : 0;
}

void GmNameValidateKind0(char16_t* dst, const char16_t* src, u32 cchMaxDst, s32 nameMode,
                         u32* failedRuleFlags, u32* vacantEnglishCount) {
  ICheckArgs(dst, src, cchMaxDst, nameMode, failedRuleFlags, vacantEnglishCount);
  IValidate(nameMode, dst, src, cchMaxDst, RULES[nameMode], LIMITS_KIND0[nameMode][0],
            LIMITS_KIND0[nameMode][1], 0, failedRuleFlags, vacantEnglishCount);
}

void GmNameValidateKind1(char16_t* dst, const char16_t* src, u32 cchMaxDst, s32 nameMode,
                         u32* failedRuleFlags, u32* vacantEnglishCount) {
  ICheckArgs(dst, src, cchMaxDst, nameMode, failedRuleFlags, vacantEnglishCount);
  IValidate(nameMode, dst, src, cchMaxDst, RULES[nameMode], LIMITS_KIND1[nameMode][0],
            LIMITS_KIND1[nameMode][1], 0, failedRuleFlags, vacantEnglishCount);
}

void GmNameValidateKind2(char16_t* dst, const char16_t* src, u32 cchMaxDst, s32 nameMode,
                         u32* failedRuleFlags, u32* vacantEnglishCount) {
  ICheckArgs(dst, src, cchMaxDst, nameMode, failedRuleFlags, vacantEnglishCount);
  IValidate(nameMode, dst, src, cchMaxDst, RULES_KIND2, LIMITS_KIND2[0], LIMITS_KIND2[1],
            FLAGS_KIND2, failedRuleFlags, vacantEnglishCount);
}

int GmNameNormalize(char16_t* name) {
  ASSERT(name);
  auto isSpace = [](char16_t ch) { return (ch >= 0x09 && ch <= 0x0D) || ch == u' '; };
  u32 out = 0;
  u32 letters = 0;
  bool pendingSpace = false;
  bool wordStart = true;
  for (const char16_t* p = name; *p; ++p) {
    if (isSpace(*p)) {
      pendingSpace = out > 0;
      wordStart = true;
      continue;
    }
    if (pendingSpace)
      name[out++] = u' ';
    pendingSpace = false;
    name[out++] = wordStart ? CharToUpperAscii(*p) : CharToLowerAscii(*p);
    wordStart = false;
    ++letters;
  }
  name[out] = 0;
  return letters < 2 ? NAME_RESULT_INCOMPLETE : NAME_RESULT_OK;
}

bool GmNameCheck(char16_t ch, u32 flags) {
  if ((ch >= u'a' && ch <= u'z') || (ch >= u'0' && ch <= u'9'))
    return true;
  switch (ch) {
    case u'+':
    case u'-':
    case u'.':
    case u'@':
    case u'_':
      return true;
    case u';':
    case u'\\':
      return (flags & NAME_EMAIL_BACKSLASH) != 0;
    default:
      return false;
  }
}

int GmNameValidateString(char16_t* dst, const char16_t* src, u32 cchMaxDst, u32 flags) {
  ASSERT(cchMaxDst);
  // The pattern's literals in order; "*" before and after each matches any run.
  const char16_t* state = (flags & NAME_EMAIL_NO_DOMAIN_DOT) ? u"*@*" : u"*@*.*";
  ASSERTMSG(!GmNameCheck(*state, 0), "!ValidateEmailChar(*state, 0)");
  ASSERTMSG(state[0], "state[0]");
  ASSERTMSG(state[1], "state[1]");
  char16_t literals[2];
  u32 literalCount = 0;
  for (const char16_t* p = state; *p; ++p)
    if (*p != u'*')
      literals[literalCount++] = *p;
  std::vector<char16_t> scratch(src, src + cchMaxDst);
  for (u32 k = 0; k < cchMaxDst; ++k)
    if (!src[k]) {
      scratch.resize(k + 1);
      break;
    }
  int result = NAME_RESULT_OK;
  u32 matched = 0;  // literals matched so far
  char16_t prev = 0;
  for (u32 i = 0; i < scratch.size(); ++i) {
    const char16_t ch = scratch[i];
    dst[i] = ch;
    if (!ch)
      return matched < literalCount ? NAME_RESULT_INCOMPLETE : result;
    const char16_t as = ((flags & NAME_EMAIL_BACKSLASH) && ch == u'\\') ? u'@' : ch;
    const char16_t expected = matched < literalCount ? literals[matched] : 0;
    const char16_t next = i + 1 < scratch.size() ? scratch[i + 1] : 1;
    bool bad = !GmNameCheck(ch, flags);
    if (!next && !(ch >= u'0' && ch <= u'9') && !CharIsNameLetter(ch))
      bad = true;
    if (as == u'@' && expected != u'@')
      bad = true;
    if (as == u'+' && matched > 0)
      bad = true;
    if ((as == u'.' || as == u'@') && (prev == u'.' || prev == u'@'))
      bad = true;
    if (!bad && as == expected) {
      if (i == 0)
        result = NAME_RESULT_INCOMPLETE;
      ++matched;
    }
    if (bad) {
      dst[i] = u'#';
      result = NAME_RESULT_BAD_CHAR;
    }
    prev = as;
  }
  dst[cchMaxDst - 1] = 0;
  return NAME_RESULT_TOO_LONG;
}
