// The crack checker of the level-of-detail tests: what the installed index
// lists of a terrain's built chunks draw, and the faults that would show as
// cracks; and a camera path over a test terrain.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/map/terrain/terrain.h"
#include "engine/map/terrain/trntest_util.h"

namespace ITerrain {

// Vertices (global vertex coordinates) and triangles a chunk draws.
// A full-detail chunk draws every cell as two unit triangles: only its
// boundary matters to its neighbours, so it is not listed triangle by
// triangle.
struct DrawnChunk {
  bool fullDetail = false;
  std::vector<std::array<TrnVertexXY, 3>> triangles;
};

inline DrawnChunk Drawn(const CChunk* c) {
  const TrnTableSet& t = TrnTables();
  DrawnChunk out;
  u32 bx = c->x * 32, by = c->y * 32;
  if (c->FlagTest(CHUNK_FLAG_FULL_DETAIL)) {
    out.fullDetail = true;
    return out;
  }
  out.triangles.reserve(c->indices.size() / 3);
  for (size_t i = 0; i + 2 < c->indices.size(); i += 3) {
    std::array<TrnVertexXY, 3> tri;
    for (u32 k = 0; k < 3; ++k) {
      TrnXY v = t.vertCoord[c->indices[i + k]];
      tri[k] = {bx + v.x, by + v.y};
    }
    out.triangles.push_back(tri);
  }
  return out;
}

// Checks that the drawn surface of all built chunks is watertight: each
// chunk is covered exactly once, no vertex lies inside another triangle's
// edge (within a chunk or across a chunk edge), and neighbouring chunks use
// the same vertices along their shared edge. Returns the faults found.
// With drawnOnly, built chunks that draw nothing yet are left out.
inline std::vector<std::string> FindCracks(const CTerrain* terrain, bool drawnOnly = false) {
  std::vector<std::string> faults;
  const u32 w = terrain->dims.x + 1, h = terrain->dims.y + 1;
  std::vector<u8> used(static_cast<size_t>(w) * h, 0);
  std::vector<DrawnChunk> drawn(terrain->gridDims.x * terrain->gridDims.y);
  // Per chunk and side: the set of used vertex positions along that side.
  auto chunkAt = [&](u32 x, u32 y) -> const CChunk* {
    const CChunk* c = terrain->chunks.GetChunk({x, y});
    if (c && drawnOnly && c->indices.empty() && !c->FlagTest(CHUNK_FLAG_FULL_DETAIL))
      return nullptr;
    return c;
  };
  for (u32 cy = 0; cy < terrain->gridDims.y; ++cy)
    for (u32 cx = 0; cx < terrain->gridDims.x; ++cx) {
      const CChunk* c = chunkAt(cx, cy);
      if (!c || !c->IsBuilt())
        continue;
      DrawnChunk& d = drawn[cy * terrain->gridDims.x + cx];
      d = Drawn(c);
      if (d.fullDetail) {
        for (u32 i = 0; i <= 32; ++i) {
          used[static_cast<size_t>(cy * 32) * w + cx * 32 + i] = 1;
          used[static_cast<size_t>(cy * 32 + 32) * w + cx * 32 + i] = 1;
          used[static_cast<size_t>(cy * 32 + i) * w + cx * 32] = 1;
          used[static_cast<size_t>(cy * 32 + i) * w + cx * 32 + 32] = 1;
        }
        continue;
      }
      long long twiceArea = 0;
      for (auto& tri : d.triangles) {
        long long ax = tri[1].x - (long long)tri[0].x, ay = tri[1].y - (long long)tri[0].y;
        long long bx = tri[2].x - (long long)tri[0].x, by = tri[2].y - (long long)tri[0].y;
        twiceArea += std::llabs(ax * by - ay * bx);
        for (auto& v : tri)
          used[static_cast<size_t>(v.y) * w + v.x] = 1;
      }
      if (twiceArea != 2 * 32 * 32)
        faults.push_back("chunk " + std::to_string(cx) + "," + std::to_string(cy) +
                         " covers twice-area " + std::to_string(twiceArea));
    }
  for (u32 cy = 0; cy < terrain->gridDims.y; ++cy)
    for (u32 cx = 0; cx < terrain->gridDims.x; ++cx)
      for (auto& tri : drawn[cy * terrain->gridDims.x + cx].triangles)
        for (u32 k = 0; k < 3; ++k) {
          TrnVertexXY a = tri[k], b = tri[(k + 1) % 3];
          int dx = int(b.x) - int(a.x), dy = int(b.y) - int(a.y);
          int g = std::max(std::abs(dx), std::abs(dy));  // edges are axis-parallel or diagonal
          for (int s = 1; s < g; ++s) {
            u32 x = u32(int(a.x) + dx / g * s), y = u32(int(a.y) + dy / g * s);
            if (used[static_cast<size_t>(y) * w + x]) {
              faults.push_back("vertex " + std::to_string(x) + "," + std::to_string(y) +
                               " splits an edge of chunk " + std::to_string(cx) + "," +
                               std::to_string(cy));
              if (faults.size() > 20)
                return faults;
            }
          }
        }
  // Shared-edge vertices of neighbouring chunks (east and south pairs):
  // per chunk and side, which of the 33 positions along it are used.
  std::vector<std::array<std::array<bool, 33>, 4>> sides(drawn.size());
  for (u32 cy = 0; cy < terrain->gridDims.y; ++cy)
    for (u32 cx = 0; cx < terrain->gridDims.x; ++cx) {
      auto& s = sides[cy * terrain->gridDims.x + cx];
      for (auto& side : s)
        side.fill(drawn[cy * terrain->gridDims.x + cx].fullDetail);
      for (auto& tri : drawn[cy * terrain->gridDims.x + cx].triangles)
        for (auto& v : tri) {
          u32 lx = v.x - cx * 32, ly = v.y - cy * 32;
          if (lx == 0)
            s[DIR_WEST][ly] = true;
          if (lx == 32)
            s[DIR_EAST][ly] = true;
          if (ly == 0)
            s[DIR_NORTH][lx] = true;
          if (ly == 32)
            s[DIR_SOUTH][lx] = true;
        }
    }
  auto built = [&](u32 x, u32 y) {
    const CChunk* c = chunkAt(x, y);
    return c && c->IsBuilt();
  };
  for (u32 cy = 0; cy < terrain->gridDims.y; ++cy)
    for (u32 cx = 0; cx < terrain->gridDims.x; ++cx) {
      if (!built(cx, cy))
        continue;
      const u32 i = cy * terrain->gridDims.x + cx;
      if (cx + 1 < terrain->gridDims.x && built(cx + 1, cy) &&
          sides[i][DIR_EAST] != sides[i + 1][DIR_WEST])
        faults.push_back("east edge of chunk " + std::to_string(cx) + "," + std::to_string(cy));
      if (cy + 1 < terrain->gridDims.y && built(cx, cy + 1) &&
          sides[i][DIR_SOUTH] != sides[i + terrain->gridDims.x][DIR_NORTH])
        faults.push_back("south edge of chunk " + std::to_string(cx) + "," + std::to_string(cy));
    }
  return faults;
}

// A camera that circles over the terrain, dips close to the ground and
// climbs away again.
inline void CameraAt(const CTerrain* terrain, u32 frame, u32 frames, float out[3]) {
  float a = 6.2831853f * static_cast<float>(frame) / static_cast<float>(frames);
  float cx = (terrain->mapRect.x0 + terrain->mapRect.x1) / 2;
  float cy = (terrain->mapRect.y0 + terrain->mapRect.y1) / 2;
  float rx = (terrain->mapRect.x1 - terrain->mapRect.x0) * 0.45f;
  float ry = (terrain->mapRect.y1 - terrain->mapRect.y0) * 0.45f;
  out[0] = cx + rx * std::cos(a) * std::cos(3 * a);
  out[1] = cy + ry * std::sin(a);
  out[2] = -300.0f - 4000.0f * (1 + std::sin(5 * a));
}

}  // namespace ITerrain
