// The creation doll's file-readiness cache: one record per archive file the
// doll needs for an item's model {file id, its download, open handle or
// none, ready flag}, in a hash table keyed by the file id that exists from
// start-up (empty, 8 slots) to the doll class's shutdown. Each file is
// requested from the download system once and, once loaded, never opened
// again. Frame thread only.
#pragma once

#include "base/rtl/types.h"

// True once the file is in the archive and loaded. The first ask requests
// the file (download flags 16); an ask once the download is done (at once
// when downloads are off) opens the file and loads it, waiting for the
// read, so the answer never depends on how far the disc thread has come;
// the handle is closed once ready when close is set.
bool CrDollFileReady(u32 fileId, bool close);
// Releases every record, closing open files (the doll class's shutdown).
void CrDollFileCacheRelease();
// Records held (tests and diagnostics).
u32 CrDollFileCacheCount();
