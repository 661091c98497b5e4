// Tile texture entries, their conversion and the atlas.
#include "engine/map/terrain/trntilecache.h"

#include <algorithm>
#include <cstring>

#include "base/os/errdump/ederror.h"
#include "base/rtl/file.h"
#include "base/rtl/log.h"
#include "base/rtl/propctx.h"
#include "base/services/riff.h"
#include "engine/gr/grimage.h"
#include "engine/gr/grtexmod.h"
#include "engine/gr/grtexture.h"
#include "engine/gr/img/imgmip.h"
#include "engine/map/terrain/trnblend.h"
#include "engine/map/terrain/trntiletex.h"

namespace ITerrain {
namespace {

constexpr Coord2u HTILE_DIMS{HTILE_TEXEL_CX, HTILE_TEXEL_CY};
constexpr Coord2u LTILE_DIMS{LTILE_TEXEL_CX, LTILE_TEXEL_CY};
constexpr u32 ATLAS_LEVELS = 6;
constexpr u32 ATLAS_FLAGS = 0x350;
constexpr u16 BLANK_COLOR = 0x8410;

struct ImageOwner {
  u8** bits = nullptr;
  ~ImageOwner() { GrImageFree(bits); }
  u8** Take() {
    u8** b = bits;
    bits = nullptr;
    return b;
  }
};

// Every block of every level of a DXT3 image (levels are not contiguous
// from level 0 on: the block holds the smallest level first).
void FillBlocks(u8** image, Coord2u dims, u32 levels, const u8 block[DXT3_BLOCK_BYTES]) {
  for (u32 l = 0; l < levels; ++l) {
    const u32 w = std::max(1u, dims.x >> l), h = std::max(1u, dims.y >> l);
    const u32 count = ((w + 3) / 4) * ((h + 3) / 4);
    for (u32 i = 0; i < count; ++i)
      std::memcpy(image[l] + i * DXT3_BLOCK_BYTES, block, DXT3_BLOCK_BYTES);
  }
}

// Fills levels `provided` .. `levels` - 1 with the format's mip filter.
void CompleteMips(u8** bits, GrPixelFormat format, Coord2u dims, u32 provided, u32 levels) {
  if (provided >= levels)
    return;
  u32 pitches[16];
  ImgBltCalcPitches(format, dims.x, levels, pitches);
  ImgMipGenerate(bits, format, dims, pitches, provided, levels);
}

// The printable name of a tile file: the archive file id or the path.
std::u16string Printable(const char16_t* name) {
  char16_t buffer[32];
  if (const u32 id = ExtractArchiveFileId(name)) {
    StrPrintf(buffer, 32, u"%#08x", id);
    return buffer;
  }
  return name;
}

// Reads a 256 x 256 DXT3 image and completes its chain; null otherwise.
u8** ReadTileImage(const u8* data, u32 size) {
  u8** bits = nullptr;
  GrPixelFormat format;
  Coord2u dims;
  u32 levels = 0;
  if (!GrImageRead(size, data, &bits, nullptr, &format, &dims, &levels))
    return nullptr;
  if (format != GR_FORMAT_DXT3 || dims.x != HTILE_TEXEL_CX || dims.y != HTILE_TEXEL_CY) {
    GrImageFree(bits);
    return nullptr;
  }
  CompleteMips(bits, format, dims, std::min(levels, HTILE_LEVELS), HTILE_LEVELS);
  return bits;
}

// The entry's images from a converted file; false when they do not read.
bool LoadConverted(CTileTexture* entry, const char16_t* name, const u8* data, u32 size) {
  TrnTileFileParts parts;
  if (!TrnTileFileRead(Printable(name).c_str(), data, size, &parts) || !parts.hasColor)
    return false;
  ImageOwner lo;
  GrPixelFormat format;
  Coord2u dims;
  u32 levels = 0;
  if (!GrImageRead(parts.slots.Count(), parts.slots.Ptr(), &lo.bits, nullptr, &format, &dims,
                   &levels) ||
      format != GR_FORMAT_DXT3 || dims.x != LTILE_TEXEL_CX || dims.y != LTILE_TEXEL_CY ||
      levels < TILE_LEVELS)
    return false;
  u8** hi = ReadTileImage(data, parts.imageBytes);
  if (!hi)
    return false;
  GrImageFree(entry->hiRes);
  entry->hiRes = hi;
  // The levels of one image block follow each other: copy level by level.
  entry->slots.resize(TILE_SLOT_BLOCKS * DXT3_BLOCK_BYTES);
  for (u32 l = 0; l < TILE_LEVELS; ++l)
    std::memcpy(&entry->slots[TrnTileSlotBlock(l, 0) * DXT3_BLOCK_BYTES], lo.bits[l],
                16 * (8u >> l) * (8u >> l) * DXT3_BLOCK_BYTES);
  entry->color = parts.color;
  return true;
}

bool LoadEntry(CTileTexture* entry, HHandle file) {
  const char16_t* name = entry->name.c_str();
  for (u32 pass = 0; pass < 2; ++pass) {
    u32 size = 0;
    const u8* data = static_cast<const u8*>(FileLockData(file, &size));
    if (!data)
      return false;
    if (TrnTileFileIsConverted(data, size)) {
      const bool ok = LoadConverted(entry, name, data, size);
      FileUnlockData(file, data);
      return ok;
    }
    LogPrintf(1, u"Bloating terrain texture: '%s'", Printable(name).c_str());
    TArray<u8> converted;
    const bool ok = TrnTileConvert(data, size, &converted);
    FileUnlockData(file, data);
    if (!ok)
      return false;
    // Only archive files are rewritten; a disk file is converted in memory.
    if (!ExtractArchiveFileId(name) ||
        !FileWrite(file, converted.Ptr(), converted.Count())) {
      return LoadConverted(entry, name, converted.Ptr(), converted.Count());
    }
  }
  return false;  // the rewritten file still reads as plain
}

}  // namespace

CTileTexture::~CTileTexture() {
  GrImageFree(hiRes);
}

CTileCache::~CTileCache() {
  HandleCloseSafe(atlas.texture);
}

bool TrnTexFileWriteTiles(u8* const* image, TArray<u8>* ddsOut) {
  // Q: level 2 of the tile (64 x 64); R: Q with each quadrant turned.
  u8* const* q = image + 2;
  constexpr Coord2u Q_DIMS{64, 64};
  constexpr u32 Q_LEVELS = 7;
  ImageOwner r{GrImageAlloc(GR_FORMAT_DXT3, Q_DIMS, Q_LEVELS, nullptr)};
  ImageOwner d{GrImageAlloc(GR_FORMAT_DXT3, LTILE_DIMS, TILE_LEVELS, nullptr)};
  ImageOwner out{GrImageAlloc(GR_FORMAT_DXT3, LTILE_DIMS, TILE_LEVELS, nullptr)};
  if (!r.bits || !d.bits || !out.bits)
    return false;
  for (u32 by = 0; by < 16; ++by)
    for (u32 bx = 0; bx < 16; ++bx) {
      const u32 qx = bx & ~7u, qy = by & ~7u;
      const u32 tx = qx + 7 - (bx & 7), ty = qy + 7 - (by & 7);
      TrnTileTurnBlock(q[0] + (by * 16 + bx) * DXT3_BLOCK_BYTES,
                       r.bits[0] + (ty * 16 + tx) * DXT3_BLOCK_BYTES);
    }
  CompleteMips(r.bits, GR_FORMAT_DXT3, Q_DIMS, 1, Q_LEVELS);
  for (u32 s = 0; s < TILE_SLOTS; ++s) {
    const TrnTransition& row = TrnTransitionRow(s);
    const Coord2u pos{(s % 4) * 32, (s / 4) * 32};
    for (u32 k = 0; k < 2; ++k) {
      const s32 code = row.code[k];
      if (code < 0)
        break;
      const u32 quad = static_cast<u32>(code) & 3;
      const Rect2u rect{(quad & 1) * 32, (quad >> 1) * 32, (quad & 1) * 32 + 32,
                        (quad >> 1) * 32 + 32};
      GrImageBlt(d.bits, nullptr, GR_FORMAT_DXT3, pos, LTILE_DIMS,
                 (code & TRN_TURNED) ? r.bits : q, nullptr, GR_FORMAT_DXT3, rect, Q_DIMS,
                 TILE_LEVELS, k ? GR_BLT_BLEND : 0);
    }
  }
  // Slot-major: per level, every slot's blocks row by row.
  for (u32 l = 0; l < TILE_LEVELS; ++l) {
    const u32 side = 8u >> l, width = 32u >> l;
    u8* dst = out.bits[l];
    for (u32 s = 0; s < TILE_SLOTS; ++s)
      for (u32 row = 0; row < side; ++row) {
        const u32 first = ((s / 4) * side + row) * width + (s % 4) * side;
        std::memcpy(dst, d.bits[l] + first * DXT3_BLOCK_BYTES, side * DXT3_BLOCK_BYTES);
        dst += side * DXT3_BLOCK_BYTES;
      }
  }
  return GrImageWrite(*ddsOut, u"dds", out.bits, nullptr, GR_FORMAT_DXT3, LTILE_DIMS,
                      TILE_LEVELS) != 0;
}

u16 TrnTexFileWriteColor(u8* const* image) {
  return TrnTileAverageColor(image[HTILE_LEVELS - 1]);
}

bool TrnTileConvert(const u8* data, u32 size, TArray<u8>* out) {
  out->Clear();
  ImageOwner image{ReadTileImage(data, size)};
  if (!image.bits)
    return false;
  TArray<u8> dds;
  if (!GrImageWrite(*out, u"attx", image.bits, nullptr, GR_FORMAT_DXT3, HTILE_DIMS,
                    HTILE_LEVELS) ||
      !TrnTexFileWriteTiles(image.bits, &dds)) {
    out->Clear();
    return false;
  }
  TrnTileFileAppendDerived(out, out->Count(), dds.Ptr(), dds.Count(),
                           TrnTexFileWriteColor(image.bits));
  return true;
}

void TrnTileTextureSolid(CTileTexture* entry) {
  u8 block[DXT3_BLOCK_BYTES];
  TrnTileSolidBlock(block);
  GrImageFree(entry->hiRes);
  entry->hiRes = GrImageAlloc(GR_FORMAT_DXT3, HTILE_DIMS, HTILE_LEVELS, nullptr);
  FillBlocks(entry->hiRes, HTILE_DIMS, HTILE_LEVELS, block);
  entry->slots.resize(TILE_SLOT_BLOCKS * DXT3_BLOCK_BYTES);
  for (u32 i = 0; i < TILE_SLOT_BLOCKS; ++i)
    std::memcpy(&entry->slots[i * DXT3_BLOCK_BYTES], block, DXT3_BLOCK_BYTES);
  entry->color = 0xFFFF;
}

CTileTexture* TrnTileTextureCreate(const char16_t* name, HHandle file) {
  auto* entry = new CTileTexture;
  entry->name = name;
  if (!file || !LoadEntry(entry, file)) {
    LogPrintf(2, u"Terrain texture '%s' failed to load.Solid texture substituted.",
              Printable(name).c_str());
    TrnTileTextureSolid(entry);
  }
  return entry;
}

CTileTexture* TrnTileTextureCreateSolid() {
  auto* entry = new CTileTexture;
  entry->name = u"SolidWhite";
  TrnTileTextureSolid(entry);
  return entry;
}

void TrnTileAtlasBuild(CTileAtlas* atlas, u32 count) {
  ASSERTMSG(count <= MAP_TILE_MAX_COUNT, "count <= MAP_TILE_MAX_COUNT");
  HandleCloseSafe(atlas->texture);
  *atlas = CTileAtlas{};
  u32 l = 0;
  while ((1u << l) < count + 1)
    ++l;
  atlas->across = 1u << (l - l / 2);
  atlas->down = 1u << (l / 2);
  const float across = static_cast<float>(atlas->across), down = static_cast<float>(atlas->down);
  atlas->slotU = 1.0f / across;
  atlas->slotV = 1.0f / down;
  atlas->texelU = 1.0f / (across * 256.0f);
  atlas->texelV = 1.0f / (down * 256.0f);
  atlas->blankU = 0.5f / across;
  atlas->blankV = 0.5f / down;
  atlas->extentU = 0.5f / across - 17.0f / (across * 256.0f);
  atlas->extentV = 0.5f / down - 17.0f / (down * 256.0f);
  for (u32 q = 0; q < 4; ++q) {
    atlas->quadU[q] = ((q & 1) ? 0.5f / across : 0.0f) + 8.5f / (across * 256.0f);
    atlas->quadV[q] = ((q & 2) ? 0.5f / down : 0.0f) + 8.5f / (down * 256.0f);
  }
  if (PropIsInteractive()) {
    atlas->texture = GrTextureCreateBlank(
        GR_FORMAT_DXT3, {atlas->across * 256, atlas->down * 256}, ATLAS_LEVELS, ATLAS_FLAGS);
    u8** blank = GrImageAlloc(GR_FORMAT_DXT3, HTILE_DIMS, HTILE_LEVELS, nullptr);
    u8 block[DXT3_BLOCK_BYTES] = {};
    block[8] = block[10] = static_cast<u8>(BLANK_COLOR);
    block[9] = block[11] = static_cast<u8>(BLANK_COLOR >> 8);
    FillBlocks(blank, HTILE_DIMS, HTILE_LEVELS, block);
    HHandle tile = GrTextureCreate(blank, GR_FORMAT_DXT3, HTILE_DIMS, HTILE_LEVELS,
                                   GR_TEXTURE_TRANSFER_OWNERSHIP | GR_TEXTURE_BLIT_SOURCE);
    if (atlas->texture && tile)
      GrTextureCopy(atlas->texture, {0, 0}, tile, 0);
    HandleCloseSafe(tile);
  }
  atlas->advX = 1 % atlas->across;
  atlas->advY = 1 / atlas->across;
}

void TrnTileAtlasAdd(CTileAtlas* atlas, CTileTexture* entry) {
  ASSERTMSG(atlas->advX < atlas->across, "m_advTilePos.x < m_tileDims.x");
  ASSERTMSG(atlas->advY < atlas->down, "m_advTilePos.y < m_tileDims.y");
  entry->atlasU = static_cast<float>(atlas->advX) * atlas->slotU;
  entry->atlasV = static_cast<float>(atlas->advY) * atlas->slotV;
  if (atlas->texture && entry->hiRes) {
    HHandle tile = GrTextureCreate(entry->hiRes, GR_FORMAT_DXT3, HTILE_DIMS, HTILE_LEVELS,
                                   GR_TEXTURE_TRANSFER_OWNERSHIP | GR_TEXTURE_BLIT_SOURCE);
    entry->hiRes = nullptr;
    if (tile)
      GrTextureCopy(atlas->texture, {atlas->advX * 256, atlas->advY * 256}, tile, 0);
    HandleCloseSafe(tile);
  }
  if (++atlas->advX == atlas->across) {
    atlas->advX = 0;
    ++atlas->advY;
  }
}

}  // namespace ITerrain
