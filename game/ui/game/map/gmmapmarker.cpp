#include "game/ui/game/map/gmmapmarker.h"

#include <cmath>

#include "base/rtl/file.h"
#include "base/rtl/handle.h"
#include "base/rtl/log.h"
#include "engine/gr/grbuild.h"
#include "engine/gr/grdevice.h"
#include "engine/gr/grfvf.h"
#include "engine/gr/grgeoset.h"
#include "engine/gr/grrender.h"
#include "engine/gr/grtexmod.h"
#include "engine/gr/grtrans.h"
#include "game/agentview/av.h"
#include "game/char/charcli.h"
#include "game/const/const.h"
#include "game/mission/missioncli.h"
#include "game/ui/game/map/gmmapreveal.h"
#include "game/ui/uitip.h"
#include "game/uimsg/uimsg.h"

namespace {

constexpr u32 MARKER_MODEL_LAYER = 6;
constexpr u32 MARKER_TEXTURE_FLAGS = 112;
constexpr u32 PAGE_OP = 7, PAGE_FLAGS = 66;
constexpr u32 HIGHLIGHT_OP = 4, HIGHLIGHT_TEXTURE_FLAGS = 32;
// The tooltip hangs from its upper left corner at the frame's upper left
// corner plus the offset.
constexpr u32 TIP_OWNER_POINT = 10, TIP_ALIGN = 10;
constexpr float TIP_POINTER_OFFSET = 32;
constexpr GR_FVF MARKER_FVF = GR_FVF_POSITION | GR_FVF_DIFFUSE | GR_FVF_TEXCOORDS(1);
static_assert(MARKER_FVF == 0x109);

void CloseMarkerHandle(HHandle* handle) {
  if (*handle)
    HandleClose(*handle);
  *handle = nullptr;
}

HGrTexture MarkerFileTexture(u32 fileId, u32 flags) {
  char16_t name[3];
  FileIdToName(fileId, name);
  return GrTextureCreateFromFile(name, flags);
}

bool MarkerVisible(const MapMarker& marker, const GmMapCamera& camera) {
  return (marker.flags & CHAR_MARKER_SHOWN) || GmMapIsRestricted() ||
         GmMapIsPointExplored(GmMapCameraWorldToMap(camera, marker.x, marker.y));
}

}  // namespace

GmMapPoint GmMapScreenToMap(const GmMapCamera& camera, float px, float py) {
  const bool whole = camera.frameWidth > 0 && camera.frameHeight > 0;
  const float w = whole ? camera.frameWidth : camera.width;
  const float h = whole ? camera.frameHeight : camera.height;
  const GmMapPoint& c = whole ? camera.frameCentre : camera.centre;
  return {px * (w / camera.zoom * 0.5f) + c.x, -py * (h / camera.zoom * 0.5f) + c.y};
}

void GmMapTooltipOffset(const GmMapCamera& camera, const GmMapMouse& mouse, float out[2]) {
  const bool whole = camera.frameWidth > 0 && camera.frameHeight > 0;
  const float w = whole ? camera.frameWidth : camera.width;
  const float h = whole ? camera.frameHeight : camera.height;
  out[0] = (mouse.x + 1) * 0.5f * w + TIP_POINTER_OFFSET;
  out[1] = (mouse.y - 1) * 0.5f * h - TIP_POINTER_OFFSET;
}

void GmMapSetTooltip(const GmMapCamera& camera, const GmMapMouse& mouse, const char16_t* coded) {
  if (!camera.frameId || !FrameIsValid(camera.frameId))
    return;
  if (!coded) {
    FrameClearTooltip(camera.frameId);
    return;
  }
  u32 length = 0;
  while (coded[length])
    ++length;
  FrameSetTooltip(camera.frameId, 0, &UiTipTextProc, const_cast<char16_t*>(coded),
                  (length + 1) * u32(sizeof(char16_t)));
  float offset[2];
  GmMapTooltipOffset(camera, mouse, offset);
  FrameSetTooltipRect(camera.frameId, TIP_OWNER_POINT, TIP_ALIGN, offset);
}

GmMapPoint GmMapCameraWorldToMap(const GmMapCamera& camera, float worldX, float worldY) {
  return GmMapWorldToMapIn(camera.worldRect, camera.missionRect, worldX, worldY);
}

bool GmMapIsPointExplored(const GmMapPoint& point) {
  const GmMapExploreGrid grid = GmMapGetExploreGrid();
  if (grid.across == 0)
    return true;
  if (!std::isfinite(point.x) || !std::isfinite(point.y))
    return false;
  const float bx = std::floor(point.x / GMMAP_BLOCK_PIXELS);
  const float by = std::floor(point.y / GMMAP_BLOCK_PIXELS);
  if (bx < 0 || by < 0 || bx >= float(grid.across) || by >= float(grid.down))
    return false;
  return GmMapIsExplored(grid, s32(bx), s32(by));
}

CMapMarkerLayer::CMapMarkerLayer(const GmMapCamera* camera) : m_camera(camera) {
  HGrTexture texture = MarkerFileTexture(GMMAP_MARKER_HIGHLIGHT_FILE, HIGHLIGHT_TEXTURE_FLAGS);
  if (texture) {
    const u32 op = HIGHLIGHT_OP;
    HGrMaterial material = GrMaterialCreate(1, &texture, &op, nullptr, nullptr, nullptr, 0, 0);
    if (material) {
      const float rect[4] = {-0.5f, -0.5f, 0.5f, 0.5f};
      m_highlight = GrBuildQuadModel(rect, 0, 0, material);
      if (m_highlight)
        GrModelSetLayer(m_highlight, MARKER_MODEL_LAYER);
      HandleClose(material);
    }
    HandleClose(texture);
  }
  u32 index = 0;
  MapMarker marker;
  while (CharCliMarkerEnum(&index, &marker)) {
    UpdateMarker(marker.id);  // the enumeration moves the index on
  }
}

CMapMarkerLayer::~CMapMarkerLayer() {
  CloseMarkerHandle(&m_model);
  CloseMarkerHandle(&m_highlight);
  for (Page& page : m_pages) {
    CloseMarkerHandle(&page.geoset);
    CloseMarkerHandle(&page.material);
    CloseMarkerHandle(&page.texture);
  }
}

void CMapMarkerLayer::ReleasePageGeoset(u32 page) {
  if (page < m_pages.size())
    CloseMarkerHandle(&m_pages[page].geoset);
}

void CMapMarkerLayer::UpdateMarker(u32 id) {
  // The character client hands out ids below CHAR_MARKERS only.
  if (id >= CHAR_MARKERS) {
    LogPrintfAnsi(2, "Map markers: marker %u beyond the table, ignored", id);
    return;
  }
  if (m_entries.size() <= id)
    m_entries.resize(id + 1);
  Entry& entry = m_entries[id];
  MapMarker marker;
  if (!CharCliMarkerGet(id, &marker)) {
    if (entry.used) {
      entry.visible = false;
      ReleasePageGeoset(entry.slot / GMMAP_MARKER_PAGE_IMAGES);
    }
    return;
  }
  const bool visible = MarkerVisible(marker, *m_camera);
  bool changed = false;
  if (!entry.used) {
    if (m_nextSlot % GMMAP_MARKER_PAGE_IMAGES == 0) {
      Page page;
      page.texture = GrTextureCreateBlank(
          GR_FORMAT_ARGB_8888, {GMMAP_MARKER_PAGE_PIXELS, GMMAP_MARKER_PAGE_PIXELS}, 0,
          MARKER_TEXTURE_FLAGS);
      if (page.texture) {
        // The page's flags are its layer's: the quads' colour fades a
        // marker out.
        const u32 op = PAGE_OP, layerFlags = PAGE_FLAGS;
        page.material =
            GrMaterialCreate(1, &page.texture, &op, &layerFlags, nullptr, nullptr, 0, 0);
      }
      m_pages.push_back(std::move(page));
      m_rebuildModel = true;
    }
    entry = {true, m_nextSlot++, visible};
    changed = true;
  } else if (entry.visible != visible) {
    entry.visible = visible;
    changed = true;
  }
  if (changed)
    ReleasePageGeoset(entry.slot / GMMAP_MARKER_PAGE_IMAGES);
  CopyImage(marker, entry.slot);
}

void CMapMarkerLayer::CopyImage(const MapMarker& marker, u32 slot) {
  Page& page = m_pages[slot / GMMAP_MARKER_PAGE_IMAGES];
  if (!page.texture)
    return;
  // The image id comes from the server: 0 names no file.
  if (!marker.imageFile) {
    LogPrintfAnsi(2, "Map markers: marker %u has no image", marker.id);
    return;
  }
  HGrTexture image = MarkerFileTexture(marker.imageFile, MARKER_TEXTURE_FLAGS);
  if (!image) {
    LogPrintfAnsi(2, "Map markers: marker %u image %u could not be read", marker.id,
                  marker.imageFile);
    return;
  }
  if (marker.teamColor) {
    const float* c = ConstColorGetTeamColorName(marker.teamColor);
    if (c)
      GrTextureAdjustColor(image, c[0], c[1], c[2], c[3], c[4]);
  }
  const u32 cell = slot % GMMAP_MARKER_PAGE_IMAGES;
  GrTextureCopy(page.texture,
                {(cell & 3) * GMMAP_MARKER_CELL_PIXELS, ((cell >> 2) & 3) * GMMAP_MARKER_CELL_PIXELS},
                image, 0);
  HandleClose(image);
}

s32 CMapMarkerLayer::Pick(const GmMapPoint& point) const {
  const float reach = GMMAP_MARKER_PICK_PIXELS / m_camera->zoom;
  float best = reach * reach;
  s32 pick = -1;
  for (u32 id = 0; id < m_entries.size(); ++id) {
    const Entry& entry = m_entries[id];
    MapMarker marker;
    if (!entry.used || !entry.visible || !CharCliMarkerGet(id, &marker))
      continue;
    const GmMapPoint p = GmMapCameraWorldToMap(*m_camera, marker.x, marker.y);
    const float dx = p.x - point.x, dy = p.y - point.y;
    const float d = dx * dx + dy * dy;
    if (d <= best) {
      best = d;
      pick = s32(id);
    }
  }
  return pick;
}

void CMapMarkerLayer::Update(float) {
  bool missing = false;
  for (const Page& page : m_pages)
    missing |= !page.geoset;
  if (missing) {
    for (Page& page : m_pages)
      page.vertices.clear();
    const float s = GMMAP_MARKER_CELL_PIXELS / (2 * m_camera->zoom);
    for (u32 id = 0; id < m_entries.size(); ++id) {
      const Entry& entry = m_entries[id];
      if (!entry.used)
        continue;
      Page& page = m_pages[entry.slot / GMMAP_MARKER_PAGE_IMAGES];
      if (page.vertices.size() + 4 > GMMAP_MARKER_PAGE_IMAGES * 4)
        continue;  // slots of a page are distinct: cannot happen
      MapMarker marker;
      GmMapPoint p{0, 0};
      if (CharCliMarkerGet(id, &marker))
        p = GmMapCameraWorldToMap(*m_camera, marker.x, marker.y);
      const u32 colour = entry.visible ? 0xFFFFFFFFu : 0x00FFFFFFu;
      const u32 cell = entry.slot % GMMAP_MARKER_PAGE_IMAGES;
      const float step = float(GMMAP_MARKER_CELL_PIXELS) / GMMAP_MARKER_PAGE_PIXELS;
      const float u0 = (cell & 3) * step, v0 = ((cell >> 2) & 3) * step;
      const float x = p.x, y = -p.y;
      page.vertices.push_back({x - s, y + s, 0, colour, u0, v0});
      page.vertices.push_back({x + s, y + s, 0, colour, u0 + step, v0});
      page.vertices.push_back({x - s, y - s, 0, colour, u0, v0 + step});
      page.vertices.push_back({x + s, y - s, 0, colour, u0 + step, v0 + step});
    }
    for (u32 i = u32(m_pages.size()); i-- > 0;) {
      Page& page = m_pages[i];
      if (page.geoset || page.vertices.empty())
        continue;
      std::vector<u16> indices;
      for (u32 k = 0; k < page.vertices.size(); k += 4)
        for (u32 d : {0u, 1u, 2u, 2u, 1u, 3u})
          indices.push_back(u16(k + d));
      std::vector<GmMapMarkerVertex> copy = page.vertices;
      page.geoset = GrGeosetCreate(u32(copy.size()), MARKER_FVF, copy.data(),
                                   u32(indices.size()), indices.data(), 0);
      if (m_model && !m_rebuildModel && page.geoset)
        GrModelSetSubmodelGeoset(m_model, i, page.geoset);
    }
  }
  if (m_rebuildModel) {
    CloseMarkerHandle(&m_model);
    std::vector<HHandle> geosets;
    std::vector<HGrMaterial> materials;
    bool complete = true;
    for (const Page& page : m_pages) {
      complete &= page.geoset && page.material;
      geosets.push_back(page.geoset);
      materials.push_back(page.material);
    }
    if (complete && !m_pages.empty()) {
      m_model = GrModelCreate(u32(geosets.size()), geosets.data(), materials.data(), nullptr,
                              nullptr);
      if (m_model)
        GrModelSetLayer(m_model, MARKER_MODEL_LAYER);
    }
    m_rebuildModel = false;
  }
}

bool CMapMarkerLayer::OnMouseDown(const GmMapMouse& mouse) {
  const s32 pick = Pick(GmMapScreenToMap(*m_camera, mouse.x, mouse.y));
  if (pick < 0)
    return false;
  if (MissionCliIsObserver())
    CharCliSendMsg65(u32(pick));
  return true;
}

void CMapMarkerLayer::OnMouseMove(const GmMapMouse& mouse) {
  const s32 pick = Pick(GmMapScreenToMap(*m_camera, mouse.x, mouse.y));
  if (pick == m_hovered)
    return;
  m_hovered = pick;
  MapMarker marker;
  const bool text = pick >= 0 && CharCliMarkerGet(u32(pick), &marker) && marker.tooltip &&
                    *marker.tooltip;
  GmMapSetTooltip(*m_camera, mouse, text ? marker.tooltip : nullptr);
}

void CMapMarkerLayer::OnUiMessage(u32 id, const void* payload) {
  if (id == UI_MSG_MAP_EXPLORED) {
    u32 index = 0;
    MapMarker marker;
    while (CharCliMarkerEnum(&index, &marker)) {
      UpdateMarker(marker.id);  // the enumeration moves the index on
    }
  } else if (id == UI_MSG_MAP_MARKER_CHANGED && payload) {
    UpdateMarker(static_cast<const UiMsgValue*>(payload)->value);
  }
}

void CMapMarkerLayer::OnZoomChanged() {
  for (u32 i = 0; i < m_pages.size(); ++i)
    ReleasePageGeoset(i);
}

void CMapMarkerLayer::Render() {
  const GmMapCamera& c = *m_camera;
  const float vw = c.width / c.zoom, vh = c.height / c.zoom;
  if (!(vw > 0) || !(vh > 0))
    return;
  GrTransformPush(GR_TRANSFORM_WORLD);
  GrTransformPush(GR_TRANSFORM_VIEW);
  GrTransformPush(GR_TRANSFORM_PROJECTION);
  GrTransformLoadIdentity(GR_TRANSFORM_VIEW);
  GrTransformTranslate(GR_TRANSFORM_VIEW, {-(c.centre.x - vw / 2), c.centre.y + vh / 2, 0});
  GrTransformLoadIdentity(GR_TRANSFORM_PROJECTION);
  GrTransformOrtho(GR_TRANSFORM_PROJECTION, {0, 0, vw, vh}, 1);
  HGrModel models[2];
  u32 count = 0;
  const u32 current = AvGetMarkerId();
  MapMarker marker;
  if (m_highlight && current && CharCliMarkerGet(current, &marker)) {
    const GmMapPoint p = GmMapCameraWorldToMap(c, marker.x, marker.y);
    GrTransformLoadIdentity(GR_TRANSFORM_WORLD);
    GrTransformScaleTranslate(GR_TRANSFORM_WORLD,
                              {GMMAP_MARKER_CELL_PIXELS / c.zoom, GMMAP_MARKER_CELL_PIXELS / c.zoom, 1},
                              {p.x, -p.y, 0});
    GrModelSetWorldTransform(m_highlight, 0);
    models[count++] = m_highlight;
  }
  if (m_model) {
    GrTransformLoadIdentity(GR_TRANSFORM_WORLD);
    GrModelSetWorldTransform(m_model, 0);
    models[count++] = m_model;
  }
  if (count) {
    GrModelSetTransforms(count, models);
    GrDeviceRenderModels(nullptr, count, models, 0);
  }
  GrTransformPop(GR_TRANSFORM_PROJECTION, 1);
  GrTransformPop(GR_TRANSFORM_VIEW, 1);
  GrTransformPop(GR_TRANSFORM_WORLD, 1);
}
