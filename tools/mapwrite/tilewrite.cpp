#include "tools/mapwrite/tilewrite.h"

#include <algorithm>
#include <cstring>

#include "engine/gr/grimage.h"

bool MapWriteTileShapeHas(u32 q, u32 x, u32 y, u32 side) {
  const u32 half = side / 2;
  switch (q) {
    case 0:
      return y >= half;
    case 1:
      return x >= half && y < half;
    case 2:
      return x < half;
    default:
      return x >= half && y >= half;
  }
}

MapBytes MapWriteTileTexture(const u16 colours[4], u32 levels) {
  constexpr u32 SIDE = 256;
  levels = std::clamp(levels, 1u, 9u);
  u8** image = GrImageAlloc(GR_FORMAT_DXT3, {SIDE, SIDE}, levels, nullptr);
  for (u32 l = 0; l < levels; ++l) {
    const u32 side = SIDE >> l, blocks = std::max(1u, side / 4);
    for (u32 by = 0; by < blocks; ++by)
      for (u32 bx = 0; bx < blocks; ++bx) {
        // Blocks of the smallest levels take quadrant 0 throughout.
        const u32 x = bx * 4, y = by * 4, quad = side >= 8 ? (x >= side / 2) | (y >= side / 2) << 1 : 0;
        const u32 qside = std::max(1u, side / 2);
        const bool inside = MapWriteTileShapeHas(quad, x % qside, y % qside, qside);
        u8* b = image[l] + (by * blocks + bx) * 16;
        std::memset(b, inside ? 0xFF : 0x00, 8);
        b[8] = b[10] = static_cast<u8>(colours[quad]);
        b[9] = b[11] = static_cast<u8>(colours[quad] >> 8);
        std::memset(b + 12, 0, 4);
      }
  }
  TArray<u8> file;
  GrImageWrite(file, u"attx", image, nullptr, GR_FORMAT_DXT3, {SIDE, SIDE}, levels);
  GrImageFree(image);
  return MapBytes(file.Ptr(), file.Ptr() + file.Count());
}
