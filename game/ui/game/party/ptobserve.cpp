// The observe panel and switch (see ptobserve.h).
#include "game/ui/game/party/ptobserve.h"

#include <cstring>
#include <vector>

#include "base/rtl/handle.h"
#include "base/rtl/log.h"
#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctlinstance.h"
#include "engine/controls/ctlview.h"
#include "engine/frame/framecontent.h"
#include "engine/gr/grsolid.h"
#include "engine/gr/grtexmod.h"
#include "engine/text/text.h"
#include "game/const/const.h"
#include "game/mission/missioncli.h"
#include "game/ui/controls/uictlskin.h"
#include "game/ui/game/party/ptroster.h"
#include "game/ui/game/party/ptutil.h"
#include "game/ui/uitip.h"

namespace ptobserve_impl {

constexpr u32 SWITCH_STYLES = 0x300;
constexpr u32 ROSTER_VIEW_STYLES = 0x20300;
constexpr u32 ROSTER_STYLES = 0x300;
constexpr u32 TEAM_BUTTON_STYLES = 0x850000;
constexpr u32 SPAWN_BUTTON_STYLES = 0x1000000;
constexpr u32 TEXT_SPAWN_TIP = 1234;
constexpr u32 GAP_TEAM = 1;
constexpr u32 GAP_SPAWN = 8;
constexpr u32 ROW_GAP = 1;
constexpr u32 PANEL_GAP = 8;
constexpr u32 NOTIFY_CONTENT_CHANGED = 0x7FFFFFFF;

void Tip(u32 frame, const std::u16string& coded) {
  FrameSetTooltip(frame, 0, &UiTipTextProc, const_cast<char16_t*>(coded.c_str()),
                  u32((coded.size() + 1) * sizeof(char16_t)));
}

// The buttons' places: left to right in rows, a new row when the next
// would pass the width less one button.
float SwitchLayout(u32 frame, float width, bool place) {
  std::vector<u32> buttons;
  for (u32 c = FrameGetRelative(frame, FRAME_RELATION_FIRST_CHILD, 0); c;
       c = FrameGetRelative(frame, FRAME_RELATION_NEXT_SIBLING, c))
    if (FrameGetChildId(c) != PT_SWITCH_CHILD_SPAWN)
      buttons.push_back(c);
  if (const u32 spawn = FrameGetChild(frame, PT_SWITCH_CHILD_SPAWN))
    buttons.push_back(spawn);
  const float b = float(PT_SWITCH_BUTTON);
  float x = 0, rowTop = 0;
  for (size_t i = 0; i < buttons.size(); ++i) {
    if (place) {
      float rect[4] = {0, 0, 0, 0};
      FrameGetRect(rect, frame);
      const float pos[2] = {x, (rect[3] - rect[1]) - rowTop - b}, size[2] = {b, b};
      FrameSetRect(buttons[i], pos, size);
    }
    if (i + 1 == buttons.size())
      break;
    const bool nextSpawn = FrameGetChildId(buttons[i + 1]) == PT_SWITCH_CHILD_SPAWN;
    x += b + float(nextSpawn ? GAP_SPAWN : GAP_TEAM);
    if (x > width - b) {
      x = 0;
      rowTop += b + float(ROW_GAP);
    }
  }
  return buttons.empty() ? 0 : rowTop + b;
}

// ---- a team's button -----------------------------------------------------------

constexpr u32 TEAM_VALUE_NONE = 7;
constexpr u32 SOLID_RED = 0xFFFF0000;
constexpr u32 SOLID_TEXTURE_FLAGS = 80;
constexpr float BRIGHTNESS_DOWN = 0.3f;
constexpr u32 MATERIAL_LAYER = 5;
constexpr float FACE_INSET = 5;

// A check button whose face shows its team's colour: a solid texture
// recoloured by the team colour's five values, a little darker.
class CPtObserveBtn : public CtlInstance {
 public:
  static void BaseInfo(FrameClassInfo* info) {
    if (info && info->baseProc)
      *info->baseProc = &UiCtlBtnProc;
  }

  void OnCreate(void*) {}
  ~CPtObserveBtn() { HandleCloseSafe(m_material); }

  u32 OnMessage(const FrameMsgHeader* hdr, void* msg, void* param) {
    switch (hdr->msgId) {
      case PT_OBSERVE_BTN_MSG_TEAM:
        Build(FrameMsgValueOf(msg));
        return 0;
      case PT_OBSERVE_BTN_MSG_GET_VALUE:
        if (param)
          *static_cast<u32*>(param) = m_value;
        return 0;
      case FRAME_MSG_PAINT_DONE: {
        const u32 result = FrameCallBaseProc(hdr, msg, param);
        const auto* paint = static_cast<const FramePaintDoneMsg*>(msg);
        if (paint && m_material && (paint->invalidLayers & (1u << MATERIAL_LAYER))) {
          const float* r = paint->clientRect;
          const float rect[4] = {r[0] + FACE_INSET, r[1] + FACE_INSET, r[2] - FACE_INSET,
                                 r[3] - FACE_INSET};
          // The texture's v axis runs down the face.
          const float uv[4][2] = {{0, 1}, {1, 1}, {0, 0}, {1, 0}};
          if (HGrModel model = FrameQuadCreateCorners(rect, uv, m_material)) {
            FrameAddModels(m_frameId, 1, &model, MATERIAL_LAYER);
            HandleClose(model);
          }
        }
        return result;
      }
    }
    return FrameCallBaseProc(hdr, msg, param);
  }

 private:
  void Build(u32 party) {
    HandleCloseSafe(m_material);
    m_material = nullptr;
    const u32 value = MissionCliGetTeamValue(party);
    m_value = value ? value : TEAM_VALUE_NONE;
    const float* adjust = ConstColorGetTeamColorName(m_value);
    const u32 red = SOLID_RED;
    HGrTexture texture = GrTextureCreateColorEx(&red, SOLID_TEXTURE_FLAGS);
    if (texture && adjust) {
      GrTextureAdjustColor(texture, adjust[0] - BRIGHTNESS_DOWN, adjust[1], adjust[2], adjust[3],
                           adjust[4]);
      const u32 op = 7, flags = 0;
      m_material = GrMaterialCreate(1, &texture, &op, &flags, nullptr, nullptr, 0, 0);
    }
    HandleCloseSafe(texture);
    FrameClearContent(m_frameId);
  }

  HGrMaterial m_material = nullptr;
  u32 m_value = 0;
};

class CPtObserveSwitch : public CtlInstance {
 public:
  static void BaseInfo(FrameClassInfo*) {}

  void OnCreate(void*) {
    std::vector<u32> tokens;
    MissionCliEnumTeamTokens(&tokens);
    for (u32 token : tokens) {
      const u32 party = MissionCliGetTeamPartyId(token, 0);
      if (!party) {
        LogPrintfAnsi(1, "Observe switch: team %u has no party", token);
        continue;
      }
      const u32 button = FrameCreate(m_frameId, TEAM_BUTTON_STYLES, party + 1, &PtObserveBtnProc,
                                     nullptr, nullptr);
      if (!button)
        continue;
      FrameSendMessage(button, PT_OBSERVE_BTN_MSG_TEAM, FrameMsgValue(party), nullptr);
      FrameSendMessage(button, CTLBTN_MSG_SET_CHECKED, FrameMsgValue(0), nullptr);
      Tip(button, PtTeamDisplayName(party));
      if (!m_selected)
        Select(party);
    }
    const u32 spawn = FrameCreate(m_frameId, SPAWN_BUTTON_STYLES, PT_SWITCH_CHILD_SPAWN,
                                  &UiCtlBtnProc, nullptr, nullptr);
    Tip(spawn, TextEncode(TEXT_SPAWN_TIP));
  }

  u32 OnMessage(const FrameMsgHeader* hdr, void* msg, void* param) {
    switch (hdr->msgId) {
      case PT_SWITCH_MSG_SELECTED:
        if (param)
          *static_cast<u32*>(param) = m_selected;
        return 0;
      case PT_SWITCH_MSG_SELECT:
        if (const auto* r = static_cast<const PtSpawnRecord*>(msg))
          Select(r->party);
        return 0;
      case FRAME_MSG_NOTIFY:
        if (const auto* n = static_cast<const FrameNotifyRecord*>(msg);
            n && FrameGetParent(n->frameId) == m_frameId) {
          if (n->childId == PT_SWITCH_CHILD_SPAWN && n->notifyId == CTLBTN_NOTIFY_CLICK) {
            PtSpawnRecord r{};
            float rect[4] = {0, 0, 0, 0};
            FrameGetRect(rect, n->frameId);
            std::memcpy(r.rect, rect, sizeof rect);
            r.party = m_selected;
            FrameNotify(m_frameId, 7, 0, reinterpret_cast<unsigned_ptr>(&r));
          } else if (n->childId != PT_SWITCH_CHILD_SPAWN && n->notifyId == CTLBTN_NOTIFY_CHECKED) {
            Select(n->childId - 1);
            FrameNotify(m_frameId, 6, m_selected, 0);
          }
        }
        return 0;
      case FRAME_MSG_LAYOUT: {
        const u32 result = FrameCallBaseProc(hdr, msg, param);
        if (const auto* l = static_cast<const FrameLayoutMsg*>(msg))
          SwitchLayout(m_frameId, l->width, true);
        return result;
      }
      case FRAME_MSG_MEASURE:
        if (auto* m = static_cast<FrameMeasureMsg*>(msg); m && m->outDims) {
          m->outDims[0] = m->availWidth;
          m->outDims[1] = SwitchLayout(m_frameId, m->availWidth, false);
        }
        return 0;
    }
    return FrameCallBaseProc(hdr, msg, param);
  }

 private:
  void Select(u32 party) {
    if (!party || party == m_selected)
      return;
    if (const u32 old = FrameGetChild(m_frameId, m_selected + 1)) {
      FrameSendMessage(old, CTLBTN_MSG_SET_CHECKED, FrameMsgValue(0), nullptr);
      FrameSetLayer(old, 0);
    }
    if (const u32 now = FrameGetChild(m_frameId, party + 1)) {
      FrameSendMessage(now, CTLBTN_MSG_SET_CHECKED, FrameMsgValue(1), nullptr);
      FrameSetLayer(now, 1);
    }
    m_selected = party;
  }

  u32 m_selected = 0;
};

class CPtObserve : public CtlInstance {
 public:
  static void BaseInfo(FrameClassInfo*) {}

  void OnCreate(void*) {
    const u32 sw = FrameCreate(m_frameId, SWITCH_STYLES, PT_OBSERVE_CHILD_SWITCH,
                               &PtObserveSwitchProc, nullptr, nullptr);
    u32 party = 0;
    FrameSendMessage(sw, PT_SWITCH_MSG_SELECTED, nullptr, &party);
    Show(party);
  }

  u32 OnMessage(const FrameMsgHeader* hdr, void* msg, void* param) {
    switch (hdr->msgId) {
      case PT_OBSERVE_MSG_VARIABLE:
        if (param) {
          float dims[2] = {0, 0};
          const float zero[2] = {0, 0};
          if (const u32 view = FrameGetChild(m_frameId, PT_OBSERVE_CHILD_ROSTER))
            FrameMeasure(dims, view, zero);
          *static_cast<u32*>(param) = u32(dims[1]);
        }
        return 0;
      case PT_OBSERVE_MSG_SHOW:
        if (msg) {
          const u32 sw = FrameGetChild(m_frameId, PT_OBSERVE_CHILD_SWITCH);
          FrameSendMessage(sw, PT_SWITCH_MSG_SELECT, msg, nullptr);
          u32 party = 0;
          FrameSendMessage(sw, PT_SWITCH_MSG_SELECTED, nullptr, &party);
          Show(party);
        }
        return 0;
      case FRAME_MSG_NOTIFY:
        if (const auto* n = static_cast<const FrameNotifyRecord*>(msg);
            n && FrameGetParent(n->frameId) == m_frameId) {
          if (n->childId == PT_OBSERVE_CHILD_SWITCH && n->notifyId == 6)
            Show(n->value);
          else if (n->childId == PT_OBSERVE_CHILD_SWITCH && n->notifyId == 7)
            FrameNotify(m_frameId, 7, 0, n->param);
          else if (n->childId == PT_OBSERVE_CHILD_ROSTER && n->notifyId == NOTIFY_CONTENT_CHANGED) {
            u32 changed = 0;
            FrameSendMessage(CtlViewGetPage(n->frameId), PT_ROSTER_MSG_TAKE_CHANGED, nullptr,
                             &changed);
            if (changed)
              FrameNotify(m_frameId, 8, 0, 0);
          }
        }
        return 0;
      case FRAME_MSG_LAYOUT: {
        const u32 result = FrameCallBaseProc(hdr, msg, param);
        if (const auto* l = static_cast<const FrameLayoutMsg*>(msg)) {
          const u32 sw = FrameGetChild(m_frameId, PT_OBSERVE_CHILD_SWITCH);
          float dims[2] = {0, 0};
          const float avail[2] = {l->width, 0};
          FrameMeasure(dims, sw, avail);
          const float pos[2] = {0, l->height - dims[1]}, size[2] = {l->width, dims[1]};
          FrameSetRect(sw, pos, size);
          const float rest = l->height - dims[1] - float(PANEL_GAP);
          const float rpos[2] = {0, 0}, rsize[2] = {l->width, rest > 0 ? rest : 0};
          FrameSetRect(FrameGetChild(m_frameId, PT_OBSERVE_CHILD_ROSTER), rpos, rsize);
        }
        return result;
      }
      case FRAME_MSG_MEASURE:
        if (auto* m = static_cast<FrameMeasureMsg*>(msg); m && m->outDims) {
          float h = 0;
          for (u32 child : {PT_OBSERVE_CHILD_SWITCH, PT_OBSERVE_CHILD_ROSTER}) {
            float dims[2] = {0, 0};
            const float avail[2] = {m->availWidth, 0};
            if (const u32 f = FrameGetChild(m_frameId, child))
              FrameMeasure(dims, f, avail);
            h += dims[1];
          }
          m->outDims[0] = m->availWidth;
          m->outDims[1] = h + float(PANEL_GAP);
        }
        return 0;
    }
    return FrameCallBaseProc(hdr, msg, param);
  }

 private:
  void Show(u32 party) {
    if (!party) {
      LogPrintfAnsi(1, "Observe panel: no team to show");
      return;
    }
    if (const u32 old = FrameGetChild(m_frameId, PT_OBSERVE_CHILD_ROSTER))
      FrameDestroy(old);
    const u32 view = FrameCreate(m_frameId, ROSTER_VIEW_STYLES, PT_OBSERVE_CHILD_ROSTER,
                                 &UiCtlViewProc, nullptr, nullptr);
    if (view)
      CtlViewCreatePage(view, ROSTER_STYLES, &PtRosterProc, &party);
    FrameInvalidateLayout(m_frameId);
    FrameNotify(m_frameId, 6, party, 0);
  }
};

}  // namespace ptobserve_impl

using namespace ptobserve_impl;

u32 PtObserveProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  return CtlInstanceProc<CPtObserve>(hdr, msg, param);
}
u32 PtObserveBtnProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  return CtlInstanceProc<CPtObserveBtn>(hdr, msg, param);
}
u32 PtObserveSwitchProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  return CtlInstanceProc<CPtObserveSwitch>(hdr, msg, param);
}
