// The attribute list's lower and raise buttons, their art, and the level
// display.
#include <algorithm>

#include "base/os/errdump/ederror.h"
#include "base/rtl/file.h"
#include "base/rtl/handle.h"
#include "base/rtl/log.h"
#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctltext.h"
#include "engine/frame/framecontent.h"
#include "engine/frame/frameimagelist.h"
#include "engine/frame/frametext.h"
#include "engine/text/text.h"
#include "game/char/charcli.h"
#include "game/const/const.h"
#include "game/const/schema/consttables.h"
#include "game/mission/missioncli.h"
#include "game/ui/controls/uictlinstance.h"
#include "game/ui/game/attributes/attriblist.h"
#include "game/ui/game/gmcharstat.h"
#include "game/ui/uiart.h"
#include "game/uimsg/uimsg.h"

namespace attribbtns_impl {

constexpr u32 BUTTON_STYLES = 0x20080;
constexpr u32 LEVEL_TEXT_STYLES = 0xa4000;
constexpr u32 TEXT_FLAGS_MSG = 75;
constexpr u32 TEXT_FLAGS = 64;
constexpr u32 TEXT_NUMBER = 4;
constexpr float CELL = 32;
constexpr u32 LABEL_DISABLED = 0xFFA0A0A0;
constexpr u32 LABEL_HOVER = 0xFFFFF5DF;
constexpr u32 LABEL_NORMAL = 0xFFF0F0F0;
constexpr u32 LABEL_FLAGS = 5;
constexpr u32 LABEL_LAYOUT_FLAGS = 0x40;

HFrameImageList s_art = nullptr;

const AttribItemCreate* Record(void* msg) {
  return msg ? static_cast<const AttribItemCreate*>(*static_cast<void* const*>(msg)) : nullptr;
}

void TipArea(u32 frame, float dx) {
  const float offset[2] = {dx, 0};
  FrameSetTooltipRect(frame, 10, 5, offset);
}

// A button: its operations differ between lowering and raising.
const void* IncOps();

class CAttribBtn : public UiCtlInstance {
 public:
  struct Ops {
    void (*refresh)(CAttribBtn* self);
    u32 row;
    void (*action)(u32 agent, u32 attribute);
    u32 tipStyle;
    float tipOffset;
  };

  void Create(const Ops* ops, void* msg) {
    m_ops = ops;
    const AttribItemCreate* record = Record(msg);
    ASSERTMSG(record, "msg.createParam");
    if (!record || record->attribute >= CHAR_ATTRIBS)
      return;
    m_agent = record->agent;
    m_attribute = record->attribute;
    const u32 button = FrameCreate(m_frame, BUTTON_STYLES, ATTRIB_BTN_CHILD_BUTTON, &CtlBtnProc,
                                   nullptr, nullptr);
    if (button) {
      FrameSetData(button, m_ops->row);
      FrameAddClass(button, &AttribBtnArtProc, 0);
    }
    Refresh();
    const GmTipCharAttribCreate tip = {m_agent, m_attribute};
    FrameSetTooltip(m_frame, m_ops->tipStyle, &GmTipCharAttribProc, const_cast<GmTipCharAttribCreate*>(&tip),
                    sizeof tip);
    TipArea(m_frame, m_ops->tipOffset);
    FrameRegisterMessage(m_frame, UI_MSG_ATTRIBS_CHANGED);
    FrameRegisterMessage(m_frame, UI_MSG_ATTRIB_CHANGED);
  }

  void Refresh() {
    if (m_ops)
      m_ops->refresh(this);
  }

  void OnNotify(void* msg) override {
    const auto* n = static_cast<const FrameNotifyRecord*>(msg);
    if (n && n->childId == ATTRIB_BTN_CHILD_BUTTON && n->notifyId == CTLBTN_NOTIFY_CLICK &&
        FrameGetParent(n->frameId) == m_frame && m_ops)
      m_ops->action(m_agent, m_attribute);
  }

  void OnLayout(void* msg) override {
    const auto* l = static_cast<const FrameLayoutMsg*>(msg);
    if (const u32 button = Button(); l && button) {
      const float pos[2] = {0, 0}, size[2] = {l->width, l->height};
      FrameSetRect(button, pos, size);
    }
  }

  void OnMeasure(void* msg) override {
    if (auto* m = static_cast<FrameMeasureMsg*>(msg); m && m->outDims) {
      m->outDims[0] = CELL;
      m->outDims[1] = CELL;
    }
  }

  static bool OnMessage(const FrameMsgHeader* hdr, void* msg, void*, u32* result) {
    *result = 0;
    if (hdr->msgId != UI_MSG_ATTRIBS_CHANGED && hdr->msgId != UI_MSG_ATTRIB_CHANGED)
      return false;
    CAttribBtn* self = UiCtlInstanceGetAs<CAttribBtn>(hdr);
    if (!self || !msg)
      return true;
    if (hdr->msgId == UI_MSG_ATTRIBS_CHANGED) {
      if (static_cast<const UiMsgAgentWord*>(msg)->agent == self->m_agent)
        self->Refresh();
    } else {
      // A step on another attribute spends or returns points without a
      // points message from the character client: the raise button looks
      // again on every attribute change of its agent.
      const auto* changed = static_cast<const UiMsgAttrib*>(msg);
      if (changed->agent == self->m_agent && changed->record &&
          (changed->record->attribute == self->m_attribute || static_cast<const void*>(self->m_ops) == IncOps()))
        self->Refresh();
    }
    return true;
  }

  u32 Button() const { return FrameGetChild(m_frame, ATTRIB_BTN_CHILD_BUTTON); }
  const CharAttribute* Attribute() const { return CharCliAttribGet(m_agent, m_attribute); }
  void SetLabel(u32 number) {
    if (const u32 button = Button())
      CtlBtnSetCodedText(button, TextEncodeParams(TEXT_NUMBER, TEXT_PARAM_NUM1, number));
  }

  const Ops* m_ops = nullptr;
  u32 m_agent = 0;
  u32 m_attribute = 0;
};

bool Outpost() {
  return MissionCliGetMap() == MISSION_MAP_OUTPOST;
}

u32 MapFlags() {
  const u32 mission = MissionCliGetMissionId();
  return mission < MISSIONS ? ConstMissionGetData(mission)->flags : 0;
}

void RefreshDec(CAttribBtn* self) {
  const CharAttribute* a = self->Attribute();
  FrameShow(self->m_frame, a && a->base != 0);
  if (const u32 button = self->Button())
    FrameEnable(button, Outpost() || MissionCliIsMapStateFlag());
  self->SetLabel(a ? a->refund : 0);
}

void RefreshInc(CAttribBtn* self) {
  const CharAttribute* a = self->Attribute();
  FrameShow(self->m_frame, a && a->cost != -1);
  const bool affordable =
      a && a->cost >= 0 && CharCliAttribGetPointsAvail(self->m_agent) >= u32(a->cost);
  const bool forbidden = (MapFlags() & ATTRIB_MAP_FLAG_NO_RAISE) && !Outpost();
  if (const u32 button = self->Button())
    FrameEnable(button, affordable && !forbidden);
  self->SetLabel(a && a->cost > 0 ? u32(a->cost) : 0);
}

const CAttribBtn::Ops DEC = {&RefreshDec, ATTRIB_BTN_ROW_DEC, &CharCliAttribDecrease,
                             GM_TIP_CHAR_ATTRIB_STYLE_LOWER, -13};
const CAttribBtn::Ops INC = {&RefreshInc, ATTRIB_BTN_ROW_INC, &CharCliAttribIncrease,
                             GM_TIP_CHAR_ATTRIB_STYLE_RAISE, -46};

const void* IncOps() {
  return &INC;
}

class CAttribBtnDec : public CAttribBtn {
 public:
  void OnCreate(void* msg) override { Create(&DEC, msg); }
};
class CAttribBtnInc : public CAttribBtn {
 public:
  void OnCreate(void* msg) override { Create(&INC, msg); }
};

// The button's label box: the centred cell, moved as the button is
// hovered, pushed or disabled.
void LabelRect(u32 frame, const float frameRect[4], float out[4]) {
  const float cx = (frameRect[0] + frameRect[2]) / 2, cy = (frameRect[1] + frameRect[3]) / 2;
  out[0] = cx - CELL / 2;
  out[1] = cy - CELL / 2;
  out[2] = cx + CELL / 2;
  out[3] = cy + CELL / 2;
  const bool raise = FrameGetData(frame) == ATTRIB_BTN_ROW_INC;
  float dx = FrameIsMouseOver(frame) ? -1.0f : 0.0f;
  float dy = raise ? (CtlGetMsg73(frame) ? 3.0f : 2.0f) : 1.0f;
  if (!FrameIsEnabled(frame)) {
    dx -= 1;
    dy += 1;
  }
  // Frame coordinates grow upwards: down is minus.
  out[0] += dx;
  out[2] += dx;
  out[1] -= dy;
  out[3] -= dy;
}

// The level display.
class CAttribLevel : public UiCtlInstance {
 public:
  void OnCreate(void* msg) override {
    const AttribItemCreate* record = Record(msg);
    ASSERTMSG(record, "msg.createParam");
    if (!record || record->attribute >= CHAR_ATTRIBS)
      return;
    m_agent = record->agent;
    m_attribute = record->attribute;
    if (const u32 text = FrameCreate(m_frame, LEVEL_TEXT_STYLES, ATTRIB_LEVEL_CHILD_TEXT,
                                     &CtlTextProc, nullptr, nullptr))
      FrameSendMessage(text, TEXT_FLAGS_MSG, FrameMsgValue(TEXT_FLAGS), nullptr);
    Refresh();
    const GmTipCharAttribCreate tip = {m_agent, m_attribute};
    FrameSetTooltip(m_frame, GM_TIP_CHAR_ATTRIB_STYLE_LEVEL, &GmTipCharAttribProc,
                    const_cast<GmTipCharAttribCreate*>(&tip), sizeof tip);
    TipArea(m_frame, -79);
    FrameRegisterMessage(m_frame, UI_MSG_ATTRIB_CHANGED);
  }

  void OnLayout(void* msg) override {
    const auto* l = static_cast<const FrameLayoutMsg*>(msg);
    if (const u32 text = FrameGetChild(m_frame, ATTRIB_LEVEL_CHILD_TEXT); l && text) {
      const float pos[2] = {0, -1}, size[2] = {l->width, l->height};
      FrameSetRect(text, pos, size);
    }
  }

  static bool OnMessage(const FrameMsgHeader* hdr, void* msg, void* param, u32* result) {
    *result = 0;
    if (hdr->msgId == FRAME_MSG_GET_CLASS_INFO) {
      if (auto* info = static_cast<FrameClassInfo*>(msg))
        *info->baseProc = &UiPanelArtProc;
      return true;
    }
    if (hdr->msgId == FRAME_MSG_GET_BORDERS) {
      // {left, bottom, right, top}: thinner than the panel's own.
      if (auto* b = static_cast<float*>(param)) {
        b[0] = 0;
        b[1] = 1;
        b[2] = 0;
        b[3] = 1;
      }
      return true;
    }
    if (hdr->msgId != UI_MSG_ATTRIB_CHANGED)
      return false;
    CAttribLevel* self = UiCtlInstanceGetAs<CAttribLevel>(hdr);
    const auto* changed = static_cast<const UiMsgAttrib*>(msg);
    if (self && changed && changed->agent == self->m_agent && changed->record &&
        changed->record->attribute == self->m_attribute)
      self->Refresh();
    return true;
  }

  void Refresh() {
    const u32 text = FrameGetChild(m_frame, ATTRIB_LEVEL_CHILD_TEXT);
    if (!text)
      return;
    const CharAttribute* a = CharCliAttribGet(m_agent, m_attribute);
    const s32 effective = a ? a->effective : 0;
    const s32 base = a ? s32(a->base) : 0;
    CtlTextSetCodedText(text, TextEncodeParams(TEXT_NUMBER, TEXT_PARAM_NUM1,
                                               u32(std::max(effective, 0))));
    const u32 colour = effective < base   ? ATTRIB_LEVEL_COLOR_BELOW
                       : effective > base ? ATTRIB_LEVEL_COLOR_ABOVE
                                          : ATTRIB_LEVEL_COLOR_EQUAL;
    FrameSendMessage(text, CTLTEXT_MSG_SET_COLOR, const_cast<u32*>(&colour), nullptr);
  }

  u32 m_agent = 0;
  u32 m_attribute = 0;
};

}  // namespace attribbtns_impl

u32 AttribBtnCell(u32 row, bool enabled, bool pushed, bool hover) {
  const u32 state = !enabled ? 3 : pushed ? 2 : hover ? 1 : 0;
  return row * 4 + state;
}

u32 AttribBtnDecProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  return UiCtlInstanceProc<attribbtns_impl::CAttribBtnDec>(hdr, msg, param);
}

u32 AttribBtnIncProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  return UiCtlInstanceProc<attribbtns_impl::CAttribBtnInc>(hdr, msg, param);
}

u32 AttribLevelProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  return UiCtlInstanceProc<attribbtns_impl::CAttribLevel>(hdr, msg, param);
}

u32 AttribBtnArtProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  using namespace attribbtns_impl;
  switch (hdr->msgId) {
    case FRAME_MSG_CLASS_INIT:
      if (!s_art) {
        char16_t name[8];
        FileIdToName(ATTRIB_BTN_ART, name);
        s_art = FrameImageListCreate(GR_FORMAT_ARGB_8888, 7, 18, Coord2u{32, 32},
                                     Coord2u{128, 64}, name, 8);
      }
      break;
    case FRAME_MSG_CLASS_SHUTDOWN:
      HandleCloseSafe(s_art);
      s_art = nullptr;
      break;
    case FRAME_MSG_PAINT: {
      const auto* paint = static_cast<const FramePaintRecord*>(msg);
      if (!paint || paint->word1 != 0)
        return 0;
      const u32 f = hdr->frameId;
      const u32 cell = AttribBtnCell(u32(FrameGetData(f)) ? ATTRIB_BTN_ROW_INC : ATTRIB_BTN_ROW_DEC,
                                     FrameIsEnabled(f), CtlGetMsg73(f) != 0,
                                     FrameIsMouseOver(f) || FrameHasFocus(f));
      const float cx = (paint->rect[0] + paint->rect[2]) / 2;
      const float cy = (paint->rect[1] + paint->rect[3]) / 2;
      const float square[4] = {cx - CELL / 2, cy - CELL / 2, cx + CELL / 2, cy + CELL / 2};
      if (s_art)
        FrameAddImageListContent(f, square, s_art, cell, paint->layer, nullptr);
      return 0;
    }
    case CTLBTN_MSG_DRAW_LABEL: {
      const auto* r = static_cast<const FrameTextLayoutRecord*>(msg);
      if (!r)
        return 0;
      const u32 f = hdr->frameId;
      const u32 colour = !FrameIsEnabled(f)                          ? LABEL_DISABLED
                         : FrameIsMouseOver(f) || FrameHasFocus(f) ? LABEL_HOVER
                                                                     : LABEL_NORMAL;
      float box[4];
      LabelRect(f, r->rect, box);
      FrameAddTextContent(f, r->text, r->textStyle, box, r->word1 | LABEL_FLAGS,
                          FRAME_TEXT_STYLE_DEFAULT, r->word2 | LABEL_LAYOUT_FLAGS, colour,
                          reinterpret_cast<FrameTextParams*>(r->data),
                          static_cast<TArray<HGrModel>*>(r->outList), FRAME_LAYER_TEXT);
      return 0;
    }
  }
  return FrameCallBaseProc(hdr, msg, param);
}
