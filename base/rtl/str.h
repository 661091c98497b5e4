// The program's string library.
//
// Text is held as wide strings (UTF-16 code units, char16_t, NUL-terminated)
// almost everywhere; 8-bit strings (the names ending in Ansi) serve file
// formats, diagnostics and the C library. Wide characters compare unsigned,
// 8-bit characters signed.
//
// Every operation that writes into a caller's buffer takes the buffer size in
// characters and always leaves a terminated string (nothing is written into a
// buffer of size 0). Reading operations take a count that caps the characters
// examined; STR_NO_LIMIT means unbounded. Null pointers are not accepted.
#pragma once

#include <cstdarg>

#include "base/rtl/array.h"
#include "base/rtl/types.h"

// A count that places no limit on the characters examined.
constexpr unsigned STR_NO_LIMIT = 0xFFFFFFFFu;

// Lengths.
unsigned StrLen(const char16_t* str);
unsigned StrLenAnsi(const char* str);
// Bytes including the terminator.
unsigned StrBytes(const char16_t* str);
unsigned StrBytesAnsi(const char* str);

// Copies at most chars - 1 characters and terminates.
void StrCopy(char16_t* dest, const char16_t* source, unsigned chars);
void StrCopyAnsi(char* dest, const char* source, unsigned chars);
// As StrCopy, returning the characters copied (without the terminator).
unsigned StrCopyCount(char16_t* dest, const char16_t* source, unsigned chars);
// Appends as much of source as fits. A dest without a terminator inside
// chars is cut to chars - 1 characters.
void StrCat(char16_t* dest, const char16_t* source, unsigned chars);
void StrCatAnsi(char* dest, const char* source, unsigned chars);
// A heap copy; release it with MemFree.
char16_t* StrDup(const char16_t* str);
char* StrDupAnsi(const char* str);

// First occurrence of ch within count characters; the terminator can be found.
const char16_t* StrChr(const char16_t* str, char16_t ch, unsigned count = STR_NO_LIMIT);
char16_t* StrChr(char16_t* str, char16_t ch, unsigned count = STR_NO_LIMIT);
const char* StrChrAnsi(const char* str, char ch, unsigned count = STR_NO_LIMIT);
char* StrChrAnsi(char* str, char ch, unsigned count = STR_NO_LIMIT);
// Last occurrence; null for an empty string.
const char16_t* StrRChr(const char16_t* str, char16_t ch);
char16_t* StrRChr(char16_t* str, char16_t ch);
const char* StrRChrAnsi(const char* str, char ch);
char* StrRChrAnsi(char* str, char ch);

// -1, 0 or 1 over at most count characters, stopping after a terminator.
int StrCmp(const char16_t* a, const char16_t* b, unsigned count = STR_NO_LIMIT);
int StrCmpAnsi(const char* a, const char* b, unsigned count = STR_NO_LIMIT);
// The same with the ASCII letters A to Z folded to lower case.
int StrCmpI(const char16_t* a, const char16_t* b, unsigned count = STR_NO_LIMIT);
int StrCmpIAnsi(const char* a, const char* b, unsigned count = STR_NO_LIMIT);

// First occurrence of pattern; an empty pattern matches at the start.
const char16_t* StrStr(const char16_t* str, const char16_t* pattern);
char16_t* StrStr(char16_t* str, const char16_t* pattern);
const char* StrStrAnsi(const char* str, const char* pattern);
char* StrStrAnsi(char* str, const char* pattern);
// The same with ASCII letters folded.
const char16_t* StrStrI(const char16_t* str, const char16_t* pattern);
char16_t* StrStrI(char16_t* str, const char16_t* pattern);
const char* StrStrIAnsi(const char* str, const char* pattern);
char* StrStrIAnsi(char* str, const char* pattern);

// Folds A to Z to lower case in place, up to the terminator or at most
// chars - 1 characters.
void StrLower(char16_t* str, unsigned chars);
// StrCopy folding A to Z to lower case.
void StrCopyLower(char16_t* dest, const char16_t* source, unsigned chars);
// Lower case of A to Z, U+00C0..U+00D6 and U+00D9..U+00DD; any other
// character is returned unchanged.
char16_t StrCharLower(char16_t ch);
// The upper-case hexadecimal digit of value & 15.
char16_t StrHexDigit(unsigned value);

// The string hash of the hash tables over at most count characters, stopping
// at the terminator. The empty string hashes to 0x325D1EAE.
u32 StrHash(const char16_t* str, unsigned count = STR_NO_LIMIT);
u32 StrHashAnsi(const char* str, unsigned count = STR_NO_LIMIT);
// StrHash with a to z folded to upper case, so that it agrees with StrCmpI.
u32 StrHashI(const char16_t* str, unsigned count = STR_NO_LIMIT);

// Formatting in the C library's style, with the string conventions of this
// program: in a wide format %s and %c take wide arguments and %S and %C 8-bit
// ones; in an 8-bit format it is the other way round; h always means 8-bit
// and l or w wide. 8-bit text is UTF-8 where it meets wide text. The integer
// length l is 32 bits (as the stored formats assume); ll and I64 are 64 bits,
// z, t, j and I are pointer-sized.
//
// Returns the characters written; a result that does not fit is cut and
// terminated at chars - 1 characters, and chars - 1 is returned. chars 0
// writes nothing and returns 0.
int StrPrintf(char16_t* buffer, unsigned chars, const char16_t* format, ...);
int StrPrintfAnsi(char* buffer, unsigned chars, const char* format, ...);
int StrPrintfV(char16_t* buffer, unsigned chars, const char16_t* format, va_list args);
int StrPrintfVAnsi(char* buffer, unsigned chars, const char* format, va_list args);

// Appends formatted text to a growable text whose count includes its
// terminator (an empty text is fine).
void StrPrintfAppend(TArray<char16_t>* text, const char16_t* format, ...);
void StrPrintfAppendAnsi(TArray<char>* text, const char* format, ...);
void StrPrintfAppendVAnsi(TArray<char>* text, const char* format, va_list args);

// Number conversions in the C library's style: leading white space, an
// optional sign, a 0x or 0 prefix where the radix allows it. Values out of
// range give the largest value of the result's range (the signed form: the
// smallest for negative numbers). end, when not null, receives the first
// character not converted (text itself when nothing was converted).
s32 StrToInt(const char16_t* text, const char16_t** end, int radix);
s32 StrToIntAnsi(const char* text, const char** end, int radix);
u32 StrToUnsigned(const char16_t* text, const char16_t** end, int radix);
u32 StrToUnsignedAnsi(const char* text, const char** end, int radix);
float StrToFloatAnsi(const char* text, const char** end);

// Reads the next token at *cursor into buffer (at most chars - 1 characters;
// the rest of a longer token is skipped) and moves the cursor past it.
// Leading separators are skipped; when the separators include the double
// quote, a skipped double quote opens a quoted token that only a double quote
// ends. Returns true when the token has characters or a quote was opened.
bool StrTokenize(const char16_t** cursor, char16_t* buffer, unsigned chars,
                 const char16_t* separators);
// The same into an empty growable text (terminated when a token was found).
bool StrTokenizeArray(const char16_t** cursor, TArray<char16_t>* destArray,
                      const char16_t* separators);

// UTF-8 conversion of UTF-16 code units taken one by one (UCS-2).
// Writes at most destBytes - 1 bytes and the terminator, never part of a
// character; returns the bytes written without the terminator.
unsigned StrToUtf8(char* dest, const char16_t* source, unsigned destBytes);
// UTF-8 bytes needed for at most count characters, including the terminator.
unsigned StrUtf8Bytes(const char16_t* source, unsigned count = STR_NO_LIMIT);
// Decodes sequences of one to three bytes; malformed bytes are skipped.
// Returns the characters written without the terminator.
unsigned StrFromUtf8(char16_t* dest, const char* source, unsigned destChars);

// In a block of consecutive NUL-terminated strings ending before end:
// returns the string at *cursor and moves the cursor past its terminator, or
// returns null (cursor unchanged) when no terminator lies before end.
const char16_t* StrListNext(const char16_t** cursor, const char16_t* end);
const char* StrListNextAnsi(const char** cursor, const char* end);
