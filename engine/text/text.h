// The text engine. Interface texts are coded strings: u16 words that name
// texts of the per-language string files by number and carry parameters. The
// engine builds coded strings, checks them and decodes them asynchronously
// into plain UTF-16 text of the current language. All state is per thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

#include "base/rtl/types.h"

// Words of coded text.
constexpr char16_t TERM_FINAL = 0;
constexpr char16_t TERM_INTERMEDIATE = 1;
constexpr char16_t CONCAT_CODED = 2;
constexpr char16_t CONCAT_LITERAL = 3;
constexpr char16_t STRING_CHAR_FIRST = 10;
constexpr char16_t WORD_VALUE_BASE = 0x100;
constexpr char16_t WORD_BIT_MORE = 0x8000;
constexpr u32 WORD_DIGIT_RADIX = 0x7F00;  // digits 0 to 32511 per value word

// Parameter kinds: 1-6 numbers (%num1%..%num6%), 7-9 literal texts and 10-12
// nested coded strings (%str1%..%str3%), 13-15 numbers resolved before decoding.
constexpr u32 TEXT_PARAM_NUM1 = 1;
constexpr u32 TEXT_PARAM_STR1 = 7;
constexpr u32 TEXT_PARAM_CODED1 = 10;
constexpr u32 TEXT_PARAM_ID1 = 13;
constexpr u32 TEXT_PARAM_LAST = 15;

// Text languages.
constexpr u32 LANGUAGES = 18;
constexpr u32 TEXT_LANG_ENGLISH = 0;
constexpr u32 TEXT_LANG_KOREAN = 1;
constexpr u32 TEXT_LANG_FRENCH = 2;
constexpr u32 TEXT_LANG_GERMAN = 3;
constexpr u32 TEXT_LANG_ITALIAN = 4;
constexpr u32 TEXT_LANG_SPANISH = 5;
constexpr u32 TEXT_LANG_ANY = 18;  // fix-up entries that apply to every language

// Coded strings nest at most this deep (a string inside a parameter of a
// string is depth 2); deeper text from outside is rejected as invalid.
constexpr u32 TEXT_MAX_DEPTH = 16;

// Receives a decoded text; the text is valid only during the call.
using TextResultFunc = void (*)(unsigned_ptr param, const char16_t* text);
// Asks for a missing string file by its archive file id.
using TextDownloadFunc = void (*)(u32 fileId);
// Turns a number parameter into a coded string, or null when unknown.
using TextLookupFunc = const char16_t* (*)(u32 value);

// A growable word buffer that holds one coded string ending with TERM_FINAL,
// or nothing.
struct TextBuffer {
  std::vector<char16_t> words;
  const char16_t* Ptr() const { return words.data(); }
  const char16_t* Term() const { return words.data() + words.size(); }
};

struct TextDecodeRequest;

// One parameter value: a number, or a pointer to a text (kinds 7 to 12).
namespace ITextArgs {
inline unsigned_ptr Arg(const char16_t* text) {
  return reinterpret_cast<unsigned_ptr>(text);
}
inline unsigned_ptr Arg(char16_t* text) {
  return reinterpret_cast<unsigned_ptr>(text);
}
template <class T>
inline unsigned_ptr Arg(T value) {
  static_assert(std::is_integral_v<T> || std::is_enum_v<T>, "a number or a text");
  return unsigned_ptr(value);
}
}  // namespace ITextArgs

// Parameter lists are pairs (kind, value) ended by a kind of 0.
const char16_t* TextEncodeList(u32 stringId, const unsigned_ptr* params);
const char16_t* TextEncodeToBufferList(TextBuffer* buffer, u32 stringId,
                                       const unsigned_ptr* params);
const char16_t* TextAppendToBufferList(TextBuffer* buffer, u32 stringId,
                                       const unsigned_ptr* params);
const char16_t* TextEncodeCodedList(const char16_t* coded, const unsigned_ptr* params);
const char16_t* TextAppendList(const char16_t* existing, u32 stringId, const unsigned_ptr* params);

inline const char16_t* TextEncode(u32 stringId) {
  const unsigned_ptr none = 0;
  return TextEncodeList(stringId, &none);
}
template <class... Args>
const char16_t* TextEncodeParams(u32 stringId, Args... args) {
  const unsigned_ptr params[] = {ITextArgs::Arg(args)..., 0};
  return TextEncodeList(stringId, params);
}
inline const char16_t* TextEncodeToBuffer(TextBuffer* buffer, u32 stringId) {
  const unsigned_ptr none = 0;
  return TextEncodeToBufferList(buffer, stringId, &none);
}
template <class... Args>
const char16_t* TextEncodeToBufferParams(TextBuffer* buffer, u32 stringId, Args... args) {
  const unsigned_ptr params[] = {ITextArgs::Arg(args)..., 0};
  return TextEncodeToBufferList(buffer, stringId, params);
}
inline const char16_t* TextAppendToBuffer(TextBuffer* buffer, u32 stringId) {
  const unsigned_ptr none = 0;
  return TextAppendToBufferList(buffer, stringId, &none);
}
template <class... Args>
const char16_t* TextAppendToBufferParams(TextBuffer* buffer, u32 stringId, Args... args) {
  const unsigned_ptr params[] = {ITextArgs::Arg(args)..., 0};
  return TextAppendToBufferList(buffer, stringId, params);
}
template <class... Args>
const char16_t* TextEncodeCodedParams(const char16_t* coded, Args... args) {
  const unsigned_ptr params[] = {ITextArgs::Arg(args)..., 0};
  return TextEncodeCodedList(coded, params);
}
inline const char16_t* TextAppend(const char16_t* existing, u32 stringId) {
  const unsigned_ptr none = 0;
  return TextAppendList(existing, stringId, &none);
}
template <class... Args>
const char16_t* TextAppendParams(const char16_t* existing, u32 stringId, Args... args) {
  const unsigned_ptr params[] = {ITextArgs::Arg(args)..., 0};
  return TextAppendList(existing, stringId, params);
}
const char16_t* TextConcatCoded(TextBuffer* buffer, const char16_t* coded);
const char16_t* TextAppendCoded(const char16_t* existing, const char16_t* coded);
// Replaces number parameters of kinds lo..hi with what lookup gives for them.
const char16_t* TextResolveParams(const char16_t* coded, u32 lo, u32 hi, TextLookupFunc lookup);

// Texts from outside (a server, a file, what the player typed) may hold
// any character, but a literal parameter (kinds 7 to 9) may not: a word
// below STRING_CHAR_FIRST would end or split the coded string, and the
// builders assert on it; any other control character but the line feed
// makes the decoder deliver the whole text empty. Every such text goes
// through one of these before it becomes a literal parameter: a tab becomes
// a space, the other controls below 32 but the line feed are left out,
// everything else is kept. The source ends at its first zero or after
// srcChars characters; null is empty.
std::u16string TextLiteral(const char16_t* text, size_t srcChars = SIZE_MAX);
// The same into an array of dstChars (at least 1), always ended with a zero
// and cut to fit; returns the characters written.
size_t TextLiteralCopy(char16_t* dst, size_t dstChars, const char16_t* src,
                       size_t srcChars = SIZE_MAX);

// Decoding. A coded string that fails validation (it came from outside) is
// logged and delivered as the empty text; so is one that names a string id
// beyond the language's files.
TextDecodeRequest* TextDecode(const char16_t* coded, TextResultFunc resultFunc, unsigned_ptr param);
// The same in the language given, whatever the current one; a language
// without string files delivers the empty text.
TextDecodeRequest* TextDecodeInLanguage(const char16_t* coded, u32 language,
                                        TextResultFunc resultFunc, unsigned_ptr param);
void TextCancelDecode(TextResultFunc resultFunc, unsigned_ptr param);
bool TextValidateCoded(const char16_t* coded);
void TextUpdate(u32 elapsedMs);
void TextFreeScratchBuffers();

// Set-up.
void TextSetDownloadFunc(TextDownloadFunc func, u32 stringsPerFile);
// The names are file id names or paths; they must outlive the context.
void TextSetLanguageFiles(u32 language, u32 count, const char16_t* const* names);
void TextSetEncryptedIds(u32 count, const u32* bits);
u32 TextGetLanguage();
void TextSetLanguage(u32 language);
void TextSetAlternate(u32 flag);

// Tests and tools: counts of the calling thread's pooled objects.
u32 TextGetSpareBufferCount();
u32 TextGetCachedStringCount();
