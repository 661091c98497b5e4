// The file side of textures: caches that make every request for a file
// share one texture, the load step and the per-frame pump. 2-D and cube
// textures have a cache each, with its own pending list, frame counter and
// byte budget.
#include <unordered_map>

#include "base/rtl/file.h"
#include "base/rtl/log.h"
#include "base/rtl/path.h"
#include "base/rtl/mathutil.h"
#include "base/rtl/propctx.h"
#include "base/rtl/str.h"
#include "engine/gr/grimage.h"
#include "engine/gr/grtexdata.h"

CIGrTextureData* IGrTextureCubeConstruct(u32 flags);

class CIGrTextureFileCache {
 public:
  CIGrTextureFileCache(const char* noun, CIGrTextureData* (*construct)(u32 flags))
      : m_noun(noun), m_construct(construct) {}

  // The name's hash with ASCII case folded (so spellings that differ only in
  // case always meet) XOR the mip key.
  static u32 Key(const char16_t* name, u32 mipKey) { return StrHashI(name) ^ mipKey; }

  void LeavePending(CIGrTextureFile* file) {
    if (!file->m_pending) return;
    m_pending.erase(file->m_pendingLink);
    file->m_pending = false;
  }
  void MoveToTail(CIGrTextureFile* file) {
    LeavePending(file);
    file->m_pendingLink = m_pending.insert(m_pending.end(), file);
    file->m_pending = true;
  }

  // Logs the failure with the file's name (or its archive file id) and makes
  // the texture the invalid transparent placeholder.
  void Report(const char* problem, CIGrTextureFile* file) {
    CFileRefName ref;
    FileRefName(&ref, file->m_name.c_str());
    char name[FILE_MAX_PATH * 3];
    StrToUtf8(name, ref.Get(), sizeof(name));
    LogPrintfAnsi(2, "%s '%s' %s", m_noun, name, problem);
    file->m_data->SetPlaceholder();
  }

  const char* m_noun;
  CIGrTextureData* (*m_construct)(u32 flags);
  std::unordered_multimap<u32, CIGrTextureFile*> m_cache;
  std::list<CIGrTextureFile*> m_pending;  // oldest attempt first
  u32 m_frame = 0;
};

namespace {

CIGrTextureData* Construct2d(u32 flags) {
  return new CIGrTexture2dData(flags);
}

CIGrTextureFileCache s_caches[2] = {{"Texture", Construct2d},
                                    {"Cube texture", IGrTextureCubeConstruct}};

}  // namespace

CIGrTextureFile::CIGrTextureFile(CIGrTextureFileCache* cache, const char16_t* name, u32 mipKey,
                                 CIGrTextureData* data)
    : m_cache(cache),
      m_name(name),
      m_mipKey(mipKey),
      m_lastAttempt(cache->m_frame),
      m_data(data) {}

CIGrTextureFile::~CIGrTextureFile() {
  if (m_file) HandleClose(m_file);
}

CIGrTextureData* IGrTextureFileFind(GrTextureFileKind kind, const char16_t* fileName, u32 flags,
                                    bool* created) {
  CIGrTextureFileCache& cache = s_caches[kind];
  const u32 mipKey = (flags & GR_TEXTURE_SINGLE_LEVEL) ? 0 : 1;
  const u32 key = CIGrTextureFileCache::Key(fileName, mipKey);
  auto range = cache.m_cache.equal_range(key);
  for (auto it = range.first; it != range.second; ++it) {
    CIGrTextureFile* file = it->second;
    if (file->m_mipKey != mipKey || StrCmpI(file->m_name.c_str(), fileName)) continue;
    CIGrTextureData* data = file->m_data;
    if ((data->m_flags & DDI_TEXTURE_TRANSFER_DEVICE) &&
        (flags & (GR_TEXTURE_BLIT_SOURCE | GR_TEXTURE_ENABLE_MODIFICATION))) {
      // The memory copy is needed again.
      if (data->m_valid && !data->HasPixels()) {
        ASSERTMSG(data->m_file, "m_file");
        data->m_ready = false;
        cache.MoveToTail(data->m_file);
      }
      data->m_flags &= ~DDI_TEXTURE_TRANSFER_DEVICE;
    }
    data->m_flags |= flags;
    *created = false;
    return data;
  }
  CIGrTextureData* data = cache.m_construct(flags);
  auto* file = new CIGrTextureFile(&cache, fileName, mipKey, data);
  cache.m_cache.emplace(key, file);
  file->m_inCache = true;
  cache.MoveToTail(file);
  ASSERTMSG(!data->m_file, "!m_file");
  data->m_file = file;
  *created = true;
  return data;
}

HGrTexture IGrTextureFileCreate(GrTextureFileKind kind, const char16_t* fileName, u32 flags,
                                const char* handleType) {
  bool created = false;
  CIGrTextureData* data = IGrTextureFileFind(kind, fileName, flags, &created);
  // Keeps a record that is destroyed below from taking the data with it.
  IGrTextureDataAddRef(data);
  CIGrTexture* wrapper;
  if ((flags & GR_TEXTURE_ENABLE_MODIFICATION) || !data->m_readOnlyTexture) {
    wrapper = new CIGrTexture(data, !(flags & GR_TEXTURE_ENABLE_MODIFICATION));
  } else {
    wrapper = data->m_readOnlyTexture;
  }
  ASSERT(PropIsInteractive());
  HGrTexture handle = HandleCreate(wrapper, handleType, GR_TEXTURE_ACCESS_KEY);
  if (created) {
    CIGrTextureFile* file = data->m_file;
    u32 bytes = 0;
    if (!IGrTextureFileLoadStep(file, false, &bytes)) {
      // Not remembered: the next request for the name tries again.
      data->m_file = nullptr;
      IGrTextureFileForget(file);
    }
  }
  IGrTextureDataRelease(data);
  return handle;
}

void IGrTextureFileUncache(CIGrTextureFile* file) {
  if (!file->m_inCache) return;
  auto& table = file->m_cache->m_cache;
  auto range = table.equal_range(CIGrTextureFileCache::Key(file->m_name.c_str(), file->m_mipKey));
  for (auto it = range.first; it != range.second; ++it) {
    if (it->second == file) {
      table.erase(it);
      break;
    }
  }
  file->m_inCache = false;
}

void IGrTextureFileForget(CIGrTextureFile* file) {
  IGrTextureFileUncache(file);
  file->m_cache->LeavePending(file);
  delete file;
}

void IGrTextureFilePending(CIGrTextureFile* file) {
  file->m_cache->MoveToTail(file);
}

u32 IGrTextureFileLoadStep(CIGrTextureFile* file, bool wait, u32* byteCount) {
  CIGrTextureFileCache& cache = *file->m_cache;
  if (!file->m_pending) return 1;
  if (!file->m_file) {
    file->m_file = FileOpen(file->m_name.c_str(), FILE_OPEN_READ, nullptr);
    if (!file->m_file) {
      // An archive file that is not there yet may still arrive.
      if (ExtractArchiveFileId(file->m_name.c_str())) return 1;
      // Off the pending list either way: a reload of a file that vanished
      // becomes the placeholder once instead of failing every 10 frames.
      cache.LeavePending(file);
      cache.Report("file not found", file);
      return 0;
    }
    cache.MoveToTail(file);
  }
  if (!wait && !FileIsReady(file->m_file)) return 1;
  u32 bytes = 0;
  const void* data = FileLockData(file->m_file, &bytes);
  *byteCount += bytes;
  // The texture may lose its last owner while it decodes (a pending copy
  // out of it that held it ends once it is ready): it and its file stay
  // until the read is over.
  CIGrTextureData* owner = file->m_data;
  IGrTextureDataAddRef(owner);
  const char* problem = file->m_data->DecodeFile(static_cast<const u8*>(data), bytes);
  FileUnlockData(file->m_file, data);
  HandleClose(file->m_file);
  file->m_file = nullptr;
  cache.LeavePending(file);
  if (problem) cache.Report(problem, file);
  IGrTextureDataRelease(owner);
  return 1;
}

void IGrTextureFilePump(GrTextureFileKind kind) {
  CIGrTextureFileCache& cache = s_caches[kind];
  ++cache.m_frame;
  u32 bytes = 0;
  while (!cache.m_pending.empty()) {
    CIGrTextureFile* file = cache.m_pending.front();
    if (cache.m_frame - file->m_lastAttempt < GR_TEXTURE_RETRY_FRAMES) break;
    file->m_lastAttempt = cache.m_frame;
    cache.MoveToTail(file);
    IGrTextureFileLoadStep(file, false, &bytes);
    if (bytes >= GR_TEXTURE_FRAME_BYTES) break;
  }
}

u32 IGrTextureFileGetPendingCount(GrTextureFileKind kind) {
  return u32(s_caches[kind].m_pending.size());
}
