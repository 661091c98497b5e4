// Fuzz target of reading an image by content through the public entry:
// once keeping the palette, once expanded through it. No size guard of its
// own: the readers' limits are what keeps the allocations bounded.
#include <cstddef>
#include <cstdint>

#include "base/os/exe/memory.h"
#include "engine/gr/img/imgfile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 0xFFFFFFFF)
    return 0;
  for (bool keepPalette : {true, false}) {
    u8** bits = nullptr;
    u32* palette = nullptr;
    GrPixelFormat format;
    Coord2u dims;
    u32 levels = 0;
    if (ImgFileRead(data, u32(size), &bits, keepPalette ? &palette : nullptr, &format, &dims,
                    &levels))
      MemFree(bits);
  }
  return 0;
}
