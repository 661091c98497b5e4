#include <cstring>

#include "base/rtl/file.h"
#include "base/rtl/handle.h"
#include "engine/gr/grfvf.h"
#include "engine/gr/grgeoset.h"
#include "engine/gr/grmaterial.h"
#include "engine/gr/grmodel.h"
#include "engine/gr/grsolid.h"
#include "engine/gr/grtrans.h"
#include "game/agentview/av.h"
#include "game/const/const.h"
#include "game/mission/missioncli.h"
#include "engine/frame/frame.h"
#include "engine/frame/framecontent.h"
#include "engine/map/map.h"
#include "engine/map/mapint.h"
#include "engine/text/text.h"
#include "game/ui/game/map/gmmapwindow.h"
#include "game/uimsg/uimsg.h"

namespace {

constexpr u32 MAP_WINDOW_MSG_OBJECT = 0x7000;  // answers the object (param: CMapWindow**)
constexpr u32 UI_MSG_FIRST = 0x10000000, UI_MSG_LAST = 0x10000166;

CMapWindow* Of(const FrameMsgHeader* hdr) {
  return hdr->param ? reinterpret_cast<CMapWindow*>(*hdr->param) : nullptr;
}

GmMapMouse Mouse(const FrameMouseMsg& m) {
  GmMapMouse mouse;
  mouse.x = m.x;
  mouse.y = m.y;
  mouse.flags = m.doubleClick ? 1 : 0;
  mouse.modifiers = m.modifiers;
  return mouse;
}

void Create(const FrameMsgHeader* hdr) {
  if (!hdr->param || *hdr->param)
    return;
  float worldRect[4] = {0, 0, 0, 0};
  if (MapGetContext())
    MapGetRect(worldRect);
  auto* window = new CMapWindow(FrameTestStyles(hdr->frameId, GMMAP_WINDOW_STYLE_FIXED) != 0,
                                worldRect, hdr->frameId);
  *hdr->param = reinterpret_cast<unsigned_ptr>(window);
  FrameSetMouseFlags(hdr->frameId, 34, 0);
  FrameSetMouseFlags(hdr->frameId, 8, 0);
  // The title names the map when its mission has a name.
  const u32 mission = MissionCliGetMissionId();
  const ConstMissionData* record = mission < MISSIONS ? ConstMissionGetData(mission) : nullptr;
  if (record && record->name)
    FrameSetTitle(hdr->frameId,
                  TextEncodeParams(GMMAP_WINDOW_TITLE_NAMED, TEXT_PARAM_CODED1,
                                   TextEncode(GMMAP_WINDOW_TITLE), TEXT_PARAM_CODED1 + 1,
                                   TextEncode(record->name)));
  else
    FrameSetTitle(hdr->frameId, TextEncode(GMMAP_WINDOW_TITLE));
  for (u32 id : {FRAME_MSG_PRE_RENDER, UI_MSG_MAP_EXPLORED, UI_MSG_HERO_FLAG_SET,
                 UI_MSG_PARTY_FLAG_SET, UI_MSG_GUILD_HALL_LIST, UI_MSG_QUEST_ADDED,
                 UI_MSG_QUEST_ACTIVE_CLEARED, UI_MSG_QUEST_ACTIVE_SET, UI_MSG_QUEST_MARKER_UPDATED,
                 UI_MSG_QUEST_REMOVED, UI_MSG_QUEST_MARKER_SET, UI_MSG_MAP_MARKER_CHANGED})
    FrameRegisterMessage(hdr->frameId, id);
  // Observers' agent layer follows the controlled agent.
  if (MissionCliIsObserver())
    FrameRegisterMessage(hdr->frameId, UI_MSG_AGENT_CONTROLLED_CHANGED);
}

// The inset's callout towards its anchor, added to the content being
// rebuilt.
void AddCallout(u32 frame, const CMapWindow& window, const FramePaintDoneMsg& paint) {
  if (!(paint.invalidLayers & 1))
    return;
  const u32 parent = FrameGetParent(frame);
  float anchor[2];
  if (!parent || !FrameConvertPoint(anchor, parent, window.GetAnchor(), frame))
    return;
  GmMapCallout callout = GmMapBuildCallout(paint.clientRect, anchor);
  if (!callout.triangles)
    return;
  const u32 colour = GMMAP_CALLOUT_COLOUR;
  HGrTexture texture = GrTextureCreateColor(&colour);
  if (!texture)
    return;
  const u32 op = 7;
  HGrMaterial material = GrMaterialCreate(1, &texture, &op, nullptr, nullptr, nullptr, 0, 0);
  HandleClose(texture);
  if (!material)
    return;
  HGrGeoset geoset = GrGeosetCreate(4, GR_FVF_POSITION, callout.vertices, 3 * callout.triangles,
                                    callout.indices, 0);
  if (geoset) {
    if (HGrModel model = GrModelCreate(1, &geoset, &material, nullptr, nullptr)) {
      // Drawn as the frame's own content models are: their tag and layer
      // and the identity world transform.
      GrModelSetTag(model, HandleKey("frme"));
      GrModelSetLayer(model, 6);
      GrTransformPush(GR_TRANSFORM_WORLD);
      GrTransformLoadIdentity(GR_TRANSFORM_WORLD);
      GrModelSetWorldTransform(model, 0);
      GrTransformPop(GR_TRANSFORM_WORLD, 1);
      FrameAddModels(frame, 1, &model, 0);
      HandleClose(model);
    }
    HandleClose(geoset);
  }
  HandleClose(material);
}

void Destroy(const FrameMsgHeader* hdr) {
  if (!hdr->param)
    return;
  delete Of(hdr);
  *hdr->param = 0;
}

}  // namespace

CMapWindow* GmMapWindowOf(u32 frameId) {
  CMapWindow* window = nullptr;
  if (FrameIsValid(frameId) && FrameHasClass(frameId, &GmMapWindowProc))
    FrameSendMessage(frameId, MAP_WINDOW_MSG_OBJECT, nullptr, &window);
  return window;
}

u32 GmMapWindowProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  switch (hdr->msgId) {
    case FRAME_MSG_GET_CLASS_INFO: {
      auto* info = static_cast<FrameClassInfo*>(msg);
      if (info && info->styles)
        *info->styles |= FRAME_STYLE_NORMALIZED_MOUSE;
      return 0;
    }
    case FRAME_MSG_CREATE:
      Create(hdr);
      return FrameCallBaseProc(hdr, msg, param);
    case FRAME_MSG_DESTROY:
      Destroy(hdr);
      return FrameCallBaseProc(hdr, msg, param);
  }
  CMapWindow* w = Of(hdr);
  if (!w)
    return FrameCallBaseProc(hdr, msg, param);
  const u32 frame = hdr->frameId;
  switch (hdr->msgId) {
    case MAP_WINDOW_MSG_OBJECT:
      if (param)
        *static_cast<CMapWindow**>(param) = w;
      return 0;
    case FRAME_MSG_MOUSE_DOWN:
      if (msg && w->MouseDown(Mouse(*static_cast<const FrameMouseMsg*>(msg))) ==
                     GmMapClick::Drag) {
        char16_t name[3];
        FileIdToName(GMMAP_DRAG_CURSOR_FILE, name);
        const u32 hotspot[2] = {6, 6};
        FrameSetCursorFileEx(frame, name, hotspot);
      }
      return 0;
    case FRAME_MSG_MOUSE_MOVE:
      if (msg) {
        const auto* m = static_cast<const FrameMouseMsg*>(msg);
        w->MouseMove(Mouse(*m), m->buttonState);
      }
      return 0;
    case FRAME_MSG_CLICK:
      if (w->IsDragging()) {
        w->MouseUp();
        FrameClearCursor(frame);
      }
      return 0;
    case FRAME_MSG_WHEEL:
      if (msg)
        w->Wheel(s32(static_cast<const FrameMouseMsg*>(msg)->button));
      return 0;
    case FRAME_MSG_DRAG_TARGET:
      if (msg) {
        const auto* d = static_cast<const FrameDragMsg*>(msg);
        AgentPoint world;
        if (w->DropPoint(d->x, d->y, &world))
          FrameNotify(frame, GMMAP_NOTIFY_DROP, 0, reinterpret_cast<unsigned_ptr>(&world));
      }
      return 0;
    case FRAME_MSG_DRAG_TARGET_OVER:
      if (msg) {
        const auto* d = static_cast<const FrameDragMsg*>(msg);
        if (d->acceptWord)
          *d->acceptWord = w->DropQuery(d->x, d->y, d->kind) ? 1 : 0;
      }
      return 0;
    case FRAME_MSG_LAYOUT:
      if (msg) {
        const auto* l = static_cast<const FrameLayoutMsg*>(msg);
        w->Layout(l->width, l->height);
      }
      break;
    case FRAME_MSG_PRE_RENDER:
      w->PreRender(msg ? *static_cast<const float*>(msg) : 0.0f);
      return 0;
    case FRAME_MSG_RENDER:
      w->Render();
      break;
    case FRAME_MSG_PAINT_DONE:
      if (msg && FrameTestStyles(frame, GMMAP_WINDOW_STYLE_FIXED))
        AddCallout(frame, *w, *static_cast<const FramePaintDoneMsg*>(msg));
      break;
    case GMMAP_MSG_SET_ANCHOR:
      if (msg)
        w->SetAnchor(static_cast<const float*>(msg));
      return 0;
  }
  if (hdr->msgId >= UI_MSG_FIRST && hdr->msgId <= UI_MSG_LAST) {
    w->UiMessage(hdr->msgId, msg);
    return 0;
  }
  return FrameCallBaseProc(hdr, msg, param);
}
