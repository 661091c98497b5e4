#include "game/ui/game/compass/compass.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "base/rtl/file.h"
#include "base/rtl/handle.h"
#include "base/rtl/mathutil.h"
#include "base/rtl/str.h"
#include "engine/frame/framecontent.h"
#include "engine/frame/frameimagelist.h"
#include "engine/gr/grtrans.h"
#include "engine/map/map.h"
#include "engine/map/mapint.h"
#include "game/agentview/av.h"
#include "game/agentview/avapi.h"
#include "game/char/charcli.h"
#include "game/mission/missioncli.h"
#include "game/party/cli/partycli.h"
#include "game/ui/game/camera/gmcamera.h"
#include "game/ui/uitip.h"
#include "game/uimsg/uimsg.h"

namespace {

constexpr u32 FRAME_COMPASS_MSG_OBJECT = 0x7000;  // answers the object (param: Compass**)
constexpr u32 FRAME_CTL_SCREEN_POINT = 70, FRAME_CTL_WORLD_POINT = 71, FRAME_CTL_IS_DRAGGING = 72,
              CTL_SHOW_PATH = 73, FRAME_CTL_KEY = 74, FRAME_CTL_CLEAR_ALL = 75, FRAME_CTL_DRAGGED = 76,
              CTL_PLACED = 77;
constexpr u32 FRAME_KEY_TIMER = 0;
constexpr float FRAME_SMOOTH_SECONDS = 0.5f;

const u32 s_messages[] = {
    FRAME_MSG_PRE_RENDER,       UI_MSG_MAP_EXPLORED,        UI_MSG_MAP_MARKER_CHANGED,
    UI_MSG_COMPASS_DRAWING,     UI_MSG_COMPASS_PING,        UI_MSG_HERO_FLAG_SET,
    UI_MSG_PARTY_FLAG_SET,      UI_MSG_PARTY_PLAYER_AGENT,  UI_MSG_PARTY_HENCHMAN_ADD,
    UI_MSG_PARTY_HENCHMAN_REMOVE, UI_MSG_PARTY_HERO_ADD,    UI_MSG_PARTY_HERO_REMOVE,
    UI_MSG_PARTY_LEADER,        UI_MSG_QUEST_ADDED,         UI_MSG_QUEST_ACTIVE_SET,
    UI_MSG_QUEST_FOCUS,         UI_MSG_QUEST_MARKER_SET,    UI_MSG_QUEST_ACTIVE_CLEARED,
    UI_MSG_QUEST_REMOVED,
};

Compass* Of(const FrameMsgHeader* hdr) {
  return hdr->param ? reinterpret_cast<Compass*>(*hdr->param) : nullptr;
}

bool Finite(float x, float y) {
  return std::isfinite(x) && std::isfinite(y);
}

void Repaint(Compass* c) {
  FrameClearContent(c->frame);
}

void EndDrag(Compass* c) {
  c->dragged = COMPASS_FLAG_NONE;
  Repaint(c);
}

void Create(const FrameMsgHeader* hdr) {
  if (!hdr->param || *hdr->param)
    return;
  auto* c = new Compass;
  c->frame = hdr->frameId;
  char16_t name[3];
  FileIdToName(COMPASS_BUTTON_ART, name);
  c->buttonImages = FrameImageListCreate(GrPixelFormat(2), 7, 18, {64, 64}, {256, 512}, name,
                                         COMPASS_BUTTON_CELLS);
  FileIdToName(COMPASS_FLAG_ART, name);
  c->flagImages = FrameImageListCreate(GrPixelFormat(17), 7, 18, {32, 32}, {128, 64}, name,
                                       COMPASS_FLAG_CELLS);
  *hdr->param = reinterpret_cast<unsigned_ptr>(c);
  for (u32 id : s_messages)
    FrameRegisterMessage(hdr->frameId, id);
  FrameSetMouseFlags(hdr->frameId, 8, 0);
}

void Destroy(const FrameMsgHeader* hdr) {
  Compass* c = Of(hdr);
  if (!c)
    return;
  delete c->canvas;
  delete c->ring;
  delete c->map;
  delete c->agents;
  delete c->markers;
  delete c->arc;
  if (c->buttonImages)
    HandleClose(c->buttonImages);
  if (c->flagImages)
    HandleClose(c->flagImages);
  delete c;
  *hdr->param = 0;
}

bool ArcWanted() {
  if (MissionCliGetMap() == MISSION_MAP_OUTPOST)
    return false;
  if (CharCliHeroGetActiveCount() != 0)
    return true;
  if (!PartyCliIsLeader())
    return false;
  const u32 party = PartyCliGetOwnPartyId();
  return PartyCliGetHenchmanCount(party) != 0 || PartyCliGetHeroCount(party) != 0;
}

void OnSize(Compass* c, const FramePaintDoneMsg* paint) {
  c->geometry = CompassComputeGeometry(paint->width, paint->height);
  const float* rect = c->geometry.rect;
  const float side = c->geometry.side;
  if (c->arc)
    c->arc->Resize(side);
  else if (ArcWanted())
    c->arc = new CCompassAiControl(side, c->buttonImages);
  if (c->markers)
    c->markers->SetRect(rect);
  else
    c->markers = new CCompassMarkers(rect);
  if (c->ring)
    c->ring->SetRect(rect);
  else
    c->ring = new CCompassModel(rect);
  if (c->map)
    c->map->SetRect(rect);
  else
    c->map = new CCompassMap(rect, c->mapSetup);
  if (c->agents)
    c->agents->SetRect(rect);
  else
    c->agents = new CCompassTarget(c->frame, rect);
  if (c->canvas)
    c->canvas->SetRect(rect);
  else
    c->canvas = new CCompassCanvas(c->frame, rect, c->flagImages);
  if (c->arc)
    c->arc->Paint(c->frame, c->dragged);
  c->markers->AddModels(c->frame);
  c->canvas->AddModels(c->frame);
  c->ring->AddModels(c->frame);
  c->map->AddModels(c->frame);
  c->agents->AddModels(c->frame);
  CompassOnPreRender(c, 0);
}

void OnMeasure(const FrameMeasureMsg* m) {
  if (m && m->outDims)
    CompassMeasure(m->availWidth, m->availHeight, m->outDims);
}

u32 ButtonUnder(const Compass* c, const float point[2], bool* clear) {
  *clear = false;
  if (!c->arc)
    return COMPASS_FLAG_NONE;
  const CompassButtonHit hit = c->arc->ButtonAt(point);
  *clear = hit.clear;
  return hit.button;
}

void OnClick(Compass* c, const float point[2]) {
  FrameKillTimer(c->frame, FRAME_KEY_TIMER);
  c->pending = COMPASS_FLAG_NONE;
  bool clear;
  const u32 b = ButtonUnder(c, point, &clear);
  if (b != COMPASS_FLAG_NONE && !CompassIsFlagAvailable(b)) {
    c->dragged = COMPASS_FLAG_NONE;
  } else if (clear) {
    CompassClearFlags(COMPASS_FLAG_NONE);
    c->dragged = COMPASS_FLAG_NONE;
  } else if (b == COMPASS_FLAG_NONE) {
    if (c->dragged != COMPASS_FLAG_NONE)
      FrameDragCancel();
    c->dragged = COMPASS_FLAG_NONE;
  } else {
    if (c->dragged == COMPASS_FLAG_NONE)
      c->startDrag = true;
    c->dragged = b;
  }
  Repaint(c);
}

void OnKey(Compass* c, u32 value) {
  if (!c->arc)
    return;
  if (value == COMPASS_FLAG_NONE) {
    FrameKillTimer(c->frame, FRAME_KEY_TIMER);
    if (c->dragged != COMPASS_FLAG_NONE) {
      EndDrag(c);
      FrameDragCancel();
    }
    c->pending = COMPASS_FLAG_NONE;
    return;
  }
  const u32 f = CompassAvFlagToCommandFlag(value);
  if (f >= COMPASS_FLAGS || !CompassIsFlagAvailable(f))
    return;
  FrameKillTimer(c->frame, FRAME_KEY_TIMER);
  if (f == c->pending) {
    if (CompassIsFlagPlaced(f)) {
      CompassClearFlags(f);
      EndDrag(c);
      FrameDragCancel();
    }
    c->pending = COMPASS_FLAG_NONE;
    return;
  }
  FrameSetTimer(c->frame, FRAME_KEY_TIMER, COMPASS_KEY_SECONDS);
  c->pending = f;
}

void OnKeyTimer(Compass* c) {
  if (c->pending == COMPASS_FLAG_NONE)
    return;
  if (c->dragged == c->pending) {
    EndDrag(c);
    FrameDragCancel();
  } else {
    if (c->dragged == COMPASS_FLAG_NONE)
      c->startDrag = true;
    c->dragged = c->pending;
    Repaint(c);
  }
  c->pending = COMPASS_FLAG_NONE;
}

void OnClearAll(Compass* c) {
  CompassClearFlags(COMPASS_FLAG_NONE);
  EndDrag(c);
  FrameDragCancel();
}

void SetMarkerTooltip(Compass* c, u32 hovered, const float markerPoint[2]) {
  c->hoveredMarker = hovered;
  if (c->markers)
    c->markers->SetHovered(hovered);
  MapMarker marker;
  if (!hovered || !CharCliMarkerGet(hovered - 1, &marker) || !marker.tooltip) {
    FrameClearTooltip(c->frame);
    return;
  }
  FrameSetTooltip(c->frame, 0, &UiTipTextProc, const_cast<char16_t*>(marker.tooltip),
                  u32((StrLen(marker.tooltip) + 1) * sizeof(char16_t)));
  float screen[2], centre[2], mid[2];
  FrameGetScreenDims(screen);
  const float local[2] = {c->geometry.width / 2, c->geometry.height / 2};
  FrameClientToScreen(centre, c->frame, local);
  mid[0] = screen[0] / 2;
  mid[1] = screen[1] / 2;
  u32 code = centre[0] < mid[0] ? 10 : 12;
  float offset[2] = {centre[0] < mid[0] ? 12.0f : -12.0f, 0};
  if (centre[1] > mid[1]) {
    offset[1] = -12;
  } else {
    offset[1] = 12;
    code -= 7;
  }
  const float at[2] = {markerPoint[0] + offset[0], markerPoint[1] + offset[1]};
  FrameSetTooltipRect(c->frame, 3, code, at);
}

void OnDragOver(Compass* c, const FrameDragMsg* d) {
  if (d->kind != 0)
    return;
  if (d->acceptWord)
    *d->acceptWord = 1;
  const float point[2] = {d->x, d->y};
  if (c->arc && c->arc->Hover(point))
    Repaint(c);
  if (!c->markers)
    return;
  float markerPoint[2] = {0, 0};
  const u32 hovered = c->markers->HitTest(point, markerPoint);
  if (hovered != c->hoveredMarker)
    SetMarkerTooltip(c, hovered, markerPoint);
}

void OnDrop(Compass* c, const FrameDragMsg* d) {
  if (d->kind != 0)
    return;  // only the compass's own flag drags land here
  const float point[2] = {d->x, d->y};
  bool clear;
  const u32 b = ButtonUnder(c, point, &clear);
  if (b != COMPASS_FLAG_NONE && !CompassIsFlagAvailable(b)) {
    EndDrag(c);
    return;
  }
  // The record's last word, after the modifiers, is its flag word.
  if (d->doubleClick & 1) {
    CompassClearFlags(b);
    EndDrag(c);
    return;
  }
  if (clear) {
    CompassClearFlags(COMPASS_FLAG_NONE);
    EndDrag(c);
    return;
  }
  if (b != COMPASS_FLAG_NONE) {
    if (b == c->dragged) {
      c->dragged = COMPASS_FLAG_NONE;
    } else {
      c->startDrag = true;
      c->dragged = b;
    }
    Repaint(c);
    return;
  }
  const u32 flag = c->dragged;
  if (flag < COMPASS_FLAGS) {
    float markerPoint[2];
    const u32 hit = c->markers ? c->markers->HitTest(point, markerPoint) : 0;
    MapMarker marker;
    if (hit && CharCliMarkerGet(hit - 1, &marker))
      CompassSendFlag(flag, AgentPoint{marker.x, marker.y, 0, 0});
    else if (c->canvas)
      c->canvas->OnMouseDown(point, true, flag);
  }
  EndDrag(c);
}

void OnDragSourceMove(Compass* c, const FrameDragMsg* d) {
  if (c->dragged >= COMPASS_FLAGS)
    return;
  char16_t name[3];
  const u32 cursor = c->dragged < COMPASS_FLAG_BUTTONS ? COMPASS_FLAG_CURSORS[c->dragged]
                                                       : COMPASS_FLAG_CURSORS[1];
  FileIdToName(cursor, name);
  const u32 hotspot[2] = {0, 0};
  FrameSetCursorFileEx(c->frame, name, hotspot);
  if (d->accept == 0) {
    FileIdToName(COMPASS_CURSOR_REFUSED, name);
    FrameSetCursorFile(c->frame, name);
  }
}

void OnDragSourceEnd(Compass* c, const FrameDragMsg* d) {
  if (d->kind != 0)
    return;
  FrameClearCursor(c->frame);
  c->hoveredMarker = 0;
  if (c->markers)
    c->markers->SetHovered(0);
  FrameClearTooltip(c->frame);
  if (d->accept == 0)
    EndDrag(c);
}

void OnQuest(Compass* c, u32 id, const void* msg) {
  if (!c->agents)
    return;
  switch (id) {
    case UI_MSG_QUEST_ACTIVE_CLEARED:
      c->agents->ClearQuest();
      return;
    case UI_MSG_QUEST_REMOVED:
      if (msg && c->agents->GetQuestId() == s32(static_cast<const UiMsgValue*>(msg)->value))
        c->agents->ClearQuest();
      return;
  }
  if (!msg)
    return;
  const auto* q = static_cast<const QuestMarkerMsg*>(msg);
  u32 active = 0, mission = 0;
  AgentPoint marker{};
  if (CharCliChallengeGetActive(&active, &marker, &mission) && active != q->quest)
    return;
  if (std::isfinite(q->x) || std::isfinite(q->y))
    c->agents->SetQuest(q->quest, q->x, q->y, true);
  else
    c->agents->ClearQuest();
}

void OnUiMessage(Compass* c, u32 id, const void* msg) {
  switch (id) {
    case UI_MSG_MAP_EXPLORED:
      if (c->markers)
        c->markers->Recheck();
      return;
    case UI_MSG_MAP_MARKER_CHANGED:
      if (c->markers && msg)
        c->markers->Changed(static_cast<const UiMsgValue*>(msg)->value);
      return;
    case UI_MSG_COMPASS_DRAWING:
      if (c->canvas && msg) {
        const auto* m = static_cast<const UiMsgCompassDrawing*>(msg);
        c->canvas->OnRemoteStroke(m->sender, m->stroke, m->count, m->knots);
      }
      return;
    case UI_MSG_COMPASS_PING:
      if (c->canvas && msg) {
        const auto* m = static_cast<const UiMsgCompassPing*>(msg);
        c->canvas->AddPing(float(m->x) * COMPASS_KNOT_UNITS, float(m->y) * COMPASS_KNOT_UNITS,
                           m->color);
      }
      return;
    case UI_MSG_HERO_FLAG_SET:
      if (c->canvas && msg) {
        const auto* m = static_cast<const UiMsgHeroFlag*>(msg);
        const bool near = c->markers && c->markers->NearWorld(m->point.x, m->point.y) != 0;
        c->canvas->OnFlagMoved(m->agent, m->point, near);
      }
      return;
    case UI_MSG_PARTY_FLAG_SET:
      if (c->canvas && msg) {
        const auto* m = static_cast<const UiMsgPoint*>(msg);
        const bool near = c->markers && c->markers->NearWorld(m->x, m->y) != 0;
        c->canvas->OnFlagMoved(0, *m, near);
      }
      return;
    case UI_MSG_PARTY_PLAYER_AGENT:
      // {player, agent, player that lost it}: the party marks an agent.
      if (c->canvas && msg) {
        const u32 agent = static_cast<const u32*>(msg)[1];
        if (agent)
          c->canvas->PingAgent(agent);
      }
      return;
    case UI_MSG_PARTY_HENCHMAN_ADD:
    case UI_MSG_PARTY_HENCHMAN_REMOVE:
    case UI_MSG_PARTY_HERO_ADD:
    case UI_MSG_PARTY_HERO_REMOVE:
    case UI_MSG_PARTY_LEADER:
      Repaint(c);
      return;
    case UI_MSG_QUEST_ADDED:
    case UI_MSG_QUEST_ACTIVE_SET:
    case UI_MSG_QUEST_FOCUS:
    case UI_MSG_QUEST_MARKER_SET:
    case UI_MSG_QUEST_ACTIVE_CLEARED:
    case UI_MSG_QUEST_REMOVED:
      OnQuest(c, id, msg);
      return;
  }
}

bool ValidPoint(const FrameMouseMsg* m) {
  return m && std::isfinite(m->x) && std::isfinite(m->y);
}

}  // namespace

bool CompassPlaceFlagAtScreenPoint(u32 flag, const float point[2]) {
  if (flag >= COMPASS_FLAGS || !Finite(point[0], point[1]))
    return false;
  Coord3f nearPoint, farPoint;
  GrTransformUnprojectPoint(&nearPoint, point[0], point[1], false);
  GrTransformUnprojectPoint(&farPoint, point[0], point[1], true);
  Coord3f dir{farPoint.x - nearPoint.x, farPoint.y - nearPoint.y, farPoint.z - nearPoint.z};
  const float length = std::sqrt(dir.x * dir.x + dir.y * dir.y + dir.z * dir.z);
  if (!(length > 0) || !std::isfinite(length))
    return false;
  dir = {dir.x / length, dir.y / length, dir.z / length};
  Coord3f hit;
  u32 plane = 0;
  if (!MapGetContext() || !MapIntersectSegment(nearPoint, dir, &hit, &plane))
    return false;
  CompassSendFlag(flag, AgentPoint{hit.x, hit.y, plane, 0});
  return true;
}

void CompassPlaceFlagAtWorldPoint(u32 flag, const float point[2]) {
  if (flag < COMPASS_FLAGS && Finite(point[0], point[1]))
    CompassSendFlag(flag, AgentPoint{point[0], point[1], 0, 0});
}

Compass* CompassOf(u32 frame) {
  Compass* c = nullptr;
  if (FrameIsValid(frame) && FrameHasClass(frame, &CompassFrameProc))
    FrameSendMessage(frame, FRAME_COMPASS_MSG_OBJECT, nullptr, &c);
  return c;
}

void CompassOnPreRender(Compass* c, float elapsed) {
  if (c->startDrag) {
    FrameDragBegin(c->frame, 0, 1, 0, nullptr, 0);
    FrameClearContent(c->frame);
    c->startDrag = false;
  }
  if (!c->map)
    return;
  const u32 controlled = AvGetControlledAgent();
  if (controlled && AvValidate(controlled)) {
    Coord3f p;
    AvGetPosition(&p, controlled);
    c->target[0] = p.x;
    c->target[1] = p.y;
  } else if (const u32 markerId = AvGetMarkerId()) {
    MapMarker marker;
    if (CharCliMarkerGet(markerId, &marker)) {
      c->target[0] = marker.x;
      c->target[1] = marker.y;
    }
  }
  if (MissionCliIsObserver()) {
    MathSmooth2 s{FRAME_SMOOTH_SECONDS, {c->centre[0], c->centre[1]}, {c->target[0], c->target[1]},
                  {c->velocity[0], c->velocity[1]}};
    MathSmoothDamp2(&s, elapsed);
    c->centre[0] = s.value[0];
    c->centre[1] = s.value[1];
    c->velocity[0] = s.velocity[0];
    c->velocity[1] = s.velocity[1];
  } else {
    c->centre[0] = c->target[0];
    c->centre[1] = c->target[1];
  }
  float view[3] = {0, 0, 0};
  GmCamGetViewDirection(view, false);
  float length = view[0] * view[0] + view[1] * view[1];
  if (length > 0.001f) {
    MathFastRsqrt(&length);
    c->view[0] = view[0] * length;
    c->view[1] = view[1] * length;
  }
  float rotation[2] = {c->view[0], c->view[1]};
  if (CompassIsNorthUp()) {
    rotation[0] = 0;
    rotation[1] = 1;
  }
  c->canvas->PreRender(c->centre, rotation);
  c->ring->SetDirection(rotation);
  c->map->Update(c->centre, rotation);
  c->agents->Update(c->centre, rotation, c->view, elapsed);
  c->markers->Update(c->centre, rotation);
}

u32 CompassFrameProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  switch (hdr->msgId) {
    case FRAME_MSG_CREATE:
      Create(hdr);
      return FrameCallBaseProc(hdr, msg, param);
    case FRAME_MSG_DESTROY:
      Destroy(hdr);
      return FrameCallBaseProc(hdr, msg, param);
    case FRAME_MSG_MEASURE:
      OnMeasure(static_cast<const FrameMeasureMsg*>(msg));
      return 0;
  }
  Compass* c = Of(hdr);
  if (!c)
    return FrameCallBaseProc(hdr, msg, param);
  switch (hdr->msgId) {
    case FRAME_COMPASS_MSG_OBJECT:
      if (param)
        *static_cast<Compass**>(param) = c;
      return 0;
    case FRAME_MSG_PAINT_DONE:
      FrameCallBaseProc(hdr, msg, param);
      if (msg)
        OnSize(c, static_cast<const FramePaintDoneMsg*>(msg));
      return 0;
    case FRAME_MSG_HIT_TEST_CLIENT: {
      auto* h = static_cast<FrameHitTestMsg*>(msg);
      if (!h || !h->element)
        return 0;
      float markerPoint[2];
      const bool hit = (c->arc && c->arc->HitTest(h->point)) ||
                       (c->markers && c->markers->HitTest(h->point, markerPoint)) ||
                       (c->canvas && c->canvas->IsInDisc(h->point));
      *h->element = hit ? 1 : 0;
      return 0;
    }
    case FRAME_MSG_MOUSE_DOWN: {
      const auto* m = static_cast<const FrameMouseMsg*>(msg);
      if (!ValidPoint(m) || m->button != 0)
        return 0;
      const float point[2] = {m->x, m->y};
      if (c->arc && c->arc->HitTest(point))
        return 0;
      if (c->canvas)
        c->canvas->OnMouseDown(point, false, COMPASS_FLAG_NONE);
      return 0;
    }
    case FRAME_MSG_MOUSE_OVER:
      if (FrameMsgValueOf(msg) == 0 && c->arc) {
        c->arc->ForgetHover();
        Repaint(c);
      }
      return FrameCallBaseProc(hdr, msg, param);
    case FRAME_MSG_MOUSE_FOCUS:
      if (FrameMsgValueOf(msg) == 0) {
        c->hoveredMarker = 0;
        if (c->markers)
          c->markers->SetHovered(0);
        FrameClearTooltip(c->frame);
      }
      return FrameCallBaseProc(hdr, msg, param);
    case FRAME_MSG_MOUSE_MOVE: {
      const auto* m = static_cast<const FrameMouseMsg*>(msg);
      if (!ValidPoint(m))
        return 0;
      const float point[2] = {m->x, m->y};
      if (c->arc && c->arc->Hover(point))
        Repaint(c);
      if (c->canvas)
        c->canvas->OnMouseMove(point);
      return 0;
    }
    case FRAME_MSG_CLICK: {
      const auto* m = static_cast<const FrameMouseMsg*>(msg);
      if (!ValidPoint(m))
        return 0;
      const float point[2] = {m->x, m->y};
      OnClick(c, point);
      if (c->canvas)
        c->canvas->OnMouseUp(point);
      return 0;
    }
    case FRAME_MSG_TIMER:
      if (!msg || static_cast<const FrameTimerMsg*>(msg)->timerId == FRAME_KEY_TIMER)
        OnKeyTimer(c);
      return 0;
    case FRAME_MSG_DRAG_TARGET_OVER:
      if (msg)
        OnDragOver(c, static_cast<const FrameDragMsg*>(msg));
      return 0;
    case FRAME_MSG_DRAG_TARGET:
      if (msg)
        OnDrop(c, static_cast<const FrameDragMsg*>(msg));
      return 0;
    case FRAME_MSG_DRAG_SOURCE_MOVE:
      if (msg)
        OnDragSourceMove(c, static_cast<const FrameDragMsg*>(msg));
      return 0;
    case FRAME_MSG_DRAG_SOURCE:
      if (msg)
        OnDragSourceEnd(c, static_cast<const FrameDragMsg*>(msg));
      return 0;
    case FRAME_MSG_PRE_RENDER:
      CompassOnPreRender(c, msg ? *static_cast<const float*>(msg) : 0.0f);
      return 0;
    case FRAME_CTL_SCREEN_POINT: {
      const u32 flag = c->dragged;
      if (flag == COMPASS_FLAG_NONE)
        return 0;
      if (msg) {
        const auto* d = static_cast<const FrameDragMsg*>(msg);
        const float point[2] = {d->x, d->y};
        CompassPlaceFlagAtScreenPoint(flag, point);
      }
      EndDrag(c);
      return 1;
    }
    case FRAME_CTL_WORLD_POINT:
      if (c->dragged != COMPASS_FLAG_NONE) {
        if (msg) {
          const auto* p = static_cast<const AgentPoint*>(msg);
          const float point[2] = {p->x, p->y};
          CompassPlaceFlagAtWorldPoint(c->dragged, point);
        }
        EndDrag(c);
      }
      return 0;
    case FRAME_CTL_IS_DRAGGING:
      return c->dragged != COMPASS_FLAG_NONE ? 1 : 0;
    case CTL_SHOW_PATH:
      if (c->canvas && msg) {
        const auto* p = static_cast<const CompassPathMsg*>(msg);
        c->canvas->ShowPath(p->count, p->points);
      }
      return 0;
    case FRAME_CTL_KEY:
      OnKey(c, FrameMsgValueOf(msg));
      return 0;
    case FRAME_CTL_CLEAR_ALL:
      OnClearAll(c);
      return 0;
    case FRAME_CTL_DRAGGED:
      return c->dragged;
    case CTL_PLACED:
      return CompassIsFlagPlaced(FrameMsgValueOf(msg)) ? 1 : 0;
  }
  if (hdr->msgId >= 0x10000000) {
    OnUiMessage(c, hdr->msgId, msg);
    return 0;
  }
  return FrameCallBaseProc(hdr, msg, param);
}
