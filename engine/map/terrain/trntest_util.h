// Terrains for the terrain tests: a rolling height field with ridges, so
// that level of detail, box errors and altitude queries see real relief.
#pragma once

#include <array>
#include <cmath>

#include "engine/map/terrain/terrain.h"

namespace ITerrain {

struct TrnVertexXY {
  u32 x, y;
};

inline float TrnTestHeight(u32 x, u32 y) {
  float fx = static_cast<float>(x), fy = static_cast<float>(y);
  float h = 400.0f * std::sin(fx * 0.11f) * std::cos(fy * 0.07f) +
            250.0f * std::sin((fx + fy) * 0.23f) + 60.0f * std::sin(fx * 0.9f + fy * 1.3f);
  if ((x / 7 + y / 5) % 9 == 0)
    h -= 300.0f;  // a few sharp steps
  return std::round(h);
}

// A terrain of dims cells over a rectangle with its north-west corner at
// (1000, 50000), heights from TrnTestHeight.
inline CTerrain* TrnTestHillyTerrain(u32 dimsX, u32 dimsY) {
  const float x0 = 1000.0f, y1 = 50000.0f;
  CTerrain* terrain = TrnCreate({x0, y1 - 96.0f * dimsY, x0 + 96.0f * dimsX, y1}, 0);
  for (u32 y = 0; y <= dimsY; ++y)
    for (u32 x = 0; x <= dimsX; ++x)
      terrain->mapMgr.heights.At(x, y) = TrnTestHeight(x, y);
  terrain->mapMgr.ChunkRangesUpdateAll();
  return terrain;
}

}  // namespace ITerrain
