// Writes coded strings into word buffers.
#include "base/os/errdump/ederror.h"
#include "base/rtl/log.h"
#include "engine/text/textint.h"

namespace {

void Open(TextWords* buffer) {
  if (buffer->empty())
    return;
  ASSERTMSG(buffer->back() == TERM_FINAL, "*buffer->Top() == TERM_FINAL");
  buffer->back() = CONCAT_CODED;
}

void Close(TextWords* buffer) {
  ASSERTMSG(!buffer->empty(), "m_buffer->Count()");
  ASSERTMSG(buffer->back() != TERM_FINAL, "*m_buffer->Top() != TERM_FINAL");
  ASSERTMSG(buffer->back() != CONCAT_CODED, "*m_buffer->Top() != CONCAT_CODED");
  ASSERTMSG(buffer->back() != CONCAT_LITERAL, "*m_buffer->Top() != CONCAT_LITERAL");
  buffer->push_back(TERM_FINAL);
}

void WriteParams(TextWords* buffer, const unsigned_ptr* params) {
  for (; *params; params += 2) {
    u32 kind = u32(params[0]);
    buffer->push_back(char16_t(WORD_VALUE_BASE + kind));
    const char16_t* string = reinterpret_cast<const char16_t*>(params[1]);
    if (kind >= TEXT_PARAM_STR1 && kind < TEXT_PARAM_CODED1) {
      ASSERT(string);
      for (; *string; ++string) {
        if (*string == u'[' || *string == u'\\' || *string == u']')
          buffer->push_back(u'\\');
        buffer->push_back(*string);
      }
      buffer->push_back(TERM_INTERMEDIATE);
    } else if (kind >= TEXT_PARAM_CODED1 && kind < TEXT_PARAM_ID1) {
      ASSERT(string);
      for (; *string != TERM_FINAL; ++string)
        buffer->push_back(*string);
      buffer->push_back(TERM_INTERMEDIATE);
    } else {
      ITextWriteNumber(buffer, u32(params[1]));
    }
  }
}

// Copies one number (its words while WORD_BIT_MORE is set, and the last).
const char16_t* CopyNumber(TextWords* buffer, const char16_t* coded) {
  for (;;) {
    char16_t value = *coded++;
    ASSERT((value & ~WORD_BIT_MORE) >= WORD_VALUE_BASE);
    buffer->push_back(value);
    if (!(value & WORD_BIT_MORE))
      return coded;
  }
}

}  // namespace

namespace {

// What a character of an outside text becomes in a literal: itself, a space
// for a tab, or nothing (0) for the other controls below 32 but the line
// feed. Words below STRING_CHAR_FIRST would break the coded text; the others
// would make the decoder deliver the whole text empty.
char16_t IOutsideLiteralChar(char16_t c) {
  if (c >= u' ' || c == u'\n')
    return c;
  return c == u'\t' ? u' ' : 0;
}

}  // namespace

std::u16string TextLiteral(const char16_t* text, size_t srcChars) {
  std::u16string out;
  for (size_t i = 0; text && i < srcChars && text[i]; ++i)
    if (const char16_t c = IOutsideLiteralChar(text[i]))
      out.push_back(c);
  return out;
}

size_t TextLiteralCopy(char16_t* dst, size_t dstChars, const char16_t* src, size_t srcChars) {
  ASSERT(dst && dstChars);
  size_t out = 0;
  for (size_t i = 0; src && i < srcChars && src[i] && out + 1 < dstChars; ++i)
    if (const char16_t c = IOutsideLiteralChar(src[i]))
      dst[out++] = c;
  dst[out] = 0;
  return out;
}

void ITextWriteNumber(TextWords* buffer, u32 value) {
  if (value < WORD_DIGIT_RADIX) {
    buffer->push_back(char16_t(value + WORD_VALUE_BASE));
    return;
  }
  u64 power = WORD_DIGIT_RADIX;
  while (value / power >= WORD_DIGIT_RADIX)
    power *= WORD_DIGIT_RADIX;
  for (; power >= WORD_DIGIT_RADIX; power /= WORD_DIGIT_RADIX)
    buffer->push_back(
        char16_t(WORD_BIT_MORE + WORD_VALUE_BASE + (value / power) % WORD_DIGIT_RADIX));
  buffer->push_back(char16_t(value % WORD_DIGIT_RADIX + WORD_VALUE_BASE));
}

void ITextEncodeId(TextContext* context, TextWords* buffer, u32 stringId,
                   const unsigned_ptr* params) {
  Open(buffer);
  if (context->encrypted && stringId < context->strCount &&
      (context->encrypted[stringId / 32] >> (stringId % 32) & 1)) {
    LogPrintfAnsi(2, "Text: Encoding encrypted string (%u). Check this string's security field.",
                  stringId);
    stringId = 0;
  }
  ITextWriteNumber(buffer, stringId);
  WriteParams(buffer, params);
  Close(buffer);
}

void ITextEncodeCoded(TextWords* buffer, const char16_t* coded) {
  Open(buffer);
  for (; *coded != TERM_FINAL; ++coded)
    buffer->push_back(*coded);
  Close(buffer);
}

void ITextEncodeCodedParams(TextWords* buffer, const char16_t* coded, const unsigned_ptr* params) {
  Open(buffer);
  ASSERT(coded);
  coded = CopyNumber(buffer, coded);
  if (*coded & WORD_BIT_MORE)
    CopyNumber(buffer, coded);
  WriteParams(buffer, params);
  Close(buffer);
}
