// Stand-ins for the expansions that belong to the texture and terrain
// texture code, which the client does not have yet. Each refuses the file
// with a log line, so a downloaded file of these types is never stored
// unexpanded and is fetched again once its expansion exists. Replace each with the
// real call when its subsystem arrives, and delete this file with the last.
#include "base/rtl/log.h"
#include "net/filecli/fcbloat.h"

namespace {

bool Refuse(const char* what, u32 fileId) {
  LogPrintfAnsi(1, "downloaded file %#x: %s expansion is not available", fileId, what);
  return false;
}

}  // namespace

bool GrImageReadAtex(u32, const u8*, std::vector<u8>*, u32*) {
  return Refuse("texture", 0);
}

bool MapBloatTerrainTexture(u32, const u8*, std::vector<u8>*) {
  return Refuse("terrain texture", 0);
}
