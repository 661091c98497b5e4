// The facade's conversion of downloaded terrain tile textures.
#include "base/rtl/log.h"
#include "engine/map/map.h"
#include "engine/map/terrain/trntilecache.h"

bool MapBloatTerrainTexture(u32 size, const u8* data, std::vector<u8>* out) {
  out->clear();
  TArray<u8> converted;
  if (!data || !ITerrain::TrnTileConvert(data, size, &converted)) {
    LogPrintfAnsi(1, "downloaded terrain texture of %u bytes is not a 256 x 256 DXT3 image", size);
    return false;
  }
  out->assign(converted.Ptr(), converted.Ptr() + converted.Count());
  return true;
}
