// The placement map: five level windows of chunks around the camera, each
// with a ring of slot words addressing blocks of placement records in five
// pools (one per block size); windows move with the camera, clearing the
// strips that leave and populating the strips that enter, coarse levels
// first. Also the zones object's public functions.
#include <algorithm>
#include <cmath>

#include "base/os/errdump/ederror.h"
#include "base/rtl/mathutil.h"
#include "engine/map/zones/znint.h"

namespace IZones {

namespace {

u32 s_rangeFactor = 1;

s32 PosMod(s64 value, s32 size) {
  const s64 r = value % size;
  return s32(r < 0 ? r + size : r);
}

// Camera cells are clamped so that shifts and differences stay in range.
s32 CellOf(float coordinate) {
  const float cell = std::floor(coordinate / 96.0f);
  if (!(cell > -1.0e9f))
    return -1000000000;
  return cell < 1.0e9f ? s32(cell) : 1000000000;
}

s32 FloorDiv4(s32 v) {
  return v >> 2;
}

}  // namespace

ChunkRect ChunkRectIntersect(const ChunkRect& a, const ChunkRect& b) {
  ChunkRect r{std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1),
              std::min(a.y1, b.y1)};
  return r.Empty() ? ChunkRect{} : r;
}

s32 ZoneLevelHalfSize(u32 level, u32 rangeFactor) {
  u32 n = rangeFactor * ZONE_LEVEL_RANGES[level];
  if (level == 0 && rangeFactor >= 2)
    n = rangeFactor * ZONE_LEVEL0_HIGH_RANGE;
  return s32(n / ZONE_LEVEL_DIVISORS[level] + ZONE_LEVEL_ADDENDS[level]);
}

float ZoneLevelRadius(u32 level, u32 rangeFactor) {
  return float(96u << level) * float(ZoneLevelHalfSize(level, rangeFactor) - 1);
}

float ZoneRoundEven(float value) {
  return std::nearbyint(value);
}

CPlacementMap::CPlacementMap(MapZones* zones, const float mapRect[4], u32 mapFlags)
    : m_zones(zones), m_mapFlags(mapFlags), m_rangeFactor(s_rangeFactor) {
  std::copy(mapRect, mapRect + 4, m_mapRect);
  for (u32 level = 0; level < ZONE_LEVEL_COUNT; ++level) {
    LevelWindow& w = m_levels[level];
    const float size = float(96u << level);
    // Map rectangles are checked by the map parameters; keep a wild one in range.
    auto chunk = [size](float v) {
      const float c = ZoneRoundEven(v / size);
      return s32(std::clamp(std::isfinite(c) ? c : 0.0f, -1.0e8f, 1.0e8f));
    };
    w.mapRect = {chunk(mapRect[0]), chunk(mapRect[1]), chunk(mapRect[2]), chunk(mapRect[3])};
    w.half = ZoneLevelHalfSize(level, m_rangeFactor);
    w.width = w.height = 2 * w.half;
    w.ring.assign(size_t(w.width) * size_t(w.height), 0);
  }
  m_clusters.assign(size_t(m_levels[0].width / 4) * size_t(m_levels[0].height / 4), Cluster{});
  m_camera[0] = mapRect[0] - (mapRect[2] - mapRect[0]);
  m_camera[1] = mapRect[3] + (mapRect[3] - mapRect[1]);
  m_camera[2] = 0;
  for (auto& pool : m_pools)
    pool.reserve(ZONE_POOL_STEP);
}

CPlacementMap::~CPlacementMap() {
  for (u32 level = ZONE_LEVEL_COUNT; level-- > 0;)
    ClearRect(level, m_levels[level].active);
  ReleaseClusterResources();
}

u32 CPlacementMap::SlotIndex(const LevelWindow& w, s32 cx, s32 cy) const {
  const s32 px = PosMod(s64(w.position[0]) + (s64(cx) - w.origin[0]), w.width);
  const s32 py = PosMod(s64(w.position[1]) + (s64(cy) - w.origin[1]), w.height);
  return u32(px + w.width * py);
}

u32 CPlacementMap::GetChunk(u32 level, s32 cx, s32 cy, const Placement** first,
                            u32* filled) const {
  const LevelWindow& w = m_levels[level];
  *first = nullptr;
  *filled = 0;
  if (cx < w.active.x0 || cx >= w.active.x1 || cy < w.active.y0 || cy >= w.active.y1)
    return 0;
  const u32 word = w.ring[SlotIndex(w, cx, cy)];
  const u32 count = word >> 29;
  ASSERTMSG(count <= SLOTS_PER_CHUNK, "*propCount <= SLOTS_PER_CHUNK");
  if (!count)
    return 0;
  const u32 index = word & (ZONE_POOL_LIMIT - 1);
  ASSERTMSG(index + count <= m_pools[count].size(), "index < pool count");
  *first = &m_pools[count][index];
  *filled = (word >> 24) & 0x1F;
  return count;
}

void CPlacementMap::StoreChunk(u32 level, s32 cx, s32 cy, u32 count, u32 filled,
                               const Placement* records) {
  ASSERTMSG(count <= SLOTS_PER_CHUNK, "propCount <= SLOTS_PER_CHUNK");
  ASSERTMSG(count, "propCount");
  std::vector<Placement>& pool = m_pools[count];
  u32 index;
  if (!m_freeBlocks[count].empty()) {
    index = m_freeBlocks[count].back();
    m_freeBlocks[count].pop_back();
  } else {
    index = u32(pool.size());
    ASSERTMSG(index + count <= ZONE_POOL_LIMIT, "pool index fits the slot word");
    if (pool.size() + count > pool.capacity())
      pool.reserve(pool.capacity() + ZONE_POOL_STEP);
    pool.resize(pool.size() + count);
  }
  std::copy(records, records + count, pool.begin() + index);
  LevelWindow& w = m_levels[level];
  w.ring[SlotIndex(w, cx, cy)] = index | (filled << 24) | (count << 29);
}

void CPlacementMap::ClearRect(u32 level, const ChunkRect& rect) {
  LevelWindow& w = m_levels[level];
  for (s32 y = rect.y0; y < rect.y1; ++y) {
    for (s32 x = rect.x0; x < rect.x1; ++x) {
      u32& word = w.ring[SlotIndex(w, x, y)];
      const u32 count = word >> 29;
      if (!count)
        continue;
      const u32 index = word & (ZONE_POOL_LIMIT - 1);
      for (u32 i = 0; i < count; ++i) {
        Placement& p = m_pools[count][index + i];
        if (p.mipLevel != 0 && p.model) {
          HandleClose(p.model);
          p.model = nullptr;
        }
      }
      m_freeBlocks[count].push_back(index);
      word = 0;
    }
  }
  if (level == 0)
    ForEachClusterCell(rect, [this](s32 x, s32 y) { ReleaseCluster(ClusterAt(x, y)); });
}

void CPlacementMap::PopulateRect(u32 level, const ChunkRect& rect) {
  for (s32 y = rect.y0; y < rect.y1; ++y)
    for (s32 x = rect.x0; x < rect.x1; ++x)
      PopulateChunk(level, x, y);
  if (level == 0)
    ForEachClusterCell(rect, [this](s32 x, s32 y) { BuildCluster(x, y, ClusterAt(x, y)); });
}

// The parts of `outer` outside `inner` (which lies within it): the column
// strips left and right over outer's rows, then the row strips below and
// above over inner's columns.
template <typename F>
void ForEachStrip(const ChunkRect& outer, const ChunkRect& inner, F&& f) {
  if (outer.x0 < inner.x0)
    f(ChunkRect{outer.x0, outer.y0, inner.x0, outer.y1});
  if (inner.x1 < outer.x1)
    f(ChunkRect{inner.x1, outer.y0, outer.x1, outer.y1});
  if (outer.y0 < inner.y0)
    f(ChunkRect{inner.x0, outer.y0, inner.x1, inner.y0});
  if (inner.y1 < outer.y1)
    f(ChunkRect{inner.x0, inner.y1, inner.x1, outer.y1});
}

void CPlacementMap::Recentre(u32 level, s32 cx, s32 cy) {
  LevelWindow& w = m_levels[level];
  const ChunkRect old = w.active;
  ChunkRect next{cx - w.half, cy - w.half, cx + w.half, cy + w.half};
  next = ChunkRectIntersect(next, w.mapRect);
  if (next == old)
    return;
  const ChunkRect overlap = old.Empty() ? ChunkRect{} : ChunkRectIntersect(old, next);
  if (!overlap.Empty()) {
    ForEachStrip(old, overlap, [&](const ChunkRect& r) { ClearRect(level, r); });
    for (u32 axis = 0; axis < 2; ++axis) {
      const s32 delta = axis == 0 ? next.x0 - old.x0 : next.y0 - old.y0;
      w.origin[axis] += delta;
      w.position[axis] = PosMod(s64(w.position[axis]) + delta, axis == 0 ? w.width : w.height);
    }
    w.active = next;
    ForEachStrip(next, overlap, [&](const ChunkRect& r) { PopulateRect(level, r); });
    return;
  }
  ClearRect(level, old);
  w.origin[0] = next.x0;
  w.origin[1] = next.y0;
  w.position[0] = w.position[1] = 0;
  w.active = next;
  PopulateRect(level, next);
}

void CPlacementMap::Activate() {
  BuildClusterResources();
  for (u32 level = ZONE_LEVEL_COUNT; level-- > 0;) {
    ClearRect(level, m_levels[level].active);
    PopulateRect(level, m_levels[level].active);
  }
  m_propsInvalid = true;
}

void CPlacementMap::Update(const float camera[3], const float focus[3]) {
  if (camera[0] != m_camera[0] || camera[1] != m_camera[1]) {
    const s32 hx = CellOf(m_camera[0]), hy = CellOf(m_camera[1]);
    std::copy(camera, camera + 3, m_camera);
    m_propsInvalid = true;
    const s32 gx = CellOf(camera[0]), gy = CellOf(camera[1]);
    if (gx != hx || gy != hy) {
      const bool far = std::abs(s64(gx) - hx) > 32 || std::abs(s64(gy) - hy) > 32;
      for (u32 level = ZONE_LEVEL_COUNT - 1; level >= 1; --level)
        if (far || (gx >> level) != (hx >> level) || (gy >> level) != (hy >> level))
          Recentre(level, gx >> level, gy >> level);
      if (far || FloorDiv4(gx) != FloorDiv4(hx) || FloorDiv4(gy) != FloorDiv4(hy))
        Recentre(0, 4 * FloorDiv4(gx), 4 * FloorDiv4(gy));
    }
  } else if (focus[0] != m_focus[0] || focus[1] != m_focus[1] || focus[2] != m_focus[2]) {
    std::copy(focus, focus + 3, m_focus);
    m_propsInvalid = true;
  }
  if (!m_propsInvalid)
    return;
  for (u32 i = 0; i < 3; ++i)
    m_viewDir[i] = m_focus[i] - m_camera[i];
  const float lengthSq =
      m_viewDir[0] * m_viewDir[0] + m_viewDir[1] * m_viewDir[1] + m_viewDir[2] * m_viewDir[2];
  m_viewDistance = lengthSq;
  MathFastSqrt(&m_viewDistance);
  if (m_viewDistance > 0) {
    float recip = m_viewDistance;
    MathFastRecip(&recip);
    for (float& v : m_viewDir)
      v *= recip;
  } else {
    m_viewDir[0] = m_viewDir[1] = m_viewDir[2] = 0;
  }
  RebuildVisibleLists();
  m_propsInvalid = false;
}

void CPlacementMap::GetPlacements(u32 minMipLevel, bool skipZero, std::vector<ZnPlacement>* out) {
  ASSERTMSG(minMipLevel < ZONE_LEVEL_COUNT, "minMipLevel < ZONE_LEVEL_COUNT");
  if (minMipLevel >= ZONE_LEVEL_COUNT)
    return;
  m_collect = out;
  m_skipZero = skipZero;
  m_collected.clear();
  ChunkRect saved[ZONE_LEVEL_COUNT];
  for (u32 level = ZONE_LEVEL_COUNT; level-- > minMipLevel;) {
    saved[level] = m_levels[level].active;
    ClearRect(level, saved[level]);
  }
  const LevelWindow& base = m_levels[minMipLevel];
  for (s32 y = base.mapRect.y0; y < base.mapRect.y1; y += base.height) {
    for (s32 x = base.mapRect.x0; x < base.mapRect.x1; x += base.width) {
      ChunkRect window =
          ChunkRectIntersect({x, y, x + base.width, y + base.height}, base.mapRect);
      for (u32 level = minMipLevel; level < ZONE_LEVEL_COUNT; ++level) {
        LevelWindow& w = m_levels[level];
        if (level > minMipLevel) {
          const ChunkRect& finer = m_levels[level - 1].active;
          window = ChunkRectIntersect(
              {(finer.x0 >> 1) - 1, (finer.y0 >> 1) - 1, (finer.x1 + 1) >> 1, (finer.y1 + 1) >> 1},
              w.mapRect);
        }
        ASSERT(window.x1 - window.x0 <= w.width && window.y1 - window.y0 <= w.height);
        w.active = window;
      }
      for (u32 level = ZONE_LEVEL_COUNT; level-- > minMipLevel;)
        PopulateRect(level, m_levels[level].active);
      for (u32 level = ZONE_LEVEL_COUNT; level-- > minMipLevel;)
        ClearRect(level, m_levels[level].active);
    }
  }
  m_collect = nullptr;
  m_collected.clear();
  for (u32 level = ZONE_LEVEL_COUNT; level-- > minMipLevel;) {
    m_levels[level].active = saved[level];
    PopulateRect(level, saved[level]);
  }
  m_propsInvalid = true;
}

}  // namespace IZones

using namespace IZones;

MapZones::MapZones(const float mapRect[4], u32 mapFlags, bool live) : set(mapRect) {
  defs.SetRangeFactor(s_rangeFactor);
  if (!live)
    return;
  placement = std::make_unique<CPlacementMap>(this, mapRect, mapFlags);
  set.CreatePartition();
}

MapZones::~MapZones() {
  placement.reset();
  set.ClearZones(&defs);
}

MapZones* ZnCreate(const float mapRect[4], u32 mapFlags) {
  return new MapZones(mapRect, mapFlags, true);
}

void ZnSetEnvironment(MapZones* zones, const MapEnvironment* environment) {
  ASSERTMSG(zones, "zones");
  zones->environment = environment;
}

void ZnDestroy(MapZones* zones) {
  ASSERTMSG(zones, "zones");
  delete zones;
}

void ZnSetTerrain(MapZones* zones, ITerrain::CTerrain* terrain) {
  if (zones && zones->placement)
    zones->placement->SetTerrain(terrain);
}

void ZnEnableUpdates(MapZones* zones, bool enable) {
  if (zones && zones->placement)
    zones->placement->SetSuspended(!enable);
}

void ZnSetRangeFactor(u32 factor) {
  s_rangeFactor = factor < 1 ? 1 : factor;
}

u32 ZnGetRangeFactor() {
  return s_rangeFactor;
}

void ZnUpdate(MapZones* zones, const float camera[3], const float focus[3]) {
  ASSERTMSG(zones, "zones");
  if (zones && zones->placement)
    zones->placement->Update(camera, focus);
}

void ZnRender(MapZones* zones, u32 pass, float dt, float wind, u32 frame,
              TArray<HHandle>* models) {
  ASSERTMSG(zones, "zones");
  ASSERTMSG(models, "models");
  if (zones && models && zones->placement)
    zones->placement->Render(pass, dt, wind, frame, models);
}

void ZnGetPlacements(MapZones* zones, u32 minMipLevel, bool skipZero,
                     std::vector<ZnPlacement>* placements) {
  ASSERTMSG(zones, "zones");
  ASSERTMSG(placements, "placementArray");
  if (zones && placements && zones->placement)
    zones->placement->GetPlacements(minMipLevel, skipZero, placements);
}
