// For tests that draw a picture through the GPU device and compare it with
// the software device's: the pixels that match nothing nearby.
//
// The two devices differ by design in a few rules: where an edge passes
// exactly through pixel centres the fill rules may give a pixel to another
// triangle, and where a coordinate falls exactly on a texel boundary the
// interpolations may round to another texel. Such a pixel takes a
// neighbour's colour, so a pixel counts as matched when it is within
// `tolerance` per channel of its place in `want` or of one of the eight
// neighbours of that place. Alpha is not compared (targets without alpha
// store anything there).
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "platform/gpu/gl/gl_device.h"
#include "platform/gpu/gpu_log.h"

namespace gltest {

// The factory configuration of the GPU device, chosen once and quietly;
// null when this machine has no context for it (such tests skip).
inline const GpuFactoryConfig* GpuDeviceConfig() {
  static const GpuDeviceChoice choice = [] {
    const GpuLogSink old = GpuSetLogSink([](const char*) {});
    GpuDeviceChoice c = GpuChooseDevice(GPU_DEVICE_GPU);
    GpuSetLogSink(old);
    return c;
  }();
  return choice.gpu ? &choice.config : nullptr;
}

// Colours are computed in another order and filtered with other weights on
// the GPU: a few steps of 255 per channel.
constexpr int kChannelTolerance = 8;

// The share of a picture's pixels that may match nothing nearby when the
// GPU device draws what the software device drew.
constexpr double kUnmatchedShare = 0.015;

inline int ChannelDistance(std::uint32_t a, std::uint32_t b) {
  int worst = 0;
  for (int shift = 0; shift < 24; shift += 8)
    worst = std::max(worst, std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)));
  return worst;
}

// `want` and `got` are w x h pixels as 0xAARRGGBB, top row first.
inline int UnmatchedPixels(const std::uint32_t* want, const std::uint32_t* got, std::uint32_t w,
                           std::uint32_t h, int tolerance = kChannelTolerance) {
  int unmatched = 0;
  for (std::uint32_t y = 0; y < h; ++y) {
    for (std::uint32_t x = 0; x < w; ++x) {
      const std::uint32_t pixel = got[std::size_t(y) * w + x];
      bool matched = false;
      for (int dy = -1; dy <= 1 && !matched; ++dy) {
        for (int dx = -1; dx <= 1 && !matched; ++dx) {
          const std::int64_t nx = std::int64_t(x) + dx, ny = std::int64_t(y) + dy;
          if (nx < 0 || ny < 0 || nx >= std::int64_t(w) || ny >= std::int64_t(h))
            continue;
          matched = ChannelDistance(want[std::size_t(ny) * w + std::size_t(nx)], pixel) <=
                    tolerance;
        }
      }
      unmatched += !matched;
    }
  }
  return unmatched;
}

}  // namespace gltest
