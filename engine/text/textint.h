// Internal state of the text engine: the per-thread context, the string
// cache, decode requests, and the walks over coded text.
#pragma once

#include <list>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/rtl/file.h"
#include "engine/text/text.h"

using TextWords = std::vector<char16_t>;

// A string record: 6-byte header {u16 bytes, u16 base, u8 bits, u8 reserved}
// and the packed characters.
constexpr u32 TEXT_RECORD_HEADER = 6;

struct TextDecodeRequest {
  TextResultFunc resultFunc = nullptr;
  unsigned_ptr param = 0;
  u32 current = 0;
  TextWords buffer[2];
  u32 language = 0;
  u32 pendingCount = 0;
  u32 alternate = 0;
  bool active = false;
  bool failed = false;  // finishes with the empty text
  bool inCallback = false;
  std::u16string text;  // the finished text, wiped after the result function
};

struct TextFileSlot {
  bool requested = false;
  bool pending = false;
  u32 elapsed = 0;
  const char16_t* name = nullptr;
  HFile file = nullptr;
  u32 language = 0;
  u32 firstId = 0;
  u32 endId = 0;
};

struct TextCacheEntry {
  u32 id = 0;
  u32 language = 0;
  std::vector<TextDecodeRequest*> pending;
  std::vector<u8> data;  // the record; empty while it has not arrived
  u32 lastUsed = 0;
  bool ready = false;
  bool delivering = false;
  std::list<TextCacheEntry*>::iterator lru;
};

struct TextCache {
  TextDownloadFunc downloadFunc = nullptr;
  std::list<TextCacheEntry*> ready;
  std::map<u64, TextCacheEntry*> entries;  // key: language << 32 | id
  std::list<TextCacheEntry*> lru;          // oldest first
  std::vector<TextFileSlot> files[LANGUAGES];
  std::list<TextFileSlot*> pendingFiles;
  u32 stringsPerFile = 0;
  u32 clock = 0;
};

struct TextContext {
  std::list<TextBuffer*> scratch;
  std::list<TextBuffer*> spare;
  TextCache cache;
  std::vector<u8> recordBytes;
  std::vector<u32> decodeIds;
  std::u16string decoded;
  std::list<TextDecodeRequest*> active;
  std::list<TextDecodeRequest*> freeRequests;
  std::unordered_multimap<unsigned_ptr, TextDecodeRequest*> table;
  u32 alternate = 0;
  u32 language = 0;
  u32 strCount = 0;
  const u32* encrypted = nullptr;
  // The coded text being walked and the string being substituted, for the
  // diagnostic dump before an assertion.
  const char16_t* parserDebugDataStart = nullptr;
  const char16_t* parserDebugDataTerm = nullptr;
  u32 substituteId = 0;
  const char16_t* substituteText = nullptr;
};

TextContext* ITextContext();

// Encoder (textencode.cpp).
void ITextEncodeId(TextContext* context, TextWords* buffer, u32 stringId,
                   const unsigned_ptr* params);
void ITextEncodeCoded(TextWords* buffer, const char16_t* coded);
void ITextEncodeCodedParams(TextWords* buffer, const char16_t* coded, const unsigned_ptr* params);
void ITextWriteNumber(TextWords* buffer, u32 value);

// Parser (textparser.cpp). Validate returns the position after the
// terminator, or null at the first fault when not strict.
const char16_t* ITextValidate(const char16_t* begin, const char16_t* term, bool strict);
void ITextCollectIds(const char16_t* begin, const char16_t* term, std::vector<u32>* ids);
u64 ITextFindKey(const char16_t* begin, const char16_t* term, u32 stringId);
void ITextSubstitute(const char16_t* begin, const char16_t* term, u32 stringId,
                     const char16_t* chars, TextWords* dest, std::vector<u32>* ids);
void ITextResolve(const char16_t* begin, const char16_t* term, u32 lo, u32 hi,
                  TextLookupFunc lookup, TextWords* dest);
// Every string id of a valid coded text, nested ones included.
void ITextAllIds(const char16_t* begin, const char16_t* term, std::vector<u32>* ids);
void ITextDumpWords(const char* title, const char16_t* begin, const char16_t* term);

// RC4 over a record body with key material from the 64-bit key.
void ITextCipher(u64 key, const u8* input, u32 bytes, std::vector<u8>* output);
// Records (textdecode.cpp): the characters of a record, ending at its first 0.
void TextDecodeStringRecord(TextContext* context, const u8* record, u32 bytes, u64 key,
                            std::u16string* chars);
// Request steps.
void ITextRequestOnString(TextContext* context, TextDecodeRequest* request, u32 stringId,
                          const std::vector<u8>& record);
void ITextRequestRelease(TextContext* context, TextDecodeRequest* request);
// Delivers the finished text and recycles the request.
void ITextRequestFinish(TextContext* context, TextDecodeRequest* request, const char16_t* text);

// Cache (textcache.cpp). Request returns false for an id beyond the language's files.
bool ITextCacheRequest(TextContext* context, u32 language, u32 stringId,
                       TextDecodeRequest* request);
void ITextCacheUpdate(TextContext* context, u32 elapsedMs);
void ITextCacheDestroy(TextCache* cache);

// Fix-ups (textfixup.cpp).
void TextFixupApply(std::u16string* dest, const char16_t* source, u32 language, u32 alternate);
