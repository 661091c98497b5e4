#include "game/ui/game/map/gmmapview.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/os/errdump/ederror.h"
#include "base/rtl/handle.h"
#include "base/rtl/log.h"
#include "base/rtl/mathutil.h"
#include "engine/gr/grbuild.h"
#include "engine/gr/grdevice.h"
#include "engine/gr/grimage.h"
#include "engine/gr/grrender.h"
#include "engine/gr/grsolid.h"
#include "engine/gr/grtexmod.h"
#include "engine/gr/grtrans.h"
#include "game/agentview/avfootprint.h"
#include "game/const/const.h"
#include "game/ui/game/map/gmmapfrontier.h"
#include "game/ui/game/map/gmmapreveal.h"

namespace {

// Art.
constexpr u32 OVERLAY_A_FILES[2] = {78881, 78880};
constexpr u32 OVERLAY_B_FILE = 72304;
constexpr u32 PATTERN_FILE = 72168;
constexpr u32 RAMP_FILE = 52024;
constexpr u32 MARKER_FILE = 111829;
constexpr u32 TRAIL_FILE = 66630;
constexpr u32 TRAIL_TEXOP = 7, TRAIL_FLAGS = 402, TRAIL_SORT = 15;
constexpr float TRAIL_HALF = 4;  // map pixels
// Materials and textures.
constexpr u32 OVERLAY_TEXOP = 7, OVERLAY_B_TEXOP = 15, OVERLAY_LAYER_FLAGS = 3610;
constexpr u32 PATTERN_TEXOP = 15, PATTERN_FLAGS = 3610;
constexpr float PATTERN_PIXELS = 192;  // the pattern repeats this often
constexpr u32 MAP_TEXOP = 7, MAP_MATERIAL_FLAGS = 410;
constexpr u32 PARCHMENT_TEXTURE_FLAGS = 48;
constexpr u32 PARCHMENT_TEXELS = 512;
constexpr u32 SATELLITE_TEXTURE_FLAGS = 368;
constexpr u32 RAMP_TEXTURE_FLAGS = 16;
constexpr u32 CHUNK_TEXTURE_FLAGS = 33;
constexpr u32 CHUNK_MATERIAL_FLAGS = 992;
constexpr u32 MARKER_TEXOP = 7, MARKER_FLAGS = 2458;
constexpr u32 MARKER_LAYER = 6;
constexpr float MARKER_PIXELS = 24;
constexpr float MARKER_TURN_PER_SECOND = 0.0625f * 2 * 3.14159265f;
// How far the edge fade reaches in, and how much of the parchment's edge
// it hides.
constexpr float EDGE_BAND_ON_WORLD = 85, EDGE_BAND_OFF_WORLD = 16;
// Grids larger than this come from a broken world record.
constexpr u32 GRID_LIMIT = 64;
constexpr float SATELLITE_SCALE = 8;  // map pixels per satellite pixel

u32 White(float alpha) {
  return u32(std::clamp(alpha, 0.0f, 255.0f)) << 24 | 0xFFFFFF;
}

u32 Grey(float g) {
  const u32 v = u32(std::clamp(g, 0.0f, 255.0f));
  return v << 24 | v << 16 | v << 8 | v;
}

HGrTexture FileTexture(u32 fileId, u32 flags) {
  char16_t name[3];
  FileIdToName(fileId, name);
  return GrTextureCreateFromFile(name, flags);
}

// `flags` are the layer's, `sort` the material's.
HGrMaterial OneLayer(HGrTexture texture, u32 op, u32 flags, u32 sort = 0) {
  if (!texture)
    return nullptr;
  return GrMaterialCreate(1, &texture, &op, &flags, nullptr, nullptr, 0, sort);
}

void Close(HHandle* handle) {
  if (*handle)
    HandleClose(*handle);
  *handle = nullptr;
}

// A quad model over `rect` (view space) whose texture coordinates span
// (0, 0) to (uMax, vMax).
HGrModel Quad(const GmMapRect& r, float uMax, float vMax, HGrMaterial material) {
  float v[4][5] = {{r.x0, r.y1, 0, 0, 0},
                   {r.x1, r.y1, 0, uMax, 0},
                   {r.x0, r.y0, 0, 0, vMax},
                   {r.x1, r.y0, 0, uMax, vMax}};
  u16 indices[6] = {0, 3, 2, 0, 1, 3};
  HGrGeoset geoset = GrGeosetCreate(4, GR_FVF_POSITION | GR_FVF_TEXCOORDS(1), v, 6, indices, 0);
  HGrModel model = GrModelCreate(1, &geoset, &material, nullptr, nullptr);
  HandleClose(geoset);
  return model;
}

// Sets a model's texture stage from a translation and scale.
void TextureTransform(HGrModel model, u32 stage, float tx, float ty, float sx, float sy) {
  if (!model)
    return;
  GrTransformPush(GR_TRANSFORM_TEXTURE);
  GrTransformLoadIdentity(GR_TRANSFORM_TEXTURE);
  GrTransformTranslate(GR_TRANSFORM_TEXTURE, {tx, ty, 0});
  GrTransformScale(GR_TRANSFORM_TEXTURE, {sx, sy, 1});
  GrModelSetTextureTransform(model, stage);
  GrTransformPop(GR_TRANSFORM_TEXTURE, 1);
}

GmMapRect ViewSpace(const GmMapRect& r) {
  return {r.x0, -r.y1, r.x1, -r.y0};
}

GmMapRect Union(const GmMapRect& a, const GmMapRect& b) {
  return {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1),
          std::max(a.y1, b.y1)};
}

bool Overlaps(const GmMapRect& a, const GmMapRect& b) {
  return a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1;
}

}  // namespace

void GmMapBuildTrail(const u16* cells, u32 width, u32 height, const GmMapRect& missionRect,
                     std::vector<GmMapTrailVertex>* vertices, std::vector<u16>* indices) {
  vertices->clear();
  indices->clear();
  if (!cells)
    return;
  const float cell = GMMAP_TRAIL_CELL_UNITS, pixel = GMMAP_WORLD_UNITS_PER_PIXEL;
  for (u32 j = 0; j < height; ++j)
    for (u32 i = 0; i < width; ++i) {
      const u16 value = cells[size_t(j) * width + i];
      if (!value)
        continue;
      if (vertices->size() / 4 >= GMMAP_TRAIL_MAX_QUADS) {
        LogPrintfAnsi(2, "map trail: more than %u walked cells, the rest left out",
                      GMMAP_TRAIL_MAX_QUADS);
        return;
      }
      const float fx = float(value & 63) / 63, fy = float((value >> 6) & 63) / 63;
      const float x = missionRect.x0 + (float(i) * cell + fx * cell) / pixel;
      const float y = missionRect.y1 - (float(j) * cell + fy * cell) / pixel;
      const u16 k = u16(vertices->size());
      vertices->push_back({x - TRAIL_HALF, -y + TRAIL_HALF, 0, 0, 0});
      vertices->push_back({x + TRAIL_HALF, -y + TRAIL_HALF, 0, 1, 0});
      vertices->push_back({x - TRAIL_HALF, -y - TRAIL_HALF, 0, 0, 1});
      vertices->push_back({x + TRAIL_HALF, -y - TRAIL_HALF, 0, 1, 1});
      const u16 quad[6] = {k, u16(k + 3), u16(k + 2), k, u16(k + 1), u16(k + 3)};
      indices->insert(indices->end(), quad, quad + 6);
    }
}

CMapView::CMapView(u32 world, u32 flags)
    : m_world(world), m_worldMapStyle(flags & GMMAP_VIEW_WORLD_MAP_STYLE) {
  ASSERT(world < WORLDS);
  const ConstWorldData& record = *ConstWorldGetData(world);
  // The world record comes from the archive: grids beyond reason are
  // refused (nothing is drawn from them), never divided by.
  auto grid = [world](const char* what, u32 x, u32 y, u32* outX, u32* outY) {
    if (x > GRID_LIMIT || y > GRID_LIMIT) {
      LogPrintfAnsi(2, "world map %u: %s grid %u x %u refused (at most %u)", world, what, x, y,
                    GRID_LIMIT);
      x = y = 0;
    }
    *outX = x, *outY = y;
  };
  grid("chunk", record.chunksX, record.chunksY, &m_chunksX, &m_chunksY);
  grid("parchment", record.parchmentX, record.parchmentY, &m_parchmentX, &m_parchmentY);
  grid("satellite", record.satelliteX, record.satelliteY, &m_satelliteX, &m_satelliteY);
  if (m_satelliteX) {
    m_satelliteSize = m_chunksX * GMMAP_CHUNK_PIXELS / u32(SATELLITE_SCALE) / m_satelliteX;
    if (m_satelliteSize < GMMAP_DXT_BLOCK || !MathIsPow2(m_satelliteSize)) {
      LogPrintfAnsi(2, "world map %u: satellite textures of %u pixels refused", world,
                    m_satelliteSize);
      m_satelliteX = m_satelliteY = m_satelliteSize = 0;
    }
  }
  m_worldRect = {float(record.x0), float(record.y0), float(record.x1), float(record.y1)};
  m_bounds = ViewSpace(m_worldRect);
  m_seen = m_bounds;
  m_ramp = FileTexture(RAMP_FILE, RAMP_TEXTURE_FLAGS);

  const float width = float(m_chunksX * GMMAP_CHUNK_PIXELS);
  const float height = float(m_chunksY * GMMAP_CHUNK_PIXELS);
  const GmMapRect whole{0, -height, width, 0};
  if (m_worldMapStyle && m_chunksX) {
    HGrTexture textures[2] = {FileTexture(OVERLAY_A_FILES[0], 0),
                              FileTexture(OVERLAY_A_FILES[1], 0)};
    const u32 ops[2] = {OVERLAY_TEXOP, OVERLAY_TEXOP};
    const u32 layerFlags[2] = {OVERLAY_LAYER_FLAGS, OVERLAY_LAYER_FLAGS};
    const s32 transforms[2] = {0, 1};
    HGrMaterial a = textures[0] && textures[1]
                        ? GrMaterialCreate(2, textures, ops, layerFlags, nullptr, transforms, 0, 0)
                        : nullptr;
    m_overlayA = Quad(whole, 1, float(m_chunksY) / float(m_chunksX), a);
    HGrTexture bTexture = FileTexture(OVERLAY_B_FILE, 0);
    HGrMaterial b = OneLayer(bTexture, OVERLAY_B_TEXOP, OVERLAY_LAYER_FLAGS);
    m_overlayB = Quad(whole, 1, float(m_chunksY) / float(m_chunksX), b);
    for (HHandle h : {textures[0], textures[1], bTexture, a, b})
      if (h)
        HandleClose(h);
  }
  if (m_chunksX && m_chunksY) {
    HGrTexture pattern = FileTexture(PATTERN_FILE, 0);
    const u32 op = PATTERN_TEXOP, layerFlags = PATTERN_FLAGS;
    const s32 transform = 0;
    HGrMaterial material =
        pattern ? GrMaterialCreate(1, &pattern, &op, &layerFlags, nullptr, &transform, 0, 0)
                : nullptr;
    m_pattern = Quad(whole, 1, 1, material);
    const float repeat = float(std::min(m_chunksX, m_chunksY)) * GMMAP_CHUNK_PIXELS / PATTERN_PIXELS;
    TextureTransform(m_pattern, 0, 0, 0, repeat, repeat);
    for (HHandle h : {pattern, material})
      if (h)
        HandleClose(h);
  }
  BuildEdge();
  BuildParchment();
  BuildSatellite();
  m_frontiers = GmMapFrontiersCreate(world);
  GmMapFrontiersGetModels(m_frontiers, &m_frontierModels);
  m_trailGeometry = GrDynasetCreate(GR_FVF_POSITION | GR_FVF_TEXCOORDS(1), 0);
  if (m_trailGeometry) {
    HGrTexture trail = FileTexture(TRAIL_FILE, 0);
    HGrMaterial trailMaterial = OneLayer(trail, TRAIL_TEXOP, TRAIL_FLAGS, TRAIL_SORT);
    HHandle geometry = m_trailGeometry;
    m_trail = GrModelCreate(1, &geometry, &trailMaterial, nullptr, nullptr);
    if (m_trail)
      GrModelSetLayer(m_trail, MARKER_LAYER);
    for (HHandle h : {trail, trailMaterial})
      if (h)
        HandleClose(h);
  }
  HGrTexture marker = FileTexture(MARKER_FILE, 0);
  HGrMaterial markerMaterial = OneLayer(marker, MARKER_TEXOP, MARKER_FLAGS);
  const float unit[4] = {-0.5f, -0.5f, 0.5f, 0.5f};
  for (HGrModel* quad : {&m_markerDirectionQuad, &m_markerTargetQuad}) {
    *quad = GrBuildQuadModel(unit, 0, 0, markerMaterial);
    if (*quad) {
      GrModelSetEnabled(*quad, 0);
      GrModelSetLayer(*quad, MARKER_LAYER);
    }
  }
  for (HHandle h : {marker, markerMaterial})
    if (h)
      HandleClose(h);
  Update(0);
}

CMapView::~CMapView() {
  for (auto& [key, chunk] : m_chunks)
    CloseChunk(&chunk);
  for (HHandle* h : {&m_overlayA, &m_overlayB, &m_pattern, &m_edge, &m_parchment, &m_satellite,
                     &m_markerDirectionQuad, &m_markerTargetQuad, &m_ramp, &m_trail,
                     &m_trailGeometry})
    Close(h);
  for (HGrTexture& t : m_satelliteTextures)
    Close(&t);
  for (HGrModel& m : m_frontierModels)
    Close(&m);
  if (m_frontiers)
    GmMapFrontiersDestroy(m_frontiers);
}

void CMapView::BuildEdge() {
  const float inset = float(std::max(m_parchmentX, m_parchmentY) - 1) * 4;
  const GmMapRect rect{m_bounds.x0 + inset, m_bounds.y0 + inset, m_bounds.x1 - inset,
                       m_bounds.y1 - inset};
  const float band =
      Overlaps(m_bounds, ViewSpace(m_worldRect)) ? EDGE_BAND_ON_WORLD : EDGE_BAND_OFF_WORLD;
  if (m_edge)
    GmMapUpdateEdgeModel(m_edge, rect, band, m_seen);
  else
    m_edge = GmMapCreateEdgeModel(rect, band, m_seen);
}

void CMapView::BuildParchment() {
  if (!m_parchmentX || !m_parchmentY || !m_chunksX || !m_chunksY)
    return;
  std::vector<HGrMaterial> materials;
  for (u32 y = 0; y < m_parchmentY; ++y)
    for (u32 x = 0; x < m_parchmentX; ++x) {
      const u32 file = ConstWorldMapGetParchmentFile(m_world, x, y);
      const u32 black = 0xFF000000;
      HGrTexture texture =
          file ? FileTexture(file, PARCHMENT_TEXTURE_FLAGS) : GrTextureCreateColor(&black);
      materials.push_back(OneLayer(texture, MAP_TEXOP, MAP_MATERIAL_FLAGS));
      if (texture)
        HandleClose(texture);
    }
  const GmMapRect whole{0, -float(m_chunksY * GMMAP_CHUNK_PIXELS),
                        float(m_chunksX * GMMAP_CHUNK_PIXELS), 0};
  m_parchment = GmMapBuildTileGrid(whole, m_parchmentX, m_parchmentY, PARCHMENT_TEXELS,
                                   PARCHMENT_TEXELS, 1, materials.data());
  for (HGrMaterial m : materials)
    if (m)
      HandleClose(m);
}

void CMapView::BuildSatellite() {
  if (!m_satelliteX || !m_satelliteY)
    return;
  std::vector<HGrMaterial> materials;
  for (u32 y = 0; y < m_satelliteY; ++y)
    for (u32 x = 0; x < m_satelliteX; ++x) {
      HGrTexture texture = GrTextureCreateBlank(GR_FORMAT_DXT3, {m_satelliteSize, m_satelliteSize},
                                                1, SATELLITE_TEXTURE_FLAGS);
      if (const u32 file = ConstWorldMapGetSatelliteFile(m_world, x, y)) {
        HGrTexture picture = FileTexture(file, 0);
        if (picture) {
          GrTextureCopy(texture, {0, 0}, picture, 0);
          HandleClose(picture);
        }
      }
      m_satelliteTextures.push_back(texture);
      materials.push_back(OneLayer(texture, MAP_TEXOP, MAP_MATERIAL_FLAGS));
    }
  const s32 all[4] = {0, 0, s32(m_satelliteX * m_satelliteSize),
                      s32(m_satelliteY * m_satelliteSize)};
  GmMapUpdateSatelliteAlpha(GmMapGetExploreGrid(), all, m_satelliteTextures.data(), m_satelliteX,
                            m_satelliteY, m_satelliteSize);
  const GmMapRect whole{0, -float(m_chunksY * GMMAP_CHUNK_PIXELS),
                        float(m_chunksX * GMMAP_CHUNK_PIXELS), 0};
  m_satellite = GmMapBuildTileGrid(whole, m_satelliteX, m_satelliteY, m_satelliteSize,
                                   m_satelliteSize, 1, materials.data());
  for (HGrMaterial m : materials)
    if (m)
      HandleClose(m);
}

// ---- what the host sets ----

void CMapView::SetChunkRect(const GmMapRect& rect) {
  const float width = rect.x1 - rect.x0, height = rect.y1 - rect.y0;
  if (std::fabs(width - (m_chunkRect.x1 - m_chunkRect.x0)) > 0.01f ||
      std::fabs(height - (m_chunkRect.y1 - m_chunkRect.y0)) > 0.01f) {
    m_chunkCounts[0] = u32(std::max(0.0f, std::ceil(width / GMMAP_CHUNK_PIXELS))) + 1;
    m_chunkCounts[1] = u32(std::max(0.0f, std::ceil(height / GMMAP_CHUNK_PIXELS))) + 1;
  }
  m_chunkRect = rect;
  m_chunkFirst[0] = s32(std::floor(rect.x0 / GMMAP_CHUNK_PIXELS));
  m_chunkFirst[1] = s32(std::floor(rect.y0 / GMMAP_CHUNK_PIXELS));
  RequestChunks();
}

void CMapView::SetRenderRect(const GmMapRect& rect) {
  m_renderRect = rect;
  const GmMapRect grown = Union(m_seen, ViewSpace(rect));
  if (grown.x0 != m_seen.x0 || grown.y0 != m_seen.y0 || grown.x1 != m_seen.x1 ||
      grown.y1 != m_seen.y1) {
    m_seen = grown;
    BuildEdge();
  }
}

void CMapView::SetBounds(const GmMapRect& rect) {
  const GmMapRect bounds = ViewSpace(rect);
  if (bounds.x0 == m_bounds.x0 && bounds.y0 == m_bounds.y0 && bounds.x1 == m_bounds.x1 &&
      bounds.y1 == m_bounds.y1)
    return;
  m_bounds = bounds;
  BuildEdge();
}

void CMapView::SetPlayerPos(const GmMapPoint& point) {
  const bool first = m_player.x == 0 && m_player.y == 0;
  m_player = point;
  if (first)
    SetQuestMarker(m_quest, m_direction, m_target);
}

void CMapView::SetDetail(float detail) {
  if (detail >= 0 && detail <= 1)
    m_detail = detail;
}

void CMapView::SetTransparency(float transparency) {
  if (transparency >= 0 && transparency <= 1)
    m_transparency = transparency;
}

void CMapView::SetQuestMarker(s32 quest, const GmMapPoint& direction, const GmMapPoint& target) {
  m_quest = quest;
  m_direction = direction;
  m_target = target;
  m_directionAngle = 0;
  if (GmMapPointIsKnown(direction) && !GmMapRectIsEmpty(m_missionRect)) {
    const float vx = direction.x - (m_missionRect.x0 + m_missionRect.x1) / 2;
    const float vy = direction.y - (m_missionRect.y0 + m_missionRect.y1) / 2;
    const float cx = direction.x - m_player.x, cy = direction.y - m_player.y;
    const bool behind = vx * cx + vy * cy < 0;
    const float dx = behind ? cx : vx, dy = behind ? cy : vy;
    m_directionAngle = std::atan2(-dy, dx);
  }
  if (m_markerDirectionQuad) {
    GrModelSetEnabled(m_markerDirectionQuad, GmMapPointIsKnown(direction));
    TextureTransform(m_markerDirectionQuad, 0, 0.5f, 0, 0.5f, 1);
  }
  if (m_markerTargetQuad) {
    GrModelSetEnabled(m_markerTargetQuad, GmMapPointIsKnown(target));
    TextureTransform(m_markerTargetQuad, 0, 0, 0, 0.5f, 1);
  }
}

void CMapView::RebuildFrontier() {
  for (HGrModel& m : m_frontierModels)
    Close(&m);
  m_frontierModels.clear();
  GmMapFrontiersRefresh(m_frontiers);
  GmMapFrontiersGetModels(m_frontiers, &m_frontierModels);
}

void CMapView::RevealRect(const GmMapRect& rect) {
  const float r[4] = {rect.x0, rect.y0, rect.x1, rect.y1};
  s32 c0, c1, r0, r1;
  GmMapRevealChunkRange(r, &c0, &c1, &r0, &r1);
  const GmMapExploreGrid grid = GmMapGetExploreGrid();
  for (s32 y = r0; y < std::min(r1, s32(m_chunksY)); ++y)
    for (s32 x = c0; x < std::min(c1, s32(m_chunksX)); ++x) {
      auto it = m_chunks.find(Key(x, y));
      if (it == m_chunks.end() || !it->second.model)
        continue;
      HGrGeoset geoset =
          GmMapBuildRevealGeoset(float(x) * GMMAP_CHUNK_PIXELS, float(y) * GMMAP_CHUNK_PIXELS,
                                 grid, x * s32(GMMAP_CHUNK_BLOCKS), y * s32(GMMAP_CHUNK_BLOCKS));
      GrModelSetSubmodelGeoset(it->second.model, 0, geoset);
      HandleClose(geoset);
    }
  if (m_satelliteSize) {
    const float scale = float(m_chunksX * GMMAP_CHUNK_PIXELS) / float(m_satelliteSize * m_satelliteX);
    s32 satellite[4];
    GmMapRevealSatelliteRect(r, scale, satellite);
    GmMapUpdateSatelliteAlpha(grid, satellite, m_satelliteTextures.data(), m_satelliteX,
                              m_satelliteY, m_satelliteSize);
  }
}

// ---- chunks ----

void CMapView::RequestChunks() {
  for (u32 j = 0; j < m_chunkCounts[1]; ++j)
    for (u32 i = 0; i < m_chunkCounts[0]; ++i) {
      const s32 x = m_chunkFirst[0] + s32(i), y = m_chunkFirst[1] + s32(j);
      if (x < 0 || y < 0 || u32(x) >= m_chunksX || u32(y) >= m_chunksY)
        continue;
      auto [it, added] = m_chunks.try_emplace(Key(x, y));
      Chunk& chunk = it->second;
      chunk.lastUsed = m_time;
      if (!added)
        continue;
      chunk.x = x, chunk.y = y;
      if (const u32 file = ConstWorldMapGetChunkFile(m_world, u32(x), u32(y))) {
        char16_t name[3];
        FileIdToName(file, name);
        chunk.file = FileOpen(name, FILE_OPEN_READ, nullptr);
      }
      if (!chunk.file)
        continue;
      if (m_firstRequest && FileIsReady(chunk.file)) {
        // What is there at once shows at once.
        chunk.fadeIn = 0;
        BuildChunk(&chunk);
      } else {
        chunk.pending = true;
        m_pending.push_back(it->first);
      }
    }
  m_firstRequest = false;
}

bool CMapView::BuildChunk(Chunk* chunk) {
  if (!m_materialState || !chunk->file)
    return false;
  u32 bytes = 0;
  const void* data = FileLockData(chunk->file, &bytes);
  u8** bits = nullptr;
  u32* palette = nullptr;
  GrPixelFormat format = GR_FORMATS;
  Coord2u dims{0, 0};
  u32 levels = 0;
  const bool read = data && bytes && GrImageRead(bytes, data, &bits, &palette, &format, &dims, &levels);
  if (data)
    FileUnlockData(chunk->file, data);
  if (!read || dims.x != GMMAP_CHUNK_PIXELS || dims.y != GMMAP_CHUNK_PIXELS) {
    LogPrintfAnsi(2, "world map %u: chunk (%d, %d) %s; left out", m_world, chunk->x, chunk->y,
                  read ? "is not 512 x 512 pixels" : "cannot be read as an image");
    if (bits)
      GrImageFree(bits);
    Close(&chunk->file);
    return false;
  }
  // The texture adopts the image (GR_TEXTURE_TRANSFER_OWNERSHIP).
  static_assert(CHUNK_TEXTURE_FLAGS & GR_TEXTURE_TRANSFER_OWNERSHIP);
  HGrTexture texture = GrTextureCreate(bits, format, dims, levels, CHUNK_TEXTURE_FLAGS);
  if (!texture)
    GrImageFree(bits);
  Close(&chunk->file);
  if (!texture)
    return false;
  const u32 passOp = 7, stages = 2;
  const u32 argFlags[2] = {9, 514}, colorOps[2] = {0, 0}, alphaOps[2] = {16, 13};
  const u32 texFlags[2] = {384, 384};
  const s32 texArrays[2] = {0, 1}, texTransforms[2] = {-1, -1};
  const HGrTexture textures[2] = {texture, m_ramp};
  HGrMaterial material =
      m_ramp ? GrMaterialCreatePasses(1, &passOp, &stages, 2, argFlags, textures, colorOps,
                                      alphaOps, texFlags, texArrays, texTransforms,
                                      CHUNK_MATERIAL_FLAGS, 0)
             : nullptr;
  HandleClose(texture);
  if (!material)
    return false;
  if (m_materialState == 1) {
    if (!GrDeviceValidateMaterial(nullptr, material)) {
      LogPrintfAnsi(2, "world map %u: the device cannot draw detail chunks", m_world);
      m_materialState = 0;
      HandleClose(material);
      return false;
    }
    m_materialState = 2;
  }
  HGrGeoset geoset = GmMapBuildRevealGeoset(
      float(chunk->x) * GMMAP_CHUNK_PIXELS, float(chunk->y) * GMMAP_CHUNK_PIXELS,
      GmMapGetExploreGrid(), chunk->x * s32(GMMAP_CHUNK_BLOCKS), chunk->y * s32(GMMAP_CHUNK_BLOCKS));
  chunk->model = GrModelCreate(1, &geoset, &material, nullptr, nullptr);
  HandleClose(geoset);
  HandleClose(material);
  return chunk->model != nullptr;
}

void CMapView::CloseChunk(Chunk* chunk) {
  Close(&chunk->file);
  Close(&chunk->model);
}

u32 CMapView::BuiltChunkCount() const {
  u32 n = 0;
  for (const auto& [key, chunk] : m_chunks)
    n += chunk.model != nullptr;
  return n;
}

bool CMapView::ChunkIsBuilt(s32 x, s32 y) const {
  auto it = m_chunks.find(Key(x, y));
  return it != m_chunks.end() && it->second.model;
}

void CMapView::Update(float seconds) {
  m_time += seconds;
  // At most one chunk decoded a call: the first whose file is there.
  for (auto it = m_pending.begin(); it != m_pending.end(); ++it) {
    Chunk& chunk = m_chunks.at(*it);
    if (!chunk.file || FileIsReady(chunk.file)) {
      chunk.pending = false;
      if (BuildChunk(&chunk))
        chunk.fading = true;
      m_pending.erase(it);
      break;
    }
  }
  for (auto& [key, chunk] : m_chunks)
    if (chunk.fading) {
      chunk.fadeIn -= seconds;
      if (chunk.fadeIn <= 0)
        chunk.fading = false;
    }
  RequestChunks();
  for (auto it = m_chunks.begin(); it != m_chunks.end();) {
    if (m_time - it->second.lastUsed >= GMMAP_CHUNK_EXPIRE_SECONDS) {
      std::erase(m_pending, it->first);
      CloseChunk(&it->second);
      it = m_chunks.erase(it);
    } else {
      ++it;
    }
  }
  if (m_worldMapStyle) {
    const float s = float(std::min(m_chunksX, m_chunksY)) * GMMAP_CHUNK_PIXELS / 6144;
    const float t = m_time;
    TextureTransform(m_overlayA, 0, -0.01f * t, 0.01f * t, s, s);
    TextureTransform(m_overlayB, 0, -0.01f * t, 0.01f * t, 3 * s, 3 * s);
    TextureTransform(m_overlayA, 1, -0.005f * t, 0.005f * t, 1.5f * s, 1.5f * s);
  }
  if (GmMapPointIsKnown(m_target)) {
    const float turn = 2 * 3.14159265f;
    m_targetAngle = std::fmod(m_targetAngle - seconds * MARKER_TURN_PER_SECOND, turn);
    if (m_targetAngle < 0)
      m_targetAngle += turn;
  }
}

// ---- drawing ----

void CMapView::UpdateTrail() {
  if (!m_trailOn || !m_trailGeometry)
    return;
  u32 width = 0, height = 0;
  const u16* cells = AvGetMarkerGrid(&width, &height);
  if (!cells || !width || !height)
    return;
  const float scale = GMMAP_WORLD_UNITS_PER_PIXEL / GMMAP_TRAIL_CELL_UNITS;
  const s64 cx = std::clamp<s64>(s64((m_player.x - m_missionRect.x0) * scale), 0, width - 1);
  const s64 cy = std::clamp<s64>(s64((m_missionRect.y1 - m_player.y) * scale), 0, height - 1);
  if (cx == m_trailCell[0] && cy == m_trailCell[1])
    return;
  m_trailCell[0] = cx, m_trailCell[1] = cy;
  std::vector<GmMapTrailVertex> vertices;
  std::vector<u16> indices;
  GmMapBuildTrail(cells, width, height, m_missionRect, &vertices, &indices);
  if (void* v = GrDynasetLockVertices(m_trailGeometry, u32(vertices.size()))) {
    std::memcpy(v, vertices.data(), vertices.size() * sizeof(GmMapTrailVertex));
    const float w = float(m_chunksX * GMMAP_CHUNK_PIXELS), h = float(m_chunksY * GMMAP_CHUNK_PIXELS);
    GrDynasetUnlockVertices(m_trailGeometry, {0, -h, 0}, {w, 0, 0});
  }
  if (u16* i = GrDynasetLockIndices(m_trailGeometry, u32(indices.size()))) {
    std::memcpy(i, indices.data(), indices.size() * sizeof(u16));
    GrDynasetUnlockIndices(m_trailGeometry);
  }
}

const std::vector<GmMapDrawBatch>& CMapView::PrepareRender() {
  m_batches.clear();
  auto batch = [this](std::initializer_list<GmMapDrawItem> items) {
    GmMapDrawBatch b;
    for (const GmMapDrawItem& item : items)
      if (item.model)
        b.items.push_back(item);
    m_batches.push_back(std::move(b));
    return &m_batches.back();
  };
  const float a = m_transparency * 255;
  bool satelliteDrawn = false;
  batch({{m_parchment, White(a)}});
  if (m_detail == 0) {
    batch({{m_satellite, White(a)}});
    m_markerAlpha = a;
    satelliteDrawn = true;
  } else {
    const float chunkAlpha = a * std::pow(m_detail, 0.25f);
    GmMapDrawBatch* chunks = batch({});
    for (u32 j = 0; j < m_chunkCounts[1]; ++j)
      for (u32 i = 0; i < m_chunkCounts[0]; ++i) {
        auto it = m_chunks.find(Key(m_chunkFirst[0] + s32(i), m_chunkFirst[1] + s32(j)));
        if (it == m_chunks.end() || !it->second.model)
          continue;
        const Chunk& c = it->second;
        const float fade = c.fading ? 1 - 4 * c.fadeIn : 1;
        chunks->items.push_back({c.model, White(chunkAlpha * fade)});
      }
    m_markerAlpha = chunkAlpha;
    if (m_detail < 1) {
      m_markerAlpha = a * (1 - m_detail);
      batch({{m_satellite, White(m_markerAlpha)}});
      satelliteDrawn = true;
    }
  }
  m_markerDirection = !satelliteDrawn && GmMapPointIsKnown(m_direction);
  GmMapDrawBatch* frontier = batch({});
  for (HGrModel m : m_frontierModels)
    frontier->items.push_back({m, White(a)});
  const float g = m_detail * m_transparency * 255;
  batch({{m_pattern, Grey(g)}});
  const float overlayA =
      std::clamp(1 - (m_detail - 0.75f) / 0.2f, 0.0f, 1.0f) * m_transparency * 255;
  const HGrModel trail = m_trailOn ? m_trail : nullptr;
  if (m_worldMapStyle)
    batch({{m_overlayB, Grey(g)}, {m_overlayA, White(overlayA)}, {trail, Grey(g)},
           {m_edge, White(a)}});
  else
    batch({{trail, Grey(g)}, {m_edge, White(a)}});
  std::erase_if(m_batches, [](const GmMapDrawBatch& b) { return b.items.empty(); });
  return m_batches;
}

bool CMapView::PushRenderTransforms() const {
  const float width = m_renderRect.x1 - m_renderRect.x0;
  const float height = m_renderRect.y1 - m_renderRect.y0;
  if (!(width > 0) || !(height > 0))
    return false;
  GrTransformPush(GR_TRANSFORM_WORLD);
  GrTransformPush(GR_TRANSFORM_VIEW);
  GrTransformPush(GR_TRANSFORM_PROJECTION);
  GrTransformLoadIdentity(GR_TRANSFORM_WORLD);
  GrTransformLoadIdentity(GR_TRANSFORM_VIEW);
  GrTransformTranslate(GR_TRANSFORM_VIEW, {-m_renderRect.x0, m_renderRect.y1, 0});
  GrTransformLoadIdentity(GR_TRANSFORM_PROJECTION);
  GrTransformOrtho(GR_TRANSFORM_PROJECTION, {0, 0, width, height}, 1);
  return true;
}

void CMapView::PopRenderTransforms() const {
  GrTransformPop(GR_TRANSFORM_PROJECTION, 1);
  GrTransformPop(GR_TRANSFORM_VIEW, 1);
  GrTransformPop(GR_TRANSFORM_WORLD, 1);
}

void CMapView::Render() {
  UpdateTrail();
  PrepareRender();
  if (!PushRenderTransforms())
    return;
  // Every model is built in map pixels: world transform identity.
  std::vector<HGrModel> models;
  for (const GmMapDrawBatch& b : m_batches) {
    models.clear();
    for (const GmMapDrawItem& item : b.items) {
      GrModelSetColor(item.model, &item.colour);
      GrModelSetWorldTransform(item.model, 0);
      models.push_back(item.model);
    }
    GrModelSetTransforms(u32(models.size()), models.data());
    GrDeviceRenderModels(nullptr, u32(models.size()), models.data(), 0);
  }
  PopRenderTransforms();
}

u32 CMapView::QuestMarkerAlpha() const {
  const GmMapPoint& p = m_markerDirection ? m_direction : m_target;
  if (!GmMapPointIsKnown(p))
    return 0;
  float alpha = m_markerAlpha;
  if (m_detail == 1) {
    const float d = std::hypot(p.x - m_player.x, p.y - m_player.y);
    if (d < GMMAP_MARKER_FADE_PIXELS)
      alpha *= d / GMMAP_MARKER_FADE_PIXELS;
  }
  return u32(std::clamp(alpha, 0.0f, 255.0f));
}

void CMapView::RenderQuestMarker() {
  HGrModel quad = m_markerDirection ? m_markerDirectionQuad : m_markerTargetQuad;
  const GmMapPoint& p = m_markerDirection ? m_direction : m_target;
  const float angle = m_markerDirection ? m_directionAngle : m_targetAngle;
  if (!quad || !GmMapPointIsKnown(p))
    return;
  const u32 colour = QuestMarkerAlpha() << 24 | 0xFFFFFF;
  GrModelSetColor(quad, &colour);
  if (!PushRenderTransforms())
    return;
  GrTransformTranslate(GR_TRANSFORM_WORLD, {p.x, -p.y, 0});
  GrTransformScaleUniform(GR_TRANSFORM_WORLD, m_markerScale * MARKER_PIXELS);
  GrTransformRotate(GR_TRANSFORM_WORLD, angle, {0, 0, -1});
  GrModelSetWorldTransform(quad, 0);
  GrModelSetTransforms(1, &quad);
  GrDeviceRenderModels(nullptr, 1, &quad, 0);
  PopRenderTransforms();
}
