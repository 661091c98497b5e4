// The path map object: the Bloated Path chunk's writer and checked reader,
// the lookup tables built on load, planes and their marks, point queries,
// the tile map and the debug model.
#include <algorithm>
#include <cmath>

#include "base/os/errdump/ederror.h"
#include "base/rtl/log.h"
#include "engine/gr/grgeoset.h"
#include "engine/gr/grmaterial.h"
#include "engine/gr/grsolid.h"
#include "engine/gr/grmodel.h"
#include "engine/map/path/pathint.h"
#include "engine/map/services/mschunk.h"

namespace {

bool IFinite(float v) {
  return std::isfinite(v);
}

// A rectangle the path map can work on: finite, not inside out, and at most
// PATH_MAX_GRID tiles along each side.
bool IRectUsable(const float r[4]) {
  for (u32 i = 0; i < 4; ++i)
    if (!IFinite(r[i]))
      return false;
  return r[2] > r[0] && r[3] > r[1] && (r[2] - r[0]) / PATH_TILE <= float(PATH_MAX_GRID) &&
         (r[3] - r[1]) / PATH_TILE <= float(PATH_MAX_GRID);
}

bool IRefuse(const char16_t* what) {
  LogPrintf(2, u"Path: corrupt chunk (%s)", what);
  return false;
}

// Reads and checks every record; nothing is trusted until it fits.
bool IReadData(u32 bytes, const u8* data, PathMapData* out) {
  const u8* at = data;
  const u8* end = data + bytes;
  u32 magic = 0, version = 0;
  if (!MsCursorGet32(&at, end, &magic) || !MsCursorGet32(&at, end, &version))
    return IRefuse(u"header");
  if (magic != PATH_MAGIC)
    return IRefuse(u"magic");
  if (version != PATH_VERSION) {
    LogPrintf(2, u"Path: unsupported version %u (expected %u)", version, PATH_VERSION);
    return false;
  }
  u32 counts[4] = {};
  bool ok = MsCursorGet32(&at, end, &out->flags);
  for (float& v : out->rect)
    ok = ok && MsCursorGetFloat(&at, end, &v);
  ok = ok && MsCursorGetFloat(&at, end, &out->cell) &&
       MsCursorGetFloat(&at, end, &out->agentRadius);
  for (u32& c : counts)
    ok = ok && MsCursorGet32(&at, end, &c);
  if (!ok)
    return IRefuse(u"header");
  if (!IRectUsable(out->rect))
    return IRefuse(u"rectangle");
  if (!IFinite(out->cell) || out->cell < PATH_TILE / PATH_MAX_SUBDIVISION - 0.001f ||
      out->cell > PATH_TILE || !IFinite(out->agentRadius) || out->agentRadius < 0.0f)
    return IRefuse(u"cell size");
  const u64 need = u64(counts[0]) * PATH_PLANE_BYTES + u64(counts[1]) * PATH_TRAP_BYTES +
                   u64(counts[2]) * PATH_LINK_BYTES + u64(counts[3]) * PATH_OBSTACLE_BYTES;
  if (need != u64(end - at))
    return IRefuse(u"record counts");
  if (counts[0] == 0)
    return IRefuse(u"no terrain plane");

  out->planes.resize(counts[0]);
  u32 nextTrap = 0;
  for (u32 i = 0; i < counts[0]; ++i) {
    PathPlane& p = out->planes[i];
    MsCursorGet32(&at, end, &p.propIndex);
    MsCursorGet32(&at, end, &p.layer);
    MsCursorGetFloat(&at, end, &p.z);
    MsCursorGet32(&at, end, &p.firstTrap);
    MsCursorGet32(&at, end, &p.trapCount);
    if (!IFinite(p.z) || p.firstTrap != nextTrap || p.trapCount > counts[1] - nextTrap)
      return IRefuse(u"plane");
    if ((i == 0) != (p.propIndex == PATH_NO_PROP))
      return IRefuse(u"plane owner");
    nextTrap += p.trapCount;
  }
  if (nextTrap != counts[1])
    return IRefuse(u"plane");

  out->traps.resize(counts[1]);
  for (u32 i = 0; i < counts[1]; ++i) {
    PathTrap& t = out->traps[i];
    MsCursorGet32(&at, end, &t.plane);
    float* f[6] = {&t.y0, &t.y1, &t.xl0, &t.xr0, &t.xl1, &t.xr1};
    for (float* v : f)
      MsCursorGetFloat(&at, end, v);
    const PathPlane& p = out->planes[t.plane < counts[0] ? t.plane : 0];
    bool good = t.plane < counts[0] && i >= p.firstTrap && i - p.firstTrap < p.trapCount;
    for (float* v : f)
      good = good && IFinite(*v);
    good = good && t.y0 < t.y1 && t.xl0 <= t.xr0 && t.xl1 <= t.xr1;
    good = good && t.y0 >= out->rect[1] && t.y1 <= out->rect[3] &&
           std::min(t.xl0, t.xl1) >= out->rect[0] && std::max(t.xr0, t.xr1) <= out->rect[2];
    if (!good)
      return IRefuse(u"trapezoid");
  }

  out->links.resize(counts[2]);
  for (PathLink& l : out->links) {
    MsCursorGet32(&at, end, &l.a);
    MsCursorGet32(&at, end, &l.b);
    MsCursorGetFloat(&at, end, &l.x0);
    MsCursorGetFloat(&at, end, &l.y0);
    MsCursorGetFloat(&at, end, &l.x1);
    MsCursorGetFloat(&at, end, &l.y1);
    if (l.a >= counts[1] || l.b >= counts[1] || l.a == l.b || !IFinite(l.x0) || !IFinite(l.y0) ||
        !IFinite(l.x1) || !IFinite(l.y1))
      return IRefuse(u"link");
  }

  out->obstacles.resize(counts[3]);
  for (PathCircle& c : out->obstacles) {
    MsCursorGetFloat(&at, end, &c.x);
    MsCursorGetFloat(&at, end, &c.y);
    MsCursorGetFloat(&at, end, &c.radius);
    if (!IFinite(c.x) || !IFinite(c.y) || !IFinite(c.radius) || c.radius < 0.0f)
      return IRefuse(u"obstacle");
  }
  return true;
}

// The lookup tables of a loaded map: links per trapezoid and trapezoids per
// tile, both as offset tables into one index array. Refuses a map whose
// trapezoids overlap so much that the bucket index would pass its limit.
bool IBuildTables(MapPath* path) {
  const PathMapData& d = path->data;
  const u32 trapCount = u32(d.traps.size());
  path->linkStart.assign(trapCount + 1, 0);
  for (const PathLink& l : d.links) {
    ++path->linkStart[l.a + 1];
    ++path->linkStart[l.b + 1];
  }
  for (u32 i = 0; i < trapCount; ++i)
    path->linkStart[i + 1] += path->linkStart[i];
  path->linkIndex.resize(path->linkStart[trapCount]);
  std::vector<u32> fill(path->linkStart.begin(), path->linkStart.end() - 1);
  for (u32 i = 0; i < d.links.size(); ++i) {
    path->linkIndex[fill[d.links[i].a]++] = i;
    path->linkIndex[fill[d.links[i].b]++] = i;
  }

  path->tileDims[0] = u32(std::ceil((d.rect[2] - d.rect[0]) / PATH_TILE));
  path->tileDims[1] = u32(std::ceil((d.rect[3] - d.rect[1]) / PATH_TILE));
  path->bucketDims[0] = u32(std::ceil((d.rect[2] - d.rect[0]) / PATH_BUCKET));
  path->bucketDims[1] = u32(std::ceil((d.rect[3] - d.rect[1]) / PATH_BUCKET));
  const u32 buckets = path->bucketDims[0] * path->bucketDims[1];
  auto bucketRange = [&](const PathTrap& t, u32 r[4]) {
    const float x0 = std::min(t.xl0, t.xl1) - d.rect[0];
    const float x1 = std::max(t.xr0, t.xr1) - d.rect[0];
    r[0] = std::min(u32(std::max(0.0f, x0) / PATH_BUCKET), path->bucketDims[0] - 1);
    r[2] = std::min(u32(std::max(0.0f, x1) / PATH_BUCKET), path->bucketDims[0] - 1);
    r[1] = std::min(u32(std::max(0.0f, t.y0 - d.rect[1]) / PATH_BUCKET), path->bucketDims[1] - 1);
    r[3] = std::min(u32(std::max(0.0f, t.y1 - d.rect[1]) / PATH_BUCKET), path->bucketDims[1] - 1);
  };
  u32 r[4];
  u64 entries = 0;
  for (const PathTrap& t : d.traps) {
    bucketRange(t, r);
    entries += u64(r[2] - r[0] + 1) * (r[3] - r[1] + 1);
  }
  if (entries > PATH_MAX_BUCKET_ENTRIES + PATH_BUCKETS_PER_TRAP * trapCount)
    return IRefuse(u"overlapping trapezoids");
  path->bucketStart.assign(buckets + 1, 0);
  for (const PathTrap& t : d.traps) {
    bucketRange(t, r);
    for (u32 y = r[1]; y <= r[3]; ++y)
      for (u32 x = r[0]; x <= r[2]; ++x)
        ++path->bucketStart[y * path->bucketDims[0] + x + 1];
  }
  for (u32 i = 0; i < buckets; ++i)
    path->bucketStart[i + 1] += path->bucketStart[i];
  path->bucket.resize(path->bucketStart[buckets]);
  fill.assign(path->bucketStart.begin(), path->bucketStart.end() - 1);
  for (u32 i = 0; i < trapCount; ++i) {
    bucketRange(d.traps[i], r);
    for (u32 y = r[1]; y <= r[3]; ++y)
      for (u32 x = r[0]; x <= r[2]; ++x)
        path->bucket[fill[y * path->bucketDims[0] + x]++] = i;
  }
  path->disabled.assign(d.planes.size(), 0);
  path->nodes.assign(trapCount, MapPath::Node{});
  path->stamp = 0;
  return true;
}

MapPath* INew(const u32 words[4]) {
  MapPath* path = new MapPath;
  for (u32 i = 0; i < 4; ++i)
    path->words[i] = words ? words[i] : 0;
  return path;
}

}  // namespace

void PathWriteData(const PathMapData& d, TArray<u8>* out) {
  MsPut32(out, PATH_MAGIC);
  MsPut32(out, PATH_VERSION);
  MsPut32(out, d.flags);
  for (float v : d.rect)
    MsPutFloat(out, v);
  MsPutFloat(out, d.cell);
  MsPutFloat(out, d.agentRadius);
  MsPut32(out, u32(d.planes.size()));
  MsPut32(out, u32(d.traps.size()));
  MsPut32(out, u32(d.links.size()));
  MsPut32(out, u32(d.obstacles.size()));
  for (const PathPlane& p : d.planes) {
    MsPut32(out, p.propIndex);
    MsPut32(out, p.layer);
    MsPutFloat(out, p.z);
    MsPut32(out, p.firstTrap);
    MsPut32(out, p.trapCount);
  }
  for (const PathTrap& t : d.traps) {
    MsPut32(out, t.plane);
    for (float v : {t.y0, t.y1, t.xl0, t.xr0, t.xl1, t.xr1})
      MsPutFloat(out, v);
  }
  for (const PathLink& l : d.links) {
    MsPut32(out, l.a);
    MsPut32(out, l.b);
    for (float v : {l.x0, l.y0, l.x1, l.y1})
      MsPutFloat(out, v);
  }
  for (const PathCircle& c : d.obstacles) {
    MsPutFloat(out, c.x);
    MsPutFloat(out, c.y);
    MsPutFloat(out, c.radius);
  }
}

MapPath* PathCreate(const u32 words[4], u32 startCount, const MapPathPoint* starts) {
  MapPath* path = INew(words);
  if (starts)
    path->starts.assign(starts, starts + startCount);
  // Nothing walkable: one terrain plane without trapezoids over an empty
  // rectangle of one tile.
  path->data.rect[2] = PATH_TILE;
  path->data.rect[3] = PATH_TILE;
  path->data.planes.push_back({PATH_NO_PROP, 0, 0.0f, 0, 0});
  const bool built = IBuildTables(path);
  ASSERT(built);
  return path;
}

MapPath* PathLoad(const u32 words[4], u32 bytes, const u8* data, MsProgress* progress) {
  if (!data) {
    LogPrintf(2, u"Path: corrupt chunk (no data)");
    return nullptr;
  }
  MapPath* path = INew(words);
  if (!IReadData(bytes, data, &path->data)) {
    delete path;
    return nullptr;
  }
  if (progress)
    progress->SetFraction(0.5f);
  if (!IBuildTables(path)) {
    delete path;
    return nullptr;
  }
  if (progress)
    progress->SetFraction(1.0f);
  return path;
}

void PathDestroy(MapPath* path) {
  if (!path)
    return;
  HandleCloseSafe(path->debugModel);
  delete path;
}

bool PathIsInSync(const MapPath* path) {
  ASSERT(path);
  return !(path->data.flags & PATH_FLAG_MISMATCH);
}

u32 PathGetPlaneCount(const MapPath* path) {
  return u32(path->data.planes.size());
}
u32 PathGetTrapCount(const MapPath* path) {
  return u32(path->data.traps.size());
}

// --- geometry ----------------------------------------------------------------

bool PathTrapContains(const PathTrap& t, float x, float y) {
  if (y < t.y0 || y > t.y1)
    return false;
  return x >= PathTrapLeft(t, y) && x <= PathTrapRight(t, y);
}

void PathTrapClamp(const PathTrap& t, float* x, float* y) {
  *y = std::clamp(*y, t.y0, t.y1);
  *x = std::clamp(*x, PathTrapLeft(t, *y), PathTrapRight(t, *y));
}

void PathTrapCentre(const PathTrap& t, float* x, float* y) {
  *y = (t.y0 + t.y1) * 0.5f;
  *x = (t.xl0 + t.xr0 + t.xl1 + t.xr1) * 0.25f;
}

u32 PathLocate(const MapPath* path, float x, float y, u32 plane, bool anyPlane) {
  const PathMapData& d = path->data;
  if (!(x >= d.rect[0] && x <= d.rect[2] && y >= d.rect[1] && y <= d.rect[3]))
    return ~0u;
  const u32 bx = std::min(u32((x - d.rect[0]) / PATH_BUCKET), path->bucketDims[0] - 1);
  const u32 by = std::min(u32((y - d.rect[1]) / PATH_BUCKET), path->bucketDims[1] - 1);
  const u32 tile = by * path->bucketDims[0] + bx;
  for (u32 i = path->bucketStart[tile]; i < path->bucketStart[tile + 1]; ++i) {
    const PathTrap& t = d.traps[path->bucket[i]];
    if ((anyPlane || t.plane == plane) && PathTrapContains(t, x, y))
      return path->bucket[i];
  }
  return ~0u;
}

u32 PathLocateNearest(const MapPath* path, float* x, float* y, u32 plane, float limit,
                      bool enabledOnly) {
  if (plane >= path->data.planes.size() || (enabledOnly && !PathPlaneUsable(path, plane)))
    return ~0u;
  const u32 at = PathLocate(path, *x, *y, plane);
  if (at != ~0u)
    return at;
  const PathPlane& p = path->data.planes[plane];
  u32 best = ~0u;
  float bestD2 = limit * limit;
  float bx = *x, by = *y;
  for (u32 i = p.firstTrap; i < p.firstTrap + p.trapCount; ++i) {
    float cx = *x, cy = *y;
    PathTrapClamp(path->data.traps[i], &cx, &cy);
    const float d2 = (cx - *x) * (cx - *x) + (cy - *y) * (cy - *y);
    if (d2 <= bestD2) {
      bestD2 = d2;
      best = i;
      bx = cx;
      by = cy;
    }
  }
  *x = bx;
  *y = by;
  return best;
}

// --- planes and points -----------------------------------------------------

bool PathGetProp(const MapPath* path, u32 plane, u32* propIndex, u32* layer) {
  ASSERT(path);
  *propIndex = 0;
  *layer = 0;
  if (plane == 0 || plane >= path->data.planes.size())
    return false;
  *propIndex = path->data.planes[plane].propIndex;
  *layer = path->data.planes[plane].layer;
  return true;
}

u32 PathGetPropPlane(const MapPath* path, u32 propIndex, u32 layer) {
  ASSERT(path);
  const std::vector<PathPlane>& planes = path->data.planes;
  for (u32 i = 1; i < planes.size(); ++i)
    if (planes[i].propIndex == propIndex && planes[i].layer == layer)
      return i;
  return 0;
}

// Plane 0 (the terrain) is never disabled; unknown planes change nothing.
void PathEnablePlane(MapPath* path, u32 plane) {
  ASSERT(path);
  if (plane > 0 && plane < path->disabled.size())
    path->disabled[plane] = 0;
}
void PathDisablePlane(MapPath* path, u32 plane) {
  ASSERT(path);
  if (plane > 0 && plane < path->disabled.size())
    path->disabled[plane] = 1;
}
bool PathIsPlaneEnabled(const MapPath* path, u32 plane) {
  return PathPlaneUsable(path, plane);
}

bool PathIsPointOnPlane(const MapPath* path, const MapParams& params, const MapPathPoint& point) {
  ASSERT(path);
  const float* r = params.rect;
  if (!(point.x >= r[0] && point.x <= r[2] && point.y >= r[1] && point.y <= r[3]))
    return false;
  return PathLocate(path, point.x, point.y, point.plane) != ~0u;
}

bool PathIsPointPathable(const MapPath* path, const MapPathPoint& point) {
  ASSERT(path);
  return PathLocate(path, point.x, point.y, 0, true) != ~0u;
}

void PathGetTileMap(const MapPath* path, u32 dims[2], std::vector<u8>* tiles) {
  ASSERT(path);
  dims[0] = path->tileDims[0];
  dims[1] = path->tileDims[1];
  tiles->assign(size_t(dims[0]) * dims[1], 0);
  const float* r = path->data.rect;
  for (u32 row = 0; row < dims[1]; ++row) {
    const float y = r[3] - (float(row) + 0.5f) * PATH_TILE;
    for (u32 col = 0; col < dims[0]; ++col) {
      const float x = r[0] + (float(col) + 0.5f) * PATH_TILE;
      (*tiles)[size_t(row) * dims[0] + col] = PathLocate(path, x, y, 0, true) != ~0u ? 1 : 0;
    }
  }
}

// --- debug display -----------------------------------------------------------

void PathToggleDebug(MapPath* path, bool value) {
  ASSERT(path);
  path->debug = value;
}

// Two translucent triangles per trapezoid at its plane's height, lifted a
// little above it; 16-bit indices hold the first 16384 trapezoids. The model
// is built once and kept by the path map; the list borrows it, as it does
// every collector's models.
void PathCollectDebugModel(MapPath* path, TArray<HHandle>* models) {
  ASSERT(path);
  if (!path->debug)
    return;
  if (!path->debugModel) {
    const PathMapData& d = path->data;
    const u32 count = std::min<u32>(u32(d.traps.size()), 16384);
    if (!count)
      return;
    std::vector<Coord3f> vertices;
    std::vector<u16> indices;
    vertices.reserve(count * 4);
    indices.reserve(count * 6);
    for (u32 i = 0; i < count; ++i) {
      const PathTrap& t = d.traps[i];
      const float z = d.planes[t.plane].z - 4.0f;
      const u16 base = u16(vertices.size());
      vertices.push_back({t.xl0, t.y0, z});
      vertices.push_back({t.xr0, t.y0, z});
      vertices.push_back({t.xr1, t.y1, z});
      vertices.push_back({t.xl1, t.y1, z});
      for (u16 k : {0, 1, 2, 0, 2, 3})
        indices.push_back(u16(base + k));
    }
    HGrGeoset geoset = GrGeosetCreate(u32(vertices.size()), GR_FVF_POSITION, vertices.data(),
                                      u32(indices.size()), indices.data(), 0);
    // Translucent green (blue, green, red, alpha in memory).
    const u32 colour = 0x6000C000;
    HGrMaterial material = GrMaterialCreateColor(&colour);
    path->debugModel = GrModelCreate(1, &geoset, &material, nullptr, nullptr);
    HandleCloseSafe(geoset);
    HandleCloseSafe(material);
    if (!path->debugModel)
      return;
  }
  models->Push(path->debugModel);
}
