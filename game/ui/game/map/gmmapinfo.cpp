#include "game/ui/game/map/gmmapinfo.h"

#include <algorithm>

#include <cstring>

#include "base/os/errdump/ederror.h"
#include "base/rtl/file.h"
#include "base/rtl/handle.h"
#include "base/rtl/log.h"
#include "engine/controls/ctlframelist.h"
#include "engine/controls/ctltext.h"
#include "engine/controls/ctltextml.h"
#include "engine/controls/ctltextsel.h"
#include "engine/frame/frame.h"
#include "engine/frame/framecontent.h"
#include "engine/frame/frametext.h"
#include "engine/gr/grgeoset.h"
#include "engine/gr/grmaterial.h"
#include "engine/gr/grmodel.h"
#include "engine/gr/grtrans.h"
#include "engine/gr/grsolid.h"
#include "engine/text/text.h"
#include "game/const/const.h"
#include "game/guild/cli/guildcli.h"
#include "game/ui/controls/uictldivider.h"
#include "game/ui/controls/uictlpriv.h"
#include "game/ui/controls/uictlskin.h"
#include "game/ui/game/map/gmmaphelp.h"
#include "game/ui/uiapi.h"
#include "game/ui/uidistrict.h"
#include "game/ui/uimissionimage.h"
#include "game/ui/uitabard.h"
#include "game/uimsg/uimsg.h"

namespace {

constexpr u32 MISSIONS_NONE = 877;
constexpr u32 FLAG_PORT = 0x10000;
constexpr u32 LANGUAGE_NONE = 18;
constexpr u32 TERRITORY_NONE = 7;
constexpr u32 TEXT_LINE = 2;
constexpr u32 TEXT_PARAGRAPH = 7;
constexpr u32 TEXT_NO_SIDE = 3;
constexpr u32 WEDGE_TEX_OP = 7;
constexpr u32 WEDGE_MATERIAL_FLAGS = 992;
constexpr u32 TABARD_BORDER_FILE = 175175;  // two-word name 0xAF46 0x0102

struct Panel {
  u32 frame = 0;
  GmMapTravelDestination destination{LANGUAGE_NONE, -1, MISSIONS_NONE, TERRITORY_NONE};
  u32 mission = MISSIONS_NONE;
  float point[2] = {0, 0};
};

Panel* Of(const FrameMsgHeader* hdr) {
  return hdr->param ? reinterpret_cast<Panel*>(*hdr->param) : nullptr;
}

u32 Create(u32 parent, u32 styles, u32 id, FrameProc proc, void* param, const char16_t* name,
           s32 layer = 0) {
  const u32 child = FrameCreate(parent, styles, id, proc, param, name);
  if (child && layer)
    FrameSetLayer(child, layer);
  return child;
}

void SetDestination(Panel* p, u32 mission) {
  s32 territory = s32(TERRITORY_NONE), language = s32(LANGUAGE_NONE);
  UiGetPreferredDistrict(mission, &territory, &language);
  p->destination = {u32(language), 0, mission, u32(territory)};
}

void Refresh(Panel* p) {
  const ConstMissionData* record = ConstMissionGetData(p->mission);
  if (!record)
    return;
  const GuildHallEntry* hall = record->territory ? GuildCliFindGuildHall(p->mission) : nullptr;
  if (const u32 district = FrameGetChild(p->frame, GMMAP_INFO_CHILD_DISTRICT)) {
    u32 mission = p->destination.mission;
    const ConstMissionData* dest = ConstMissionGetData(mission);
    // A record whose successor is missing (archive data) is shown itself.
    if (dest && (dest->flags & GMMAP_FLAG_HAS_SUCCESSOR) && dest->successor < MISSIONS_NONE)
      mission = dest->successor;
    UiDistrict d{mission, s32(p->destination.territory), s32(p->destination.language),
                 p->destination.district};
    FrameSendMessage(district, UI_DISTRICT_MSG_SET, &d, nullptr);
  }
  if (const u32 image = FrameGetChild(p->frame, GMMAP_INFO_CHILD_IMAGE))
    FrameSendMessage(image, UI_MISSION_IMAGE_MSG_SHOW, reinterpret_cast<void*>(unsigned_ptr(p->mission)),
                     nullptr);
  if (const u32 title = FrameGetChild(p->frame, GMMAP_INFO_CHILD_TITLE))
    CtlTextSetCodedText(title, TextEncode(record->name));
  if (const u32 desc = FrameGetChild(p->frame, GMMAP_INFO_CHILD_DESCRIPTION)) {
    TextBuffer text;
    GmMapInfoBuildDescription(p->mission, &text);
    CtlTextMlSetCodedText(desc, text.Ptr());
  }
  if (const u32 tabard = FrameGetChild(p->frame, GMMAP_INFO_CHILD_TABARD)) {
    FrameShow(tabard, hall != nullptr);
    if (hall) {
      UiTabardShow show{0, hall->tabard};
      FrameSendMessage(tabard, UI_TABARD_MSG_SHOW, &show, nullptr);
    }
  }
}

void OnCreate(const FrameMsgHeader* hdr, void* msg) {
  ASSERTMSG(hdr->param && !*hdr->param, "!object");
  const auto* create = msg ? static_cast<const GmMapInfoCreate*>(*static_cast<void**>(msg)) : nullptr;
  ASSERTMSG(create, "createParam");
  if (!hdr->param || *hdr->param || !create)
    return;
  const ConstMissionData* record = ConstMissionGetData(create->mission);
  if (!record) {
    LogPrintfAnsi(2, "Map info: no mission %u", create->mission);
    return;
  }
  auto* p = new Panel;
  p->frame = hdr->frameId;
  p->mission = create->mission;
  p->point[0] = create->x;
  p->point[1] = create->y;
  *hdr->param = reinterpret_cast<unsigned_ptr>(p);
  const u32 frame = hdr->frameId;
  const bool hall = record->type == GMMAP_TYPE_GUILD_HALL;
  // The record comes from the archive: a guild hall marked as a port is
  // shown as a guild hall.
  const bool port = (record->flags & FLAG_PORT) != 0 && !hall;
  if ((record->flags & FLAG_PORT) && hall)
    LogPrintfAnsi(2, "Map info: mission %u is a guild hall and a port", p->mission);

  if (const u32 border = Create(frame, 0, GMMAP_INFO_CHILD_BORDER, &UiCtlPanelProc, nullptr,
                                u"BorderThumb", 2))
    (void)border;
  Create(frame, 0x222000, GMMAP_INFO_CHILD_CANCEL, &UiCtlBtnProc,
         const_cast<char16_t*>(TextEncode(GMMAP_INFO_TEXT_CANCEL)), u"BtnCancel");
  Create(frame, 0x224000, GMMAP_INFO_CHILD_TRAVEL, &UiCtlBtnProc,
         const_cast<char16_t*>(TextEncode(GMMAP_INFO_TEXT_TRAVEL)), u"BtnTravel");
  if (!hall)
    Create(frame, UI_DISTRICT_STYLE_FULL_WIDTH, GMMAP_INFO_CHILD_DISTRICT, &UiCtlDistrictProc,
           nullptr, u"District");
  unsigned_ptr imageMission = p->mission;
  Create(frame, UI_MISSION_IMAGE_STYLE_PLAIN, GMMAP_INFO_CHILD_IMAGE, &UiMissionImageProc,
         &imageMission, u"ImgThumb");
  Create(frame, 0, GMMAP_INFO_CHILD_TABARD, &GmMapInfoTabardProc, nullptr, u"TabardAlliance", 1);
  Create(frame, 0x20000, GMMAP_INFO_CHILD_DESCRIPTION, &CtlTextMlProc, nullptr, u"TxtDesc");
  if (const u32 title = Create(frame, 0xa4000, GMMAP_INFO_CHILD_TITLE, &CtlTextProc, nullptr,
                               u"TxtTitle"))
    FrameSetTextStyle(title, 8);

  // A port lists the other worlds' ports; with none unlocked yet the panel
  // shows without the list.
  std::vector<u32> ports;
  if (port)
    GmMapInfoPorts(p->mission, &ports);
  u32 destination = p->mission;
  if (!ports.empty()) {
    Create(frame, 0x4000, GMMAP_INFO_CHILD_PORTS_GAP, &UiCtlDividerProc, nullptr, u"GapPorts");
    const u32 list = Create(frame, 0x20000, GMMAP_INFO_CHILD_PORTS, &CtlFrameListSelectProc,
                            nullptr, u"ListPorts");
    if (const u32 label = Create(frame, 0x80000, GMMAP_INFO_CHILD_PORTS_TITLE, &CtlTextProc,
                                 nullptr, u"TxtPorts")) {
      FrameSetTextStyle(label, 8);
      CtlTextSetCodedText(label, TextEncode(GMMAP_INFO_TEXT_PORTS));
    }
    if (list) {
      for (u32 portMission : ports) {
        const u32 row = CtlFrameListAddItem(list, 0x4000, portMission, &UiCtlSelectableTextProc,
                                            nullptr);
        const ConstMissionData* r = ConstMissionGetData(portMission);
        if (row && r)
          FrameSendMessage(row, CTL_TEXTSEL_MSG_SET_CODED_TEXT,
                           const_cast<char16_t*>(TextEncode(r->name)), nullptr);
      }
      FrameSendMessage(list, CTL_FRAMELIST_MSG_SELECT,
                       reinterpret_cast<void*>(unsigned_ptr(ports.front())), nullptr);
      u32 selected = MISSIONS_NONE;
      if (CtlFrameListGetSelection(list, &selected))
        destination = selected;
      else
        destination = ports.front();
    }
  }
  FrameSetForm(frame, hall   ? u"GmMapInfo-GuildHall"
                      : !ports.empty() ? u"GmMapInfo-UsingPortList"
                                       : u"GmMapInfo");
  SetDestination(p, destination);
  Refresh(p);
  FrameRegisterMessage(frame, UI_MSG_GUILD_HALL_LIST);
}

void DrawPointer(Panel* p) {
  float point[2];
  FrameConvertPoint(point, FrameGetParent(p->frame), p->point, p->frame);
  float rect[4];
  FrameGetRect(rect, p->frame);
  // In the panel's own coordinates: {0, 0} at its bottom left.
  const float w = rect[2] - rect[0], h = rect[3] - rect[1];
  const float inner[4] = {5, 3, w - 4, h - 4};
  float vertices[4][2];
  u16 indices[6];
  const u32 count = GmMapInfoWedge(point, inner, vertices, indices);
  if (!count)
    return;
  struct Vertex {
    float x, y, z, u, v;
  } v[4];
  for (u32 i = 0; i < 4; ++i)
    v[i] = {vertices[i][0], vertices[i][1], 0, 0.5f, 0.5f};
  HGrGeoset geoset = GrGeosetCreate(4, GR_FVF_POSITION | GR_FVF_TEXCOORDS(1), v, count, indices, 0);
  const u32 colour = GMMAP_INFO_WEDGE_COLOUR;
  HGrTexture texture = GrTextureCreateColor(&colour);
  const u32 texOp = WEDGE_TEX_OP, layerFlags = 0x12;
  HGrMaterial material = texture ? GrMaterialCreate(1, &texture, &texOp, &layerFlags, nullptr,
                                                    nullptr, WEDGE_MATERIAL_FLAGS, 0)
                                 : nullptr;
  if (geoset && material) {
    HGrModel model = GrModelCreate(1, &geoset, &material, nullptr, nullptr);
    if (model) {
      // Drawn as the frame's own content models are: their tag and layer,
      // the identity world transform, and the model's colour (the layer's
      // alpha comes from it) following the panel's opacity.
      GrModelSetTag(model, HandleKey("frme"));
      GrModelSetLayer(model, 6);
      GrTransformPush(GR_TRANSFORM_WORLD);
      GrTransformLoadIdentity(GR_TRANSFORM_WORLD);
      GrModelSetWorldTransform(model, 0);
      GrTransformPop(GR_TRANSFORM_WORLD, 1);
      const u32 alpha = u32(std::clamp(FrameGetOpacity(p->frame), 0.0f, 1.0f) * 255);
      const u32 tint = alpha << 24 | 0xFFFFFF;
      GrModelSetColor(model, &tint);
      FrameAddModels(p->frame, 1, &model, 0);
      HandleClose(model);
    }
  }
  HandleCloseSafe(material);
  HandleCloseSafe(texture);
  HandleCloseSafe(geoset);
}

}  // namespace

void GmMapInfoPorts(u32 mission, std::vector<u32>* ports) {
  ports->clear();
  const ConstMissionData* record = ConstMissionGetData(mission);
  if (!record || record->world >= 9)
    return;
  std::vector<u32> all;
  GmMapGetPortList(record->world, &all);
  for (u32 port : all) {
    const ConstMissionData* r = ConstMissionGetData(port);
    if (r && r->world != record->world)
      ports->push_back(port);
  }
}

void GmMapInfoBuildDescription(u32 mission, TextBuffer* out) {
  out->words.clear();
  const ConstMissionData* record = ConstMissionGetData(mission);
  if (!record)
    return;
  if (!record->territory) {
    TextEncodeToBuffer(out, record->description);
    return;
  }
  const GuildHallEntry* hall = GuildCliFindGuildHall(mission);
  if (!hall) {
    TextEncodeToBuffer(out, GMMAP_INFO_TEXT_NO_HALL);
    TextAppendToBuffer(out, TEXT_PARAGRAPH);
    TextAppendToBuffer(out, record->description);
    return;
  }
  // The guild's name and tag come from the server: literal parameters,
  // which the text engine quotes.
  char16_t name[33], tag[6];
  std::memcpy(name, hall->name, sizeof(hall->name));
  name[32] = 0;
  std::memcpy(tag, hall->tag, sizeof(hall->tag));
  tag[5] = 0;
  TextBuffer guild;
  TextEncodeToBufferParams(&guild, GMMAP_INFO_TEXT_GUILD, TEXT_PARAM_STR1,
                           static_cast<const char16_t*>(name), TEXT_PARAM_STR1 + 1,
                           static_cast<const char16_t*>(tag));
  TextEncodeToBufferParams(out, GMMAP_INFO_TEXT_HALL, TEXT_PARAM_CODED1, guild.Ptr());
  TextAppendToBuffer(out, TEXT_LINE);
  const u32 side = GmMapGetTerritorySide(mission);
  const u32 faction = side == 0 ? ConstCharGetFaction(0)
                      : side == 1 ? ConstCharGetFaction(1)
                                  : TEXT_NO_SIDE;
  TextBuffer factionText;
  TextEncodeToBuffer(&factionText, faction);
  TextAppendToBufferParams(out, GMMAP_INFO_TEXT_HALL_SIDE, TEXT_PARAM_CODED1, factionText.Ptr(),
                           TEXT_PARAM_NUM1, hall->valueB);
  TextAppendToBuffer(out, TEXT_PARAGRAPH);
  TextAppendToBuffer(out, record->description);
}

u32 GmMapInfoWedge(const float point[2], const float rect[4], float vertices[4][2],
                   u16 indices[6]) {
  const float left = rect[0], bottom = rect[1], right = rect[2], top = rect[3];
  const bool vertical = point[1] < bottom || point[1] > top;
  const bool horizontal = point[0] > right || point[0] < left;
  const float cx = (left + right) / 2, cy = (bottom + top) / 2;
  const float nearX = point[0] < cx ? left : right, farX = point[0] < cx ? right : left;
  const float nearY = point[1] > cy ? top : bottom, farY = point[1] > cy ? bottom : top;
  vertices[0][0] = point[0];
  vertices[0][1] = point[1];
  vertices[1][0] = nearX;
  vertices[1][1] = nearY;
  vertices[2][0] = farX;
  vertices[2][1] = nearY;
  vertices[3][0] = nearX;
  vertices[3][1] = farY;
  u32 n = 0;
  if (vertical) {
    indices[n++] = 0;
    indices[n++] = 2;
    indices[n++] = 1;
  }
  if (horizontal) {
    indices[n++] = 0;
    indices[n++] = 1;
    indices[n++] = 3;
  }
  return n;
}

u32 GmMapInfoProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  switch (hdr->msgId) {
    case FRAME_MSG_GET_CLASS_INFO: {
      auto* info = static_cast<FrameClassInfo*>(msg);
      if (info) {
        if (info->baseProc)
          *info->baseProc = &UiCtlDlgProc;
        if (info->styles)
          *info->styles |= 0x28;
      }
      return 0;
    }
    case FRAME_MSG_CREATE:
      OnCreate(hdr, msg);
      return FrameCallBaseProc(hdr, msg, param);
    case FRAME_MSG_DESTROY:
      delete Of(hdr);
      if (hdr->param)
        *hdr->param = 0;
      return FrameCallBaseProc(hdr, msg, param);
  }
  Panel* p = Of(hdr);
  if (!p)
    return FrameCallBaseProc(hdr, msg, param);
  switch (hdr->msgId) {
    case GMMAP_INFO_MSG_GET_DESTINATION:
      ASSERTMSG(param, "param");
      if (param)
        *static_cast<GmMapTravelDestination*>(param) = p->destination;
      return 1;
    case UI_MSG_GUILD_HALL_LIST:
      Refresh(p);
      return 0;
    case FRAME_MSG_PAINT_DONE: {
      const u32 result = FrameCallBaseProc(hdr, msg, param);
      const auto* done = static_cast<const FramePaintDoneMsg*>(msg);
      if (done && (done->invalidLayers & 1))
        DrawPointer(p);
      return result;
    }
    case FRAME_MSG_NOTIFY: {
      const auto* n = static_cast<const FrameNotifyRecord*>(msg);
      if (!n)
        break;
      switch (n->childId) {
        case GMMAP_INFO_CHILD_CANCEL:
          if (n->notifyId == 6)
            FrameDestroy(p->frame);
          return 0;
        case GMMAP_INFO_CHILD_TRAVEL:
          if (n->notifyId == 6)
            FrameNotify(p->frame, GMMAP_INFO_NOTIFY_TRAVEL, 0, 0);
          return 0;
        case GMMAP_INFO_CHILD_DISTRICT:
          if (n->notifyId == UI_DISTRICT_NOTIFY_CHOSEN && n->param) {
            const auto* d = reinterpret_cast<const UiDistrict*>(n->param);
            p->destination.territory = u32(d->territory);
            p->destination.language = u32(d->language);
            p->destination.district = d->instance;
          }
          return 0;
        case GMMAP_INFO_CHILD_PORTS:
          if (n->notifyId == CTL_FRAMELIST_NOTIFY_SELECTED) {
            SetDestination(p, n->value);
            Refresh(p);
          } else if (n->notifyId == CTL_FRAMELIST_NOTIFY_ITEM && n->param) {
            const auto* item = reinterpret_cast<const FrameNotifyRecord*>(n->param);
            const auto* press = reinterpret_cast<const FrameMouseMsg*>(item->param);
            if (item->notifyId == CTL_TEXTSEL_NOTIFY_ACTIVATED && press && (press->doubleClick & 1))
              FrameNotify(p->frame, GMMAP_INFO_NOTIFY_TRAVEL, 0, 0);
          }
          return 0;
      }
      break;
    }
  }
  return FrameCallBaseProc(hdr, msg, param);
}

u32 GmMapInfoTabardProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  switch (hdr->msgId) {
    case FRAME_MSG_GET_CLASS_INFO:
      if (auto* info = static_cast<FrameClassInfo*>(msg); info && info->baseProc)
        *info->baseProc = &UiTabardProc;
      return 0;
    case FRAME_MSG_GET_BORDERS:
      IUiCtl::SetBorders(param, 8, 8, 8, 5);
      return 0;
    case FRAME_MSG_PAINT_DONE: {
      const u32 result = FrameCallBaseProc(hdr, msg, param);
      const auto* done = static_cast<const FramePaintDoneMsg*>(msg);
      if (done && (done->invalidLayers & 1)) {
        char16_t name[3];
        FileIdToName(TABARD_BORDER_FILE, name);
        FrameAddArtBorder(hdr->frameId, done->frameRect, name, Coord2u{32, 32}, 7, 0, 0, nullptr);
      }
      return result;
    }
  }
  return FrameCallBaseProc(hdr, msg, param);
}
