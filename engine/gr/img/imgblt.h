// Pixel converters and the blit dispatcher. Every converter handles one
// (destination format, source format, blit flags) triple and registers
// itself before main; the dispatcher uses a direct converter when one is
// registered and otherwise goes through ARGB 8888.
#pragma once

#include "base/rtl/hashtable.h"
#include "base/rtl/types.h"
#include "engine/gr/img/imgfmt.h"

// Blit flags.
constexpr u32 GR_BLT_BLEND = 0x1;
constexpr u32 GR_BLT_PRESERVE_DEST_ALPHA = 0x2;
constexpr u32 GR_BLT_PRESERVE_DEST_RGB = 0x4;

// A dispatcher call handles fewer levels than this.
constexpr u32 MAX_LEVEL_COUNT = 13;

class ImgBlitter {
 public:
  ImgBlitter() = default;
  ImgBlitter(const ImgBlitter&) = delete;
  ImgBlitter& operator=(const ImgBlitter&) = delete;
  virtual ~ImgBlitter();

  // Converts one rectangle of size->x by size->y pixels. Pitches are the
  // bytes from one row (a row of blocks for compressed formats) to the next.
  // Palettes and inverse are null unless the format is paletted.
  virtual void Convert(u8* destBits, const u32* destPalette, const u8* inverse, u32 destPitch,
                       const u8* sourceBits, const u32* sourcePalette, u32 sourcePitch,
                       const Coord2u* size) const = 0;

  u32 destFormat = 0;
  u32 sourceFormat = 0;
  u32 bltFlags = 0;
  u32 key = 0;
  THashLink m_link;  // in the registry
};

// The plain form of a converter.
using ImgConvertFn = void (*)(u8* destBits, const u32* destPalette, const u8* inverse,
                              u32 destPitch, const u8* sourceBits, const u32* sourcePalette,
                              u32 sourcePitch, const Coord2u* size);

// A registered converter that runs a function; static instances register
// themselves.
class CImgBlitterFn final : public ImgBlitter {
 public:
  CImgBlitterFn(GrPixelFormat dest, GrPixelFormat source, u32 flags, ImgConvertFn fn);
  void Convert(u8* destBits, const u32* destPalette, const u8* inverse, u32 destPitch,
               const u8* sourceBits, const u32* sourcePalette, u32 sourcePitch,
               const Coord2u* size) const override;

 private:
  ImgConvertFn m_fn;
};

void ImgBltRegister(ImgBlitter* record, GrPixelFormat destFormat, GrPixelFormat sourceFormat,
                    u32 bltFlags);
const ImgBlitter* ImgBltFind(const ImgBlitter& keyRecord);
const ImgBlitter* ImgBltFind(GrPixelFormat destFormat, GrPixelFormat sourceFormat, u32 bltFlags);
// Calls fn for every registered converter.
void ImgBltForEach(void (*fn)(const ImgBlitter& record, void* param), void* param);

void ImgBltChoosePasses(GrPixelFormat destFormat, GrPixelFormat sourceFormat, u32 bltFlags,
                        bool palettesEqual, const ImgBlitter** passOne, const ImgBlitter** passTwo);
void ImgBltCalcPitches(GrPixelFormat format, u32 width, u32 levels, u32* pitches);

void ImgBltLevels(u8* const* destBits, const u32* destPalette, GrPixelFormat destFormat,
                  const u32* destPitches, const u8* const* sourceBits, const u32* sourcePalette,
                  GrPixelFormat sourceFormat, const u32* sourcePitches, const Coord2u& dims,
                  u32 levels, u32 bltFlags, u32* outPasses);

void ImgBlt(u8* const* destBits, const u32* destPalette, GrPixelFormat destFormat,
            const Coord2u& destPos, const Coord2u& destDims, const u32* destPitches,
            const u8* const* sourceBits, const u32* sourcePalette, GrPixelFormat sourceFormat,
            const Rect2u& sourceRect, const Coord2u& sourceDims, const u32* sourcePitches,
            u32 levels, u32 bltFlags, u32* outPasses);

// Recomputes a rectangle (in destination blocks of `level`) from the level
// above with the format's mip filter.
void ImgBltRegenerateRect(u8* const* destBits, GrPixelFormat destFormat, const Coord2u& destDims,
                          const u32* destPitches, const Coord2u& blockSize, u32 bytesPerBlock,
                          const Rect2u& rect, u32 level);

// Referenced by the dispatcher so that the converter files, which only hold
// self-registering records, are always linked in.
void ImgConvLinkUncompressed();
void ImgConvLinkDxt();
