// Fuzz target of the navigation-mesh chunk: whatever PeLoad accepts must
// survive Detour's altitude queries, a path and walks.
//
// The first byte chooses the input's form. Even: the rest is the chunk.
// Odd: the rest is a list of edits (u16 offset, u8 value, each XORed into
// the chunk at the offset modulo its size) of a mesh the map writer builds,
// so mutations start from a tile Detour reads and reach past the header.
#include <recastnavigation/DetourNavMesh.h>

#include <cstring>
#include <vector>

#include "base/rtl/bytes.h"
#include "engine/map/pathengine/navmesh.h"
#include "tools/mapwrite/pathwrite.h"

namespace {

// An L of floor at z -100, as the adapter's tests use.
const MapBytes& Seed() {
  static const MapBytes chunk = [] {
    std::vector<MapWriteNavTriangle> tris;
    const auto quad = [&](float x0, float y0, float x1, float y1) {
      tris.push_back({{{x0, y0, -100.0f}, {x1, y0, -100.0f}, {x1, y1, -100.0f}}});
      tris.push_back({{{x0, y0, -100.0f}, {x1, y1, -100.0f}, {x0, y1, -100.0f}}});
    };
    quad(0.0f, 0.0f, 2000.0f, 600.0f);
    quad(0.0f, 600.0f, 600.0f, 2000.0f);
    return MapWriteNavMesh(tris, MapWriteNavSettings{});
  }();
  return chunk;
}

void Exercise(MapPathEngine* pe, const std::vector<u8>& chunk) {
  dtMeshHeader h;
  std::memcpy(&h, chunk.data() + PE_HEADER_BYTES, sizeof(h));
  // World x and y are mesh x and z; points on a grid a little wider than
  // the tile, so some fall beside every edge.
  const float x0 = h.bmin[0], y0 = h.bmin[2];
  const float dx = (h.bmax[0] - h.bmin[0]) / 8.0f, dy = (h.bmax[2] - h.bmin[2]) / 8.0f;
  std::vector<MapPathPoint> grid;
  for (int j = -1; j <= 9; ++j)
    for (int i = -1; i <= 9; ++i)
      grid.push_back({x0 + dx * float(i), y0 + dy * float(j), 0, 0});
  float altitude;
  for (const MapPathPoint& p : grid)
    PeQueryAltitude(pe, p, &altitude);
  MapPathPoint points[32];
  u32 count = 0;
  PeFindPath(pe, grid[12], grid[grid.size() - 13], 0, 0.0f, 32, &count, points);
  PeFindPath(pe, grid[grid.size() / 2], grid[20], 0, 0.0f, 32, &count, points);
  const float directions[4][2] = {{4 * dx, 0}, {0, 4 * dy}, {-4 * dx, -dy}, {dx, -4 * dy}};
  for (const float* d : directions)
    PeFindDirection(pe, grid[grid.size() / 2], d, 0, 1, &count, points);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > 0x1000000)
    return 0;
  std::vector<u8> chunk;
  if (data[0] & 1) {
    chunk = Seed();
    if (chunk.empty())
      return 0;
    for (size_t at = 1; at + 3 <= size; at += 3)
      chunk[ByteGet16(data + at) % chunk.size()] ^= data[at + 2];
  } else {
    // In a buffer of its own size, so reads past it are caught.
    chunk.assign(data + 1, data + size);
  }
  MapPathEngine* pe = PeLoad(u32(chunk.size()), chunk.data());
  if (pe)
    Exercise(pe, chunk);
  PeDestroy(pe);
  return 0;
}
