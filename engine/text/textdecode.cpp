// String records and the steps of a decode request.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "base/crypt/crypt.h"
#include "base/os/errdump/ederror.h"
#include "base/rtl/log.h"
#include "engine/text/textint.h"

namespace {

// Characters of the indices 1 to 31 of packed records.
const char16_t FIXED_CHARS[33] =
    u"\0"
    u"0123456strnum()[]<>%#/:-'\" ,.!\n";

void CheckStrict(const TextWords& words) {
  const char16_t* term = words.data() + words.size();
  ASSERTMSG(ITextValidate(words.data(), term, true) == term, "coded text reaches its end");
}

void RequestCollected(TextContext* context, TextDecodeRequest* request) {
  std::vector<u32> ids;
  ids.swap(context->decodeIds);
  for (u32 id : ids) {
    ++request->pendingCount;
    ITextCacheRequest(context, request->language, id, request);
  }
}

// Logs a rejected final text, eight words to a line.
void LogInvalid(const std::u16string& text) {
  LogPrintfAnsi(2, "Invalid string:");
  char line[80];
  unsigned used = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    used += std::snprintf(line + used, sizeof(line) - used, "%04x ", unsigned(text[i]));
    if (i % 8 == 7 || i + 1 == text.size()) {
      LogPrintfAnsi(2, "%s", line);
      used = 0;
    }
  }
}

}  // namespace

void ITextCipher(u64 key, const u8* input, u32 bytes, std::vector<u8>* output) {
  u8 keyBytes[8];
  for (u32 i = 0; i < 8; ++i)
    keyBytes[i] = u8(key >> (8 * i));
  TArray<u8> material;
  CryptMakeKeyBytes(CRYPT_RC4, 0, sizeof(keyBytes), keyBytes, &material);
  HCryptKey cipher = CryptKeyCreate(CRYPT_RC4, material.Count(), material.Ptr());
  TArray<u8> result;
  if (bytes)
    CryptProcess(cipher, &result, bytes, input);
  HandleClose(cipher);
  output->assign(result.Ptr(), result.Ptr() + result.Count());
}

void TextDecodeStringRecord(TextContext* context, const u8* record, u32 bytes, u64 key,
                            std::u16string* chars) {
  ASSERTMSG(bytes >= TEXT_RECORD_HEADER, "data->bytes >= sizeof(StringHeader)");
  u32 n = bytes - TEXT_RECORD_HEADER;
  const u16 base = u16(record[2] | record[3] << 8);
  const u32 bits = record[4];
  ASSERT(bits >= 1 && bits <= 16);
  std::vector<u8>& body = context->recordBytes;
  if (key)
    ITextCipher(key, record + TEXT_RECORD_HEADER, n, &body);
  else
    body.assign(record + TEXT_RECORD_HEADER, record + bytes);
  chars->clear();
  if (base == 0 && bits == 16 && n % 2 == 0) {
    for (u32 i = 0; i < n; i += 2) {
      char16_t c = char16_t(body[i] | body[i + 1] << 8);
      if (!c)
        return;
      chars->push_back(c);
    }
    return;
  }
  u32 count = (8 * n) / bits + 1;
  u64 held = 0;
  u32 heldBits = 0;
  u32 next = 0;
  for (u32 i = 0; i < count; ++i) {
    while (heldBits <= 24) {
      held |= u64(next < n ? body[next] : 0) << heldBits;
      ++next;
      heldBits += 8;
    }
    u32 index = u32(held & ((1u << bits) - 1));
    held >>= bits;
    heldBits -= bits;
    if (!index)
      return;
    chars->push_back(index < 32 ? FIXED_CHARS[index] : char16_t(base + index - 32));
  }
}

void ITextRequestOnString(TextContext* context, TextDecodeRequest* request, u32 stringId,
                          const std::vector<u8>& record) {
  const TextWords& source = request->buffer[request->current];
  request->current ^= 1;
  TextWords& dest = request->buffer[request->current];
  dest.clear();
  CheckStrict(source);
  const char16_t* term = source.data() + source.size();
  u64 key = ITextFindKey(source.data(), term, stringId);
  std::u16string chars;
  TextDecodeStringRecord(context, record.data(), u32(record.size()), key, &chars);
  ASSERTMSG(context->decodeIds.empty(), "!context->decodeIdArray.Count()");
  ITextSubstitute(source.data(), term, stringId, chars.c_str(), &dest, &context->decodeIds);
  CheckStrict(dest);
  RequestCollected(context, request);
  ITextRequestRelease(context, request);
}

void ITextRequestRelease(TextContext* context, TextDecodeRequest* request) {
  ASSERTMSG(request->pendingCount, "m_pendingCount");
  if (--request->pendingCount)
    return;
  const TextWords& source = request->buffer[request->current];
  request->current ^= 1;
  request->buffer[request->current].clear();
  std::u16string& text = request->text;
  text.clear();
  if (!request->failed)
    TextFixupApply(&text, source.data(), request->language, request->alternate);
  if (std::any_of(text.begin(), text.end(), [](char16_t c) { return c < 32 && c != 10; })) {
    LogInvalid(text);
    text.clear();
  }
  ITextRequestFinish(context, request, text.c_str());
  // The text lives only for the call: nothing may read it afterwards.
  std::fill(text.begin(), text.end(), char16_t(0));
  text.clear();
}
