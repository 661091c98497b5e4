// The string library: one template per operation serves the wide and the
// 8-bit family.
#include "base/rtl/str.h"

#include <climits>
#include <cstdlib>

#include "base/os/errdump/ederror.h"
#include "base/os/exe/memory.h"

namespace IStr {

// Characters compare as unsigned 16-bit values (wide) or signed 8-bit values.
inline int Value(char16_t ch) {
  return ch;
}
inline int Value(char ch) {
  return static_cast<signed char>(ch);
}

template <typename C>
inline C FoldLower(C ch) {
  return (ch >= 'A' && ch <= 'Z') ? static_cast<C>(ch + ('a' - 'A')) : ch;
}

template <typename C>
inline C FoldUpper(C ch) {
  return (ch >= 'a' && ch <= 'z') ? static_cast<C>(ch - ('a' - 'A')) : ch;
}

template <typename C>
unsigned Len(const C* str) {
  ASSERT(str);
  const C* end = str;
  while (*end) {
    ++end;
  }
  return static_cast<unsigned>(end - str);
}

// Copies at most chars - 1 characters, folding them with fold, and
// terminates; returns the characters copied.
template <typename C, typename Fold>
unsigned Copy(C* dest, const C* source, unsigned chars, Fold fold) {
  ASSERT(dest);
  ASSERT(source);
  if (!chars) {
    return 0;
  }
  unsigned copied = 0;
  while (copied + 1 < chars && source[copied]) {
    dest[copied] = fold(source[copied]);
    ++copied;
  }
  dest[copied] = 0;
  return copied;
}

template <typename C>
C Same(C ch) {
  return ch;
}

template <typename C>
void Cat(C* dest, const C* source, unsigned chars) {
  ASSERT(dest);
  ASSERT(source);
  if (!chars) {
    return;
  }
  unsigned end = 0;
  while (end < chars && dest[end]) {
    ++end;
  }
  if (end == chars) {
    // No terminator within the buffer: cut it.
    dest[chars - 1] = 0;
    return;
  }
  Copy(dest + end, source, chars - end, Same<C>);
}

template <typename C>
C* Dup(const C* str) {
  unsigned bytes = (Len(str) + 1) * sizeof(C);
  C* copy = static_cast<C*>(ALLOC(bytes, 0));
  __builtin_memcpy(copy, str, bytes);
  return copy;
}

template <typename C>
const C* Chr(const C* str, C ch, unsigned count) {
  ASSERT(str);
  for (unsigned i = 0; i < count; ++i) {
    if (str[i] == ch) {
      return str + i;
    }
    if (!str[i]) {
      break;
    }
  }
  return nullptr;
}

template <typename C>
const C* RChr(const C* str, C ch) {
  ASSERT(str);
  const C* found = nullptr;
  if (!*str) {
    return nullptr;
  }
  for (const C* scan = str;; ++scan) {
    if (*scan == ch) {
      found = scan;
    }
    if (!*scan) {
      break;
    }
  }
  return found;
}

template <typename C, typename Fold>
int Cmp(const C* a, const C* b, unsigned count, Fold fold) {
  ASSERT(a);
  ASSERT(b);
  for (unsigned i = 0; i < count; ++i) {
    int ca = Value(fold(a[i]));
    int cb = Value(fold(b[i]));
    if (ca != cb) {
      return ca > cb ? 1 : -1;
    }
    if (!ca) {
      break;
    }
  }
  return 0;
}

template <typename C, typename Fold>
const C* Str(const C* str, const C* pattern, Fold fold) {
  ASSERT(str);
  ASSERT(pattern);
  for (const C* start = str;; ++start) {
    unsigned i = 0;
    while (pattern[i] && fold(start[i]) == fold(pattern[i])) {
      ++i;
    }
    if (!pattern[i]) {
      return start;
    }
    if (!*start) {
      return nullptr;
    }
  }
}

// The string-hash mixing table.
constexpr u32 HASH_MIX[16] = {
    0x92B9A528, 0x25D4FC88, 0xEDCBEFB8, 0x51063A80, 0x91341C61, 0x0261229D, 0x726F48ED, 0xCE1C088C,
    0x76253EB5, 0x31E3A0DE, 0xA2AAD215, 0xCA7D6D27, 0xA5F98970, 0x0541C365, 0x3C14FF04, 0x5056AF4F,
};

template <typename C, typename Fold>
u32 Hash(const C* str, unsigned count, Fold fold) {
  ASSERT(str);
  u32 h = 0xE2C15C9D;
  u32 r = 0x325D1EAE;
  u32 a = 0x2170A28A;
  for (unsigned i = 0; i < count && str[i]; ++i) {
    // Wide characters are zero-extended, 8-bit characters sign-extended.
    u32 c = static_cast<u32>(Value(fold(str[i])));
    h = (h << 3) ^ c;
    a += HASH_MIX[h & 15];
    r ^= a + h;
  }
  return r;
}

// UTF-8 bytes of one UTF-16 code unit.
inline unsigned Utf8Units(unsigned ch) {
  return ch < 0x80 ? 1 : ch < 0x800 ? 2 : 3;
}

inline bool IsSpace(int ch) {
  return ch == ' ' || (ch >= '\t' && ch <= '\r');
}

inline int DigitValue(int ch) {
  if (ch >= '0' && ch <= '9') {
    return ch - '0';
  }
  if (ch >= 'a' && ch <= 'z') {
    return ch - 'a' + 10;
  }
  if (ch >= 'A' && ch <= 'Z') {
    return ch - 'A' + 10;
  }
  return 36;
}

// An integer parsed the way strtol and strtoul do: sign, magnitude (held
// just above the 32-bit range once it overflows) and the end of the digits.
template <typename C>
struct IntParse {
  bool negative = false;
  bool overflow = false;  // the magnitude exceeds 32 bits
  u64 magnitude = 0;
  const C* end = nullptr;
};

template <typename C>
IntParse<C> ParseInt(const C* text, int radix) {
  ASSERT(text);
  IntParse<C> result;
  result.end = text;
  if (radix < 0 || radix == 1 || radix > 36) {
    return result;
  }
  const C* scan = text;
  while (IsSpace(Value(*scan))) {
    ++scan;
  }
  if (*scan == '+' || *scan == '-') {
    result.negative = *scan == '-';
    ++scan;
  }
  if ((radix == 0 || radix == 16) && scan[0] == '0' && (scan[1] == 'x' || scan[1] == 'X') &&
      DigitValue(Value(scan[2])) < 16) {
    scan += 2;
    radix = 16;
  } else if (radix == 0) {
    radix = scan[0] == '0' ? 8 : 10;
  }
  const C* digits = scan;
  for (;; ++scan) {
    int digit = DigitValue(Value(*scan));
    if (digit >= radix) {
      break;
    }
    result.magnitude = result.magnitude * radix + digit;
    if (result.magnitude > 0xFFFFFFFFu) {
      result.overflow = true;
      result.magnitude = 0xFFFFFFFFu + 1ull;  // stays above every 32-bit limit
    }
  }
  if (scan != digits) {
    result.end = scan;
  }
  return result;
}

template <typename C>
s32 ToInt(const C* text, const C** end, int radix) {
  IntParse<C> parse = ParseInt(text, radix);
  if (end) {
    *end = parse.end;
  }
  if (parse.negative) {
    return parse.magnitude > 0x80000000u ? INT32_MIN
                                         : static_cast<s32>(-static_cast<s64>(parse.magnitude));
  }
  return parse.magnitude > 0x7FFFFFFFu ? INT32_MAX : static_cast<s32>(parse.magnitude);
}

template <typename C>
u32 ToUnsigned(const C* text, const C** end, int radix) {
  IntParse<C> parse = ParseInt(text, radix);
  if (end) {
    *end = parse.end;
  }
  if (parse.overflow) {
    return 0xFFFFFFFFu;
  }
  u32 value = static_cast<u32>(parse.magnitude);
  return parse.negative ? 0u - value : value;
}

template <typename C>
const C* ListNext(const C** cursor, const C* end) {
  ASSERT(cursor);
  const C* str = *cursor;
  for (const C* scan = str; scan < end; ++scan) {
    if (!*scan) {
      *cursor = scan + 1;
      return str;
    }
  }
  return nullptr;
}

// The tokenizer's scan, writing each kept character through put.
template <typename Put>
bool Tokenize(const char16_t** cursor, const char16_t* separators, Put put) {
  ASSERT(cursor);
  ASSERT(separators);
  const char16_t* scan = *cursor;
  bool quoted = false;
  while (*scan && Chr(separators, *scan, STR_NO_LIMIT)) {
    if (*scan++ == u'"') {
      quoted = true;
      break;
    }
  }
  bool found = false;
  for (; *scan; ++scan) {
    if (quoted ? *scan == u'"' : Chr(separators, *scan, STR_NO_LIMIT) != nullptr) {
      break;
    }
    put(*scan);
    found = true;
  }
  if (quoted && *scan == u'"') {
    ++scan;
  }
  *cursor = scan;
  return found || quoted;
}

}  // namespace IStr

using namespace IStr;

unsigned StrLen(const char16_t* str) {
  return Len(str);
}
unsigned StrLenAnsi(const char* str) {
  return Len(str);
}
unsigned StrBytes(const char16_t* str) {
  return (Len(str) + 1) * sizeof(char16_t);
}
unsigned StrBytesAnsi(const char* str) {
  return Len(str) + 1;
}

void StrCopy(char16_t* dest, const char16_t* source, unsigned chars) {
  Copy(dest, source, chars, Same<char16_t>);
}
void StrCopyAnsi(char* dest, const char* source, unsigned chars) {
  Copy(dest, source, chars, Same<char>);
}
unsigned StrCopyCount(char16_t* dest, const char16_t* source, unsigned chars) {
  return Copy(dest, source, chars, Same<char16_t>);
}
void StrCat(char16_t* dest, const char16_t* source, unsigned chars) {
  Cat(dest, source, chars);
}
void StrCatAnsi(char* dest, const char* source, unsigned chars) {
  Cat(dest, source, chars);
}
char16_t* StrDup(const char16_t* str) {
  return Dup(str);
}
char* StrDupAnsi(const char* str) {
  return Dup(str);
}

const char16_t* StrChr(const char16_t* str, char16_t ch, unsigned count) {
  return Chr(str, ch, count);
}
char16_t* StrChr(char16_t* str, char16_t ch, unsigned count) {
  return const_cast<char16_t*>(Chr<char16_t>(str, ch, count));
}
const char* StrChrAnsi(const char* str, char ch, unsigned count) {
  return Chr(str, ch, count);
}
char* StrChrAnsi(char* str, char ch, unsigned count) {
  return const_cast<char*>(Chr<char>(str, ch, count));
}
const char16_t* StrRChr(const char16_t* str, char16_t ch) {
  return RChr(str, ch);
}
char16_t* StrRChr(char16_t* str, char16_t ch) {
  return const_cast<char16_t*>(RChr<char16_t>(str, ch));
}
const char* StrRChrAnsi(const char* str, char ch) {
  return RChr(str, ch);
}
char* StrRChrAnsi(char* str, char ch) {
  return const_cast<char*>(RChr<char>(str, ch));
}

int StrCmp(const char16_t* a, const char16_t* b, unsigned count) {
  return Cmp(a, b, count, Same<char16_t>);
}
int StrCmpAnsi(const char* a, const char* b, unsigned count) {
  return Cmp(a, b, count, Same<char>);
}
int StrCmpI(const char16_t* a, const char16_t* b, unsigned count) {
  return Cmp(a, b, count, FoldLower<char16_t>);
}
int StrCmpIAnsi(const char* a, const char* b, unsigned count) {
  return Cmp(a, b, count, FoldLower<char>);
}

const char16_t* StrStr(const char16_t* str, const char16_t* pattern) {
  return Str(str, pattern, Same<char16_t>);
}
char16_t* StrStr(char16_t* str, const char16_t* pattern) {
  return const_cast<char16_t*>(Str<char16_t>(str, pattern, Same<char16_t>));
}
const char* StrStrAnsi(const char* str, const char* pattern) {
  return Str(str, pattern, Same<char>);
}
char* StrStrAnsi(char* str, const char* pattern) {
  return const_cast<char*>(Str<char>(str, pattern, Same<char>));
}
const char16_t* StrStrI(const char16_t* str, const char16_t* pattern) {
  return Str(str, pattern, FoldLower<char16_t>);
}
char16_t* StrStrI(char16_t* str, const char16_t* pattern) {
  return const_cast<char16_t*>(Str<char16_t>(str, pattern, FoldLower<char16_t>));
}
const char* StrStrIAnsi(const char* str, const char* pattern) {
  return Str(str, pattern, FoldLower<char>);
}
char* StrStrIAnsi(char* str, const char* pattern) {
  return const_cast<char*>(Str<char>(str, pattern, FoldLower<char>));
}

void StrLower(char16_t* str, unsigned chars) {
  ASSERT(str);
  for (unsigned i = 0; i + 1 < chars && str[i]; ++i) {
    str[i] = FoldLower(str[i]);
  }
}
void StrCopyLower(char16_t* dest, const char16_t* source, unsigned chars) {
  Copy(dest, source, chars, FoldLower<char16_t>);
}
char16_t StrCharLower(char16_t ch) {
  if ((ch >= u'A' && ch <= u'Z') || (ch >= 0x00C0 && ch <= 0x00D6) ||
      (ch >= 0x00D9 && ch <= 0x00DD)) {
    return static_cast<char16_t>(ch + 0x20);
  }
  return ch;
}
char16_t StrHexDigit(unsigned value) {
  return static_cast<char16_t>("0123456789ABCDEF"[value & 15]);
}

u32 StrHash(const char16_t* str, unsigned count) {
  return Hash(str, count, Same<char16_t>);
}
u32 StrHashAnsi(const char* str, unsigned count) {
  return Hash(str, count, Same<char>);
}
u32 StrHashI(const char16_t* str, unsigned count) {
  return Hash(str, count, FoldUpper<char16_t>);
}

s32 StrToInt(const char16_t* text, const char16_t** end, int radix) {
  return ToInt(text, end, radix);
}
s32 StrToIntAnsi(const char* text, const char** end, int radix) {
  return ToInt(text, end, radix);
}
u32 StrToUnsigned(const char16_t* text, const char16_t** end, int radix) {
  return ToUnsigned(text, end, radix);
}
u32 StrToUnsignedAnsi(const char* text, const char** end, int radix) {
  return ToUnsigned(text, end, radix);
}
float StrToFloatAnsi(const char* text, const char** end) {
  ASSERT(text);
  char* stop = nullptr;
  double value = std::strtod(text, &stop);
  if (end) {
    *end = stop;
  }
  return static_cast<float>(value);
}

bool StrTokenize(const char16_t** cursor, char16_t* buffer, unsigned chars,
                 const char16_t* separators) {
  ASSERT(buffer);
  unsigned offset = 0;
  bool found = Tokenize(cursor, separators, [&](char16_t ch) {
    if (offset + 1 < chars) {
      buffer[offset++] = ch;
    }
  });
  ASSERT(offset < chars);
  buffer[offset] = 0;
  return found;
}

bool StrTokenizeArray(const char16_t** cursor, TArray<char16_t>* destArray,
                      const char16_t* separators) {
  ASSERT(destArray);
  ASSERT(!destArray->Count());
  bool found = Tokenize(cursor, separators, [&](char16_t ch) { destArray->Push(ch); });
  if (found) {
    destArray->Push(0);
  }
  return found;
}

unsigned StrToUtf8(char* dest, const char16_t* source, unsigned destBytes) {
  ASSERT(dest);
  ASSERT(source);
  unsigned written = 0;
  for (; *source; ++source) {
    unsigned c = *source;
    unsigned bytes = Utf8Units(c);
    if (written + bytes + 1 > destBytes) {
      break;
    }
    if (bytes == 1) {
      dest[written++] = static_cast<char>(c);
    } else if (bytes == 2) {
      dest[written++] = static_cast<char>(0xC0 | (c >> 6));
      dest[written++] = static_cast<char>(0x80 | (c & 0x3F));
    } else {
      dest[written++] = static_cast<char>(0xE0 | (c >> 12));
      dest[written++] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      dest[written++] = static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  if (written < destBytes) {
    dest[written] = 0;
  }
  return written;
}

unsigned StrUtf8Bytes(const char16_t* source, unsigned count) {
  ASSERT(source);
  unsigned bytes = 1;
  for (unsigned i = 0; i < count && source[i]; ++i) {
    bytes += Utf8Units(source[i]);
  }
  return bytes;
}

unsigned StrFromUtf8(char16_t* dest, const char* source, unsigned destChars) {
  ASSERT(dest);
  ASSERT(source);
  const u8* scan = reinterpret_cast<const u8*>(source);
  unsigned written = 0;
  while (*scan && written + 1 < destChars) {
    unsigned lead = *scan++;
    unsigned value;
    unsigned continuations;
    if (lead < 0x80) {
      value = lead;
      continuations = 0;
    } else if ((lead & 0xE0) == 0xC0) {
      value = lead & 0x1F;
      continuations = 1;
    } else if ((lead & 0xF0) == 0xE0) {
      value = lead & 0x0F;
      continuations = 2;
    } else {
      continue;  // neither a lead byte nor ASCII
    }
    bool ended = false;
    for (; continuations; --continuations) {
      unsigned next = *scan;
      if (!next) {
        ended = true;
        break;
      }
      ++scan;
      if ((next & 0xC0) == 0x80) {
        value = (value << 6) | (next & 0x3F);
      }
    }
    if (ended) {
      break;
    }
    dest[written++] = static_cast<char16_t>(value);
  }
  if (destChars) {
    dest[written] = 0;
  }
  return written;
}

const char16_t* StrListNext(const char16_t** cursor, const char16_t* end) {
  return ListNext(cursor, end);
}
const char* StrListNextAnsi(const char** cursor, const char* end) {
  return ListNext(cursor, end);
}
