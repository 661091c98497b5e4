// The navigation-mesh adapter over Detour: the chunk check, the mesh and
// its query object, and the three queries.
#include "engine/map/pathengine/navmesh.h"

#include <recastnavigation/DetourAlloc.h>
#include <recastnavigation/DetourCommon.h>
#include <recastnavigation/DetourNavMesh.h>
#include <recastnavigation/DetourNavMeshQuery.h>

#include <cmath>
#include <cstring>

#include "base/os/errdump/ederror.h"
#include "base/rtl/bytes.h"
#include "base/rtl/log.h"

struct MapPathEngine {
  dtNavMesh* mesh = nullptr;
  dtNavMeshQuery* query = nullptr;
  dtQueryFilter filter;
};

namespace {

constexpr int MAX_NODES = 4096;
constexpr int MAX_POLYS = 512;
// The vertical reach of a point query: the whole height of any map.
constexpr float VERTICAL_REACH = 100000.0f;
// The largest coordinate a tile may hold: far beyond any map, and small
// enough that Detour's squared distances stay finite.
constexpr float COORD_LIMIT = 1.0e7f;
// Detour quantises bounding-volume boxes to 16 bits.
constexpr float QUANT_LIMIT = 65535.0f;
// The narrowest tile accepted, as wide as the box a point query searches.
constexpr float MIN_TILE_EXTENT = 0.02f;

bool INavMeshRefuse(const char16_t* what) {
  LogPrintf(2, u"PathEngine: corrupt chunk (%s)", what);
  return false;
}

u64 IAlign4(u64 v) {
  return (v + 3) & ~u64(3);
}

// Finite and within the coordinate limit.
bool IFinite(const float* v, u64 count) {
  for (u64 i = 0; i < count; ++i)
    if (!(std::fabs(v[i]) <= COORD_LIMIT))
      return false;
  return true;
}

// Checks a tile the way Detour will read it: the sections its counts
// announce fill the data exactly, and every index inside points into its
// section. The tile is copied to aligned memory first.
bool ICheckTile(const u8* tile, u32 bytes) {
  if (bytes < sizeof(dtMeshHeader))
    return INavMeshRefuse(u"tile header");
  const dtMeshHeader* h = reinterpret_cast<const dtMeshHeader*>(tile);
  if (h->magic != DT_NAVMESH_MAGIC || h->version != DT_NAVMESH_VERSION)
    return INavMeshRefuse(u"tile magic");
  if (h->x != 0 || h->y != 0 || h->layer != 0)
    return INavMeshRefuse(u"tile position");
  const int counts[] = {h->polyCount,      h->vertCount,       h->maxLinkCount, h->detailMeshCount,
                        h->detailVertCount, h->detailTriCount, h->bvNodeCount};
  for (int c : counts)
    if (c < 0 || c > 0x1000000)
      return INavMeshRefuse(u"tile counts");
  if (h->offMeshConCount != 0 || h->polyCount == 0 || h->detailMeshCount != h->polyCount ||
      h->polyCount > 0xFFFF || h->vertCount > 0xFFFF)
    return INavMeshRefuse(u"tile counts");
  if (!IFinite(h->bmin, 3) || !IFinite(h->bmax, 3) || !IFinite(&h->walkableHeight, 3) ||
      !(h->bmax[0] > h->bmin[0]) || !(h->bmax[1] >= h->bmin[1]) || !(h->bmax[2] > h->bmin[2]))
    return INavMeshRefuse(u"tile bounds");
  // The tile's width is the mesh's tile size: a query box visits every tile
  // place it covers, and a tile far narrower than the box made one query
  // walk millions of places.
  if (!(h->bmax[0] - h->bmin[0] >= MIN_TILE_EXTENT) || !(h->bmax[2] - h->bmin[2] >= MIN_TILE_EXTENT))
    return INavMeshRefuse(u"tile bounds");
  // A query box inside the tile's bounds must quantise to 16 bits.
  for (int axis = 0; axis < 3; ++axis)
    if (!(h->bvQuantFactor >= 0.0f) ||
        !(h->bvQuantFactor * (h->bmax[axis] - h->bmin[axis]) <= QUANT_LIMIT))
      return INavMeshRefuse(u"tile bounds");

  const u64 headerSize = IAlign4(sizeof(dtMeshHeader));
  const u64 vertsSize = IAlign4(u64(sizeof(float)) * 3 * u64(h->vertCount));
  const u64 polysSize = IAlign4(u64(sizeof(dtPoly)) * u64(h->polyCount));
  const u64 linksSize = IAlign4(u64(sizeof(dtLink)) * u64(h->maxLinkCount));
  const u64 detailMeshesSize = IAlign4(u64(sizeof(dtPolyDetail)) * u64(h->detailMeshCount));
  const u64 detailVertsSize = IAlign4(u64(sizeof(float)) * 3 * u64(h->detailVertCount));
  const u64 detailTrisSize = IAlign4(4 * u64(h->detailTriCount));
  const u64 bvSize = IAlign4(u64(sizeof(dtBVNode)) * u64(h->bvNodeCount));
  if (headerSize + vertsSize + polysSize + linksSize + detailMeshesSize + detailVertsSize +
          detailTrisSize + bvSize !=
      bytes)
    return INavMeshRefuse(u"tile size");

  const u8* at = tile + headerSize;
  const float* verts = reinterpret_cast<const float*>(at);
  at += vertsSize;
  const dtPoly* polys = reinterpret_cast<const dtPoly*>(at);
  at += polysSize + linksSize;
  const dtPolyDetail* details = reinterpret_cast<const dtPolyDetail*>(at);
  at += detailMeshesSize;
  const float* detailVerts = reinterpret_cast<const float*>(at);
  at += detailVertsSize;
  const u8* detailTris = at;
  at += detailTrisSize;
  const dtBVNode* nodes = reinterpret_cast<const dtBVNode*>(at);

  if (!IFinite(verts, 3 * u64(h->vertCount)) || !IFinite(detailVerts, 3 * u64(h->detailVertCount)))
    return INavMeshRefuse(u"tile vertices");
  // Detour builds its free list of links at links[maxLinkCount - 1] and then
  // writes one link for every edge between two polygons of the tile: the
  // section must hold a link for every polygon edge, as the library's own
  // builder allots.
  u64 edges = 0;
  for (int i = 0; i < h->polyCount; ++i)
    edges += polys[i].vertCount;
  if (h->maxLinkCount == 0 || u64(h->maxLinkCount) < edges)
    return INavMeshRefuse(u"links");
  for (int i = 0; i < h->polyCount; ++i) {
    const dtPoly& p = polys[i];
    if (p.getType() != DT_POLYTYPE_GROUND || p.vertCount < 3 || p.vertCount > DT_VERTS_PER_POLYGON)
      return INavMeshRefuse(u"polygon");
    for (int j = 0; j < p.vertCount; ++j) {
      if (p.verts[j] >= h->vertCount)
        return INavMeshRefuse(u"polygon vertex");
      const unsigned short n = p.neis[j];
      if (n != 0 && !(n & DT_EXT_LINK) && n > h->polyCount)
        return INavMeshRefuse(u"polygon neighbour");
    }
    const dtPolyDetail& d = details[i];
    if (u64(d.vertBase) + d.vertCount > u64(h->detailVertCount) ||
        u64(d.triBase) + d.triCount > u64(h->detailTriCount))
      return INavMeshRefuse(u"detail mesh");
    // A point beside the polygon is moved onto its detail mesh's boundary
    // edges; Detour takes at least one of them for granted.
    if (d.triCount == 0)
      return INavMeshRefuse(u"detail mesh");
    bool boundary = false;
    for (u32 t = 0; t < d.triCount; ++t) {
      const u8* tri = detailTris + 4 * (u64(d.triBase) + t);
      for (int k = 0; k < 3; ++k)
        if (tri[k] >= p.vertCount + d.vertCount)
          return INavMeshRefuse(u"detail triangle");
      for (int edge = 0; edge < 3; ++edge)
        boundary |= (dtGetDetailTriEdgeFlags(tri[3], edge) & DT_DETAIL_EDGE_BOUNDARY) != 0;
    }
    if (!boundary)
      return INavMeshRefuse(u"detail edges");
  }
  for (int i = 0; i < h->bvNodeCount; ++i) {
    const int index = nodes[i].i;
    if (index >= h->polyCount || (index < 0 && index < -h->bvNodeCount))
      return INavMeshRefuse(u"bounding volume");
  }
  return true;
}

// World point to mesh point, at the given height (world z).
void IToMesh(float x, float y, float z, float out[3]) {
  out[0] = x;
  out[1] = -z;
  out[2] = y;
}

// The polygon under (x, y): the nearest polygon within the vertical reach
// whose nearest point has the same x and y.
bool IFindPoly(const MapPathEngine* pe, float x, float y, dtPolyRef* ref, float pos[3]) {
  float centre[3];
  IToMesh(x, y, 0.0f, centre);
  const float extents[3] = {0.01f, VERTICAL_REACH, 0.01f};
  *ref = 0;
  if (dtStatusFailed(pe->query->findNearestPoly(centre, extents, &pe->filter, ref, pos)) || !*ref)
    return false;
  return std::fabs(pos[0] - centre[0]) < 0.01f && std::fabs(pos[2] - centre[2]) < 0.01f;
}

void IEmit(const float* meshPoints, int count, u32 maxCount, u32* countOut,
           MapPathPoint* points) {
  const u32 n = std::min<u32>(u32(count), maxCount);
  for (u32 i = 0; i < n; ++i)
    points[i] = {meshPoints[3 * i], meshPoints[3 * i + 2], 0, 0};
  *countOut = n;
}

}  // namespace

MapPathEngine* PeCreate() {
  return new MapPathEngine;
}

MapPathEngine* PeLoad(u32 bytes, const u8* data) {
  if (!data || bytes < PE_HEADER_BYTES) {
    INavMeshRefuse(u"header");
    return nullptr;
  }
  if (ByteGet32(data) != PE_MAGIC || ByteGet32(data + 4) != PE_VERSION) {
    INavMeshRefuse(u"header");
    return nullptr;
  }
  const u32 tileBytes = ByteGet32(data + 8);
  if (tileBytes != bytes - PE_HEADER_BYTES) {
    INavMeshRefuse(u"size");
    return nullptr;
  }
  // Detour keeps and frees the tile; it needs aligned memory of its own.
  u8* tile = static_cast<u8*>(dtAlloc(tileBytes ? tileBytes : 1, DT_ALLOC_PERM));
  ASSERT(tile);
  std::memcpy(tile, data + PE_HEADER_BYTES, tileBytes);
  if (!ICheckTile(tile, tileBytes)) {
    dtFree(tile);
    return nullptr;
  }
  MapPathEngine* pe = new MapPathEngine;
  pe->mesh = dtAllocNavMesh();
  pe->query = dtAllocNavMeshQuery();
  ASSERT(pe->mesh && pe->query);
  if (dtStatusFailed(pe->mesh->init(tile, int(tileBytes), DT_TILE_FREE_DATA))) {
    dtFree(tile);
    INavMeshRefuse(u"mesh");
    PeDestroy(pe);
    return nullptr;
  }
  if (dtStatusFailed(pe->query->init(pe->mesh, MAX_NODES))) {
    INavMeshRefuse(u"query");
    PeDestroy(pe);
    return nullptr;
  }
  return pe;
}

void PeDestroy(MapPathEngine* pe) {
  if (!pe)
    return;
  dtFreeNavMeshQuery(pe->query);
  dtFreeNavMesh(pe->mesh);
  delete pe;
}

bool PeIsLoaded(const MapPathEngine* pe) {
  return pe && pe->mesh;
}

bool PeQueryAltitude(MapPathEngine* pe, const MapPathPoint& point, float* altitudeOut) {
  ASSERT(altitudeOut);
  *altitudeOut = 0.0f;
  if (!PeIsLoaded(pe))
    return false;
  dtPolyRef ref;
  float pos[3];
  if (!IFindPoly(pe, point.x, point.y, &ref, pos))
    return false;
  float height = 0.0f;
  if (dtStatusFailed(pe->query->getPolyHeight(ref, pos, &height)))
    return false;
  *altitudeOut = -height;
  return true;
}

void PeFindPath(MapPathEngine* pe, const MapPathPoint& from, const MapPathPoint& to, u32,
                float range, u32 maxCount, u32* countOut, MapPathPoint* points) {
  ASSERT(countOut && (points || !maxCount));
  *countOut = 0;
  if (!PeIsLoaded(pe))
    return;
  dtPolyRef startRef, endRef;
  float start[3], end[3];
  if (!IFindPoly(pe, from.x, from.y, &startRef, start) || !IFindPoly(pe, to.x, to.y, &endRef, end))
    return;
  dtPolyRef polys[MAX_POLYS];
  int polyCount = 0;
  const dtStatus status =
      pe->query->findPath(startRef, endRef, start, end, &pe->filter, polys, &polyCount, MAX_POLYS);
  // A partial result ends short of the goal: no path.
  if (dtStatusFailed(status) || (status & DT_PARTIAL_RESULT) || polyCount == 0)
    return;
  float straight[3 * MAX_POLYS];
  int count = 0;
  if (dtStatusFailed(pe->query->findStraightPath(start, end, polys, polyCount, straight, nullptr,
                                                 nullptr, &count, MAX_POLYS)) ||
      count < 1)
    return;
  float length = 0.0f;
  for (int i = 1; i < count; ++i)
    length += std::sqrt(dtVdist2DSqr(&straight[3 * (i - 1)], &straight[3 * i]));
  if (range > 0.0f && length > range)
    return;
  // The first point is the start.
  IEmit(straight + 3, count - 1, maxCount, countOut, points);
}

void PeFindDirection(MapPathEngine* pe, const MapPathPoint& from, const float direction[2], u32,
                     u32 maxCount, u32* countOut, MapPathPoint* points) {
  ASSERT(countOut && (points || !maxCount));
  *countOut = 0;
  if (!PeIsLoaded(pe) || maxCount == 0)
    return;
  dtPolyRef startRef;
  float start[3];
  if (!IFindPoly(pe, from.x, from.y, &startRef, start))
    return;
  float target[3] = {start[0] + direction[0], start[1], start[2] + direction[1]};
  float result[3];
  dtPolyRef visited[MAX_POLYS];
  int visitedCount = 0;
  if (dtStatusFailed(pe->query->moveAlongSurface(startRef, start, target, &pe->filter, result,
                                                 visited, &visitedCount, MAX_POLYS)))
    return;
  points[0] = {result[0], result[2], 0, 0};
  *countOut = 1;
}
