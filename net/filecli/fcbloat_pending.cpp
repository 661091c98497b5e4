// The expansion of downloaded textures: they are completed by the image
// library's mip-chain bloat. (Terrain textures are converted by the map's
// MapBloatTerrainTexture.)
#include "base/rtl/log.h"
#include "engine/gr/img/imgfile.h"
#include "net/filecli/fcbloat.h"

// The whole chain is built in one call: the archive writer expands each file
// at once, so the work slot is left empty (finished).
bool GrImageReadAtex(u32 size, const u8* data, std::vector<u8>* expanded, u32* workSlot) {
  if (workSlot)
    *workSlot = 0;
  ImgFileData out;
  if (!ImgAtexBloat(size, data, out, nullptr)) {
    LogPrintfAnsi(1, "downloaded texture of %u bytes does not read", size);
    expanded->clear();
    return false;
  }
  expanded->assign(out.Ptr(), out.Ptr() + out.Count());
  return true;
}
