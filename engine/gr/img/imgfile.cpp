// Reading image files by content and writing them by file name extension.
#include <algorithm>
#include <cstring>

#include "base/os/errdump/ederror.h"
#include "base/os/exe/memory.h"
#include "base/rtl/log.h"
#include "engine/gr/img/imgblt.h"
#include "engine/gr/img/imgbytes.h"
#include "engine/gr/img/imgfile.h"
#include "engine/gr/img/imgmem.h"
#include "engine/gr/img/imgpal.h"

namespace {

using IProbeFn = bool (*)(const u8* data, u32 bytes, ImgFileInfo* info);
using IReadFn = bool (*)(const u8* data, u32 bytes, const ImgFileInfo& info, u8* const* levels,
                         u32* palette);

bool IDdsProbe(const u8* data, u32 bytes, ImgFileInfo* info) {
  return ImgDdsProbe(data, bytes, info, nullptr);
}

struct IReader {
  IProbeFn probe;
  IReadFn read;
};

// In the order the probes are tried.
constexpr IReader s_readers[] = {
    {&ImgAtexProbe, &ImgAtexRead}, {&IDdsProbe, &ImgDdsReadLevels}, {&ImgBmpProbe, &ImgBmpRead},
    {&ImgDcxProbe, &ImgDcxRead},   {&ImgPcxProbe, &ImgPcxRead},     {&ImgPsdProbe, &ImgPsdRead},
    {&ImgTgaProbe, &ImgTgaRead},
};

const IReader* IFindReader(const u8* data, u32 bytes, ImgFileInfo* info) {
  if (!data || !bytes)
    return nullptr;
  for (const IReader& reader : s_readers) {
    if (reader.probe(data, bytes, info)) {
      info->levels = std::min(info->levels, ImgCalcLevelCount(info->dims));
      return &reader;
    }
  }
  return nullptr;
}

using IWriteFn = u32 (*)(const u8* const* levels, const u32* palette, GrPixelFormat format,
                         const Coord2u& dims, u32 levelCount, ImgFileData& fileData);

u32 IAtexWrite(const u8* const* levels, const u32*, GrPixelFormat format, const Coord2u& dims,
               u32 levelCount, ImgFileData& fileData) {
  return ImgAtexWrite(levels, format, dims, levelCount, IMG_ATEX_SIGNATURE, fileData);
}
u32 IAttxWrite(const u8* const* levels, const u32*, GrPixelFormat format, const Coord2u& dims,
               u32 levelCount, ImgFileData& fileData) {
  return ImgAtexWrite(levels, format, dims, levelCount, IMG_ATTX_SIGNATURE, fileData);
}
u32 IBmpWrite(const u8* const* levels, const u32* palette, GrPixelFormat format,
              const Coord2u& dims, u32 levelCount, ImgFileData& fileData) {
  return ImgBmpWrite(levels, palette, format, dims, levelCount, fileData, false);
}
u32 IRleWrite(const u8* const* levels, const u32* palette, GrPixelFormat format,
              const Coord2u& dims, u32 levelCount, ImgFileData& fileData) {
  return ImgBmpWrite(levels, palette, format, dims, levelCount, fileData, true);
}

struct IWriter {
  const char* extension;
  IWriteFn write;
};

constexpr IWriter s_writers[] = {
    {"atex", &IAtexWrite}, {"attx", &IAttxWrite},   {"bmp", &IBmpWrite},   {"dcx", &ImgDcxWrite},
    {"dds", &ImgDdsWrite}, {"jpg", &ImgJpegEncode}, {"pcx", &ImgPcxWrite}, {"psd", &ImgPsdWrite},
    {"raw", &ImgRawWrite}, {"rle", &IRleWrite},     {"tga", &ImgTgaWrite},
};

bool IEqualNoCase(const char* a, const char* b) {
  for (; *a && *b; ++a, ++b) {
    char ca = *a >= 'A' && *a <= 'Z' ? char(*a - 'A' + 'a') : *a;
    if (ca != *b)
      return false;
  }
  return !*a && !*b;
}

// Converts level by level: a converter call takes fewer than
// MAX_LEVEL_COUNT levels, and a file may hold more.
void IBltEachLevel(u8* const* dest, GrPixelFormat destFormat, const u8* const* source,
                   const u32* sourcePalette, GrPixelFormat sourceFormat, const Coord2u& dims,
                   u32 levels) {
  for (u32 level = 0; level < levels; ++level)
    ImgBltLevels(dest + level, nullptr, destFormat, nullptr, source + level, sourcePalette,
                 sourceFormat, nullptr, ImgCalcLevelDims(dims, level), 1, 0, nullptr);
}

}  // namespace

bool ImgFileDimsAllowed(const Coord2u& dims, const char* formatName) {
  if (dims.x <= IMG_FILE_MAX_SIDE && dims.y <= IMG_FILE_MAX_SIDE)
    return true;
  LogPrintfAnsi(2, "Image: %s image of %u x %u pixels refused (at most %u on a side)", formatName,
                dims.x, dims.y, IMG_FILE_MAX_SIDE);
  return false;
}

bool ImgFileProbe(const u8* data, u32 bytes, ImgFileInfo* info) {
  return IFindReader(data, bytes, info) != nullptr;
}

bool ImgFileReadLevels(const u8* data, u32 bytes, const ImgFileInfo& info, u8* const* levels,
                       u32* palette) {
  ImgFileInfo probed;
  const IReader* reader = IFindReader(data, bytes, &probed);
  return reader && reader->read(data, bytes, info, levels, palette);
}

bool ImgFileRead(const u8* data, u32 bytes, u8*** bits, u32** palette, GrPixelFormat* format,
                 Coord2u* dims, u32* levels) {
  ASSERT(bits || !palette);
  if (bits)
    *bits = nullptr;
  if (palette)
    *palette = nullptr;
  if (format)
    *format = GR_FORMATS;
  if (dims)
    *dims = {0, 0};
  if (levels)
    *levels = 0;
  ImgFileInfo info;
  const IReader* reader = IFindReader(data, bytes, &info);
  if (!reader)
    return false;
  GrPixelFormat outFormat = info.format;
  const bool paletted = info.format == GR_FORMAT_P_8;
  if (bits) {
    u32* ownPalette = nullptr;
    u8** image = ImgMemAlloc(info.format, info.dims, info.levels, paletted ? &ownPalette : nullptr);
    if (!image)
      return false;
    if (!reader->read(data, bytes, info, image, ownPalette)) {
      FREE(image);
      return false;
    }
    if (paletted && !palette) {
      // Expanded through the palette: with its alpha when it has any.
      outFormat = ImgPalHasAlpha(ownPalette) ? GR_FORMAT_ARGB_8888 : GR_FORMAT_RGB_888;
      u8** expanded = ImgMemAlloc(outFormat, info.dims, info.levels, nullptr);
      if (!expanded) {
        FREE(image);
        return false;
      }
      IBltEachLevel(expanded, outFormat, image, ownPalette, info.format, info.dims, info.levels);
      FREE(image);
      image = expanded;
    } else if (palette) {
      *palette = ownPalette;
    }
    *bits = image;
  }
  if (format)
    *format = outFormat;
  if (dims)
    *dims = info.dims;
  if (levels)
    *levels = info.levels;
  return true;
}

u32 ImgFileWrite(ImgFileData& fileData, const char* fileName, const u8* const* bits,
                 const u32* palette, GrPixelFormat format, const Coord2u& dims, u32 maxLevels) {
  ASSERT(fileName);
  ASSERT(format < GR_FORMATS);
  ASSERT(!(ImgFmtClassify(format) & IMG_FMT_PALETTED) || palette);
  if (!fileName || format >= GR_FORMATS || !dims.x || !dims.y)
    return 0;
  const char* dot = strrchr(fileName, '.');
  const char* extension = dot ? dot + 1 : fileName;
  u32 levels = ImgCalcLevelCount(dims);
  if (maxLevels)
    levels = std::min(levels, maxLevels);
  for (const IWriter& writer : s_writers) {
    if (IEqualNoCase(extension, writer.extension)) {
      fileData.Clear();
      return writer.write(bits, palette, format, dims, levels, fileData);
    }
  }
  return 0;
}
