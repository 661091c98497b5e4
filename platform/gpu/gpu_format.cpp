#include "platform/gpu/gpu_format.h"

#include <cstring>

namespace {

const GpuFormatInfo kFormats[] = {
    {GPU_FMT_R8G8B8, 3, 0, false, false},   {GPU_FMT_A8R8G8B8, 4, 0, false, true},
    {GPU_FMT_X8R8G8B8, 4, 0, false, false}, {GPU_FMT_R5G6B5, 2, 0, false, false},
    {GPU_FMT_X1R5G5B5, 2, 0, false, false}, {GPU_FMT_A1R5G5B5, 2, 0, false, true},
    {GPU_FMT_A4R4G4B4, 2, 0, false, true},  {GPU_FMT_A8, 1, 0, false, true},
    {GPU_FMT_X4R4G4B4, 2, 0, false, false}, {GPU_FMT_L8, 1, 0, false, false},
    {GPU_FMT_A8L8, 2, 0, false, true},      {GPU_FMT_A4L4, 1, 0, false, true},
    {GPU_FMT_V8U8, 2, 0, false, false},     {GPU_FMT_R32F, 4, 0, false, false},
    {GPU_FMT_DXT1, 0, 8, false, true},      {GPU_FMT_DXT2, 0, 16, false, true},
    {GPU_FMT_DXT3, 0, 16, false, true},     {GPU_FMT_DXT4, 0, 16, false, true},
    {GPU_FMT_DXT5, 0, 16, false, true},     {GPU_FMT_D16, 2, 0, true, false},
    {GPU_FMT_D24S8, 4, 0, true, false},
};

std::uint32_t Load(const std::uint8_t* p, unsigned bytes) {
  std::uint32_t v = 0;
  std::memcpy(&v, p, bytes);  // little-endian host
  return v;
}

void Store(std::uint8_t* p, std::uint32_t v, unsigned bytes) {
  std::memcpy(p, &v, bytes);
}

// Widens an n-bit channel to 8 bits by replicating its top bits.
std::uint32_t Expand(std::uint32_t v, unsigned bits) {
  v &= (1u << bits) - 1;
  std::uint32_t out = v << (8 - bits);
  for (unsigned have = bits; have < 8; have += bits)
    out |= out >> bits;
  return out & 0xFF;
}

}  // namespace

const GpuFormatInfo* GpuFormatGetInfo(std::uint32_t format) {
  for (const GpuFormatInfo& info : kFormats) {
    if (info.format == format)
      return &info;
  }
  return nullptr;
}

bool GpuFormatIsCompressed(std::uint32_t format) {
  const GpuFormatInfo* info = GpuFormatGetInfo(format);
  return info && info->blockBytes;
}

std::uint32_t GpuFormatPitch(std::uint32_t format, std::uint32_t width) {
  const GpuFormatInfo* info = GpuFormatGetInfo(format);
  if (!info)
    return 0;
  if (info->blockBytes)
    return ((width + 3) / 4) * info->blockBytes;
  return width * info->bytesPerPixel;
}

std::uint32_t GpuFormatRows(std::uint32_t format, std::uint32_t height) {
  return GpuFormatIsCompressed(format) ? (height + 3) / 4 : height;
}

std::size_t GpuFormatImageBytes(std::uint32_t format, std::uint32_t width, std::uint32_t height) {
  return std::size_t(GpuFormatPitch(format, width)) * GpuFormatRows(format, height);
}

bool GpuFormatReadArgb(std::uint32_t format, const std::uint8_t* p, std::uint32_t* argb) {
  std::uint32_t v;
  std::uint32_t a = 0xFF, r, g, b;
  switch (format) {
    case GPU_FMT_A8R8G8B8:
      *argb = Load(p, 4);
      return true;
    case GPU_FMT_X8R8G8B8:
      *argb = Load(p, 4) | 0xFF000000u;
      return true;
    case GPU_FMT_R8G8B8:
      *argb = Load(p, 3) | 0xFF000000u;
      return true;
    case GPU_FMT_R5G6B5:
      v = Load(p, 2);
      r = Expand(v >> 11, 5), g = Expand(v >> 5, 6), b = Expand(v, 5);
      break;
    case GPU_FMT_X1R5G5B5:
    case GPU_FMT_A1R5G5B5:
      v = Load(p, 2);
      r = Expand(v >> 10, 5), g = Expand(v >> 5, 5), b = Expand(v, 5);
      if (format == GPU_FMT_A1R5G5B5)
        a = (v & 0x8000) ? 0xFF : 0;
      break;
    case GPU_FMT_A4R4G4B4:
    case GPU_FMT_X4R4G4B4:
      v = Load(p, 2);
      r = Expand(v >> 8, 4), g = Expand(v >> 4, 4), b = Expand(v, 4);
      if (format == GPU_FMT_A4R4G4B4)
        a = Expand(v >> 12, 4);
      break;
    case GPU_FMT_A8:
      a = p[0], r = g = b = 0;
      break;
    case GPU_FMT_L8:
      r = g = b = p[0];
      break;
    case GPU_FMT_A8L8:
      r = g = b = p[0], a = p[1];
      break;
    case GPU_FMT_A4L4:
      r = g = b = Expand(p[0], 4), a = Expand(p[0] >> 4, 4);
      break;
    default:
      return false;
  }
  *argb = a << 24 | r << 16 | g << 8 | b;
  return true;
}

bool GpuFormatWriteArgb(std::uint32_t format, std::uint32_t argb, std::uint8_t* p) {
  const std::uint32_t a = argb >> 24, r = (argb >> 16) & 0xFF, g = (argb >> 8) & 0xFF,
                      b = argb & 0xFF;
  switch (format) {
    case GPU_FMT_A8R8G8B8:
    case GPU_FMT_X8R8G8B8:
      Store(p, argb, 4);
      return true;
    case GPU_FMT_R8G8B8:
      Store(p, argb, 3);
      return true;
    case GPU_FMT_R5G6B5:
      Store(p, (r >> 3) << 11 | (g >> 2) << 5 | b >> 3, 2);
      return true;
    case GPU_FMT_X1R5G5B5:
    case GPU_FMT_A1R5G5B5:
      Store(p, (a >> 7) << 15 | (r >> 3) << 10 | (g >> 3) << 5 | b >> 3, 2);
      return true;
    case GPU_FMT_A4R4G4B4:
    case GPU_FMT_X4R4G4B4:
      Store(p, (a >> 4) << 12 | (r >> 4) << 8 | (g >> 4) << 4 | b >> 4, 2);
      return true;
    case GPU_FMT_A8:
      p[0] = std::uint8_t(a);
      return true;
    case GPU_FMT_L8:
      p[0] = std::uint8_t(r);
      return true;
    case GPU_FMT_A8L8:
      p[0] = std::uint8_t(r), p[1] = std::uint8_t(a);
      return true;
    case GPU_FMT_A4L4:
      p[0] = std::uint8_t((a >> 4) << 4 | r >> 4);
      return true;
    default:
      return false;
  }
}

std::uint32_t GpuFullMipCount(std::uint32_t width, std::uint32_t height) {
  std::uint32_t levels = 1;
  while (width > 1 || height > 1) {
    width = width > 1 ? width / 2 : 1;
    height = height > 1 ? height / 2 : 1;
    ++levels;
  }
  return levels;
}
