#include "engine/gr/img/imgmem.h"

#include <algorithm>
#include <cstring>

#include "base/os/errdump/ederror.h"
#include "base/os/exe/memory.h"
#include "base/rtl/mathutil.h"

namespace {

constexpr u64 IMG_MEM_PTR = sizeof(void*);
// The largest block the allocator hands out.
constexpr u64 IMG_MEM_MAX_BLOCK = MAX_ALLOC - 1;

u64 IRound4(u64 value) {
  return (value + 3) & ~u64(3);
}

// Bytes of one face of a cube block: each face starts with its level table,
// so faces follow each other on pointer boundaries.
u64 ICubeFaceBytes(u64 tableBytes, u64 dataBytes) {
  return (tableBytes + dataBytes + IMG_MEM_PTR - 1) & ~(IMG_MEM_PTR - 1);
}

// Count rule: the full chain of dims, lowered to a smaller non-zero request.
u32 ICountLevels(const Coord2u& dims, u32 levels) {
  u32 count = ImgCalcLevelCount(dims);
  if (levels && levels < count)
    count = levels;
  ASSERT(count);
  return count;
}

bool IBlockSizeValid(const Coord2u& blockSize) {
  ASSERT(MathIsPow2(blockSize.x));
  ASSERT(MathIsPow2(blockSize.y));
  return MathIsPow2(blockSize.x) && MathIsPow2(blockSize.y);
}

u32 ISlotsFor(u32 count) {
  return std::max(count + IMG_MEM_SPARE_LEVEL_SLOTS, IMG_MEM_MIN_LEVEL_SLOTS);
}

bool IFormatNotPaletted(GrPixelFormat format) {
  ASSERT(format < GR_FORMATS);
  if (format >= GR_FORMATS)
    return false;
  ASSERT(!(ImgFmtClassify(format) & IMG_FMT_PALETTED));
  return !(ImgFmtClassify(format) & IMG_FMT_PALETTED);
}

// Checks the level pointers of one level table against the layout that
// starts at firstOffset from base, and that the spare slots are null.
bool ILevelTableMatches(u8* const* table, const u8* base, u32 bitCount, const Coord2u& blockSize,
                        const Coord2u& dims, u32 count, u32 levelSlots, u64 firstOffset) {
  u64 offset = firstOffset;
  for (u32 level = count; level-- > 0;) {
    if (table[level] != base + offset)
      return false;
    offset = IRound4(offset + ImgCalcLevelSize64(bitCount, blockSize, dims, level));
  }
  for (u32 slot = count; slot < levelSlots; ++slot)
    if (table[slot])
      return false;
  return true;
}

// The level slots of a table that starts tableStart bytes into the block at
// base, read from where its smallest level starts (right after the table and
// palette); false unless they exceed count and lie inside the block.
bool ISlotsBeforeSmallest(unsigned_ptr base, u64 tableStart, const u8* smallestLevel,
                          u64 paletteBytes, u32 count, u64 usable, u32* levelSlots) {
  unsigned_ptr smallest = reinterpret_cast<unsigned_ptr>(smallestLevel);
  if (smallest < base + tableStart + paletteBytes)
    return false;
  u64 slots = (smallest - base - tableStart - paletteBytes) / IMG_MEM_PTR;
  if (slots <= count || tableStart + slots * IMG_MEM_PTR > usable)
    return false;
  *levelSlots = u32(slots);
  return true;
}

}  // namespace

bool ImgMemCalcLayout(u32 bitCount, const Coord2u& blockSize, const Coord2u& dims, u32 levels,
                      u32 levelSlots, bool withPalette, u64* tableBytes, u64* paletteBytes,
                      u64* dataBytes) {
  ASSERT(levelSlots > levels);
  *tableBytes = u64(levelSlots) * IMG_MEM_PTR;
  *paletteBytes = withPalette ? IMG_MEM_PALETTE_BYTES : 0;
  u64 start = *tableBytes + *paletteBytes;
  u64 offset = start;
  for (u32 level = levels; level-- > 0;) {
    u64 size = ImgCalcLevelSize64(bitCount, blockSize, dims, level);
    // Both terms are checked against the limit first, so the sum cannot wrap.
    if (size > IMG_MEM_MAX_BLOCK || (offset = IRound4(offset + size)) > IMG_MEM_MAX_BLOCK) {
      *dataBytes = 0;
      return false;
    }
  }
  *dataBytes = offset - start;
  return true;
}

void ImgMemFillLevelTable(u8** table, u32 bitCount, const Coord2u& blockSize, const Coord2u& dims,
                          u32 levels, u32 levelSlots, u64 firstOffset) {
  u8* base = reinterpret_cast<u8*>(table);
  u64 offset = firstOffset;
  for (u32 level = levels; level-- > 0;) {
    table[level] = base + offset;
    offset = IRound4(offset + ImgCalcLevelSize64(bitCount, blockSize, dims, level));
  }
  for (u32 slot = levels; slot < levelSlots; ++slot)
    table[slot] = nullptr;
}

u8** ImgMemAllocBits(u32 bitCount, const Coord2u& blockSize, const Coord2u& dims, u32 levels,
                     u32** palette) {
  if (!IBlockSizeValid(blockSize))
    return nullptr;
  u32 count = ICountLevels(dims, levels);
  u32 levelSlots = ISlotsFor(count);
  u64 tableBytes, paletteBytes, dataBytes;
  if (!ImgMemCalcLayout(bitCount, blockSize, dims, count, levelSlots, palette != nullptr,
                        &tableBytes, &paletteBytes, &dataBytes))
    return nullptr;
  u8** table = static_cast<u8**>(ALLOC(tableBytes + paletteBytes + dataBytes, 0));
  ImgMemFillLevelTable(table, bitCount, blockSize, dims, count, levelSlots,
                       tableBytes + paletteBytes);
  if (palette)
    *palette = reinterpret_cast<u32*>(reinterpret_cast<u8*>(table) + tableBytes);
  return table;
}

u8** ImgMemAlloc(GrPixelFormat format, const Coord2u& dims, u32 levels, u32** palette) {
  ASSERT(format < GR_FORMATS);
  if (format >= GR_FORMATS)
    return nullptr;
  bool paletted = ImgFmtClassify(format) & IMG_FMT_PALETTED;
  if (palette && !paletted)
    *palette = nullptr;
  Coord2u block;
  ImgFmtGetBlockSize(&block, format);
  return ImgMemAllocBits(ImgFmtGetBitCount(format), block, dims, levels,
                         paletted ? palette : nullptr);
}

u8*** ImgMemAllocCubeBits(u32 bitCount, const Coord2u& blockSize, const Coord2u& dims, u32 levels) {
  if (!IBlockSizeValid(blockSize))
    return nullptr;
  u32 count = ICountLevels(dims, levels);
  u32 levelSlots = ISlotsFor(count);
  u64 tableBytes, paletteBytes, dataBytes;
  if (!ImgMemCalcLayout(bitCount, blockSize, dims, count, levelSlots, false, &tableBytes,
                        &paletteBytes, &dataBytes))
    return nullptr;
  ASSERT(!paletteBytes);
  u64 faceBytes = ICubeFaceBytes(tableBytes, dataBytes);
  u64 total = IMG_MEM_CUBE_FACES * IMG_MEM_PTR + IMG_MEM_CUBE_FACES * faceBytes;
  if (total > IMG_MEM_MAX_BLOCK)
    return nullptr;
  u8*** faces = static_cast<u8***>(ALLOC(total, 0));
  u8* base = reinterpret_cast<u8*>(faces);
  for (u32 f = 0; f < IMG_MEM_CUBE_FACES; ++f) {
    u8** table = reinterpret_cast<u8**>(base + IMG_MEM_CUBE_FACES * IMG_MEM_PTR + f * faceBytes);
    faces[f] = table;
    ImgMemFillLevelTable(table, bitCount, blockSize, dims, count, levelSlots, tableBytes);
  }
  return faces;
}

u8*** ImgMemAllocCube(GrPixelFormat format, const Coord2u& dims, u32 levels) {
  if (!IFormatNotPaletted(format))
    return nullptr;
  Coord2u block;
  ImgFmtGetBlockSize(&block, format);
  return ImgMemAllocCubeBits(ImgFmtGetBitCount(format), block, dims, levels);
}

u8** ImgMemResizeBits(u8** bits, u32 bitCount, const Coord2u& blockSize, const Coord2u& dims,
                      u32 levels) {
  if (!IBlockSizeValid(blockSize))
    return nullptr;
  u32 count = ICountLevels(dims, levels);
  u32 prevLevels = 0;
  while (bits[prevLevels])
    ++prevLevels;
  ASSERT(prevLevels);
  if (count == prevLevels)
    return bits;

  // The smallest level starts right after the table.
  unsigned_ptr smallest = reinterpret_cast<unsigned_ptr>(bits[prevLevels - 1]);
  u32 levelSlots = u32((smallest - reinterpret_cast<unsigned_ptr>(bits)) / IMG_MEM_PTR);

  if (levelSlots >= count + 1) {
    u64 tableBytes, paletteBytes, dataBytes;
    if (!ImgMemCalcLayout(bitCount, blockSize, dims, count, levelSlots, false, &tableBytes,
                          &paletteBytes, &dataBytes))
      return nullptr;
    if (REALLOC(bits, tableBytes + dataBytes, MEM_FLAG_GROW_IN_PLACE)) {
      ImgMemFillLevelTable(bits, bitCount, blockSize, dims, count, levelSlots, tableBytes);
      return bits;
    }
  }

  u8** fresh = ImgMemAllocBits(bitCount, blockSize, dims, count, nullptr);
  if (!fresh)
    return nullptr;
  if (count > prevLevels) {
    for (u32 k = 0; k < prevLevels; ++k) {
      u32 level = k + (count - prevLevels);
      memcpy(fresh[level], bits[k], ImgCalcLevelSize64(bitCount, blockSize, dims, level));
    }
  } else {
    for (u32 k = 0; k < count; ++k)
      memcpy(fresh[k], bits[k + (prevLevels - count)],
             ImgCalcLevelSize64(bitCount, blockSize, dims, k));
  }
  FREE(bits);
  return fresh;
}

u8** ImgMemResize(u8** bits, GrPixelFormat format, const Coord2u& dims, u32 levels) {
  if (!IFormatNotPaletted(format))
    return nullptr;
  Coord2u block;
  ImgFmtGetBlockSize(&block, format);
  return ImgMemResizeBits(bits, ImgFmtGetBitCount(format), block, dims, levels);
}

u32 ImgMemValidate(u8** bits, GrPixelFormat format, const Coord2u& dims, u32 levels,
                   const u32* palette) {
  ASSERT(format < GR_FORMATS);
  if (!bits || format >= GR_FORMATS)
    return 0;
  Coord2u blockSize;
  ImgFmtGetBlockSize(&blockSize, format);
  u32 bitCount = ImgFmtGetBitCount(format);
  u32 count = ICountLevels(dims, levels);
  u64 usable = MemSize(bits);
  if (usable <= u64(count + 1) * IMG_MEM_PTR)
    return 0;
  bool withPalette = (ImgFmtClassify(format) & IMG_FMT_PALETTED) && palette;
  u64 paletteBytes = withPalette ? IMG_MEM_PALETTE_BYTES : 0;
  u32 levelSlots;
  if (!ISlotsBeforeSmallest(reinterpret_cast<unsigned_ptr>(bits), 0, bits[count - 1], paletteBytes,
                            count, usable, &levelSlots))
    return 0;
  u64 tableBytes, layoutPaletteBytes, dataBytes;
  if (!ImgMemCalcLayout(bitCount, blockSize, dims, count, levelSlots, withPalette, &tableBytes,
                        &layoutPaletteBytes, &dataBytes))
    return 0;
  u64 total = tableBytes + layoutPaletteBytes + dataBytes;
  if (usable < total || usable > total + 4096)
    return 0;
  return ILevelTableMatches(bits, reinterpret_cast<u8*>(bits), bitCount, blockSize, dims, count,
                            levelSlots, tableBytes + paletteBytes)
             ? 1
             : 0;
}

u32 ImgMemValidateCubeBits(u8*** bits, u32 bitCount, const Coord2u& blockSize, const Coord2u& dims,
                           u32 levels) {
  if (!bits || !IBlockSizeValid(blockSize))
    return 0;
  u32 count = ICountLevels(dims, levels);
  u64 usable = MemSize(bits);
  if (usable <= u64(count + 7) * IMG_MEM_PTR)
    return 0;
  unsigned_ptr base = reinterpret_cast<unsigned_ptr>(bits);
  u64 facesBytes = IMG_MEM_CUBE_FACES * IMG_MEM_PTR;
  // Face 0's level table follows the face table; read it only where it lies
  // inside the block.
  unsigned_ptr face0 = reinterpret_cast<unsigned_ptr>(bits[0]);
  if (face0 != base + facesBytes)
    return 0;
  u32 levelSlots;
  if (!ISlotsBeforeSmallest(base, facesBytes, bits[0][count - 1], 0, count, usable, &levelSlots))
    return 0;
  u64 tableBytes, paletteBytes, dataBytes;
  if (!ImgMemCalcLayout(bitCount, blockSize, dims, count, levelSlots, false, &tableBytes,
                        &paletteBytes, &dataBytes))
    return 0;
  u64 faceBytes = ICubeFaceBytes(tableBytes, dataBytes);
  u64 total = facesBytes + IMG_MEM_CUBE_FACES * faceBytes;
  if (usable < total || usable > total + 4096)
    return 0;
  for (u32 f = 0; f < IMG_MEM_CUBE_FACES; ++f) {
    u8* face = reinterpret_cast<u8*>(base + facesBytes + f * faceBytes);
    if (reinterpret_cast<u8*>(bits[f]) != face)
      return 0;
    if (!ILevelTableMatches(bits[f], face, bitCount, blockSize, dims, count, levelSlots,
                            tableBytes))
      return 0;
  }
  return 1;
}

u32 ImgMemValidateCube(u8*** bits, GrPixelFormat format, const Coord2u& dims, u32 levels) {
  if (!IFormatNotPaletted(format))
    return 0;
  Coord2u block;
  ImgFmtGetBlockSize(&block, format);
  return ImgMemValidateCubeBits(bits, ImgFmtGetBitCount(format), block, dims, levels);
}
