// The template list: the stored templates of one type, one folder level at
// a time below the type's folder, with ".." to go up; templates that cannot
// be applied to the list's agent drawn grey and sorted last. The wait
// overlay covers the list while the type's templates load.
#include <algorithm>
#include <string>

#include "base/os/errdump/ederror.h"
#include "base/rtl/log.h"
#include "engine/controls/ctlframelist.h"
#include "engine/controls/ctltext.h"
#include "engine/controls/ctltextsel.h"
#include "engine/controls/ctlview.h"
#include "base/rtl/file.h"
#include "base/rtl/handle.h"
#include "engine/frame/framecontent.h"
#include "engine/frame/frameimagelist.h"
#include "engine/frame/frametext.h"
#include "engine/text/text.h"
#include "game/ui/controls/uictlart.h"
#include "game/ui/controls/uictlinstance.h"
#include "game/ui/controls/uictlskin.h"
#include "game/ui/game/templates/templates.h"
#include "game/ui/game/templates/templatesint.h"
#include "game/uimsg/uimsg.h"

namespace templateslist_impl {

constexpr u32 UI_MSG_SECONDARY_CHANGED = 0x1000004d;
constexpr u32 PANEL_STYLES = 0x20200;
constexpr u32 FOLDER_LINE_STYLES = 0;
constexpr u32 FOLDER_LINE_TEXT_STYLE = 3;
constexpr u32 WAIT_STYLES = 0x80;
constexpr u32 COLOR_SELECTED = 0xFFFFEAB8;
constexpr u32 COLOR_NORMAL = 0xFFF0F0F0;
constexpr u32 COLOR_GREY_SELECTED = 0xFFB4B4B4;
constexpr u32 COLOR_GREY = 0xFFA0A0A0;
constexpr float TEXT_INDENT = 20;
constexpr float ENTRY_MIN_HEIGHT = 20;
constexpr float TIP_WIDE = 250;
constexpr float FADE_SECONDS = 0.25f;
constexpr u32 ENTRY_MSG_DESELECT = 70, ENTRY_MSG_SELECT = 71, ENTRY_MSG_IS_FOLDER = 72,
              ENTRY_MSG_FULL_NAME = 73, ENTRY_MSG_VALUE = 74, ENTRY_MSG_AGENT = 75;
constexpr u32 ENTRY_NOTIFY_PRESS = 7, ENTRY_NOTIFY_DOUBLE = 8, ENTRY_NOTIFY_RESORT = 9;
constexpr u32 WAIT_LAYER = 1;
constexpr u32 ART_ICONS = 903000;  // 64 x 16: folder, "..", template
constexpr u32 ICON_CELLS = 3;
constexpr float ICON_SIZE = 16, ICON_DROP = 4;

// The icons both entry classes share: made when the first class starts,
// closed when the last one ends.
HFrameImageList s_icons = nullptr;
u32 s_iconUsers = 0;
void IconsStart() {
  if (s_iconUsers++ || s_icons)
    return;
  char16_t art[FILE_ID_MAX_PATH];
  FileIdToName(ART_ICONS, art);
  s_icons = FrameImageListCreate(GR_FORMAT_ARGB_8888, 0, 0, Coord2u{16, 16}, Coord2u{64, 16}, art,
                                 ICON_CELLS);
}
void IconsEnd() {
  if (!s_iconUsers || --s_iconUsers)
    return;
  HandleCloseSafe(s_icons);
  s_icons = nullptr;
}

struct EntryCreate {
  bool folder;
  u32 id;
  u32 agent;
};

using ITemplates::Literal;

// ---- entries ----

class CEntry : public UiCtlInstance {
 public:
  static bool OnMessage(const FrameMsgHeader* hdr, void* msg, void* param, u32* result);

  void OnCreate(void* createParam) override {
    const auto* create = ITemplates::CreateRecord<EntryCreate>(createParam);
    if (!create)
      return;
    m_folder = create->folder;
    m_id = create->id;
    m_agent = create->agent;
    FrameCreate(m_frame, 0x300, 0, &CtlTextProc, nullptr, u"TxtName");
    if (!m_folder) {
      FrameRegisterMessage(m_frame, UI_MSG_TEMPLATE_CHANGED);
      FrameRegisterMessage(m_frame, UI_MSG_SECONDARY_CHANGED);
      m_grey = EvaluateGrey();
      SetTooltip();
    }
    const std::u16string name = DisplayName();
    if (const u32 text = FrameGetChild(m_frame, 0))
      CtlTextSetCodedText(text, Literal(name).c_str());
    SetColour();
  }

  std::u16string DisplayName() const {
    if (m_folder) {
      if (!m_id)
        return u"..";
      const char16_t* path = AccountCliTemplateDirGetName(m_id);
      const std::u16string full = path ? path : u"";
      const size_t slash = full.rfind(u'\\');
      return slash == std::u16string::npos ? full : full.substr(slash + 1);
    }
    const char16_t* name = AccountCliTemplateGetName(m_id);
    return name ? name : u"";
  }
  std::u16string FullName() const {
    if (m_folder) {
      if (!m_id)
        return u"..";
      const char16_t* path = AccountCliTemplateDirGetName(m_id);
      return path ? path : u"";
    }
    return DisplayName();
  }

  bool EvaluateGrey() const {
    if (m_folder || !m_agent)
      return false;
    u32 error = ACCOUNT_TEMPLATE_OK;
    if (AccountCliTemplateGetType(m_id) == ACCOUNT_TEMPLATE_TYPE_EQUIP) {
      AccountTemplateDataEquip e{};
      return !AccountCliTemplateGetEquipData(m_id, &e, &error) ||
             !TemplatesEquipmentCanApply(m_agent, e, nullptr, nullptr);
    }
    AccountTemplateDataSkill s{};
    return !AccountCliTemplateGetSkillData(m_id, &s, &error) ||
           !TemplatesSkillsCanApply(m_agent, s, nullptr);
  }

  void Regrey() {
    const bool grey = EvaluateGrey();
    if (grey == m_grey)
      return;
    m_grey = grey;
    SetColour();
    FrameNotify(m_frame, ENTRY_NOTIFY_RESORT, 0, 0);
  }

  void SetTooltip() {
    TemplatesTipCreate tip{m_id, m_agent};
    FrameSetTooltip(m_frame, 0, &TemplatesTipProc, &tip, sizeof tip);
  }

  void SetColour() {
    u32 colour = m_grey ? (m_selected ? COLOR_GREY_SELECTED : COLOR_GREY)
                        : (m_selected ? COLOR_SELECTED : COLOR_NORMAL);
    if (const u32 text = FrameGetChild(m_frame, 0))
      FrameSendMessage(text, CTLTEXT_MSG_SET_COLOR, &colour, nullptr);
  }

  void OnMouseDown(void* msg) override {
    const auto* m = static_cast<const FrameMouseMsg*>(msg);
    const u32 frame = m_frame;
    FrameNotify(frame, ENTRY_NOTIFY_PRESS, 0, 0);
    if (m && (m->doubleClick & 1) && FrameIsValid(frame))
      FrameNotify(frame, ENTRY_NOTIFY_DOUBLE, 0, 0);
  }

  void OnPaintDone(void* msg) override {
    const auto* paint = static_cast<const FramePaintDoneMsg*>(msg);
    if (!paint)
      return;
    if (s_icons) {
      const float top = paint->height - ICON_DROP;
      const float rect[4] = {0, top - ICON_SIZE, ICON_SIZE, top};
      const u32 cell = !m_folder ? 2 : m_id ? 0 : 1;
      FrameAddImageListContent(m_frame, rect, s_icons, cell, 0, nullptr);
    }
    UiArtAddHighlight(m_frame, paint->clientRect, 0, m_selected, FrameIsMouseOver(m_frame), nullptr);
  }

  void OnMouseOver(void*) override { FrameClearContent(m_frame); }

  void OnLayout(void* msg) override {
    const auto* m = static_cast<const FrameLayoutMsg*>(msg);
    if (!m)
      return;
    if (const u32 text = FrameGetChild(m_frame, 0)) {
      const float pos[2] = {TEXT_INDENT, 0};
      const float size[2] = {std::max(0.0f, m->width - TEXT_INDENT), m->height};
      FrameSetRect(text, pos, size);
    }
    if (!m_folder) {
      const float wide[2] = {TIP_WIDE, 0};
      const float none[2] = {0, 0};
      FrameSetTooltipRect(m_frame, m->width >= TIP_WIDE ? 3 : 5, 10, m->width >= TIP_WIDE ? wide : none);
    }
  }

  void OnMeasure(void* msg) override {
    auto* m = static_cast<FrameMeasureMsg*>(msg);
    if (!m || !m->outDims)
      return;
    float out[2] = {};
    const float avail[2] = {std::max(0.0f, m->availWidth - TEXT_INDENT), 100000};
    if (const u32 text = FrameGetChild(m_frame, 0))
      FrameMeasure(out, text, avail);
    m->outDims[0] = out[0] + TEXT_INDENT;
    m->outDims[1] = std::max(out[1], ENTRY_MIN_HEIGHT);
  }

  bool m_folder = false;
  bool m_selected = false;
  bool m_grey = false;
  u32 m_id = 0;
  u32 m_agent = 0;
};

bool CEntry::OnMessage(const FrameMsgHeader* hdr, void* msg, void* param, u32* result) {
  *result = 0;
  CEntry* self = nullptr;
  switch (hdr->msgId) {
    case FRAME_MSG_CLASS_INIT:
      IconsStart();
      return false;
    case FRAME_MSG_CLASS_SHUTDOWN:
      IconsEnd();
      return false;
    case ENTRY_MSG_DESELECT:
    case ENTRY_MSG_SELECT:
      if ((self = UiCtlInstanceGetAs<CEntry>(hdr))) {
        const bool select = hdr->msgId == ENTRY_MSG_SELECT;
        ASSERTMSG(select != self->m_selected, select ? "!m_selected" : "m_selected");
        self->m_selected = select;
        self->SetColour();
        FrameClearContent(self->m_frame);
      }
      return true;
    case ENTRY_MSG_IS_FOLDER:
      self = UiCtlInstanceGetAs<CEntry>(hdr);
      *result = self && self->m_folder ? 1 : 0;
      return true;
    case ENTRY_MSG_FULL_NAME:
      if ((self = UiCtlInstanceGetAs<CEntry>(hdr)) && param)
        *static_cast<std::u16string*>(param) = self->FullName();
      return true;
    case ENTRY_MSG_VALUE:
      self = UiCtlInstanceGetAs<CEntry>(hdr);
      *result = !self ? 0 : self->m_folder ? self->m_id : (self->m_grey ? 1 : 0);
      return true;
    case ENTRY_MSG_AGENT:
      if ((self = UiCtlInstanceGetAs<CEntry>(hdr)) && !self->m_folder) {
        self->m_agent = FrameMsgValueOf(msg);
        self->SetTooltip();
        self->Regrey();
      }
      return true;
    case UI_MSG_TEMPLATE_CHANGED:
      if ((self = UiCtlInstanceGetAs<CEntry>(hdr)) && FrameMsgValueOf(msg) == self->m_id)
        self->Regrey();
      return true;
    case UI_MSG_SECONDARY_CHANGED:
      if ((self = UiCtlInstanceGetAs<CEntry>(hdr)) && msg && self->m_agent &&
          *static_cast<const u32*>(msg) == self->m_agent)
        self->Regrey();
      return true;
  }
  return false;
}

u32 Code(bool folder, u32 id) {
  return folder ? id << 1 : (id << 1) | 1;
}

std::u16string FullNameOf(u32 entry) {
  std::u16string name;
  FrameSendMessage(entry, ENTRY_MSG_FULL_NAME, nullptr, &name);
  return name;
}

u32 Compare(u32 a, u32 b) {
  const bool fa = FrameSendMessage(a, ENTRY_MSG_IS_FOLDER, nullptr, nullptr) != 0;
  const bool fb = FrameSendMessage(b, ENTRY_MSG_IS_FOLDER, nullptr, nullptr) != 0;
  if (fa != fb)
    return fa ? 0 : 1;
  const u32 va = FrameSendMessage(a, ENTRY_MSG_VALUE, nullptr, nullptr);
  const u32 vb = FrameSendMessage(b, ENTRY_MSG_VALUE, nullptr, nullptr);
  if (fa) {
    if ((va == 0) != (vb == 0))
      return va == 0 ? 0 : 1;  // ".." first
  } else if (va != vb) {
    return va ? 1 : 0;  // grey last
  }
  return CtlTextSelectableCompare(FullNameOf(a).c_str(), FullNameOf(b).c_str()) > 0 ? 1 : 0;
}

// ---- the list ----

class CList : public UiCtlInstance {
 public:
  static bool OnMessage(const FrameMsgHeader* hdr, void* msg, void* param, u32* result);

  void OnCreate(void*) override {
    for (u32 id : {UI_MSG_TEMPLATE_ADDED, UI_MSG_TEMPLATE_REMOVED, UI_MSG_TEMPLATES_LOADED})
      FrameRegisterMessage(m_frame, id);
    if (const u32 view = FrameCreate(m_frame, PANEL_STYLES, TEMPLATES_LIST_CHILD_PANEL, &UiCtlViewProc,
                                     nullptr, u"ListTemplates")) {
      FrameAddClass(view, &UiCtlPanelProc, 0);
      CtlViewCreatePage(view, CTL_FRAMELIST_STYLE_FIT_WIDTH, &CtlFrameListSelectProc, nullptr);
    }
    if (const u32 list = Page())
      FrameSendMessage(list, CTL_FRAMELIST_MSG_SET_SORT, reinterpret_cast<void*>(&Compare), nullptr);
    if (const u32 line = FrameCreate(m_frame, FOLDER_LINE_STYLES, TEMPLATES_LIST_CHILD_FOLDER,
                                     &CtlTextProc, nullptr, u"TxtFolder"))
      FrameSetTextStyle(line, FOLDER_LINE_TEXT_STYLE);
  }

  u32 Page() const {
    u32 page = 0;
    if (const u32 view = FrameGetChild(m_frame, TEMPLATES_LIST_CHILD_PANEL))
      FrameSendMessage(view, CTL_VIEW_MSG_GET_PAGE, nullptr, &page);
    return page;
  }

  bool Selected(u32* code) const {
    const u32 page = Page();
    return page && CtlFrameListGetSelection(page, code);
  }

  TemplatesListSelection Selection() const {
    u32 code = 0;
    if (!Selected(&code))
      return {0, 1};
    return {code >> 1, code & 1};
  }

  void UpdateFolderLine() {
    const u32 line = FrameGetChild(m_frame, TEMPLATES_LIST_CHILD_FOLDER);
    if (!line || m_type >= ACCOUNT_TEMPLATE_TYPES)
      return;
    char16_t folder[ACCOUNT_TEMPLATE_PATH_CHARS] = {};
    AccountCliTemplateGetDirectory(m_type, folder);
    std::u16string text = Literal(folder);
    text = TextAppendParams(text.c_str(), ITemplates::TEXT_LITERAL, TEXT_PARAM_STR1, m_path.c_str());
    CtlTextSetCodedText(line, text.c_str());
  }

  void AddEntry(bool folder, u32 id) {
    const u32 page = Page();
    if (!page)
      return;
    EntryCreate create{folder, id, m_agent};
    CtlFrameListAddItem(page, 0, Code(folder, id), folder ? &TemplatesDirEntryProcImpl : &TemplatesEntryProcImpl,
                        &create);
  }

  static u32 TemplatesDirEntryProcImpl(const FrameMsgHeader* hdr, void* msg, void* param) {
    return UiCtlInstanceProc<CEntry>(hdr, msg, param);
  }
  static u32 TemplatesEntryProcImpl(const FrameMsgHeader* hdr, void* msg, void* param) {
    return UiCtlInstanceProc<CEntry>(hdr, msg, param);
  }

  // Whether a template lies directly in the shown folder.
  bool InFolder(u32 templateId) const {
    u32 id = 0;
    while (AccountCliTemplateEnum(m_type, TemplatesStorePath(m_path.c_str()), &id))
      if (id == templateId)
        return true;
    return false;
  }

  void Rebuild() {
    ASSERTMSG(ACCOUNT_TEMPLATE_TYPES != m_type, "ACCOUNT_TEMPLATE_TYPES != m_templateType");
    ASSERTMSG(AccountCliTemplateIsReady(m_type), "AccountCliTemplateIsReady(m_templateType)");
    const u32 page = Page();
    if (!page || m_type >= ACCOUNT_TEMPLATE_TYPES)
      return;
    u32 remembered = 0;
    const bool had = Selected(&remembered);
    m_quiet = true;
    FrameSendMessage(page, CTL_FRAMELIST_MSG_CLEAR, nullptr, nullptr);
    if (m_path.size() > 1)
      AddEntry(true, 0);
    const char16_t* filter = TemplatesStorePath(m_path.c_str());
    u32 dir = 0;
    while (AccountCliTemplateDirEnum(m_type, filter, &dir))
      if (IsDirectChild(dir, filter))
        AddEntry(true, dir);
    u32 id = 0;
    while (AccountCliTemplateEnum(m_type, filter, &id))
      AddEntry(false, id);
    FrameSendMessage(page, CTL_FRAMELIST_MSG_SORT, nullptr, nullptr);
    if (had && CtlFrameListGetItemFrameId(page, remembered))
      FrameSendMessage(page, CTL_FRAMELIST_MSG_SELECT, FrameMsgValue(remembered), nullptr);
    m_quiet = false;
    FrameNotify(m_frame, TEMPLATES_LIST_NOTIFY_CHANGED, 0, 0);
  }

  // The store names a folder by its whole path; one level below the filter.
  static bool IsDirectChild(u32 dir, const char16_t* filter) {
    const char16_t* name = AccountCliTemplateDirGetName(dir);
    if (!name)
      return false;
    const std::u16string full = name, prefix = filter ? filter : u"";
    if (full.compare(0, prefix.size(), prefix) != 0 || full.size() <= prefix.size())
      return false;
    return full.find(u'\\', prefix.size()) == std::u16string::npos;
  }

  void Reload() {
    if (m_type >= ACCOUNT_TEMPLATE_TYPES)
      return;
    // The store's announcements of the rescan itself are not followed: the
    // list is rebuilt once below (or when the type is loaded).
    m_reloading = true;
    AccountCliTemplateUnloadType(m_type);
    AccountCliTemplateLoadType(m_type);
    m_reloading = false;
    UpdateFolderLine();
    if (AccountCliTemplateIsReady(m_type)) {
      Rebuild();
      return;
    }
    if (!FrameGetChild(m_frame, TEMPLATES_LIST_CHILD_WAIT)) {
      const u32 create[2] = {m_type, 0};
      if (const u32 wait = FrameCreate(m_frame, WAIT_STYLES, TEMPLATES_LIST_CHILD_WAIT,
                                       &TemplatesWaitProc, const_cast<u32*>(create), u"Wait"))
        FrameSetLayer(wait, WAIT_LAYER);
    }
  }

  void OpenSelected() {
    u32 code = 0;
    if (!Selected(&code) || (code & 1))
      return;
    const u32 entry = CtlFrameListGetItemFrameId(Page(), code);
    if (!entry)
      return;
    if (code == 0) {
      m_path = TemplatesListParentPath(m_path);
    } else {
      const std::u16string full = FullNameOf(entry);
      if (full.empty() || full.size() + 2 >= ACCOUNT_TEMPLATE_PATH_CHARS)
        return;
      m_path = u"\\" + full + u"\\";
    }
    UpdateFolderLine();
    Rebuild();
  }

  void Select(const TemplatesListSelection& s) {
    const u32 page = Page();
    if (!page)
      return;
    m_quiet = true;
    const u32 code = s.isTemplate ? (s.id << 1) | 1 : s.id << 1;
    if (s.id == 0 && (s.isTemplate || m_path.size() <= 1))
      FrameSendMessage(page, CTL_FRAMELIST_MSG_DESELECT, nullptr, nullptr);
    else if (CtlFrameListGetItemFrameId(page, code))
      FrameSendMessage(page, CTL_FRAMELIST_MSG_SELECT, FrameMsgValue(code), nullptr);
    m_quiet = false;
  }

  void SetType(u32 type) {
    ASSERTMSG(type <= ACCOUNT_TEMPLATE_TYPES, "templateType <= ACCOUNT_TEMPLATE_TYPES");
    if (type > ACCOUNT_TEMPLATE_TYPES || type == m_type)
      return;
    m_type = type;
    if (const u32 wait = FrameGetChild(m_frame, TEMPLATES_LIST_CHILD_WAIT))
      FrameDestroy(wait);
    if (type == ACCOUNT_TEMPLATE_TYPES) {
      if (const u32 page = Page())
        FrameSendMessage(page, CTL_FRAMELIST_MSG_CLEAR, nullptr, nullptr);
      return;
    }
    Reload();
  }

  void SetAgent(u32 agent) {
    m_agent = agent;
    const u32 page = Page();
    if (!page)
      return;
    for (u32 c = FrameGetRelative(page, FRAME_RELATION_FIRST_CHILD, 0); c;
         c = FrameGetRelative(page, FRAME_RELATION_NEXT_SIBLING, c))
      if (!FrameSendMessage(c, ENTRY_MSG_IS_FOLDER, nullptr, nullptr))
        FrameSendMessage(c, ENTRY_MSG_AGENT, FrameMsgValue(agent), nullptr);
  }

  void OnUi(u32 id, u32 value) {
    if (m_type >= ACCOUNT_TEMPLATE_TYPES || m_reloading)
      return;
    const u32 page = Page();
    switch (id) {
      case UI_MSG_TEMPLATE_ADDED:
        if (page && AccountCliTemplateGetType(value) == m_type && InFolder(value) &&
            !CtlFrameListGetItemFrameId(page, Code(false, value))) {
          AddEntry(false, value);
          FrameSendMessage(page, CTL_FRAMELIST_MSG_SORT_ITEM, FrameMsgValue(Code(false, value)), nullptr);
        }
        break;
      case UI_MSG_TEMPLATE_REMOVED:
        if (page && CtlFrameListGetItemFrameId(page, Code(false, value)))
          FrameSendMessage(page, CTL_FRAMELIST_MSG_REMOVE, FrameMsgValue(Code(false, value)), nullptr);
        break;
      case UI_MSG_TEMPLATES_LOADED:
        if (value != m_type)
          break;
        if (const u32 wait = FrameGetChild(m_frame, TEMPLATES_LIST_CHILD_WAIT))
          FrameDestroy(wait);
        Rebuild();
        break;
    }
  }

  void OnNotify(void* msg) override {
    const auto* n = static_cast<const FrameNotifyRecord*>(msg);
    if (!n || FrameGetParent(n->frameId) != m_frame || n->childId != TEMPLATES_LIST_CHILD_PANEL)
      return;
    switch (n->notifyId) {
      case CTL_FRAMELIST_NOTIFY_SELECTED: {
        if (m_quiet)
          return;
        const TemplatesListSelection s{n->value >> 1, n->value & 1};
        FrameNotify(m_frame, TEMPLATES_LIST_NOTIFY_SELECTED, 0, reinterpret_cast<unsigned_ptr>(&s));
        return;
      }
      case CTL_FRAMELIST_NOTIFY_DESELECTED:
        if (!m_quiet && (n->value & 1))
          FrameNotify(m_frame, TEMPLATES_LIST_NOTIFY_CHANGED, n->value >> 1, 0);
        return;
      case CTL_FRAMELIST_NOTIFY_ITEM: {
        const auto* entry = reinterpret_cast<const FrameNotifyRecord*>(n->param);
        if (!entry)
          return;
        if (entry->notifyId == ENTRY_NOTIFY_RESORT) {
          if (const u32 page = Page())
            FrameSendMessage(page, CTL_FRAMELIST_MSG_SORT_ITEM, FrameMsgValue(entry->childId), nullptr);
        } else if (entry->notifyId == ENTRY_NOTIFY_DOUBLE) {
          if (entry->childId & 1) {
            FrameNotify(m_frame, TEMPLATES_LIST_NOTIFY_ACTIVATE, entry->childId, 0);
          } else {
            OpenSelected();
            FrameNotify(m_frame, TEMPLATES_LIST_NOTIFY_CHANGED, 0, 0);
          }
        }
        return;
      }
    }
  }

  void OnLayout(void* msg) override {
    const auto* m = static_cast<const FrameLayoutMsg*>(msg);
    if (!m)
      return;
    const float half = FrameGetLineHeight(m_frame) / 2;
    float top = m->height - half;
    const u32 line = FrameGetChild(m_frame, TEMPLATES_LIST_CHILD_FOLDER);
    if (line) {
      float out[2] = {};
      const float avail[2] = {m->width, 100000};
      FrameMeasure(out, line, avail);
      const float pos[2] = {0, top - out[1]};
      const float size[2] = {m->width, out[1]};
      FrameSetRect(line, pos, size);
      top -= out[1];
    }
    top -= half;
    const float pos[2] = {0, 0};
    const float size[2] = {m->width, std::max(0.0f, top)};
    if (const u32 view = FrameGetChild(m_frame, TEMPLATES_LIST_CHILD_PANEL))
      FrameSetRect(view, pos, size);
    if (const u32 wait = FrameGetChild(m_frame, TEMPLATES_LIST_CHILD_WAIT))
      FrameSetRect(wait, pos, size);
  }

  std::u16string m_path = u"\\";
  u32 m_agent = 0;
  u32 m_type = ACCOUNT_TEMPLATE_TYPES;
  bool m_quiet = false;
  bool m_reloading = false;
};

bool CList::OnMessage(const FrameMsgHeader* hdr, void* msg, void* param, u32* result) {
  *result = 0;
  const u32 id = hdr->msgId;
  if (id == UI_MSG_TEMPLATE_ADDED || id == UI_MSG_TEMPLATE_REMOVED || id == UI_MSG_TEMPLATES_LOADED) {
    if (CList* self = UiCtlInstanceGetAs<CList>(hdr))
      self->OnUi(id, FrameMsgValueOf(msg));
    return true;
  }
  if (id < TEMPLATES_LIST_MSG_GET_PATH || id > TEMPLATES_LIST_MSG_TYPE)
    return false;
  CList* self = UiCtlInstanceGetAs<CList>(hdr);
  if (!self)
    return true;
  switch (id) {
    case TEMPLATES_LIST_MSG_GET_PATH:
      if (auto* out = static_cast<char16_t*>(param)) {
        const size_t n = std::min<size_t>(self->m_path.size(), ACCOUNT_TEMPLATE_PATH_CHARS - 1);
        std::copy(self->m_path.begin(), self->m_path.begin() + n, out);
        out[n] = 0;
      }
      break;
    case TEMPLATES_LIST_MSG_SELECTION:
      if (auto* out = static_cast<TemplatesListSelection*>(param))
        *out = self->Selection();
      break;
    case TEMPLATES_LIST_MSG_OPEN:
      self->OpenSelected();
      break;
    case TEMPLATES_LIST_MSG_RELOAD:
      self->Reload();
      break;
    case TEMPLATES_LIST_MSG_SELECT:
      if (msg)
        self->Select(*static_cast<const TemplatesListSelection*>(msg));
      break;
    case TEMPLATES_LIST_MSG_AGENT:
      self->SetAgent(FrameMsgValueOf(msg));
      break;
    case TEMPLATES_LIST_MSG_TYPE:
      self->SetType(FrameMsgValueOf(msg));
      break;
  }
  return true;
}

// ---- the wait overlay ----

class CWait : public UiCtlInstance {
 public:
  static bool OnMessage(const FrameMsgHeader*, void*, void*, u32*) { return false; }
  void OnCreate(void* createParam) override {
    const auto* create = ITemplates::CreateRecord<u32>(createParam);
    ASSERTMSG(create && create[0] < ACCOUNT_TEMPLATE_TYPES && create[1] < 1,
              "createParam.templateType < ACCOUNT_TEMPLATE_TYPES");
    FrameAddClass(m_frame, &UiCtlTipProc, 0);
  }
};

}  // namespace templateslist_impl

std::u16string TemplatesListParentPath(const std::u16string& path) {
  if (path.size() <= 1)
    return u"\\";
  std::u16string up = path.substr(0, path.size() - 1);
  const size_t slash = up.rfind(u'\\');
  ASSERTMSG(slash != std::u16string::npos, "subDir");
  if (slash == std::u16string::npos)
    return u"\\";
  return up.substr(0, slash + 1);
}

u32 TemplatesListGetFrameList(u32 list) {
  u32 page = 0;
  if (const u32 view = FrameGetChild(list, TEMPLATES_LIST_CHILD_PANEL))
    FrameSendMessage(view, CTL_VIEW_MSG_GET_PAGE, nullptr, &page);
  return page;
}

u32 TemplatesListProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  return UiCtlInstanceProc<templateslist_impl::CList>(hdr, msg, param);
}

u32 TemplatesWaitProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  return UiCtlInstanceProc<templateslist_impl::CWait>(hdr, msg, param);
}
