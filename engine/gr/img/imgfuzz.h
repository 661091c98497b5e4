// Shared body of the image readers' fuzz targets: probe, allocate what the
// probe accepted (within a size a fuzzer can afford), read.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/os/exe/memory.h"
#include "engine/gr/img/imgfile.h"
#include "engine/gr/img/imgmem.h"

// Images above this many bytes of level data are probed but not read.
constexpr u64 IMG_FUZZ_MAX_BYTES = 64u << 20;

template <class Probe, class Read>
void ImgFuzzReader(const uint8_t* data, size_t size, Probe probe, Read read) {
  if (size > 0xFFFFFFFF)
    return;
  ImgFileInfo info;
  if (!probe(data, u32(size), &info))
    return;
  u64 bytes = 0;
  for (u32 level = 0; level < info.levels; ++level)
    bytes += ImgCalcFormatLevelSize(info.format, info.dims, level);
  if (bytes > IMG_FUZZ_MAX_BYTES || info.levels > ImgCalcLevelCount(info.dims))
    return;
  u32* palette = nullptr;
  u8** bits = ImgMemAlloc(info.format, info.dims, info.levels, &palette);
  if (!bits)
    return;
  read(data, u32(size), info, bits, palette);
  MemFree(bits);
}
