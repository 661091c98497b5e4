// Image files: probes, readers and writers of the texture format and the
// common image file formats, and the by-content reader and by-extension
// writer over them.
//
// Every probe and reader takes untrusted bytes: a probe checks what the
// reader relies on, a reader never reads outside the data, and a malformed
// file gives a failed probe or read, never an assertion.
#pragma once

#include "base/rtl/array.h"
#include "base/rtl/types.h"
#include "engine/gr/img/imgfmt.h"

struct ImgFileInfo {
  GrPixelFormat format;
  Coord2u dims;
  u32 levels;
};

// The file signatures of the texture format.
constexpr u32 IMG_ATEX_SIGNATURE = 0x58455441;  // "ATEX"
constexpr u32 IMG_ATTX_SIGNATURE = 0x58545441;  // "ATTX"

// Level flags of the texture format.
constexpr u32 ATEX_FLAG_TRANSPARENT = 0x01;
constexpr u32 ATEX_FLAG_ALPHA4 = 0x02;
constexpr u32 ATEX_FLAG_ALPHA8 = 0x04;
constexpr u32 ATEX_FLAG_COLOR = 0x08;
constexpr u32 ATEX_FLAG_TERRAIN_BORDERS = 0x10;

// DDS surface types.
constexpr u32 IMG_DDS_SURFACE_PLAIN = 0;
constexpr u32 IMG_DDS_SURFACE_VOLUME = 1;
constexpr u32 IMG_DDS_SURFACE_CUBE = 2;

using ImgFileData = TArray<u8>;

// The largest width or height any reader accepts. The graphics device takes
// at most 4096 pixels on a side; four times that still reads screenshots and
// tool output, while a header of a few bytes can no longer make a reader
// allocate gigabytes and decode for seconds. Probes refuse larger images.
constexpr u32 IMG_FILE_MAX_SIDE = 16384;

// True when neither side of dims exceeds IMG_FILE_MAX_SIDE; otherwise logs
// the refused size with the name of the file format and returns false.
bool ImgFileDimsAllowed(const Coord2u& dims, const char* formatName);

// Texture format. Readers take the probe's results and fill the caller's
// levels (allocated as image memory allocates them); they return false for
// data they cannot decode.
bool ImgAtexProbe(const u8* data, u32 bytes, ImgFileInfo* info);
bool ImgAtexRead(const u8* data, u32 bytes, const ImgFileInfo& info, u8* const* levels,
                 u32* palette);
u32 ImgAtexWrite(const u8* const* levels, GrPixelFormat format, const Coord2u& dims, u32 levelCount,
                 u32 signature, ImgFileData& fileData);

// Completing the mip chain of a texture file. With job null the work is done
// in one call (1 on success, 0 on failure). With a job pointer each call does
// one step and returns 1 while steps remain; the last call returns the write's
// result and empties the pointer.
struct ImgAtexBloatParam;
u32 ImgAtexBloat(u32 bytes, const u8* data, ImgFileData& fileData, ImgAtexBloatParam** job);

bool ImgBmpProbe(const u8* data, u32 bytes, ImgFileInfo* info);
bool ImgBmpRead(const u8* data, u32 bytes, const ImgFileInfo& info, u8* const* levels,
                u32* palette);
u32 ImgBmpWrite(const u8* const* levels, const u32* palette, GrPixelFormat format,
                const Coord2u& dims, u32 levelCount, ImgFileData& fileData, bool runLength);

bool ImgPcxProbe(const u8* data, u32 bytes, ImgFileInfo* info);
bool ImgPcxRead(const u8* data, u32 bytes, const ImgFileInfo& info, u8* const* levels,
                u32* palette);
u32 ImgPcxWrite(const u8* const* levels, const u32* palette, GrPixelFormat format,
                const Coord2u& dims, u32 levelCount, ImgFileData& fileData);

bool ImgDcxProbe(const u8* data, u32 bytes, ImgFileInfo* info);
bool ImgDcxRead(const u8* data, u32 bytes, const ImgFileInfo& info, u8* const* levels,
                u32* palette);
u32 ImgDcxWrite(const u8* const* levels, const u32* palette, GrPixelFormat format,
                const Coord2u& dims, u32 levelCount, ImgFileData& fileData);

bool ImgPsdProbe(const u8* data, u32 bytes, ImgFileInfo* info);
bool ImgPsdRead(const u8* data, u32 bytes, const ImgFileInfo& info, u8* const* levels,
                u32* palette);
u32 ImgPsdWrite(const u8* const* levels, const u32* palette, GrPixelFormat format,
                const Coord2u& dims, u32 levelCount, ImgFileData& fileData);

bool ImgTgaProbe(const u8* data, u32 bytes, ImgFileInfo* info);
bool ImgTgaRead(const u8* data, u32 bytes, const ImgFileInfo& info, u8* const* levels,
                u32* palette);
u32 ImgTgaWrite(const u8* const* levels, const u32* palette, GrPixelFormat format,
                const Coord2u& dims, u32 levelCount, ImgFileData& fileData);

u32 ImgRawWrite(const u8* const* levels, const u32* palette, GrPixelFormat format,
                const Coord2u& dims, u32 levelCount, ImgFileData& fileData);

bool ImgDdsProbe(const u8* data, u32 bytes, ImgFileInfo* info, u32* surfaceType);
bool ImgDdsReadLevels(const u8* data, u32 bytes, const ImgFileInfo& info, u8* const* levels,
                      u32* palette);
// Six faces, face-major; faces[f] is the level table of face f.
bool ImgDdsRead(const u8* data, u32 bytes, const ImgFileInfo& info, u8* const* const* faces);
u32 ImgDdsWrite(const u8* const* levels, const u32* palette, GrPixelFormat format,
                const Coord2u& dims, u32 levelCount, ImgFileData& fileData);

// JPEG output of one XRGB 8888 level at quality 95.
u32 ImgJpegEncode(const u8* const* levels, const u32* palette, GrPixelFormat format,
                  const Coord2u& dims, u32 levelCount, ImgFileData& fileData);

// Reading by content: the probes in the order texture format, DDS, BMP, DCX,
// PCX, PSD, TGA. ImgFileProbe reports the first that accepts;
// ImgFileReadLevels reads into caller levels.
bool ImgFileProbe(const u8* data, u32 bytes, ImgFileInfo* info);
bool ImgFileReadLevels(const u8* data, u32 bytes, const ImgFileInfo& info, u8* const* levels,
                       u32* palette);
// Probes and reads into a new image block (all probed levels). With bits but
// no palette asked for, a P 8 image comes back as ARGB 8888 (palette with
// alpha) or RGB 888. Returns false, with *bits null, for unreadable data.
bool ImgFileRead(const u8* data, u32 bytes, u8*** bits, u32** palette, GrPixelFormat* format,
                 Coord2u* dims, u32* levels);
// Writing by the extension of fileName (after the last dot, ASCII case
// ignored): atex, attx, bmp, dcx, dds, jpg, pcx, psd, raw, rle, tga. Writes
// the full chain of dims, limited to maxLevels when that is not 0. Returns 0
// for other extensions or when the writer refuses.
u32 ImgFileWrite(ImgFileData& fileData, const char* fileName, const u8* const* bits,
                 const u32* palette, GrPixelFormat format, const Coord2u& dims, u32 maxLevels);
