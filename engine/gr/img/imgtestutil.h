// Helpers of the image library's tests: images that free themselves,
// deterministic pixel content and level comparison.
#pragma once

#include <cstring>
#include <vector>

#include "base/os/exe/memory.h"
#include "engine/gr/img/imgblt.h"
#include "engine/gr/img/imgfmt.h"
#include "engine/gr/img/imgmem.h"
#include "engine/gr/img/imgmip.h"

namespace imgtest {

constexpr u32 Argb(u32 a, u32 r, u32 g, u32 b) {
  return a << 24 | r << 16 | g << 8 | b;
}

// A small deterministic generator.
struct Rng {
  u32 state;
  explicit Rng(u32 seed) : state(seed * 2654435761u + 1) {}
  u32 Next() {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
  }
};

// An image block from image memory with its palette.
struct Image {
  GrPixelFormat format = GR_FORMATS;
  Coord2u dims = {0, 0};
  u32 levels = 0;
  u8** bits = nullptr;
  u32* palette = nullptr;

  Image() = default;
  Image(GrPixelFormat f, Coord2u d, u32 l) : format(f), dims(d) {
    bits = ImgMemAlloc(f, d, l, &palette);
    levels = l ? l : ImgCalcLevelCount(d);
  }
  Image(const Image&) = delete;
  Image& operator=(const Image&) = delete;
  Image(Image&& o) noexcept { *this = std::move(o); }
  Image& operator=(Image&& o) noexcept {
    std::swap(format, o.format);
    std::swap(dims, o.dims);
    std::swap(levels, o.levels);
    std::swap(bits, o.bits);
    std::swap(palette, o.palette);
    return *this;
  }
  ~Image() { MemFree(bits); }

  u32 LevelBytes(u32 level) const { return ImgCalcFormatLevelSize(format, dims, level); }
  Coord2u LevelDims(u32 level) const {
    return {dims.x >> level ? dims.x >> level : 1, dims.y >> level ? dims.y >> level : 1};
  }
  std::vector<u8> Level(u32 level) const {
    return std::vector<u8>(bits[level], bits[level] + LevelBytes(level));
  }
  // Every level (and the palette) filled from the generator.
  void Randomise(u32 seed, bool opaquePalette = true) {
    Rng rng(seed);
    for (u32 l = 0; l < levels; ++l)
      for (u32 i = 0; i < LevelBytes(l); ++i)
        bits[l][i] = u8(rng.Next() >> 8);
    if (palette)
      for (u32 i = 0; i < 256; ++i)
        palette[i] = opaquePalette ? 0xFF000000 | (rng.Next() & 0xFFFFFF) : rng.Next();
  }
  // One level decoded into ARGB 8888 pixels.
  std::vector<u32> Decode(u32 level) const {
    Coord2u d = LevelDims(level);
    std::vector<u32> out(size_t(d.x) * d.y);
    u8* dest[1] = {reinterpret_cast<u8*>(out.data())};
    const u8* source[1] = {bits[level]};
    ImgBltLevels(dest, nullptr, GR_FORMAT_ARGB_8888, nullptr, source, palette, format, nullptr, d,
                 1, 0, nullptr);
    return out;
  }
};

// An image encoded from ARGB 8888 pixels, with every level filled.
inline Image Encode(GrPixelFormat format, Coord2u dims, const std::vector<u32>& pixels,
                    u32 levels = 1) {
  Image argb(GR_FORMAT_ARGB_8888, dims, levels);
  memcpy(argb.bits[0], pixels.data(), pixels.size() * 4);
  if (argb.levels > 1)
    ImgMipGenerate(argb.bits, GR_FORMAT_ARGB_8888, dims, nullptr, 1, argb.levels);
  Image out(format, dims, levels);
  ImgBltLevels(out.bits, out.palette, format, nullptr, argb.bits, nullptr, GR_FORMAT_ARGB_8888,
               nullptr, dims, argb.levels, 0, nullptr);
  return out;
}

}  // namespace imgtest
