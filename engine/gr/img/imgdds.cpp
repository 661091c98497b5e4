// DirectDraw Surface files: the levels of one surface, or six cube faces.
#include <algorithm>
#include <cstring>

#include "base/os/errdump/ederror.h"
#include "engine/gr/img/imgbytes.h"
#include "engine/gr/img/imgfile.h"

namespace {

constexpr u32 DDS_SIGNATURE = 0x20534444;  // "DDS "
constexpr u32 DDS_HEADER_BYTES = 124;
constexpr u32 DDS_HEADER_BYTES_SHORT = 120;
constexpr u32 DDS_FILE_HEADER_BYTES = 128;

constexpr u32 DDSD_CAPS = 0x1;
constexpr u32 DDSD_HEIGHT = 0x2;
constexpr u32 DDSD_WIDTH = 0x4;
constexpr u32 DDSD_PITCH = 0x8;
constexpr u32 DDSD_PIXELFORMAT = 0x1000;
constexpr u32 DDSD_MIPMAPCOUNT = 0x20000;
constexpr u32 DDSD_LINEARSIZE = 0x80000;

constexpr u32 DDPF_ALPHAPIXELS = 0x1;
constexpr u32 DDPF_ALPHA = 0x2;
constexpr u32 DDPF_FOURCC = 0x4;
constexpr u32 DDPF_RGB = 0x40;
constexpr u32 DDPF_LUMINANCE = 0x20000;
constexpr u32 DDPF_BUMPDUDV = 0x80000;

constexpr u32 DDSCAPS_COMPLEX = 0x8;
constexpr u32 DDSCAPS_TEXTURE = 0x1000;
constexpr u32 DDSCAPS_MIPMAP = 0x400000;
constexpr u32 DDSCAPS2_CUBEMAP = 0x200;
constexpr u32 DDSCAPS2_CUBEMAP_FACES = 0xFC00;
constexpr u32 DDSCAPS2_VOLUME = 0x200000;

constexpr char s_codes[8][5] = {"DXT1", "DXT2", "DXT3", "DXT4", "DXT5", "DXTA", "DXTL", "DXTN"};

u64 ILevelBytes(GrPixelFormat format, const Coord2u& dims, u32 level) {
  Coord2u block;
  ImgFmtGetBlockSize(&block, format);
  return ImgCalcLevelSize64(ImgFmtGetBitCount(format), block, dims, level);
}

u64 IFaceBytes(GrPixelFormat format, const Coord2u& dims, u32 levels) {
  u64 total = 0;
  for (u32 i = 0; i < levels; ++i)
    total += ILevelBytes(format, dims, i);
  return total;
}

// The format with these masks, preferring one as wide as the file's pixels
// (24-bit and 32-bit pixels can share their masks).
GrPixelFormat IFormatFromMasks(const u32 masks[4], bool luminance, u32 bitCount) {
  GrPixelFormat first = ImgFmtFromMasks(masks, luminance);
  if (first >= GR_FORMATS || ImgFmtGetBitCount(first) == bitCount)
    return first;
  const u32 kind = luminance ? IMG_FMT_PACKED_LUMINANCE : IMG_FMT_PACKED_COLOR;
  for (u32 f = first + 1; f < GR_FORMATS; ++f) {
    GrPixelFormat format = GrPixelFormat(f);
    u32 own[4];
    if (!(ImgFmtClassify(format) & kind) || ImgFmtGetBitCount(format) != bitCount)
      continue;
    ImgFmtGetMasks(own, format);
    if (!memcmp(own, masks, sizeof(own)))
      return format;
  }
  return first;
}

bool ICopyLevels(const u8* data, u32 bytes, u64 offset, const ImgFileInfo& info,
                 u8* const* levels) {
  for (u32 i = 0; i < info.levels; ++i) {
    u64 size = ILevelBytes(info.format, info.dims, i);
    if (offset + size > bytes)
      return false;
    memcpy(levels[i], data + offset, size_t(size));
    offset += size;
  }
  return true;
}

}  // namespace

bool ImgDdsProbe(const u8* data, u32 bytes, ImgFileInfo* info, u32* surfaceType) {
  if (!data || bytes < DDS_FILE_HEADER_BYTES || ImgLoadLe32(data) != DDS_SIGNATURE)
    return false;
  const u32 headerBytes = ImgLoadLe32(data + 4);
  if (headerBytes < DDS_HEADER_BYTES && headerBytes != DDS_HEADER_BYTES_SHORT)
    return false;
  const u32 flags = ImgLoadLe32(data + 8);
  const u32 mipCount = ImgLoadLe32(data + 28);
  const u32 required = DDSD_HEIGHT | DDSD_WIDTH | DDSD_PIXELFORMAT;
  if ((flags & required) != required || ((flags & DDSD_MIPMAPCOUNT) && !mipCount))
    return false;
  const u32 pfFlags = ImgLoadLe32(data + 80), fourCc = ImgLoadLe32(data + 84);
  if (ImgLoadLe32(data + 76) != 32 || bool(pfFlags & DDPF_FOURCC) != (fourCc != 0))
    return false;
  const u32 caps2 = ImgLoadLe32(data + 112);
  u32 surface = IMG_DDS_SURFACE_PLAIN;
  if (caps2 & DDSCAPS2_CUBEMAP) {
    if ((caps2 & DDSCAPS2_CUBEMAP_FACES) != DDSCAPS2_CUBEMAP_FACES)
      return false;
    surface = IMG_DDS_SURFACE_CUBE;
  } else if (caps2 & DDSCAPS2_VOLUME) {
    surface = IMG_DDS_SURFACE_VOLUME;
  }
  GrPixelFormat format;
  const u32 bitCount = ImgLoadLe32(data + 88);
  const u32 red = ImgLoadLe32(data + 92), green = ImgLoadLe32(data + 96);
  const u32 blue = ImgLoadLe32(data + 100), alpha = ImgLoadLe32(data + 104);
  if (pfFlags & DDPF_FOURCC) {
    u32 code = 0;
    while (code < 8 && memcmp(data + 84, s_codes[code], 4))
      ++code;
    if (code == 8)
      return false;
    format = GrPixelFormat(GR_FORMAT_DXT1 + code);
  } else if (pfFlags & DDPF_BUMPDUDV) {
    if (bitCount != 16 || red != 0xFF || green != 0xFF00)
      return false;
    format = GR_FORMAT_VU_88;
  } else {
    const bool alphaOnly = pfFlags & DDPF_ALPHA, luminance = pfFlags & DDPF_LUMINANCE;
    u32 masks[4] = {blue, green, red, 0};
    if (alphaOnly || luminance) {
      masks[0] = masks[1] = 0;
      if (alphaOnly)
        masks[2] = 0;
    }
    if (pfFlags & (DDPF_ALPHAPIXELS | DDPF_ALPHA))
      masks[3] = alpha;
    format = IFormatFromMasks(masks, luminance, bitCount);
    if (format >= GR_FORMATS)
      return false;
  }
  const Coord2u dims = {ImgLoadLe32(data + 16), ImgLoadLe32(data + 12)};
  if (!dims.x || !dims.y)
    return false;
  u32 levels = (flags & DDSD_MIPMAPCOUNT) ? mipCount : 1;
  levels = std::min(levels, ImgCalcLevelCount(dims));
  const u64 start = 4 + u64(headerBytes);
  while (levels && start + IFaceBytes(format, dims, levels) > bytes)
    --levels;
  if (!levels || !ImgFileDimsAllowed(dims, "DDS"))
    return false;
  info->format = format;
  info->dims = dims;
  info->levels = levels;
  if (surfaceType)
    *surfaceType = surface;
  return true;
}

bool ImgDdsReadLevels(const u8* data, u32 bytes, const ImgFileInfo& info, u8* const* levels,
                      u32* palette) {
  ImgFileInfo probed;
  if (!ImgDdsProbe(data, bytes, &probed, nullptr) || probed.format != info.format ||
      probed.dims.x != info.dims.x || probed.dims.y != info.dims.y || info.levels > probed.levels)
    return false;
  return ICopyLevels(data, bytes, 4 + u64(ImgLoadLe32(data + 4)), info, levels);
}

bool ImgDdsRead(const u8* data, u32 bytes, const ImgFileInfo& info, u8* const* const* faces) {
  ImgFileInfo probed;
  u32 surface = 0;
  if (!ImgDdsProbe(data, bytes, &probed, &surface) || probed.format != info.format ||
      probed.dims.x != info.dims.x || probed.dims.y != info.dims.y || info.levels > probed.levels)
    return false;
  u64 offset = 4 + u64(ImgLoadLe32(data + 4));
  const u64 faceBytes = IFaceBytes(info.format, info.dims, info.levels);
  for (u32 f = 0; f < 6; ++f, offset += faceBytes)
    if (!ICopyLevels(data, bytes, offset, info, faces[f]))
      return false;
  return true;
}

u32 ImgDdsWrite(const u8* const* levels, const u32* palette, GrPixelFormat format,
                const Coord2u& dims, u32 levelCount, ImgFileData& fileData) {
  if (format >= GR_FORMATS || (ImgFmtClassify(format) & IMG_FMT_PALETTED) || !levelCount)
    return 0;
  const u32 cls = ImgFmtClassify(format);
  const bool compressed = cls & IMG_FMT_COMPRESSED;
  const u32 bitCount = ImgFmtGetBitCount(format);
  u8 header[DDS_FILE_HEADER_BYTES] = {};
  ImgStoreLe32(header, DDS_SIGNATURE);
  ImgStoreLe32(header + 4, DDS_HEADER_BYTES);
  u32 flags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PIXELFORMAT;
  u32 caps = DDSCAPS_TEXTURE;
  if (compressed) {
    flags |= DDSD_LINEARSIZE;
    ImgStoreLe32(header + 20, u32(ILevelBytes(format, dims, 0)));
  } else {
    flags |= DDSD_PITCH;
    ImgStoreLe32(header + 20, u32(u64(dims.x) * bitCount / 8));
  }
  if (levelCount > 1) {
    flags |= DDSD_MIPMAPCOUNT;
    caps |= DDSCAPS_MIPMAP | DDSCAPS_COMPLEX;
    ImgStoreLe32(header + 28, levelCount);
  }
  ImgStoreLe32(header + 8, flags);
  ImgStoreLe32(header + 12, dims.y);
  ImgStoreLe32(header + 16, dims.x);
  ImgStoreLe32(header + 76, 32);
  u32 pfFlags = 0;
  u32 masks[4] = {};
  if (compressed) {
    pfFlags = DDPF_FOURCC;
    memcpy(header + 84, s_codes[format - GR_FORMAT_DXT1], 4);
  } else {
    ImgFmtGetMasks(masks, format);
    if (cls & IMG_FMT_BUMP)
      pfFlags = DDPF_BUMPDUDV;
    else if ((cls & IMG_FMT_ALPHA) && !(cls & (IMG_FMT_COLOR | IMG_FMT_LUMINANCE)))
      pfFlags = DDPF_ALPHA;
    else
      pfFlags = (cls & IMG_FMT_COLOR ? DDPF_RGB : 0) |
                (cls & IMG_FMT_ALPHA ? DDPF_ALPHAPIXELS : 0) |
                (cls & IMG_FMT_LUMINANCE ? DDPF_LUMINANCE : 0);
    ImgStoreLe32(header + 88, bitCount);
    ImgStoreLe32(header + 92, masks[2]);
    ImgStoreLe32(header + 96, masks[1]);
    ImgStoreLe32(header + 100, masks[0]);
    ImgStoreLe32(header + 104, masks[3]);
  }
  ImgStoreLe32(header + 80, pfFlags);
  ImgStoreLe32(header + 108, caps);
  const u64 total = DDS_FILE_HEADER_BYTES + IFaceBytes(format, dims, levelCount);
  if (total > 0x7FFFFFFE)
    return 0;
  ImgFileData out(65536);
  ImgPutBytes(out, header, sizeof(header));
  for (u32 i = 0; i < levelCount; ++i)
    ImgPutBytes(out, levels[i], u32(ILevelBytes(format, dims, i)));
  ImgReplaceFileData(fileData, out);
  return 1;
}
