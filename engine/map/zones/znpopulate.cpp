// Zone population: the deterministic placements of one chunk of one level,
// generated from the zones covering it, the layers of their definitions and
// a generator seeded by the chunk and the zone, then tested against the
// coarser levels' placements, the zone polygon and the terrain.
#include <algorithm>
#include <cmath>

#include "base/os/errdump/ederror.h"
#include "base/rtl/mathutil.h"
#include "engine/map/terrain/trnquery.h"
#include "engine/map/zones/znint.h"
#include "engine/model/mdlapi.h"
#include "engine/model/mdlinfo.h"

namespace IZones {

namespace {

// Rows are y, columns x.
const float NOISE_TABLE[16][16] = {
    {0.0607f, 0.5044f, 0.0287f, 0.6449f, 0.9366f, 0.6452f, 0.6232f, 0.2550f, 0.4150f, 0.0197f,
     0.2829f, 0.0151f, 0.8296f, 0.4967f, 0.9001f, 0.3855f},
    {0.8260f, 0.8870f, 0.5059f, 0.0007f, 0.9588f, 0.4669f, 0.3176f, 0.8010f, 0.1507f, 0.7345f,
     0.3134f, 0.9681f, 0.4908f, 0.9051f, 0.4209f, 0.2831f},
    {0.8239f, 0.2238f, 0.6723f, 0.5786f, 0.1021f, 0.4450f, 0.9774f, 0.4402f, 0.0601f, 0.0001f,
     0.8146f, 0.7065f, 0.2339f, 0.0603f, 0.6804f, 0.0047f},
    {0.0504f, 0.7173f, 0.3066f, 0.2297f, 0.9792f, 0.3121f, 0.9130f, 0.7358f, 0.7350f, 0.0031f,
     0.4273f, 0.8366f, 0.6424f, 0.9750f, 0.7517f, 0.9394f},
    {0.4879f, 0.6982f, 0.5572f, 0.3746f, 0.9147f, 0.0665f, 0.0618f, 0.2859f, 0.6194f, 0.7753f,
     0.0128f, 0.7540f, 0.8851f, 0.6702f, 0.0463f, 0.1983f},
    {0.2238f, 0.2691f, 0.7770f, 0.0006f, 0.2358f, 0.3878f, 0.5813f, 0.1606f, 0.3750f, 0.1143f,
     0.8891f, 0.9503f, 0.8275f, 0.7313f, 0.2632f, 0.0203f},
    {0.4767f, 0.0162f, 0.1824f, 0.6397f, 0.6144f, 0.7920f, 0.5244f, 0.1978f, 0.2423f, 0.7357f,
     0.9890f, 0.3080f, 0.8184f, 0.1633f, 0.6970f, 0.7214f},
    {0.1232f, 0.6777f, 0.9814f, 0.0371f, 0.8081f, 0.5370f, 0.9423f, 0.4055f, 0.8440f, 0.8534f,
     0.0535f, 0.1396f, 0.3668f, 0.9520f, 0.1516f, 0.5431f},
    {0.7414f, 0.1613f, 0.3261f, 0.4239f, 0.9205f, 0.6285f, 0.9007f, 0.6115f, 0.3350f, 0.7022f,
     0.8385f, 0.0352f, 0.6659f, 0.4445f, 0.8046f, 0.5055f},
    {0.7220f, 0.8373f, 0.2951f, 0.1888f, 0.4123f, 0.0536f, 0.5965f, 0.0102f, 0.1659f, 0.7909f,
     0.9141f, 0.7990f, 0.5490f, 0.5227f, 0.2337f, 0.6504f},
    {0.0066f, 0.7916f, 0.1294f, 0.9731f, 0.0575f, 0.0015f, 0.3080f, 0.3616f, 0.6376f, 0.6362f,
     0.6364f, 0.5782f, 0.9566f, 0.6150f, 0.7316f, 0.5220f},
    {0.7208f, 0.3106f, 0.4354f, 0.5064f, 0.9113f, 0.8995f, 0.0416f, 0.9726f, 0.2059f, 0.1462f,
     0.1052f, 0.7022f, 0.7686f, 0.7614f, 0.0000f, 0.3824f},
    {0.9721f, 0.0099f, 0.3964f, 0.0032f, 0.4603f, 0.7563f, 0.7832f, 0.3205f, 0.6875f, 0.6340f,
     0.7505f, 0.4118f, 0.4060f, 0.5276f, 0.5136f, 0.0039f},
    {0.9432f, 0.4697f, 0.0839f, 0.5478f, 0.7322f, 0.0602f, 0.1588f, 0.0335f, 0.7617f, 0.7378f,
     0.5673f, 0.5659f, 0.6901f, 0.4698f, 0.0307f, 0.0386f},
    {0.8381f, 0.8615f, 0.2984f, 0.3056f, 0.7223f, 0.0037f, 0.4518f, 0.3850f, 0.4412f, 0.8482f,
     0.4455f, 0.3593f, 0.8469f, 0.3103f, 0.1348f, 0.7006f},
    {0.0170f, 0.7615f, 0.9713f, 0.8771f, 0.5563f, 0.0118f, 0.5173f, 0.7998f, 0.2819f, 0.9838f,
     0.5867f, 0.9075f, 0.8004f, 0.0873f, 0.6122f, 0.2420f},
};

// Hash key of a chunk in collect mode.
u64 ChunkKey(u32 level, s32 cx, s32 cy) {
  return u64(level) << 60 ^ u64(u32(cx)) << 28 ^ u64(u32(cy));
}

float DistSq2(float ax, float ay, const float* b) {
  const float dx = ax - b[0], dy = ay - b[1];
  return dx * dx + dy * dy;
}

}  // namespace

float ZoneValueNoise(s32 ix, s32 iy, float scale) {
  const float fx = float(ix) * scale, fy = float(iy) * scale;
  const float x0 = std::floor(fx), y0 = std::floor(fy);
  const float tx = fx - x0, ty = fy - y0;
  const s32 cx = s32(x0), cy = s32(y0);
  auto t = [](s32 y, s32 x) { return NOISE_TABLE[y & 15][x & 15]; };
  const float a = t(cy, cx) + (t(cy, cx + 1) - t(cy, cx)) * tx;
  const float b = t(cy + 1, cx) + (t(cy + 1, cx + 1) - t(cy + 1, cx)) * tx;
  return a + (b - a) * ty;
}

u8 CPlacementMap::ChunkCoverage(const Zone* zone, u32 level, s32 cx, s32 cy) const {
  s64 x0, y0, x1, y1;
  if (level == 0) {
    x0 = s64(cx) >> 1;
    y0 = s64(cy) >> 1;
    x1 = x0 + 1;
    y1 = y0 + 1;
  } else {
    const s64 k = s64(1) << (level - 1);
    x0 = s64(cx) * k;
    y0 = s64(cy) * k;
    x1 = x0 + k;
    y1 = y0 + k;
  }
  const s32* r = zone->coverageRect;
  const s64 cx0 = std::max<s64>(x0, r[0]), cy0 = std::max<s64>(y0, r[1]);
  const s64 cx1 = std::min<s64>(x1, r[2]), cy1 = std::min<s64>(y1, r[3]);
  if (cx0 >= cx1 || cy0 >= cy1)
    return ZONE_COVER_OUTSIDE;
  bool inside = false;
  for (s64 y = cy0; y < cy1; ++y) {
    for (s64 x = cx0; x < cx1; ++x) {
      const u8 code = m_zones->set.CoverageCode(zone, s32(x), s32(y));
      if (code == ZONE_COVER_BOUNDARY)
        return ZONE_COVER_BOUNDARY;
      inside = inside || code == ZONE_COVER_INSIDE;
    }
  }
  if (!inside)
    return ZONE_COVER_OUTSIDE;
  const bool clipped = cx0 != x0 || cy0 != y0 || cx1 != x1 || cy1 != y1;
  return clipped ? ZONE_COVER_BOUNDARY : ZONE_COVER_INSIDE;
}

bool CPlacementMap::ConflictsCoarser(float px, float py, float r, u32 level, s32 cx, s32 cy) const {
  auto conflicts = [&](const Placement& q) {
    const float reach = r + q.layer->keepOut;
    return DistSq2(px, py, q.position) < reach * reach;
  };
  s32 x = cx, y = cy;
  for (u32 i = level + 1; i < ZONE_LEVEL_COUNT; ++i) {
    const u32 q = u32(x & 1) + 2 * u32(y & 1);
    x >>= 1;
    y >>= 1;
    const Placement* first;
    u32 filled;
    const u32 count = GetChunk(i, x, y, &first, &filled);
    for (u32 k = 0; k < count; ++k)
      if (conflicts(first[k]))
        return true;
    const ChunkRect& map = m_levels[i].mapRect;
    if (q == 1 && y > map.y0) {
      if (GetChunk(i, x, y - 1, &first, &filled) && (filled & 1) && conflicts(first[0]))
        return true;
    } else if (q == 0 && x > map.x0) {
      if (GetChunk(i, x - 1, y, &first, &filled) && (filled & 2) &&
          conflicts(first[(filled & 1) ? 1 : 0]))
        return true;
    }
  }
  return false;
}

u32 CPlacementMap::CheckSite(float px, float py, float a, float altitude, u32 flags,
                             float normal[3]) const {
  const float x0 = m_mapRect[0], y0 = m_mapRect[1], x1 = m_mapRect[2], y1 = m_mapRect[3];
  if (!(px >= x0 && px < x1 && py >= y0 && py < y1))
    return ZONE_SITE_REJECTED;
  const ITerrain::CTerrain* t = m_terrain;
  // Columns from the west edge, rows down from the north edge, clipped to
  // the terrain's cells.
  const s64 col0 = s64(std::floor((std::max(px - a, x0) - x0) / 96.0f));
  const s64 col1 = std::min<s64>(s64(std::ceil((std::min(px + a + 96.0f, x1) - x0) / 96.0f)),
                                 t->dims.x);
  const s64 row0 = s64(std::floor((y1 - std::min(py + a, y1)) / 96.0f));
  const s64 row1 = std::min<s64>(s64(std::ceil((y1 - std::max(py - a - 96.0f, y0)) / 96.0f)),
                                 t->dims.y);
  if (col0 < col1 && row0 < row1) {
    u32 tileCount = 0;
    const u32* tileFlags = ITerrain::TrnGetTileTable(t, &tileCount);
    for (s64 row = row0; row < row1; ++row) {
      for (s64 col = col0; col < col1; ++col) {
        const u32 id = t->mapMgr.tileIds.At(u32(col), u32(row));
        ASSERTMSG(id < tileCount, "ptr.Curr() < flagCount");
        const u32 f = id < tileCount ? tileFlags[id] : 0;
        if ((f & 0x2) && !(flags & ZONE_MODEL_TILE_FLAG_2))
          return ZONE_SITE_REJECTED;
        if ((flags & ZONE_MODEL_TILE_FLAG_40) && !(f & 0x40))
          return ZONE_SITE_REJECTED;
      }
    }
    if (!(flags & ZONE_MODEL_NO_HEIGHT_TEST)) {
      for (s64 row = row0; row < row1; ++row) {
        for (s64 col = col0; col < col1; ++col) {
          const float h = t->Height(u32(col), u32(row));
          if (flags & ZONE_MODEL_ABOVE_ALTITUDE_120) {
            if (h < altitude + 120.0f)
              return ZONE_SITE_REJECTED;
          } else if (flags & (ZONE_MODEL_AT_ALTITUDE | ZONE_MODEL_ABOVE_ALTITUDE)) {
            if (h < altitude)
              return ZONE_SITE_REJECTED;
          } else if (h > altitude - 16.0f) {
            return ZONE_SITE_REJECTED;
          }
        }
      }
    }
  }
  if (flags & (ZONE_MODEL_FLAT | ZONE_MODEL_STEEP)) {
    ITerrain::TrnVec3 n;
    ITerrain::TrnQueryNormalAt(t, px, py, &n);
    normal[0] = n.x;
    normal[1] = n.y;
    normal[2] = n.z;
    const float horizontal = n.x * n.x + n.y * n.y;
    if (flags & ZONE_MODEL_FLAT) {
      if (horizontal * 2.9929001f > n.z * n.z)
        return ZONE_SITE_REJECTED;
    } else if (horizontal * 0.332929f < n.z * n.z) {
      return ZONE_SITE_REJECTED;
    }
  }
  // Small models in full shadow are made dark.
  if (a <= 76.8f && ITerrain::TrnIsPointInShadow(m_terrain, px, py))
    return ZONE_SITE_SHADOWED;
  return ZONE_SITE_LIT;
}

void CPlacementMap::Orient(Placement* p, u32 flags, const float normal[3], float angle) const {
  auto standing = [&] {
    p->forward[0] = angle == 0.0f ? 0.0f : std::cos(angle);
    p->forward[1] = angle == 0.0f ? 1.0f : std::sin(angle);
    p->forward[2] = 0;
    p->up[0] = p->up[1] = 0;
    p->up[2] = -1;
  };
  if (!(flags & (ZONE_MODEL_FOLLOW_NORMAL | ZONE_MODEL_STEEP | ZONE_MODEL_PARTLY_NORMAL))) {
    standing();
    return;
  }
  float n[3] = {normal[0], normal[1], normal[2]};
  if (n[2] == 0.0f) {
    ITerrain::TrnVec3 t;
    ITerrain::TrnQueryNormalAt(m_terrain, p->position[0], p->position[1], &t);
    n[0] = t.x;
    n[1] = t.y;
    n[2] = t.z;
  }
  if (flags & ZONE_MODEL_STEEP) {
    if (n[0] == 0.0f && n[1] == 0.0f) {
      standing();
      return;
    }
    float f[3] = {n[0], n[1], 0};
    MathVec3Normalize(f);
    std::copy(f, f + 3, p->forward);
    p->up[0] = p->up[1] = 0;
    p->up[2] = -1;
    return;
  }
  if (!(flags & ZONE_MODEL_FOLLOW_NORMAL)) {
    float partial[3] = {0.35f * n[0], 0.35f * n[1], 0.35f * n[2] - 0.65f};
    MathNormalize3(n, partial);
  }
  const float d[3] = {std::cos(angle), std::sin(angle), 0};
  const float cross[3] = {n[1] * d[2] - n[2] * d[1], n[2] * d[0] - n[0] * d[2],
                          n[0] * d[1] - n[1] * d[0]};
  if (cross[0] == 0.0f && cross[1] == 0.0f && cross[2] == 0.0f) {
    standing();
    return;
  }
  float s[3];
  MathNormalize3Fast(s, cross);
  const float sn[3] = {s[1] * n[2] - s[2] * n[1], s[2] * n[0] - s[0] * n[2],
                       s[0] * n[1] - s[1] * n[0]};
  float f[3];
  MathNormalize3Fast(f, sn);
  p->forward[0] = f[1];
  p->forward[1] = s[1];
  p->forward[2] = n[1];
  p->up[0] = f[2];
  p->up[1] = s[2];
  p->up[2] = n[2];
}

void CPlacementMap::CreatePlacement(Placement* p, bool found, float px, float py,
                                    const float normal[3], const Zone* zone,
                                    const ZoneLayer* layer, u32 model, bool shadowed,
                                    MinStd* random) {
  ASSERTMSG(model < ZONE_MAX_LAYER_MODELS, "modelIndex < 256");
  const ZoneDef* def = zone->def;
  const u32 index = layer->firstModel + model;
  const u32 flags = def->modelFlags[index];
  float z = zone->altitude;
  if (!(flags & ZONE_MODEL_AT_ALTITUDE)) {
    z = 0;
    ITerrain::TrnQueryAltitude(m_terrain, {px, py, 0.0f}, &z, nullptr);
  }
  *p = Placement{};
  p->position[0] = px;
  p->position[1] = py;
  p->position[2] = z;
  p->mipLevel = u8(layer->level);
  p->modelIndex = u8(model);
  p->def = def;
  p->layer = layer;
  p->fadeTimer = ZONE_FADE_TIMER;
  p->opacity = 1.0f;
  p->renderStamp = ~0u;
  float scale = 1.0f;
  const std::u16string& name = def->modelNames[index];
  if (layer->level == 0) {
    Orient(p, flags, normal, MinStdFloat(random) * MATH_TWO_PI);
    const ClusterModel* cluster = static_cast<const ClusterModel*>(def->clusterModels[index]);
    p->cluster = cluster ? cluster->number : 0;
  } else {
    const Coord3f at{px, py, z};
    if (!m_collect) {
      p->model = ModelCreateEx(name.c_str(), at, shadowed ? 0x40 : 0, nullptr);
      ModelSetRenderGroup(p->model, ZONE_RENDER_GROUP);
    }
    Orient(p, flags, normal, MinStdFloat(random) * MATH_TWO_PI);
    if (layer->scale != 0.0f) {
      const float r = MinStdFloat(random);
      const float t = (flags & ZONE_MODEL_SCALE_DOWN) ? r - 1.0f : 2.0f * r - 1.0f;
      scale = ZoneRoundEven((layer->scale * t + 1.0f) * 250.0f) * 0.004f;
    }
    p->opacity = InitialOpacity(*p);
    if (p->model) {
      ModelSetPosition(p->model, at, {p->forward[0], p->forward[1], p->forward[2]},
                       {p->up[0], p->up[1], p->up[2]});
      ModelSetScale(p->model, scale);
      ModelSetFadeDistance(p->model, def->fadeDistances[index]);
      ModelSetOpacity(p->model, u8(ZoneRoundEven(p->opacity * 255.0f)));
    }
  }
  if (m_collect && !found && !(flags & ZONE_MODEL_NOT_REPORTED)) {
    const ModelInfo* info = def->modelInfos[index];
    const float radius = layer->level == 0 || !info ? 0.0f : scale * info->collisionRadius;
    if (!(m_skipZero && radius == 0.0f)) {
      ZnPlacement out{};
      out.modelName = name.c_str();
      std::copy(p->position, p->position + 3, out.position);
      std::copy(p->forward, p->forward + 3, out.forward);
      std::copy(p->up, p->up + 3, out.up);
      out.radius = radius;
      out.scale = scale;
      m_collect->push_back(out);
    }
  }
}

void CPlacementMap::PopulateChunk(u32 level, s32 cx, s32 cy) {
  ASSERTMSG(m_reusableLayers.empty(), "!m_reusableLayerArray.Count()");
  if (!m_terrain)
    return;
  const LevelWindow& w = m_levels[level];
  const s64 tx = (s64(cx) - w.mapRect.x0) >> (4 - level);
  const s64 ty = (s64(w.mapRect.y1) - cy - 1) >> (4 - level);
  if (tx < 0 || ty < 0 || tx > 255 || ty > 255)
    return;
  const u32 cell[4] = {u32(tx), u32(ty), u32(tx) + 1, u32(ty) + 1};
  m_zones->set.QueryZones(cell, &m_reusableZones);
  for (const Zone* zone : m_reusableZones) {
    if (!zone->def)
      continue;
    const u8 code = ChunkCoverage(zone, level, cx, cy);
    if (code == ZONE_COVER_OUTSIDE)
      continue;
    for (const ZoneLayer& layer : zone->def->layers)
      if (layer.level == level && layer.modelCount)
        m_reusableLayers.push_back({zone, &layer, code});
  }
  m_reusableZones.clear();
  if (m_reusableLayers.empty())
    return;

  const float size = float(1u << level) * 96.0f;
  const float x0 = size * float(cx), y0 = size * float(cy);
  const float s = (x0 + size) - x0;
  const float jitterBase = 0.4f * s;
  Placement records[SLOTS_PER_CHUNK];
  u32 filled = 0, count = 0;
  const u64 key = ChunkKey(level, cx, cy);
  const bool found = m_collect && m_collected.count(key);
  for (const Entry& e : m_reusableLayers) {
    const ZoneLayer& layer = *e.layer;
    const ZoneDef& def = *e.zone->def;
    const u32 seed = e.zone->seed;
    MinStd random;
    MinStdSeed(&random, ((((u32(cx) << 4) ^ u32(cy)) << 8 ^ level) << 12) ^ seed);
    const float r = layer.spacing;
    const float jitter = jitterBase - 2 * r;
    const s32 nx = cx ^ s32(seed), ny = cy ^ s32(seed);
    for (u32 i = 0; i < SLOTS_PER_CHUNK; ++i) {
      if (filled & (1u << i))
        continue;
      float v;
      switch (layer.pattern) {
        case 0: v = MinStdFloat(&random); break;
        case 1: v = ZoneValueNoise(nx, ny, 0.5f) + ZoneValueNoise(nx, ny, 0.125f); break;
        case 2: v = 2 * ZoneValueNoise(nx, ny, 0.5f); break;
        case 3: v = 2.5f * ZoneValueNoise(nx, ny, 0.5f); break;
        default: v = 1; break;  // pattern 4 (the import refuses others)
      }
      if (layer.pattern != 4 && v > 1)
        continue;
      if (MinStdFloat(&random) > layer.density * v)
        continue;
      float jx = jitter, jy = jitter;
      if (layer.pattern != 4) {
        jx = MinStdFloat(&random) * jitter;
        jy = MinStdFloat(&random) * jitter;
      }
      const float px = x0 + ZONE_SLOT_OFFSETS[i][0] * s + (jx + r);
      const float py = y0 + ZONE_SLOT_OFFSETS[i][1] * s + (jy + r);
      if (e.code != ZONE_COVER_INSIDE && !m_zones->set.DiscInZone(e.zone, px, py, r))
        continue;
      if (level < ZONE_LEVEL_COUNT - 1 && ConflictsCoarser(px, py, r, level, cx, cy))
        continue;
      const float t = MinStdFloat(&random);
      u32 model = layer.modelCount - 1;
      for (u32 k = 0; k < layer.modelCount; ++k) {
        if (t <= def.probabilities[layer.firstModel + k]) {
          model = k;
          break;
        }
      }
      const u32 index = layer.firstModel + model;
      float normal[3] = {0, 0, 0};
      const u32 site = CheckSite(px, py, r, e.zone->altitude, def.modelFlags[index], normal);
      if (site == ZONE_SITE_REJECTED)
        continue;
      ZoneDef& mutableDef = const_cast<ZoneDef&>(def);
      if (layer.level == 0) {
        if (!mutableDef.clusterModels[index])
          mutableDef.clusterModels[index] =
              m_zones->models.FindClusterModel(def.modelNames[index]);
      } else if (!mutableDef.modelInfos[index]) {
        ModelInfo* info = m_zones->models.GetModelInfo(def.modelNames[index]);
        mutableDef.modelInfos[index] = info;
        mutableDef.fadeDistances[index] = std::min(info->fadeDistance, layer.fadeStart);
      }
      CreatePlacement(&records[count++], found, px, py, normal, e.zone, &layer, model,
                      site == ZONE_SITE_SHADOWED, &random);
      filled |= 1u << i;
    }
  }
  m_reusableLayers.clear();
  if (m_collect && !found)
    m_collected.insert(key);
  if (count)
    StoreChunk(level, cx, cy, count, filled, records);
}

}  // namespace IZones
