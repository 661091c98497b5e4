#include "game/ui/game/map/gmmapwindow.h"

#include <algorithm>
#include <cmath>

#include "base/rtl/file.h"
#include "base/rtl/handle.h"
#include "base/rtl/log.h"
#include "base/rtl/mathutil.h"
#include "engine/frame/frame.h"
#include "engine/frame/framecontent.h"
#include "engine/gr/grfvf.h"
#include "engine/gr/grgeoset.h"
#include "engine/gr/grmaterial.h"
#include "engine/gr/grmodel.h"
#include "engine/gr/grtexture.h"
#include "engine/gr/grtrans.h"
#include "game/agent/agent.h"
#include "game/agentview/av.h"
#include "game/agentview/avapi.h"
#include "game/char/charcli.h"
#include "game/const/const.h"
#include "game/mission/missioncli.h"
#include "game/party/cli/partycli.h"
#include "game/ui/game/camera/gmcamera.h"
#include "game/ui/game/map/gmmapagent.h"
#include "game/ui/game/map/gmmapflags.h"
#include "game/ui/game/map/gmmapmarker.h"
#include "game/ui/game/map/gmmapmission.h"
#include "game/ui/game/map/gmmapview.h"
#include "game/uimsg/uimsg.h"

namespace {

constexpr float EXPLORE_REVEAL_PIXELS = 5000 / GMMAP_WORLD_UNITS_PER_PIXEL;
constexpr u32 ARROW_TEXTURE_FLAGS = 16;
constexpr u32 ARROW_OP = 7, ARROW_FLAGS = 402;
constexpr GR_FVF ARROW_FVF = GR_FVF_POSITION | GR_FVF_TEXCOORDS(1);
static_assert(ARROW_FVF == 0x101);

// The player arrow: a quad whose tip points along local y.
HGrModel CreateArrow(bool observer) {
  const u32 file = observer ? GMMAP_OBSERVER_ARROW_FILE : GMMAP_ARROW_FILE;
  char16_t name[3];
  FileIdToName(file, name);
  HGrTexture texture = GrTextureCreateFromFile(name, ARROW_TEXTURE_FLAGS);
  if (!texture) {
    LogPrintfAnsi(2, "Map window: arrow art %u cannot be read", file);
    return nullptr;
  }
  const u32 op = ARROW_OP, layerFlags = ARROW_FLAGS;
  HGrMaterial material = GrMaterialCreate(1, &texture, &op, &layerFlags, nullptr, nullptr, 0, 0);
  HandleClose(texture);
  if (!material)
    return nullptr;
  struct Vertex {
    float x, y, z, u, v;
  };
  constexpr float lo = 1.0f / 64, hi = 63.0f / 64;
  Vertex v[4] = {{-16, 20.5f, 0, lo, lo},
                       {16, 20.5f, 0, hi, lo},
                       {-16, -11.5f, 0, lo, hi},
                       {16, -11.5f, 0, hi, hi}};
  u16 indices[6] = {0, 1, 2, 2, 1, 3};
  HGrGeoset geoset = GrGeosetCreate(4, ARROW_FVF, v, 6, indices, 0);
  HGrModel model = nullptr;
  if (geoset) {
    model = GrModelCreate(1, &geoset, &material, nullptr, nullptr);
    HandleClose(geoset);
  }
  HandleClose(material);
  return model;
}

bool Overlap(const GmMapRect& a, const GmMapRect& b) {
  return a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1;
}

// The explored world map under the window: a host for the map view.
class CMapViewLayer : public IMapLayer {
 public:
  CMapViewLayer(const CMapCamera* camera, u32 world) : m_camera(camera), m_view(world, 0) {}
  CMapView& View() { return m_view; }

  void SetActiveQuestMarker() {
    u32 quest = 0, mission = MISSIONS;
    AgentPoint point{};
    if (!CharCliChallengeGetActive(&quest, &point, &mission))
      return;
    SetQuestMarker(quest, point.x, point.y);
  }
  void Update(float seconds) override {
    const GmMapCamera& c = m_camera->View();
    const float vw = c.width / c.zoom, vh = c.height / c.zoom;
    const GmMapRect visible{c.centre.x - vw / 2, c.centre.y - vh / 2, c.centre.x + vw / 2,
                            c.centre.y + vh / 2};
    m_view.SetChunkRect(visible);
    m_view.SetRenderRect(visible);
    m_view.SetPlayerPos(m_player);
    m_view.Update(seconds);
  }
  void OnUiMessage(u32 id, const void* payload) override {
    switch (id) {
      case UI_MSG_MAP_EXPLORED:
        m_view.RevealRect({m_player.x - EXPLORE_REVEAL_PIXELS, m_player.y - EXPLORE_REVEAL_PIXELS,
                           m_player.x + EXPLORE_REVEAL_PIXELS, m_player.y + EXPLORE_REVEAL_PIXELS});
        break;
      case UI_MSG_GUILD_HALL_LIST:
        m_view.RebuildFrontier();
        break;
      case UI_MSG_QUEST_ADDED:
      case UI_MSG_QUEST_ACTIVE_SET:
      case UI_MSG_QUEST_MARKER_UPDATED:
      case UI_MSG_QUEST_MARKER_SET: {
        if (!payload)
          break;
        const QuestMarkerMsg& m = *static_cast<const QuestMarkerMsg*>(payload);
        u32 active = 0, mission = MISSIONS;
        AgentPoint point{};
        if (!CharCliChallengeGetActive(&active, &point, &mission) || m.quest == active)
          SetQuestMarker(m.quest, m.x, m.y);
        break;
      }
      case UI_MSG_QUEST_REMOVED:
        if (payload && s32(static_cast<const UiMsgValue*>(payload)->value) == m_quest)
          Clear();
        break;
      case UI_MSG_QUEST_ACTIVE_CLEARED:
        Clear();
        break;
      default:
        break;
    }
  }
  void Render() override { m_view.Render(); }
  void RenderOverlay() override { m_view.RenderQuestMarker(); }
  void SetPlayer(const GmMapPoint& p) { m_player = p; }

 private:
  void SetQuestMarker(u32 quest, float x, float y) {
    GmMapPoint target = GmMapPointUnknown();
    if (std::isfinite(x) && std::isfinite(y))
      target = GmMapCameraWorldToMap(m_camera->View(), x, y);
    m_quest = s32(quest);
    m_view.SetQuestMarker(m_quest, GmMapPointUnknown(), target);
  }
  void Clear() {
    m_quest = -1;
    m_view.ClearQuestMarker();
  }

  const CMapCamera* m_camera;
  CMapView m_view;
  GmMapPoint m_player{0, 0};
  s32 m_quest = -1;
};

}  // namespace

bool GmMapRectHasArea(const GmMapRect& r) {
  return r.x0 < r.x1 && r.y0 < r.y1;
}

GmMapArrowPose GmMapPlaceArrow(const GmMapCamera& camera, const GmMapPoint& p,
                               const float direction[2]) {
  float dx = direction[0], dy = direction[1];
  const float squared = dx * dx + dy * dy;
  if (!(squared > 0) || !std::isfinite(squared)) {
    dx = 0;
    dy = 1;
  } else {
    float r = squared;
    MathFastRsqrt(&r);
    dx *= r;
    dy *= r;
  }
  GmMapArrowPose pose;
  pose.point = p;
  pose.axisX[0] = dy;
  pose.axisX[1] = -dx;
  pose.axisY[0] = dx;
  pose.axisY[1] = dy;
  pose.scale = 1 / camera.zoom;
  return pose;
}

GmMapCallout GmMapBuildCallout(const float contentRect[4], const float anchor[2]) {
  const float x0 = contentRect[0] + 5, y0 = contentRect[1] + 4;
  const float x1 = contentRect[2] - 4, y1 = contentRect[3] + 3;
  const float ax = anchor[0], ay = anchor[1];
  // The nearer edge on each axis, and the other one.
  const bool left = ax < (x0 + x1) / 2, below = ay < (y0 + y1) / 2;
  const float xn = left ? x0 : x1, xo = left ? x1 : x0;
  const float yn = below ? y0 : y1, yo = below ? y1 : y0;
  GmMapCallout c{};
  const float v[4][2] = {{ax, ay}, {xn, yn}, {xo, yn}, {xn, yo}};
  for (u32 i = 0; i < 4; ++i) {
    c.vertices[i][0] = v[i][0];
    c.vertices[i][1] = v[i][1];
    c.vertices[i][2] = 0;
  }
  if (ay < y0 || ay > y1) {
    const u16 t[3] = {0, 1, 2};
    std::copy(t, t + 3, c.indices + 3 * c.triangles++);
  }
  if (ax < x0 || ax > x1) {
    const u16 t[3] = {0, 1, 3};
    std::copy(t, t + 3, c.indices + 3 * c.triangles++);
  }
  return c;
}

CMapWindow::CMapWindow(bool fixed, const float worldRect[4], u32 frameId)
    : m_camera(fixed), m_frameId(frameId) {
  std::copy(worldRect, worldRect + 4, m_worldRect);
  m_camera.SetWorldRect(worldRect);
  m_camera.SetFrame(frameId);
  const u32 mission = MissionCliGetMissionId();
  const ConstMissionData* record = mission < MISSIONS ? ConstMissionGetData(mission) : nullptr;
  // The world comes from the mission's record (the archive): one the
  // tables do not have shows world 0.
  u32 world = record ? record->world : 0;
  if (world >= WORLDS) {
    LogPrintfAnsi(2, "Map window: mission %u names no world %u; world 0 shown", mission, world);
    world = 0;
  }
  m_restricted = GmMapIsRestricted();
  GmMapRect missionRect{0, 0, 0, 0};
  GmMapRect bounds{0, 0, 0, 0};
  if (m_restricted) {
    missionRect = {0, 0, std::floor((worldRect[2] - worldRect[0]) / GMMAP_WORLD_UNITS_PER_PIXEL),
                   std::floor((worldRect[3] - worldRect[1]) / GMMAP_WORLD_UNITS_PER_PIXEL)};
    bounds = missionRect;
  } else {
    if (record) {
      missionRect = GmMapGetMissionRect(mission);
      if (missionRect.x0 == 0 && missionRect.y0 == 0 && missionRect.x1 == 0 &&
          missionRect.y1 == 0)
        missionRect = {float(record->mapX), float(record->mapY), float(record->mapX),
                       float(record->mapY)};
    }
    const ConstWorldData* w = ConstWorldGetData(world);
    bounds = w ? GmMapRect{float(w->x0), float(w->y0), float(w->x1), float(w->y1)} : missionRect;
    if (!Overlap(missionRect, bounds))
      bounds = missionRect;
  }
  m_camera.SetMissionRect(missionRect);
  m_camera.SetBounds(bounds);
  m_lastPlayer = {(missionRect.x0 + missionRect.x1) / 2, (missionRect.y0 + missionRect.y1) / 2};
  m_follow.last = m_lastPlayer;
  if (m_restricted) {
    m_camera.SetZoom(GMMAP_RESTRICTED_ZOOM);
    m_layers.push_back(std::make_unique<CMapMissionLayer>(&m_camera));
  } else {
    auto layer = std::make_unique<CMapViewLayer>(&m_camera, world);
    CMapView& view = layer->View();
    view.SetMissionRect(missionRect);
    view.SetBounds(bounds);
    view.SetPathTrail(GmMapShowsPathTrail(MissionCliGetMap(), record ? record->flags : 0));
    view.SetDetail(1);
    view.SetTransparency(1);
    layer->SetActiveQuestMarker();
    m_layers.push_back(std::move(layer));
  }
  // The party's own: henchmen of a party this player leads, or heroes.
  const bool henchmen = PartyCliIsLeader() && PartyCliGetHenchmanCount(PartyCliGetOwnPartyId());
  if (MissionCliGetMap() != MISSION_MAP_OUTPOST && (henchmen || CharCliHeroGetActiveCount()))
    m_layers.push_back(std::make_unique<CMapHeroFlagLayer>(&m_camera.View()));
  m_layers.push_back(std::make_unique<CMapMarkerLayer>(&m_camera.View()));
  if (MissionCliIsObserver())
    m_layers.push_back(
        std::make_unique<CMapAgentLayer>(&m_camera, [this] { return PlayerPosition(); }));
  m_arrow = CreateArrow(MissionCliIsObserver());
  const GmMapPoint player = PlayerPosition();
  PlaceArrow(player);
  m_camera.SetCentre(player, true);
}

CMapWindow::~CMapWindow() {
  m_layers.clear();
  if (m_arrow)
    HandleClose(m_arrow);
}

void CMapWindow::SetAnchor(const float point[2]) {
  m_anchor[0] = point[0];
  m_anchor[1] = point[1];
}

void CMapWindow::PlaceArrow(const GmMapPoint& player) {
  float eye[3] = {0, 0, 0}, look[3] = {0, 0, 0}, fov = 0;
  GmCamGetView(eye, look, &fov);
  float direction[3] = {0, 1, 0};
  GmCamGetViewDirection(direction, false);
  const GmMapPoint p =
      MissionCliIsObserver() ? GmMapCameraWorldToMap(m_camera.View(), eye[0], eye[1]) : player;
  m_arrowPose = GmMapPlaceArrow(m_camera.View(), p, direction);
  if (!m_arrow)
    return;
  const GmMapArrowPose& a = m_arrowPose;
  GrTransformPush(GR_TRANSFORM_WORLD);
  GrTransformLoadIdentity(GR_TRANSFORM_WORLD);
  GrTransformTranslate(GR_TRANSFORM_WORLD, {a.point.x, -a.point.y, 0});
  GrTransformMultiplyAxes(GR_TRANSFORM_WORLD, {a.axisX[0], a.axisX[1], 0, 0},
                          {a.axisY[0], a.axisY[1], 0, 0}, {0, 0, 1, 0});
  GrTransformScaleUniform(GR_TRANSFORM_WORLD, a.scale);
  GrModelSetWorldTransform(m_arrow, 0);
  GrTransformPop(GR_TRANSFORM_WORLD, 1);
  const float opacity = m_frameId && FrameIsValid(m_frameId) ? FrameGetOpacity(m_frameId) : 1;
  const u32 alpha = u32(std::clamp(opacity * m_arrowOpacity, 0.0f, 1.0f) * 255);
  const u32 colour = (alpha << 24) | 0xFFFFFF;
  GrModelSetColor(m_arrow, &colour);
}

void CMapWindow::Layout(float width, float height) {
  m_camera.SetSize(width, height);
  m_camera.SetCentre(m_camera.GetTarget(), true);
}

GmMapPoint CMapWindow::PlayerPosition() {
  const u32 agent = AvGetControlledAgent();
  if (agent && AvValidate(agent)) {
    Coord3f p;
    AvGetPosition(&p, agent);
    m_lastPlayer = GmMapCameraWorldToMap(m_camera.View(), p.x, p.y);
    return m_lastPlayer;
  }
  MapMarker marker;
  const u32 current = AvGetMarkerId();
  if (current && CharCliMarkerGet(current, &marker))
    m_lastPlayer = GmMapCameraWorldToMap(m_camera.View(), marker.x, marker.y);
  return m_lastPlayer;
}

AgentPoint CMapWindow::ToWorld(const GmMapPoint& p) const {
  const GmMapRect& r = m_camera.View().missionRect;
  return {(p.x - r.x0) * GMMAP_WORLD_UNITS_PER_PIXEL + m_worldRect[0],
          m_worldRect[3] - (p.y - r.y0) * GMMAP_WORLD_UNITS_PER_PIXEL, 0, 0};
}

GmMapClick CMapWindow::MouseDown(const GmMapMouse& mouse) {
  const u32 both = GMMAP_MOD_CTRL | GMMAP_MOD_SHIFT;
  if (MissionCliIsPlayerFlag2() && (mouse.modifiers & both) == both) {
    CharCliMoveToPoint(ToWorld(GmMapScreenToMap(m_camera.View(), mouse.x, mouse.y)));
    return GmMapClick::Move;
  }
  for (size_t i = m_layers.size(); i-- > 0;)
    if (m_layers[i]->OnMouseDown(mouse))
      return GmMapClick::Layer;
  m_dragging = true;
  m_dragPoint = mouse;
  return GmMapClick::Drag;
}

void CMapWindow::MouseMove(const GmMapMouse& mouse, u32 buttons) {
  if (!m_dragging) {
    for (auto& layer : m_layers)
      layer->OnMouseMove(mouse);
    return;
  }
  if (buttons & GMMAP_BUTTON_LEFT) {
    const GmMapPoint from = GmMapScreenToMap(m_camera.View(), m_dragPoint.x, m_dragPoint.y);
    const GmMapPoint to = GmMapScreenToMap(m_camera.View(), mouse.x, mouse.y);
    const GmMapPoint c = m_camera.GetCentre();
    m_camera.SetCentre({c.x + from.x - to.x, c.y + from.y - to.y}, true);
  } else if (buttons & GMMAP_BUTTON_RIGHT) {
    m_camera.SetZoom(m_camera.GetZoom() + (mouse.y - m_dragPoint.y) * GMMAP_DRAG_ZOOM_RATE);
    ZoomChanged();
  }
  m_dragPoint = mouse;
}

void CMapWindow::Wheel(s32 delta) {
  m_camera.Wheel(delta);
  ZoomChanged();
}

void CMapWindow::ZoomChanged() {
  for (auto& layer : m_layers)
    layer->OnZoomChanged();
}

bool CMapWindow::DropPoint(float px, float py, AgentPoint* world) const {
  *world = ToWorld(GmMapScreenToMap(m_camera.View(), px, py));
  return world->x >= m_worldRect[0] && world->x <= m_worldRect[2] &&
         world->y >= m_worldRect[1] && world->y <= m_worldRect[3];
}

bool CMapWindow::DropQuery(float px, float py, u32 dataWord) const {
  AgentPoint world;
  return dataWord == 0 && DropPoint(px, py, &world);
}

void CMapWindow::PreRender(float seconds) {
  if (m_frameId && FrameIsValid(m_frameId)) {
    float rect[4], screen[2];
    FrameGetClientRect(rect, m_frameId);
    FrameGetScreenDims(screen);
    m_camera.AdjustVisible(rect, screen);
  }
  const GmMapPoint p = PlayerPosition();
  GmMapFollowStep(&m_camera, &m_follow, p, seconds, m_dragging, MissionCliIsObserver());
  for (auto& layer : m_layers) {
    if (!m_restricted && layer == m_layers.front())
      static_cast<CMapViewLayer*>(layer.get())->SetPlayer(p);
    layer->Update(seconds);
  }
  PlaceArrow(p);
}

void CMapWindow::UiMessage(u32 id, const void* payload) {
  for (auto& layer : m_layers)
    layer->OnUiMessage(id, payload);
}

void CMapWindow::Render() {
  for (auto& layer : m_layers)
    layer->Render();
  for (auto& layer : m_layers)
    layer->RenderOverlay();
  if (DrawsArrow())
    GmMapRenderThroughCamera(m_camera.View(), 1, &m_arrow);
}
