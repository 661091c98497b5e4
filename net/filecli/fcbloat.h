// Expansion ("bloating") of a downloaded file into the form the loaders
// read, chosen by the file's type: textures, maps and models grow extra
// data after the downloaded bytes; every other file is stored unchanged.
// The archive writer calls DownloadBloatFile between the CRC check and the
// write. Thread-safe as far as the expansions are.
#pragma once

#include <vector>

#include "base/rtl/types.h"
#include "engine/map/map.h"             // MapBloat, MapBloatTerrainTexture
#include "engine/model/mdlbloat.h"  // ModelBloatFile

enum EDownloadBloatType : u32 {
  DOWNLOAD_BLOAT_NONE = 0,
  DOWNLOAD_BLOAT_TEXTURE = 1,         // "ATEX"
  DOWNLOAD_BLOAT_SERVER_MAP = 2,      // never expanded
  DOWNLOAD_BLOAT_MAP = 3,
  DOWNLOAD_BLOAT_MODEL = 4,
  DOWNLOAD_BLOAT_MODEL_2 = 5,
  DOWNLOAD_BLOAT_TERRAIN_TEXTURE = 6,  // "ATTX"
  DOWNLOAD_BLOAT_STORED = 7,
};

EDownloadBloatType DownloadBloatGetType(u32 size, const u8* data);
// 3 for a map file (its expansion needs the client's thread and is deferred
// while incremental expansion is paused), else 0.
u32 DownloadBloatMapType(u32 size, const u8* data);
// Expands a file. *failed tells that the expansion refused the data;
// *expanded receives the expanded bytes (empty when the file is stored as it
// came). With a work slot the expansion may go step by step: the slot stays
// nonzero while it is not finished, and the call is repeated.
void DownloadBloatFile(u32 fileId, u32 size, const u8* data, bool* failed,
                       std::vector<u8>* expanded, u32* workSlot);

// The texture expansion (fcbloat_pending.cpp: textures complete their mip
// chain through the image library; terrain textures are converted by
// MapBloatTerrainTexture, models expanded by ModelBloatFile, maps by
// MapBloat). Each answers false when it refuses the data.
bool GrImageReadAtex(u32 size, const u8* data, std::vector<u8>* expanded, u32* workSlot);
