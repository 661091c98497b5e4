#include "game/agentview/avfootprint.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>

#include "base/os/errdump/ederror.h"
#include "base/rtl/file.h"
#include "base/rtl/log.h"
#include "base/rtl/time.h"
#include "engine/gr/grdevice.h"
#include "engine/gr/grfvf.h"
#include "engine/gr/grgeom.h"
#include "engine/gr/grmaterial.h"
#include "engine/gr/grmodel.h"
#include "engine/gr/grtexture.h"
#include "engine/gr/grtrans.h"
#include "game/agentview/av.h"
#include "game/agentview/shaders/avshaders.h"
#include "game/const/const.h"
#include "game/mission/missioncli.h"

namespace {

// ---- map context ----

struct MapContextState {
  u32 kind = AV_MAP_NONE;
  const ConstMissionData* mission = nullptr;
};

MapContextState& MapCtx() {
  static MapContextState s;
  return s;
}

// ---- decals ----

struct DecalClass {
  float revive, lifetime, scaleStart, scaleEnd, fadeInStart, fadeInEnd, fadeOutStart, fadeOutEnd;
  float scaleFrom, scaleTo;
  u8 fullAlpha;
  const char16_t* textureName;
};
const DecalClass kDecalClasses[AV_DECAL_CLASSES] = {
    {0, 180, 0, 0, 0, 1, 160, 180, 1, 1, 255, nullptr},
    {0, 30, 0, 0, 0, 0, 20, 30, 1, 1, 128, nullptr},
};

struct DecalState {
  std::vector<AvDecal> list;
  HGrTexture textures[AV_DECAL_CLASSES] = {};
};

DecalState& Decals() {
  static DecalState s;
  return s;
}

// ---- footprints ----

// Texture files and the plain material's settings.
constexpr u32 FOOTPRINT_TEXTURE = 87548;
constexpr u32 FOOTPRINT_TEXTURE_BUMP = 191423;
constexpr u32 CAPS_BUMP_MASK = 0x808200, CAPS_BUMP = 0x808000;
// The most cells a map rectangle may make the marker grid hold; a larger
// one (a damaged map) gets no grid.
constexpr u64 MARKER_GRID_MAX_ENTRIES = 1u << 24;

struct Cell {
  s32 cx = 0, cy = 0;
  HGrDynaset dynaset = nullptr;
  HGrModel model = nullptr;
  std::vector<AvFootprintVertex> vertices;  // the buffer, vertexCount long
  u32 ringPosition = 0;
  std::vector<u16> indices;
  std::vector<std::pair<u32, u32>> records;  // (index count, vertex count), oldest first
  float zMin = 0, zMax = 0;
  u64 stamp = 0;  // age: created or drawn last
};

struct FootprintState {
  bool started = false;
  bool bump = false;
  HGrMaterial material = nullptr;
  CMarkerGrid grid;
  std::unordered_map<u64, Cell*> cells;
  u64 clock = 0;
  bool havePrevious = false;
  Coord3f previous = {0, 0, 0};
  std::vector<AvFootprintVertex> buffer;  // the footprint being laid
  std::vector<u8> upload;
};

FootprintState& Fp() {
  static FootprintState s;
  return s;
}

u64 CellKey(s32 cx, s32 cy) { return (u64(u32(cx)) << 32) | u32(cy); }

s32 CellOf(float v) { return s32(std::floor(v / AV_FOOTPRINT_CELL)); }

Coord3f Cross(const Coord3f& a, const Coord3f& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
float Dot(const Coord3f& a, const Coord3f& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Coord3f Scale(const Coord3f& a, float s) { return {a.x * s, a.y * s, a.z * s}; }
Coord3f Add(const Coord3f& a, const Coord3f& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
bool Normalise(Coord3f* v) {
  const float l = std::sqrt(Dot(*v, *v));
  if (!(l > 1e-6f))
    return false;
  *v = Scale(*v, 1.0f / l);
  return true;
}

void DestroyCell(Cell* c) {
  if (c->model)
    HandleClose(c->model);
  if (c->dynaset)
    HandleClose(c->dynaset);
  delete c;
}

Cell* FindCell(s32 cx, s32 cy) {
  auto it = Fp().cells.find(CellKey(cx, cy));
  return it == Fp().cells.end() ? nullptr : it->second;
}

Cell* MakeCell(s32 cx, s32 cy) {
  FootprintState& s = Fp();
  if (s.cells.size() >= AV_FOOTPRINT_MAX_CELLS) {
    auto oldest = s.cells.begin();
    for (auto it = s.cells.begin(); it != s.cells.end(); ++it)
      if (it->second->stamp < oldest->second->stamp)
        oldest = it;
    DestroyCell(oldest->second);
    s.cells.erase(oldest);
  }
  Cell* c = new Cell();
  c->cx = cx;
  c->cy = cy;
  c->dynaset = GrDynasetCreate(s.bump ? AV_FOOTPRINT_FVF_BUMP : AV_FOOTPRINT_FVF, 0);
  if (c->dynaset) {
    c->model = GrModelCreate(1, &c->dynaset, &s.material, nullptr, nullptr);
    if (c->model) {
      GrModelSetLayer(c->model, 2);
      // The vertices are in world space; a new model's world transform is
      // all zeros, which would draw every footprint onto one point.
      GrTransformLoadIdentity(GR_TRANSFORM_WORLD);
      GrModelSetWorldTransform(c->model, 0);
    }
  }
  c->stamp = ++s.clock;
  s.cells[CellKey(cx, cy)] = c;
  return c;
}

// Writes the cell's buffer into its dynaset.
void Upload(Cell* c) {
  if (!c->dynaset)
    return;
  FootprintState& s = Fp();
  const u32 stride = s.bump ? 56 : 20;
  const u32 count = u32(c->vertices.size());
  auto* dst = static_cast<u8*>(GrDynasetLockVertices(c->dynaset, count));
  for (u32 i = 0; i < count; ++i) {
    const AvFootprintVertex& v = c->vertices[i];
    float f[14];
    u32 n = 0;
    f[n++] = v.p.x, f[n++] = v.p.y, f[n++] = v.p.z;
    if (s.bump) {
      for (const Coord3f* w : {&v.n, &v.t, &v.b})
        f[n++] = w->x, f[n++] = w->y, f[n++] = w->z;
    }
    f[n++] = v.u, f[n++] = v.v;
    std::memcpy(dst + size_t(stride) * i, f, stride);
  }
  const Coord3f lo = {c->cx * AV_FOOTPRINT_CELL, c->cy * AV_FOOTPRINT_CELL, c->zMin};
  const Coord3f hi = {lo.x + AV_FOOTPRINT_CELL, lo.y + AV_FOOTPRINT_CELL, c->zMax};
  GrDynasetUnlockVertices(c->dynaset, lo, hi);
  GrDynasetSetIndices(c->dynaset, u32(c->indices.size()), c->indices.data());
}

// Appends the laid footprint (s.buffer, triangles) to the cell, as a ring
// once the cell's vertices are used up.
void WriteCell(Cell* c, const Coord3f& p) {
  FootprintState& s = Fp();
  const u32 added = u32(s.buffer.size());
  if (c->records.empty() && c->vertices.empty()) {
    c->zMin = p.z - 7;
    c->zMax = p.z + 7;
  } else {
    c->zMin = std::min(c->zMin, p.z - 7);
    c->zMax = std::max(c->zMax, p.z + 7);
  }
  const u32 count = u32(c->vertices.size());
  if (count + added <= AV_FOOTPRINT_CELL_VERTICES) {
    for (u32 i = 0; i < added; ++i) {
      c->vertices.push_back(s.buffer[i]);
      c->indices.push_back(u16(count + i));
    }
  } else {
    ASSERTMSG(added < count, "s_bufferVertex.Count() < chunk->vertexCount");
    if (added >= count)
      return;
    u32 used = 0;
    for (const auto& r : c->records)
      used += r.second;
    u32 droppedIndices = 0, dropped = 0;
    while (used + added > count && dropped < c->records.size()) {
      used -= c->records[dropped].second;
      droppedIndices += c->records[dropped].first;
      ++dropped;
    }
    c->records.erase(c->records.begin(), c->records.begin() + dropped);
    c->indices.erase(c->indices.begin(), c->indices.begin() + droppedIndices);
    for (u32 i = 0; i < added; ++i) {
      ASSERTMSG(c->ringPosition < count, "chunk->vertexIndex < chunk->vertexCount");
      c->vertices[c->ringPosition] = s.buffer[i];
      c->indices.push_back(u16(c->ringPosition));
      c->ringPosition = (c->ringPosition + 1) % count;
    }
  }
  c->records.push_back({added, added});
  Upload(c);
}

// One cut of every polygon by the plane n . p = d; both sides are kept.
void CutAll(std::vector<std::vector<AvFootprintVertex>>* polys, const Coord3f& n, float d,
            AvGroundProc ground) {
  std::vector<std::vector<AvFootprintVertex>> out;
  for (const auto& poly : *polys) {
    std::vector<AvFootprintVertex> front, back;
    const size_t count = poly.size();
    for (size_t i = 0; i < count; ++i) {
      const AvFootprintVertex& a = poly[i];
      const AvFootprintVertex& b = poly[(i + 1) % count];
      const float da = Dot(n, a.p) - d, db = Dot(n, b.p) - d;
      const int sa = da > 1e-8f ? 1 : da < -1e-8f ? -1 : 0;
      const int sb = db > 1e-8f ? 1 : db < -1e-8f ? -1 : 0;
      if (sa >= 0)
        front.push_back(a);
      if (sa <= 0)
        back.push_back(a);
      if (sa * sb < 0) {
        const float t = da / (da - db);
        AvFootprintVertex v = a;
        v.p.x = a.p.x + (b.p.x - a.p.x) * t;
        v.p.y = a.p.y + (b.p.y - a.p.y) * t;
        v.p.z = ground(v.p.x, v.p.y) - 1.0f;
        v.u = a.u + (b.u - a.u) * t;
        v.v = a.v + (b.v - a.v) * t;
        front.push_back(v);
        back.push_back(v);
      }
    }
    if (front.size() >= 3)
      out.push_back(std::move(front));
    if (back.size() >= 3)
      out.push_back(std::move(back));
  }
  polys->swap(out);
}

float MapGround(float x, float y) { return MapQueryTerrainAltitude(x, y, 0); }

}  // namespace

// ---- map context ----

void IAvMapInit() {
  MapContextState& s = MapCtx();
  s.kind = std::min(MissionCliGetMap(), AV_MAP_NONE);
  // Outside a map the mission client names no mission (MISSION_NONE).
  const u32 mission = MissionCliGetMissionId();
  s.mission = mission < MISSION_NONE ? ConstMissionClientData(mission) : nullptr;
}

void IAvMapShutdown() {
  MapCtx() = MapContextState();
}

u32 AvMapGetKind() { return MapCtx().kind; }
u32 AvMapGetMissionCategory() { return MapCtx().mission ? MapCtx().mission->region : 0; }
u32 AvMapGetMissionFlags() { return MapCtx().mission ? MapCtx().mission->flags : 0; }

Coord3f AvMapGroundPoint(float x, float y, u32 plane) {
  float z = 0;
  if (MapIsCreated())
    MapQueryAltitude({x, y, plane, 0}, 0, &z, nullptr);
  return {x, y, z};
}

// ---- marker grid ----

void CMarkerGrid::Make(const float rect[4]) {
  Free();
  std::memcpy(m_rect, rect, sizeof(m_rect));
  const float w = (rect[2] - rect[0]) / AV_MARKER_CELL, h = (rect[3] - rect[1]) / AV_MARKER_CELL;
  if (!(w >= 0) || !(h >= 0) ||
      !((double(w) + 1) * (double(h) + 1) <= double(MARKER_GRID_MAX_ENTRIES))) {
    LogPrintf(2, u"Marker grid: map rectangle (%f, %f, %f, %f) refused", double(rect[0]),
              double(rect[1]), double(rect[2]), double(rect[3]));
    return;
  }
  m_width = u32(std::floor(w)) + 1;
  m_height = u32(std::floor(h)) + 1;
  m_entries.assign(size_t(m_width) * m_height, 0);
}

void CMarkerGrid::Free() {
  m_entries.clear();
  m_entries.shrink_to_fit();
  m_width = m_height = 0;
}

void CMarkerGrid::MarkerPlace(u32 column, u32 row, u16 entry, float* x, float* y) const {
  const u32 xf = entry & 0x3F, yf = (entry >> 6) & 0x3F;
  *x = m_rect[0] + (float(column) + float(xf) / 63.0f) * AV_MARKER_CELL;
  *y = m_rect[1] + (float(row) + float(yf) / 63.0f) * AV_MARKER_CELL;
}

void CMarkerGrid::Add(float x, float y) {
  if (m_entries.empty() || !(x >= m_rect[0]) || !(y >= m_rect[1]) || !(x < m_rect[2]) ||
      !(y < m_rect[3]))
    return;
  const float fx = (x - m_rect[0]) / AV_MARKER_CELL, fy = (y - m_rect[1]) / AV_MARKER_CELL;
  const u32 c = u32(std::floor(fx)), r = u32(std::floor(fy));
  if (c >= m_width || r >= m_height || m_entries[c + size_t(r) * m_width])
    return;
  const u32 xf = u32(std::floor((fx - float(c)) * 63.0f)) & 0x3F;
  const u32 yf = u32(std::floor((fy - float(r)) * 63.0f)) & 0x3F;
  for (u32 row = r ? r - 1 : 0; row <= r + 1 && row < m_height; ++row)
    for (u32 col = c ? c - 1 : 0; col <= c + 1 && col < m_width; ++col) {
      const u16 e = m_entries[col + size_t(row) * m_width];
      if (!e)
        continue;
      float mx, my;
      MarkerPlace(col, row, e, &mx, &my);
      if ((mx - x) * (mx - x) + (my - y) * (my - y) < AV_MARKER_CELL * AV_MARKER_CELL)
        return;
    }
  m_entries[c + size_t(r) * m_width] = u16(AV_MARKER_SET | (yf << 6) | xf);
}

void AvMarkerGridAdd(float x, float y) { Fp().grid.Add(x, y); }

const u16* AvGetMarkerGrid(u32* width, u32* height) {
  *width = Fp().grid.Width();
  *height = Fp().grid.Height();
  return Fp().grid.Entries();
}

// ---- decals ----

AvDecalStep AvDecalAdvance(u32 decalClass, float age, u32 flags) {
  AvDecalStep step{-1.0f, -1, false, false, false, flags};
  if (decalClass >= AV_DECAL_CLASSES) {
    step.remove = true;
    return step;
  }
  const DecalClass& c = kDecalClasses[decalClass];
  if (step.flags & AV_DECAL_SCALE) {
    if (age > c.scaleEnd) {
      step.scale = c.scaleTo;
      step.flags &= ~AV_DECAL_SCALE;
    } else if (age > c.scaleStart) {
      step.scale =
          c.scaleFrom + (age - c.scaleStart) / (c.scaleEnd - c.scaleStart) * (c.scaleTo - c.scaleFrom);
    }
  }
  if (step.flags & AV_DECAL_FADE_IN) {
    if (age > c.fadeInEnd) {
      step.alpha = c.fullAlpha;
      step.flags &= ~AV_DECAL_FADE_IN;
    } else if (age > c.fadeInStart) {
      const float f = (age - c.fadeInStart) / (c.fadeInEnd - c.fadeInStart);
      step.alpha = s32(std::lround(f * c.fullAlpha));
    }
  }
  if (step.flags & AV_DECAL_FADE_OUT) {
    if (age > c.fadeOutEnd) {
      step.destroy = true;
      step.flags &= ~AV_DECAL_FADE_OUT;
    } else if (age > c.fadeOutStart) {
      const float f = (age - c.fadeOutStart) / (c.fadeOutEnd - c.fadeOutStart);
      step.alpha = s32(std::lround((1.0f - f) * c.fullAlpha));
    }
  }
  if ((step.flags & AV_DECAL_REVIVE) && age > c.revive) {
    step.revive = true;
    step.flags &= ~AV_DECAL_REVIVE;
  }
  step.remove = age > c.lifetime;
  return step;
}

void AvDecalAdd(u32 decalClass, HMapOverlay overlay, u32 flags) {
  if (decalClass >= AV_DECAL_CLASSES) {
    LogPrintf(2, u"Ground decal of class %u refused", decalClass);
    if (overlay)
      HandleClose(overlay);
    return;
  }
  Decals().list.push_back({decalClass, overlay, 0.0f, flags});
}

u32 AvDecalCount() { return u32(Decals().list.size()); }

const AvDecal* AvDecalGet(u32 index) {
  return index < Decals().list.size() ? &Decals().list[index] : nullptr;
}

void IAvDecalInit() {
  DecalState& s = Decals();
  for (u32 i = 0; i < AV_DECAL_CLASSES; ++i)
    if (kDecalClasses[i].textureName && !s.textures[i])
      s.textures[i] = GrTextureCreateFromFile(kDecalClasses[i].textureName, 32);
}

void IAvDecalUpdate(float seconds) {
  std::vector<AvDecal>& list = Decals().list;
  for (size_t i = 0; i < list.size();) {
    AvDecal& d = list[i];
    d.age += seconds;
    const AvDecalStep step = AvDecalAdvance(d.decalClass, d.age, d.flags);
    d.flags = step.flags;
    if (d.overlay) {
      if (step.scale >= 0)
        MapOverlaySetScale(d.overlay, step.scale);
      if (step.alpha >= 0)
        MapOverlaySetAlpha(d.overlay, u8(std::clamp(step.alpha, 0, 255)));
      if (step.destroy)
        MapOverlayDestroy(d.overlay);
      if (step.revive)
        MapOverlayUndestroy(d.overlay);
    }
    if (step.remove) {
      if (d.overlay)
        HandleClose(d.overlay);
      list[i] = list.back();
      list.pop_back();
      continue;
    }
    ++i;
  }
}

void IAvDecalShutdown() {
  DecalState& s = Decals();
  for (AvDecal& d : s.list)
    if (d.overlay)
      HandleClose(d.overlay);
  s.list.clear();
  for (HGrTexture& t : s.textures)
    if (t) {
      HandleClose(t);
      t = nullptr;
    }
}

// ---- footprints ----

bool AvFootprintSurface(u32 surface, bool bump, u32* row, float* bumpScale) {
  if (surface == 8 || surface == 12 || surface == 28 || surface == 40)
    return false;
  if (!bump) {
    *row = surface == 24 || surface == 44 || surface == 48 ? 0 : 1;
    *bumpScale = 0;
    return true;
  }
  static const float kScale[] = {0.0f, 1.0f, 1.0f, 4.0f, 4.0f, 1.0f, 0.1f, 4.0f,
                                 1.0f, 1.0f, 2.0f, 0.15f, 4.0f};
  const u32 group = surface / 4;
  *bumpScale = group < 13 ? kScale[group] : 1.0f;
  *row = group == 12 ? 1 : 0;
  return true;
}

void AvFootprintCut(const AvFootprintVertex quad[4], AvGroundProc ground,
                    std::vector<AvFootprintVertex>* out) {
  float minX = quad[0].p.x, maxX = minX, minY = quad[0].p.y, maxY = minY;
  for (u32 i = 1; i < 4; ++i) {
    minX = std::min(minX, quad[i].p.x), maxX = std::max(maxX, quad[i].p.x);
    minY = std::min(minY, quad[i].p.y), maxY = std::max(maxY, quad[i].p.y);
  }
  std::vector<std::vector<AvFootprintVertex>> polys(1, std::vector<AvFootprintVertex>(quad, quad + 4));
  const float T = AV_FOOTPRINT_TILE, k = 0.70710678f;
  const Coord3f diagonal = {-k, k, 0};
  const s32 tx0 = s32(std::floor(minX / T)), tx1 = s32(std::floor(maxX / T));
  const s32 ty0 = s32(std::floor(minY / T)), ty1 = s32(std::floor(maxY / T));
  if (tx0 != tx1 || ty0 != ty1) {
    for (s32 i = tx0 + 1; i <= tx1; ++i)
      CutAll(&polys, {1, 0, 0}, float(i) * T, ground);
    for (s32 j = ty0 + 1; j <= ty1; ++j)
      CutAll(&polys, {0, 1, 0}, float(j) * T, ground);
    // Diagonals y - x = T k that cross the box.
    const s32 k0 = s32(std::ceil((minY - maxX) / T)), k1 = s32(std::floor((maxY - minX) / T));
    for (s32 d = k0; d <= k1; ++d)
      CutAll(&polys, diagonal, float(d) * T * k, ground);
  } else {
    CutAll(&polys, diagonal, float(ty0 - tx0) * T * k, ground);
  }
  for (const auto& poly : polys)
    for (size_t i = 1; i + 1 < poly.size(); ++i) {
      out->push_back(poly[0]);
      out->push_back(poly[i]);
      out->push_back(poly[i + 1]);
    }
}

void IAvFootprintInit() {
  FootprintState& s = Fp();
  if (s.started)
    IAvFootprintShutdown();
  s.started = true;
  // Bump mapping where the device can draw the bump-mapped material.
  s.bump = IGrDeviceGetDefaultId() >= 0 &&
           (GrDeviceGetMetric(nullptr, GR_METRIC_CAPS) & CAPS_BUMP_MASK) == CAPS_BUMP;
  char16_t name[FILE_ID_MAX_PATH];
  FileIdToName(s.bump ? FOOTPRINT_TEXTURE_BUMP : FOOTPRINT_TEXTURE, name);
  HGrTexture texture = GrTextureCreateFromFile(name, 16);
  if (texture) {
    if (s.bump) {
      const AvShaderData data = AvFootprintBumpMaterialData();
      // Depth writes off, as for the plain material.
      s.material = GrMaterialCreateFromData(data.size, data.bytes, 1, &texture, 0, nullptr, 64);
    } else {
      const u32 op = 14, layerFlags = 384;
      s.material = GrMaterialCreate(1, &texture, &op, &layerFlags, nullptr, nullptr, 64, 4);
    }
    HandleClose(texture);
  }
  s.buffer.reserve(64);
  // Without a map there is no grid and no footprint is laid.
  if (MapIsCreated()) {
    float rect[4];
    MapGetRect(rect);
    s.grid.Make(rect);
  }
  s.havePrevious = false;
}

void IAvFootprintShutdown() {
  FootprintState& s = Fp();
  for (auto& [key, cell] : s.cells)
    DestroyCell(cell);
  s.cells.clear();
  if (s.material)
    HandleClose(s.material);
  s.material = nullptr;
  s.grid.Free();
  s.buffer.clear();
  s.buffer.shrink_to_fit();
  s.havePrevious = false;
  s.started = false;
}

void AvFootprintAdd(const MapPathPoint& m, const Coord3f& p, float dx, float dy, float size,
                    u32 kind) {
  FootprintState& s = Fp();
  const float e = 7.0f * size;
  if (!MapIsCreated())
    return;
  float rect[4];
  MapGetRect(rect);
  if (!s.material || !(p.x - e >= rect[0]) || !(p.y - e >= rect[1]) || !(p.x + e <= rect[2]) ||
      !(p.y + e <= rect[3]))
    return;
  if (s.havePrevious) {
    const float ddx = p.x - s.previous.x, ddy = p.y - s.previous.y, ddz = p.z - s.previous.z;
    if (ddx * ddx + ddy * ddy + ddz * ddz < 9.0f)
      return;
  }
  s.previous = p;
  s.havePrevious = true;
  u32 row = 0;
  float bumpScale = 0;
  if (m.plane != 0 || !AvFootprintSurface(MapGetSurfaceType(m), s.bump, &row, &bumpScale))
    return;
  const s32 cx = CellOf(p.x), cy = CellOf(p.y);
  Cell* cell = FindCell(cx, cy);
  if (!cell)
    cell = MakeCell(cx, cy);
  // The walking direction laid onto the ground.
  Coord3f n;
  MapQueryTerrainNormal(m, 0, &n);
  if (!Normalise(&n))
    n = {0, 0, -1};
  Coord3f f = Cross(n, Cross({dx, dy, 0}, n));
  if (!Normalise(&f))
    return;
  const Coord3f side = Cross(f, n);
  const Coord3f sd = Scale(side, (kind == 1 || kind == 3 ? -3.5f : 3.5f) * size);
  const Coord3f fw = Scale(f, 7.0f * size);
  const u32 column = (kind <= 1 ? 2 : 0) + (RandomGet() & 1);
  const float u0 = 0.25f * float(column), u1 = u0 + 0.25f;
  const float v0 = 0.5f * float(row), v1 = v0 + 0.5f;
  AvFootprintVertex quad[4] = {};
  const Coord3f corners[4] = {Add(Add(p, Scale(fw, -1)), Scale(sd, -1)), Add(Add(p, Scale(fw, -1)), sd),
                              Add(Add(p, fw), sd), Add(Add(p, fw), Scale(sd, -1))};
  const float us[4] = {u0, u1, u1, u0}, vs[4] = {v1, v1, v0, v0};
  for (u32 i = 0; i < 4; ++i) {
    quad[i].p = corners[i];
    quad[i].p.z = MapGround(corners[i].x, corners[i].y) - 1.0f;
    quad[i].u = us[i];
    quad[i].v = vs[i];
  }
  s.buffer.clear();
  AvFootprintCut(quad, &MapGround, &s.buffer);
  if (s.buffer.empty() || s.buffer.size() >= AV_FOOTPRINT_CELL_VERTICES)
    return;
  if (s.bump) {
    const Coord3f t = Scale(side, bumpScale), b = Scale(f, -7.0f * size * bumpScale);
    for (AvFootprintVertex& v : s.buffer)
      v.n = n, v.t = t, v.b = b;
  }
  WriteCell(cell, p);
}

void IAvFootprintCollect(TArray<HHandle>* drawList) {
  FootprintState& s = Fp();
  const Coord3f& eye = AvGetCameraEye();
  const s32 cx = CellOf(eye.x), cy = CellOf(eye.y);
  for (s32 dy = -1; dy <= 1; ++dy)
    for (s32 dx = -1; dx <= 1; ++dx)
      if (Cell* c = FindCell(cx + dx, cy + dy)) {
        if (c->model)
          drawList->Push(c->model);
        c->stamp = ++s.clock;
      }
}

u32 AvFootprintCellCount() { return u32(Fp().cells.size()); }

bool AvFootprintCellInfo(float x, float y, std::vector<u32>* footprintVertices, u32* vertexCount,
                         u32* ringPosition) {
  const Cell* c = FindCell(CellOf(x), CellOf(y));
  if (!c)
    return false;
  footprintVertices->clear();
  for (const auto& r : c->records)
    footprintVertices->push_back(r.second);
  *vertexCount = u32(c->vertices.size());
  *ringPosition = c->ringPosition;
  return true;
}

bool AvFootprintUsesBump() { return Fp().bump; }
