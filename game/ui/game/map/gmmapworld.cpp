#include "game/ui/game/map/gmmapworld.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "base/os/errdump/ederror.h"
#include "base/rtl/file.h"
#include "base/rtl/handle.h"
#include "base/rtl/log.h"
#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctltext.h"
#include "engine/frame/frame.h"
#include "engine/frame/framecontent.h"
#include "engine/frame/frametext.h"
#include "engine/gr/grdevice.h"
#include "engine/gr/grmaterial.h"
#include "engine/gr/grtexture.h"
#include "engine/gr/grtrans.h"
#include "engine/map/map.h"
#include "engine/map/mapint.h"
#include "engine/text/text.h"
#include "game/agentview/av.h"
#include "game/agentview/avapi.h"
#include "game/char/charcli.h"
#include "game/const/const.h"
#include "game/const/schema/consttables.h"
#include "game/guild/cli/guildcli.h"
#include "game/mission/missioncli.h"
#include "game/pref/pref.h"
#include "game/ui/controls/uictlskin.h"
#include "game/ui/game/camera/gmcamera.h"
#include "game/ui/game/map/gmmapinfo.h"
#include "game/ui/game/map/gmmaptag.h"
#include "game/ui/game/map/gmmapview.h"
#include "game/ui/game/map/gmmapwindow.h"
#include "game/ui/uiapi.h"
#include "game/uimsg/uimsg.h"

namespace {

u32 TravelFlagsOf(u32 mission) {
  bool locked = false;
  return GmMapGetTravelFlags(mission, &locked);
}

constexpr u32 MISSIONS_NONE = 877;
constexpr u32 TIMER_CLOSE = 0;
constexpr u32 TIMER_CLICK = 1;
constexpr u32 BUTTON_LEFT = 0, BUTTON_MIDDLE = 1;
constexpr u32 MASK_LEFT = 1, MASK_MIDDLE = 2;
constexpr u32 KEY_MOVE = 84;
constexpr u32 KEY_COMMAND_LOCAL_MAP = 182;
constexpr u32 MOD_CTRL = 0x2, MOD_SHIFT = 0x4;
constexpr u32 MSG_OBJECT = 0x7000;
constexpr u32 MAP_TYPE_GUILD_HALL = 4;
constexpr u32 WORLD_HALLS_ONLY = 3;
constexpr float TAG_FADE_SHORT = 0.08f;
constexpr float TAG_FADE_LONG = 0.16f;
constexpr float TAG_REACH_X = 200, TAG_REACH_Y = 100;
constexpr float BUTTON_MIN_WIDTH = 120;
constexpr u32 UI_MSG_FIRST = 0x10000000, UI_MSG_LAST = 0x1000ffff;
constexpr u32 PLAYER_TEX_OP = 7;
// The player's image: material flags 1225 without 0x8, which would turn
// the image's colour writes off (it would draw nothing).
constexpr u32 PLAYER_MATERIAL_FLAGS = 1225 & ~0x8u;

float Infinite() { return std::numeric_limits<float>::infinity(); }

bool RecordHasPoint(const ConstMissionData& r) {
  return r.mapX || r.mapY;
}
bool RectIsZero(const s32 r[4]) {
  return !r[0] && !r[1] && !r[2] && !r[3];
}

GmMapPoint LocationPoint(u32 mission) {
  const ConstMissionData* r = ConstMissionGetData(mission);
  return r ? GmMapPoint{float(r->mapX), float(r->mapY)} : GmMapPoint{0, 0};
}

void Cursor(u32 frame, u32 file, u32 hx, u32 hy) {
  char16_t name[3];
  FileIdToName(file, name);
  const u32 hotspot[2] = {hx, hy};
  FrameSetCursorFileEx(frame, name, hotspot);
}

}  // namespace

float GmMapWorldEase(float x) {
  x = std::clamp(x, 0.0f, 1.0f);
  return 3 * x * x - 2 * x * x * x;
}

GmMapRect GmMapWorldVisibleRect(const GmMapRect& w, const GmMapPoint& c, float width,
                                float height, float m) {
  float f = 0;
  if (width > 0 && height > 0)
    f = width < height ? (w.x1 - w.x0) / width : (w.y1 - w.y0) / height;
  const float mx = (w.x0 + w.x1) / 2, my = (w.y0 + w.y1) / 2;
  const float cx = m * c.x + (1 - m) * mx, cy = m * c.y + (1 - m) * my;
  const float hx = (width * f * (1 - m) + width * m) / 2;
  const float hy = (height * f * (1 - m) + height * m) / 2;
  return {cx - hx, cy - hy, cx + hx, cy + hy};
}

namespace {
// The world comes from the home mission's record (the archive): one the
// tables do not have shows world 0.
u32 CheckedWorld(u32 world) {
  if (world < WORLDS)
    return world;
  LogPrintfAnsi(2, "World map: no world %u; world 0 shown", world);
  return 0;
}
}  // namespace

CMapWorld::CMapWorld(u32 frame, u32 world) : m_frame(frame), m_world(CheckedWorld(world)) {
  world = m_world;
  m_press = {Infinite(), Infinite()};
  m_last = m_press;
  m_view = std::make_unique<CMapView>(world, GMMAP_VIEW_WORLD_MAP_STYLE);
  if (const ConstWorldData* data = ConstWorldGetData(world)) {
    m_worldRect = {float(data->x0), float(data->y0), float(data->x1), float(data->y1)};
    m_large = m_worldRect.x1 - m_worldRect.x0 > GMMAP_WORLD_LARGE_PIXELS ||
              m_worldRect.y1 - m_worldRect.y0 > GMMAP_WORLD_LARGE_PIXELS;
  } else {
    LogPrintfAnsi(2, "World map: no record of world %u", world);
  }
  // Where the current map lies on this world.
  const u32 mission = MissionCliGetMissionId();
  const ConstMissionData* record = ConstMissionGetData(mission);
  if (!MissionCliIsObserver() && record) {
    m_missionRect = GmMapGetMissionRect(mission);
    if (GmMapRectIsEmpty(m_missionRect)) {
      const GmMapPoint p = LocationPoint(mission);
      m_missionRect = {p.x, p.y, p.x, p.y};
    }
    m_outside = m_missionRect.y0 > m_worldRect.y1;
    m_ownPoint = RecordHasPoint(*record);
  }
  const GmMapPoint player = PlayerPoint();
  const bool known = std::fabs(player.x) >= 0.0001f && std::fabs(player.y) >= 0.0001f;
  if (!m_large || known) {
    m_state = GMMAP_WORLD_DETAIL;
    m_zoom = 1;
    m_view->SetDetail(1);
    const GmMapPoint c = known ? player
                               : GmMapPoint{(m_worldRect.x0 + m_worldRect.x1) / 2,
                                            (m_worldRect.y0 + m_worldRect.y1) / 2};
    m_smooth.value[0] = m_smooth.target[0] = c.x;
    m_smooth.value[1] = m_smooth.target[1] = c.y;
  } else {
    m_state = GMMAP_WORLD_OVERVIEW;
    m_zoom = 0;
    m_view->SetDetail(0);
    m_smooth.value[0] = m_smooth.target[0] = (m_worldRect.x0 + m_worldRect.x1) / 2;
    m_smooth.value[1] = m_smooth.target[1] = (m_worldRect.y0 + m_worldRect.y1) / 2;
  }
  m_view->SetBounds(m_worldRect);
  m_view->SetMissionRect(m_missionRect);
  m_view->SetPathTrail(GmMapShowsPathTrail(MissionCliGetMap(), MissionCliGetMapFlags()));
}

CMapWorld::~CMapWorld() = default;

void CMapWorld::Create() {
  SetCursor();
  // The player's image.
  if (const u32 player = FrameCreate(m_frame, 0, GMMAP_WORLD_CHILD_PLAYER, &CtlImgProc, nullptr,
                                     nullptr)) {
    FrameSetLayer(player, 1);
    char16_t name[3];
    FileIdToName(GMMAP_WORLD_PLAYER_FILE, name);
    if (HGrTexture texture = GrTextureCreateFromFile(name, 0)) {
      // The layer reads the texture transform that turns the image, and
      // clamps the texture (0x180) so the turned image's corners show its
      // clear edge, not the arrow again.
      const u32 texOp = PLAYER_TEX_OP, layerFlags = 0x12 | 0x180 | GR_TEXFLAG_TRANSFORM;
      HGrMaterial material = GrMaterialCreate(1, &texture, &texOp, &layerFlags, nullptr, nullptr,
                                              PLAYER_MATERIAL_FLAGS, 0);
      const float size[2] = {GMMAP_WORLD_PLAYER_SIZE, GMMAP_WORLD_PLAYER_SIZE};
      const float texSize[2] = {1, 1}, texPos[2] = {0, 0};
      CtlImgSetArt(player, material, size, texSize, texPos);
      HandleCloseSafe(material);
      HandleClose(texture);
    }
    FrameShow(player, !GmMapRectIsEmpty(m_missionRect) || (m_missionRect.x0 || m_missionRect.y0));
  }
  // The title.
  if (const u32 title = FrameCreate(m_frame, 0x4100, GMMAP_WORLD_CHILD_TITLE, &CtlTextProc,
                                    nullptr, nullptr)) {
    FrameAddClass(title, &UiCtlTipProc, 0);
    FrameSetLayer(title, 2);
    FrameSetTextStyle(title, 8);
    TextBuffer text;
    if (MissionCliIsObserver()) {
      TextEncodeToBuffer(&text, GMMAP_WORLD_TEXT_OBSERVER_TITLE);
    } else {
      const ConstMissionData* record = ConstMissionGetData(MissionCliGetMissionId());
      const char16_t* name = TextEncode(record ? record->name : 0);
      TextEncodeToBufferParams(&text, GMMAP_WORLD_TEXT_TITLE, TEXT_PARAM_CODED1, name);
    }
    TextAppendToBuffer(&text, 2);
    TextAppendToBuffer(&text, GMMAP_WORLD_TEXT_HINT);
    CtlTextSetCodedText(title, text.Ptr());
  }
  if (const u32 close = FrameCreate(m_frame, 0x22100, GMMAP_WORLD_CHILD_CLOSE, &UiCtlBtnProc,
                                    const_cast<char16_t*>(TextEncode(GMMAP_WORLD_TEXT_CLOSE)),
                                    nullptr))
    FrameSetLayer(close, 2);
  if (MissionCliGetMapType() == MAP_TYPE_GUILD_HALL)
    if (const u32 back = FrameCreate(m_frame, 0x20100, GMMAP_WORLD_CHILD_RETURN, &UiCtlBtnProc,
                                     const_cast<char16_t*>(TextEncode(GMMAP_WORLD_TEXT_RETURN)),
                                     nullptr))
      FrameSetLayer(back, 2);
  if (MissionCliIsGameMaster())
    FrameAddKeyBinding(m_frame, KEY_MOVE, 41);
  for (u32 id : {UI_MSG_MAP_EXPLORED, UI_MSG_GUILD_OWN_GUILD, UI_MSG_GUILD_LEFT,
                 UI_MSG_GUILD_HALL_MAP, UI_MSG_GUILD_HALL_LIST, UI_MSG_QUEST_ADDED,
                 UI_MSG_QUEST_ACTIVE_CLEARED, UI_MSG_QUEST_ACTIVE_SET, UI_MSG_QUEST_MARKER_UPDATED,
                 UI_MSG_QUEST_REMOVED, FRAME_MSG_TICK})
    FrameRegisterMessage(m_frame, id);
  // The active quest's marker.
  u32 quest = 0, mission = MISSIONS_NONE;
  AgentPoint marker{};
  if (CharCliChallengeGetActive(&quest, &marker, &mission))
    SetQuestMarker(quest, mission, marker.x, marker.y);
  if (m_outside && m_ownPoint) {
    FrameAddKeyBinding(m_frame, KEY_COMMAND_LOCAL_MAP, 4);
    if (const u32 button = FrameCreate(m_frame, 0x20100, GMMAP_WORLD_CHILD_LOCAL_BUTTON,
                                       &UiCtlBtnProc,
                                       const_cast<char16_t*>(TextEncode(GMMAP_WORLD_TEXT_LOCAL_MAP)),
                                       nullptr))
      FrameSetLayer(button, 2);
    if (PrefGetFlag(GMMAP_WORLD_LOCAL_MAP_PREF))
      OpenLocalMap();
  }
  ApplyTagState();
}

GmMapRect CMapWorld::VisibleRect() {
  if (!m_visibleValid) {
    m_visible = GmMapWorldVisibleRect(m_worldRect, Centre(), m_size[0], m_size[1], m_zoom);
    m_visibleValid = true;
  }
  return m_visible;
}

GmMapPoint CMapWorld::MapToFrame(const GmMapPoint& p) {
  const GmMapRect r = VisibleRect();
  const float w = r.x1 - r.x0, h = r.y1 - r.y0;
  if (w <= 0 || h <= 0)
    return {0, 0};
  return {(p.x - r.x0) / w * m_size[0], (1 - (p.y - r.y0) / h) * m_size[1]};
}

GmMapPoint CMapWorld::FrameToMap(float x, float y) {
  const GmMapRect r = VisibleRect();
  if (m_size[0] <= 0 || m_size[1] <= 0)
    return {r.x0, r.y0};
  return {r.x0 + x / m_size[0] * (r.x1 - r.x0), r.y0 + (1 - y / m_size[1]) * (r.y1 - r.y0)};
}

GmMapPoint CMapWorld::ClampCentre(const GmMapPoint& p) const {
  auto axis = [](float v, float lo, float hi, float size) {
    if (hi - lo <= size)
      return (lo + hi) / 2;
    return std::clamp(v, lo + size / 2, hi - size / 2);
  };
  return {axis(p.x, m_worldRect.x0, m_worldRect.x1, m_size[0]),
          axis(p.y, m_worldRect.y0, m_worldRect.y1, m_size[1])};
}

void CMapWorld::SetCentre(const GmMapPoint& p, bool immediate) {
  const GmMapPoint c = ClampCentre(p);
  m_smooth.target[0] = c.x;
  m_smooth.target[1] = c.y;
  if (immediate) {
    m_smooth.value[0] = c.x;
    m_smooth.value[1] = c.y;
    m_smooth.velocity[0] = m_smooth.velocity[1] = 0;
  }
  m_visibleValid = false;
}

GmMapPoint CMapWorld::PlayerPoint() {
  if (MissionCliIsObserver())
    return {0, 0};
  if (m_outside)
    return LocationPoint(MissionCliGetMissionId());
  const u32 agent = AvGetControlledAgent();
  if (agent && AvValidate(agent) && MapGetContext()) {
    Coord3f p;
    AvGetPosition(&p, agent);
    m_player = GmMapWorldToMap(m_missionRect, p.x, p.y);
  }
  return m_player;
}

void CMapWorld::SetState(u32 state) {
  m_state = state;
  ApplyTagState();
}

void CMapWorld::SetCursor() {
  switch (m_state) {
    case GMMAP_WORLD_DETAIL:
      if (m_large)
        Cursor(m_frame, GMMAP_WORLD_CURSOR_DETAIL, 11, 11);
      else
        FrameClearCursor(m_frame);
      break;
    case GMMAP_WORLD_OVERVIEW:
      Cursor(m_frame, GMMAP_WORLD_CURSOR_OVERVIEW, 11, 11);
      break;
    case GMMAP_WORLD_PANNING:
      Cursor(m_frame, GMMAP_WORLD_CURSOR_PAN, 6, 6);
      break;
  }
}

void CMapWorld::ApplyTagState() {
  const bool compact = m_state == GMMAP_WORLD_OVERVIEW ||
                       (m_state == GMMAP_WORLD_ZOOM_IN && m_phase == 2) ||
                       (m_state == GMMAP_WORLD_ZOOM_OUT && (m_phase == 1 || m_phase == 2));
  const bool enabled = m_state == GMMAP_WORLD_DETAIL || m_state == GMMAP_WORLD_OVERVIEW;
  u32 count = 0;
  const u32* missions = ConstWorldGetMissions(m_world, &count);
  for (u32 i = 0; missions && i < count; ++i)
    if (const u32 tag = FrameGetChild(m_frame, GMMAP_WORLD_CHILD_TAG_FIRST + missions[i])) {
      FrameSendMessage(tag, GMMAP_TAG_MSG_SET_STATE,
                       reinterpret_cast<void*>(unsigned_ptr(compact ? 1 : 0)), nullptr);
      FrameEnable(tag, enabled);
    }
}

void CMapWorld::RebuildTags(bool visibleOnly) {
  std::vector<u32> ports;
  GmMapGetPortList(m_world, &ports);
  const bool hasPorts = !ports.empty();
  const bool hallsOnly = m_world == WORLD_HALLS_ONLY && !CharCliIsPvpCharacter() && !hasPorts;
  GmMapRect reach = VisibleRect();
  if (visibleOnly && m_size[0] > 0 && m_size[1] > 0) {
    const float sx = (reach.x1 - reach.x0) / m_size[0], sy = (reach.y1 - reach.y0) / m_size[1];
    reach = {reach.x0 - TAG_REACH_X * sx, reach.y0 - TAG_REACH_Y * sy, reach.x1 + TAG_REACH_X * sx,
             reach.y1 + TAG_REACH_Y * sy};
  }
  const bool compact = m_state == GMMAP_WORLD_OVERVIEW ||
                       (m_state == GMMAP_WORLD_ZOOM_IN && m_phase == 2) ||
                       (m_state == GMMAP_WORLD_ZOOM_OUT && (m_phase == 1 || m_phase == 2));
  const bool enabled = m_state == GMMAP_WORLD_DETAIL || m_state == GMMAP_WORLD_OVERVIEW;
  u32 count = 0;
  const u32* missions = ConstWorldGetMissions(m_world, &count);
  for (u32 i = 0; missions && i < count; ++i) {
    const u32 mission = missions[i];
    const ConstMissionData* r = mission < MISSIONS_NONE ? ConstMissionGetData(mission) : nullptr;
    if (!r)
      continue;
    bool wanted = RecordHasPoint(*r) || !RectIsZero(r->outpostRect) || !RectIsZero(r->gameRect);
    wanted = wanted && (!(r->flags & GMMAP_FLAG_HIDDEN) || hasPorts);
    wanted = wanted && (!hallsOnly || r->type == GMMAP_TYPE_GUILD_HALL);
    wanted = wanted && (r->type != GMMAP_TYPE_GUILD_HALL || GuildCliGetOwnHallMap() == mission);
    wanted = wanted && (TravelFlagsOf(mission) & (GMMAP_EXPLORABLE | GMMAP_TAG));
    if (wanted && visibleOnly) {
      const GmMapPoint p = LocationPoint(mission);
      wanted = p.x >= reach.x0 && p.x <= reach.x1 && p.y >= reach.y0 && p.y <= reach.y1;
    }
    const u32 id = GMMAP_WORLD_CHILD_TAG_FIRST + mission;
    const u32 tag = FrameGetChild(m_frame, id);
    if (wanted && !tag) {
      const u32 created = FrameCreate(m_frame, 256, id, &GmMapLocationTagProc,
                                      reinterpret_cast<void*>(unsigned_ptr(mission)), nullptr);
      if (!created)
        continue;
      FrameSetLayer(created, 0);
      FrameSendMessage(created, GMMAP_TAG_MSG_SET_STATE,
                       reinterpret_cast<void*>(unsigned_ptr(compact ? 1 : 0)), nullptr);
      FrameEnable(created, enabled);
    } else if (!wanted && tag) {
      FrameDestroy(tag);
    }
  }
  PlaceTags();
}

void CMapWorld::PlaceTags() {
  u32 count = 0;
  const u32* missions = ConstWorldGetMissions(m_world, &count);
  const float avail[2] = {m_size[0], m_size[1]};
  for (u32 i = 0; missions && i < count; ++i) {
    const u32 tag = FrameGetChild(m_frame, GMMAP_WORLD_CHILD_TAG_FIRST + missions[i]);
    if (!tag)
      continue;
    u32 mission = MISSIONS_NONE;
    FrameSendMessage(tag, GMMAP_TAG_MSG_GET_MISSION, nullptr, &mission);
    const GmMapPoint p = MapToFrame(LocationPoint(mission));
    float size[2] = {0, 0};
    FrameMeasure(size, tag, avail);
    const float pos[2] = {p.x - size[0] / 2, p.y - size[1] / 2};
    FrameSetRect(tag, pos, size);
  }
}

void CMapWorld::FadeTags(float from, float to, float seconds) {
  u32 count = 0;
  const u32* missions = ConstWorldGetMissions(m_world, &count);
  for (u32 i = 0; missions && i < count; ++i)
    if (const u32 tag = FrameGetChild(m_frame, GMMAP_WORLD_CHILD_TAG_FIRST + missions[i]))
      FrameFadeOpacity(tag, from, to, seconds, 0);
}

void CMapWorld::PlacePlayer() {
  const GmMapPoint p = PlayerPoint();
  m_view->SetPlayerPos(p);
  const u32 image = FrameGetChild(m_frame, GMMAP_WORLD_CHILD_PLAYER);
  if (!image || MissionCliIsObserver())
    return;
  const GmMapPoint f = MapToFrame(p);
  const float pos[2] = {f.x - GMMAP_WORLD_PLAYER_SIZE / 2, f.y - GMMAP_WORLD_PLAYER_SIZE / 2};
  const float size[2] = {GMMAP_WORLD_PLAYER_SIZE, GMMAP_WORLD_PLAYER_SIZE};
  FrameSetRect(image, pos, size);
  float dir[3] = {0, 1, 0};
  GmCamGetViewDirection(dir, false);
  const float len = std::sqrt(dir[0] * dir[0] + dir[1] * dir[1]);
  if (len > 0) {
    const float c = dir[1] / len, s = dir[0] / len;
    // About the texture's centre: the image's point (s, -c) from its
    // centre (texture v grows downwards) shows the texture's top, where
    // the arrow points.
    CtlImgTransform t{0, {{c, s, 0, 0.5f - 0.5f * c - 0.5f * s},
                          {-s, c, 0, 0.5f + 0.5f * s - 0.5f * c},
                          {0, 0, 1, 0}}};
    CtlImgTransforms ts{1, &t};
    FrameSendMessage(image, CTLIMG_MSG_SET_TRANSFORMS, &ts, nullptr);
  }
}

GmMapRect CMapWorld::LocalRect() {
  float r[4] = {0, 0, 0, 0};
  if (MapGetContext())
    MapGetRect(r);
  const float w = (r[2] - r[0]) / GMMAP_WORLD_UNITS_PER_PIXEL;
  const float h = (r[3] - r[1]) / GMMAP_WORLD_UNITS_PER_PIXEL;
  const GmMapPoint p = LocationPoint(MissionCliGetMissionId());
  const float x = p.x < (m_worldRect.x0 + m_worldRect.x1) / 2 ? p.x + GMMAP_WORLD_PANEL_GAP
                                                              : p.x - GMMAP_WORLD_PANEL_GAP - w;
  const float y = p.y < (m_worldRect.y0 + m_worldRect.y1) / 2 ? p.y + GMMAP_WORLD_PANEL_GAP
                                                              : p.y - GMMAP_WORLD_PANEL_GAP - h;
  return {x, y, x + w, y + h};
}

void CMapWorld::PlaceLocalMap() {
  const u32 local = FrameGetChild(m_frame, GMMAP_WORLD_CHILD_LOCAL_MAP);
  if (!local)
    return;
  // The window's callout points at the map's location.
  const GmMapPoint anchor = MapToFrame(LocationPoint(MissionCliGetMissionId()));
  const float point[2] = {anchor.x, anchor.y};
  FrameSendMessage(local, GMMAP_MSG_SET_ANCHOR, const_cast<float*>(point), nullptr);
  const GmMapRect r = LocalRect();
  const GmMapPoint a = MapToFrame({r.x0, r.y1}), b = MapToFrame({r.x1, r.y0});
  const float pos[2] = {a.x, a.y}, size[2] = {b.x - a.x, b.y - a.y};
  FrameSetRect(local, pos, size);
  FrameClearContent(local);
}

void CMapWorld::OpenLocalMap() {
  if (FrameGetChild(m_frame, GMMAP_WORLD_CHILD_LOCAL_MAP))
    return;
  if (const u32 player = FrameGetChild(m_frame, GMMAP_WORLD_CHILD_PLAYER))
    FrameShow(player, false);
  const u32 local = FrameCreate(m_frame, 0x1300, GMMAP_WORLD_CHILD_LOCAL_MAP, &GmMapWindowProc,
                                nullptr, nullptr);
  if (local) {
    FrameAddClass(local, &UiCtlDlgProc, 7);
    FrameSetLayer(local, 1);
  }
  PlaceLocalMap();
  PrefSetFlag(GMMAP_WORLD_LOCAL_MAP_PREF, 1);
  const GmMapRect r = LocalRect();
  const GmMapPoint middle{(r.x0 + r.x1) / 2, (r.y0 + r.y1) / 2};
  const GmMapRect v = VisibleRect();
  if (middle.x < v.x0 || middle.x > v.x1 || middle.y < v.y0 || middle.y > v.y1)
    SetCentre(middle, false);
}

void CMapWorld::CloseLocalMap(bool destroy) {
  if (destroy)
    if (const u32 local = FrameGetChild(m_frame, GMMAP_WORLD_CHILD_LOCAL_MAP))
      FrameDestroy(local);
  if (const u32 player = FrameGetChild(m_frame, GMMAP_WORLD_CHILD_PLAYER))
    FrameShow(player, true);
  PrefSetFlag(GMMAP_WORLD_LOCAL_MAP_PREF, 0);
}

void CMapWorld::ToggleLocalMap() {
  if (FrameGetChild(m_frame, GMMAP_WORLD_CHILD_LOCAL_MAP))
    CloseLocalMap(true);
  else
    OpenLocalMap();
}

void CMapWorld::Tick(float seconds) {
  if (m_smooth.target[0] != m_smooth.value[0] || m_smooth.target[1] != m_smooth.value[1]) {
    m_visibleValid = false;
    MathSmoothDamp2(&m_smooth, seconds);
    const GmMapRect r = VisibleRect();
    m_view->SetChunkRect(r);
    m_view->SetRenderRect(r);
    RebuildTags(true);
  }
  if (m_state == GMMAP_WORLD_DETAIL) {
    PlacePlayer();
    PlaceLocalMap();
  } else if (m_state == GMMAP_WORLD_ZOOM_IN || m_state == GMMAP_WORLD_ZOOM_OUT) {
    ZoomStep(seconds);
  }
  m_view->Update(seconds);
  m_view->SetTransparency(std::clamp(FrameGetOpacity(m_frame), 0.0f, 1.0f));
}

void CMapWorld::ZoomStep(float seconds) {
  m_progress += seconds / GMMAP_WORLD_ZOOM_SECONDS;
  float m = m_zoom;
  if (m_state == GMMAP_WORLD_ZOOM_IN) {
    if (m_phase == 2 && m_progress >= 0.4f) {
      m_phase = 1;
      ApplyTagState();
    }
    if (m_phase == 1 && m_progress >= 0.8f) {
      FadeTags(0, 1, TAG_FADE_SHORT);
      if (const u32 player = FrameGetChild(m_frame, GMMAP_WORLD_CHILD_PLAYER))
        FrameFadeOpacity(player, 0, 1, TAG_FADE_SHORT, 0);
      m_phase = 0;
      ApplyTagState();
    }
    m = GmMapWorldEase(m_progress);
    if (m_progress >= 1) {
      m = 1;
      SetState(GMMAP_WORLD_DETAIL);
      for (u32 child : {GMMAP_WORLD_CHILD_LOCAL_MAP, GMMAP_WORLD_CHILD_LOCAL_BUTTON})
        if (const u32 f = FrameGetChild(m_frame, child))
          FrameShow(f, true);
      SetCursor();
    }
  } else {
    if (m_phase == 0 && m_progress >= 0.2f) {
      m_phase = 1;
      ApplyTagState();
    }
    if (m_phase == 1 && m_progress >= 0.6f) {
      FadeTags(0, 1, TAG_FADE_LONG);
      m_phase = 2;
      ApplyTagState();
    }
    m = GmMapWorldEase(1 - m_progress);
    if (m_progress >= 1) {
      m = 0;
      SetState(GMMAP_WORLD_OVERVIEW);
      SetCursor();
    }
  }
  m_view->SetDetail(m);
  if (m != m_zoom) {
    m_zoom = m;
    m_visibleValid = false;
  }
  const GmMapRect r = VisibleRect();
  m_view->SetMarkerScale(m_size[0] > 0 ? std::min(1.0f, (r.x1 - r.x0) / m_size[0]) : 1.0f);
  if (m_state == GMMAP_WORLD_DETAIL)
    RebuildTags(true);
  PlaceTags();
  PlacePlayer();
  PlaceLocalMap();
  m_view->SetRenderRect(r);
}

void CMapWorld::StartPanning() {
  if (const u32 info = FrameGetChild(m_frame, GMMAP_WORLD_CHILD_INFO))
    FrameDestroy(info);
  SetState(GMMAP_WORLD_PANNING);
  RebuildTags(true);
  SetCursor();
}

void CMapWorld::MouseDown(u32 button, float x, float y) {
  if (m_state == GMMAP_WORLD_OVERVIEW && button == BUTTON_LEFT) {
    const GmMapPoint p = FrameToMap(x, y);
    m_progress = 0;
    m_phase = 2;
    SetState(GMMAP_WORLD_ZOOM_IN);
    SetCentre(p, true);
    m_view->SetChunkRect(
        GmMapWorldVisibleRect(m_worldRect, Centre(), m_size[0], m_size[1], 1));
    FadeTags(1, 0, TAG_FADE_LONG);
    return;
  }
  if (m_state != GMMAP_WORLD_DETAIL)
    return;
  if (button == BUTTON_LEFT) {
    if (m_large) {
      FrameSetTimer(m_frame, TIMER_CLICK, GMMAP_WORLD_CLICK_SECONDS);
      m_press = {x, y};
    }
  } else if (button == BUTTON_MIDDLE) {
    StartPanning();
  }
}

void CMapWorld::MouseMove(float x, float y, u32 buttons) {
  if (!std::isfinite(m_last.x)) {
    m_press = {x, y};
    m_last = {x, y};
  }
  if (m_state == GMMAP_WORLD_DETAIL && (buttons & MASK_LEFT) && std::isfinite(m_press.x)) {
    const float dx = x - m_press.x, dy = y - m_press.y;
    if (dx * dx + dy * dy >= GMMAP_WORLD_PAN_PIXELS * GMMAP_WORLD_PAN_PIXELS) {
      FrameKillTimer(m_frame, TIMER_CLICK);
      StartPanning();
    }
  }
  if (m_state == GMMAP_WORLD_PANNING) {
    const GmMapPoint a = FrameToMap(m_last.x, m_last.y), b = FrameToMap(x, y);
    SetCentre({Centre().x + a.x - b.x, Centre().y + a.y - b.y}, true);
    const GmMapRect r = VisibleRect();
    m_view->SetChunkRect(r);
    m_view->SetRenderRect(r);
    RebuildTags(true);
    PlacePlayer();
    PlaceLocalMap();
  }
  m_last = {x, y};
}

void CMapWorld::MouseUp(u32 buttons) {
  if (m_state == GMMAP_WORLD_PANNING && !(buttons & (MASK_LEFT | MASK_MIDDLE))) {
    SetState(GMMAP_WORLD_DETAIL);
    RebuildTags(true);
    SetCursor();
  }
}

void CMapWorld::Timer(u32 id) {
  if (id == TIMER_CLOSE) {
    FrameNotify(m_frame, 6, 0, 0);
    return;
  }
  if (id != TIMER_CLICK || m_state != GMMAP_WORLD_DETAIL || !m_large)
    return;
  SetState(GMMAP_WORLD_ZOOM_OUT);
  for (u32 child : {GMMAP_WORLD_CHILD_LOCAL_MAP, GMMAP_WORLD_CHILD_LOCAL_BUTTON})
    if (const u32 f = FrameGetChild(m_frame, child))
      FrameShow(f, false);
  m_progress = 0;
  m_phase = 0;
  ApplyTagState();
  RebuildTags(false);
  FadeTags(1, 0, TAG_FADE_SHORT);
  if (const u32 player = FrameGetChild(m_frame, GMMAP_WORLD_CHILD_PLAYER))
    FrameFadeOpacity(player, 1, 0, TAG_FADE_SHORT, 0);
  if (const u32 info = FrameGetChild(m_frame, GMMAP_WORLD_CHILD_INFO)) {
    FrameFadeOpacity(info, 1, 0, TAG_FADE_SHORT, 0);
    FrameEnable(info, false);
  }
}

void CMapWorld::OpenInfo(u32 mission) {
  if (!(TravelFlagsOf(mission) & GMMAP_TRAVEL))
    return;
  if (const u32 old = FrameGetChild(m_frame, GMMAP_WORLD_CHILD_INFO))
    FrameDestroy(old);
  const GmMapPoint p = MapToFrame(LocationPoint(mission));
  GmMapInfoCreate create{mission, p.x, p.y};
  const u32 info = FrameCreate(m_frame, 0, GMMAP_WORLD_CHILD_INFO, &GmMapInfoProc, &create, nullptr);
  if (!info)
    return;
  FrameSetLayer(info, 3);
  const float avail[2] = {m_size[0], m_size[1]};
  float size[2] = {0, 0};
  FrameMeasure(size, info, avail);
  const float x = p.x < m_size[0] / 2 ? p.x + GMMAP_WORLD_PANEL_GAP
                                      : p.x - GMMAP_WORLD_PANEL_GAP - size[0];
  const float y = p.y < m_size[1] / 2 ? p.y + GMMAP_WORLD_PANEL_GAP
                                      : p.y - GMMAP_WORLD_PANEL_GAP - size[1];
  const float pos[2] = {x, y};
  FrameSetRect(info, pos, size);
}

void CMapWorld::Travel(u32 mission, const u32 words[3]) {
  const ConstMissionData* record = mission < MISSIONS_NONE ? ConstMissionGetData(mission) : nullptr;
  if (!record || (record->flags & GMMAP_FLAG_HIDDEN))
    return;
  if (record->type == GMMAP_TYPE_GUILD_HALL) {
    const u8* guild = GuildCliGetOwnGuildGuid();
    if (!guild)
      return;
    u8 key[16];
    std::memcpy(key, guild, sizeof(key));
    FrameBroadcastMessage(UI_MSG_TRAVEL_TO_GUILD_HALL, key, nullptr);
  } else {
    u32 request[4] = {mission, words[0], words[1], words[2]};
    FrameBroadcastMessage(UI_MSG_TRAVEL_TO_MAP, request, nullptr);
  }
  FrameSetTimer(m_frame, TIMER_CLOSE, GMMAP_WORLD_TRAVEL_CLOSE_SECONDS);
}

void CMapWorld::Notify(u32 child, u32 code) {
  switch (child) {
    case GMMAP_WORLD_CHILD_CLOSE:
      if (code == 6)
        FrameNotify(m_frame, 6, 0, 0);
      return;
    case GMMAP_WORLD_CHILD_RETURN:
      if (code == 6)
        FrameBroadcastMessage(UI_MSG_TRAVEL_HOME, nullptr, nullptr);
      return;
    case GMMAP_WORLD_CHILD_LOCAL_BUTTON:
      if (code == 6)
        ToggleLocalMap();
      return;
    case GMMAP_WORLD_CHILD_TRAVEL_CONTROL:
      if (code == 11) {
        u32 words[4] = {MISSIONS_NONE, 0, 0, 0};
        if (const u32 control = FrameGetChild(m_frame, child))
          FrameSendMessage(control, 80, nullptr, words);
        Travel(words[0], words + 1);
      }
      return;
    case GMMAP_WORLD_CHILD_INFO: {
      const u32 info = FrameGetChild(m_frame, child);
      if (code != GMMAP_INFO_NOTIFY_TRAVEL || !info)
        return;
      GmMapTravelDestination d{18, -1, MISSIONS_NONE, 7};
      FrameSendMessage(info, GMMAP_INFO_MSG_GET_DESTINATION, nullptr, &d);
      u32 mission = d.mission;
      const ConstMissionData* r = mission < MISSIONS_NONE ? ConstMissionGetData(mission) : nullptr;
      if (r && (r->flags & GMMAP_FLAG_HAS_SUCCESSOR) && r->successor < MISSIONS_NONE)
        mission = r->successor;
      const u32 words[3] = {d.territory, d.language, u32(d.district)};
      Travel(mission, words);
      if (const u32 still = FrameGetChild(m_frame, child))
        FrameDestroy(still);
      return;
    }
    case GMMAP_WORLD_CHILD_LOCAL_MAP:
      if (code == 1)
        CloseLocalMap(false);
      return;
  }
  if (child < GMMAP_WORLD_CHILD_TAG_FIRST || child - GMMAP_WORLD_CHILD_TAG_FIRST >= MISSIONS_NONE)
    return;
  const u32 mission = child - GMMAP_WORLD_CHILD_TAG_FIRST;
  if (code == GMMAP_TAG_NOTIFY_CLICK) {
    OpenInfo(mission);
  } else if (code == GMMAP_TAG_NOTIFY_DOUBLE_CLICK) {
    if (!(TravelFlagsOf(mission) & GMMAP_TRAVEL))
      return;
    s32 territory = 0, language = 0;
    UiGetPreferredDistrict(mission, &territory, &language);
    u32 target = mission;
    const ConstMissionData* r = ConstMissionGetData(mission);
    if (r && (r->flags & GMMAP_FLAG_HAS_SUCCESSOR) && r->successor < MISSIONS_NONE)
      target = r->successor;
    const u32 words[3] = {u32(territory), u32(language), 0};
    Travel(target, words);
  }
}

void CMapWorld::Layout(float width, float height) {
  if (width != m_size[0] || height != m_size[1]) {
    m_size[0] = width;
    m_size[1] = height;
    m_visibleValid = false;
    SetCentre(Centre(), true);
  }
  const GmMapRect r = VisibleRect();
  m_view->SetRenderRect(r);
  m_view->SetMarkerScale(width > 0 ? std::min(1.0f, (r.x1 - r.x0) / width) : 1.0f);
  const bool detailish = m_state <= GMMAP_WORLD_DETAIL;
  if (detailish)
    m_view->SetChunkRect(r);
  RebuildTags(detailish);
  // Buttons along the bottom edge, the title at the top.
  float buttonHeight = 0;
  float x = 4;
  for (u32 child : {GMMAP_WORLD_CHILD_CLOSE, GMMAP_WORLD_CHILD_RETURN}) {
    const u32 button = FrameGetChild(m_frame, child);
    if (!button)
      continue;
    const float avail[2] = {width, height};
    float size[2] = {0, 0};
    FrameMeasure(size, button, avail);
    size[0] = std::max(size[0], BUTTON_MIN_WIDTH);
    const float pos[2] = {width - 4 - size[0] - (x - 4), 4};
    FrameSetRect(button, pos, size);
    x += size[0] + 4;
    buttonHeight = std::max(buttonHeight, size[1] + 4);
  }
  if (const u32 title = FrameGetChild(m_frame, GMMAP_WORLD_CHILD_TITLE)) {
    const float avail[2] = {width, height};
    float size[2] = {0, 0};
    FrameMeasure(size, title, avail);
    float y = height - size[1] - 4;
    if (y < buttonHeight)
      y = buttonHeight;
    const float pos[2] = {(width - size[0]) / 2, y};
    FrameSetRect(title, pos, size);
  }
  if (const u32 button = FrameGetChild(m_frame, GMMAP_WORLD_CHILD_LOCAL_BUTTON)) {
    const float avail[2] = {width, height};
    float size[2] = {0, 0};
    FrameMeasure(size, button, avail);
    size[0] = std::max(size[0], BUTTON_MIN_WIDTH);
    const float pos[2] = {4, 4};
    FrameSetRect(button, pos, size);
  }
  PlacePlayer();
  PlaceLocalMap();
}

void CMapWorld::Key(u32 key, u32 modifiers) {
  if (key == KEY_MOVE && MissionCliIsGameMaster() && !MissionCliIsObserver() &&
      (modifiers & (MOD_CTRL | MOD_SHIFT)) == (MOD_CTRL | MOD_SHIFT) && std::isfinite(m_last.x)) {
    float r[4] = {0, 0, 0, 0};
    if (!MapGetContext())
      return;
    MapGetRect(r);
    const GmMapPoint p = FrameToMap(m_last.x, m_last.y);
    CharCliMoveToPoint({(p.x - m_missionRect.x0) * GMMAP_WORLD_UNITS_PER_PIXEL + r[0],
                        r[3] - (p.y - m_missionRect.y0) * GMMAP_WORLD_UNITS_PER_PIXEL, 0, 0});
  } else if (key == KEY_COMMAND_LOCAL_MAP && m_state == GMMAP_WORLD_DETAIL) {
    ToggleLocalMap();
  }
}

void CMapWorld::SetQuestMarker(u32 quest, u32 markerMap, float x, float y) {
  m_markerQuest = quest;
  GmMapPoint target, direction = GmMapPointUnknown();
  if (markerMap == MISSIONS_NONE || markerMap == MissionCliGetMissionId()) {
    target = std::isfinite(x) && std::isfinite(y) && MapGetContext()
                 ? GmMapWorldToMap(m_missionRect, x, y)
                 : GmMapPointUnknown();
  } else {
    target = GmMapGetQuestTargetPoint(m_missionRect, markerMap);
    if (std::isfinite(x) && std::isfinite(y) && MapGetContext())
      direction = GmMapWorldToMap(m_missionRect, x, y);
  }
  m_view->SetQuestMarker(s32(quest), direction, target);
  RebuildTags(m_state <= GMMAP_WORLD_DETAIL);
}

void CMapWorld::UiMessage(u32 id, const void* payload) {
  switch (id) {
    case UI_MSG_MAP_EXPLORED: {
      const GmMapPoint p = PlayerPoint();
      m_view->RevealRect({p.x - GMMAP_WORLD_REVEAL_PIXELS, p.y - GMMAP_WORLD_REVEAL_PIXELS,
                          p.x + GMMAP_WORLD_REVEAL_PIXELS, p.y + GMMAP_WORLD_REVEAL_PIXELS});
      break;
    }
    case UI_MSG_GUILD_OWN_GUILD:
    case UI_MSG_GUILD_LEFT:
    case UI_MSG_GUILD_HALL_MAP:
      RebuildTags(false);
      break;
    case UI_MSG_GUILD_HALL_LIST:
      m_view->RebuildFrontier();
      break;
    case UI_MSG_QUEST_ADDED:
    case UI_MSG_QUEST_ACTIVE_SET:
    case UI_MSG_QUEST_MARKER_UPDATED: {
      if (!payload)
        break;
      const auto* m = static_cast<const QuestMarkerMsg*>(payload);
      u32 active = 0, mission = MISSIONS_NONE;
      AgentPoint marker{};
      if (CharCliChallengeGetActive(&active, &marker, &mission) && active != m->quest)
        break;
      SetQuestMarker(m->quest, m->mission, m->x, m->y);
      break;
    }
    case UI_MSG_QUEST_ACTIVE_CLEARED:
      m_markerQuest = ~0u;
      m_view->ClearQuestMarker();
      break;
    case UI_MSG_QUEST_REMOVED:
      if (payload && *static_cast<const u32*>(payload) == m_markerQuest) {
        m_markerQuest = ~0u;
        m_view->ClearQuestMarker();
      }
      break;
  }
}

void CMapWorld::Render() {
  // The view places its models itself: no transform of the frames'.
  // the game world's fog and depth do not reach it.
  GrTransformPush(GR_TRANSFORM_WORLD);
  GrTransformLoadIdentity(GR_TRANSFORM_WORLD);
  GrDevicePushFog(nullptr);
  GrDeviceSetFog(nullptr, 0, 0, 0);
  GrDeviceSetHaze(nullptr, 0, 0);
  GrDeviceClear(nullptr, GR_CLEAR_DEPTH, 0);
  m_view->Render();
  m_view->RenderQuestMarker();
  GrDevicePopFog(nullptr);
  GrTransformPop(GR_TRANSFORM_WORLD, 1);
}

// ---- the frame ----------------------------------------------------------------------------

namespace {

CMapWorld* Of(const FrameMsgHeader* hdr) {
  return hdr->param ? reinterpret_cast<CMapWorld*>(*hdr->param) : nullptr;
}

// Mouse points arrive as -1..1.
void ToPixels(u32 frame, const FrameMouseMsg& m, float* x, float* y) {
  float r[4];
  FrameGetRect(r, frame);
  *x = (m.x + 1) / 2 * (r[2] - r[0]);
  *y = (m.y + 1) / 2 * (r[3] - r[1]);
}

}  // namespace

CMapWorld* GmMapWorldOf(u32 frame) {
  CMapWorld* world = nullptr;
  if (FrameIsValid(frame) && FrameHasClass(frame, &GmMapWorldProc))
    FrameSendMessage(frame, MSG_OBJECT, nullptr, &world);
  return world;
}

u32 GmMapWorldProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  switch (hdr->msgId) {
    case FRAME_MSG_GET_CLASS_INFO: {
      auto* info = static_cast<FrameClassInfo*>(msg);
      if (info && info->styles)
        *info->styles |= FRAME_STYLE_NORMALIZED_MOUSE;
      return 0;
    }
    case FRAME_MSG_CREATE: {
      ASSERTMSG(hdr->param && !*hdr->param, "!object");
      if (!hdr->param || *hdr->param)
        return FrameCallBaseProc(hdr, msg, param);
      const unsigned_ptr world = msg ? reinterpret_cast<unsigned_ptr>(*static_cast<void**>(msg)) : 0;
      auto* w = new CMapWorld(hdr->frameId, u32(world));
      *hdr->param = reinterpret_cast<unsigned_ptr>(w);
      FrameSetMouseFlags(hdr->frameId, FRAME_MOUSE_LEFT | FRAME_MOUSE_MIDDLE | FRAME_MOUSE_RIGHT |
                                           FRAME_MOUSE_HOVER, 0);
      w->Create();
      return FrameCallBaseProc(hdr, msg, param);
    }
    case FRAME_MSG_DESTROY:
      delete Of(hdr);
      if (hdr->param)
        *hdr->param = 0;
      return FrameCallBaseProc(hdr, msg, param);
  }
  CMapWorld* w = Of(hdr);
  if (!w)
    return FrameCallBaseProc(hdr, msg, param);
  const u32 frame = hdr->frameId;
  switch (hdr->msgId) {
    case MSG_OBJECT:
      if (param)
        *static_cast<CMapWorld**>(param) = w;
      return 0;
    case FRAME_MSG_EX: {
      const u32 on = msg ? *static_cast<const u32*>(msg) : 0;
      const u32 flags = FRAME_MOUSE_LEFT | FRAME_MOUSE_MIDDLE | FRAME_MOUSE_RIGHT | FRAME_MOUSE_HOVER;
      FrameSetMouseFlags(frame, on ? flags : 0, on ? 0 : flags);
      return 0;
    }
    case FRAME_MSG_KEY_DOWN:
      if (msg) {
        const auto* k = static_cast<const FrameKeyMsg*>(msg);
        w->Key(k->key, k->modifiers);
      }
      return 0;
    case FRAME_MSG_MOUSE_DOWN:
      if (msg) {
        const auto* m = static_cast<const FrameMouseMsg*>(msg);
        float x, y;
        ToPixels(frame, *m, &x, &y);
        w->MouseDown(m->button, x, y);
      }
      return 0;
    case FRAME_MSG_MOUSE_MOVE:
      if (msg) {
        const auto* m = static_cast<const FrameMouseMsg*>(msg);
        float x, y;
        ToPixels(frame, *m, &x, &y);
        w->MouseMove(x, y, m->buttonState);
      }
      return 0;
    case FRAME_MSG_CLICK:
      if (msg)
        w->MouseUp(static_cast<const FrameMouseMsg*>(msg)->buttonState);
      return 0;
    case FRAME_MSG_NOTIFY:
      if (msg) {
        const auto* n = static_cast<const FrameNotifyRecord*>(msg);
        w->Notify(n->childId, n->notifyId);
      }
      return 0;
    case FRAME_MSG_RENDER:
      w->Render();
      break;
    case FRAME_MSG_LAYOUT:
      if (msg) {
        const auto* l = static_cast<const FrameLayoutMsg*>(msg);
        w->Layout(l->width, l->height);
      }
      return 0;
    case FRAME_MSG_MEASURE:
      if (msg) {
        auto* m = static_cast<FrameMeasureMsg*>(msg);
        m->outDims[0] = m->availWidth;
        m->outDims[1] = m->availHeight;
      }
      return 0;
    case FRAME_MSG_TIMER:
      if (msg)
        w->Timer(static_cast<const FrameTimerMsg*>(msg)->timerId);
      return 0;
    case FRAME_MSG_TICK:
      w->Tick(msg ? static_cast<const FrameTickMsg*>(msg)->smoothed : 0.0f);
      return 0;
  }
  if (hdr->msgId >= UI_MSG_FIRST && hdr->msgId <= UI_MSG_LAST) {
    w->UiMessage(hdr->msgId, msg);
    return 0;
  }
  return FrameCallBaseProc(hdr, msg, param);
}
