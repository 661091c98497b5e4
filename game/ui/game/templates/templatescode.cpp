// The template code dialog: a template as its text code, to exchange builds
// in chat. It shows an agent's build, a template handed over with its code
// and name, or any code the player pastes; it applies the decoded template
// to the player's own character, opens the save dialog with it, and puts
// "[name;code]" into the chat input line.
#include <cstring>
#include <string>

#include "base/os/errdump/ederror.h"
#include "base/rtl/log.h"
#include "game/char/charcli.h"
#include "game/item/cli/itemcli.h"
#include "game/party/cli/partycli.h"
#include "game/ui/controls/uictlinstance.h"
#include "game/ui/game/gmitemhelpers.h"
#include "engine/frame/framecontent.h"
#include "game/ui/game/templates/templatesint.h"
#include "game/uimsg/uimsg.h"

namespace templatescode_impl {

using namespace ITemplates;

constexpr u32 TEXT_CLOSE = 24;
constexpr u32 TEXT_APPLY = 50491;
constexpr u32 TEXT_SAVE = 50492;
constexpr u32 TEXT_COPY = 59954;
constexpr u32 TEXT_CODE_LABEL = 59956;
constexpr u32 TEXT_NAME_LABEL = 50801;
constexpr u32 TEXT_TITLE_EQUIP = 58903;
constexpr u32 TEXT_TITLE_SKILL = 58904;
constexpr u32 TEXT_DEFAULT_EQUIP = 59955;
constexpr u32 TEXT_DEFAULT_SKILL = 44160;
constexpr u32 BUTTON_STYLES_CODE = 0x20300;
constexpr u32 EDIT_CODE_STYLES = 0x300;
constexpr u32 EDIT_NAME_STYLES = 0x20300;
constexpr u32 SUMMARY_STYLES = 0x300;
constexpr u32 LABEL_STYLES = 0x20300;
constexpr u32 DEFAULT_NAME_REQUEST = 5;
constexpr u32 CHILD_CODE_LABEL = 8;
constexpr u32 CHILD_NAME_LABEL = 9;
constexpr float BOX_WIDTH = 300;
constexpr u32 CODE_CHARS = 1024;

class CCode : public UiCtlInstance {
 public:
  static bool OnMessage(const FrameMsgHeader* hdr, void* msg, void* param, u32* result);

  void OnCreate(void* createParam) override {
    const auto* create = CreateRecord<TemplatesCodeCreate>(createParam);
    ASSERTMSG(create, "msg.createParam");
    if (!create || create->type >= ACCOUNT_TEMPLATE_TYPES) {
      LogPrintfAnsi(2, "Template code dialog: no type");
      return;
    }
    m_type = create->type;
    m_source = create->agent;
    if (m_source)
      m_sourceName = AgentName(m_source);
    Button(m_frame, TEMPLATES_CODE_CHILD_CLOSE, TEXT_CLOSE, u"BtnClose", BUTTON_STYLES_CODE);
    Button(m_frame, TEMPLATES_CODE_CHILD_APPLY, TEXT_APPLY, u"BtnApply", BUTTON_STYLES_CODE);
    Button(m_frame, TEMPLATES_CODE_CHILD_SAVE, TEXT_SAVE, u"BtnSave", BUTTON_STYLES_CODE);
    Button(m_frame, TEMPLATES_CODE_CHILD_COPY, TEXT_COPY, u"BtnCopy", BUTTON_STYLES_CODE);
    if (const u32 code = FrameCreate(m_frame, EDIT_CODE_STYLES, TEMPLATES_CODE_CHILD_CODE, &UiCtlEditProc,
                                     nullptr, u"EditCode"))
      FrameSendMessage(code, CTL_EDIT_MSG_SET_MAX, FrameMsgValue(CODE_CHARS), nullptr);
    if (const u32 name = FrameCreate(m_frame, EDIT_NAME_STYLES, TEMPLATES_CODE_CHILD_NAME, &UiCtlEditProc,
                                     nullptr, u"EditName"))
      FrameSendMessage(name, CTL_EDIT_MSG_SET_MAX, FrameMsgValue(ACCOUNT_TEMPLATE_PATH_CHARS), nullptr);
    const u32 summary = FrameCreate(m_frame, SUMMARY_STYLES, TEMPLATES_CODE_CHILD_SUMMARY,
                                    &TemplatesSummaryProc, nullptr, u"Summary");
    FrameCreate(m_frame, LABEL_STYLES, CHILD_CODE_LABEL, &CtlTextProc,
                const_cast<char16_t*>(TextEncode(TEXT_CODE_LABEL)), u"TxtCode");
    FrameCreate(m_frame, LABEL_STYLES, CHILD_NAME_LABEL, &CtlTextProc,
                const_cast<char16_t*>(TextEncode(TEXT_NAME_LABEL)), u"TxtName");
    if (summary)
      FrameSendMessage(summary, TEMPLATES_SUMMARY_MSG_AGENT, FrameMsgValue(m_source), nullptr);
    m_creating = true;
    if (m_source) {
      m_valid = TakeAgentTemplate(m_source, m_type, &m_skill);
      if (m_valid)
        ShowCode();
      else
        Buttons(false);
    } else {
      const char16_t* name = create->name ? create->name : u"";
      if (summary)
        FrameSendMessage(summary, TEMPLATES_SUMMARY_MSG_NAME, const_cast<char16_t*>(name), nullptr);
      CtlEditSetText(Child(TEMPLATES_CODE_CHILD_NAME), name);
      CtlEditSetText(Child(TEMPLATES_CODE_CHILD_CODE), create->code ? create->code : u"");
      Decode();
    }
    m_creating = false;
    RefreshSummary();
    FrameRegisterMessage(m_frame, UI_MSG_ITEM_PVP_TEMPLATE);
    FrameRegisterMessage(m_frame, UI_MSG_PARTY_MEMBERSHIP_LOCK);
  }

  u32 Child(u32 id) const { return FrameGetChild(m_frame, id); }
  bool Equip() const { return m_type == ACCOUNT_TEMPLATE_TYPE_EQUIP; }

  void ShowCode() {
    std::u16string code;
    if (Equip())
      AccountTemplateEncodeEquipCode(m_equip, &code);
    else
      AccountTemplateEncodeSkillCode(m_skill, &code);
    m_setting = true;
    CtlEditSetText(Child(TEMPLATES_CODE_CHILD_CODE), code.c_str());
    m_setting = false;
    if (m_source && m_source == CharCliAgentGetControlled()) {
      const std::u16string name = TextEncodeParams(Equip() ? TEXT_DEFAULT_EQUIP : TEXT_DEFAULT_SKILL,
                                                   TEXT_PARAM_CODED1, m_sourceName.c_str());
      FrameTextLoad(m_frame, name.c_str(), DEFAULT_NAME_REQUEST);
    }
    Buttons(true);
  }

  void Decode() {
    const std::u16string code = EditText(Child(TEMPLATES_CODE_CHILD_CODE), CODE_CHARS);
    u32 error = ACCOUNT_TEMPLATE_OK;
    const bool ok = Equip() ? AccountTemplateDecodeEquipCode(code.c_str(), &m_equip, &error)
                            : AccountTemplateDecodeSkillCode(code.c_str(), &m_skill, &error);
    Buttons(ok);
    m_valid = ok;
    if (!m_creating)
      RefreshSummary();
  }

  static std::u16string EditText(u32 edit, u32 chars) {
    std::u16string text(chars + 1, u'\0');
    if (edit)
      CtlEditGetText(edit, chars, text.data());
    text.resize(std::char_traits<char16_t>::length(text.c_str()));
    return text;
  }

  void Buttons(bool decodes) {
    bool apply = false;
    if (decodes) {
      const u32 own = CharCliAgentGetControlled();
      if (own)
        apply = Equip() ? TemplatesEquipmentCanApply(own, m_equip, nullptr, nullptr)
                        : TemplatesSkillsCanApply(own, m_skill, nullptr) && PartyCliSearchGetOwnEntry() == 0;
    } else {
      m_equip = AccountTemplateDataEquip{};
      m_skill = AccountTemplateDataSkill{};
    }
    const bool named = !ITemplates::EditText(Child(TEMPLATES_CODE_CHILD_NAME)).empty();
    if (const u32 b = Child(TEMPLATES_CODE_CHILD_APPLY))
      FrameEnable(b, apply);
    if (const u32 b = Child(TEMPLATES_CODE_CHILD_SAVE))
      FrameEnable(b, decodes);
    if (const u32 b = Child(TEMPLATES_CODE_CHILD_COPY))
      FrameEnable(b, decodes && named);
  }

  void RefreshSummary() {
    const u32 summary = Child(TEMPLATES_CODE_CHILD_SUMMARY);
    if (!summary)
      return;
    if (m_source) {
      const std::u16string title = TextEncodeParams(Equip() ? TEXT_TITLE_EQUIP : TEXT_TITLE_SKILL,
                                                    TEXT_PARAM_CODED1, m_sourceName.c_str());
      FrameSendMessage(summary, TEMPLATES_SUMMARY_MSG_TITLE, const_cast<char16_t*>(title.c_str()), nullptr);
    }
    if (!m_valid)
      FrameSendMessage(summary, TEMPLATES_SUMMARY_MSG_STORED, FrameMsgValue(0), nullptr);
    else if (Equip())
      FrameSendMessage(summary, TEMPLATES_SUMMARY_MSG_EQUIP, &m_equip, nullptr);
    else
      FrameSendMessage(summary, TEMPLATES_SUMMARY_MSG_SKILL, &m_skill, nullptr);
    FrameClearContent(m_frame);
  }

  void Copy() {
    std::u16string code;
    if (Equip()) {
      AccountTemplateEncodeEquipCode(m_equip, &code);
    } else {
      AccountTemplateDataSkill stored = m_skill;
      for (u32& skill : stored.skill)
        skill = TemplatesSkillToStored(skill);
      AccountTemplateEncodeSkillCode(stored, &code);
    }
    const std::u16string name = ITemplates::EditText(Child(TEMPLATES_CODE_CHILD_NAME));
    // The player's texts are parts, never a format.
    const std::u16string text = u"[" + name + u";" + code + u"]";
    FrameBroadcastMessage(UI_MSG_CHAT_INSERT_TEXT, const_cast<char16_t*>(text.c_str()), nullptr);
  }

  void OnNotify(void* msg) override {
    const auto* n = static_cast<const FrameNotifyRecord*>(msg);
    if (!n || FrameGetParent(n->frameId) != m_frame)
      return;
    switch (n->childId) {
      case TEMPLATES_CODE_CHILD_CLOSE:
        if (n->notifyId == CTLBTN_NOTIFY_CLICK)
          CloseDialog(Equip() ? TEMPLATES_DLG_CODE_EQUIP : TEMPLATES_DLG_CODE_SKILL);
        break;
      case TEMPLATES_CODE_CHILD_APPLY:
        if (n->notifyId == CTLBTN_NOTIFY_CLICK) {
          const u32 own = CharCliAgentGetControlled();
          if (!own)
            break;
          if (Equip() && TemplatesEquipmentCanApply(own, m_equip, nullptr, nullptr))
            TemplatesEquipmentApply(own, m_equip);
          else if (!Equip() && TemplatesSkillsCanApply(own, m_skill, nullptr))
            TemplatesSkillsApply(own, m_skill);
        }
        break;
      case TEMPLATES_CODE_CHILD_SAVE:
        if (n->notifyId == CTLBTN_NOTIFY_CLICK) {
          TemplatesSaveCreate save{};
          save.type = m_type;
          save.agent = 0;
          if (Equip())
            save.equip = m_equip;
          else
            save.skill = m_skill;
          FrameBroadcastMessage(UI_MSG_TEMPLATES_OPEN_SAVE, &save, nullptr);
        }
        break;
      case TEMPLATES_CODE_CHILD_COPY:
        if (n->notifyId == CTLBTN_NOTIFY_CLICK)
          Copy();
        break;
      case TEMPLATES_CODE_CHILD_CODE:
      case TEMPLATES_CODE_CHILD_NAME:
        if (n->notifyId == CTL_EDIT_NOTIFY_CHANGED && !m_setting && !m_creating)
          Decode();
        break;
    }
  }

  void OnTextReady(void* msg) override {
    const auto* m = static_cast<const FrameTextReadyMsg*>(msg);
    if (m && m->requestId == DEFAULT_NAME_REQUEST && m->text)
      CtlEditSetText(Child(TEMPLATES_CODE_CHILD_NAME), m->text);
  }

  void OnPvpRecord(u32 inventory) {
    if (m_valid || !m_source || !Equip() || inventory != GmItemGetInventoryOfAgent(m_source))
      return;
    if (!PvpEquipTemplate(inventory, &m_equip))
      return;
    m_valid = true;
    ShowCode();
    RefreshSummary();
  }

  void OnLayout(void* msg) override {
    const auto* m = static_cast<const FrameLayoutMsg*>(msg);
    if (!m)
      return;
    const float half = FrameGetLineHeight(m_frame) / 2;
    const float row = ButtonRow(m_frame,
                                {TEMPLATES_CODE_CHILD_CLOSE, TEMPLATES_CODE_CHILD_SAVE,
                                 TEMPLATES_CODE_CHILD_APPLY, TEMPLATES_CODE_CHILD_COPY},
                                m->width);
    float top = m->height;
    const u32 summary = Child(TEMPLATES_CODE_CHILD_SUMMARY);
    const float sh = Measure(summary, m->width, nullptr);
    Place(summary, 0, top, m->width, sh);
    top -= sh + half;
    for (const auto& [label, box] : {std::pair<u32, u32>{CHILD_NAME_LABEL, TEMPLATES_CODE_CHILD_NAME},
                                     std::pair<u32, u32>{CHILD_CODE_LABEL, TEMPLATES_CODE_CHILD_CODE}}) {
      float lw = 0;
      const float lh = Measure(Child(label), m->width, &lw);
      const float bh = std::max(Measure(Child(box), BOX_WIDTH, nullptr), lh);
      Place(Child(label), 0, top, lw, bh);
      Place(Child(box), lw + 4, top, std::min(BOX_WIDTH, std::max(0.0f, m->width - lw - 4)), bh);
      top -= bh + half;
    }
    (void)row;
  }

  u32 m_type = ACCOUNT_TEMPLATE_TYPES;
  u32 m_source = 0;
  std::u16string m_sourceName;
  bool m_valid = false;
  bool m_creating = false;
  bool m_setting = false;
  AccountTemplateDataEquip m_equip{};
  AccountTemplateDataSkill m_skill{};
};

bool CCode::OnMessage(const FrameMsgHeader* hdr, void* msg, void*, u32* result) {
  *result = 0;
  if (hdr->msgId != UI_MSG_ITEM_PVP_TEMPLATE && hdr->msgId != UI_MSG_PARTY_MEMBERSHIP_LOCK)
    return false;
  CCode* self = UiCtlInstanceGetAs<CCode>(hdr);
  if (!self)
    return true;
  if (hdr->msgId == UI_MSG_PARTY_MEMBERSHIP_LOCK)
    self->Decode();
  else if (msg)
    self->OnPvpRecord(*static_cast<const u32*>(msg));
  return true;
}

}  // namespace templatescode_impl

u32 TempltCodeProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  return UiCtlInstanceProc<templatescode_impl::CCode>(hdr, msg, param);
}
