#include "net/filecli/fcbloat.h"

#include <cstring>

#include "base/rtl/log.h"
#include "base/services/riff.h"
#include "engine/map/map.h"

namespace {

bool HasSignature(u32 size, const u8* data, const char* signature) {
  return size > 3 && std::memcmp(data, signature, 4) == 0;
}

}  // namespace

EDownloadBloatType DownloadBloatGetType(u32 size, const u8* data) {
  switch (RiffGetType(size, data)) {
    case 1:
      return DOWNLOAD_BLOAT_SERVER_MAP;
    case 2:
      return DOWNLOAD_BLOAT_MODEL;
    case 3:
      return DOWNLOAD_BLOAT_MAP;
    case 5:
      return DOWNLOAD_BLOAT_MODEL_2;
    case 8:
      return DOWNLOAD_BLOAT_STORED;
    case 4:
    case 6:
    case 7:
      LogPrintfAnsi(1, "downloaded container of an unexpected type %u", RiffGetType(size, data));
      break;
    default:
      break;
  }
  if (HasSignature(size, data, "ATEX"))
    return DOWNLOAD_BLOAT_TEXTURE;
  if (HasSignature(size, data, "ATTX"))
    return DOWNLOAD_BLOAT_TERRAIN_TEXTURE;
  return DOWNLOAD_BLOAT_NONE;
}

u32 DownloadBloatMapType(u32 size, const u8* data) {
  return DownloadBloatGetType(size, data) == DOWNLOAD_BLOAT_MAP ? 3 : 0;
}

void DownloadBloatFile(u32 fileId, u32 size, const u8* data, bool* failed,
                       std::vector<u8>* expanded, u32* workSlot) {
  *failed = false;
  expanded->clear();
  const EDownloadBloatType type = DownloadBloatGetType(size, data);
  bool ok = true;
  switch (type) {
    case DOWNLOAD_BLOAT_NONE:
    case DOWNLOAD_BLOAT_STORED:
      return;
    case DOWNLOAD_BLOAT_SERVER_MAP:
      // Server maps are never sent to clients; stored as they came.
      LogPrintfAnsi(1, "downloaded file %#x is a server map", fileId);
      break;
    case DOWNLOAD_BLOAT_TEXTURE:
      ok = GrImageReadAtex(size, data, expanded, workSlot);
      break;
    case DOWNLOAD_BLOAT_MAP:
      ok = MapBloat(fileId, size, data, nullptr, nullptr, 0);
      break;
    case DOWNLOAD_BLOAT_MODEL:
    case DOWNLOAD_BLOAT_MODEL_2:
      ok = ModelBloatFile(fileId, size, data, workSlot);
      break;
    case DOWNLOAD_BLOAT_TERRAIN_TEXTURE:
      ok = MapBloatTerrainTexture(size, data, expanded);
      break;
  }
  if (workSlot && *workSlot)
    return;
  if (!ok) {
    *failed = true;
    return;
  }
  if (!expanded->empty() &&
      (expanded->size() < size || std::memcmp(expanded->data(), data, size) != 0))
    LogPrintfAnsi(2, "Bloating mismatch %#x type %u", fileId, static_cast<u32>(type));
}
