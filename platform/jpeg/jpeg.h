// JPEG encoding of 32-bit pixel rows (bytes blue, green, red, unused per
// pixel) through libjpeg-turbo. The encoded bytes are handed to a write
// procedure as they are produced.
#pragma once

#include <cstddef>
#include <cstdint>

using JpegWriteProc = void (*)(void* context, const void* data, size_t bytes);

// Returns false when the library refuses the image (for example an empty
// one); the bytes written so far are then incomplete.
bool JpegEncodeBgrx(const uint8_t* pixels, uint32_t width, uint32_t height, uint32_t stride,
                    int quality, JpegWriteProc write, void* context);
