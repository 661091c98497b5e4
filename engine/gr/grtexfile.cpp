// The file side of 2-D textures: the cache that makes every request for a
// file share one texture, the load step and the per-frame pump.
#include <unordered_map>

#include "base/rtl/file.h"
#include "base/rtl/mathutil.h"
#include "base/rtl/log.h"
#include "base/rtl/str.h"
#include "engine/gr/grimage.h"
#include "engine/gr/grtexdata.h"

namespace {

// The cache, keyed by the name's hash with ASCII case folded (so spellings
// that differ only in case always meet) XOR the mip key.
std::unordered_multimap<u32, CIGrTextureFile*> s_cache;
// Records whose load is not finished, oldest attempt first.
std::list<CIGrTextureFile*> s_pending;
u32 s_frame = 0;

u32 CacheKey(const char16_t* name, u32 mipKey) {
  return StrHashI(name) ^ mipKey;
}

void LeavePending(CIGrTextureFile* file) {
  if (!file->m_pending) return;
  s_pending.erase(file->m_pendingLink);
  file->m_pending = false;
}

void MoveToTail(CIGrTextureFile* file) {
  LeavePending(file);
  file->m_pendingLink = s_pending.insert(s_pending.end(), file);
  file->m_pending = true;
}

// Logs the failure with the file's name (or its archive file id) and makes
// the texture the invalid transparent placeholder.
void Report(const char* message, CIGrTextureFile* file) {
  char name[FILE_MAX_PATH * 3];
  if (u32 id = ExtractArchiveFileId(file->m_name.c_str())) {
    StrPrintfAnsi(name, sizeof(name), "%#08x", id);
  } else {
    StrToUtf8(name, file->m_name.c_str(), sizeof(name));
  }
  LogPrintfAnsi(2, message, name);
  file->m_data->SetPlaceholder();
}

}  // namespace

CIGrTextureFile::CIGrTextureFile(const char16_t* name, u32 mipKey, CIGrTexture2dData* data)
    : m_name(name), m_mipKey(mipKey), m_lastAttempt(s_frame), m_data(data) {}

CIGrTextureFile::~CIGrTextureFile() {
  if (m_file) HandleClose(m_file);
}

CIGrTexture2dData* IGrTextureFileFind(const char16_t* fileName, u32 flags, bool* created) {
  const u32 mipKey = (flags & GR_TEXTURE_SINGLE_LEVEL) ? 0 : 1;
  const u32 key = CacheKey(fileName, mipKey);
  auto range = s_cache.equal_range(key);
  for (auto it = range.first; it != range.second; ++it) {
    CIGrTextureFile* file = it->second;
    if (file->m_mipKey != mipKey || StrCmpI(file->m_name.c_str(), fileName)) continue;
    CIGrTexture2dData* data = file->m_data;
    if ((data->m_flags & DDI_TEXTURE_TRANSFER_DEVICE) &&
        (flags & (GR_TEXTURE_BLIT_SOURCE | GR_TEXTURE_ENABLE_MODIFICATION))) {
      // The memory copy is needed again.
      if (data->m_valid && !data->m_bits) {
        ASSERTMSG(data->m_file, "m_file");
        data->m_ready = false;
        MoveToTail(data->m_file);
      }
      data->m_flags &= ~DDI_TEXTURE_TRANSFER_DEVICE;
    }
    data->m_flags |= flags;
    *created = false;
    return data;
  }
  auto* data = new CIGrTexture2dData(flags);
  auto* file = new CIGrTextureFile(fileName, mipKey, data);
  s_cache.emplace(key, file);
  file->m_inCache = true;
  MoveToTail(file);
  ASSERTMSG(!data->m_file, "!m_file");
  data->m_file = file;
  *created = true;
  return data;
}

void IGrTextureFileUncache(CIGrTextureFile* file) {
  if (!file->m_inCache) return;
  auto range = s_cache.equal_range(CacheKey(file->m_name.c_str(), file->m_mipKey));
  for (auto it = range.first; it != range.second; ++it) {
    if (it->second == file) {
      s_cache.erase(it);
      break;
    }
  }
  file->m_inCache = false;
}

void IGrTextureFileForget(CIGrTextureFile* file) {
  IGrTextureFileUncache(file);
  LeavePending(file);
  delete file;
}

void IGrTextureFilePending(CIGrTextureFile* file) {
  MoveToTail(file);
}

u32 IGrTextureFileLoadStep(CIGrTextureFile* file, bool wait, u32* byteCount) {
  if (!file->m_pending) return 1;
  if (!file->m_file) {
    file->m_file = FileOpen(file->m_name.c_str(), FILE_OPEN_READ, nullptr);
    if (!file->m_file) {
      // An archive file that is not there yet may still arrive.
      if (ExtractArchiveFileId(file->m_name.c_str())) return 1;
      // Off the pending list either way: a reload of a file that vanished
      // becomes the placeholder once instead of failing every 10 frames.
      LeavePending(file);
      Report("Texture '%s' file not found", file);
      return 0;
    }
    MoveToTail(file);
  }
  if (!wait && !FileIsReady(file->m_file)) return 1;
  u32 bytes = 0;
  const void* data = FileLockData(file->m_file, &bytes);
  *byteCount += bytes;
  u8** bits = nullptr;
  GrPixelFormat format = GR_FORMATS;
  Coord2u dims = {0, 0};
  u32 levels = 0;
  bool result = GrImageRead(bytes, data, &bits, nullptr, &format, &dims, &levels);
  ASSERTMSG(result == (bits != nullptr), "result == (bits != NULL)");
  FileUnlockData(file->m_file, data);
  HandleClose(file->m_file);
  file->m_file = nullptr;
  LeavePending(file);
  const char* problem = nullptr;
  if (!bits) {
    problem = "Texture '%s' format unrecognized";
  } else if (dims.x < 4 || dims.y < 4) {
    problem = "Texture '%s' dimensions too small";
  } else if (!MathIsPow2(dims.x) || !MathIsPow2(dims.y)) {
    problem = "Texture '%s' dimensions not a power of two";
  }
  if (problem) {
    GrImageFree(bits);
    Report(problem, file);
    return 1;
  }
  if (file->m_data->m_bits) {
    // A reload whose memory copy came back another way keeps that copy.
    GrImageFree(bits);
    file->m_data->m_ready = true;
    return 1;
  }
  file->m_data->SetPixels(bits, format, dims, levels, true);
  return 1;
}

void IGrTextureFilePump() {
  ++s_frame;
  u32 bytes = 0;
  while (!s_pending.empty()) {
    CIGrTextureFile* file = s_pending.front();
    if (s_frame - file->m_lastAttempt < GR_TEXTURE_RETRY_FRAMES) break;
    file->m_lastAttempt = s_frame;
    MoveToTail(file);
    IGrTextureFileLoadStep(file, false, &bytes);
    if (bytes >= GR_TEXTURE_FRAME_BYTES) break;
  }
}

u32 IGrTextureFileGetPendingCount() {
  return u32(s_pending.size());
}
