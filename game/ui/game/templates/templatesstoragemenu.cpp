// The template storage menu: a drop-down button for one agent and one
// template type offering load, save, manage and code; choosing asks the
// game view to open the dialog. An entry is disabled while its dialog is
// open, and an open menu refills whenever a dialog of its type opens or
// closes.
#include "base/os/errdump/ederror.h"
#include "base/rtl/log.h"
#include "game/mission/missioncli.h"
#include "game/ui/controls/uictldropmenu.h"
#include "game/ui/controls/uictlinstance.h"
#include "game/ui/game/templates/templatesint.h"

namespace templatesstoragemenu_impl {

using namespace ITemplates;

constexpr u32 DROP_STYLES = 0x280;
constexpr u32 TEXT_LOAD = 54455;
constexpr u32 TEXT_SAVE = 54457;
constexpr u32 TEXT_MANAGE = 54456;
constexpr u32 TEXT_CODE = 59953;
constexpr u32 BUTTON_TEXT = 54456;

bool DialogOpen(u32 dialog) {
  u32 open = 0;
  FrameBroadcastMessage(UI_MSG_TEMPLATES_DIALOG_QUERY, FrameMsgValue(dialog), &open);
  return open != 0;
}

class CMenu : public UiCtlInstance {
 public:
  static bool OnMessage(const FrameMsgHeader* hdr, void* msg, void* param, u32* result);

  void OnCreate(void*) override {
    UiDropMenuParams params{&UiCtlBtnProc, const_cast<char16_t*>(TextEncode(BUTTON_TEXT))};
    FrameCreate(m_frame, DROP_STYLES, TEMPLATES_MENU_CHILD_DROP, &UiCtlDropMenuProc, &params, u"Menu");
    for (u32 id : {UI_MSG_TEMPLATES_DIALOG_CLOSED, UI_MSG_TEMPLATES_OPEN_LOAD, UI_MSG_TEMPLATES_OPEN_MANAGE,
                   UI_MSG_TEMPLATES_OPEN_SAVE, UI_MSG_TEMPLATES_OPEN_CODE})
      FrameRegisterMessage(m_frame, id);
  }

  u32 Drop() const { return FrameGetChild(m_frame, TEMPLATES_MENU_CHILD_DROP); }
  void Rebuild() {
    if (const u32 drop = Drop())
      FrameSendMessage(drop, UI_DROP_MENU_MSG_REFILL, nullptr, nullptr);
  }

  void Fill(u32 drop) {
    TemplatesMenuEntry entries[4];
    const u32 count = TemplatesStorageMenuEntries(m_agent, m_type, entries);
    for (u32 i = 0; i < count; ++i) {
      const std::u16string label = TextEncode(entries[i].text);
      UiDropMenuEntryParams params{nullptr, nullptr, label.c_str()};
      UiDropMenuEntry entry{entries[i].action, nullptr, &params};
      FrameSendMessage(drop, entries[i].enabled ? UI_DROP_MENU_MSG_ADD : UI_DROP_MENU_MSG_ADD_DISABLED,
                       &entry, nullptr);
    }
  }

  void Choose(u32 action) {
    switch (action) {
      case TEMPLATES_MENU_CODE: {
        TemplatesCodeCreate open{m_agent, m_type, u"", u""};
        FrameBroadcastMessage(UI_MSG_TEMPLATES_OPEN_CODE, &open, nullptr);
        break;
      }
      case TEMPLATES_MENU_LOAD: {
        TemplatesLoadCreate open{m_type, m_agent};
        FrameBroadcastMessage(UI_MSG_TEMPLATES_OPEN_LOAD, &open, nullptr);
        break;
      }
      case TEMPLATES_MENU_MANAGE: {
        u32 type = m_type;
        FrameBroadcastMessage(UI_MSG_TEMPLATES_OPEN_MANAGE, &type, nullptr);
        break;
      }
      case TEMPLATES_MENU_SAVE: {
        TemplatesSaveCreate open{};
        open.type = m_type;
        open.agent = m_agent;
        FrameBroadcastMessage(UI_MSG_TEMPLATES_OPEN_SAVE, &open, nullptr);
        break;
      }
      default:
        ASSERTMSG(false, "action word");
        LogPrintfAnsi(2, "Template menu: action %u", action);
    }
  }

  void OnNotify(void* msg) override {
    const auto* n = static_cast<const FrameNotifyRecord*>(msg);
    if (!n || FrameGetParent(n->frameId) != m_frame || n->childId != TEMPLATES_MENU_CHILD_DROP)
      return;
    if (n->notifyId == UI_DROP_MENU_NOTIFY_FILL)
      Fill(n->frameId);
    else if (n->notifyId == UI_DROP_MENU_NOTIFY_CHOSEN)
      Choose(n->value);
  }

  void OnUi(u32 id, const void* msg) {
    if (id == UI_MSG_TEMPLATES_DIALOG_CLOSED) {
      const u32 dialog = FrameMsgValueOf(msg);
      ASSERTMSG(dialog < TEMPLATES_DIALOGS, "dialog < GM_INT_TEMPLATES_DIALOGS");
      const bool skillDialog = dialog == TEMPLATES_DLG_CODE_SKILL || dialog == TEMPLATES_DLG_LOAD_SKILL ||
                               dialog == TEMPLATES_DLG_SAVE_SKILL;
      const bool equipDialog = dialog == TEMPLATES_DLG_CODE_EQUIP || dialog == TEMPLATES_DLG_LOAD_EQUIP ||
                               dialog == TEMPLATES_DLG_SAVE_EQUIP;
      if ((skillDialog && m_type == ACCOUNT_TEMPLATE_TYPE_SKILL) ||
          (equipDialog && m_type == ACCOUNT_TEMPLATE_TYPE_EQUIP) || dialog == TEMPLATES_DLG_MANAGE)
        Rebuild();
      return;
    }
    if (id == UI_MSG_TEMPLATES_OPEN_MANAGE) {
      Rebuild();
      return;
    }
    if (!msg)
      return;
    const u32* words = static_cast<const u32*>(msg);
    const u32 type = id == UI_MSG_TEMPLATES_OPEN_CODE ? words[1] : words[0];
    if (type == m_type)
      Rebuild();
  }

  void OnLayout(void* msg) override {
    const auto* l = static_cast<const FrameLayoutMsg*>(msg);
    if (const u32 drop = Drop(); l && drop) {
      const float pos[2] = {0, 0}, size[2] = {l->width, l->height};
      FrameSetRect(drop, pos, size);
    }
  }
  void OnMeasure(void* msg) override {
    auto* m = static_cast<FrameMeasureMsg*>(msg);
    if (m && m->outDims)
      m->outDims[1] = Measure(Drop(), m->availWidth, &m->outDims[0]);
  }

  u32 m_agent = 0;
  u32 m_type = ACCOUNT_TEMPLATE_TYPES;
};

bool CMenu::OnMessage(const FrameMsgHeader* hdr, void* msg, void*, u32* result) {
  *result = 0;
  const u32 id = hdr->msgId;
  CMenu* self = nullptr;
  if (id == TEMPLATES_MENU_MSG_AGENT || id == TEMPLATES_MENU_MSG_TYPE) {
    if ((self = UiCtlInstanceGetAs<CMenu>(hdr))) {
      const u32 value = FrameMsgValueOf(msg);
      if (id == TEMPLATES_MENU_MSG_TYPE) {
        ASSERTMSG(value <= ACCOUNT_TEMPLATE_TYPES, "templateType <= ACCOUNT_TEMPLATE_TYPES");
        if (value <= ACCOUNT_TEMPLATE_TYPES && value != self->m_type) {
          self->m_type = value;
          self->Rebuild();
        }
      } else if (value != self->m_agent) {
        self->m_agent = value;
        self->Rebuild();
      }
    }
    return true;
  }
  if (id >= UI_MSG_TEMPLATES_DIALOG_CLOSED && id <= UI_MSG_TEMPLATES_OPEN_CODE &&
      id != UI_MSG_TEMPLATES_DIALOG_QUERY) {
    if ((self = UiCtlInstanceGetAs<CMenu>(hdr)))
      self->OnUi(id, msg);
    return true;
  }
  return false;
}

}  // namespace templatesstoragemenu_impl

u32 TemplatesStorageMenuEntries(u32 agent, u32 type, TemplatesMenuEntry out[4]) {
  using namespace templatesstoragemenu_impl;
  u32 n = 0;
  if (type < ACCOUNT_TEMPLATE_TYPES)
    AccountCliTemplateLoadType(type);
  const bool equip = type == ACCOUNT_TEMPLATE_TYPE_EQUIP;
  if (type < ACCOUNT_TEMPLATE_TYPES && agent) {
    const u32 load = equip ? TEMPLATES_DLG_LOAD_EQUIP : TEMPLATES_DLG_LOAD_SKILL;
    out[n++] = {TEMPLATES_MENU_LOAD, TEXT_LOAD, !DialogOpen(load) && MissionCliGetMap() != MISSION_MAP_GAME};
    const u32 save = equip ? TEMPLATES_DLG_SAVE_EQUIP : TEMPLATES_DLG_SAVE_SKILL;
    out[n++] = {TEMPLATES_MENU_SAVE, TEXT_SAVE, !DialogOpen(save)};
  }
  out[n++] = {TEMPLATES_MENU_MANAGE, TEXT_MANAGE, !DialogOpen(TEMPLATES_DLG_MANAGE)};
  if (type < ACCOUNT_TEMPLATE_TYPES)
    out[n++] = {TEMPLATES_MENU_CODE, TEXT_CODE, !DialogOpen(TEMPLATES_DLG_CODE_EQUIP)};
  return n;
}

u32 TemplatesStorageMenuProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  return UiCtlInstanceProc<templatesstoragemenu_impl::CMenu>(hdr, msg, param);
}

u32 TemplatesStorageMenuCreate(u32 parent, u32 childId, u32 styles, u32 agent, u32 type,
                               const char16_t* name) {
  const u32 menu = FrameCreate(parent, styles, childId, &TemplatesStorageMenuProc, nullptr, name);
  if (!menu)
    return 0;
  FrameSendMessage(menu, TEMPLATES_MENU_MSG_AGENT, FrameMsgValue(agent), nullptr);
  FrameSendMessage(menu, TEMPLATES_MENU_MSG_TYPE, FrameMsgValue(type), nullptr);
  return menu;
}
