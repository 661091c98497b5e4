// Windows bitmaps: uncompressed, bit-field and 8-bit run-length files.
#include <algorithm>
#include <cstring>

#include "base/os/errdump/ederror.h"
#include "engine/gr/img/imgbytes.h"
#include "engine/gr/img/imgfile.h"

namespace {

constexpr u32 BMP_SIGNATURE = 0x4D42;
constexpr u32 BMP_FILE_HEADER_BYTES = 14;
constexpr u32 BMP_INFO_HEADER_BYTES = 40;
constexpr u32 BMP_MASK_BYTES = 12;
constexpr u32 BMP_COMP_NONE = 0;
constexpr u32 BMP_COMP_RLE8 = 1;
constexpr u32 BMP_COMP_BITFIELDS = 3;

// A 32-bit field, or 0 when it lies past the data.
u32 IField32(const u8* data, u32 bytes, u32 offset) {
  return u64(offset) + 4 <= bytes ? ImgLoadLe32(data + offset) : 0;
}
u32 IField16(const u8* data, u32 bytes, u32 offset) {
  return u64(offset) + 2 <= bytes ? ImgLoadLe16(data + offset) : 0;
}

struct IBmpHeader {
  u32 headerSize;
  u32 dataOffset;
  u32 width;
  u32 height;
  u32 bitCount;
  u32 compression;
  u32 imageSize;
  u32 colorsUsed;
  u32 maskBytes;
  u64 stride;
};

IBmpHeader IReadHeader(const u8* data, u32 bytes) {
  IBmpHeader h = {};
  h.headerSize = IField32(data, bytes, 14);
  h.dataOffset = IField32(data, bytes, 10);
  h.width = IField32(data, bytes, 18);
  h.height = IField32(data, bytes, 22);
  h.bitCount = IField16(data, bytes, 28);
  if (h.headerSize >= BMP_INFO_HEADER_BYTES) {
    h.compression = IField32(data, bytes, 30);
    h.imageSize = IField32(data, bytes, 34);
    h.colorsUsed = IField32(data, bytes, 46);
  }
  h.maskBytes = h.compression == BMP_COMP_BITFIELDS && h.headerSize == BMP_INFO_HEADER_BYTES
                    ? BMP_MASK_BYTES
                    : 0;
  h.stride = (u64(h.bitCount) * h.width / 8 + 3) & ~u64(3);
  return h;
}

u64 IPaletteStart(const IBmpHeader& h) {
  return u64(BMP_FILE_HEADER_BYTES) + h.headerSize + h.maskBytes;
}

// The pixel format of the file, or GR_FORMATS when it has none.
GrPixelFormat IFormatOf(const u8* data, u32 bytes, const IBmpHeader& h) {
  if (h.headerSize >= BMP_INFO_HEADER_BYTES && h.compression == BMP_COMP_BITFIELDS && bytes >= 66) {
    u32 masks[4] = {IField32(data, bytes, 62), IField32(data, bytes, 58), IField32(data, bytes, 54),
                    0};
    if (h.headerSize >= 56)
      masks[3] = IField32(data, bytes, 66);
    GrPixelFormat format;
    if (h.bitCount == 8 && h.colorsUsed && !(masks[0] | masks[1] | masks[2] | masks[3]))
      format = GR_FORMAT_P_8;
    else
      format = ImgFmtFromMasks(masks, false);
    if (format >= GR_FORMATS || ImgFmtGetBitCount(format) > h.bitCount)
      return GR_FORMATS;
    return format;
  }
  switch (h.bitCount) {
    case 8:
      return GR_FORMAT_P_8;
    case 16:
      return GR_FORMAT_RGB_555;
    default:
      return GR_FORMAT_RGB_888;
  }
}

// Decodes 8-bit run-length data into the level; rows run bottom-up.
void IDecodeRle8(const u8* data, u32 bytes, u32 offset, const Coord2u& dims, u8* level) {
  u64 pos = offset;
  auto next = [&]() -> u32 { return pos < bytes ? data[pos++] : (++pos, 0); };
  const u32 w = dims.x, h = dims.y;
  u32 x = 0, y = 0;
  bool dropping = false;
  auto pixel = [&](u32 px, u32 py) -> u8& { return level[size_t(h - 1 - py) * w + px]; };
  // Writes one pixel; a run that reaches the row's end moves on to the next
  // row and drops the rest.
  auto put = [&](u8 value) {
    pixel(x, y) = value;
    if (++x == w) {
      x = 0;
      ++y;
      dropping = true;
    }
  };
  auto fillTo = [&](u64 end, u8 value) {
    u64 at = u64(y) * w + x;
    for (; at < end; ++at)
      level[size_t(h - 1 - at / w) * w + at % w] = value;
    y = u32(at / w);
    x = u32(at % w);
  };
  const u64 total = u64(w) * h;
  while (y < h) {
    u32 count = next(), value = next();
    if (count) {
      if (dropping)
        continue;
      for (u32 k = 0; k < count && !dropping; ++k)
        put(u8(value));
      continue;
    }
    if (value == 0) {
      // End of line: completes a partly written row or writes an empty one;
      // after a run that ran over a row's end it only resynchronises.
      if (dropping)
        dropping = false;
      else
        fillTo(u64(y + 1) * w, 255);
    } else if (value == 1) {
      fillTo(total, 255);
      break;
    } else if (value == 2) {
      u32 dx = next(), dy = next();
      if (!dropping)
        fillTo(std::min(total, u64(y) * w + x + u64(dy) * w + dx), 0);
    } else if (!dropping) {
      for (u32 k = 0; k < value; ++k) {
        u32 literal = next();
        if (!dropping)
          put(u8(literal));
      }
      if (value & 1)
        next();
    }
  }
}

// 8-bit run-length coding of one row.
void IEncodeRowRle8(ImgFileData& out, const u8* row, u32 w) {
  u8 pending[254];
  u32 pendingCount = 0;
  auto flush = [&]() {
    if (pendingCount >= 3) {
      ImgPut8(out, 0);
      ImgPut8(out, pendingCount);
      ImgPutBytes(out, pending, pendingCount);
      if (pendingCount & 1)
        ImgPut8(out, 0);
    } else {
      for (u32 k = 0; k < pendingCount; ++k) {
        ImgPut8(out, 1);
        ImgPut8(out, pending[k]);
      }
    }
    pendingCount = 0;
  };
  for (u32 i = 0; i < w;) {
    u32 r = 1;
    while (i + r < w && r < 255 && row[i + r] == row[i])
      ++r;
    if (r < 4) {
      pending[pendingCount++] = row[i];
      ++i;
      if (pendingCount == 254 || i == w)
        flush();
    } else {
      if (pendingCount)
        flush();
      ImgPut8(out, r);
      ImgPut8(out, row[i]);
      i += r;
    }
  }
}

}  // namespace

bool ImgBmpProbe(const u8* data, u32 bytes, ImgFileInfo* info) {
  if (!data || bytes < 30)
    return false;
  IBmpHeader h = IReadHeader(data, bytes);
  if (h.headerSize < 16 || h.headerSize > bytes || ImgLoadLe16(data) != BMP_SIGNATURE ||
      ImgLoadLe32(data + 2) != bytes || ImgLoadLe32(data + 6) != 0 ||
      h.dataOffset < u64(BMP_FILE_HEADER_BYTES) + h.headerSize || IField16(data, bytes, 26) != 1)
    return false;
  if (h.bitCount != 8 && h.bitCount != 16 && h.bitCount != 24 && h.bitCount != 32)
    return false;
  if (h.compression &&
      !(h.compression == BMP_COMP_RLE8 ? h.bitCount == 8 : h.compression == BMP_COMP_BITFIELDS))
    return false;
  GrPixelFormat format = IFormatOf(data, bytes, h);
  if (format >= GR_FORMATS)
    return false;
  if (format == GR_FORMAT_P_8) {
    if (h.headerSize < BMP_INFO_HEADER_BYTES || h.dataOffset < IPaletteStart(h) ||
        h.dataOffset - IPaletteStart(h) < u64(h.colorsUsed) * 4)
      return false;
  }
  if (u64(h.dataOffset) + h.imageSize > bytes)
    return false;
  if (h.compression != BMP_COMP_RLE8) {
    if (h.imageSize && h.imageSize < u64(h.height) * h.stride)
      return false;
    // The rows must lie inside the data.
    if (u64(h.dataOffset) + u64(h.height) * h.stride > bytes)
      return false;
  }
  // Top-down bitmaps (negative heights) are not recognised.
  if (!h.width || !h.height || (h.height >> 31) || (h.width >> 31) ||
      !ImgFileDimsAllowed({h.width, h.height}, "BMP"))
    return false;
  info->format = format;
  info->dims = {h.width, h.height};
  info->levels = 1;
  return true;
}

bool ImgBmpRead(const u8* data, u32 bytes, const ImgFileInfo& info, u8* const* levels,
                u32* palette) {
  ASSERT(info.levels == 1);
  ImgFileInfo probed;
  if (!ImgBmpProbe(data, bytes, &probed) || probed.format != info.format)
    return false;
  IBmpHeader h = IReadHeader(data, bytes);
  if (info.format == GR_FORMAT_P_8) {
    if (!palette)
      return false;
    u64 entries = std::min<u64>(256, (h.dataOffset - IPaletteStart(h)) / 4);
    const u8* p = data + IPaletteStart(h);
    for (u32 i = 0; i < 256; ++i)
      palette[i] = i < entries
                       ? 0xFF000000 | u32(p[4 * i + 2]) << 16 | u32(p[4 * i + 1]) << 8 | p[4 * i]
                       : 0xFF000000;
  }
  if (h.compression == BMP_COMP_RLE8) {
    IDecodeRle8(data, bytes, h.dataOffset, info.dims, levels[0]);
    return true;
  }
  const u32 fileBytes = h.bitCount / 8, ownBytes = ImgFmtGetBitCount(info.format) / 8;
  for (u32 y = 0; y < h.height; ++y) {
    const u8* src = data + h.dataOffset + y * h.stride;
    u8* dst = levels[0] + size_t(h.height - 1 - y) * h.width * ownBytes;
    if (fileBytes == ownBytes) {
      memcpy(dst, src, size_t(h.width) * ownBytes);
    } else {
      for (u32 x = 0; x < h.width; ++x)
        memcpy(dst + size_t(x) * ownBytes, src + size_t(x) * fileBytes, ownBytes);
    }
  }
  return true;
}

u32 ImgBmpWrite(const u8* const* levels, const u32* palette, GrPixelFormat format,
                const Coord2u& dims, u32 levelCount, ImgFileData& fileData, bool runLength) {
  if (levelCount != 1)
    return 0;
  u32 compression;
  switch (format) {
    case GR_FORMAT_XRGB_8888:
    case GR_FORMAT_RGB_565:
      compression = BMP_COMP_BITFIELDS;
      break;
    case GR_FORMAT_RGB_888:
    case GR_FORMAT_RGB_555:
    case GR_FORMAT_P_8:
      compression = BMP_COMP_NONE;
      break;
    default:
      return 0;
  }
  ASSERT(format != GR_FORMAT_P_8 || palette);
  if (format == GR_FORMAT_P_8 && !palette)
    return 0;
  const u32 bitCount = ImgFmtGetBitCount(format), pixelBytes = bitCount / 8;
  const u64 stride = (u64(bitCount) * dims.x / 8 + 3) & ~u64(3);
  const bool paletted = format == GR_FORMAT_P_8;
  ImgFileData out(65536);
  ImgPutLe16(out, BMP_SIGNATURE);
  ImgPutLe32(out, 0);  // file size
  ImgPutLe32(out, 0);  // reserved
  ImgPutLe32(out, 0);  // pixel-data offset
  ImgPutLe32(out, BMP_INFO_HEADER_BYTES);
  ImgPutLe32(out, dims.x);
  ImgPutLe32(out, dims.y);
  ImgPutLe16(out, 1);
  ImgPutLe16(out, bitCount);
  ImgPutLe32(out, 0);  // compression
  ImgPutLe32(out, 0);  // image size
  ImgPutLe32(out, 0);
  ImgPutLe32(out, 0);
  ImgPutLe32(out, paletted ? 256 : 0);
  ImgPutLe32(out, paletted ? 256 : 0);
  if (compression == BMP_COMP_BITFIELDS) {
    u32 masks[4];
    ImgFmtGetMasks(masks, format);
    ImgPutLe32(out, masks[2]);
    ImgPutLe32(out, masks[1]);
    ImgPutLe32(out, masks[0]);
  }
  if (paletted) {
    for (u32 i = 0; i < 256; ++i)
      ImgPutLe32(out, palette[i] & 0xFFFFFF);
  }
  bool compressed = false;
  u32 dataOffset = out.Count();
  if (paletted && runLength) {
    ImgFileData rle(65536);
    for (u32 y = dims.y; y-- > 0;) {
      IEncodeRowRle8(rle, levels[0] + size_t(y) * dims.x, dims.x);
      ImgPut8(rle, 0);
      ImgPut8(rle, y ? 0 : 1);
    }
    if (rle.Count() < u64(dims.y) * stride) {
      ImgPutBytes(out, rle.Ptr(), rle.Count());
      compression = BMP_COMP_RLE8;
      compressed = true;
    }
  }
  if (!compressed) {
    while (out.Count() & 3)
      ImgPut8(out, 0);
    dataOffset = out.Count();
    const u8 zeros[4] = {};
    for (u32 y = dims.y; y-- > 0;) {
      ImgPutBytes(out, levels[0] + size_t(y) * dims.x * pixelBytes, dims.x * pixelBytes);
      ImgPutBytes(out, zeros, u32(stride - u64(dims.x) * pixelBytes));
    }
  }
  ImgStoreLe32(out.Ptr() + 2, out.Count());
  ImgStoreLe32(out.Ptr() + 10, dataOffset);
  ImgStoreLe32(out.Ptr() + 30, compression);
  ImgStoreLe32(out.Ptr() + 34, out.Count() - dataOffset);
  ImgReplaceFileData(fileData, out);
  return 1;
}
