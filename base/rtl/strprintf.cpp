// Formatting for both string families. One engine parses a format of either
// width and writes into a buffer of the same width; numbers are rendered by
// the C library from an 8-bit conversion item, strings and characters of
// either width are converted here.
#include <cstdio>
#include <cstring>

#include "base/os/errdump/ederror.h"
#include "base/rtl/str.h"

namespace IStrPrintf {

// Collects output, keeping what fits in the buffer and counting everything.
template <typename C>
class COutput {
 public:
  COutput(C* buffer, unsigned chars) : m_buffer(buffer), m_chars(chars) {}
  void Put(C ch) {
    if (m_length + 1 < m_chars) {
      m_buffer[m_length] = ch;
    }
    ++m_length;
  }
  void PutRepeat(C ch, unsigned count) {
    for (unsigned i = 0; i < count; ++i) {
      Put(ch);
    }
  }
  // Terminates the kept text and returns the full length of the output.
  size_t Finish() {
    if (m_chars) {
      m_buffer[m_length < m_chars ? m_length : m_chars - 1] = 0;
    }
    return m_length;
  }

 private:
  C* m_buffer;
  unsigned m_chars;
  size_t m_length = 0;
};

enum EArgWidth {
  ARG_DEFAULT,
  ARG_CHAR,
  ARG_SHORT,
  ARG_LONG,
  ARG_LONGLONG,
  ARG_PTRSIZE,
  ARG_LDOUBLE
};

struct FormatItem {
  char flags[8] = {};
  unsigned flagCount = 0;
  bool leftAlign = false;
  int width = -1;
  int precision = -1;
  EArgWidth argWidth = ARG_DEFAULT;
  bool wideText = false;  // strings and characters: wide when set
  bool forcedText = false;
};

// Code units of one character of text in the output width.
inline unsigned UnitsOf(char16_t ch, char16_t*) {
  return 1;
}
inline unsigned UnitsOf(char16_t ch, char*) {
  const char16_t text[2] = {ch, 0};
  return StrUtf8Bytes(text) - 1;
}

inline void PutChar(COutput<char16_t>& out, char16_t ch) {
  out.Put(ch);
}
inline void PutChar(COutput<char>& out, char16_t ch) {
  const char16_t text[2] = {ch, 0};
  char bytes[4];
  unsigned count = StrToUtf8(bytes, text, sizeof(bytes));
  for (unsigned i = 0; i < count; ++i) {
    out.Put(bytes[i]);
  }
}

// Decodes one character of 8-bit text (UTF-8, malformed bytes are taken as
// they are) and advances the cursor.
inline char16_t NextChar(const char*& text) {
  unsigned lead = static_cast<unsigned char>(*text);
  if ((lead & 0xE0) == 0xC0 && (text[1] & 0xC0) == 0x80) {
    char16_t ch = static_cast<char16_t>(((lead & 0x1F) << 6) | (text[1] & 0x3F));
    text += 2;
    return ch;
  }
  if ((lead & 0xF0) == 0xE0 && (text[1] & 0xC0) == 0x80 && (text[2] & 0xC0) == 0x80) {
    char16_t ch =
        static_cast<char16_t>(((lead & 0x0F) << 12) | ((text[1] & 0x3F) << 6) | (text[2] & 0x3F));
    text += 3;
    return ch;
  }
  ++text;
  return static_cast<char16_t>(lead);
}
inline char16_t NextChar(const char16_t*& text) {
  return *text++;
}

// Writes text of either width padded to the field width; the precision caps
// the output units, never splitting a character.
template <typename C, typename T>
void PutText(COutput<C>& out, const FormatItem& item, const T* text) {
  static const T NULL_TEXT[] = {'(', 'n', 'u', 'l', 'l', ')', 0};
  if (!text) {
    text = NULL_TEXT;
  }
  unsigned limit = item.precision < 0 ? 0xFFFFFFFFu : static_cast<unsigned>(item.precision);
  unsigned units = 0;
  for (const T* scan = text; *scan;) {
    unsigned more = UnitsOf(NextChar(scan), static_cast<C*>(nullptr));
    if (units + more > limit) {
      break;
    }
    units += more;
  }
  unsigned pad = item.width > 0 && static_cast<unsigned>(item.width) > units
                     ? static_cast<unsigned>(item.width) - units
                     : 0;
  if (!item.leftAlign) {
    out.PutRepeat(' ', pad);
  }
  unsigned written = 0;
  for (const T* scan = text; *scan;) {
    char16_t ch = NextChar(scan);
    unsigned more = UnitsOf(ch, static_cast<C*>(nullptr));
    if (written + more > units) {
      break;
    }
    written += more;
    PutChar(out, ch);
  }
  if (item.leftAlign) {
    out.PutRepeat(' ', pad);
  }
}

// Renders one number through the C library from an 8-bit item.
template <typename C, typename V>
void PutNumber(COutput<C>& out, const FormatItem& item, const char* length, char conversion,
               V value) {
  char format[32];
  size_t pos = 0;
  format[pos++] = '%';
  for (unsigned i = 0; i < item.flagCount; ++i) {
    format[pos++] = item.flags[i];
  }
  if (item.width >= 0)
    pos += std::snprintf(format + pos, sizeof(format) - pos, "%d", item.width);
  if (item.precision >= 0) {
    pos += std::snprintf(format + pos, sizeof(format) - pos, ".%d", item.precision);
  }
  pos += std::snprintf(format + pos, sizeof(format) - pos, "%s%c", length, conversion);

  char local[128];
  int count = std::snprintf(local, sizeof(local), format, value);
  if (count < 0) {
    return;
  }
  const char* text = local;
  char* heap = nullptr;
  if (static_cast<size_t>(count) >= sizeof(local)) {
    heap = new char[count + 1];
    std::snprintf(heap, count + 1, format, value);
    text = heap;
  }
  for (int i = 0; i < count; ++i) {
    out.Put(static_cast<C>(static_cast<unsigned char>(text[i])));
  }
  delete[] heap;
}

template <typename C>
bool IsDigit(C ch) {
  return ch >= '0' && ch <= '9';
}

// Reads a width or precision: digits or '*' from the arguments.
template <typename C>
int ReadCount(const C*& format, va_list& args) {
  if (*format == '*') {
    ++format;
    return va_arg(args, int);
  }
  int value = 0;
  while (IsDigit(*format)) {
    value = value * 10 + (*format++ - '0');
  }
  return value;
}

template <typename C>
void PutInteger(COutput<C>& out, const FormatItem& item, char conversion, va_list& args) {
  bool isSigned = conversion == 'd' || conversion == 'i';
  if (isSigned) {
    long long value;
    switch (item.argWidth) {
      case ARG_LONGLONG:
        value = va_arg(args, long long);
        break;
      case ARG_PTRSIZE:
        value = va_arg(args, ptrdiff_t);
        break;
      case ARG_CHAR:
        value = static_cast<signed char>(va_arg(args, int));
        break;
      case ARG_SHORT:
        value = static_cast<short>(va_arg(args, int));
        break;
      default:
        value = va_arg(args, int);
        break;
    }
    PutNumber(out, item, "ll", conversion, value);
  } else {
    unsigned long long value;
    switch (item.argWidth) {
      case ARG_LONGLONG:
        value = va_arg(args, unsigned long long);
        break;
      case ARG_PTRSIZE:
        value = va_arg(args, size_t);
        break;
      case ARG_CHAR:
        value = static_cast<unsigned char>(va_arg(args, unsigned));
        break;
      case ARG_SHORT:
        value = static_cast<unsigned short>(va_arg(args, unsigned));
        break;
      default:
        value = va_arg(args, unsigned);
        break;
    }
    PutNumber(out, item, "ll", conversion, value);
  }
}

// Formats into the buffer; returns the length of the whole result.
template <typename C>
size_t Format(C* buffer, unsigned chars, const C* format, va_list argList) {
  ASSERT(format);
  va_list args;
  va_copy(args, argList);
  COutput<C> out(buffer, chars);
  constexpr bool WIDE_FORMAT = sizeof(C) == sizeof(char16_t);
  while (*format) {
    if (*format != '%') {
      out.Put(*format++);
      continue;
    }
    const C* start = format++;
    FormatItem item;
    for (;; ++format) {
      C ch = *format;
      if (ch == '-' || ch == '+' || ch == ' ' || ch == '#' || ch == '0') {
        if (item.flagCount < sizeof(item.flags) - 1) {
          item.flags[item.flagCount++] = static_cast<char>(ch);
        }
        item.leftAlign |= ch == '-';
      } else {
        break;
      }
    }
    if (*format == '*' || IsDigit(*format)) {
      item.width = ReadCount(format, args);
      if (item.width < 0) {
        // A negative width from the arguments aligns left.
        item.leftAlign = true;
        item.flags[item.flagCount++] = '-';
        item.width = -item.width;
      }
    }
    if (*format == '.') {
      ++format;
      item.precision = ReadCount(format, args);
      if (item.precision < 0) {
        item.precision = -1;
      }
    }
    item.wideText = WIDE_FORMAT;
    switch (*format) {
      case 'h':
        ++format;
        if (*format == 'h') {
          ++format;
          item.argWidth = ARG_CHAR;
        } else {
          item.argWidth = ARG_SHORT;
        }
        item.wideText = false;
        item.forcedText = true;
        break;
      case 'l':
        ++format;
        if (*format == 'l') {
          ++format;
          item.argWidth = ARG_LONGLONG;
        } else {
          item.argWidth = ARG_LONG;
        }
        item.wideText = true;
        item.forcedText = true;
        break;
      case 'w':
        ++format;
        item.wideText = true;
        item.forcedText = true;
        break;
      case 'L':
        ++format;
        item.argWidth = ARG_LDOUBLE;
        break;
      case 'z':
      case 't':
      case 'j':
        ++format;
        item.argWidth = ARG_PTRSIZE;
        break;
      case 'I':
        ++format;
        if (format[0] == '6' && format[1] == '4') {
          format += 2;
          item.argWidth = ARG_LONGLONG;
        } else if (format[0] == '3' && format[1] == '2') {
          format += 2;
        } else {
          item.argWidth = ARG_PTRSIZE;
        }
        break;
      default:
        break;
    }
    C conversion = *format;
    if (conversion) {
      ++format;
    }
    switch (conversion) {
      case 'd':
      case 'i':
      case 'u':
      case 'o':
      case 'x':
      case 'X':
        PutInteger(out, item, static_cast<char>(conversion), args);
        break;
      case 'f':
      case 'F':
      case 'e':
      case 'E':
      case 'g':
      case 'G':
      case 'a':
      case 'A':
        if (item.argWidth == ARG_LDOUBLE) {
          PutNumber(out, item, "L", static_cast<char>(conversion), va_arg(args, long double));
        } else {
          PutNumber(out, item, "", static_cast<char>(conversion), va_arg(args, double));
        }
        break;
      case 'p': {
        // Pointers print as the full width of an address in upper-case hex.
        FormatItem hex = item;
        hex.flagCount = 0;
        hex.flags[hex.flagCount++] = '0';
        hex.precision = -1;
        hex.width = 2 * sizeof(void*);
        PutNumber(
            out, hex, "ll", 'X',
            static_cast<unsigned long long>(reinterpret_cast<unsigned_ptr>(va_arg(args, void*))));
        break;
      }
      case 's':
      case 'S': {
        bool wide = item.forcedText ? item.wideText : (conversion == 's') == WIDE_FORMAT;
        if (wide) {
          PutText(out, item, va_arg(args, const char16_t*));
        } else {
          PutText(out, item, va_arg(args, const char*));
        }
        break;
      }
      case 'c':
      case 'C': {
        bool wide = item.forcedText ? item.wideText : (conversion == 'c') == WIDE_FORMAT;
        int value = va_arg(args, int);
        if (wide) {
          char16_t text[2] = {static_cast<char16_t>(value), 0};
          PutText(out, item, text);
        } else {
          char text[2] = {static_cast<char>(value), 0};
          PutText(out, item, text);
        }
        break;
      }
      case '%':
        out.Put('%');
        break;
      default:
        // Not a conversion this formatter knows (or the format ended):
        // the text is kept as it stands and no argument is taken.
        for (; start != format; ++start) {
          out.Put(*start);
        }
        break;
    }
  }
  va_end(args);
  return out.Finish();
}

template <typename C>
int PrintfV(C* buffer, unsigned chars, const C* format, va_list args) {
  ASSERT(buffer || !chars);
  if (!chars) {
    return 0;
  }
  size_t length = Format(buffer, chars, format, args);
  int result = length >= chars ? static_cast<int>(chars - 1) : static_cast<int>(length);
  unsigned count = chars;
  ASSERT(result <= (int)count);
  return result;
}

// Appends to a growable text: tries 128 characters of room and doubles the
// room until the result fits.
template <typename C>
void PrintfAppendV(TArray<C>* dest, const C* format, va_list args) {
  ASSERT(dest);
  if (dest->Count() && !dest->Top()) {
    dest->SetCount(dest->Count() - 1);
  }
  unsigned length = dest->Count();
  for (unsigned room = 128;; room *= 2) {
    dest->SetCount(length + room);
    size_t result = Format(dest->Ptr() + length, room, format, args);
    if (result < room) {
      dest->Trim(length + static_cast<unsigned>(result) + 1);
      break;
    }
  }
  ASSERTMSG(!dest->Top(), "!*dest->Top()");
}

}  // namespace IStrPrintf

using namespace IStrPrintf;

int StrPrintf(char16_t* buffer, unsigned chars, const char16_t* format, ...) {
  va_list args;
  va_start(args, format);
  int result = PrintfV(buffer, chars, format, args);
  va_end(args);
  return result;
}

int StrPrintfAnsi(char* buffer, unsigned chars, const char* format, ...) {
  va_list args;
  va_start(args, format);
  int result = PrintfV(buffer, chars, format, args);
  va_end(args);
  return result;
}

int StrPrintfV(char16_t* buffer, unsigned chars, const char16_t* format, va_list args) {
  return PrintfV(buffer, chars, format, args);
}

int StrPrintfVAnsi(char* buffer, unsigned chars, const char* format, va_list args) {
  return PrintfV(buffer, chars, format, args);
}

void StrPrintfAppend(TArray<char16_t>* text, const char16_t* format, ...) {
  va_list args;
  va_start(args, format);
  PrintfAppendV(text, format, args);
  va_end(args);
}

void StrPrintfAppendAnsi(TArray<char>* text, const char* format, ...) {
  va_list args;
  va_start(args, format);
  PrintfAppendV(text, format, args);
  va_end(args);
}

void StrPrintfAppendVAnsi(TArray<char>* text, const char* format, va_list args) {
  PrintfAppendV(text, format, args);
}
