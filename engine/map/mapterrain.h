// The map's Terrain chunk: the bloat that expands the Stripped chunk into
// its Bloated form, and the import that builds a client terrain from the
// Bloated form.
//
// Both take bytes from a downloaded file: every sub-chunk is checked against
// the end of the data and its expected tag, sizes against the terrain's
// dims, and a damaged chunk makes them fail without reading past the end.
// They report progress through the map's tracker, one task per sub-chunk,
// and run on the map's thread.
#pragma once

#include "base/rtl/array.h"
#include "engine/map/services/msprogress.h"
#include "engine/map/terrain/terrain.h"

namespace ITerrain {

// Terrain creation flag: the first dependency name is the shine texture.
constexpr u32 TRN_FLAG_SHINE_TEXTURE = 0x8;

// A new terrain over mapRect from Bloated chunk data, or null when the data
// are damaged (nothing is logged here; the caller reports). `names` is the
// chunk's dependency list (names each ended by a 0, then an empty name).
CTerrain* TrnDataImport(const TrnRectF& mapRect, u32 flags, u32 dataLength, const u8* data,
                        const char16_t* names, MsProgress* progress);
// TrnDataImport that logs "Terrain: Failed to import data." on failure.
CTerrain* TrnImport(const TrnRectF& mapRect, u32 flags, u32 dataLength, const u8* data,
                    const char16_t* names, MsProgress* progress);

// Appends the Bloated form of Stripped chunk data to `out`; false when the
// data are damaged (what was appended stays). The terrain's dims must fit
// mapRect exactly.
bool TrnBloat(const TrnRectF& mapRect, u32 stripDataLength, const u8* stripData,
              MsProgress* progress, TArray<u8>* out);

}  // namespace ITerrain
