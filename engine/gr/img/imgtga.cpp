// TGA files, the merged image of PSD files, and RAW pixel dumps.
#include <algorithm>
#include <cstring>

#include "base/os/errdump/ederror.h"
#include "engine/gr/img/imgbytes.h"
#include "engine/gr/img/imgfile.h"
#include "engine/gr/img/imgpal.h"

namespace {

constexpr u32 TGA_HEADER_BYTES = 18;
constexpr u32 TGA_FOOTER_BYTES = 26;
constexpr char TGA_FOOTER_TEXT[] = "TRUEVISION-XFILE.";
constexpr u32 TGA_TYPE_MAPPED = 1;
constexpr u32 TGA_TYPE_TRUE_COLOR = 2;
constexpr u32 TGA_TYPE_GREY = 3;
constexpr u32 TGA_TYPE_RLE = 8;
constexpr u32 TGA_DESC_RIGHT_TO_LEFT = 0x10;
constexpr u32 TGA_DESC_TOP_DOWN = 0x20;
constexpr u32 TGA_MAX_PACKET = 128;

constexpr u32 PSD_SIGNATURE = 0x38425053;  // "8BPS"
constexpr u32 PSD_HEADER_BYTES = 26;
constexpr u32 PSD_COMP_RAW = 0;
constexpr u32 PSD_COMP_RLE = 1;
constexpr u32 PSD_MODE_GREY = 1;
constexpr u32 PSD_MODE_INDEXED = 2;
constexpr u32 PSD_MODE_RGB = 3;
constexpr u32 PSD_PALETTE_BYTES = 768;

// The parts of a TGA header the reader needs.
struct ITgaHeader {
  u32 idLength;
  bool hasMap;
  u32 type;
  bool rle;
  u32 mapFirst;
  u32 mapLength;
  u32 mapEntryBits;
  u32 width;
  u32 height;
  u32 depth;
  u32 descriptor;
  u64 pixelStart;
};

ITgaHeader ITgaParse(const u8* data) {
  ITgaHeader h;
  h.idLength = data[0];
  h.hasMap = data[1] & 1;
  h.type = data[2] & 7;
  h.rle = data[2] & TGA_TYPE_RLE;
  h.mapFirst = ImgLoadLe16(data + 3);
  h.mapLength = ImgLoadLe16(data + 5);
  h.mapEntryBits = data[7];
  h.width = ImgLoadLe16(data + 12);
  h.height = ImgLoadLe16(data + 14);
  h.depth = data[16];
  h.descriptor = data[17];
  h.pixelStart = TGA_HEADER_BYTES + h.idLength +
                 (h.hasMap ? u64(h.mapLength) * ((h.mapEntryBits + 7) / 8) : 0);
  return h;
}

bool ITgaHasFooter(const u8* data, u32 bytes) {
  if (bytes <= TGA_FOOTER_BYTES)
    return false;
  const u8* text = data + bytes - TGA_FOOTER_BYTES + 8;
  for (u32 i = 0; i < 17; ++i) {
    u8 c = text[i];
    if (c >= 'a' && c <= 'z')
      c = u8(c - 'a' + 'A');
    if (c != u8(TGA_FOOTER_TEXT[i]))
      return false;
  }
  return text[17] == 0;
}

// A 15-, 16-, 24- or 32-bit colour-map entry as ARGB 8888.
u32 ITgaMapEntry(const u8* p, u32 bits) {
  if (bits == 24)
    return 0xFF000000 | u32(p[2]) << 16 | u32(p[1]) << 8 | p[0];
  if (bits == 32)
    return ImgLoadLe32(p);
  u32 v = ImgLoadLe16(p);
  u32 alpha = bits == 15 || (v & 0x8000) ? 0xFF000000 : 0;
  return alpha | ImgUp5((v >> 10) & 31) << 16 | ImgUp5((v >> 5) & 31) << 8 | ImgUp5(v & 31);
}

// Appends the TGA run-length coding of the pixels.
void ITgaEncodeRle(ImgFileData& out, const u8* pixels, u32 count, u32 pixelBytes) {
  u32 literalHeader = 0, literalCount = 0;
  for (u32 i = 0; i < count;) {
    const u8* p = pixels + size_t(i) * pixelBytes;
    u32 run = 1;
    while (i + run < count && run < TGA_MAX_PACKET &&
           !memcmp(p, pixels + size_t(i + run) * pixelBytes, pixelBytes))
      ++run;
    if (run >= 2) {
      literalCount = 0;
      ImgPut8(out, 0x80 | (run - 1));
      ImgPutBytes(out, p, pixelBytes);
      i += run;
      continue;
    }
    if (!literalCount || literalCount == TGA_MAX_PACKET) {
      literalHeader = out.Count();
      literalCount = 0;
      ImgPut8(out, 0);
    }
    out.Ptr()[literalHeader] = u8(literalCount++);
    ImgPutBytes(out, p, pixelBytes);
    ++i;
  }
}

}  // namespace

bool ImgTgaProbe(const u8* data, u32 bytes, ImgFileInfo* info) {
  if (!data || bytes < TGA_HEADER_BYTES)
    return false;
  ITgaHeader h = ITgaParse(data);
  switch (h.type) {
    case TGA_TYPE_MAPPED:
      if (!h.hasMap || h.depth != 8)
        return false;
      break;
    case TGA_TYPE_TRUE_COLOR:
      if (h.depth != 8 && h.depth != 15 && h.depth != 16 && h.depth != 24 && h.depth != 32)
        return false;
      break;
    case TGA_TYPE_GREY:
      if (h.depth != 8)
        return false;
      break;
    default:
      return false;
  }
  u32 attributes = h.descriptor & 15;
  if (attributes > h.depth || attributes > 8 ||
      ((h.depth == 15 || h.depth == 16 || h.depth == 24) && attributes > 1))
    return false;
  if (h.hasMap && (!h.mapLength || h.mapFirst + h.mapLength > 256 ||
                   (h.mapEntryBits != 15 && h.mapEntryBits != 16 && h.mapEntryBits != 24 &&
                    h.mapEntryBits != 32)))
    return false;
  u64 minimal = h.pixelStart;
  if (!h.rle)
    minimal += u64(h.width) * h.height * ((h.depth + 7) / 8);
  if (minimal > bytes)
    return false;
  if (ITgaHasFooter(data, bytes)) {
    if (minimal + TGA_FOOTER_BYTES > bytes)
      return false;
    for (u32 k = 0; k < 2; ++k) {
      u32 offset = ImgLoadLe32(data + bytes - TGA_FOOTER_BYTES + 4 * k);
      if (offset > bytes || (offset && offset < minimal))
        return false;
    }
  }
  if (!h.width || !h.height || !ImgFileDimsAllowed({h.width, h.height}, "TGA"))
    return false;
  GrPixelFormat format;
  if (h.type == TGA_TYPE_MAPPED)
    format = GR_FORMAT_P_8;
  else if (h.depth == 8)
    format = attributes == 8 ? GR_FORMAT_A_8 : GR_FORMAT_L_8;
  else if (h.depth == 16 && attributes)
    format = GR_FORMAT_ARGB_1555;
  else if (h.depth == 15 || h.depth == 16)
    format = GR_FORMAT_RGB_555;
  else if (h.depth == 24)
    format = GR_FORMAT_RGB_888;
  else
    format = GR_FORMAT_ARGB_8888;
  info->format = format;
  info->dims = {h.width, h.height};
  info->levels = 1;
  return true;
}

bool ImgTgaRead(const u8* data, u32 bytes, const ImgFileInfo& info, u8* const* levels,
                u32* palette) {
  ASSERT(info.levels == 1);
  ImgFileInfo probed;
  if (!ImgTgaProbe(data, bytes, &probed) || probed.format != info.format ||
      probed.dims.x != info.dims.x || probed.dims.y != info.dims.y)
    return false;
  ITgaHeader h = ITgaParse(data);
  if (info.format == GR_FORMAT_P_8) {
    if (!palette)
      return false;
    const u32 entryBytes = (h.mapEntryBits + 7) / 8;
    const u8* map = data + TGA_HEADER_BYTES + h.idLength;
    for (u32 i = 0; i < 256; ++i)
      palette[i] = i >= h.mapFirst && i < h.mapFirst + h.mapLength
                       ? ITgaMapEntry(map + size_t(i - h.mapFirst) * entryBytes, h.mapEntryBits)
                       : 0xFF000000;
  }
  u64 end = bytes;
  if (ITgaHasFooter(data, bytes)) {
    end = bytes - TGA_FOOTER_BYTES;
    for (u32 k = 0; k < 2; ++k) {
      u32 offset = ImgLoadLe32(data + bytes - TGA_FOOTER_BYTES + 4 * k);
      if (offset && offset < end)
        end = offset;
    }
  }
  const u32 pixelBytes = (h.depth + 7) / 8, w = h.width, hgt = h.height;
  u64 pos = h.pixelStart;
  auto readPixel = [&](u8* out) {
    for (u32 b = 0; b < pixelBytes; ++b, ++pos)
      out[b] = pos < end ? data[pos] : 0;
  };
  u8 pixel[4] = {};
  u32 packetLeft = 0;
  bool repeat = false;
  for (u32 r = 0; r < hgt; ++r) {
    u32 y = (h.descriptor & TGA_DESC_TOP_DOWN) ? r : hgt - 1 - r;
    u8* row = levels[0] + size_t(y) * w * pixelBytes;
    for (u32 c = 0; c < w; ++c) {
      u32 x = (h.descriptor & TGA_DESC_RIGHT_TO_LEFT) ? w - 1 - c : c;
      if (!h.rle) {
        readPixel(pixel);
      } else {
        if (!packetLeft) {
          u32 header = pos < end ? data[pos] : 0;
          ++pos;
          packetLeft = (header & 0x7F) + 1;
          repeat = header & 0x80;
          if (repeat)
            readPixel(pixel);
        }
        if (!repeat)
          readPixel(pixel);
        --packetLeft;
      }
      memcpy(row + size_t(x) * pixelBytes, pixel, pixelBytes);
    }
  }
  return true;
}

u32 ImgTgaWrite(const u8* const* levels, const u32* palette, GrPixelFormat format,
                const Coord2u& dims, u32 levelCount, ImgFileData& fileData) {
  switch (format) {
    case GR_FORMAT_ARGB_8888:
    case GR_FORMAT_ARGB_1555:
    case GR_FORMAT_RGB_888:
    case GR_FORMAT_RGB_555:
    case GR_FORMAT_L_8:
    case GR_FORMAT_A_8:
    case GR_FORMAT_P_8:
      break;
    default:
      return 0;
  }
  if (levelCount != 1 || dims.x > 0xFFFF || dims.y > 0xFFFF)
    return 0;
  ASSERT(format != GR_FORMAT_P_8 || palette);
  if (format == GR_FORMAT_P_8 && !palette)
    return 0;
  const u32 bitCount = ImgFmtGetBitCount(format), pixelBytes = bitCount / 8;
  const bool paletted = format == GR_FORMAT_P_8;
  const bool mapAlpha = paletted && ImgPalHasAlpha(palette);
  u8 header[TGA_HEADER_BYTES] = {};
  if (paletted) {
    header[1] = 1;
    header[2] = TGA_TYPE_MAPPED;
    ImgStoreLe16(header + 5, 256);
    header[7] = mapAlpha ? 32 : 24;
    header[17] = 8;
  } else {
    header[2] = bitCount == 8 ? TGA_TYPE_GREY : TGA_TYPE_TRUE_COLOR;
    header[17] = u8(ImgFmtGetAlphaBits(format));
  }
  ImgStoreLe16(header + 12, dims.x);
  ImgStoreLe16(header + 14, dims.y);
  header[16] = u8(bitCount);
  ImgFileData out(65536);
  ImgPutBytes(out, header, sizeof(header));
  for (u32 i = 0; i < 256 && paletted; ++i) {
    if (mapAlpha)
      ImgPutLe32(out, palette[i]);
    else
      ImgPutBytes(out, &palette[i], 3);
  }
  // Pixels in file order: bottom row first.
  const u32 rowBytes = dims.x * pixelBytes;
  ImgFileData rows(65536);
  for (u32 y = dims.y; y-- > 0;)
    ImgPutBytes(rows, levels[0] + size_t(y) * rowBytes, rowBytes);
  ImgFileData rle(65536);
  ITgaEncodeRle(rle, rows.Ptr(), dims.x * dims.y, pixelBytes);
  if (rle.Count() < rows.Count()) {
    out.Ptr()[2] |= TGA_TYPE_RLE;
    ImgPutBytes(out, rle.Ptr(), rle.Count());
  } else {
    ImgPutBytes(out, rows.Ptr(), rows.Count());
  }
  ImgPutLe32(out, 0);
  ImgPutLe32(out, 0);
  ImgPutBytes(out, TGA_FOOTER_TEXT, 18);
  ImgReplaceFileData(fileData, out);
  return 1;
}

bool ImgPsdProbe(const u8* data, u32 bytes, ImgFileInfo* info) {
  if (!data || bytes < PSD_HEADER_BYTES || ImgLoadBe32(data) != PSD_SIGNATURE ||
      ImgLoadBe16(data + 4) != 1 || ImgLoadBe16(data + 22) != 8)
    return false;
  u32 channels = ImgLoadBe16(data + 12);
  GrPixelFormat format;
  switch (ImgLoadBe16(data + 24)) {
    case PSD_MODE_GREY:
      if (!channels)
        return false;
      format = GR_FORMAT_L_8;
      break;
    case PSD_MODE_INDEXED:
      if (channels != 1)
        return false;
      format = GR_FORMAT_P_8;
      break;
    case PSD_MODE_RGB:
      if (channels < 3)
        return false;
      format = channels == 3 ? GR_FORMAT_RGB_888 : GR_FORMAT_ARGB_8888;
      break;
    default:
      return false;
  }
  Coord2u dims = {ImgLoadBe32(data + 18), ImgLoadBe32(data + 14)};
  if (!dims.x || !dims.y || !ImgFileDimsAllowed(dims, "PSD"))
    return false;
  info->format = format;
  info->dims = dims;
  info->levels = 1;
  return true;
}

bool ImgPsdRead(const u8* data, u32 bytes, const ImgFileInfo& info, u8* const* levels,
                u32* palette) {
  ASSERT(info.levels == 1);
  ImgFileInfo probed;
  if (!ImgPsdProbe(data, bytes, &probed) || probed.format != info.format ||
      probed.dims.x != info.dims.x || probed.dims.y != info.dims.y)
    return false;
  const u32 fileChannels = ImgLoadBe16(data + 12);
  const u32 w = info.dims.x, h = info.dims.y;
  // Skip the colour-mode data, the image resources and the layers.
  u64 offset = PSD_HEADER_BYTES;
  for (u32 section = 0; section < 3; ++section) {
    if (offset + 4 > bytes)
      return false;
    u32 length = ImgLoadBe32(data + offset);
    if (section == 0) {
      if (info.format == GR_FORMAT_P_8) {
        if (length != PSD_PALETTE_BYTES || offset + 4 + length > bytes || !palette)
          return false;
        const u8* p = data + offset + 4;
        for (u32 i = 0; i < 256; ++i)
          palette[i] = 0xFF000000 | u32(p[i]) << 16 | u32(p[256 + i]) << 8 | p[512 + i];
      }
    }
    offset += 4 + u64(length);
  }
  if (offset + 2 > bytes)
    return false;
  const u32 compression = ImgLoadBe16(data + offset);
  offset += 2;
  if (compression != PSD_COMP_RAW && compression != PSD_COMP_RLE)
    return false;
  const u32 pixelBytes = ImgFmtGetBitCount(info.format) / 8;
  const u32 channels = pixelBytes == 1 ? 1 : std::min(fileChannels, 4u);
  u8* level = levels[0];
  auto target = [&](u32 c) { return pixelBytes == 1 ? 0 : (c < 3 ? 2 - c : 3); };
  if (compression == PSD_COMP_RAW) {
    const u64 plane = u64(w) * h;
    if (offset + plane * channels > bytes)
      return false;
    for (u32 c = 0; c < channels; ++c) {
      const u8* src = data + offset + plane * c;
      u8* dst = level + target(c);
      for (u64 i = 0; i < plane; ++i)
        dst[i * pixelBytes] = src[i];
    }
    return true;
  }
  const u64 table = offset;
  u64 pos = table + u64(fileChannels) * h * 2;
  if (pos > bytes)
    return false;
  for (u32 c = 0; c < channels; ++c) {
    for (u32 y = 0; y < h; ++y) {
      const u64 rowBytes = ImgLoadBe16(data + table + (u64(c) * h + y) * 2);
      const u64 rowTerm = pos + rowBytes;
      if (rowTerm > bytes)
        return false;
      u8* dst = level + size_t(y) * w * pixelBytes + target(c);
      u32 x = 0;
      while (pos < rowTerm) {
        u32 header = data[pos++];
        if (header < 128) {
          u32 count = header + 1;
          if (pos + count > rowTerm)
            return false;
          for (u32 k = 0; k < count; ++k, ++x)
            if (x < w)
              dst[size_t(x) * pixelBytes] = data[pos + k];
          pos += count;
        } else {
          if (pos >= rowTerm)
            return false;
          u8 value = data[pos++];
          for (u32 k = 0; k < 257 - header; ++k, ++x)
            if (x < w)
              dst[size_t(x) * pixelBytes] = value;
        }
      }
      for (; x < w; ++x)
        dst[size_t(x) * pixelBytes] = 0;
    }
  }
  return true;
}

u32 ImgPsdWrite(const u8* const* levels, const u32* palette, GrPixelFormat format,
                const Coord2u& dims, u32 levelCount, ImgFileData& fileData) {
  u32 mode;
  switch (format) {
    case GR_FORMAT_ARGB_8888:
    case GR_FORMAT_RGB_888:
      mode = PSD_MODE_RGB;
      break;
    case GR_FORMAT_L_8:
      mode = PSD_MODE_GREY;
      break;
    case GR_FORMAT_P_8:
      mode = PSD_MODE_INDEXED;
      break;
    default:
      return 0;
  }
  if (levelCount != 1)
    return 0;
  ASSERT(format != GR_FORMAT_P_8 || palette);
  if (format == GR_FORMAT_P_8 && !palette)
    return 0;
  const u32 pixelBytes = ImgFmtGetBitCount(format) / 8;
  ImgFileData out(65536);
  ImgPutBe32(out, PSD_SIGNATURE);
  ImgPutBe16(out, 1);
  const u8 zeros[6] = {};
  ImgPutBytes(out, zeros, 6);
  ImgPutBe16(out, pixelBytes);
  ImgPutBe32(out, dims.y);
  ImgPutBe32(out, dims.x);
  ImgPutBe16(out, 8);
  ImgPutBe16(out, mode);
  if (format == GR_FORMAT_P_8) {
    ImgPutBe32(out, PSD_PALETTE_BYTES);
    for (u32 shift = 16;; shift -= 8) {
      for (u32 i = 0; i < 256; ++i)
        ImgPut8(out, palette[i] >> shift);
      if (!shift)
        break;
    }
  } else {
    ImgPutBe32(out, 0);
  }
  ImgPutBe32(out, 0);
  ImgPutBe32(out, 0);
  ImgPutBe16(out, PSD_COMP_RAW);
  const u64 plane = u64(dims.x) * dims.y;
  static const u32 s_order[4] = {2, 1, 0, 3};
  for (u32 c = 0; c < pixelBytes; ++c) {
    u32 byte = pixelBytes == 1 ? 0 : s_order[c];
    u8* dst = out.Grow(u32(plane));
    for (u64 i = 0; i < plane; ++i)
      dst[i] = levels[0][i * pixelBytes + byte];
  }
  ImgReplaceFileData(fileData, out);
  return 1;
}

u32 ImgRawWrite(const u8* const* levels, const u32* palette, GrPixelFormat format,
                const Coord2u& dims, u32 levelCount, ImgFileData& fileData) {
  if (format >= GR_FORMATS || (ImgFmtClassify(format) & IMG_FMT_PALETTED) || levelCount != 1)
    return 0;
  const u64 bytes = u64(dims.x) * dims.y * ImgFmtGetBitCount(format) / 8;
  if (bytes > 0x7FFFFFFE)
    return 0;
  fileData.Assign(levels[0], u32(bytes));
  return 1;
}
