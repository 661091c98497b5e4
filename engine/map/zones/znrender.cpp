// Ground-cover visibility, fading and rendering: the visible lists built
// from the visibility bitmaps, the distance and see-through fades, the
// render of levels 1 to 4 as model instances, the level-0 clusters with
// their distance opacity, and the atlas packing of cluster textures.
#include <algorithm>
#include <array>
#include <cmath>

#include "base/os/errdump/ederror.h"
#include "base/rtl/log.h"
#include "base/rtl/mathutil.h"
#include "engine/map/visibility/mapvis.h"
#include "engine/map/zones/znint.h"
#include "engine/model/mdlapi.h"

namespace IZones {

namespace {

constexpr float ANIMATION_VARIANTS[4] = {1.0f, 1.01f, 0.99f, 1.005f};
constexpr u32 ZONE_TEXTURE_CLASSES = 17;
constexpr float SEE_THROUGH_FLOOR = 0.2f;

u32 Log2(u32 v) {
  u32 r = 0;
  while (v >>= 1)
    ++r;
  return r;
}

// The width and height of a texture size class.
void ClassSize(u32 c, u32 size[2]) {
  size[0] = 8u << ((c + 1) / 2);
  size[1] = 8u << (c / 2);
}

// The bitmap column of a unit k (of 2^s units per 3072-unit block) for a
// camera block; 2^s x 25 units across.
s64 BitmapIndex(s64 k, u32 s, s64 block) {
  const s64 m = (s64(1) << s) - 1;
  return (k & m) + (((k >> s) - block + 12) << s);
}

}  // namespace

void ZoneTextureBlockSize(const u32 size[2], u32 block[2]) {
  const u32 w = size[0], h = size[1];
  const bool accepted =
      8 <= h && h <= w && w <= 2 * h && w <= 512 && MathIsPow2(w) && MathIsPow2(h);
  block[0] = accepted ? w : 8;
  block[1] = accepted ? h : 8;
}

void ZoneSharedTextureBlocks(u32 modelCount, const u32 (*modelBlocks)[2], const u32* texIndex,
                             u32 texCount, u32 (*texBlocks)[2]) {
  for (u32 t = 0; t < texCount; ++t)
    texBlocks[t][0] = texBlocks[t][1] = 8;
  for (u32 i = 0; i < modelCount; ++i) {
    ASSERTMSG(texIndex[i] < texCount, "texIndex[index] < texCount");
    u32* block = texBlocks[texIndex[i]];
    // Block sizes grow in both sides with their class, so the larger area
    // is the larger block.
    if (modelBlocks[i][0] * modelBlocks[i][1] > block[0] * block[1]) {
      block[0] = modelBlocks[i][0];
      block[1] = modelBlocks[i][1];
    }
  }
}

void ZonePackTextures(u32 count, const u32 (*sizes)[2], u32 atlas[2], u32 (*offsets)[2]) {
  atlas[0] = atlas[1] = 0;
  if (!count)
    return;
  std::vector<u32> classes(count);
  u32 counts[ZONE_TEXTURE_CLASSES] = {};
  for (u32 i = 0; i < count; ++i) {
    u32 block[2];
    ZoneTextureBlockSize(sizes[i], block);
    classes[i] = Log2(block[0] * block[1]) - 6;
    ++counts[classes[i]];
  }
  u32 carried[ZONE_TEXTURE_CLASSES];
  std::copy(counts, counts + ZONE_TEXTURE_CLASSES, carried);
  for (u32 c = 1; c < ZONE_TEXTURE_CLASSES; ++c)
    carried[c] += (carried[c - 1] + 1) / 2;
  if (carried[ZONE_TEXTURE_CLASSES - 1] >= 2) {
    LogPrintf(2, u"Maximum groundcover texture budget exceeded");
    ClassSize(ZONE_TEXTURE_CLASSES - 1, atlas);
    for (u32 i = 0; i < count; ++i)
      offsets[i][0] = offsets[i][1] = 0;
    return;
  }
  u32 a = ZONE_TEXTURE_CLASSES - 1;
  while (a > 0 && carried[a] == 1 && carried[a - 1] == 1)
    --a;
  ClassSize(a, atlas);
  // Free blocks per class, as corners; a block of class c splits into two of
  // class c - 1, side by side for odd c, one above the other for even c.
  std::vector<std::array<u32, 2>> free[ZONE_TEXTURE_CLASSES];
  free[a].push_back({0, 0});
  for (u32 c = a + 1; c-- > 0;) {
    for (u32 i = 0; i < count; ++i) {
      if (classes[i] != c)
        continue;
      // Take the first free block of this class, splitting larger ones.
      u32 k = c;
      while (k <= a && free[k].empty())
        ++k;
      ASSERT(k <= a);
      while (k > c) {
        const std::array<u32, 2> block = free[k].front();
        free[k].erase(free[k].begin());
        u32 size[2];
        ClassSize(k, size);
        std::array<u32, 2> second = block;
        if (k & 1)
          second[0] += size[0] / 2;
        else
          second[1] += size[1] / 2;
        free[k - 1].insert(free[k - 1].begin(), {block, second});
        --k;
      }
      offsets[i][0] = free[c].front()[0];
      offsets[i][1] = free[c].front()[1];
      free[c].erase(free[c].begin());
    }
  }
}

u8 ZoneClusterOpacity(float distSq, u32 rangeFactor) {
  const u32 range = rangeFactor < 2 ? 1920 * rangeFactor : 3840 * rangeFactor;
  const float outer = float(96 * (range / 96 + 3));
  const float inner = outer - 768.0f;
  if (distSq > outer * outer)
    return 0;
  float o = 1.0f;
  if (distSq > inner * inner)
    o = std::max(0.0f, 1.0f - (std::sqrt(distSq) - inner) / (outer - inner));
  return u8(ZoneRoundEven(o * 255.0f));
}

// Records are addressed by the cell alone (its coordinates modulo the
// window's cells), never by the ring, so a cell keeps its record however
// the window reached it.
Cluster* CPlacementMap::ClusterAt(s32 x0, s32 y0) {
  const LevelWindow& w = m_levels[0];
  const s64 cellsX = w.width / 4, cellsY = w.height / 4;
  const s64 cx = ((s64(x0) >> 2) % cellsX + cellsX) % cellsX;
  const s64 cy = ((s64(y0) >> 2) % cellsY + cellsY) % cellsY;
  const size_t index = size_t(cx + cellsX * cy);
  ASSERT(index < m_clusters.size());
  return &m_clusters[index];
}

void CPlacementMap::RebuildVisibleLists() {
  for (u32 pass = 0; pass < 2; ++pass) {
    m_visible[pass].clear();
    m_visibleClusters[pass].clear();
  }
  // The camera's 3072-unit block, the camera clamped into the map.
  const float cx = std::clamp(m_camera[0], m_mapRect[0], m_mapRect[2]);
  const float cy = std::clamp(m_camera[1], m_mapRect[1], m_mapRect[3]);
  const s64 blockX = s64(std::floor((cx - m_mapRect[0]) / 96.0f)) >> 5;
  const s64 blockY = s64(std::floor((m_mapRect[3] - cy) / 96.0f)) >> 5;
  const u32* bitmaps[2][VIS_LEVELS];
  for (u32 type = 0; type < 2; ++type)
    for (u32 v = 0; v < VIS_LEVELS; ++v)
      bitmaps[type][v] = MapGetVisLevel(type, v, nullptr);
  auto bit = [&](u32 type, u32 v, s64 col, s64 row) {
    const s64 cells = MAP_CX >> v;
    if (col < 0 || row < 0 || col >= cells || row >= cells)
      return false;
    const s64 words = (cells + 31) >> 5;
    return ((bitmaps[type][v][row * words + (col >> 5)] >> (col & 31)) & 1) != 0;
  };
  for (u32 level = 1; level < ZONE_LEVEL_COUNT; ++level) {
    const LevelWindow& w = m_levels[level];
    const u32 s = 5 - level, v = level - 1;
    for (s32 y = w.active.y1 - 1; y >= w.active.y0; --y) {
      const s64 row = BitmapIndex(s64(w.mapRect.y1) - 1 - y, s, blockY);
      for (s32 x = w.active.x0; x < w.active.x1; ++x) {
        const s64 col = BitmapIndex(s64(x) - w.mapRect.x0, s, blockX);
        const bool normal = bit(VIS_TYPE_VIEW, v, col, row);
        const bool reflect = bit(VIS_TYPE_REFLECT, v, col, row);
        if (!normal && !reflect)
          continue;
        const Placement* first;
        u32 filled;
        const u32 count = GetChunk(level, x, y, &first, &filled);
        for (u32 i = 0; i < count; ++i) {
          if (normal)
            m_visible[0].push_back(&first[i]);
          if (reflect)
            m_visible[1].push_back(&first[i]);
        }
      }
    }
  }
  ForEachClusterCell(m_levels[0].active, [&](s32 x, s32 y) {
    const Cluster* cluster = ClusterAt(x, y);
    if (!cluster->model)
      return;
    const s64 col =
        BitmapIndex(s64(std::floor((cluster->centre[0] - m_mapRect[0]) / 384.0f)), 3, blockX);
    const s64 row =
        BitmapIndex(s64(std::floor((m_mapRect[3] - cluster->centre[1]) / 384.0f)), 3, blockY);
    if (bit(VIS_TYPE_VIEW, 1, col, row))
      m_visibleClusters[0].push_back(cluster);
    if (bit(VIS_TYPE_REFLECT, 1, col, row))
      m_visibleClusters[1].push_back(cluster);
  });
}

void CPlacementMap::DistanceFade(const Placement& p, float* outer, float* inner,
                                 float* distance) const {
  const u32 level = p.mipLevel;
  *outer = ZoneLevelRadius(level, m_rangeFactor);
  *inner = p.layer->fadeStart;
  const float model = p.def->fadeDistances[p.layer->firstModel + p.modelIndex];
  if (std::isfinite(model) && model > *inner)
    *inner = model;
  const float dx = p.position[0] - m_camera[0], dy = p.position[1] - m_camera[1];
  *distance = dx * dx + dy * dy;
  MathFastSqrt(distance);
}

float CPlacementMap::InitialOpacity(const Placement& p) const {
  float outer, inner, distance;
  DistanceFade(p, &outer, &inner, &distance);
  if (distance >= outer)
    return 0.0f;
  if (distance <= inner)
    return 1.0f;
  return std::clamp((outer - distance) / (outer - inner), 0.0f, 1.0f);
}

void CPlacementMap::UpdateOpacity(Placement* p, float dt, const HHandle* models, u32 count) {
  ASSERTMSG(p->mipLevel > 0, "level > 0");
  const float before = p->opacity;
  float outer, inner, distance;
  DistanceFade(*p, &outer, &inner, &distance);
  if (distance > inner) {
    p->opacity = distance >= outer ? 0.0f
                                   : std::clamp((outer - distance) / (outer - inner), 0.0f, 1.0f);
  } else if (p->mipLevel < 2) {
    p->opacity = 1.0f;
  } else {
    bool occluding = false;
    const ModelInfo* info = p->def->modelInfos[p->layer->firstModel + p->modelIndex];
    if (count && !m_suspended && info && !info->noSeeThrough &&
        info->radius > ZONE_SEE_THROUGH_RADIUS) {
      const float origin[2] = {m_camera[0], m_camera[1]};
      const float dir[2] = {m_focus[0] - m_camera[0], m_focus[1] - m_camera[1]};
      const float centre[2] = {p->position[0], p->position[1]};
      if (MathIntersectSegmentCircle(origin, dir, centre, info->radius)) {
        const Coord3f from{m_camera[0], m_camera[1], m_camera[2]};
        const Coord3f along{m_viewDir[0], m_viewDir[1], m_viewDir[2]};
        for (u32 i = 0; i < count && !occluding; ++i) {
          float nearest = m_viewDistance;
          occluding = GrModelIntersectRay(models[i], from, along, 0.0f, &nearest, 0);
        }
      }
    }
    if (occluding) {
      if (p->fadeTimer != 0.0f)
        p->fadeTimer = std::max(p->fadeTimer - dt, 0.0f);
      else if (p->opacity > SEE_THROUGH_FLOOR)
        p->opacity = std::max(p->opacity - 2 * dt, SEE_THROUGH_FLOOR);
    } else if (p->fadeTimer < 0.5f) {
      p->fadeTimer = std::min(p->fadeTimer + dt, 0.5f);
    } else if (p->opacity < 1.0f) {
      p->opacity += 4 * dt;
      if (p->opacity >= 1.0f) {
        p->opacity = 1.0f;
        p->fadeTimer = ZONE_FADE_TIMER;
      }
    }
  }
  ASSERTMSG(p->opacity <= 1.0f, "prop->opacity <= 1.0f");
  ASSERTMSG(p->opacity >= 0.0f, "prop->opacity >= 0.0f");
  if (p->opacity != before && p->model)
    ModelSetOpacity(p->model, u8(ZoneRoundEven(p->opacity * 255.0f)));
}

void CPlacementMap::Render(u32 pass, float dt, float wind, u32 frame, TArray<HHandle>* models) {
  ASSERTMSG(!m_propsInvalid, "!m_propsInvalid");
  ASSERT(pass < 2);
  u32 e = frame;
  ModelRenderList added;
  for (const Placement* constPlacement : m_visible[pass]) {
    Placement* p = const_cast<Placement*>(constPlacement);
    ASSERTMSG(p->mipLevel > 0, "prop->mipLevel > 0");
    if (pass == 0) {
      const float dx = p->position[0] - m_camera[0], dy = p->position[1] - m_camera[1];
      const float radius = ZoneLevelRadius(p->mipLevel, m_rangeFactor);
      if (dx * dx + dy * dy >= radius * radius)
        continue;
    }
    float time = 0.0f;
    if (p->renderStamp != frame) {
      ++e;
      time = dt * ANIMATION_VARIANTS[e & 3];
    }
    added.clear();
    if (p->model)
      ModelRender(p->model, time, &added, pass == 1 ? MODEL_RENDER_FIXED_DETAIL : 0);
    for (HHandle model : added)
      models->Push(model);
    if (pass == 0)
      UpdateOpacity(p, dt, added.data(), u32(added.size()));
    p->renderStamp = frame;
  }
  for (const Cluster* constCluster : m_visibleClusters[pass]) {
    Cluster* cluster = const_cast<Cluster*>(constCluster);
    const float dx = cluster->centre[0] - m_camera[0], dy = cluster->centre[1] - m_camera[1];
    const u8 opacity = ZoneClusterOpacity(dx * dx + dy * dy, m_rangeFactor);
    if (opacity != cluster->opacity) {
      cluster->opacity = opacity;
      const u32 colour = 0x00FFFFFFu | u32(opacity) << 24;
      GrModelSetSubmodelColor(cluster->model, 0, &colour);
    }
    if (cluster->flags & CLUSTER_FLAG_MULTITEXTURED)
      SetClusterTextureTransform(cluster);
    if (cluster->opacity)
      models->Push(cluster->model);
  }
  UpdateWind(dt, wind);
}

}  // namespace IZones
