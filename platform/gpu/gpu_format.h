// Pixel formats the device stores: sizes, pitches and conversion of single
// pixels to and from 8-bit ARGB.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/gpu/gpu_types.h"

struct GpuFormatInfo {
  std::uint32_t format;
  std::uint8_t bytesPerPixel;  // 0 for block-compressed formats
  std::uint8_t blockBytes;     // bytes per 4x4 block; 0 for plain formats
  bool isDepth;
  bool hasAlpha;
};

// The description of a texture, surface or depth format; null when the
// device does not store it.
const GpuFormatInfo* GpuFormatGetInfo(std::uint32_t format);

bool GpuFormatIsCompressed(std::uint32_t format);

// Bytes of one row of `width` pixels (of one row of blocks when compressed).
std::uint32_t GpuFormatPitch(std::uint32_t format, std::uint32_t width);

// Rows of storage for an image `height` pixels high (block rows when compressed).
std::uint32_t GpuFormatRows(std::uint32_t format, std::uint32_t height);

// Bytes of a whole image.
std::size_t GpuFormatImageBytes(std::uint32_t format, std::uint32_t width, std::uint32_t height);

// Reads one pixel of an uncompressed colour format as 0xAARRGGBB (formats
// without alpha read alpha 0xFF; luminance is replicated to R, G and B).
// Returns false for formats it does not convert.
bool GpuFormatReadArgb(std::uint32_t format, const std::uint8_t* pixel, std::uint32_t* argb);

// Writes 0xAARRGGBB as one pixel of an uncompressed colour format,
// truncating each channel to the format's bits. Returns false for formats it
// does not convert.
bool GpuFormatWriteArgb(std::uint32_t format, std::uint32_t argb, std::uint8_t* pixel);

// Whether a dimension is a power of two (0 is not).
inline bool GpuIsPow2(std::uint32_t v) {
  return v && !(v & (v - 1));
}

// The number of levels of a full mip chain for the given size.
std::uint32_t GpuFullMipCount(std::uint32_t width, std::uint32_t height);
