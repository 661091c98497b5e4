#include "game/composite/data/compositedata.h"

#include <cstring>
#include <unordered_map>
#include <vector>

#include "base/os/errdump/ederror.h"
#include "base/rtl/bytes.h"
#include "base/rtl/file.h"
#include "base/rtl/handle.h"
#include "base/rtl/log.h"
#include "engine/gr/grimage.h"
#include "engine/gr/grtexmod.h"
#include "game/const/const.h"

namespace {

struct RaceEntry {
  u16 count[COMPOSITE_PROFESSIONS][COMPOSITE_TYPES];
  u16 start[COMPOSITE_PROFESSIONS][COMPOSITE_TYPES];
};

struct Data {
  std::vector<CompositeRecord> records;
  std::vector<u16> ids;
  std::vector<RaceEntry> races;
  bool loaded = false;
};

Data& D() {
  static Data data;
  return data;
}

// Texture files have a half-size companion at id + 1.
constexpr bool s_fileFlags[COMPOSITE_FILES] = {false, true,  true, true, true, false,
                                               true,  true,  true, true, false};

class Reader {
 public:
  Reader(const void* data, u32 bytes) : m_data(static_cast<const u8*>(data)), m_left(bytes) {}
  bool U8(u8* out) {
    if (m_left < 1)
      return false;
    *out = *m_data++;
    --m_left;
    return true;
  }
  bool U16(u16* out) {
    if (m_left < 2)
      return false;
    *out = static_cast<u16>(m_data[0] | m_data[1] << 8);
    m_data += 2;
    m_left -= 2;
    return true;
  }
  bool U32(u32* out) {
    if (m_left < 4)
      return false;
    *out = static_cast<u32>(m_data[0]) | static_cast<u32>(m_data[1]) << 8 |
           static_cast<u32>(m_data[2]) << 16 | static_cast<u32>(m_data[3]) << 24;
    m_data += 4;
    m_left -= 4;
    return true;
  }
  u32 Left() const { return m_left; }

 private:
  const u8* m_data;
  u32 m_left;
};

// Parses the file; a file id out of range leaves its piece without a file
// and is counted in `refused`.
bool ParseInto(Data* d, const void* bytes, u32 size, const char16_t** reason, u32* refused) {
  Reader r(bytes, size);
  u8 raceCount = 0;
  if (!r.U8(&raceCount)) {
    *reason = u"the file is empty";
    return false;
  }
  d->races.assign(raceCount, RaceEntry{});
  for (u32 race = 0; race < raceCount; ++race) {
    for (u32 p = 0; p < COMPOSITE_PROFESSIONS; ++p) {
      for (u32 t = 0; t < COMPOSITE_TYPES; ++t) {
        u16 count = 0;
        if (!r.U16(&count)) {
          *reason = u"it ends inside a count";
          return false;
        }
        if (d->ids.size() + count > COMPOSITE_MAX_IDS) {
          *reason = u"it holds more than 65535 ids";
          return false;
        }
        if (r.Left() < 2u * count) {
          *reason = u"it ends inside a list";
          return false;
        }
        d->races[race].count[p][t] = count;
        d->races[race].start[p][t] = static_cast<u16>(d->ids.size());
        for (u32 i = 0; i < count; ++i) {
          u16 id = 0;
          r.U16(&id);
          d->ids.push_back(id);
        }
      }
    }
  }
  while (r.Left() >= 4) {
    CompositeRecord record{};
    r.U32(&record.header);
    for (u32 k = 0; k < COMPOSITE_FILES; ++k) {
      if (!(record.header & (1u << k)))
        continue;
      if (!r.U32(&record.file[k])) {
        *reason = u"it ends inside a file id";
        return false;
      }
      // Archive file ids are below 2^31; a texture's companion must be one
      // too.
      const u32 limit = s_fileFlags[k] ? 0x7FFFFFFFu : 0x80000000u;
      if (record.file[k] >= limit) {
        ++*refused;
        record.file[k] = 0;
      }
    }
    d->records.push_back(record);
  }
  return true;
}

// ---- caches ----

struct CacheNode {
  bool placeholder;
  HGrTexture texture;
};

std::unordered_map<u32, CacheNode>& TextureCache() {
  static std::unordered_map<u32, CacheNode> cache;
  return cache;
}

std::unordered_map<u32, HGrTexture>& SkinCache() {
  static std::unordered_map<u32, HGrTexture> cache;
  return cache;
}

void IdName(u32 fileId, char16_t name[FILE_ID_MAX_PATH]) {
  ASSERT(fileId);
  ASSERT(!(fileId & 0x80000000u));
  std::memset(name, 0, FILE_ID_MAX_PATH * sizeof(char16_t));
  FileIdToName(fileId, name);
}

bool FileThere(u32 fileId) { return FileIdExists(nullptr, fileId, 0); }

// The half-size companion scaled up to full size, as a stand-in while the
// full-size file downloads; null when it cannot be read or is too large.
HGrTexture MakePlaceholder(u32 fileId) {
  char16_t name[FILE_ID_MAX_PATH];
  IdName(fileId + 1, name);
  u8** src = nullptr;
  GrPixelFormat format{};
  Coord2u dims{0, 0};
  u32 levels = 0;
  if (!GrImageReadFile(name, &src, nullptr, &format, &dims, &levels) || !src)
    return nullptr;
  HGrTexture texture = nullptr;
  if (dims.x && dims.y && dims.x <= COMPOSITE_PLACEHOLDER_MAX_DIM &&
      dims.y <= COMPOSITE_PLACEHOLDER_MAX_DIM) {
    const Coord2u big{dims.x * 2, dims.y * 2};
    const u32 bigLevels = levels + 1;
    u8** dest = GrImageAlloc(format, big, bigLevels, nullptr);
    if (dest) {
      GrImageScale(dest, nullptr, format, big, src, nullptr, format, dims, 0.0f);
      GrImageBlt(dest + 1, nullptr, format, {0, 0}, dims, src, nullptr, format,
                 {0, 0, dims.x, dims.y}, dims, levels, 0);
      texture = GrTextureCreate(dest, format, big, bigLevels, 64);
      GrImageFree(dest);
    }
  }
  GrImageFree(src);
  return texture;
}

}  // namespace

bool CompositeDataParse(const void* bytes, u32 size) {
  Data parsed;
  const char16_t* reason = u"";
  u32 refused = 0;
  if (!ParseInto(&parsed, bytes, size, &reason, &refused)) {
    LogPrintf(2, u"Failed to parse composite data file (corrupt): %s", reason);
    CompositeDataClear();
    return false;
  }
  if (refused)
    LogPrintf(2, u"Composite data file: %u file ids out of range, their pieces left without a file",
              refused);
  parsed.loaded = true;
  D() = std::move(parsed);
  return true;
}

bool CompositeDataLoad() {
  CompositeDataClear();
  HFile file = FileOpenId(COMPOSITE_DATA_FILE_ID, FILE_OPEN_READ, nullptr);
  if (!file) {
    LogPrintf(2, u"Failed to open composite data file");
    return false;
  }
  u32 bytes = 0;
  const void* data = FileLockData(file, &bytes);
  if (!data) {
    LogPrintf(2, u"Failed to open composite data file");
    HandleClose(file);
    return false;
  }
  const bool ok = CompositeDataParse(data, bytes);
  FileUnlockData(file, data);
  HandleClose(file);
  if (!ok) {
    // Fetched again on the next download pass.
    FileDeleteId(nullptr, COMPOSITE_DATA_FILE_ID);
    FileArchiveSetFlush(nullptr, true);
  }
  return ok;
}

void CompositeDataClear() { D() = Data{}; }
bool CompositeDataIsLoaded() { return D().loaded; }
u32 CompositeDataGetRecordCount() { return static_cast<u32>(D().records.size()); }

const CompositeRecord* CompositeDataGetRecord(u32 id) {
  const Data& d = D();
  if (id == 0 || id >= d.records.size()) {
    LogPrintf(2, u"Composite id %u has no record", id);
    return nullptr;
  }
  return &d.records[id];
}

const u16* CompositeDataGetIdList(u32 type, u32 race, u32 profession, u32* count) {
  ASSERT(count);
  *count = 0;
  ASSERT(profession < COMPOSITE_PROFESSIONS);
  ASSERT(type < COMPOSITE_TYPES);
  const Data& d = D();
  if (profession >= COMPOSITE_PROFESSIONS || type >= COMPOSITE_TYPES || race >= d.races.size())
    return nullptr;
  const RaceEntry* entry = &d.races[race];
  u32 n = entry->count[profession][type];
  if (n == 0) {
    const u32 chapter = ConstCharGetProfessionChapter(profession);
    u32 r = chapter ? chapter - 1 : 0;
    if (r >= d.races.size())
      r = 0;
    entry = &d.races[r];
    n = entry->count[profession][type];
  }
  if (n == 0)
    return nullptr;
  *count = n;
  return d.ids.data() + entry->start[profession][type];
}

u32 CompositeDataGetItemClass(u32 id) {
  const Data& d = D();
  return id && id < d.records.size() ? d.records[id].Class() : COMPOSITE_CLASS_NONE;
}

bool CompositeDataIsWearable(u32 id) {
  const Data& d = D();
  return id && id < d.records.size() && d.records[id].Class() >= COMPOSITE_CLASS_WEARABLE;
}

bool CompositeDataMatchesClass(u32 id, u32 profession, u32 itemClass) {
  const Data& d = D();
  return id && id < d.records.size() && d.records[id].Profession() == profession &&
         d.records[id].Class() == itemClass;
}

void CompositeCollectFiles(u32 idCount, const u32* ids, TArray<u32>* files) {
  ASSERT(!idCount || ids);
  ASSERT(files);
  if ((idCount && !ids) || !files)
    return;
  for (u32 i = 0; i < idCount; ++i) {
    const CompositeRecord* r = CompositeDataGetRecord(ids[i]);
    if (!r)
      continue;
    if (r->Class() < COMPOSITE_CLASS_WEARABLE)
      LogPrintf(1, u"Non-item composite %u requested for manifest", ids[i]);
    if (r->header & COMPOSITE_FLAG_DEV)
      continue;
    for (u32 k = 0; k < COMPOSITE_FILES; ++k) {
      if (r->file[k])
        files->Push(r->file[k]);
    }
  }
}

void CompositeCollectAllFiles(TArray<u32>* files) {
  ASSERT(files);
  if (!files)
    return;
  const Data& d = D();
  for (u32 id = 1; id < d.records.size(); ++id) {
    const CompositeRecord& r = d.records[id];
    if (r.header & COMPOSITE_FLAG_DEV)
      continue;
    for (u32 k = 0; k < COMPOSITE_FILES; ++k) {
      if (r.file[k])
        files->Push(r.file[k] + (s_fileFlags[k] ? 1 : 0));
    }
  }
}

HGrTexture CompositeTextureGet(u32 fileId, u32 flags, bool* placeholder) {
  ASSERT(fileId);
  if (placeholder)
    *placeholder = false;
  if (!fileId || (fileId & 0x80000000u))
    return nullptr;
  const u32 key = fileId | ((flags & COMPOSITE_CACHE_HALF) ? 0x80000000u : 0);
  const u32 loadId = (flags & 3) == COMPOSITE_CACHE_HALF ? fileId + 1 : fileId;
  const bool loadThere = FileThere(loadId);
  auto& cache = TextureCache();
  auto it = cache.find(key);
  if (it != cache.end()) {
    const bool stale =
        it->second.placeholder && !(flags & COMPOSITE_CACHE_HALF) && FileThere(fileId);
    if (!stale) {
      if (placeholder)
        *placeholder = it->second.placeholder;
      return HandleDuplicate(it->second.texture);
    }
    HandleClose(it->second.texture);
    cache.erase(it);
  }
  HGrTexture texture = nullptr;
  bool isPlaceholder = false;
  char16_t name[FILE_ID_MAX_PATH];
  if ((flags & 3) == 3) {
    // Half size from the full file: its top level dropped.
    IdName(fileId, name);
    texture = GrTextureCreateFromFile(name, 64);
    if (texture)
      GrTextureRemoveLevel(texture, false);
  } else if ((flags & COMPOSITE_CACHE_PLACEHOLDER) && !FileThere(fileId)) {
    texture = MakePlaceholder(fileId);
    isPlaceholder = texture != nullptr;
  }
  if (!texture) {
    IdName(loadId, name);
    texture = GrTextureCreateFromFile(name, 64);
    if (!loadThere)
      LogPrintf(2, u"Composite texture file %u missing.", loadId);
  }
  if (!texture)
    return nullptr;
  cache[key] = {isPlaceholder, texture};
  if (placeholder)
    *placeholder = isPlaceholder;
  return HandleDuplicate(texture);
}

HGrTexture CompositeSkinCacheGet(u32 classId) {
  auto it = SkinCache().find(classId);
  return it == SkinCache().end() ? nullptr : HandleDuplicate(it->second);
}

void CompositeSkinCachePut(u32 classId, HGrTexture texture) {
  if (!texture)
    return;
  auto& cache = SkinCache();
  auto it = cache.find(classId);
  if (it != cache.end())
    HandleClose(it->second);
  cache[classId] = HandleDuplicate(texture);
}

void CompositeCacheFlush() {
  for (auto& [key, node] : TextureCache())
    HandleClose(node.texture);
  TextureCache().clear();
  for (auto& [key, texture] : SkinCache())
    HandleClose(texture);
  SkinCache().clear();
}

u32 CompositeTextureCacheCount() { return static_cast<u32>(TextureCache().size()); }
u32 CompositeSkinCacheCount() { return static_cast<u32>(SkinCache().size()); }
