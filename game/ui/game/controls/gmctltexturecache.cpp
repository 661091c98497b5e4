#include "game/ui/game/controls/gmctltexturecache.h"

#include "base/os/errdump/ederror.h"
#include "base/rtl/file.h"
#include "base/rtl/handle.h"
#include "engine/gr/grtexmod.h"

// Named after the file: the library's files compile in batches.
namespace gmctltexturecache_impl {

using Record = GmCtlTextureCache::Record;

HGrTexture Load(const GmCtlTextureCache* cache, u32 fileId) {
  char16_t name[FILE_ID_MAX_PATH];
  FileIdStreamToName(fileId, 0, name);
  HGrTexture loaded = GrTextureCreateFromFile(name, GM_CTL_TEXTURE_CACHE_FLAGS);
  const GmCtlTextureConversion* conversion = cache->m_conversion;
  if (!conversion || !loaded)
    return loaded;
  HGrTexture converted = GrTextureCreateBlank(
      conversion->format, Coord2u{conversion->width, conversion->height}, 0,
      GM_CTL_TEXTURE_CACHE_FLAGS);
  if (converted)
    GrTextureCopy(converted, Coord2u{0, 0}, loaded, 0);
  HandleClose(loaded);
  return converted;
}

Record* Find(GmCtlTextureCache* cache, u32 fileId) {
  auto found = cache->m_textureTable.find(fileId);
  return found == cache->m_textureTable.end() ? nullptr : &*found->second;
}

Record* FindOrLoad(GmCtlTextureCache* cache, u32 fileId) {
  ASSERTMSG(cache, "m_textureTable");
  if (Record* record = Find(cache, fileId))
    return record;
  Record record;
  record.fileId = fileId;
  record.texture = Load(cache, fileId);
  cache->m_useOrder.push_back(record);
  cache->m_textureTable.emplace(fileId, std::prev(cache->m_useOrder.end()));
  ++cache->m_textureCount;
  return &cache->m_useOrder.back();
}

void MoveToRecent(GmCtlTextureCache* cache, u32 fileId) {
  auto found = cache->m_textureTable.find(fileId);
  cache->m_useOrder.splice(cache->m_useOrder.end(), cache->m_useOrder, found->second);
}

HGrTexture Duplicate(HGrTexture texture) {
  return texture ? static_cast<HGrTexture>(HandleDuplicate(texture)) : nullptr;
}

}  // namespace gmctltexturecache_impl

GmCtlTextureCache* GmCtlTextureCacheCreate() {
  auto* cache = new GmCtlTextureCache();
  cache->m_textureTable.reserve(8);
  return cache;
}

void GmCtlTextureCacheDestroy(GmCtlTextureCache* cache) {
  if (!cache)
    return;
  for (GmCtlTextureCache::Record& record : cache->m_useOrder) {
    ASSERTMSG(!record.GetReferenceCount(), "!imageRecord->GetReferenceCount()");
    HandleCloseSafe(record.texture);
    record.texture = nullptr;
    ASSERTMSG(cache->m_textureCount, "m_textureCount");
    --cache->m_textureCount;
  }
  ASSERTMSG(!cache->m_textureCount, "!m_textureCount");
  delete cache->m_conversion;
  delete cache;
}

void GmCtlTextureCacheAcquire(GmCtlTextureCache* cache, u32 fileId, HGrTexture* texture) {
  using namespace gmctltexturecache_impl;
  Record* record = FindOrLoad(cache, fileId);
  ++record->m_referenceCount;
  if (texture) {
    *texture = Duplicate(record->texture);
    MoveToRecent(cache, fileId);
  }
}

HGrTexture GmCtlTextureCacheGet(GmCtlTextureCache* cache, u32 fileId) {
  using namespace gmctltexturecache_impl;
  Record* record = Find(cache, fileId);
  ASSERTMSG(record, "textureRecord");
  if (!record)
    return nullptr;
  ASSERTMSG(record->GetReferenceCount(), "textureRecord->GetReferenceCount()");
  HGrTexture texture = Duplicate(record->texture);
  MoveToRecent(cache, fileId);
  return texture;
}

void GmCtlTextureCacheRelease(GmCtlTextureCache* cache, u32 fileId) {
  using namespace gmctltexturecache_impl;
  Record* record = Find(cache, fileId);
  ASSERTMSG(record, "textureRecord");
  if (!record)
    return;
  ASSERTMSG(record->m_referenceCount, "m_referenceCount");
  if (record->m_referenceCount)
    --record->m_referenceCount;
}

void GmCtlTextureCachePreload(GmCtlTextureCache* cache, u32 fileId) {
  gmctltexturecache_impl::FindOrLoad(cache, fileId);
}

void GmCtlTextureCacheSetConversion(GmCtlTextureCache* cache,
                                    const GmCtlTextureConversion* conversion) {
  delete cache->m_conversion;
  cache->m_conversion = conversion ? new GmCtlTextureConversion(*conversion) : nullptr;
}

void GmCtlTextureCacheTrim(GmCtlTextureCache* cache, u32 limit) {
  for (auto it = cache->m_useOrder.begin();
       cache->m_textureCount > limit && it != cache->m_useOrder.end();) {
    if (it->GetReferenceCount()) {
      ++it;
      continue;
    }
    HandleCloseSafe(it->texture);
    cache->m_textureTable.erase(it->fileId);
    it = cache->m_useOrder.erase(it);
    --cache->m_textureCount;
  }
}

u32 GmCtlTextureCacheGetCount(const GmCtlTextureCache* cache) {
  return cache ? cache->m_textureCount : 0;
}

s32 GmCtlTextureCacheGetReferences(const GmCtlTextureCache* cache, u32 fileId) {
  if (!cache)
    return -1;
  auto found = cache->m_textureTable.find(fileId);
  return found == cache->m_textureTable.end() ? -1 : s32(found->second->m_referenceCount);
}
