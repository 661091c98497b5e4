// The string cache: string records by (language, id), read from the
// per-language string files when requests need them.
#include "base/os/errdump/ederror.h"
#include "base/rtl/log.h"
#include "engine/text/textint.h"

namespace {

constexpr u32 EXPIRE_MS = 60000;
constexpr u32 EXPIRE_MAX_PER_UPDATE = 128;

u64 EntryKey(u32 language, u32 id) {
  return u64(language) << 32 | id;
}

TextCacheEntry* Find(TextCache* cache, u32 language, u32 id) {
  auto it = cache->entries.find(EntryKey(language, id));
  return it == cache->entries.end() ? nullptr : it->second;
}

TextCacheEntry* Create(TextCache* cache, u32 language, u32 id) {
  TextCacheEntry* entry = new TextCacheEntry();
  entry->id = id;
  entry->language = language;
  entry->lru = cache->lru.insert(cache->lru.end(), entry);
  cache->entries.emplace(EntryKey(language, id), entry);
  return entry;
}

void Touch(TextCache* cache, TextCacheEntry* entry) {
  entry->lastUsed = cache->clock;
  cache->lru.splice(cache->lru.end(), cache->lru, entry->lru);
}

void LinkReady(TextCache* cache, TextCacheEntry* entry) {
  if (entry->ready)
    cache->ready.remove(entry);
  cache->ready.push_back(entry);
  entry->ready = true;
}

void Remove(TextCache* cache, TextCacheEntry* entry) {
  if (entry->ready)
    cache->ready.remove(entry);
  cache->lru.erase(entry->lru);
  cache->entries.erase(EntryKey(entry->language, entry->id));
  delete entry;
}

void Store(TextCache* cache, u32 language, u32 id, const u8* record, u32 bytes) {
  TextCacheEntry* entry = Find(cache, language, id);
  if (!entry) {
    if (bytes <= TEXT_RECORD_HEADER)
      return;
    entry = Create(cache, language, id);
  }
  Touch(cache, entry);
  if (entry->data.empty())
    entry->data.assign(record, record + bytes);
}

void Deliver(TextContext* context, TextCacheEntry* entry) {
  TextCache* cache = &context->cache;
  entry->delivering = true;
  while (!entry->pending.empty()) {
    TextDecodeRequest* request = entry->pending.back();
    entry->pending.pop_back();
    // The step may request strings; the record it reads must stay put.
    std::vector<u8> record = entry->data;
    ITextRequestOnString(context, request, entry->id, record);
  }
  entry->pending.clear();
  entry->pending.shrink_to_fit();
  entry->delivering = false;
  if (entry->ready) {
    cache->ready.remove(entry);
    entry->ready = false;
  }
}

// Reads a string file that has arrived; false when its data is invalid.
bool ReadFile(TextCache* cache, TextFileSlot* slot) {
  u32 bytes = 0;
  const u8* data = static_cast<const u8*>(FileLockData(slot->file, &bytes));
  bool valid = true;
  u32 at = 0;
  for (u32 id = slot->firstId; id < slot->endId; ++id) {
    u32 recordBytes = 0;
    u32 bits = 0;
    if (data && at + TEXT_RECORD_HEADER <= bytes) {
      recordBytes = u32(data[at] | data[at + 1] << 8);
      bits = data[at + 4];
    }
    if (recordBytes < TEXT_RECORD_HEADER || recordBytes > bytes - at || bits < 1 || bits > 16) {
      LogPrintfAnsi(2, "Invalid text string file data at language %u string %u", slot->language,
                    id);
      valid = false;
      break;
    }
    Store(cache, slot->language, id, data + at, recordBytes);
    at += recordBytes;
  }
  FileUnlockData(slot->file, data);
  return valid;
}

void Poll(TextContext* context, TextFileSlot* slot, u32 elapsed) {
  TextCache* cache = &context->cache;
  u32 before = slot->elapsed;
  slot->elapsed = before + elapsed;
  bool due = before > 256 ? before / 128 != slot->elapsed / 128
                          : before == 0 || before / 32 != slot->elapsed / 32;
  if (!due)
    return;
  u32 fileId = ExtractArchiveFileId(slot->name);
  if (fileId && !slot->requested) {
    slot->requested = true;
    ASSERTMSG(cache->downloadFunc, "m_downloadFunc");
    cache->downloadFunc(fileId);
  }
  if (!slot->file && !(slot->file = FileOpen(slot->name, FILE_OPEN_READ, nullptr)))
    return;
  // A string file that is on this machine is read now, waiting for the
  // read: its strings reach the texts that asked for them at once (as
  // those of a cached file do), before the frame lays out, however busy
  // the disk or the machine is. Texts arriving frames later would leave
  // windows laid out for the empty text, and a replay would draw what the
  // disk's timing says rather than what the recorded frames do.
  bool valid = ReadFile(cache, slot);
  HandleClose(slot->file);
  slot->file = nullptr;
  slot->elapsed = 0;
  slot->pending = false;
  cache->pendingFiles.remove(slot);
  if (!valid)
    return;
  auto it = cache->entries.lower_bound(EntryKey(slot->language, slot->firstId));
  std::vector<TextCacheEntry*> arrived;
  for (; it != cache->entries.end() && it->first < EntryKey(slot->language, slot->endId); ++it)
    arrived.push_back(it->second);
  for (TextCacheEntry* entry : arrived)
    Deliver(context, entry);
}

}  // namespace

bool ITextCacheRequest(TextContext* context, u32 language, u32 stringId,
                       TextDecodeRequest* request) {
  TextCache* cache = &context->cache;
  ASSERTMSG(language < LANGUAGES, "language < arrsize(m_fileArray)");
  ASSERTMSG(u64(stringId) < u64(cache->stringsPerFile) * cache->files[language].size(),
            "index < m_stringsPerFile * m_fileArray[language].Count()");
  TextCacheEntry* entry = Find(cache, language, stringId);
  if (!entry)
    entry = Create(cache, language, stringId);
  Touch(cache, entry);
  entry->pending.push_back(request);
  if (!entry->data.empty()) {
    LinkReady(cache, entry);
  } else {
    TextFileSlot* slot = &cache->files[language][stringId / cache->stringsPerFile];
    if (slot->pending)
      cache->pendingFiles.remove(slot);
    cache->pendingFiles.push_back(slot);
    slot->pending = true;
  }
  return true;
}

void ITextCacheUpdate(TextContext* context, u32 elapsedMs) {
  TextCache* cache = &context->cache;
  cache->clock += elapsedMs;
  for (u32 removed = 0; removed < EXPIRE_MAX_PER_UPDATE && !cache->lru.empty(); ++removed) {
    TextCacheEntry* entry = cache->lru.front();
    if (entry->data.empty() || !entry->pending.empty() || entry->delivering ||
        cache->clock - entry->lastUsed <= EXPIRE_MS)
      break;
    Remove(cache, entry);
  }
  std::vector<TextFileSlot*> slots(cache->pendingFiles.begin(), cache->pendingFiles.end());
  for (TextFileSlot* slot : slots)
    if (slot->pending)
      Poll(context, slot, elapsedMs);
  while (!cache->ready.empty())
    Deliver(context, cache->ready.front());
}

void ITextCacheDestroy(TextCache* cache) {
  for (auto& [key, entry] : cache->entries)
    delete entry;
  cache->entries.clear();
  cache->lru.clear();
  cache->ready.clear();
  for (auto& files : cache->files)
    for (TextFileSlot& slot : files)
      HandleCloseSafe(slot.file);
}

u32 TextGetCachedStringCount() {
  return u32(ITextContext()->cache.entries.size());
}
