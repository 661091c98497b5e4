// The reference scene's content, shared by our device and the llvmpipe peer
// so that both draw the same vertices, indices and texels: five layers of a
// 50 x 40 grid (4,000 triangles each), planes at depths 3.0 (back) to 2.2
// (front), each covering the full width and half the height of a 1024 x 768
// screen, with rippled normals; a 256 x 256 texture with a full mip chain.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

constexpr std::uint32_t kWidth = 1024, kHeight = 768;
constexpr int kLayers = 5;
constexpr int kGridX = 50, kGridY = 40;
constexpr std::uint32_t kTextureSide = 256;

struct MeshVertex {
  float p[3], n[3], t[2];
};

// Texel (x, y) of mip level `level` as 0xAARRGGBB.
inline std::uint32_t SceneTexel(std::uint32_t x, std::uint32_t y, std::uint32_t level) {
  return 0xFF000000u | ((x * 7 + level * 40) & 0xFF) << 16 | ((y * 5) & 0xFF) << 8 |
         (((x ^ y) * 3) & 0xFF);
}

inline std::vector<MeshVertex> SceneLayer(int layer) {
  const float z = 3.0f - 0.2f * layer;
  const float top = 0.125f * layer;  // of the screen height
  std::vector<MeshVertex> v;
  for (int j = 0; j <= kGridY; ++j)
    for (int i = 0; i <= kGridX; ++i) {
      const float sx = float(i) / kGridX, sy = top + 0.5f * float(j) / kGridY;
      // Clip x = 2 * px / z with px in view space; the shader's row 0 doubles x.
      const float px = (sx * 2 - 1) * z / 2, py = (1 - sy * 2) * z / 2;
      const float a = sx * 12 + layer, b = sy * 9;
      const float n[3] = {0.4f * std::sin(a), 0.4f * std::cos(b), -1.0f};
      v.push_back({{px, py, z}, {n[0], n[1], n[2]}, {sx * 6, sy * 4}});
    }
  return v;
}

// Two triangles per grid cell, the same for every layer.
inline std::vector<std::uint16_t> SceneIndices() {
  std::vector<std::uint16_t> indices;
  for (int j = 0; j < kGridY; ++j)
    for (int i = 0; i < kGridX; ++i) {
      const std::uint16_t a = std::uint16_t(j * (kGridX + 1) + i), b = a + 1,
                          c = std::uint16_t(a + kGridX + 1), d = c + 1;
      indices.insert(indices.end(), {a, b, c, b, d, c});
    }
  return indices;
}
