// The path source data and the navigation mesh (Recast, then Detour's tile
// builder).
#include "tools/mapwrite/pathwrite.h"

#include <recastnavigation/DetourAlloc.h>
#include <recastnavigation/DetourNavMeshBuilder.h>
#include <recastnavigation/Recast.h>

#include <cmath>
#include <memory>

#include "engine/map/path/path.h"
#include "engine/map/pathengine/navmesh.h"

namespace {

template <typename T, void (*Free)(T*)>
struct CFree {
  void operator()(T* p) const { Free(p); }
};
template <typename T, void (*Free)(T*)>
using TOwned = std::unique_ptr<T, CFree<T, Free>>;

}  // namespace

MapBytes MapWritePathSource(const MapWritePathSourceValues& values) {
  MapBytes out;
  MapPut32(&out, PATH_SOURCE_MAGIC);
  MapPut32(&out, PATH_SOURCE_VERSION);
  MapPut32(&out, values.subdivision);
  MapPutFloat(&out, values.agentRadius);
  MapPutFloat(&out, values.maxStep);
  return out;
}

MapBytes MapWriteNavMesh(const std::vector<MapWriteNavTriangle>& triangles,
                         const MapWriteNavSettings& s) {
  if (triangles.empty())
    return {};
  // Mesh axes: x, up (-z), y; every triangle faces up.
  std::vector<float> verts;
  std::vector<int> tris;
  for (const MapWriteNavTriangle& t : triangles) {
    float m[3][3];
    for (u32 k = 0; k < 3; ++k) {
      m[k][0] = t.v[k][0];
      m[k][1] = -t.v[k][2];
      m[k][2] = t.v[k][1];
    }
    const float e0[3] = {m[1][0] - m[0][0], m[1][1] - m[0][1], m[1][2] - m[0][2]};
    const float e1[3] = {m[2][0] - m[0][0], m[2][1] - m[0][1], m[2][2] - m[0][2]};
    const float upward = e0[2] * e1[0] - e0[0] * e1[2];
    const int base = int(verts.size() / 3);
    for (u32 k = 0; k < 3; ++k)
      verts.insert(verts.end(), m[k], m[k] + 3);
    tris.push_back(base);
    tris.push_back(upward >= 0.0f ? base + 1 : base + 2);
    tris.push_back(upward >= 0.0f ? base + 2 : base + 1);
  }
  const int nverts = int(verts.size() / 3);
  const int ntris = int(tris.size() / 3);

  rcConfig cfg{};
  cfg.cs = s.cellSize;
  cfg.ch = s.cellHeight;
  cfg.walkableSlopeAngle = s.maxSlopeDegrees;
  cfg.walkableHeight = int(std::ceil(s.agentHeight / cfg.ch));
  cfg.walkableClimb = int(std::floor(s.agentClimb / cfg.ch));
  cfg.walkableRadius = int(std::ceil(s.agentRadius / cfg.cs));
  cfg.maxEdgeLen = int(12.0f * 32.0f / cfg.cs);
  cfg.maxSimplificationError = 1.3f;
  cfg.minRegionArea = 8 * 8;
  cfg.mergeRegionArea = 20 * 20;
  cfg.maxVertsPerPoly = 6;
  cfg.detailSampleDist = cfg.cs * 6.0f;
  cfg.detailSampleMaxError = cfg.ch;
  rcCalcBounds(verts.data(), nverts, cfg.bmin, cfg.bmax);
  rcCalcGridSize(cfg.bmin, cfg.bmax, cfg.cs, &cfg.width, &cfg.height);
  // Triangles without extent across the ground give no grid to voxelise.
  if (cfg.width <= 0 || cfg.height <= 0)
    return {};

  rcContext ctx(false);
  TOwned<rcHeightfield, rcFreeHeightField> solid(rcAllocHeightfield());
  if (!rcCreateHeightfield(&ctx, *solid, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs,
                           cfg.ch))
    return {};
  std::vector<unsigned char> areas(size_t(ntris), 0);
  rcMarkWalkableTriangles(&ctx, cfg.walkableSlopeAngle, verts.data(), nverts, tris.data(), ntris,
                          areas.data());
  if (!rcRasterizeTriangles(&ctx, verts.data(), nverts, tris.data(), areas.data(), ntris, *solid,
                            cfg.walkableClimb))
    return {};
  rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *solid);
  rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid);
  rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *solid);

  TOwned<rcCompactHeightfield, rcFreeCompactHeightfield> chf(rcAllocCompactHeightfield());
  if (!rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid, *chf) ||
      !rcErodeWalkableArea(&ctx, cfg.walkableRadius, *chf) || !rcBuildDistanceField(&ctx, *chf) ||
      !rcBuildRegions(&ctx, *chf, 0, cfg.minRegionArea, cfg.mergeRegionArea))
    return {};
  TOwned<rcContourSet, rcFreeContourSet> contours(rcAllocContourSet());
  if (!rcBuildContours(&ctx, *chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *contours))
    return {};
  TOwned<rcPolyMesh, rcFreePolyMesh> pmesh(rcAllocPolyMesh());
  if (!rcBuildPolyMesh(&ctx, *contours, cfg.maxVertsPerPoly, *pmesh) || pmesh->npolys == 0)
    return {};
  TOwned<rcPolyMeshDetail, rcFreePolyMeshDetail> dmesh(rcAllocPolyMeshDetail());
  if (!rcBuildPolyMeshDetail(&ctx, *pmesh, *chf, cfg.detailSampleDist, cfg.detailSampleMaxError,
                             *dmesh))
    return {};
  for (int i = 0; i < pmesh->npolys; ++i) {
    pmesh->areas[i] = 0;
    pmesh->flags[i] = 1;
  }

  dtNavMeshCreateParams params{};
  params.verts = pmesh->verts;
  params.vertCount = pmesh->nverts;
  params.polys = pmesh->polys;
  params.polyAreas = pmesh->areas;
  params.polyFlags = pmesh->flags;
  params.polyCount = pmesh->npolys;
  params.nvp = pmesh->nvp;
  params.detailMeshes = dmesh->meshes;
  params.detailVerts = dmesh->verts;
  params.detailVertsCount = dmesh->nverts;
  params.detailTris = dmesh->tris;
  params.detailTriCount = dmesh->ntris;
  params.walkableHeight = s.agentHeight;
  params.walkableRadius = s.agentRadius;
  params.walkableClimb = s.agentClimb;
  rcVcopy(params.bmin, pmesh->bmin);
  rcVcopy(params.bmax, pmesh->bmax);
  params.cs = cfg.cs;
  params.ch = cfg.ch;
  params.buildBvTree = true;
  unsigned char* tile = nullptr;
  int tileBytes = 0;
  if (!dtCreateNavMeshData(&params, &tile, &tileBytes))
    return {};
  MapBytes out;
  MapPut32(&out, PE_MAGIC);
  MapPut32(&out, PE_VERSION);
  MapPut32(&out, u32(tileBytes));
  out.insert(out.end(), tile, tile + tileBytes);
  dtFree(tile);
  return out;
}
