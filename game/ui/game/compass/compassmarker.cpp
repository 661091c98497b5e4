#include "game/ui/game/compass/compassmarker.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "base/rtl/file.h"
#include "base/rtl/log.h"
#include "engine/frame/framecontent.h"
#include "engine/gr/grfvf.h"
#include "engine/gr/grmaterial.h"
#include "engine/gr/grtexmod.h"
#include "engine/gr/grtrans.h"
#include "engine/map/map.h"
#include "engine/map/mapint.h"
#include "game/const/const.h"
#include "game/const/schema/consttables.h"
#include "game/mission/missioncli.h"
#include "game/ui/game/map/gmmaphelp.h"
#include "game/ui/game/map/gmmapreveal.h"

namespace {

constexpr GR_FVF MARKER_FVF = GR_FVF_POSITION | GR_FVF_DIFFUSE | GR_FVF_TEXCOORDS(1);
constexpr u32 MARKER_CONTENT_MARKERS = 9;
constexpr u32 MARKER_ICON_TEXTURE_FLAGS = 112;
constexpr u32 MARKER_PAGE_OP = 7, MARKER_PAGE_FLAGS = 66;
constexpr float MARKER_BLOCK_UNITS = 96.0f;
constexpr float MARKER_NEAR_REACH = 0.0021972656f;
constexpr float MARKER_INNER = 0.328125f, MARKER_FADE_BAND = 0.078125f, MARKER_CENTRE_FADE = 0.1015625f;

}  // namespace

u32 CompassMarkerAlpha(float g, bool hovered) {
  if (hovered)
    return 255;
  if (g > COMPASS_RADIUS)
    return 191;
  if (g > MARKER_INNER)
    return u32(std::floor(158.1f + 33.15f * (g - MARKER_INNER) / MARKER_FADE_BAND));
  if (g < MARKER_CENTRE_FADE)
    return u32(std::floor(158.1f * g / MARKER_CENTRE_FADE));
  return 158;
}

void CompassMarkerGetBlockRect(const float mapRect[4], s32 out[4]) {
  out[0] = out[1] = out[2] = out[3] = 0;
  if (GmMapIsRestricted()) {
    out[2] = s32(std::floor((mapRect[2] - mapRect[0]) / MARKER_BLOCK_UNITS));
    out[3] = s32(std::floor((mapRect[3] - mapRect[1]) / MARKER_BLOCK_UNITS));
    return;
  }
  const u32 mission = MissionCliGetMissionId();
  const ConstMissionData* data = mission < MISSIONS ? ConstMissionClientData(mission) : nullptr;
  if (!data)
    return;
  const s32* known = MissionCliGetMap() == MISSION_MAP_OUTPOST ? data->outpostRect : data->gameRect;
  std::memcpy(out, known, 4 * sizeof(s32));
}

bool CompassMarkerIsVisible(const MapMarker& marker, const s32 blockRect[4],
                            const float mapRect[4]) {
  if (!(marker.flags & 0x2))
    return false;
  if ((marker.flags & CHAR_MARKER_SHOWN) || GmMapIsRestricted())
    return true;
  const GmMapExploreGrid grid = GmMapGetExploreGrid();
  if (grid.across == 0)
    return true;
  float bx = float(blockRect[0]), by = float(blockRect[1]);
  if (blockRect[0] < blockRect[2] && blockRect[1] < blockRect[3]) {
    bx += (marker.x - mapRect[0]) / MARKER_BLOCK_UNITS;
    by += (mapRect[3] - marker.y) / MARKER_BLOCK_UNITS;
  }
  if (!std::isfinite(bx) || !std::isfinite(by))
    return false;
  const float cx = std::floor(bx / float(GMMAP_BLOCK_PIXELS));
  const float cy = std::floor(by / float(GMMAP_BLOCK_PIXELS));
  // A block outside the grid is not explored (GmMapIsExplored checks it).
  if (cx < 0 || cy < 0 || cx >= float(grid.across) || cy >= float(grid.down))
    return false;
  return GmMapIsExplored(grid, s32(cx), s32(cy));
}

CCompassMarkers::CCompassMarkers(const float rect[4]) {
  std::memcpy(m_rect, rect, sizeof(m_rect));
  if (MapGetContext())
    MapGetRect(m_mapRect);
  CompassMarkerGetBlockRect(m_mapRect, m_blockRect);
  u32 index = 0;
  MapMarker marker;
  while (CharCliMarkerEnum(&index, &marker))
    Add(marker);
}

CCompassMarkers::~CCompassMarkers() {
  for (HGrTexture& icon : m_icons)
    CompassClose(&icon);
  for (Page& page : m_pages) {
    CompassClose(&page.model);
    CompassClose(&page.dynaset);
    CompassClose(&page.texture);
  }
}

void CCompassMarkers::SetRect(const float rect[4]) {
  std::memcpy(m_rect, rect, sizeof(m_rect));
}

void CCompassMarkers::AddModels(u32 frame) {
  for (const Page& page : m_pages)
    if (page.model)
      FrameAddModels(frame, 1, &page.model, MARKER_CONTENT_MARKERS);
}

void CCompassMarkers::AddPage() {
  Page page;
  page.texture = GrTextureCreateBlank(GR_FORMAT_ARGB_8888,
                                      {COMPASS_MARKER_PAGE_PIXELS, COMPASS_MARKER_PAGE_PIXELS}, 0,
                                      MARKER_ICON_TEXTURE_FLAGS);
  page.dynaset = GrDynasetCreate(MARKER_FVF, 0);
  if (page.texture && page.dynaset) {
    const u32 op = MARKER_PAGE_OP;
    HGrMaterial material =
        GrMaterialCreate(1, &page.texture, &op, nullptr, nullptr, nullptr, MARKER_PAGE_FLAGS, 0);
    if (material) {
      HHandle geometry = page.dynaset;
      page.model = GrModelCreate(1, &geometry, &material, nullptr, nullptr);
      HandleClose(material);
      if (page.model)
        GrModelSetLayer(page.model, COMPASS_MODEL_LAYER);
      CompassIdentityTransform(page.model);
    }
  }
  m_pages.push_back(std::move(page));
}

void CCompassMarkers::CopyIcon(const MapMarker& marker, u32 cell) {
  Page& page = m_pages[cell / COMPASS_MARKER_PAGE_CELLS];
  if (!page.texture || !marker.imageFile)
    return;
  char16_t name[3];
  FileIdToName(marker.imageFile, name);
  HGrTexture icon = GrTextureCreateFromFile(name, MARKER_ICON_TEXTURE_FLAGS);
  if (!icon) {
    LogPrintfAnsi(2, "Compass: marker %u image %u could not be read", marker.id,
                  marker.imageFile);
    return;
  }
  if (marker.teamColor)
    if (const float* c = ConstColorGetTeamColorName(marker.teamColor))
      GrTextureAdjustColor(icon, c[0], c[1], c[2], c[3], c[4]);
  const u32 c = cell % COMPASS_MARKER_PAGE_CELLS;
  GrTextureCopy(page.texture,
                {(c & 3) * COMPASS_MARKER_CELL_PIXELS, ((c >> 2) & 3) * COMPASS_MARKER_CELL_PIXELS},
                icon, 0);
  // The copy waits for the icon's file: the icon is kept until the layer
  // goes, so its last reference never drops while the file is read.
  m_icons.push_back(icon);
}

void CCompassMarkers::Add(const MapMarker& marker) {
  // The character client hands out ids below CHAR_MARKERS only.
  if (marker.id >= CHAR_MARKERS) {
    LogPrintfAnsi(2, "Compass: marker %u beyond the table, ignored", marker.id);
    return;
  }
  if (m_entries.size() <= marker.id) {
    m_entries.resize(marker.id + 1);
    m_alphas.resize(marker.id + 1);
  }
  CompassMarkerEntry& entry = m_entries[marker.id];
  if (!entry.used) {
    entry.used = true;
    entry.x = entry.y = std::numeric_limits<float>::infinity();
  }
  entry.visible = CompassMarkerIsVisible(marker, m_blockRect, m_mapRect);
  if (!entry.visible && !(marker.flags & 0x2))
    return;
  if (entry.cell == COMPASS_NO_CELL) {
    entry.cell = m_nextCell++;
    if (entry.cell / COMPASS_MARKER_PAGE_CELLS >= m_pages.size())
      AddPage();
  }
  CopyIcon(marker, entry.cell);
}

void CCompassMarkers::Changed(u32 id) {
  MapMarker marker;
  if (!CharCliMarkerGet(id, &marker)) {
    if (id < m_entries.size())
      m_entries[id].visible = false;
    return;
  }
  Add(marker);
}

void CCompassMarkers::Recheck() {
  for (u32 id = 0; id < m_entries.size(); ++id) {
    MapMarker marker;
    if (m_entries[id].used && CharCliMarkerGet(id, &marker))
      m_entries[id].visible = CompassMarkerIsVisible(marker, m_blockRect, m_mapRect);
  }
}

void CCompassMarkers::Update(const float centre[2], const float rotation[2]) {
  const float size = std::fmin(m_rect[2] - m_rect[0], m_rect[3] - m_rect[1]);
  const float half = size * 16 / 256;
  for (Page& page : m_pages)
    page.vertices.clear();
  for (u32 id = 0; id < m_entries.size(); ++id) {
    CompassMarkerEntry& entry = m_entries[id];
    m_alphas[id] = 0;
    MapMarker marker;
    if (!entry.used || !entry.visible || entry.cell == COMPASS_NO_CELL ||
        !CharCliMarkerGet(id, &marker))
      continue;
    float e = (marker.x - centre[0]) * COMPASS_RADIUS / COMPASS_WORLD_RADIUS;
    float f = (marker.y - centre[1]) * COMPASS_RADIUS / COMPASS_WORLD_RADIUS;
    const float g = std::sqrt(e * e + f * f);
    if (!std::isfinite(g))
      continue;
    if (g > COMPASS_RADIUS) {
      e *= COMPASS_RADIUS / g;
      f *= COMPASS_RADIUS / g;
    }
    const u32 alpha = CompassMarkerAlpha(g, m_hovered == id + 1);
    m_alphas[id] = alpha;
    const u32 colour = alpha << 24 | 0xFFFFFF;
    entry.x = (e * rotation[1] - f * rotation[0] + 0.5f) * size;
    entry.y = (e * rotation[0] + f * rotation[1] + 0.5f) * size + m_rect[1];
    const u32 c = entry.cell % COMPASS_MARKER_PAGE_CELLS;
    const float uL = float(c & 3) * 0.25f, vT = float((c >> 2) & 3) * 0.25f;
    const float uR = uL + 0.25f, vB = vT + 0.25f;
    const float x = entry.x, y = entry.y;
    std::vector<CompassVertex>& v = m_pages[entry.cell / COMPASS_MARKER_PAGE_CELLS].vertices;
    v.push_back({x - half, y + half, 0, colour, uL, vT});
    v.push_back({x + half, y + half, 0, colour, uR, vT});
    v.push_back({x - half, y - half, 0, colour, uL, vB});
    v.push_back({x + half, y - half, 0, colour, uR, vB});
  }
  for (Page& page : m_pages) {
    if (!page.dynaset)
      continue;
    const u32 n = u32(page.vertices.size());
    std::vector<u16> indices;
    for (u32 b = 0; b < n; b += 4)
      for (u32 d : {0u, 1u, 2u, 2u, 1u, 3u})
        indices.push_back(u16(b + d));
    CompassDynasetFill(page.dynaset, page.vertices.data(), n, sizeof(CompassVertex), indices.data(),
                       u32(indices.size()), {0, 0, 0}, {256, 256, 256});
  }
}

u32 CCompassMarkers::HitTest(const float point[2], float out[2]) const {
  const float h = m_rect[3] - m_rect[1];
  if (!(h > 0))
    return 0;
  float best = COMPASS_MARKER_PICK * COMPASS_MARKER_PICK;
  u32 pick = 0;
  for (u32 id = 0; id < m_entries.size(); ++id) {
    const CompassMarkerEntry& entry = m_entries[id];
    MapMarker marker;
    if (!entry.used || !entry.visible || !std::isfinite(entry.x) || !CharCliMarkerGet(id, &marker))
      continue;
    const float dx = entry.x - point[0], dy = entry.y - point[1];
    const float d = (dx * dx + dy * dy) / (h * h);
    if (d < best) {
      best = d;
      pick = id + 1;
      if (out) {
        out[0] = entry.x;
        out[1] = entry.y;
      }
    }
  }
  return pick;
}

u32 CCompassMarkers::NearWorld(float x, float y) const {
  float best = MARKER_NEAR_REACH;
  u32 pick = 0;
  for (u32 id = 0; id < m_entries.size(); ++id) {
    MapMarker marker;
    if (!m_entries[id].used || !m_entries[id].visible || !CharCliMarkerGet(id, &marker))
      continue;
    const float e = (x - marker.x) * COMPASS_RADIUS / COMPASS_WORLD_RADIUS;
    const float f = (y - marker.y) * COMPASS_RADIUS / COMPASS_WORLD_RADIUS;
    const float d = e * e + f * f;
    if (d <= best) {
      best = d;
      pick = id + 1;
    }
  }
  return pick;
}
