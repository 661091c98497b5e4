// The terrain's tile textures: one entry per distinct tile texture file,
// the cache that holds them by tile id and by name, and the conversion of a
// plain tile file into the converted tile file.
//
// A tile texture arrives as a 256 x 256 DXT3 image whose four quadrants are
// colour variants of the tile with the transition shapes in their alpha.
// From it the terrain derives a 128 x 128 low-resolution image of 16
// transition slots (blocks in slot-major order) and the tile's average
// colour, and stores both after the image in the file (trntiletex.h holds
// the layout). TrnTileConvert does that from the bytes of a plain file; the
// entry loader rewrites an archive file with its result once and reads the
// converted form afterwards. A file named by a disk path is converted in
// memory on every load and never rewritten, so a downloaded map cannot make
// the client rewrite files outside the archive. A file that cannot be read
// or converted gives a solid white entry and a warning; nothing is asserted
// on file data. Everything runs on the map's thread.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/rtl/array.h"
#include "base/rtl/handle.h"
#include "base/rtl/types.h"

namespace ITerrain {

constexpr u32 MAP_TILE_MAX_COUNT = 63;
constexpr u32 LTILE_TEXEL_CX = 128, LTILE_TEXEL_CY = 128;
constexpr u32 HTILE_TEXEL_CX = 256, HTILE_TEXEL_CY = 256;
constexpr u32 HTILE_LEVELS = 9;
constexpr u32 TILE_LEVELS = 4;   // levels of the low-resolution slot image
constexpr u32 TILE_SLOTS = 16;
// Blocks of all slots of level L: 16 * (8 >> L)^2; all four levels.
constexpr u32 TILE_SLOT_BLOCKS = 16 * (64 + 16 + 4 + 1);

// The first block of slot s at level L of a slot-major image.
inline u32 TrnTileSlotBlock(u32 level, u32 slot) {
  static const u32 LEVEL_START[TILE_LEVELS] = {0, 16 * 64, 16 * 80, 16 * 84};
  const u32 side = 8u >> level;
  return LEVEL_START[level] + slot * side * side;
}

struct CTileTexture {
  std::u16string name;
  std::vector<u8> slots;     // TILE_SLOT_BLOCKS DXT3 blocks, slot-major
  u8** hiRes = nullptr;      // 256 x 256 DXT3, 9 levels; null once the atlas has it
  float atlasU = 0, atlasV = 0;
  u16 color = 0xFFFF;        // average colour, RGB565

  ~CTileTexture();
};

// The texture of every tile in one atlas (full-detail chunks draw from it).
struct CTileAtlas {
  HHandle texture = nullptr;
  float slotU = 0, slotV = 0;       // UV size of one slot
  float texelU = 0, texelV = 0;     // UV size of one atlas texel
  float blankU = 0, blankV = 0;     // centre of slot 0 (blank)
  float extentU = 0, extentV = 0;   // UV extent of one quadrant
  float quadU[4] = {}, quadV[4] = {};  // quadrant origins, inset by 8.5 texels
  u32 across = 0, down = 0;
  u32 advX = 0, advY = 0;           // the next free slot
};

struct CTileCache {
  CTileAtlas atlas;
  std::vector<CTileTexture*> byId;  // entry of each tile id
  std::unordered_map<std::u16string, std::unique_ptr<CTileTexture>> byName;  // lower-case keys
  std::vector<u16> colors;          // average colour of each tile id

  ~CTileCache();
};

// The derived parts of a tile image: the slot-major low-resolution image as
// a DDS file and the average colour.
bool TrnTexFileWriteTiles(u8* const* image, TArray<u8>* ddsOut);
u16 TrnTexFileWriteColor(u8* const* image);

// The converted tile file of a plain tile file's bytes: the image (256 x
// 256 DXT3) completed to 9 levels and written in the tile format, then the
// derived chunks and the trailer. False (out empty) when the data are not a
// readable 256 x 256 DXT3 image.
bool TrnTileConvert(const u8* data, u32 size, TArray<u8>* out);

// Entries. Create loads the file and, when there is none or it fails,
// logs the warning and makes the entry solid white; CreateSolid gives the
// "SolidWhite" entry.
CTileTexture* TrnTileTextureCreate(const char16_t* name, HHandle file);
CTileTexture* TrnTileTextureCreateSolid();
void TrnTileTextureSolid(CTileTexture* entry);

// The atlas for `count` tiles (count <= MAP_TILE_MAX_COUNT) with slot 0
// blank; Add places the next tile and hands its image to the atlas.
void TrnTileAtlasBuild(CTileAtlas* atlas, u32 count);
void TrnTileAtlasAdd(CTileAtlas* atlas, CTileTexture* entry);

}  // namespace ITerrain
