// The attribute list: one item per attribute of the shown agent.
#include "game/ui/game/attributes/attriblist.h"

#include "base/os/errdump/ederror.h"
#include "base/rtl/log.h"
#include "engine/controls/ctlframelist.h"
#include "engine/controls/ctltext.h"
#include "engine/controls/ctlview.h"
#include "engine/text/text.h"
#include "game/char/charcli.h"
#include "game/const/const.h"
#include "game/ui/controls/uictlinstance.h"
#include "game/ui/controls/uictlskin.h"
#include "game/ui/game/gmcharstat.h"
#include "game/ui/uiart.h"
#include "game/uimsg/uimsg.h"

namespace attriblist_impl {

constexpr u32 VIEW_STYLES = 0x20280;
constexpr u32 NAME_STYLES = 0xa0000;
constexpr u32 NAME_COLOR = 0xFFFFEAB8;
constexpr u32 NAME_MOUSE_FLAGS = 16;
constexpr u32 TEXT_FLAGS_MSG = 75;
constexpr u32 TEXT_FLAGS = 64;

u32 s_createStyles = 0;

class CAttribList : public UiCtlInstance {
 public:
  void OnCreate(void*) override {
    const u32 view =
        FrameCreate(m_frame, VIEW_STYLES, ATTRIB_LIST_CHILD_VIEW, &UiCtlViewProc, nullptr, nullptr);
    if (view) {
      CtlViewCreatePage(view, 0, &CtlFrameListProc, nullptr);
      if (!(s_createStyles & ATTRIB_LIST_STYLE_NO_PANEL))
        FrameAddClass(view, &UiPanelArtProc, 0);
    }
    Refill();
    for (u32 id : {UI_MSG_ATTRIB_REMOVED, UI_MSG_ATTRIB_CHANGED, UI_MSG_AGENT_PROFESSIONS})
      FrameRegisterMessage(m_frame, id);
  }

  void OnLayout(void* msg) override {
    const auto* l = static_cast<const FrameLayoutMsg*>(msg);
    if (const u32 view = FrameGetChild(m_frame, ATTRIB_LIST_CHILD_VIEW); l && view) {
      const float pos[2] = {0, 0}, size[2] = {l->width, l->height};
      FrameSetRect(view, pos, size);
    }
  }

  void OnMeasure(void* msg) override {
    auto* m = static_cast<FrameMeasureMsg*>(msg);
    if (const u32 view = FrameGetChild(m_frame, ATTRIB_LIST_CHILD_VIEW); m && m->outDims && view) {
      const float avail[2] = {m->availWidth, m->availHeight};
      FrameMeasure(m->outDims, view, avail);
    }
  }

  static bool OnMessage(const FrameMsgHeader* hdr, void* msg, void*, u32* result) {
    *result = 0;
    CAttribList* self = nullptr;
    switch (hdr->msgId) {
      case FRAME_MSG_CREATE:
        s_createStyles = hdr->styles;  // read by OnCreate, which runs next
        return false;
      case ATTRIB_LIST_MSG_SET_AGENT:
        if ((self = UiCtlInstanceGetAs<CAttribList>(hdr))) {
          self->m_agent = FrameMsgValueOf(msg);
          self->Refill();
        }
        return true;
      case UI_MSG_ATTRIB_REMOVED:
        if ((self = UiCtlInstanceGetAs<CAttribList>(hdr)) && msg) {
          const auto* r = static_cast<const UiMsgAgentWord*>(msg);
          if (r->agent == self->m_agent && self->Item(r->value))
            FrameSendMessage(self->Page(), CTL_FRAMELIST_MSG_REMOVE, FrameMsgValue(r->value),
                             nullptr);
        }
        return true;
      case UI_MSG_ATTRIB_CHANGED:
        if ((self = UiCtlInstanceGetAs<CAttribList>(hdr)) && msg) {
          const auto* c = static_cast<const UiMsgAttrib*>(msg);
          if (c->agent == self->m_agent && c->record && !self->Item(c->record->attribute))
            self->Add(c->record->attribute);
        }
        return true;
      case UI_MSG_AGENT_PROFESSIONS:
        if ((self = UiCtlInstanceGetAs<CAttribList>(hdr)) && msg &&
            static_cast<const UiMsgAgentProfessions*>(msg)->agent == self->m_agent)
          self->Refill();
        return true;
    }
    return false;
  }

 private:
  u32 Page() const { return CtlViewGetPage(FrameGetChild(m_frame, ATTRIB_LIST_CHILD_VIEW)); }
  u32 Item(u32 attribute) const {
    const u32 page = Page();
    return page ? CtlFrameListGetItemFrameId(page, attribute) : 0;
  }
  void Add(u32 attribute) {
    if (attribute >= CHAR_ATTRIBS)
      return;
    const AttribItemCreate record = {m_agent, attribute};
    CtlFrameListAddItem(Page(), 0, attribute, &AttribListItemProc,
                        const_cast<AttribItemCreate*>(&record));
  }
  void Refill() {
    const u32 page = Page();
    if (!page)
      return;
    FrameSendMessage(page, CTL_FRAMELIST_MSG_CLEAR, nullptr, nullptr);
    if (!m_agent)
      return;
    u32 cursor = 0;
    while (const CharAttribute* a = CharCliAttribEnum(m_agent, &cursor))
      Add(a->attribute);
  }

  u32 m_agent = 0;
};

class CAttribListItem : public UiCtlInstance {
 public:
  void OnCreate(void* msg) override {
    const auto* record =
        msg ? static_cast<const AttribItemCreate*>(*static_cast<void* const*>(msg)) : nullptr;
    ASSERTMSG(record && record->attribute < CHAR_ATTRIBS,
              "createParam.attrib < (unsigned)CHAR_ATTRIBS");
    if (!record || record->attribute >= CHAR_ATTRIBS)
      return;
    AttribItemCreate create = *record;
    FrameCreate(m_frame, 0, ATTRIB_ITEM_CHILD_DEC, &AttribBtnDecProc, &create, u"BtnDec");
    FrameCreate(m_frame, 0, ATTRIB_ITEM_CHILD_INC, &AttribBtnIncProc, &create, u"BtnInc");
    FrameCreate(m_frame, 0, ATTRIB_ITEM_CHILD_LEVEL, &AttribLevelProc, &create, u"Level");
    const u32 name =
        FrameCreate(m_frame, NAME_STYLES, ATTRIB_ITEM_CHILD_NAME, &CtlTextProc, nullptr, u"Name");
    // The form places the children it names, once they exist.
    FrameSetForm(m_frame, u"Attributes-ListItem");
    if (!name)
      return;
    CtlTextSetCodedText(name, TextEncode(ConstAttribGetName(create.attribute)));
    FrameSetMouseFlags(name, NAME_MOUSE_FLAGS, 0);
    const u32 colour = NAME_COLOR;
    FrameSendMessage(name, CTLTEXT_MSG_SET_COLOR, const_cast<u32*>(&colour), nullptr);
    FrameSendMessage(name, TEXT_FLAGS_MSG, FrameMsgValue(TEXT_FLAGS), nullptr);
    const GmTipCharAttribCreate tip = {create.agent, create.attribute};
    FrameSetTooltip(name, 0, &GmTipCharAttribProc, const_cast<GmTipCharAttribCreate*>(&tip),
                    sizeof tip);
    const float offset[2] = {0, 0};
    FrameSetTooltipRect(name, 10, 3, offset);
  }

  static bool OnMessage(const FrameMsgHeader*, void*, void*, u32*) { return false; }
};

}  // namespace attriblist_impl

u32 AttribListProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  return UiCtlInstanceProc<attriblist_impl::CAttribList>(hdr, msg, param);
}

u32 AttribListItemProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  return UiCtlInstanceProc<attriblist_impl::CAttribListItem>(hdr, msg, param);
}
