#include "game/ui/game/map/gmmapflags.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "base/rtl/file.h"
#include "base/rtl/handle.h"
#include "engine/frame/frameimagelist.h"
#include "engine/gr/grfvf.h"
#include "engine/gr/grrender.h"
#include "engine/gr/grtrans.h"
#include "game/char/charcli.h"
#include "game/ui/game/map/gmmapmarker.h"
#include "game/ui/game/map/gmmapmission.h"
#include "game/uimsg/uimsg.h"

namespace {

constexpr GR_FVF FLAG_FVF = GR_FVF_POSITION | GR_FVF_DIFFUSE | GR_FVF_TEXCOORDS(1);
constexpr u32 FLAG_IMAGE_FORMAT = 17, FLAG_IMAGE_OP = 7, FLAG_IMAGE_VALUE = 18;
constexpr u32 FLAG_IMAGE_COUNT = 8;
constexpr float NEAR_SQUARED = GMMAP_FLAG_NEAR_UNITS * GMMAP_FLAG_NEAR_UNITS;

HGrGeoset FlagGeoset(u32 n, bool nearMarker) {
  GmMapFlagVertex v[4];
  GmMapBuildFlagQuad(n, nearMarker, v);
  u16 indices[6] = {0, 1, 2, 2, 1, 3};
  return GrGeosetCreate(4, FLAG_FVF, v, 6, indices, 0);
}

}  // namespace

void GmMapBuildFlagQuad(u32 n, bool nearMarker, GmMapFlagVertex out[4]) {
  const float u0 = float(n) / 4, v0 = nearMarker ? 0.5f : 0.0f;
  out[0] = {-16, 16, 0, 0xFFFFFFFF, u0, v0};
  out[1] = {16, 16, 0, 0xFFFFFFFF, u0 + 0.25f, v0};
  out[2] = {-16, -16, 0, 0xFFFFFFFF, u0, v0 + 0.5f};
  out[3] = {16, -16, 0, 0xFFFFFFFF, u0 + 0.25f, v0 + 0.5f};
}

CMapHeroFlagLayer::CMapHeroFlagLayer(const GmMapCamera* camera) : m_camera(camera) {
  char16_t name[3];
  FileIdToName(GMMAP_FLAG_ART_FILE, name);
  m_images = FrameImageListCreate(GrPixelFormat(FLAG_IMAGE_FORMAT), FLAG_IMAGE_OP,
                                  FLAG_IMAGE_VALUE, {32, 32}, {128, 64}, name, FLAG_IMAGE_COUNT);
  for (u32 i = 0; i < GMMAP_FLAGS; ++i) {
    Flag& f = m_flags[i];
    f.x = std::numeric_limits<float>::infinity();
    f.y = 0;
    HGrMaterial material = nullptr;
    if (m_images) {
      float dims[2], pos[2];
      material = FrameImageListGetImage(m_images, i, dims, pos);
    }
    HGrGeoset geoset = FlagGeoset(i, false);
    if (material && geoset)
      f.model = GrModelCreate(1, &geoset, &material, nullptr, nullptr);
    if (geoset)
      HandleClose(geoset);
    if (material)
      HandleClose(material);
  }
  u32 party[4];
  CharCliGetPartyFlag(party);
  float px, py;
  std::memcpy(&px, &party[0], 4);
  std::memcpy(&py, &party[1], 4);
  Place(0, px, py);
  u32 it = 0;
  for (u32 i = 1; i < GMMAP_FLAGS; ++i) {
    const CharActiveHero* hero = CharCliHeroEnumActive(&it);
    if (!hero)
      break;
    Place(i, hero->flagX, hero->flagY);
  }
}

CMapHeroFlagLayer::~CMapHeroFlagLayer() {
  for (Flag& f : m_flags)
    if (f.model)
      HandleClose(f.model);
  if (m_images)
    HandleClose(m_images);
}

void CMapHeroFlagLayer::Place(u32 i, float x, float y) {
  Flag& f = m_flags[i];
  f.x = x;
  f.y = y;
  const bool placed = std::isfinite(x) && std::isfinite(y);
  if (f.model)
    GrModelSetEnabled(f.model, placed ? 1 : 0);
  if (!placed)
    return;
  bool nearMarker = false;
  u32 index = 0;
  MapMarker m;
  while (!nearMarker && CharCliMarkerEnum(&index, &m)) {
    const bool visible = (m.flags & CHAR_MARKER_SHOWN) || GmMapIsRestricted() ||
                         GmMapIsPointExplored(GmMapCameraWorldToMap(*m_camera, m.x, m.y));
    const float dx = m.x - x, dy = m.y - y;
    nearMarker = visible && dx * dx + dy * dy < NEAR_SQUARED;
  }
  f.nearMarker = nearMarker;
  if (f.model) {
    HGrGeoset geoset = FlagGeoset(i, nearMarker);
    if (geoset) {
      GrModelSetSubmodelGeoset(f.model, 0, geoset);
      HandleClose(geoset);
    }
  }
}

void CMapHeroFlagLayer::OnUiMessage(u32 id, const void* payload) {
  if (!payload)
    return;
  if (id == UI_MSG_PARTY_FLAG_SET) {
    const auto* p = static_cast<const UiMsgPoint*>(payload);
    Place(0, p->x, p->y);
  } else if (id == UI_MSG_HERO_FLAG_SET) {
    const auto* m = static_cast<const UiMsgHeroFlag*>(payload);
    u32 it = 0;
    for (u32 position = 1; position < GMMAP_FLAGS; ++position) {
      const CharActiveHero* hero = CharCliHeroEnumActive(&it);
      if (!hero)
        return;
      if (hero->agent == m->agent) {
        Place(position, m->point.x, m->point.y);
        return;
      }
    }
  }
}

void CMapHeroFlagLayer::OnZoomChanged() {
  for (u32 i = 0; i < GMMAP_FLAGS; ++i)
    if (std::isfinite(m_flags[i].x))
      Place(i, m_flags[i].x, m_flags[i].y);
}

void CMapHeroFlagLayer::Render() {
  for (const Flag& f : m_flags) {
    if (!f.model || !std::isfinite(f.x))
      continue;
    const GmMapPoint p = GmMapCameraWorldToMap(*m_camera, f.x, f.y);
    GrTransformPush(GR_TRANSFORM_WORLD);
    GrTransformLoadIdentity(GR_TRANSFORM_WORLD);
    GrTransformScaleTranslate(GR_TRANSFORM_WORLD,
                              {1 / m_camera->zoom, 1 / m_camera->zoom, 1}, {p.x, -p.y, 0});
    GrModelSetWorldTransform(f.model, 0);
    GrTransformPop(GR_TRANSFORM_WORLD, 1);
    GmMapRenderThroughCamera(*m_camera, 1, &f.model);
  }
}
