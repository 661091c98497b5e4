// The template load dialog: a stored template applied to the player's own
// character or a hero, chosen from the list, shown in the summary.
#include <string>

#include "base/os/errdump/ederror.h"
#include "base/rtl/log.h"
#include "game/char/charcli.h"
#include "game/party/cli/partycli.h"
#include "game/ui/controls/uictlinstance.h"
#include "game/ui/game/templates/templatesint.h"
#include "game/ui/uitip.h"
#include "game/uimsg/uimsg.h"

namespace templatesload_impl {

using namespace ITemplates;

constexpr u32 TEXT_CLOSE = 24;
constexpr u32 TEXT_LOAD = 50491;
constexpr u32 TEXT_RELOAD = 59046;
constexpr u32 TEXT_LOADED = 50524;
constexpr u32 TEXT_INVALID = 54096;
constexpr u32 TEXT_FILE = 54097;
constexpr u32 TEXT_OTHER = 54098;
constexpr u32 TEXT_GONE = 54099;
constexpr u32 SUMMARY_STYLES = 0x1100;
constexpr float LIST_MIN = 120;

class CLoad : public UiCtlInstance {
 public:
  static bool OnMessage(const FrameMsgHeader* hdr, void* msg, void* param, u32* result);

  void OnCreate(void* createParam) override {
    const auto* create = CreateRecord<TemplatesLoadCreate>(createParam);
    ASSERTMSG(create, "msg.createParam");
    if (!create || create->type >= ACCOUNT_TEMPLATE_TYPES || !create->agent) {
      LogPrintfAnsi(2, "Template load dialog: no type or agent");
      return;
    }
    m_type = create->type;
    m_target = create->agent;
    m_targetName = AgentName(m_target);
    Button(m_frame, TEMPLATES_LOAD_CHILD_CLOSE, TEXT_CLOSE, u"BtnClose");
    Button(m_frame, TEMPLATES_LOAD_CHILD_LOAD, TEXT_LOAD, u"BtnLoad");
    if (const u32 open = Button(m_frame, TEMPLATES_LOAD_CHILD_OPEN, TEXT_OPEN, u"BtnOpen"))
      FrameShow(open, false);
    Button(m_frame, TEMPLATES_LOAD_CHILD_RELOAD, TEXT_RELOAD, u"BtnReload");
    const u32 list = FrameCreate(m_frame, 0, TEMPLATES_LOAD_CHILD_LIST, &TemplatesListProc, nullptr, u"List");
    const u32 summary = FrameCreate(m_frame, SUMMARY_STYLES | TEMPLATES_SUMMARY_STYLE_CODE_BUTTON,
                                    TEMPLATES_LOAD_CHILD_SUMMARY, &TemplatesSummaryProc, nullptr, u"Summary");
    FrameRegisterMessage(m_frame, UI_MSG_HERO_DEACTIVATED);
    FrameRegisterMessage(m_frame, UI_MSG_PARTY_MEMBERSHIP_LOCK);
    if (list) {
      FrameSendMessage(list, TEMPLATES_LIST_MSG_AGENT, FrameMsgValue(m_target), nullptr);
      FrameSendMessage(list, TEMPLATES_LIST_MSG_TYPE, FrameMsgValue(m_type), nullptr);
    }
    if (summary)
      FrameSendMessage(summary, TEMPLATES_SUMMARY_MSG_AGENT, FrameMsgValue(m_target), nullptr);
    UpdateButtons();
  }

  u32 Child(u32 id) const { return FrameGetChild(m_frame, id); }
  u32 DialogIndex() const {
    return m_type == ACCOUNT_TEMPLATE_TYPE_EQUIP ? TEMPLATES_DLG_LOAD_EQUIP : TEMPLATES_DLG_LOAD_SKILL;
  }

  TemplatesListSelection Selection() const { return ListSelection(Child(TEMPLATES_LOAD_CHILD_LIST)); }

  // Whether the selected template can be loaded, and the refusal text.
  bool CanLoad(u32 id, std::u16string* why) const {
    if (!id || !m_target)
      return false;
    u32 error = ACCOUNT_TEMPLATE_OK, reasons = 0;
    if (m_type == ACCOUNT_TEMPLATE_TYPE_EQUIP) {
      AccountTemplateDataEquip e{};
      if (!AccountCliTemplateGetEquipData(id, &e, &error))
        return false;
      u32 profession = TEMPLATES_PROFESSION_NONE;
      if (TemplatesEquipmentCanApply(m_target, e, &reasons, &profession))
        return true;
      *why = TemplatesGetCanApplyError(m_target, reasons,
                                       profession < CHAR_PROFESSIONS_LIMIT ? profession : 0, 0);
      return false;
    }
    AccountTemplateDataSkill s{};
    if (!AccountCliTemplateGetSkillData(id, &s, &error))
      return false;
    if (!TemplatesSkillsCanApply(m_target, s, &reasons)) {
      *why = TemplatesGetCanApplyError(m_target, reasons, s.profPrimary, s.profSecondary);
      return false;
    }
    return PartyCliSearchGetOwnEntry() == 0;
  }
  static constexpr u32 CHAR_PROFESSIONS_LIMIT = 11;

  void UpdateButtons() {
    const TemplatesListSelection s = Selection();
    const u32 load = Child(TEMPLATES_LOAD_CHILD_LOAD), open = Child(TEMPLATES_LOAD_CHILD_OPEN);
    if (!s.isTemplate) {
      if (load) {
        FrameShow(load, false);
        FrameClearTooltip(load);
      }
      ShowOpen(open, s.id);
    } else {
      if (open)
        FrameShow(open, false);
      std::u16string why;
      const bool ok = CanLoad(s.id, &why);
      if (load) {
        FrameShow(load, true);
        FrameEnable(load, ok);
        if (!why.empty())
          FrameSetTooltip(load, 0, &UiTipTextProc, const_cast<char16_t*>(why.c_str()),
                          u32((why.size() + 1) * sizeof(char16_t)));
        else
          FrameClearTooltip(load);
      }
    }
    FrameInvalidateLayout(m_frame);
  }

  void Load() {
    const TemplatesListSelection s = Selection();
    ASSERTMSG(s.isTemplate && s.id, "templateId");
    if (!s.isTemplate || !s.id)
      return;
    u32 error = ACCOUNT_TEMPLATE_OK, text = TEXT_LOADED;
    bool read = false;
    if (m_type == ACCOUNT_TEMPLATE_TYPE_EQUIP) {
      AccountTemplateDataEquip e{};
      read = AccountCliTemplateGetEquipData(s.id, &e, &error);
      if (read && m_target && TemplatesEquipmentCanApply(m_target, e, nullptr, nullptr))
        TemplatesEquipmentApply(m_target, e);
    } else {
      AccountTemplateDataSkill k{};
      read = AccountCliTemplateGetSkillData(s.id, &k, &error);
      if (read && m_target && TemplatesSkillsCanApply(m_target, k, nullptr))
        TemplatesSkillsApply(m_target, k);
    }
    if (!read)
      text = error == ACCOUNT_TEMPLATE_INVALID ? TEXT_INVALID
             : error == ACCOUNT_TEMPLATE_FILE_ERROR ? TEXT_FILE
                                                     : TEXT_OTHER;
    const std::u16string typeName = TemplatesGetTypeText(ACCOUNT_TEMPLATE_STORE_LOCAL, m_type);
    const char16_t* name = AccountCliTemplateGetName(s.id);
    PostNotice(TextEncodeParams(text, TEXT_PARAM_CODED1, m_targetName.c_str(), TEXT_PARAM_CODED1 + 1,
                                typeName.c_str(), TEXT_PARAM_STR1 + 2, name ? name : u""));
  }

  void Close() { CloseDialog(DialogIndex()); }

  void OnNotify(void* msg) override {
    const auto* n = static_cast<const FrameNotifyRecord*>(msg);
    if (!n || FrameGetParent(n->frameId) != m_frame)
      return;
    const u32 frame = m_frame;
    switch (n->childId) {
      case TEMPLATES_LOAD_CHILD_CLOSE:
        if (n->notifyId == CTLBTN_NOTIFY_CLICK)
          Close();
        break;
      case TEMPLATES_LOAD_CHILD_LOAD:
        if (n->notifyId == CTLBTN_NOTIFY_CLICK) {
          Load();
          if (FrameIsValid(frame))
            Close();
        }
        break;
      case TEMPLATES_LOAD_CHILD_OPEN:
        if (n->notifyId == CTLBTN_NOTIFY_CLICK) {
          FrameSendMessage(Child(TEMPLATES_LOAD_CHILD_LIST), TEMPLATES_LIST_MSG_OPEN, nullptr, nullptr);
          UpdateButtons();
        }
        break;
      case TEMPLATES_LOAD_CHILD_RELOAD:
        if (n->notifyId == CTLBTN_NOTIFY_CLICK)
          FrameSendMessage(Child(TEMPLATES_LOAD_CHILD_LIST), TEMPLATES_LIST_MSG_RELOAD, nullptr, nullptr);
        break;
      case TEMPLATES_LOAD_CHILD_LIST:
        if (n->notifyId == TEMPLATES_LIST_NOTIFY_CHANGED) {
          UpdateButtons();
          if (const u32 summary = Child(TEMPLATES_LOAD_CHILD_SUMMARY))
            FrameSendMessage(summary, TEMPLATES_SUMMARY_MSG_STORED, FrameMsgValue(0), nullptr);
        } else if (n->notifyId == TEMPLATES_LIST_NOTIFY_ACTIVATE) {
          if (const u32 load = Child(TEMPLATES_LOAD_CHILD_LOAD))
            if (FrameIsShown(load) && FrameIsEnabled(load))
              FrameSendMessage(load, CTLBTN_MSG_CLICK, nullptr, nullptr);
        } else if (n->notifyId == TEMPLATES_LIST_NOTIFY_SELECTED && n->param) {
          const auto* s = reinterpret_cast<const TemplatesListSelection*>(n->param);
          UpdateButtons();
          if (s->isTemplate)
            if (const u32 summary = Child(TEMPLATES_LOAD_CHILD_SUMMARY))
              FrameSendMessage(summary, TEMPLATES_SUMMARY_MSG_STORED, FrameMsgValue(s->id), nullptr);
        }
        break;
    }
  }

  void OnTargetGone() {
    const std::u16string text = TextEncodeParams(TEXT_GONE, TEXT_PARAM_CODED1, m_targetName.c_str());
    m_target = 0;
    CreateGoneNotice(m_frame, TEMPLATES_LOAD_CHILD_GONE, text);
    if (const u32 list = Child(TEMPLATES_LOAD_CHILD_LIST))
      FrameSendMessage(list, TEMPLATES_LIST_MSG_AGENT, FrameMsgValue(0), nullptr);
    if (const u32 summary = Child(TEMPLATES_LOAD_CHILD_SUMMARY))
      FrameSendMessage(summary, TEMPLATES_SUMMARY_MSG_AGENT, FrameMsgValue(0), nullptr);
    UpdateButtons();
  }

  void OnLayout(void* msg) override {
    const auto* m = static_cast<const FrameLayoutMsg*>(msg);
    if (!m)
      return;
    const float row = ButtonRow(m_frame,
                                {TEMPLATES_LOAD_CHILD_CLOSE, TEMPLATES_LOAD_CHILD_LOAD,
                                 TEMPLATES_LOAD_CHILD_OPEN, TEMPLATES_LOAD_CHILD_RELOAD},
                                m->width);
    float top = m->height;
    if (const u32 gone = Child(TEMPLATES_LOAD_CHILD_GONE)) {
      const float h = Measure(gone, m->width, nullptr);
      Place(gone, 0, top, m->width, h);
    }
    const u32 summary = Child(TEMPLATES_LOAD_CHILD_SUMMARY);
    const float sh = Measure(summary, m->width, nullptr);
    Place(summary, 0, row + 3 + sh, m->width, sh);
    Place(Child(TEMPLATES_LOAD_CHILD_LIST), 0, top, m->width, std::max(0.0f, top - row - 4 - sh));
    const u32 dims[2] = {0, u32(row + LIST_MIN + 1 + sh + 3 + 0.5f)};
    FrameSetDefSize(m_frame, dims);
  }

  u32 m_type = ACCOUNT_TEMPLATE_TYPES;
  u32 m_target = 0;
  std::u16string m_targetName;
};

bool CLoad::OnMessage(const FrameMsgHeader* hdr, void* msg, void*, u32* result) {
  *result = 0;
  if (hdr->msgId != UI_MSG_HERO_DEACTIVATED && hdr->msgId != UI_MSG_PARTY_MEMBERSHIP_LOCK)
    return false;
  CLoad* self = UiCtlInstanceGetAs<CLoad>(hdr);
  if (!self)
    return true;
  if (hdr->msgId == UI_MSG_PARTY_MEMBERSHIP_LOCK) {
    self->UpdateButtons();
  } else if (msg && self->m_target &&
             static_cast<const CharActiveHero*>(msg)->agent == self->m_target) {
    self->OnTargetGone();
  }
  return true;
}

}  // namespace templatesload_impl

u32 TempltLoadProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  return UiCtlInstanceProc<templatesload_impl::CLoad>(hdr, msg, param);
}
