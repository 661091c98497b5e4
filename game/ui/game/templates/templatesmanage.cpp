// The template manager: one tab page per template type, each a template
// list with delete, open, reload and rename; renaming in a small dialog.
#include <string>

#include "base/os/errdump/ederror.h"
#include "base/rtl/log.h"
#include "engine/controls/ctlpage.h"
#include "game/ui/controls/uictlinstance.h"
#include "game/ui/game/templates/templatesint.h"

namespace templatesmanage_impl {

using namespace ITemplates;

constexpr u32 TABS_STYLES = 0x80;
constexpr u32 TEXT_TAB_SKILL = 54206;
constexpr u32 TEXT_TAB_EQUIP = 54205;
constexpr u32 TEXT_CLOSE = 40;
constexpr u32 TEXT_DELETE = 54202;
constexpr u32 TEXT_RELOAD = 59046;
constexpr u32 TEXT_RENAME = 63266;
constexpr u32 TEXT_RENAME_LABEL = 63267;
constexpr u32 TEXT_RENAME_TITLE = 63268;
constexpr u32 TEXT_RENAMED = 63269;
constexpr u32 TEXT_NOT_RENAMED = 63270;
constexpr u32 TEXT_DELETED = 54102;
constexpr u32 TEXT_DELETE_FILE = 54100;
constexpr u32 TEXT_DELETE_OTHER = 54101;
constexpr u32 TEXT_CANCEL = 24;
constexpr u32 RENAME_STYLES = 0x30;
constexpr u32 RENAME_DIALOG_FLAGS = 65;
constexpr u32 RENAME_BUTTON_STYLES = 0x20300;
constexpr u32 RENAME_EDIT_STYLES = 0x20300;
constexpr u32 RENAME_LABEL_STYLES = 0x300;
constexpr u32 PAGE_NOTIFY_CLOSE = 6;
constexpr u32 RENAME_NOTIFY_PATH = 6;
constexpr u32 RENAME_NOTIFY_TYPE = 7;
constexpr u32 DEFAULT_WIDTH = 370, DEFAULT_HEIGHT = 200;
constexpr float RENAME_WIDTH = 260, RENAME_HEIGHT = 130;

// ---- the rename dialog ----

class CRename : public UiCtlInstance {
 public:
  static bool OnMessage(const FrameMsgHeader*, void*, void*, u32*) { return false; }

  void OnCreate(void* createParam) override {
    m_id = createParam ? u32(reinterpret_cast<unsigned_ptr>(*static_cast<void* const*>(createParam))) : 0;
    FrameAddClass(m_frame, &UiCtlDlgProc, RENAME_DIALOG_FLAGS);
    const char16_t* name = m_id ? AccountCliTemplateGetName(m_id) : nullptr;
    FrameSetTitle(m_frame, TextEncodeParams(TEXT_RENAME_TITLE, TEXT_PARAM_STR1, name ? name : u""));
    Button(m_frame, TEMPLATES_RENAME_CHILD_CANCEL, TEXT_CANCEL, u"BtnCancel", RENAME_BUTTON_STYLES);
    if (const u32 ok = Button(m_frame, TEMPLATES_RENAME_CHILD_OK, TEXT_RENAME, u"BtnRename",
                              RENAME_BUTTON_STYLES))
      FrameEnable(ok, false);
    if (const u32 edit = FrameCreate(m_frame, RENAME_EDIT_STYLES, TEMPLATES_RENAME_CHILD_EDIT,
                                     &UiCtlEditProc, nullptr, u"EditName")) {
      FrameSendMessage(edit, CTL_EDIT_MSG_SET_MAX, FrameMsgValue(ACCOUNT_TEMPLATE_PATH_CHARS), nullptr);
      FrameSetFocus(edit);
    }
    FrameCreate(m_frame, RENAME_LABEL_STYLES, 3, &CtlTextProc,
                const_cast<char16_t*>(TextEncode(TEXT_RENAME_LABEL)), u"TxtLabel");
  }

  u32 Child(u32 id) const { return FrameGetChild(m_frame, id); }

  void Rename() {
    char16_t path[ACCOUNT_TEMPLATE_PATH_CHARS] = {};
    FrameNotify(m_frame, RENAME_NOTIFY_PATH, 0, reinterpret_cast<unsigned_ptr>(path));
    const std::u16string text = EditText(Child(TEMPLATES_RENAME_CHILD_EDIT));
    ASSERTMSG(!text.empty(), "templateName[0]");
    if (text.empty() || !m_id)
      return;
    const std::u16string newPath = std::u16string(path) + text;
    const char16_t* old = AccountCliTemplateGetName(m_id);
    const std::u16string oldName = old ? old : u"";
    u32 error = ACCOUNT_TEMPLATE_OK;
    AccountCliTemplateRename(m_id, TemplatesStorePath(newPath.c_str()), &error);
    u32 type = ACCOUNT_TEMPLATE_TYPES;
    FrameNotify(m_frame, RENAME_NOTIFY_TYPE, 0, reinterpret_cast<unsigned_ptr>(&type));
    if (type >= ACCOUNT_TEMPLATE_TYPES)
      return;
    const std::u16string typeName = TemplatesGetTypeText(ACCOUNT_TEMPLATE_STORE_LOCAL, type);
    if (error == ACCOUNT_TEMPLATE_OK)
      PostNotice(TextEncodeParams(TEXT_RENAMED, TEXT_PARAM_CODED1, typeName.c_str(), TEXT_PARAM_STR1 + 1,
                                  oldName.c_str(), TEXT_PARAM_STR1 + 2, newPath.c_str()));
    else
      PostNotice(TextEncodeParams(TEXT_NOT_RENAMED, TEXT_PARAM_CODED1, typeName.c_str(),
                                  TEXT_PARAM_STR1 + 1, oldName.c_str()));
  }

  void OnNotify(void* msg) override {
    const auto* n = static_cast<const FrameNotifyRecord*>(msg);
    if (!n || FrameGetParent(n->frameId) != m_frame)
      return;
    const u32 frame = m_frame;
    switch (n->childId) {
      case TEMPLATES_RENAME_CHILD_CANCEL:
        if (n->notifyId == CTLBTN_NOTIFY_CLICK)
          FrameDestroy(frame);
        break;
      case TEMPLATES_RENAME_CHILD_EDIT:
        if (n->notifyId == CTL_EDIT_NOTIFY_CHANGED)
          if (const u32 ok = Child(TEMPLATES_RENAME_CHILD_OK))
            FrameEnable(ok, !EditText(Child(TEMPLATES_RENAME_CHILD_EDIT)).empty());
        break;
      case TEMPLATES_RENAME_CHILD_OK:
        if (n->notifyId == CTLBTN_NOTIFY_CLICK) {
          Rename();
          if (FrameIsValid(frame))
            FrameDestroy(frame);
        }
        break;
    }
  }

  void OnLayout(void* msg) override {
    const auto* m = static_cast<const FrameLayoutMsg*>(msg);
    if (!m)
      return;
    float top = m->height;
    const u32 label = Child(3), edit = Child(TEMPLATES_RENAME_CHILD_EDIT);
    const float lh = Measure(label, m->width, nullptr);
    Place(label, 0, top, m->width, lh);
    top -= lh + FrameGetLineHeight(m_frame);
    const float eh = Measure(edit, m->width, nullptr);
    Place(edit, 0, top, m->width, eh);
    ButtonRow(m_frame, {TEMPLATES_RENAME_CHILD_CANCEL, TEMPLATES_RENAME_CHILD_OK}, m->width);
  }
  void OnMeasure(void* msg) override {
    auto* m = static_cast<FrameMeasureMsg*>(msg);
    if (!m || !m->outDims)
      return;
    float bh = 0;
    for (u32 id : {TEMPLATES_RENAME_CHILD_CANCEL, TEMPLATES_RENAME_CHILD_OK})
      bh = std::max(bh, Measure(Child(id), m->availWidth, nullptr));
    m->outDims[0] = 2 * BUTTON_MIN_WIDTH + BUTTON_GAP;
    m->outDims[1] = Measure(Child(3), m->availWidth, nullptr) + FrameGetLineHeight(m_frame) +
                    Measure(Child(TEMPLATES_RENAME_CHILD_EDIT), m->availWidth, nullptr) + bh;
  }

  u32 m_id = 0;
};

// ---- a page ----

class CPage : public UiCtlInstance {
 public:
  static bool OnMessage(const FrameMsgHeader*, void*, void*, u32*) { return false; }

  void OnCreate(void* createParam) override {
    m_type = createParam ? u32(reinterpret_cast<unsigned_ptr>(*static_cast<void* const*>(createParam)))
                         : ACCOUNT_TEMPLATE_TYPE_SKILL;
    if (m_type >= ACCOUNT_TEMPLATE_TYPES)
      m_type = ACCOUNT_TEMPLATE_TYPE_SKILL;
    Button(m_frame, TEMPLATES_PAGE_CHILD_CLOSE, TEXT_CLOSE, u"BtnClose");
    if (const u32 b = Button(m_frame, TEMPLATES_PAGE_CHILD_DELETE, TEXT_DELETE, u"BtnDelete"))
      FrameEnable(b, false);
    if (const u32 b = Button(m_frame, TEMPLATES_PAGE_CHILD_OPEN, TEXT_OPEN, u"BtnOpen"))
      FrameShow(b, false);
    Button(m_frame, TEMPLATES_PAGE_CHILD_RELOAD, TEXT_RELOAD, u"BtnReload");
    if (const u32 b = Button(m_frame, TEMPLATES_PAGE_CHILD_RENAME, TEXT_RENAME, u"BtnRename"))
      FrameEnable(b, false);
    if (const u32 list = FrameCreate(m_frame, 0, TEMPLATES_PAGE_CHILD_LIST, &TemplatesListProc, nullptr,
                                     u"List"))
      FrameSendMessage(list, TEMPLATES_LIST_MSG_TYPE, FrameMsgValue(m_type), nullptr);
  }

  u32 Child(u32 id) const { return FrameGetChild(m_frame, id); }
  TemplatesListSelection Selection() const { return ListSelection(Child(TEMPLATES_PAGE_CHILD_LIST)); }

  void UpdateButtons() {
    const TemplatesListSelection s = Selection();
    const u32 del = Child(TEMPLATES_PAGE_CHILD_DELETE), open = Child(TEMPLATES_PAGE_CHILD_OPEN);
    if (!s.isTemplate) {
      if (del)
        FrameShow(del, false);
      ShowOpen(open, s.id);
    } else {
      if (del) {
        FrameShow(del, true);
        FrameEnable(del, s.id != 0);
      }
      if (open)
        FrameShow(open, false);
    }
    if (const u32 rename = Child(TEMPLATES_PAGE_CHILD_RENAME))
      FrameEnable(rename, s.isTemplate != 0);
    FrameInvalidateLayout(m_frame);
  }

  void Delete() {
    const TemplatesListSelection s = Selection();
    ASSERTMSG(s.isTemplate && s.id, "selectMsg.isTemplate && selectMsg.id");
    if (!s.isTemplate || !s.id)
      return;
    const char16_t* n = AccountCliTemplateGetName(s.id);
    const std::u16string name = n ? n : u"";
    const u32 store = AccountCliTemplateGetStore(s.id), type = AccountCliTemplateGetType(s.id);
    if (type >= ACCOUNT_TEMPLATE_TYPES)
      return;
    u32 error = ACCOUNT_TEMPLATE_OK;
    const bool deleted = AccountCliTemplateDelete(s.id, &error);
    const u32 text = deleted ? TEXT_DELETED : error == ACCOUNT_TEMPLATE_FILE_ERROR ? TEXT_DELETE_FILE
                                                                                   : TEXT_DELETE_OTHER;
    const std::u16string typeName = TemplatesGetTypeText(store, type);
    PostNotice(TextEncodeParams(text, TEXT_PARAM_CODED1, typeName.c_str(), TEXT_PARAM_STR1 + 1,
                                name.c_str()));
  }

  void OnNotify(void* msg) override {
    const auto* n = static_cast<const FrameNotifyRecord*>(msg);
    if (!n || FrameGetParent(n->frameId) != m_frame)
      return;
    const u32 list = Child(TEMPLATES_PAGE_CHILD_LIST);
    switch (n->childId) {
      case TEMPLATES_PAGE_CHILD_CLOSE:
        if (n->notifyId == CTLBTN_NOTIFY_CLICK)
          FrameNotify(m_frame, PAGE_NOTIFY_CLOSE, 0, 0);
        break;
      case TEMPLATES_PAGE_CHILD_DELETE:
        if (n->notifyId == CTLBTN_NOTIFY_CLICK) {
          Delete();
          UpdateButtons();
        }
        break;
      case TEMPLATES_PAGE_CHILD_OPEN:
        if (n->notifyId == CTLBTN_NOTIFY_CLICK) {
          FrameSendMessage(list, TEMPLATES_LIST_MSG_OPEN, nullptr, nullptr);
          UpdateButtons();
        }
        break;
      case TEMPLATES_PAGE_CHILD_RELOAD:
        if (n->notifyId == CTLBTN_NOTIFY_CLICK)
          FrameSendMessage(list, TEMPLATES_LIST_MSG_RELOAD, nullptr, nullptr);
        break;
      case TEMPLATES_PAGE_CHILD_RENAME:
        if (n->notifyId == CTLBTN_NOTIFY_CLICK) {
          const TemplatesListSelection s = Selection();
          if (!s.isTemplate || !s.id)
            break;
          if (const u32 old = Child(TEMPLATES_PAGE_CHILD_RENAME_DLG))
            FrameDestroy(old);
          if (const u32 rename = FrameCreate(m_frame, RENAME_STYLES, TEMPLATES_PAGE_CHILD_RENAME_DLG,
                                             &TemplatesRenameProc, FrameMsgValue(s.id), u"Rename"))
            PlaceRename(rename);
        }
        break;
      case TEMPLATES_PAGE_CHILD_LIST:
        if (n->notifyId == TEMPLATES_LIST_NOTIFY_CHANGED || n->notifyId == TEMPLATES_LIST_NOTIFY_SELECTED)
          UpdateButtons();
        break;
      case TEMPLATES_PAGE_CHILD_RENAME_DLG:
        if (n->notifyId == RENAME_NOTIFY_PATH && n->param)
          FrameSendMessage(list, TEMPLATES_LIST_MSG_GET_PATH, nullptr, reinterpret_cast<void*>(n->param));
        else if (n->notifyId == RENAME_NOTIFY_TYPE && n->param)
          *reinterpret_cast<u32*>(n->param) = m_type;
        break;
    }
  }

  void OnLayout(void* msg) override {
    const auto* m = static_cast<const FrameLayoutMsg*>(msg);
    if (!m)
      return;
    const float row = ButtonRow(m_frame,
                                {TEMPLATES_PAGE_CHILD_CLOSE, TEMPLATES_PAGE_CHILD_DELETE,
                                 TEMPLATES_PAGE_CHILD_OPEN, TEMPLATES_PAGE_CHILD_RENAME,
                                 TEMPLATES_PAGE_CHILD_RELOAD},
                                m->width, TEMPLATES_PAGE_CHILD_RELOAD);
    Place(Child(TEMPLATES_PAGE_CHILD_LIST), 0, m->height, m->width, std::max(0.0f, m->height - row - 2));
  }

  // The rename dialog over the page's middle (in the page's units), as
  // wide as two buttons and a margin.
  void PlaceRename(u32 rename) {
    float rect[4] = {};
    FrameGetRect(rect, m_frame);
    const float w = RENAME_WIDTH, h = RENAME_HEIGHT;
    const float cx = (rect[2] - rect[0]) / 2, cy = (rect[3] - rect[1]) / 2;
    const float pos[2] = {std::max(0.0f, cx - w / 2), std::max(0.0f, cy - h / 2)};
    const float size[2] = {w, h};
    FrameSetRect(rename, pos, size);
  }

  u32 m_type = ACCOUNT_TEMPLATE_TYPE_SKILL;
};

// ---- the manager ----

class CManage : public UiCtlInstance {
 public:
  static bool OnMessage(const FrameMsgHeader*, void*, void*, u32*) { return false; }

  void OnCreate(void* createParam) override {
    const auto* type = CreateRecord<u32>(createParam);
    u32 initial = type ? *type : ACCOUNT_TEMPLATE_TYPE_SKILL;
    if (initial == ACCOUNT_TEMPLATE_TYPES)
      initial = ACCOUNT_TEMPLATE_TYPE_SKILL;
    ASSERTMSG(initial < ACCOUNT_TEMPLATE_TYPES, "initialTemplateType < ACCOUNT_TEMPLATE_TYPES");
    if (initial >= ACCOUNT_TEMPLATE_TYPES)
      initial = ACCOUNT_TEMPLATE_TYPE_SKILL;
    const u32 tabs = FrameCreate(m_frame, TABS_STYLES, TEMPLATES_MANAGE_CHILD_TABS, &UiCtlPageProc,
                                 nullptr, u"Pages");
    if (tabs) {
      const std::u16string skill = TextEncode(TEXT_TAB_SKILL), equip = TextEncode(TEXT_TAB_EQUIP);
      CtlPageAddPage(tabs, skill.c_str(), 0, 0, &TemplatesManagePageProc,
                     FrameMsgValue(ACCOUNT_TEMPLATE_TYPE_SKILL));
      CtlPageAddPage(tabs, equip.c_str(), 0, 1, &TemplatesManagePageProc,
                     FrameMsgValue(ACCOUNT_TEMPLATE_TYPE_EQUIP));
      FrameSendMessage(tabs, CTL_PAGE_MSG_SHOW_PAGE, FrameMsgValue(initial), nullptr);
    }
    const u32 dims[2] = {DEFAULT_WIDTH, DEFAULT_HEIGHT};
    FrameSetDefSize(m_frame, dims);
  }

  void OnNotify(void* msg) override {
    const auto* n = static_cast<const FrameNotifyRecord*>(msg);
    if (!n || FrameGetParent(n->frameId) != m_frame || n->childId != TEMPLATES_MANAGE_CHILD_TABS ||
        n->notifyId != CTL_PAGE_NOTIFY_PAGE)
      return;
    const auto* p = reinterpret_cast<const CtlPageNotify*>(n->param);
    if (p && p->notifyId == PAGE_NOTIFY_CLOSE)
      CloseDialog(TEMPLATES_DLG_MANAGE);
  }

  void OnLayout(void* msg) override {
    const auto* m = static_cast<const FrameLayoutMsg*>(msg);
    if (const u32 tabs = FrameGetChild(m_frame, TEMPLATES_MANAGE_CHILD_TABS); m && tabs)
      Place(tabs, 0, m->height, m->width, m->height);
  }
};

}  // namespace templatesmanage_impl

u32 TempltManageProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  return UiCtlInstanceProc<templatesmanage_impl::CManage>(hdr, msg, param);
}
u32 TemplatesManagePageProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  return UiCtlInstanceProc<templatesmanage_impl::CPage>(hdr, msg, param);
}
u32 TemplatesRenameProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  return UiCtlInstanceProc<templatesmanage_impl::CRename>(hdr, msg, param);
}
