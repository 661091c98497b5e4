// Tile texture blocks and the converted tile file layout.
#include "engine/map/terrain/trntiletex.h"

#include <cstring>

#include "base/rtl/log.h"
#include "base/services/riff.h"

namespace ITerrain {
namespace {

constexpr u32 TRAILER_BYTES = 12;

u32 ReadU32(const u8* p) {
  return u32(p[0]) | u32(p[1]) << 8 | u32(p[2]) << 16 | u32(p[3]) << 24;
}

void PushU32(TArray<u8>* out, u32 v) {
  for (u32 i = 0; i < 4; ++i)
    out->Push(static_cast<u8>(v >> (8 * i)));
}

u8 ReverseFields(u8 b) {
  return static_cast<u8>((b & 3) << 6 | ((b >> 2) & 3) << 4 | ((b >> 4) & 3) << 2 | (b >> 6));
}

}  // namespace

void TrnTileTurnBlock(const u8 in[DXT3_BLOCK_BYTES], u8 out[DXT3_BLOCK_BYTES]) {
  u8 turned[DXT3_BLOCK_BYTES];
  for (u32 i = 0; i < 8; ++i) {
    const u8 b = in[7 - i];
    turned[i] = static_cast<u8>(b << 4 | b >> 4);
  }
  std::memcpy(turned + 8, in + 8, 4);  // the colours stay
  for (u32 i = 0; i < 4; ++i)
    turned[12 + i] = ReverseFields(in[15 - i]);
  std::memcpy(out, turned, DXT3_BLOCK_BYTES);
}

u16 TrnTileAverageColor(const u8 block[DXT3_BLOCK_BYTES]) {
  u32 rgb[4][3];
  for (u32 c = 0; c < 2; ++c) {
    const u32 v = u32(block[8 + 2 * c]) | u32(block[9 + 2 * c]) << 8;
    const u32 r5 = v >> 11, g6 = (v >> 5) & 63, b5 = v & 31;
    rgb[c][0] = r5 << 3 | r5 >> 2;
    rgb[c][1] = g6 << 2 | g6 >> 4;
    rgb[c][2] = b5 << 3 | b5 >> 2;
  }
  for (u32 k = 0; k < 3; ++k) {
    rgb[2][k] = (2 * rgb[0][k] + rgb[1][k] + 1) / 3;
    rgb[3][k] = (rgb[0][k] + 2 * rgb[1][k] + 1) / 3;
  }
  const u32* c = rgb[block[12] & 3];
  const u32 r5 = (c[0] - c[0] / 32 + 4) / 8, g6 = (c[1] - c[1] / 64 + 2) / 4,
            b5 = (c[2] - c[2] / 32 + 4) / 8;
  return static_cast<u16>(r5 << 11 | g6 << 5 | b5);
}

void TrnTileSolidBlock(u8 out[DXT3_BLOCK_BYTES]) {
  std::memset(out, 0xFF, 8);  // alpha 15 everywhere
  out[8] = out[9] = 0xFF;     // colour 0 white
  std::memset(out + 10, 0, 6);
}

bool TrnTileFileIsConverted(const u8* data, u32 size) {
  return size >= TRAILER_BYTES && ReadU32(data + size - 4) == TRN_ATTX_TRAILER_MAGIC &&
         ReadU32(data + size - 8) == 0;
}

bool TrnTileFileRead(const char16_t* name, const u8* data, u32 size, TrnTileFileParts* out) {
  *out = TrnTileFileParts{};
  if (!TrnTileFileIsConverted(data, size))
    return false;
  const u32 end = size - TRAILER_BYTES;
  const u32 n = ReadU32(data + end);
  if (n > end) {
    LogPrintf(2, u"Terrain texture '%s': converted data outside the file", name);
    return false;
  }
  HRiff riff = RiffOpen(RIFF_OPEN_NO_COPY, end - n, data + n);
  if (!riff || RiffGetType(end - n, data + n) != TRN_TILE_RIFF_TYPE) {
    LogPrintf(2, u"Terrain texture '%s': converted data unreadable", name);
    if (riff)
      HandleClose(riff);
    return false;
  }
  out->imageBytes = n;
  u32 bytes = 0;
  if (const void* slots = RiffLockChunk(riff, TRN_TILE_CHUNK_SLOTS, &bytes)) {
    out->slots.AppendRun(static_cast<const u8*>(slots), bytes);
    RiffUnlockChunk(riff, TRN_TILE_CHUNK_SLOTS);
  }
  if (const void* color = RiffLockChunk(riff, TRN_TILE_CHUNK_COLOR, &bytes)) {
    if (bytes == 2) {
      const u8* c = static_cast<const u8*>(color);
      out->hasColor = true;
      out->color = static_cast<u16>(c[0] | c[1] << 8);
    }
    RiffUnlockChunk(riff, TRN_TILE_CHUNK_COLOR);
  }
  HandleClose(riff);
  return true;
}

void TrnTileFileAppendDerived(TArray<u8>* file, u32 imageBytes, const u8* slots, u32 slotBytes,
                              u16 color) {
  HRiff riff = RiffCreate(TRN_TILE_RIFF_TYPE);
  TArray<u8>* chunk = RiffLockChunkWrite(riff, TRN_TILE_CHUNK_SLOTS);
  chunk->AppendRun(slots, slotBytes);
  RiffUnlockChunkWrite(riff, TRN_TILE_CHUNK_SLOTS);
  chunk = RiffLockChunkWrite(riff, TRN_TILE_CHUNK_COLOR);
  chunk->Push(static_cast<u8>(color));
  chunk->Push(static_cast<u8>(color >> 8));
  RiffUnlockChunkWrite(riff, TRN_TILE_CHUNK_COLOR);
  RiffWrite(riff, file);
  HandleClose(riff);
  PushU32(file, imageBytes);
  PushU32(file, 0);
  PushU32(file, TRN_ATTX_TRAILER_MAGIC);
}

}  // namespace ITerrain
