// The graphics core's image layer: the thin front of the image library that
// textures, screen captures and texture saving use. It reads image files by
// their content, writes them by the extension of their name, and converts,
// blits, scales and completes mip chains of whole images.
//
// An image is an image-library block (a level table followed by the levels,
// and a palette for paletted formats); GrImageAlloc and GrImageFree make and
// free one. Reading takes untrusted bytes: unknown or damaged content gives
// 0 with every output cleared, never an assertion. Caller errors (a missing
// palette for a paletted format, unaligned blit rectangles) assert, after
// which the call does nothing.
#pragma once

#include "base/rtl/array.h"
#include "base/rtl/types.h"
#include "engine/gr/img/imgblt.h"
#include "engine/gr/img/imgfmt.h"

u8** GrImageAlloc(GrPixelFormat format, const Coord2u& dims, u32 levels, u32** palette);
void GrImageFree(u8** bits);
u32 GrImageCalcLevelCount(const Coord2u& dims);

// Reads an image by content. Every output is optional, but asking for the
// palette needs the bits. A paletted image read without its palette comes
// back as ARGB 8888 (a palette entry with alpha) or RGB 888; deciding that
// for a format-only request reads the pixels and frees them. The block holds
// the full chain of the dims; *levels is the number the file provided.
bool GrImageRead(u32 bytes, const void* data, u8*** bits, u32** palette, GrPixelFormat* format,
                 Coord2u* dims, u32* levels);
bool GrImageReadFile(const char16_t* fileName, u8*** bits, u32** palette, GrPixelFormat* format,
                     Coord2u* dims, u32* levels);
// Reads a DDS cube map with all six faces into a six-face block.
bool GrImageReadDds(u32 bytes, const void* data, u8**** faces, GrPixelFormat* format,
                    Coord2u* dims, u32* levels);

// Encodes the image with the writer of the name's extension (after the last
// dot, or the whole name; case ignored) into fileData, emptied first.
// Writes the full chain, or levelCount levels when that is smaller and not 0.
// 0 for an unknown extension or a refused image.
u32 GrImageWrite(TArray<u8>& fileData, const char16_t* fileName, const u8* const* bits,
                 const u32* palette, GrPixelFormat format, const Coord2u& dims, u32 levelCount);
// Encodes and writes the file; false when encoding or writing fails.
bool GrImageSave(const char16_t* fileName, const u8* const* bits, const u32* palette,
                 GrPixelFormat format, const Coord2u& dims, u32 levelCount);

// Blits a rectangle of every common level (at most levelCount when not 0).
// Positions and sizes must be aligned to the destination's block and every
// side a power of two.
void GrImageBlt(u8* const* destBits, const u32* destPalette, GrPixelFormat destFormat,
                const Coord2u& destPos, const Coord2u& destDims, const u8* const* sourceBits,
                const u32* sourcePalette, GrPixelFormat sourceFormat, const Rect2u& sourceRect,
                const Coord2u& sourceDims, u32 levelCount, u32 bltFlags);
void GrImageConvert(u8* const* destBits, const u32* destPalette, GrPixelFormat destFormat,
                    const u8* const* sourceBits, const u32* sourcePalette,
                    GrPixelFormat sourceFormat, const Coord2u& dims, u32 levelCount,
                    u32 bltFlags);
// Fills levels levelsProvided .. wanted - 1 (wanted 0: the full chain) with a
// bicubic filter of the given sharpness.
void GrImageGenerateMips(u8* const* bits, const u32* palette, GrPixelFormat format,
                         const Coord2u& dims, u32 levelsProvided, u32 levelsWanted,
                         float sharpness);
// Scales level 0 of the source into level 0 of the destination.
void GrImageScale(u8* const* destBits, const u32* destPalette, GrPixelFormat destFormat,
                  const Coord2u& destDims, const u8* const* sourceBits, const u32* sourcePalette,
                  GrPixelFormat sourceFormat, const Coord2u& sourceDims, float sharpness);
