// A small PNG writer and reader for frame captures and golden images:
// 8-bit RGBA, non-interlaced. The reader accepts what the writer makes and
// any other 8-bit RGB or RGBA image with the standard row filters.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Encodes 0xAARRGGBB pixels (rows top to bottom) as a PNG file image.
std::vector<std::uint8_t> GpuPngEncode(std::uint32_t width, std::uint32_t height,
                                       const std::uint32_t* pixels);

// Decodes a PNG file image into 0xAARRGGBB pixels; false (with nothing
// written) for anything it cannot read or that is damaged.
bool GpuPngDecode(const std::uint8_t* data, std::size_t size, std::uint32_t* width,
                  std::uint32_t* height, std::vector<std::uint32_t>* pixels);

bool GpuPngWrite(const std::string& path, std::uint32_t width, std::uint32_t height,
                 const std::uint32_t* pixels);
bool GpuPngRead(const std::string& path, std::uint32_t* width, std::uint32_t* height,
                std::vector<std::uint32_t>* pixels);
