// PCX files, and DCX files holding a mip chain as a sequence of PCX pages.
#include <algorithm>
#include <cstring>

#include "base/os/errdump/ederror.h"
#include "base/rtl/log.h"
#include "engine/gr/img/imgbytes.h"
#include "engine/gr/img/imgfile.h"

namespace {

constexpr u32 PCX_HEADER_BYTES = 128;
constexpr u32 PCX_FOOTER_BYTES = 769;
constexpr u32 PCX_FOOTER_SIGNATURE = 12;
constexpr u32 PCX_MAX_RUN = 63;
constexpr u32 DCX_SIGNATURE = 0x3ADE68B1;
constexpr u32 DCX_MAX_PAGES = 1024;

}  // namespace

bool ImgPcxProbe(const u8* data, u32 bytes, ImgFileInfo* info) {
  if (!data || bytes < PCX_HEADER_BYTES || data[0] != 10 || data[1] <= 4 || data[2] != 1 ||
      data[3] != 8)
    return false;
  u32 xmin = ImgLoadLe16(data + 4), ymin = ImgLoadLe16(data + 6);
  u32 xmax = ImgLoadLe16(data + 8), ymax = ImgLoadLe16(data + 10);
  if (xmax < xmin || ymax < ymin || data[64] != 0)
    return false;
  u32 planes = data[65], kind = ImgLoadLe16(data + 68);
  if ((planes != 1 && planes != 3) || ImgLoadLe16(data + 66) != xmax - xmin + 1 ||
      (kind != 1 && kind != 2))
    return false;
  GrPixelFormat format;
  // Every plane line is coded on its own, and two bytes code at most 63
  // pixels: a line of w pixels takes at least 2w / 63 bytes (one for a
  // single pixel). The data must hold that much for every line.
  const u64 lineBytes = (2 * u64(xmax - xmin + 1) + PCX_MAX_RUN - 1) / PCX_MAX_RUN;
  u64 minBytes = u64(planes) * (ymax - ymin + 1) * lineBytes + PCX_HEADER_BYTES;
  if (planes == 3) {
    format = GR_FORMAT_RGB_888;
  } else if (kind == 2) {
    format = GR_FORMAT_L_8;
  } else {
    format = GR_FORMAT_P_8;
    if (bytes < 897 || data[bytes - PCX_FOOTER_BYTES] != PCX_FOOTER_SIGNATURE)
      return false;
    minBytes += PCX_FOOTER_BYTES;
  }
  const Coord2u dims = {xmax - xmin + 1, ymax - ymin + 1};
  if (bytes < minBytes) {
    LogPrintfAnsi(2, "Image: PCX data of %u bytes is too short for %u x %u pixels", bytes, dims.x,
                  dims.y);
    return false;
  }
  if (!ImgFileDimsAllowed(dims, "PCX"))
    return false;
  info->format = format;
  info->dims = dims;
  info->levels = 1;
  return true;
}

bool ImgPcxRead(const u8* data, u32 bytes, const ImgFileInfo& info, u8* const* levels,
                u32* palette) {
  ASSERT(info.levels == 1);
  ImgFileInfo probed;
  if (!ImgPcxProbe(data, bytes, &probed) || probed.format != info.format ||
      probed.dims.x != info.dims.x || probed.dims.y != info.dims.y)
    return false;
  const u32 planes = data[65];
  u32 end = bytes;
  if (info.format == GR_FORMAT_P_8) {
    if (!palette)
      return false;
    end = bytes - PCX_FOOTER_BYTES;
    const u8* footer = data + end + 1;
    for (u32 i = 0; i < 256; ++i)
      palette[i] =
          0xFF000000 | u32(footer[3 * i]) << 16 | u32(footer[3 * i + 1]) << 8 | footer[3 * i + 2];
  }
  u64 pos = PCX_HEADER_BYTES;
  auto next = [&]() -> u32 { return pos < end ? data[pos++] : (++pos, 0); };
  const u32 w = info.dims.x;
  for (u32 y = 0; y < info.dims.y; ++y) {
    u8* row = levels[0] + size_t(y) * w * planes;
    for (u32 p = 0; p < planes; ++p) {
      u8* out = row + (planes - 1 - p);
      for (u32 x = 0; x < w;) {
        u32 b = next(), count = 1;
        if (b >= 192) {
          count = std::min(b & 63, w - x);
          b = next();
        }
        for (u32 k = 0; k < count; ++k, ++x)
          out[size_t(x) * planes] = u8(b);
      }
    }
  }
  return true;
}

u32 ImgPcxWrite(const u8* const* levels, const u32* palette, GrPixelFormat format,
                const Coord2u& dims, u32 levelCount, ImgFileData& fileData) {
  if (levelCount != 1 ||
      (format != GR_FORMAT_RGB_888 && format != GR_FORMAT_L_8 && format != GR_FORMAT_P_8) ||
      dims.x > 65536 || dims.y > 65536 || !dims.x || !dims.y)
    return 0;
  ASSERT(format != GR_FORMAT_P_8 || palette);
  if (format == GR_FORMAT_P_8 && !palette)
    return 0;
  const u32 planes = format == GR_FORMAT_RGB_888 ? 3 : 1;
  u8 footer[PCX_FOOTER_BYTES] = {PCX_FOOTER_SIGNATURE};
  for (u32 i = 0; i < 256 && planes == 1; ++i) {
    u32 c = format == GR_FORMAT_P_8 ? palette[i] : i * 0x010101;
    footer[1 + 3 * i] = u8(c >> 16);
    footer[2 + 3 * i] = u8(c >> 8);
    footer[3 + 3 * i] = u8(c);
  }
  u8 header[PCX_HEADER_BYTES] = {10, 5, 1, 8};
  ImgStoreLe16(header + 8, dims.x - 1);
  ImgStoreLe16(header + 10, dims.y - 1);
  ImgStoreLe16(header + 12, 72);
  ImgStoreLe16(header + 14, 72);
  if (planes == 1)
    memcpy(header + 16, footer + 1 + 3 * 240, 48);
  header[65] = u8(planes);
  ImgStoreLe16(header + 66, dims.x);
  ImgStoreLe16(header + 68, format == GR_FORMAT_L_8 ? 2 : 1);
  ImgFileData out(65536);
  ImgPutBytes(out, header, sizeof(header));
  for (u32 y = 0; y < dims.y; ++y) {
    const u8* row = levels[0] + size_t(y) * dims.x * planes;
    for (u32 p = 0; p < planes; ++p) {
      const u8* in = row + (planes - 1 - p);
      for (u32 x = 0; x < dims.x;) {
        u8 v = in[size_t(x) * planes];
        u32 run = 1;
        while (x + run < dims.x && run < PCX_MAX_RUN && in[size_t(x + run) * planes] == v)
          ++run;
        if (run > 1 || v >= 192)
          ImgPut8(out, 192 | run);
        ImgPut8(out, v);
        x += run;
      }
    }
  }
  if (planes == 1)
    ImgPutBytes(out, footer, sizeof(footer));
  ImgReplaceFileData(fileData, out);
  return 1;
}

bool ImgDcxProbe(const u8* data, u32 bytes, ImgFileInfo* info) {
  if (!data || bytes < 12 || ImgLoadLe32(data) != DCX_SIGNATURE)
    return false;
  u32 offsets[DCX_MAX_PAGES];
  u32 pages = 0;
  while (pages < DCX_MAX_PAGES) {
    u64 at = 4 + u64(pages) * 4;
    if (at + 4 > bytes)
      return false;
    u32 offset = ImgLoadLe32(data + at);
    if (!offset)
      break;
    if (pages && offset <= offsets[pages - 1])
      return false;
    offsets[pages++] = offset;
  }
  if (!pages)
    return false;
  ImgFileInfo first = {};
  for (u32 n = 0; n < pages; ++n) {
    u32 end = n + 1 < pages ? offsets[n + 1] : bytes;
    if (offsets[n] < 4 + u64(pages) * 4 || end > bytes || offsets[n] > end)
      return false;
    ImgFileInfo page;
    if (!ImgPcxProbe(data + offsets[n], end - offsets[n], &page) || page.levels != 1)
      return false;
    if (n == 0) {
      first = page;
    } else if (page.format != first.format ||
               page.dims.x != std::max(1u, n < 32 ? first.dims.x >> n : 0) ||
               page.dims.y != std::max(1u, n < 32 ? first.dims.y >> n : 0)) {
      return false;
    }
  }
  info->format = first.format;
  info->dims = first.dims;
  info->levels = std::min(pages, ImgCalcLevelCount(first.dims));
  return true;
}

bool ImgDcxRead(const u8* data, u32 bytes, const ImgFileInfo& info, u8* const* levels,
                u32* palette) {
  ImgFileInfo probed;
  if (!ImgDcxProbe(data, bytes, &probed) || probed.format != info.format ||
      probed.dims.x != info.dims.x || probed.dims.y != info.dims.y || info.levels > probed.levels)
    return false;
  for (u32 n = 0; n < info.levels; ++n) {
    u32 offset = ImgLoadLe32(data + 4 + 4 * n);
    u32 next = n + 1 < probed.levels || (n + 1 < DCX_MAX_PAGES && ImgLoadLe32(data + 8 + 4 * n))
                   ? ImgLoadLe32(data + 8 + 4 * n)
                   : 0;
    u32 end = next ? next : bytes;
    ImgFileInfo page = {
        info.format, {std::max(1u, info.dims.x >> n), std::max(1u, info.dims.y >> n)}, 1};
    if (!ImgPcxRead(data + offset, end - offset, page, levels + n, palette))
      return false;
  }
  return true;
}

u32 ImgDcxWrite(const u8* const* levels, const u32* palette, GrPixelFormat format,
                const Coord2u& dims, u32 levelCount, ImgFileData& fileData) {
  if (!levelCount || levelCount > DCX_MAX_PAGES)
    return 0;
  ImgFileData out(65536);
  ImgPutLe32(out, DCX_SIGNATURE);
  for (u32 n = 0; n < levelCount + (levelCount < DCX_MAX_PAGES ? 1 : 0); ++n)
    ImgPutLe32(out, 0);
  ImgFileData page(65536);
  for (u32 n = 0; n < levelCount; ++n) {
    Coord2u levelDims = {std::max(1u, n < 32 ? dims.x >> n : 0),
                         std::max(1u, n < 32 ? dims.y >> n : 0)};
    if (!ImgPcxWrite(levels + n, palette, format, levelDims, 1, page))
      return 0;
    ImgStoreLe32(out.Ptr() + 4 + 4 * n, out.Count());
    ImgPutBytes(out, page.Ptr(), page.Count());
  }
  ImgReplaceFileData(fileData, out);
  return 1;
}
