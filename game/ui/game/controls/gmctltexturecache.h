// The game controls' texture cache: textures of the data archive kept by
// file id with a reference count each, in order of last use, and freed on
// request (least recently used first) once nobody holds them. The skill
// image keeps one for every skill icon.
#pragma once

#include <list>
#include <unordered_map>

#include "base/rtl/types.h"
#include "engine/gr/grtexture.h"
#include "engine/gr/img/imgfmt.h"

// Texture flags of every texture the cache loads or makes.
constexpr u32 GM_CTL_TEXTURE_CACHE_FLAGS = 48;

// Copies every texture loaded from now on into a new blank texture of this
// format and size.
struct GmCtlTextureConversion {
  GrPixelFormat format;
  u32 width;
  u32 height;
};

struct GmCtlTextureCache {
  struct Record {
    u32 fileId = 0;
    HGrTexture texture = nullptr;
    u32 m_referenceCount = 0;
    u32 GetReferenceCount() const { return m_referenceCount; }
  };
  // Least recently used first; the table finds a record by its file id.
  std::list<Record> m_useOrder;
  std::unordered_map<u32, std::list<Record>::iterator> m_textureTable;
  u32 m_textureCount = 0;
  GmCtlTextureConversion* m_conversion = nullptr;
};

GmCtlTextureCache* GmCtlTextureCacheCreate();
// Every record must be unreferenced.
void GmCtlTextureCacheDestroy(GmCtlTextureCache* cache);
// Finds or loads the file's record and takes a reference on it. With
// `texture`: a new handle of the texture for the caller, and the record
// becomes the most recently used.
void GmCtlTextureCacheAcquire(GmCtlTextureCache* cache, u32 fileId, HGrTexture* texture);
// A new handle of a referenced record's texture; the record becomes the most
// recently used.
HGrTexture GmCtlTextureCacheGet(GmCtlTextureCache* cache, u32 fileId);
// Drops a reference; the texture stays cached until trimmed.
void GmCtlTextureCacheRelease(GmCtlTextureCache* cache, u32 fileId);
// Finds or loads the record without a reference and without reordering.
void GmCtlTextureCachePreload(GmCtlTextureCache* cache, u32 fileId);
// Stores a copy of the conversion, or drops it (null).
void GmCtlTextureCacheSetConversion(GmCtlTextureCache* cache,
                                    const GmCtlTextureConversion* conversion);
// Frees unreferenced records from the least recently used end until at most
// `limit` remain or the list ends.
void GmCtlTextureCacheTrim(GmCtlTextureCache* cache, u32 limit);

// Read-outs for diagnostics and tests: the record count, and a file's
// reference count (-1 when the file has no record).
u32 GmCtlTextureCacheGetCount(const GmCtlTextureCache* cache);
s32 GmCtlTextureCacheGetReferences(const GmCtlTextureCache* cache, u32 fileId);
