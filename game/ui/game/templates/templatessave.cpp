// The template save dialog: a build captured from an agent (or handed over
// by the code dialog) stored under a name in the type's folder tree.
#include <cstring>
#include <string>

#include "base/os/errdump/ederror.h"
#include "base/rtl/log.h"
#include "base/rtl/str.h"
#include "game/char/charcli.h"
#include "game/item/cli/itemcli.h"
#include "game/ui/controls/uictlinstance.h"
#include "game/ui/game/gmitemhelpers.h"
#include "game/ui/game/templates/templatesint.h"
#include "game/uimsg/uimsg.h"

namespace templatessave_impl {

using namespace ITemplates;

constexpr u32 TEXT_CLOSE = 24;
constexpr u32 TEXT_SAVE = 50492;
constexpr u32 TEXT_RELOAD = 59046;
constexpr u32 TEXT_NAME = 50801;
constexpr u32 TEXT_SAVED = 50529;
constexpr u32 TEXT_FILE = 54103;
constexpr u32 TEXT_FAILED = 54104;
constexpr u32 TEXT_GONE = 55528;
constexpr u32 TEXT_TITLE_EQUIP = 58903;
constexpr u32 TEXT_TITLE_SKILL = 58904;
constexpr u32 TEXT_NONE = 3;
constexpr u32 EDIT_STYLES = 0x20100;
constexpr u32 SUMMARY_STYLES = 0x1100;
constexpr u32 LABEL_STYLES = 0x100;
constexpr u32 LABEL_COLOR = 0xFFFFEAB8;
constexpr float LIST_MIN = 120;
// The longest path the store takes, its end included.
constexpr size_t PATH_LIMIT = ACCOUNT_TEMPLATE_PATH_CHARS - 1;

// Equal but for the case of the letters A to Z.
bool SameI(const std::u16string& a, const std::u16string& b) {
  return a.size() == b.size() && StrCmpI(a.c_str(), b.c_str()) == 0;
}

class CSave : public UiCtlInstance {
 public:
  static bool OnMessage(const FrameMsgHeader* hdr, void* msg, void* param, u32* result);

  void OnCreate(void* createParam) override {
    const auto* create = CreateRecord<TemplatesSaveCreate>(createParam);
    ASSERTMSG(create, "msg.createParam");
    if (!create || create->type >= ACCOUNT_TEMPLATE_TYPES) {
      LogPrintfAnsi(2, "Template save dialog: no type");
      return;
    }
    m_type = create->type;
    m_source = create->agent;
    if (m_source) {
      m_sourceName = AgentName(m_source);
      m_valid = TakeAgentTemplate(m_source, m_type, &m_skill);
    } else {
      if (m_type == ACCOUNT_TEMPLATE_TYPE_EQUIP)
        m_equip = create->equip;
      else
        m_skill = create->skill;
      m_valid = true;
    }
    Button(m_frame, TEMPLATES_SAVE_CHILD_CLOSE, TEXT_CLOSE, u"BtnClose");
    if (const u32 open = Button(m_frame, TEMPLATES_SAVE_CHILD_OPEN, TEXT_OPEN, u"BtnOpen"))
      FrameShow(open, false);
    Button(m_frame, TEMPLATES_SAVE_CHILD_SAVE, TEXT_SAVE, u"BtnSave");
    Button(m_frame, TEMPLATES_SAVE_CHILD_RELOAD, TEXT_RELOAD, u"BtnReload");
    if (const u32 edit = FrameCreate(m_frame, EDIT_STYLES, TEMPLATES_SAVE_CHILD_NAME, &UiCtlEditProc,
                                     nullptr, u"EditName"))
      FrameSendMessage(edit, CTL_EDIT_MSG_SET_MAX, FrameMsgValue(ACCOUNT_TEMPLATE_PATH_CHARS), nullptr);
    const u32 list = FrameCreate(m_frame, 0, TEMPLATES_SAVE_CHILD_LIST, &TemplatesListProc, nullptr, u"List");
    FrameCreate(m_frame, SUMMARY_STYLES | TEMPLATES_SUMMARY_STYLE_CODE_BUTTON, TEMPLATES_SAVE_CHILD_SUMMARY,
                &TemplatesSummaryProc, nullptr, u"Summary");
    if (const u32 label = FrameCreate(m_frame, LABEL_STYLES, TEMPLATES_SAVE_CHILD_LABEL, &CtlTextProc,
                                      const_cast<char16_t*>(TextEncode(TEXT_NAME)), u"TxtName")) {
      u32 colour = LABEL_COLOR;
      FrameSendMessage(label, CTLTEXT_MSG_SET_COLOR, &colour, nullptr);
    }
    FrameRegisterMessage(m_frame, UI_MSG_HERO_DEACTIVATED);
    FrameRegisterMessage(m_frame, UI_MSG_ITEM_PVP_TEMPLATE);
    if (list)
      FrameSendMessage(list, TEMPLATES_LIST_MSG_TYPE, FrameMsgValue(m_type), nullptr);
    UpdateButtons();
    UpdateSummary();
  }

  u32 Child(u32 id) const { return FrameGetChild(m_frame, id); }
  u32 DialogIndex() const {
    return m_type == ACCOUNT_TEMPLATE_TYPE_EQUIP ? TEMPLATES_DLG_SAVE_EQUIP : TEMPLATES_DLG_SAVE_SKILL;
  }
  TemplatesListSelection Selection() const { return ListSelection(Child(TEMPLATES_SAVE_CHILD_LIST)); }
  std::u16string ListPath() const {
    char16_t path[ACCOUNT_TEMPLATE_PATH_CHARS] = {};
    if (const u32 list = Child(TEMPLATES_SAVE_CHILD_LIST))
      FrameSendMessage(list, TEMPLATES_LIST_MSG_GET_PATH, nullptr, path);
    return path;
  }
  void SelectInList(u32 id, u32 isTemplate) {
    const TemplatesListSelection s{id, isTemplate};
    if (const u32 list = Child(TEMPLATES_SAVE_CHILD_LIST))
      FrameSendMessage(list, TEMPLATES_LIST_MSG_SELECT, const_cast<TemplatesListSelection*>(&s), nullptr);
  }

  void UpdateButtons() {
    const u32 open = Child(TEMPLATES_SAVE_CHILD_OPEN), save = Child(TEMPLATES_SAVE_CHILD_SAVE);
    if (!m_valid) {
      if (open)
        FrameShow(open, false);
      if (save) {
        FrameShow(save, true);
        FrameEnable(save, false);
      }
      return;
    }
    const TemplatesListSelection s = Selection();
    if (!s.isTemplate) {
      if (save)
        FrameShow(save, false);
      ShowOpen(open, s.id);
    } else {
      if (open)
        FrameShow(open, false);
      if (save) {
        FrameShow(save, true);
        FrameEnable(save, !EditText(Child(TEMPLATES_SAVE_CHILD_NAME)).empty());
      }
    }
    FrameInvalidateLayout(m_frame);
  }

  void UpdateSummary() {
    const u32 summary = Child(TEMPLATES_SAVE_CHILD_SUMMARY);
    if (!summary)
      return;
    const std::u16string name = EditText(Child(TEMPLATES_SAVE_CHILD_NAME));
    std::u16string title;
    if (!name.empty())
      title = Literal(name);
    else if (m_source)
      title = TextEncodeParams(m_type == ACCOUNT_TEMPLATE_TYPE_EQUIP ? TEXT_TITLE_EQUIP : TEXT_TITLE_SKILL,
                               TEXT_PARAM_CODED1, m_sourceName.c_str());
    else
      title = TextEncode(TEXT_NONE);
    FrameSendMessage(summary, TEMPLATES_SUMMARY_MSG_TITLE, const_cast<char16_t*>(title.c_str()), nullptr);
    if (!m_valid)
      FrameSendMessage(summary, TEMPLATES_SUMMARY_MSG_STORED, FrameMsgValue(0), nullptr);
    else if (m_type == ACCOUNT_TEMPLATE_TYPE_EQUIP)
      FrameSendMessage(summary, TEMPLATES_SUMMARY_MSG_EQUIP, &m_equip, nullptr);
    else
      FrameSendMessage(summary, TEMPLATES_SUMMARY_MSG_SKILL, &m_skill, nullptr);
  }

  void MatchName() {
    std::u16string text = EditText(Child(TEMPLATES_SAVE_CHILD_NAME));
    const std::u16string path = ListPath();
    const char16_t* filter = TemplatesStorePath(path.c_str());
    if (!text.empty() && text.back() == u'\\') {
      text.pop_back();
      u32 dir = 0;
      while (AccountCliTemplateDirEnum(m_type, filter, &dir)) {
        const char16_t* full = AccountCliTemplateDirGetName(dir);
        std::u16string last = full ? full : u"";
        const size_t slash = last.rfind(u'\\');
        if (slash != std::u16string::npos)
          last = last.substr(slash + 1);
        if (SameI(last, text)) {
          SelectInList(dir, 0);
          CtlEditSetText(Child(TEMPLATES_SAVE_CHILD_NAME), u"");
          return Refresh();
        }
      }
      if (text == u"..") {
        SelectInList(0, 0);
        CtlEditSetText(Child(TEMPLATES_SAVE_CHILD_NAME), u"");
        return Refresh();
      }
      return;
    }
    u32 id = 0, found = 0;
    while (!found && AccountCliTemplateEnum(m_type, filter, &id)) {
      const char16_t* name = AccountCliTemplateGetName(id);
      if (name && SameI(name, text))
        found = id;
    }
    SelectInList(found, 1);
    Refresh();
  }

  void Refresh() {
    UpdateButtons();
    UpdateSummary();
  }

  void Save() {
    const std::u16string name = EditText(Child(TEMPLATES_SAVE_CHILD_NAME));
    ASSERTMSG(!name.empty(), "templateName[0]");
    if (name.empty() || !m_valid)
      return;
    const std::u16string path = ListPath() + name;
    const std::u16string typeName = TemplatesGetTypeText(ACCOUNT_TEMPLATE_STORE_LOCAL, m_type);
    u32 error = ACCOUNT_TEMPLATE_OK;
    bool saved = false;
    const char16_t* storePath = TemplatesStorePath(path.c_str());
    if (std::char_traits<char16_t>::length(storePath) > PATH_LIMIT) {
      error = ACCOUNT_TEMPLATE_EMPTY_NAME;  // refused before the store is asked
    } else if (m_type == ACCOUNT_TEMPLATE_TYPE_EQUIP) {
      saved = AccountCliTemplateSaveEquip(ACCOUNT_TEMPLATE_STORE_LOCAL, storePath, m_equip, &error);
    } else {
      saved = AccountCliTemplateSaveSkill(ACCOUNT_TEMPLATE_STORE_LOCAL, storePath, m_skill, &error);
    }
    const u32 text = saved ? TEXT_SAVED : error == ACCOUNT_TEMPLATE_FILE_ERROR ? TEXT_FILE : TEXT_FAILED;
    PostNotice(TextEncodeParams(text, TEXT_PARAM_CODED1, typeName.c_str(), TEXT_PARAM_STR1 + 1,
                                path.c_str()));
  }

  void Click(u32 id) {
    if (const u32 b = Child(id))
      if (FrameIsShown(b) && FrameIsEnabled(b))
        FrameSendMessage(b, CTLBTN_MSG_CLICK, nullptr, nullptr);
  }

  void OnNotify(void* msg) override {
    const auto* n = static_cast<const FrameNotifyRecord*>(msg);
    if (!n || FrameGetParent(n->frameId) != m_frame)
      return;
    const u32 frame = m_frame;
    const u32 list = Child(TEMPLATES_SAVE_CHILD_LIST);
    switch (n->childId) {
      case TEMPLATES_SAVE_CHILD_CLOSE:
        if (n->notifyId == CTLBTN_NOTIFY_CLICK)
          CloseDialog(DialogIndex());
        break;
      case TEMPLATES_SAVE_CHILD_OPEN:
        if (n->notifyId == CTLBTN_NOTIFY_CLICK) {
          FrameSendMessage(list, TEMPLATES_LIST_MSG_OPEN, nullptr, nullptr);
          UpdateButtons();
        }
        break;
      case TEMPLATES_SAVE_CHILD_SAVE:
        if (n->notifyId == CTLBTN_NOTIFY_CLICK) {
          Save();
          if (FrameIsValid(frame))
            CloseDialog(DialogIndex());
        }
        break;
      case TEMPLATES_SAVE_CHILD_RELOAD:
        if (n->notifyId == CTLBTN_NOTIFY_CLICK)
          FrameSendMessage(list, TEMPLATES_LIST_MSG_RELOAD, nullptr, nullptr);
        break;
      case TEMPLATES_SAVE_CHILD_NAME:
        if (n->notifyId == CTL_EDIT_NOTIFY_CHANGED) {
          if (!m_setting)
            MatchName();
        } else if (n->notifyId == CTL_EDIT_NOTIFY_ENTER) {
          const u32 save = Child(TEMPLATES_SAVE_CHILD_SAVE);
          Click(save && FrameIsShown(save) ? TEMPLATES_SAVE_CHILD_SAVE : TEMPLATES_SAVE_CHILD_OPEN);
        } else if (n->notifyId == 10) {
          FrameSetFocus(0);
        }
        break;
      case TEMPLATES_SAVE_CHILD_LIST:
        if (n->notifyId == TEMPLATES_LIST_NOTIFY_CHANGED) {
          Refresh();
        } else if (n->notifyId == TEMPLATES_LIST_NOTIFY_ACTIVATE) {
          Click(TEMPLATES_SAVE_CHILD_SAVE);
        } else if (n->notifyId == TEMPLATES_LIST_NOTIFY_SELECTED && n->param) {
          const auto* s = reinterpret_cast<const TemplatesListSelection*>(n->param);
          m_setting = true;
          if (s->isTemplate) {
            const char16_t* name = AccountCliTemplateGetName(s->id);
            CtlEditSetText(Child(TEMPLATES_SAVE_CHILD_NAME), name ? name : u"");
          } else if (s->id) {
            CtlEditSetText(Child(TEMPLATES_SAVE_CHILD_NAME), u"");
          }
          m_setting = false;
          Refresh();
        }
        break;
    }
  }

  void OnPvpRecord(u32 inventory) {
    if (m_valid || !m_source || m_type != ACCOUNT_TEMPLATE_TYPE_EQUIP ||
        inventory != GmItemGetInventoryOfAgent(m_source))
      return;
    if (!PvpEquipTemplate(inventory, &m_equip))
      return;
    m_valid = true;
    Refresh();
  }

  void OnSourceGone() {
    const std::u16string name = m_sourceName;
    m_source = 0;
    if (m_valid)
      return;
    CreateGoneNotice(m_frame, TEMPLATES_SAVE_CHILD_GONE,
                     TextEncodeParams(TEXT_GONE, TEXT_PARAM_CODED1, name.c_str()));
    if (const u32 list = Child(TEMPLATES_SAVE_CHILD_LIST))
      FrameSendMessage(list, TEMPLATES_LIST_MSG_AGENT, FrameMsgValue(0), nullptr);
    UpdateButtons();
  }

  void OnLayout(void* msg) override {
    const auto* m = static_cast<const FrameLayoutMsg*>(msg);
    if (!m)
      return;
    const float row = ButtonRow(m_frame,
                                {TEMPLATES_SAVE_CHILD_CLOSE, TEMPLATES_SAVE_CHILD_SAVE,
                                 TEMPLATES_SAVE_CHILD_OPEN, TEMPLATES_SAVE_CHILD_RELOAD},
                                m->width);
    float bottom = row + 3;
    const u32 label = Child(TEMPLATES_SAVE_CHILD_LABEL), edit = Child(TEMPLATES_SAVE_CHILD_NAME);
    float lw = 0;
    const float lh = Measure(label, m->width, &lw);
    const float eh = std::max(Measure(edit, m->width, nullptr), lh);
    Place(label, 0, bottom + eh, lw, eh);
    Place(edit, lw + 4, bottom + eh, std::max(0.0f, m->width - lw - 4), eh);
    bottom += eh + 4;
    const u32 summary = Child(TEMPLATES_SAVE_CHILD_SUMMARY);
    const float sh = Measure(summary, m->width, nullptr);
    Place(summary, 0, bottom + sh, m->width, sh);
    bottom += sh + 2;
    const float top = m->height;
    if (const u32 gone = Child(TEMPLATES_SAVE_CHILD_GONE))
      Place(gone, 0, top, m->width, Measure(gone, m->width, nullptr));
    Place(Child(TEMPLATES_SAVE_CHILD_LIST), 0, top, m->width, std::max(0.0f, top - bottom));
    const u32 dims[2] = {0, u32(row + LIST_MIN + 2 + sh + 3 + eh + 4 + 3 + 0.5f)};
    FrameSetDefSize(m_frame, dims);
  }

  u32 m_type = ACCOUNT_TEMPLATE_TYPES;
  u32 m_source = 0;
  std::u16string m_sourceName;
  bool m_valid = false;
  bool m_setting = false;
  AccountTemplateDataEquip m_equip{};
  AccountTemplateDataSkill m_skill{};
};

bool CSave::OnMessage(const FrameMsgHeader* hdr, void* msg, void*, u32* result) {
  *result = 0;
  if (hdr->msgId != UI_MSG_HERO_DEACTIVATED && hdr->msgId != UI_MSG_ITEM_PVP_TEMPLATE)
    return false;
  CSave* self = UiCtlInstanceGetAs<CSave>(hdr);
  if (!self || !msg)
    return true;
  if (hdr->msgId == UI_MSG_ITEM_PVP_TEMPLATE)
    self->OnPvpRecord(*static_cast<const u32*>(msg));
  else if (self->m_source && static_cast<const CharActiveHero*>(msg)->agent == self->m_source)
    self->OnSourceGone();
  return true;
}

}  // namespace templatessave_impl

u32 TempltSaveProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  return UiCtlInstanceProc<templatessave_impl::CSave>(hdr, msg, param);
}
