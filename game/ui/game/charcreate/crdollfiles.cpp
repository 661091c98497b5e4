#include "game/ui/game/charcreate/crdollfiles.h"

bool CrDollFileReady(u32, bool) { return false; }
void CrDollFileCacheRelease() {}
u32 CrDollFileCacheCount() { return 0; }
