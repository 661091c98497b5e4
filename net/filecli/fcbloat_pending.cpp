// The expansions of downloaded textures. Textures are completed by the image
// library's mip-chain bloat. Terrain textures have no expansion in the client
// yet: they are refused with a log line, so such a file is never stored
// unexpanded and is fetched again once its expansion exists. Replace that
// stand-in with the real call when the terrain texture code arrives.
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

bool MapBloatTerrainTexture(u32 size, const u8*, std::vector<u8>*) {
  LogPrintfAnsi(1, "downloaded terrain texture of %u bytes: its expansion is not available", size);
  return false;
}
