// Storing downloaded files in the data archive. A file version is stored
// under its file id and reachable under its base id too (the base id is
// linked to the file id's data); it is present when the file id exists and
// the ids sharing its data run exactly from the base id to the file id. An
// older version still linked under the base id is the base a delta refers to.
//
// A received file is expanded (against its delta base when it came as a
// delta) and checked against its CRC, continued over its file id, before
// anything is written; only then is it written, the base id linked to it
// and the older version's id deleted. Each of these archive changes is
// whole or absent after a crash, and the file counts as present only after
// the link, so an interrupted download fetches at most the files that were
// not linked yet and never leaves a wrong version under a base id.
#pragma once

#include "base/rtl/file.h"
#include "base/rtl/types.h"

enum EFcStoreResult : u32 {
  FC_STORE_WRITTEN = 0,
  FC_STORE_CORRUPT = 1,       // does not expand, or the CRC differs: fetch it again
  // The archive refused the write, its expansion's streams, or reports a
  // failed write since the last store: the disk is full or failing.
  FC_STORE_WRITE_FAILED = 2,
  FC_STORE_NEEDS_CLIENT = 3,  // its expansion runs on the client thread: nothing written
};

bool FcArchiveIsPresent(HArchive archive, u32 fileId, u32 baseId);
// The id of the older version held under baseId that a delta of fileId may
// refer to, or 0.
u32 FcArchiveDeltaBase(HArchive archive, u32 fileId, u32 baseId);
// Expands, checks and writes a received file. `deltaBase` is the id named
// in the request (0 for a plain file). Away from the client thread a file
// whose expansion needs it (a map) is checked but not written.
EFcStoreResult FcArchiveStore(HArchive archive, u32 fileId, u32 baseId, u32 deltaBase, u32 crc,
                              u32 uncompressedSize, const u8* compressed, u32 compressedSize,
                              bool clientThread = true);
