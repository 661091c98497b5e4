#include "engine/gr/grimage.h"

#include "base/os/errdump/ederror.h"
#include "base/os/exe/memory.h"
#include "base/rtl/file.h"
#include "base/rtl/handle.h"
#include "base/rtl/mathutil.h"
#include "engine/gr/grperf.h"
#include "engine/gr/img/imgfile.h"
#include "engine/gr/img/imgmem.h"
#include "engine/gr/img/imgmip.h"
#include "engine/gr/img/imgpal.h"
#include "engine/gr/img/imgscale.h"

namespace {

bool IsPaletted(GrPixelFormat format) {
  return ImgFmtClassify(format) & IMG_FMT_PALETTED;
}

void NoteSlow(u32 passes, const char* caller, GrPixelFormat dest, GrPixelFormat source,
              u32 flags) {
  if (passes > 1) GrPerfNoteSlowBlit(0, 0, caller, dest, source, flags);
}

u32 ChainLevels(const Coord2u& dims, u32 wanted) {
  u32 chain = ImgCalcLevelCount(dims);
  return (wanted && wanted < chain) ? wanted : chain;
}

Coord2u LevelDims(const Coord2u& dims, u32 level) {
  return {dims.x >> level ? dims.x >> level : 1, dims.y >> level ? dims.y >> level : 1};
}

// Converts the levels of an image into a new block of another format.
u8** ConvertedCopy(u8* const* bits, const u32* palette, GrPixelFormat format,
                   GrPixelFormat newFormat, const Coord2u& dims, u32 levels, const char* caller) {
  u8** copy = ImgMemAlloc(newFormat, dims, levels, nullptr);
  if (!copy) return nullptr;
  u32 passes = 0;
  ImgBltLevels(copy, nullptr, newFormat, nullptr, bits, palette, format, nullptr, dims, levels, 0,
               &passes);
  NoteSlow(passes, caller, newFormat, format, 0);
  return copy;
}

}  // namespace

u8** GrImageAlloc(GrPixelFormat format, const Coord2u& dims, u32 levels, u32** palette) {
  return ImgMemAlloc(format, dims, levels, palette);
}

void GrImageFree(u8** bits) {
  if (bits) FREE(bits);
}

u32 GrImageCalcLevelCount(const Coord2u& dims) {
  return ImgCalcLevelCount(dims);
}

bool GrImageRead(u32 bytes, const void* data, u8*** bits, u32** palette, GrPixelFormat* format,
                 Coord2u* dims, u32* levels) {
  ASSERTMSG(bits || !palette, "bits || !palette");
  if (bits) *bits = nullptr;
  if (palette) *palette = nullptr;
  if (format) *format = GR_FORMATS;
  if (dims) *dims = {0, 0};
  if (levels) *levels = 0;
  if (!data || !bytes) return false;
  ImgFileInfo info;
  if (!ImgFileProbe(static_cast<const u8*>(data), bytes, &info)) return false;
  GrPixelFormat outFormat = info.format;
  const bool paletted = IsPaletted(info.format);
  if (bits || (format && paletted)) {
    const u32 chain = ImgCalcLevelCount(info.dims);
    const u32 fileLevels = info.levels < chain ? info.levels : chain;
    info.levels = fileLevels;
    u32* ownPalette = nullptr;
    u8** image = ImgMemAlloc(info.format, info.dims, chain, &ownPalette);
    if (!image) return false;
    if (!ImgFileReadLevels(static_cast<const u8*>(data), bytes, info, image, ownPalette)) {
      FREE(image);
      return false;
    }
    if (paletted && !palette) {
      // Made direct: the palette's alpha decides whether the result keeps one.
      outFormat = ImgPalHasAlpha(ownPalette) ? GR_FORMAT_ARGB_8888 : GR_FORMAT_RGB_888;
      if (bits) {
        u8** direct = ImgMemAlloc(outFormat, info.dims, chain, nullptr);
        if (!direct) {
          FREE(image);
          return false;
        }
        u32 passes = 0;
        ImgBltLevels(direct, nullptr, outFormat, nullptr, image, ownPalette, info.format, nullptr,
                     info.dims, fileLevels, 0, &passes);
        NoteSlow(passes, "Depalettize()", outFormat, GR_FORMAT_P_8, 0);
        FREE(image);
        image = direct;
      }
    }
    if (bits) {
      *bits = image;
      if (palette) *palette = ownPalette;
    } else {
      FREE(image);
    }
  }
  if (format) *format = outFormat;
  if (dims) *dims = info.dims;
  if (levels) *levels = info.levels;
  return true;
}

bool GrImageReadFile(const char16_t* fileName, u8*** bits, u32** palette, GrPixelFormat* format,
                     Coord2u* dims, u32* levels) {
  HFile file = FileOpen(fileName, FILE_OPEN_READ, nullptr);
  if (!file) return GrImageRead(0, nullptr, bits, palette, format, dims, levels);
  u32 bytes = 0;
  const void* data = FileLockData(file, &bytes);
  bool result = GrImageRead(bytes, data, bits, palette, format, dims, levels);
  FileUnlockData(file, data);
  HandleClose(file);
  return result;
}

bool GrImageReadDds(u32 bytes, const void* data, u8**** faces, GrPixelFormat* format,
                    Coord2u* dims, u32* levels) {
  if (faces) *faces = nullptr;
  if (format) *format = GR_FORMATS;
  if (dims) *dims = {0, 0};
  if (levels) *levels = 0;
  if (!data || !bytes) return false;
  ImgFileInfo info;
  u32 surface = IMG_DDS_SURFACE_PLAIN;
  if (!ImgDdsProbe(static_cast<const u8*>(data), bytes, &info, &surface) ||
      surface != IMG_DDS_SURFACE_CUBE)
    return false;
  if (faces) {
    u8*** block = ImgMemAllocCube(info.format, info.dims, info.levels);
    if (!block) return false;
    if (!ImgDdsRead(static_cast<const u8*>(data), bytes, info, block)) {
      FREE(block);
      return false;
    }
    *faces = block;
  }
  if (format) *format = info.format;
  if (dims) *dims = info.dims;
  if (levels) *levels = info.levels;
  return true;
}

u32 GrImageWrite(TArray<u8>& fileData, const char16_t* fileName, const u8* const* bits,
                 const u32* palette, GrPixelFormat format, const Coord2u& dims, u32 levelCount) {
  ASSERTMSG(palette || !IsPaletted(format),
            "palette || !(ImgFmtClassify(format) & IMG_FMT_PALETTED)");
  char name[FILE_MAX_PATH];
  u32 i = 0;
  for (; fileName[i] && i + 1 < FILE_MAX_PATH; ++i) {
    name[i] = fileName[i] < 0x80 ? char(fileName[i]) : '_';
  }
  name[i] = 0;
  fileData.Trim(0);
  return ImgFileWrite(fileData, name, bits, palette, format, dims, levelCount);
}

bool GrImageSave(const char16_t* fileName, const u8* const* bits, const u32* palette,
                 GrPixelFormat format, const Coord2u& dims, u32 levelCount) {
  TArray<u8> fileData;
  if (!GrImageWrite(fileData, fileName, bits, palette, format, dims, levelCount)) return false;
  HFile file = FileOpen(fileName, FILE_OPEN_WRITE, nullptr);
  if (!file) return false;
  bool written = FileWrite(file, fileData.Ptr(), fileData.Count());
  HandleClose(file);
  return written;
}

void GrImageBlt(u8* const* destBits, const u32* destPalette, GrPixelFormat destFormat,
                const Coord2u& destPos, const Coord2u& destDims, const u8* const* sourceBits,
                const u32* sourcePalette, GrPixelFormat sourceFormat, const Rect2u& sourceRect,
                const Coord2u& sourceDims, u32 levelCount, u32 bltFlags) {
  Coord2u block;
  ImgFmtGetBlockSize(&block, destFormat);
  const u32 mx = block.x - 1;
  const u32 my = block.y - 1;
  struct Check {
    bool holds;
    const char* text;
  };
  const Check checks[] = {
      {destPalette || !IsPaletted(destFormat),
       "destPalette || !(ImgFmtClassify(destFormat) & IMG_FMT_PALETTED)"},
      {sourcePalette || !IsPaletted(sourceFormat),
       "sourcePalette || !(ImgFmtClassify(sourceFormat) & IMG_FMT_PALETTED)"},
      {!((destPos.x | destDims.x) & mx), "!((destPos.x | destDims.x) & (destBlock.x - 1))"},
      {!((destPos.y | destDims.y) & my), "!((destPos.y | destDims.y) & (destBlock.y - 1))"},
      {!((sourceRect.x0 | sourceRect.x1 | sourceDims.x) & mx),
       "!((sourceRect.x0 | sourceRect.x1 | sourceDims.x) & (destBlock.x - 1))"},
      {!((sourceRect.y0 | sourceRect.y1 | sourceDims.y) & my),
       "!((sourceRect.y0 | sourceRect.y1 | sourceDims.y) & (destBlock.y - 1))"},
      {MathIsPow2(destDims.x), "MathIsPow2(destDims.x)"},
      {MathIsPow2(destDims.y), "MathIsPow2(destDims.y)"},
      {MathIsPow2(sourceDims.x), "MathIsPow2(sourceDims.x)"},
      {MathIsPow2(sourceDims.y), "MathIsPow2(sourceDims.y)"},
  };
  for (const Check& check : checks) {
    ASSERTMSG(check.holds, check.text);
    if (!check.holds) return;
  }
  u32 destChain = ImgCalcLevelCount(destDims);
  u32 sourceChain = ImgCalcLevelCount(sourceDims);
  u32 levels = destChain < sourceChain ? destChain : sourceChain;
  if (levelCount && levelCount < levels) levels = levelCount;
  u32 passes = 0;
  ImgBlt(destBits, destPalette, destFormat, destPos, destDims, nullptr, sourceBits, sourcePalette,
         sourceFormat, sourceRect, sourceDims, nullptr, levels, bltFlags, &passes);
  NoteSlow(passes, "GrImageBlt()", destFormat, sourceFormat, bltFlags);
}

void GrImageConvert(u8* const* destBits, const u32* destPalette, GrPixelFormat destFormat,
                    const u8* const* sourceBits, const u32* sourcePalette,
                    GrPixelFormat sourceFormat, const Coord2u& dims, u32 levelCount,
                    u32 bltFlags) {
  const bool ok =
      (destPalette || !IsPaletted(destFormat)) && (sourcePalette || !IsPaletted(sourceFormat));
  ASSERTMSG(ok, "palettes of paletted formats");
  if (!ok) return;
  u32 passes = 0;
  ImgBltLevels(destBits, destPalette, destFormat, nullptr, sourceBits, sourcePalette,
               sourceFormat, nullptr, dims, ChainLevels(dims, levelCount), bltFlags, &passes);
  NoteSlow(passes, "GrImageBlt()", destFormat, sourceFormat, bltFlags);
}

void GrImageGenerateMips(u8* const* bits, const u32* palette, GrPixelFormat format,
                         const Coord2u& dims, u32 levelsProvided, u32 levelsWanted,
                         float sharpness) {
  ASSERTMSG(format < GR_FORMATS, "format < GR_FORMATS");
  ASSERTMSG(levelsProvided, "levelsProvided");
  if (format >= GR_FORMATS || !levelsProvided) return;
  const u32 total = ChainLevels(dims, levelsWanted);
  if (levelsProvided >= total) return;
  u8** work = nullptr;
  u8* const* levels = bits;
  if (format != GR_FORMAT_ARGB_8888) {
    work = ImgMemAlloc(GR_FORMAT_ARGB_8888, dims, total, nullptr);
    if (!work) return;
    ImgBltLevels(work, nullptr, GR_FORMAT_ARGB_8888, nullptr, bits, palette, format, nullptr,
                 dims, levelsProvided, 0, nullptr);
    levels = work;
  }
  for (u32 l = levelsProvided; l < total; ++l) {
    ImgScaleBicubic(reinterpret_cast<u32*>(levels[l]), LevelDims(dims, l),
                    reinterpret_cast<const u32*>(levels[l - 1]), LevelDims(dims, l - 1),
                    sharpness);
  }
  if (work) {
    // Levels p .. total - 1 go back into the image's own format.
    for (u32 l = levelsProvided; l < total; ++l) {
      ImgBltLevels(&bits[l], palette, format, nullptr, &work[l], nullptr, GR_FORMAT_ARGB_8888,
                   nullptr, LevelDims(dims, l), 1, 0, nullptr);
    }
    FREE(work);
  }
}

void GrImageScale(u8* const* destBits, const u32* destPalette, GrPixelFormat destFormat,
                  const Coord2u& destDims, const u8* const* sourceBits, const u32* sourcePalette,
                  GrPixelFormat sourceFormat, const Coord2u& sourceDims, float sharpness) {
  const bool ok = destFormat < GR_FORMATS && destDims.x && destDims.y &&
                  sourceFormat < GR_FORMATS && sourceDims.x && sourceDims.y;
  ASSERTMSG(ok, "formats and dims of GrImageScale");
  if (!ok) return;
  u8** sourceWork = nullptr;
  const u8* const* source = sourceBits;
  if (sourceFormat != GR_FORMAT_ARGB_8888) {
    sourceWork = ConvertedCopy(const_cast<u8* const*>(sourceBits), sourcePalette, sourceFormat,
                               GR_FORMAT_ARGB_8888, sourceDims, 1, "GrImageBlt()");
    if (!sourceWork) return;
    source = sourceWork;
  }
  u8** destWork = nullptr;
  u8* const* dest = destBits;
  if (destFormat != GR_FORMAT_ARGB_8888) {
    destWork = ImgMemAlloc(GR_FORMAT_ARGB_8888, destDims, 1, nullptr);
    if (!destWork) {
      if (sourceWork) FREE(sourceWork);
      return;
    }
    dest = destWork;
  }
  ImgScaleBicubic(reinterpret_cast<u32*>(dest[0]), destDims,
                  reinterpret_cast<const u32*>(source[0]), sourceDims, sharpness);
  if (destWork) {
    ImgBltLevels(destBits, destPalette, destFormat, nullptr, destWork, nullptr,
                 GR_FORMAT_ARGB_8888, nullptr, destDims, 1, 0, nullptr);
    FREE(destWork);
  }
  if (sourceWork) FREE(sourceWork);
}
