// The text engine's per-thread context, scratch buffers, builders and decode
// requests.
#include <algorithm>

#include "base/os/errdump/ederror.h"
#include "base/rtl/log.h"
#include "base/rtl/propctx.h"
#include "base/rtl/str.h"
#include "engine/text/textint.h"

namespace {

constexpr u32 SPARE_BUFFERS_KEPT = 16;

void* CreateContext() {
  return new TextContext();
}

void DestroyContext(void* state) {
  TextContext* context = static_cast<TextContext*>(state);
  ITextCacheDestroy(&context->cache);
  for (TextBuffer* buffer : context->scratch)
    delete buffer;
  for (TextBuffer* buffer : context->spare)
    delete buffer;
  for (TextDecodeRequest* request : context->active)
    delete request;
  for (TextDecodeRequest* request : context->freeRequests)
    delete request;
  delete context;
}

const bool s_registered = [] {
  PropRegisterCreateProc(PROP_SLOT_TEXT, CreateContext);
  PropRegisterDestroyProc(PROP_SLOT_TEXT, DestroyContext);
  return true;
}();

TextBuffer* TakeScratch(TextContext* context) {
  TextBuffer* buffer;
  if (context->spare.empty()) {
    buffer = new TextBuffer();
  } else {
    buffer = context->spare.front();
    context->spare.pop_front();
  }
  context->scratch.push_back(buffer);
  buffer->words.clear();
  return buffer;
}

const char16_t* Checked(TextWords* words) {
  const char16_t* term = words->data() + words->size();
  ASSERTMSG(ITextValidate(words->data(), term, true) == term, "coded text reaches its end");
  return words->data();
}

bool ValidateCoded(const char16_t* coded) {
  if ((coded[0] & ~WORD_BIT_MORE) < WORD_VALUE_BASE)
    return false;
  const char16_t* term = coded + StrLen(coded) + 1;
  return ITextValidate(coded, term, false) == term;
}

unsigned_ptr RequestHash(TextResultFunc func, unsigned_ptr param) {
  return reinterpret_cast<unsigned_ptr>(func) ^ param;
}

void Unregister(TextContext* context, TextDecodeRequest* request) {
  auto range = context->table.equal_range(RequestHash(request->resultFunc, request->param));
  for (auto it = range.first; it != range.second; ++it) {
    if (it->second == request) {
      context->table.erase(it);
      return;
    }
  }
}

void MoveToFree(TextContext* context, TextDecodeRequest* request) {
  if (!request->active)
    return;
  context->active.remove(request);
  request->active = false;
  context->freeRequests.push_back(request);
}

// Whether every string the text names lies within the language's files.
bool IdsInFiles(TextContext* context, const TextWords& words, u32 language) {
  const TextCache& cache = context->cache;
  u64 end = language < LANGUAGES ? u64(cache.stringsPerFile) * cache.files[language].size() : 0;
  std::vector<u32> ids;
  ITextAllIds(words.data(), words.data() + words.size(), &ids);
  for (u32 id : ids) {
    if (id >= end) {
      LogPrintfAnsi(2, "Text: string %u is not in the files of language %u", id, language);
      return false;
    }
  }
  return true;
}

}  // namespace

TextContext* ITextContext() {
  auto* context = static_cast<TextContext*>(PropGetSlot(PROP_SLOT_TEXT));
  ASSERTMSG(context, "Text functions need a property context: the calling thread has none");
  return context;
}

// Builders.
const char16_t* TextEncodeList(u32 stringId, const unsigned_ptr* params) {
  TextContext* context = ITextContext();
  TextBuffer* buffer = TakeScratch(context);
  ITextEncodeId(context, &buffer->words, stringId, params);
  return Checked(&buffer->words);
}

const char16_t* TextEncodeToBufferList(TextBuffer* buffer, u32 stringId,
                                       const unsigned_ptr* params) {
  buffer->words.clear();
  ITextEncodeId(ITextContext(), &buffer->words, stringId, params);
  return Checked(&buffer->words);
}

const char16_t* TextAppendToBufferList(TextBuffer* buffer, u32 stringId,
                                       const unsigned_ptr* params) {
  ITextEncodeId(ITextContext(), &buffer->words, stringId, params);
  return Checked(&buffer->words);
}

const char16_t* TextConcatCoded(TextBuffer* buffer, const char16_t* coded) {
  ASSERT(coded && *coded);
  ITextEncodeCoded(&buffer->words, coded);
  return Checked(&buffer->words);
}

const char16_t* TextEncodeCodedList(const char16_t* coded, const unsigned_ptr* params) {
  TextBuffer* buffer = TakeScratch(ITextContext());
  ITextEncodeCodedParams(&buffer->words, coded, params);
  return Checked(&buffer->words);
}

const char16_t* TextAppendList(const char16_t* existing, u32 stringId, const unsigned_ptr* params) {
  TextContext* context = ITextContext();
  TextBuffer* buffer = TakeScratch(context);
  ASSERT(existing);
  if (*existing)
    ITextEncodeCoded(&buffer->words, existing);
  ITextEncodeId(context, &buffer->words, stringId, params);
  return Checked(&buffer->words);
}

const char16_t* TextAppendCoded(const char16_t* existing, const char16_t* coded) {
  TextBuffer* buffer = TakeScratch(ITextContext());
  ASSERT(existing && coded && *coded);
  if (*existing)
    ITextEncodeCoded(&buffer->words, existing);
  ITextEncodeCoded(&buffer->words, coded);
  return Checked(&buffer->words);
}

const char16_t* TextResolveParams(const char16_t* coded, u32 lo, u32 hi, TextLookupFunc lookup) {
  TextBuffer* buffer = TakeScratch(ITextContext());
  TextWords* words = &buffer->words;
  if (coded && ValidateCoded(coded))
    ITextResolve(coded, coded + StrLen(coded) + 1, lo, hi, lookup, words);
  const char16_t* term = words->data() + words->size();
  if (words->empty() || ITextValidate(words->data(), term, false) != term)
    *words = {WORD_VALUE_BASE, TERM_FINAL};
  return words->data();
}

bool TextValidateCoded(const char16_t* coded) {
  return coded && ValidateCoded(coded);
}

void TextFreeScratchBuffers() {
  TextContext* context = ITextContext();
  context->spare.splice(context->spare.end(), context->scratch);
  while (context->spare.size() > SPARE_BUFFERS_KEPT) {
    delete context->spare.front();
    context->spare.pop_front();
  }
}

u32 TextGetSpareBufferCount() {
  return u32(ITextContext()->spare.size());
}

// Decoding.
TextDecodeRequest* TextDecode(const char16_t* coded, TextResultFunc resultFunc,
                              unsigned_ptr param) {
  return TextDecodeInLanguage(coded, ITextContext()->language, resultFunc, param);
}

TextDecodeRequest* TextDecodeInLanguage(const char16_t* coded, u32 language,
                                        TextResultFunc resultFunc, unsigned_ptr param) {
  ASSERTMSG(coded, "codedString");
  ASSERTMSG(resultFunc, "resultFunc");
  TextContext* context = ITextContext();
  TextDecodeRequest* request;
  if (context->freeRequests.empty()) {
    request = new TextDecodeRequest();
  } else {
    request = context->freeRequests.front();
    context->freeRequests.pop_front();
  }
  context->active.push_back(request);
  request->active = true;
  request->resultFunc = resultFunc;
  request->param = param;
  context->table.emplace(RequestHash(resultFunc, param), request);

  ASSERTMSG(!request->pendingCount, "!m_pendingCount");
  request->current = 0;
  request->buffer[0].assign(coded, coded + StrLen(coded) + 1);
  request->buffer[1].clear();
  request->language = language;
  request->alternate = context->alternate;
  request->failed = false;
  request->pendingCount = 1;

  // Coded text comes from servers too: a text that breaks the grammar, nests
  // too deep or names strings beyond the files is shown as the empty text.
  if (!ValidateCoded(coded)) {
    LogPrintfAnsi(2, "Text: Invalid coded text");
    ITextDumpWords("Text parser data string:", coded, coded + std::min(StrLen(coded), 64u));
    request->failed = true;
  } else if (language >= LANGUAGES ||
             !IdsInFiles(context, request->buffer[0], request->language)) {
    request->failed = true;
  }
  if (!request->failed) {
    ASSERT(context->decodeIds.empty());
    const TextWords& words = request->buffer[0];
    ITextCollectIds(words.data(), words.data() + words.size(), &context->decodeIds);
    ASSERT(!context->decodeIds.empty());
    std::vector<u32> ids;
    ids.swap(context->decodeIds);
    for (u32 id : ids) {
      ++request->pendingCount;
      ITextCacheRequest(context, request->language, id, request);
    }
    ITextCacheUpdate(context, 0);
  }
  ITextRequestRelease(context, request);
  return request;
}

void ITextRequestFinish(TextContext* context, TextDecodeRequest* request, const char16_t* text) {
  if (request->resultFunc) {
    request->inCallback = true;
    request->resultFunc(request->param, text);
    request->inCallback = false;
    Unregister(context, request);
  }
  request->resultFunc = nullptr;
  request->param = 0;
  MoveToFree(context, request);
}

void TextCancelDecode(TextResultFunc resultFunc, unsigned_ptr param) {
  TextContext* context = ITextContext();
  auto range = context->table.equal_range(RequestHash(resultFunc, param));
  std::vector<TextDecodeRequest*> cancelled;
  for (auto it = range.first; it != range.second;) {
    TextDecodeRequest* request = it->second;
    if (request->resultFunc == resultFunc && request->param == param) {
      it = context->table.erase(it);
      cancelled.push_back(request);
    } else {
      ++it;
    }
  }
  for (TextDecodeRequest* request : cancelled) {
    request->resultFunc = nullptr;
    request->param = 0;
    if (!request->pendingCount && !request->inCallback)
      MoveToFree(context, request);
  }
}

void TextUpdate(u32 elapsedMs) {
  ITextCacheUpdate(ITextContext(), elapsedMs);
}

// Set-up.
void TextSetDownloadFunc(TextDownloadFunc func, u32 stringsPerFile) {
  TextContext* context = ITextContext();
  context->cache.downloadFunc = func;
  context->cache.stringsPerFile = stringsPerFile;
}

void TextSetLanguageFiles(u32 language, u32 count, const char16_t* const* names) {
  TextCache& cache = ITextContext()->cache;
  ASSERT(language < LANGUAGES);
  ASSERTMSG(cache.files[language].empty(), "!m_fileArray[language].Count()");
  ASSERTMSG(cache.stringsPerFile, "m_stringsPerFile");
  cache.files[language].resize(count);
  for (u32 i = 0; i < count; ++i) {
    TextFileSlot& slot = cache.files[language][i];
    slot.name = names[i];
    slot.language = language;
    slot.firstId = i * cache.stringsPerFile;
    slot.endId = (i + 1) * cache.stringsPerFile;
  }
}

void TextSetEncryptedIds(u32 count, const u32* bits) {
  TextContext* context = ITextContext();
  ASSERTMSG(!context->strCount || (context->strCount == count),
            "!context->strCount || (context->strCount == count)");
  context->strCount = count;
  context->encrypted = bits;
}

u32 TextGetLanguage() {
  return ITextContext()->language;
}

void TextSetLanguage(u32 language) {
  ITextContext()->language = language;
}

void TextSetAlternate(u32 flag) {
  ITextContext()->alternate = flag;
}
