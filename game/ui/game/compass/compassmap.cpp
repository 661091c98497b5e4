#include "game/ui/game/compass/compassmap.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/rtl/file.h"
#include "base/rtl/log.h"
#include "engine/frame/framecontent.h"
#include "engine/gr/grbuild.h"
#include "engine/gr/grfvf.h"
#include "engine/gr/grgeom.h"
#include "engine/gr/grimage.h"
#include "engine/gr/grmaterial.h"
#include "engine/gr/grsolid.h"
#include "engine/gr/grstage.h"
#include "engine/gr/grtrans.h"
#include "engine/map/map.h"
#include "engine/map/mapint.h"
#include "game/const/const.h"
#include "game/const/schema/consttables.h"
#include "game/mission/missioncli.h"
#include "game/ui/game/compass/compasscanvas.h"
#include "game/ui/game/compass/compassint.h"

namespace {

constexpr u32 MAP_CONTENT_DISC = 4, MAP_CONTENT_RING = 5;
constexpr u32 MAP_TEXTURE_FLAGS = 16;
constexpr u32 MAP_DISC_SEGMENTS = 16;
constexpr GR_FVF MAP_DISC_FVF = GR_FVF_POSITION | GR_FVF_DIFFUSE | GR_FVF_TEXCOORDS(1);
constexpr u32 MAP_SIDE_BLOCKS = COMPASS_MAP_SIDE / 4;

s32 FloorDiv(s32 a, s32 b) {
  return a >= 0 ? a / b : -((-a + b - 1) / b);
}
s32 Mod(s64 a, s64 b) {
  const s64 m = a % b;
  return s32(m < 0 ? m + b : m);
}
bool IsPowerOfTwo(u32 v) {
  return v && !(v & (v - 1));
}
s32 RoundUp4(s32 v) {
  return FloorDiv(v + 3, 4) * 4;
}
CompassTexelRect Intersect(const CompassTexelRect& a, const CompassTexelRect& b) {
  return {std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1), std::min(a.y1, b.y1)};
}

}  // namespace

bool CompassMapLoadDxt1(u32 file, CompassDxt1* out) {
  *out = CompassDxt1{};
  if (!file)
    return false;
  char16_t name[3];
  FileIdToName(file, name);
  u8** bits = nullptr;
  GrPixelFormat format = GR_FORMAT_DXT1;
  Coord2u dims{0, 0};
  u32 levels = 0;
  if (!GrImageReadFile(name, &bits, nullptr, &format, &dims, &levels) || !bits)
    return false;
  if (format != GR_FORMAT_DXT1) {
    LogPrintfAnsi(1, "Converting world minimap texture to DXT1.\n");
    if (dims.x % 4 || dims.y % 4 || !dims.x || !dims.y) {
      GrImageFree(bits);
      return false;
    }
    u8** converted = GrImageAlloc(GR_FORMAT_DXT1, dims, 1, nullptr);
    if (!converted) {
      GrImageFree(bits);
      return false;
    }
    GrImageConvert(converted, nullptr, GR_FORMAT_DXT1, bits, nullptr, format, dims, 1, 0);
    GrImageFree(bits);
    bits = converted;
  }
  out->width = dims.x;
  out->height = dims.y;
  const size_t blocks = size_t((dims.x + 3) / 4) * ((dims.y + 3) / 4);
  out->blocks.resize(blocks);
  if (blocks)
    std::memcpy(out->blocks.data(), bits[0], blocks * sizeof(u64));
  GrImageFree(bits);
  return true;
}

CompassMapSetup CompassMapReadSetup() {
  CompassMapSetup setup;
  if (MapGetContext())
    MapGetRect(setup.mapRect);
  setup.world = MissionCliGetMapWorld();
  const u32 mission = MissionCliGetMissionId();
  if (const ConstMissionData* data = mission < MISSIONS ? ConstMissionClientData(mission) : nullptr) {
    setup.minimapFile = data->minimapFile;
    const s32* known = MissionCliGetMap() == MISSION_MAP_OUTPOST ? data->outpostRect : data->gameRect;
    std::memcpy(setup.knownRect, known, sizeof(setup.knownRect));
  }
  return setup;
}

CompassTexelRect CompassMapNeededWindow(const float centre[2], const float mapRect[4]) {
  const float s = COMPASS_MAP_TEXEL_UNITS, r = COMPASS_WORLD_RADIUS;
  const s32 strip = s32(COMPASS_MAP_STRIP);
  CompassTexelRect n;
  n.x0 = FloorDiv(s32(std::floor((centre[0] - mapRect[0] - r) / s)), strip) * strip;
  n.x1 = -FloorDiv(-s32(std::ceil((centre[0] - mapRect[0] + r) / s)), strip) * strip;
  n.y0 = FloorDiv(s32(std::floor((mapRect[3] - centre[1] - r) / s)), strip) * strip;
  n.y1 = -FloorDiv(-s32(std::ceil((mapRect[3] - centre[1] + r) / s)), strip) * strip;
  return n;
}

CCompassMap::CCompassMap(const float rect[4], const CompassMapSetup* setup) {
  std::memcpy(m_rect, rect, sizeof(m_rect));
  if (setup) {
    m_setup = *setup;
    m_haveSetup = true;
  }
  if (!CompassMapLoadDxt1(COMPASS_MAP_FALLBACK_ART, &m_fallback) || !IsPowerOfTwo(m_fallback.width) ||
      !IsPowerOfTwo(m_fallback.height) || m_fallback.width < 4 || m_fallback.height < 4) {
    m_fallback.width = m_fallback.height = 4;
    m_fallback.blocks.assign(1, ~u64(0));
  }
  // A fan of 16 segments whose texture coordinates follow the centre and
  // the rotation; black until the first texture.
  m_dynaset = GrDynasetCreate(MAP_DISC_FVF, 0);
  const u32 black = 0xFF000000;
  if (m_dynaset) {
    if (HGrMaterial material = GrMaterialCreateColorEx(&black, 0, 0)) {
      HHandle geometry = m_dynaset;
      m_disc = GrModelCreate(1, &geometry, &material, nullptr, nullptr);
      HandleClose(material);
      if (m_disc)
        GrModelSetLayer(m_disc, COMPASS_MODEL_LAYER);
      CompassIdentityTransform(m_disc);
    }
  }
  SetRect(rect);
}

CCompassMap::~CCompassMap() {
  CompassClose(&m_disc);
  CompassClose(&m_dynaset);
  if (m_buffer)
    GrImageFree(m_buffer);
}

void CCompassMap::SetRect(const float rect[4]) {
  std::memcpy(m_rect, rect, sizeof(m_rect));
}

void CompassMapDiscUv(float s, float t, const float centre[2], const float rotation[2],
                      const float mapRect[4], float out[2]) {
  const float d = COMPASS_MAP_SIDE * COMPASS_MAP_TEXEL_UNITS;
  const float k = COMPASS_WORLD_RADIUS / d;
  const float rx = rotation[0], ry = rotation[1];
  out[0] = k * (ry * s + rx * t) + (centre[0] - mapRect[0]) / d;
  out[1] = k * (rx * s - ry * t) + (mapRect[3] - centre[1]) / d;
}

void CCompassMap::AddModels(u32 frame) {
  if (m_disc)
    FrameAddModels(frame, 1, &m_disc, MAP_CONTENT_DISC);
}

void CCompassMap::GetCachedChunk(u32 i, s32 out[2]) const {
  out[0] = i < COMPASS_MAP_CACHE ? m_chunks[i].x : -1;
  out[1] = i < COMPASS_MAP_CACHE ? m_chunks[i].y : -1;
}

u64& CCompassMap::BlockAt(s32 tx, s32 ty) {
  const s32 x = Mod(tx, COMPASS_MAP_SIDE), y = Mod(ty, COMPASS_MAP_SIDE);
  return reinterpret_cast<u64*>(m_buffer[0])[(y / 4) * MAP_SIDE_BLOCKS + x / 4];
}

u64 CCompassMap::GetBlock(s32 tx, s32 ty) const {
  return m_buffer ? const_cast<CCompassMap*>(this)->BlockAt(tx, ty) : 0;
}

u64 CCompassMap::GetFallbackBlock(s32 tx, s32 ty) const {
  return m_fallback.Block(u32(Mod(tx, m_fallback.width)) / 4, u32(Mod(ty, m_fallback.height)) / 4);
}

void CCompassMap::FirstUse() {
  m_started = true;
  m_buffer = GrImageAlloc(GR_FORMAT_DXT1, {COMPASS_MAP_SIDE, COMPASS_MAP_SIDE}, 1, nullptr);
  if (m_buffer)
    std::memset(m_buffer[0], 0, MAP_SIDE_BLOCKS * MAP_SIDE_BLOCKS * sizeof(u64));
  if (!m_haveSetup)
    m_setup = CompassMapReadSetup();
  const float* r = m_setup.mapRect;
  m_mapTexels = {0, 0, s32(std::lround((r[2] - r[0]) / COMPASS_MAP_TEXEL_UNITS)),
                 s32(std::lround((r[3] - r[1]) / COMPASS_MAP_TEXEL_UNITS))};
  // Whole blocks: a last partial block comes from the image too.
  m_mapTexels.x1 = RoundUp4(m_mapTexels.x1);
  m_mapTexels.y1 = RoundUp4(m_mapTexels.y1);
  m_filled = {};
}

void CCompassMap::FillFallback(const CompassTexelRect& r) {
  for (s32 ty = r.y0; ty < r.y1; ty += 4)
    for (s32 tx = r.x0; tx < r.x1; tx += 4)
      BlockAt(tx, ty) = GetFallbackBlock(tx, ty);
}

void CCompassMap::FillFromChunk(s32 cx, s32 cy, const CompassTexelRect& world,
                                const CompassTexelRect& map) {
  Chunk* chunk = nullptr;
  for (Chunk& c : m_chunks)
    if (c.x == cx && c.y == cy)
      chunk = &c;
  if (!chunk) {
    chunk = &m_chunks[0];
    for (Chunk& c : m_chunks)
      if (c.stamp < chunk->stamp)
        chunk = &c;
    chunk->x = cx;
    chunk->y = cy;
    chunk->stamp = m_counter;
    chunk->image = CompassDxt1{};
    chunk->loaded = false;
    const u32 file =
        cx >= 0 && cy >= 0 ? ConstWorldMapGetChunkFile(m_setup.world, u32(cx), u32(cy)) : 0;
    if (file && CompassMapLoadDxt1(file, &chunk->image)) {
      if (chunk->image.width == COMPASS_MAP_CHUNK && chunk->image.height == COMPASS_MAP_CHUNK) {
        chunk->loaded = true;
      } else {
        LogPrintfAnsi(2, "Compass: world map chunk %u is %u x %u, not %u x %u", file,
                      chunk->image.width, chunk->image.height, COMPASS_MAP_CHUNK,
                      COMPASS_MAP_CHUNK);
        chunk->image = CompassDxt1{};
      }
    }
  }
  if (!chunk->loaded) {
    FillFallback(map);
    return;
  }
  for (s32 ty = map.y0, sy = world.y0; ty < map.y1; ty += 4, sy += 4)
    for (s32 tx = map.x0, sx = world.x0; tx < map.x1; tx += 4, sx += 4)
      BlockAt(tx, ty) = chunk->image.Block(u32(sx & 511) / 4, u32(sy & 511) / 4);
}

void CCompassMap::FillRect(const CompassTexelRect& r) {
  if (r.Empty())
    return;
  const CompassTexelRect c = Intersect(r, m_mapTexels);
  if (!c.Empty()) {
    const s32* known = m_setup.knownRect;
    if (m_setup.minimapFile) {
      if (!m_missionTried) {
        m_missionTried = true;
        m_missionLoaded = CompassMapLoadDxt1(m_setup.minimapFile, &m_mission);
        if (m_missionLoaded && (m_mission.width == 0 || m_mission.height == 0)) {
          LogPrintfAnsi(2, "Compass: minimap image %u is %u x %u", m_setup.minimapFile,
                        m_mission.width, m_mission.height);
          m_missionLoaded = false;
        }
      }
      if (!m_missionLoaded) {
        FillFallback(r);
        return;
      }
      for (s32 ty = c.y0; ty < c.y1; ty += 4)
        for (s32 tx = c.x0; tx < c.x1; tx += 4)
          BlockAt(tx, ty) = m_mission.Block(u32(Mod(tx, m_mission.width)) / 4,
                                            u32(Mod(ty, m_mission.height)) / 4);
    } else if (known[0] >= known[2] || known[1] >= known[3]) {
      FillFallback(c);
    } else {
      const s32 chunk = s32(COMPASS_MAP_CHUNK);
      const CompassTexelRect w{c.x0 + known[0], c.y0 + known[1], c.x1 + known[0],
                               c.y1 + known[1]};
      for (s32 cy = FloorDiv(w.y0, chunk); cy * chunk < w.y1; ++cy) {
        for (s32 cx = FloorDiv(w.x0, chunk); cx * chunk < w.x1; ++cx) {
          const CompassTexelRect piece =
              Intersect(w, {cx * chunk, cy * chunk, (cx + 1) * chunk, (cy + 1) * chunk});
          if (piece.Empty())
            continue;
          const CompassTexelRect map{piece.x0 - known[0], piece.y0 - known[1],
                                     piece.x1 - known[0], piece.y1 - known[1]};
          FillFromChunk(cx, cy, piece, map);
        }
      }
    }
  }
  // What lies outside the map: below, above, left and right of it.
  if (c.Empty()) {
    FillFallback(r);
    return;
  }
  FillFallback({r.x0, r.y0, r.x1, c.y0});
  FillFallback({r.x0, c.y1, r.x1, r.y1});
  FillFallback({r.x0, c.y0, c.x0, c.y1});
  FillFallback({c.x1, c.y0, r.x1, c.y1});
}

bool CCompassMap::UpdateWindow(const float centre[2]) {
  if (!std::isfinite(centre[0]) || !std::isfinite(centre[1]))
    return false;
  if (!m_started)
    FirstUse();
  if (!m_buffer)
    return false;
  const CompassTexelRect n = CompassMapNeededWindow(centre, m_setup.mapRect);
  const CompassTexelRect& f = m_filled;
  if (!f.Empty() && n.x0 >= f.x0 && n.y0 >= f.y0 && n.x1 <= f.x1 && n.y1 <= f.y1)
    return false;
  ++m_counter;
  const CompassTexelRect both = Intersect(n, f);
  if (f.Empty() || both.Empty()) {
    FillRect(n);
  } else {
    FillRect({n.x0, n.y0, n.x1, both.y0});
    FillRect({n.x0, both.y1, n.x1, n.y1});
    FillRect({n.x0, both.y0, both.x0, both.y1});
    FillRect({both.x1, both.y0, n.x1, both.y1});
  }
  m_filled = n;
  HGrTexture texture =
      GrTextureCreate(m_buffer, GR_FORMAT_DXT1, {COMPASS_MAP_SIDE, COMPASS_MAP_SIDE}, 1,
                      MAP_TEXTURE_FLAGS);
  if (!texture)
    return false;
  ++m_texturesMade;
  if (m_disc) {
    const u32 op = GR_TEXOP_LOAD;  // the ground replaces what is behind
    if (HGrMaterial material = GrMaterialCreate(1, &texture, &op, nullptr, nullptr, nullptr, 0, 0)) {
      GrModelSetSubmodelMaterial(m_disc, 0, material);
      HandleClose(material);
    }
  }
  HandleClose(texture);
  return true;
}

void CCompassMap::Update(const float centre[2], const float rotation[2]) {
  UpdateWindow(centre);
  if (!m_dynaset || !std::isfinite(centre[0]) || !std::isfinite(centre[1]))
    return;
  const float w = m_rect[2] - m_rect[0], h = m_rect[3] - m_rect[1];
  const float cx = (m_rect[0] + m_rect[2]) / 2, cy = (m_rect[1] + m_rect[3]) / 2;
  const float r = COMPASS_RADIUS * std::fmin(w, h);
  CompassVertex v[MAP_DISC_SEGMENTS + 2];
  u16 indices[3 * MAP_DISC_SEGMENTS];
  float uv[2];
  CompassMapDiscUv(0, 0, centre, rotation, m_setup.mapRect, uv);
  v[0] = {cx, cy, 0, 0xFFFFFFFF, uv[0], uv[1]};
  for (u32 i = 0; i <= MAP_DISC_SEGMENTS; ++i) {
    const float a = 6.2831853f * float(i) / MAP_DISC_SEGMENTS;
    const float s = std::cos(a), t = std::sin(a);
    CompassMapDiscUv(s, t, centre, rotation, m_setup.mapRect, uv);
    v[i + 1] = {cx + r * s, cy + r * t, 0, 0xFFFFFFFF, uv[0], uv[1]};
    if (i < MAP_DISC_SEGMENTS) {
      indices[3 * i] = 0;
      indices[3 * i + 1] = u16(i + 2);
      indices[3 * i + 2] = u16(i + 1);
    }
  }
  CompassDynasetFill(m_dynaset, v, MAP_DISC_SEGMENTS + 2, sizeof(CompassVertex), indices,
                     3 * MAP_DISC_SEGMENTS, {0, 0, 0}, {4096, 4096, 1});
}

CCompassModel::CCompassModel(const float rect[4]) {
  std::memcpy(m_rect, rect, sizeof(m_rect));
  // The rose turns with the camera (its quad is turned about the centre);
  // the frame stays.
  const float unit[4] = {-0.5f, -0.5f, 0.5f, 0.5f}, uv0[2] = {0, 0}, uv1[2] = {1, 1};
  const u32 files[2] = {COMPASS_RING_ART_FILES[0], COMPASS_RING_ART_FILES[1]};
  for (u32 i = 0; i < 2; ++i) {
    if (HGrMaterial material = CompassArtMaterial(files[i])) {
      m_quads[i] = FrameQuadCreate(unit, uv0, uv1, material);
      HandleClose(material);
      if (m_quads[i])
        GrModelSetLayer(m_quads[i], COMPASS_MODEL_LAYER);
    }
  }
  SetRect(rect);
}

CCompassModel::~CCompassModel() {
  for (HGrModel& q : m_quads)
    CompassClose(&q);
}

void CCompassModel::Place(HGrModel model, float angle) {
  const float w = m_rect[2] - m_rect[0];
  GrTransformPush(GR_TRANSFORM_WORLD);
  GrTransformLoadIdentity(GR_TRANSFORM_WORLD);
  GrTransformTranslate(GR_TRANSFORM_WORLD,
                       {(m_rect[0] + m_rect[2]) / 2, (m_rect[1] + m_rect[3]) / 2, 0});
  if (angle != 0)
    GrTransformRotate(GR_TRANSFORM_WORLD, angle, {0, 0, -1});
  GrTransformScale(GR_TRANSFORM_WORLD, {w > 0 ? w : 1, w > 0 ? w : 1, 1});
  GrModelSetWorldTransform(model, 0);
  GrTransformPop(GR_TRANSFORM_WORLD, 1);
}

void CCompassModel::SetRect(const float rect[4]) {
  std::memcpy(m_rect, rect, sizeof(m_rect));
  if (m_quads[1])
    Place(m_quads[1], 0);
  SetDirection(m_rotation);
}

void CCompassModel::SetDirection(const float rotation[2]) {
  m_rotation[0] = rotation[0];
  m_rotation[1] = rotation[1];
  // North turns away from the top by the view's angle east of north.
  if (m_quads[0])
    Place(m_quads[0], std::atan2(rotation[0], rotation[1]));
}

void CCompassModel::AddModels(u32 frame) {
  for (HGrModel q : m_quads)
    if (q)
      FrameAddModels(frame, 1, &q, MAP_CONTENT_RING);
}
