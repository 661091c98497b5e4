// Terrain tile texture files: the DXT3 block operations the tile slots and
// the tile's average colour need, and the converted tile file.
//
// A converted tile file is the tile image (N bytes) followed by a chunk
// container of type 7 (chunk 1: the low-resolution slot image, chunk 2: the
// average colour as u16 RGB565) and a trailer {u32 N, u32 0, u32
// 0x41545458}. Files come from the archive, so TrnTileFileRead checks the
// layout against the data and refuses what does not fit with a log line.
// Pure functions; any thread.
#pragma once

#include "base/rtl/array.h"
#include "base/rtl/types.h"

namespace ITerrain {

constexpr u32 DXT3_BLOCK_BYTES = 16;
constexpr u32 TRN_ATTX_TRAILER_MAGIC = 0x41545458;
constexpr u32 TRN_TILE_RIFF_TYPE = 7;
constexpr u32 TRN_TILE_CHUNK_SLOTS = 1;
constexpr u32 TRN_TILE_CHUNK_COLOR = 2;

// The block turned by 180 degrees: texel i becomes texel 15 - i, the two
// colours stay.
void TrnTileTurnBlock(const u8 in[DXT3_BLOCK_BYTES], u8 out[DXT3_BLOCK_BYTES]);
// The colour of texel 0 of a block (the image's 1 x 1 level) as RGB565.
u16 TrnTileAverageColor(const u8 block[DXT3_BLOCK_BYTES]);
// An opaque white block.
void TrnTileSolidBlock(u8 out[DXT3_BLOCK_BYTES]);

// At least 12 bytes ending in {0, 0x41545458}.
bool TrnTileFileIsConverted(const u8* data, u32 size);

struct TrnTileFileParts {
  u32 imageBytes = 0;       // N: the tile image is data[0, N)
  TArray<u8> slots{};       // chunk 1
  bool hasColor = false;    // chunk 2 is exactly 2 bytes
  u16 color = 0;
};
// The parts of a converted file; false (logged with the file's name) when
// the trailer's offset or the container does not fit the data.
bool TrnTileFileRead(const char16_t* name, const u8* data, u32 size, TrnTileFileParts* out);
// Appends the container with the two chunks and the trailer to a file
// whose first imageBytes bytes are the tile image.
void TrnTileFileAppendDerived(TArray<u8>* file, u32 imageBytes, const u8* slots, u32 slotBytes,
                              u16 color);

}  // namespace ITerrain
