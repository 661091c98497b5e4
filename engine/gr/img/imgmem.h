// Image memory: one allocation holding an image's level table, an optional
// palette and the pixels of every level, smallest level first. Blocks are
// released with the allocator's free.
//
// Sizes are computed in 64 bits before anything is allocated; an image whose
// block would exceed what the allocator can hand out is refused (null) rather
// than allocated short, since dimensions often come from files.
#pragma once

#include "base/rtl/types.h"
#include "engine/gr/img/imgfmt.h"

// Spare level-table slots: a table has max(levels + 5, 12) entries.
constexpr u32 IMG_MEM_MIN_LEVEL_SLOTS = 12;
constexpr u32 IMG_MEM_SPARE_LEVEL_SLOTS = 5;
constexpr u32 IMG_MEM_PALETTE_BYTES = 256 * 4;
constexpr u32 IMG_MEM_CUBE_FACES = 6;

// Level table of a new image; null when the image is too large. palette, when
// given, receives the palette address for a paletted format and null otherwise.
u8** ImgMemAlloc(GrPixelFormat format, const Coord2u& dims, u32 levels, u32** palette);
// Face table (six level tables) of a new cube image; null when too large.
u8*** ImgMemAllocCube(GrPixelFormat format, const Coord2u& dims, u32 levels);
// Changes the number of levels to the count for dims (the new level 0) and
// levels; returns the block to use from now on (the old one may be freed),
// or null, leaving the old block as it was, when the new size is too large.
u8** ImgMemResizeBits(u8** bits, u32 bitCount, const Coord2u& blockSize, const Coord2u& dims,
                      u32 levels);
u8** ImgMemResize(u8** bits, GrPixelFormat format, const Coord2u& dims, u32 levels);
u32 ImgMemValidate(u8** bits, GrPixelFormat format, const Coord2u& dims, u32 levels,
                   const u32* palette);
u32 ImgMemValidateCube(u8*** bits, GrPixelFormat format, const Coord2u& dims, u32 levels);

u8** ImgMemAllocBits(u32 bitCount, const Coord2u& blockSize, const Coord2u& dims, u32 levels,
                     u32** palette);
u8*** ImgMemAllocCubeBits(u32 bitCount, const Coord2u& blockSize, const Coord2u& dims, u32 levels);
u32 ImgMemValidateCubeBits(u8*** bits, u32 bitCount, const Coord2u& blockSize, const Coord2u& dims,
                           u32 levels);
// Returns false when the block would exceed the allocator's limit.
bool ImgMemCalcLayout(u32 bitCount, const Coord2u& blockSize, const Coord2u& dims, u32 levels,
                      u32 levelSlots, bool withPalette, u64* tableBytes, u64* paletteBytes,
                      u64* dataBytes);
void ImgMemFillLevelTable(u8** table, u32 bitCount, const Coord2u& blockSize, const Coord2u& dims,
                          u32 levels, u32 levelSlots, u64 firstOffset);
