// The terrain's debug display: per chunk, translucent ribbons along its
// north and west edges, and along the middle row or column of the chunks
// next to the grid's border.
#include <algorithm>
#include <vector>

#include "base/os/exe/memory.h"
#include "engine/gr/grgeoset.h"
#include "engine/gr/grmaterial.h"
#include "engine/gr/grmodel.h"
#include "engine/gr/grsolid.h"
#include "engine/gr/grtrans.h"
#include "engine/map/terrain/trnquery.h"
#include "engine/map/terrain/trnupdate.h"

namespace ITerrain {
namespace {

constexpr u32 EDGE_COLOUR = 0x6000FF00;
constexpr u32 MIDDLE_COLOUR = 0x600F0FFF;
constexpr float RIBBON_HALF_WIDTH = 12.0f;
constexpr float RIBBON_DEPTH = 50.0f;  // the base lies this far above the surface
constexpr u32 SEGMENT_VERTICES = 6;
constexpr u32 SEGMENT_INDICES = 12;
// The alpha-blending frame op of a material layer.
constexpr u32 BLEND_OP = 7;

// A line of 33 grid vertices: from vertex (i0, j0) in steps of (di, dj).
struct GridLine {
  u32 i0, j0, di, dj;
};

// One segment P -> Q: a tent 24 units wide at its base, from the base down
// to the surface along the line.
void AddSegment(const TrnVec3& p, const TrnVec3& q, bool alongX, std::vector<float>* vertices,
                std::vector<u16>* indices) {
  const u16 base = static_cast<u16>(vertices->size() / 3);
  // Across the line: y for a line along x, x for a line along y.
  const float ax = alongX ? 0.0f : RIBBON_HALF_WIDTH;
  const float ay = alongX ? RIBBON_HALF_WIDTH : 0.0f;
  const TrnVec3 corners[SEGMENT_VERTICES] = {
      {p.x + ax, p.y + ay, p.z - RIBBON_DEPTH}, {p.x - ax, p.y - ay, p.z - RIBBON_DEPTH},
      {q.x - ax, q.y - ay, q.z - RIBBON_DEPTH}, {q.x + ax, q.y + ay, q.z - RIBBON_DEPTH},
      p,
      q,
  };
  for (const TrnVec3& c : corners)
    vertices->insert(vertices->end(), {c.x, c.y, c.z});
  static constexpr u16 TRIANGLES[SEGMENT_INDICES] = {4, 2, 1, 4, 5, 2, 4, 3, 5, 4, 0, 3};
  for (u16 k : TRIANGLES)
    indices->push_back(static_cast<u16>(base + k));
}

void AddRibbon(const CTerrain* terrain, const GridLine& line, std::vector<float>* vertices,
               std::vector<u16>* indices) {
  float cell[2];
  TrnGetElementDims(1, cell);
  const auto point = [&](u32 k) {
    const u32 i = line.i0 + k * line.di, j = line.j0 + k * line.dj;
    return TrnVec3{terrain->mapRect.x0 + cell[0] * static_cast<float>(i),
                   terrain->mapRect.y1 - cell[1] * static_cast<float>(j), terrain->Height(i, j)};
  };
  for (u32 k = 0; k < CHUNK_SIZE; ++k)
    AddSegment(point(k), point(k + 1), line.di != 0, vertices, indices);
}

// A position-only geoset that takes over copies of the lists.
HHandle CreateGeoset(const std::vector<float>& vertices, const std::vector<u16>& indices) {
  const u32 vertexCount = static_cast<u32>(vertices.size() / 3);
  const u32 indexCount = static_cast<u32>(indices.size());
  auto* v = static_cast<float*>(MemAlloc(vertices.size() * sizeof(float), 0, __FILE__, __LINE__));
  auto* i = static_cast<u16*>(MemAlloc(indices.size() * sizeof(u16), 0, __FILE__, __LINE__));
  std::copy(vertices.begin(), vertices.end(), v);
  std::copy(indices.begin(), indices.end(), i);
  return GrGeosetCreate(vertexCount, GR_FVF_POSITION, v, indexCount, i,
                        GR_GEOSET_TAKE_INDICES | GR_GEOSET_TAKE_VERTICES);
}

HHandle CreateMaterial(u32 colour) {
  HHandle texture = GrTextureCreateColor(&colour);
  const u32 op = BLEND_OP, layerFlags = 0;
  HHandle material = GrMaterialCreate(1, &texture, &op, &layerFlags, nullptr, nullptr,
                                      GR_MATERIAL_DISABLE_CULLING, GR_SORT_DEFAULT);
  HandleCloseSafe(texture);
  return material;
}

}  // namespace

HHandle TrnDebugModelCreate(const CTerrain* terrain, const CChunk* chunk) {
  const u32 i0 = chunk->x * CHUNK_SIZE, j0 = chunk->y * CHUNK_SIZE;
  const TrnDims grid = terrain->gridDims;
  struct SubModel {
    u32 colour;
    std::vector<GridLine> lines;
  };
  std::vector<SubModel> parts;
  parts.push_back({EDGE_COLOUR, {{i0, j0, 1, 0}, {i0, j0, 0, 1}}});
  const bool innerColumn = chunk->x != 0 && chunk->x + 1 != grid.x;
  const bool innerRow = chunk->y != 0 && chunk->y + 1 != grid.y;
  if ((chunk->y == 1 || chunk->y + 2 == grid.y) && innerColumn)
    parts.push_back({MIDDLE_COLOUR, {{i0, j0 + CHUNK_SIZE / 2, 1, 0}}});
  if ((chunk->x == 1 || chunk->x + 2 == grid.x) && innerRow)
    parts.push_back({MIDDLE_COLOUR, {{i0 + CHUNK_SIZE / 2, j0, 0, 1}}});

  HHandle geosets[3] = {}, materials[3] = {};
  const u32 count = static_cast<u32>(parts.size());
  for (u32 k = 0; k < count; ++k) {
    std::vector<float> vertices;
    std::vector<u16> indices;
    for (const GridLine& line : parts[k].lines)
      AddRibbon(terrain, line, &vertices, &indices);
    geosets[k] = CreateGeoset(vertices, indices);
    materials[k] = CreateMaterial(parts[k].colour);
  }
  HHandle model = GrModelCreate(count, geosets, materials, nullptr, nullptr);
  for (u32 k = 0; k < count; ++k) {
    HandleCloseSafe(geosets[k]);
    HandleCloseSafe(materials[k]);
  }
  if (!model)
    return nullptr;
  GrTransformPush(GR_TRANSFORM_WORLD);
  GrTransformLoadIdentity(GR_TRANSFORM_WORLD);
  GrModelSetWorldTransform(model, 0);
  GrTransformPop(GR_TRANSFORM_WORLD, 1);
  return model;
}

}  // namespace ITerrain
