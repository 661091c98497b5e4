// The template summary: one template at a glance (title, professions,
// attributes and skills, or rows of PvP items and upgrades, an error line
// and the code button), the inner skill and equipment summaries and the
// template tooltip over list entries.
#include <algorithm>
#include <cstring>
#include <string>

#include "base/os/errdump/ederror.h"
#include "base/rtl/array.h"
#include "base/rtl/log.h"
#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctlinstance.h"
#include "engine/controls/ctltext.h"
#include "engine/controls/ctltextml.h"
#include "engine/frame/frametext.h"
#include "engine/text/text.h"
#include "game/char/charcli.h"
#include "game/const/const.h"
#include "game/const/conststartup.h"
#include "game/ui/controls/uictlinstance.h"
#include "game/ui/controls/uictlskin.h"
#include "game/ui/game/controls/gmctlitemimage.h"
#include "game/ui/game/controls/gmctlskimage.h"
#include "game/ui/game/gmtipskill.h"
#include "game/ui/game/templates/templates.h"
#include "game/ui/game/templates/templatesint.h"
#include "game/uimsg/uimsg.h"

namespace templatessummary_impl {

constexpr u32 UI_MSG_SECONDARY_CHANGED = 0x1000004d;  // {agent, profession bits}
constexpr u32 CODE_BUTTON_STYLES = 0x20300;
constexpr u32 CODE_BUTTON_TEXT = 59953;
constexpr u32 INNER_STYLES = 0x300;
constexpr u32 INNER_IGNORE_MOUSE = 0x1000;
constexpr u32 TEXT_STYLES = 0x300;
constexpr u32 TITLE_COLOR = 0xFFFFEAB8;
constexpr u32 TITLE_TEXT_STYLE = 7;
constexpr u32 TEXT_READ_INVALID = 47349;
constexpr u32 TEXT_READ_FILE = 47351;
constexpr u32 TEXT_READ_OTHER = 47350;
constexpr u32 TEXT_ATTRIB_PAIR = 47348;
constexpr u32 TEXT_TWO_PROFESSIONS = 767;
constexpr u32 TEXT_NONE = 3;
constexpr u32 TEXT_LITERAL = 8;
constexpr u32 ATTRIB_LIMIT = 51;
constexpr float ROW_STEP = 36;
constexpr float ROW_IMAGE = 29.25f;
constexpr float TIP_SKILL_IMAGE = 32;
constexpr float TIP_EQUIP_MIN_WIDTH = 400;
constexpr u32 MOUSE_ALL = 0xFFFFFFFF;

std::u16string Literal(const char16_t* text) {
  return TextEncodeParams(TEXT_LITERAL, TEXT_PARAM_STR1, text ? text : u"");
}

float MeasureChild(u32 child, float availWidth, float* width) {
  return CtlMeasuredHeight(child, availWidth, 100000, width);
}

void Place(u32 child, float x, float top, float width, float height) {
  if (!child)
    return;
  const float pos[2] = {x, top - height};
  const float size[2] = {width, height};
  FrameSetRect(child, pos, size);
}

u32 CreateMarkup(u32 parent, u32 id, u32 styles, const char16_t* name) {
  return FrameCreate(parent, styles, id, &CtlTextMlProc, nullptr, name);
}

void SetMarkup(u32 text, const std::u16string& coded) {
  if (text)
    FrameSendMessage(text, CTL_TEXTML_MSG_SET_CODED_TEXT, const_cast<char16_t*>(coded.c_str()),
                     nullptr);
}

// ---- the inner skill summary ----

class CSkill : public UiCtlInstance {
 public:
  static bool OnMessage(const FrameMsgHeader* hdr, void* msg, void* param, u32* result);

  void OnCreate(void*) override {
    const u32 ignore = FrameTestStyles(m_frame, INNER_IGNORE_MOUSE);
    for (u32 slot = 0; slot < 8; ++slot)
      if (const u32 image = FrameCreate(m_frame, 0x300, slot, &GmCtlSkImageProc, nullptr, u"Skill"))
        if (ignore)
          FrameSetMouseFlags(image, 0, MOUSE_ALL);
    const u32 attribs = CreateMarkup(m_frame, TEMPLATES_SUMMARY_SKILL_CHILD_ATTRIBS, TEXT_STYLES,
                                     u"Attributes");
    if (attribs)
      FrameShow(attribs, false);
    CreateMarkup(m_frame, TEMPLATES_SUMMARY_SKILL_CHILD_PROFESSIONS, TEXT_STYLES, u"Professions");
    if (ignore)
      for (u32 id : {TEMPLATES_SUMMARY_SKILL_CHILD_ATTRIBS, TEMPLATES_SUMMARY_SKILL_CHILD_PROFESSIONS})
        if (const u32 c = FrameGetChild(m_frame, id))
          FrameSetMouseFlags(c, 0, MOUSE_ALL);
    FrameRegisterMessage(m_frame, UI_MSG_SECONDARY_CHANGED);
    RefreshProfessions();
  }

  void SetRecord(const AccountTemplateDataSkill& data) {
    if (m_valid && std::memcmp(&data, &m_data, sizeof data) == 0)
      return;
    m_data = data;
    m_valid = true;
    RefreshProfessions();
    const bool ignore = FrameTestStyles(m_frame, INNER_IGNORE_MOUSE) != 0;
    for (u32 slot = 8; slot-- > 0;) {
      const u32 image = FrameGetChild(m_frame, slot);
      if (!image)
        continue;
      const u32 stored = m_data.skill[slot] < SKILLS ? m_data.skill[slot] : 0;
      const u32 shown = TemplatesSkillToShown(stored);
      FrameSendMessage(image, GM_CTL_SKILL_IMAGE_MSG_SET_SKILL, FrameMsgValue(shown), nullptr);
      if (ignore)
        continue;
      if (shown) {
        TipSkillMsgCreate tip{shown, 0, 2, 0, PointsFor(shown)};
        FrameSetTooltip(image, 0, &GmTipSkillProc, &tip, sizeof tip);
      } else {
        FrameClearTooltip(image);
      }
    }
    RefreshAttributes();
    FrameInvalidateLayout(m_frame);
  }

  u32 PointsFor(u32 skill) const {
    const ConstSkillData* data = ConstSkillGetData(skill);
    if (!data || data->attribute >= ATTRIB_LIMIT)
      return 0;
    const u32 count = std::min<u32>(m_data.attribCount, 12);
    for (u32 i = 0; i < count; ++i)
      if (m_data.attrib[i] == data->attribute)
        return m_data.attribValue[i];
    return 0;
  }

  void RefreshAttributes() {
    const u32 line = FrameGetChild(m_frame, TEMPLATES_SUMMARY_SKILL_CHILD_ATTRIBS);
    if (!line)
      return;
    u32 ids[12], values[12];
    TemplatesSummaryAttribOrder(m_data, ids, values);
    const u32 count = std::min<u32>(m_data.attribCount, 12);
    std::u16string text;
    for (u32 i = 0; i < count; ++i) {
      if (ids[i] >= CONST_ATTRIBUTES)
        continue;
      const std::u16string name = TextEncode(ConstAttribGetName(ids[i]));
      const std::u16string pair = TextEncodeParams(TEXT_ATTRIB_PAIR, TEXT_PARAM_NUM1, values[i],
                                                   TEXT_PARAM_CODED1, name.c_str());
      if (!text.empty())
        text = TextAppendParams(text.c_str(), TEXT_LITERAL, TEXT_PARAM_STR1, u", ");
      text = text.empty() ? pair
                          : std::u16string(TextAppendParams(text.c_str(), TEXT_LITERAL,
                                                            TEXT_PARAM_CODED1, pair.c_str()));
    }
    FrameShow(line, !text.empty());
    if (!text.empty())
      SetMarkup(line, text);
  }

  void RefreshProfessions() {
    const u32 line = FrameGetChild(m_frame, TEMPLATES_SUMMARY_SKILL_CHILD_PROFESSIONS);
    if (!line)
      return;
    u32 reasons = 0;
    if (m_agent && m_data.profPrimary) {
      const bool ok = TemplatesSkillsCanApply(m_agent, m_data, &reasons);
      ASSERTMSG(!(ok && reasons), "!(canApply && canApplyErrorFlags)");
    }
    std::u16string primary;
    if (m_data.profPrimary && m_data.profPrimary < CHAR_PROFESSIONS) {
      primary = TextEncode(ConstCharGetProfessionName(m_data.profPrimary));
      if (reasons & TEMPLATES_REASON_PROFESSION)
        primary = TemplatesSummaryWarningText(primary.c_str());
    }
    std::u16string text;
    if (AccountCliTemplateUsesSecondary(m_data) && m_data.profSecondary < CHAR_PROFESSIONS) {
      std::u16string second = TextEncode(ConstCharGetProfessionName(m_data.profSecondary));
      if (reasons & TEMPLATES_REASON_SECONDARY)
        second = TemplatesSummaryWarningText(second.c_str());
      if (primary.empty())
        primary = TextEncode(TEXT_NONE);
      text = TextEncodeParams(TEXT_TWO_PROFESSIONS, TEXT_PARAM_CODED1, primary.c_str(),
                              TEXT_PARAM_CODED1 + 1, second.c_str());
    } else {
      text = primary.empty() ? std::u16string(TextEncode(TEXT_NONE)) : primary;
    }
    SetMarkup(line, text);
  }

  void OnLayout(void* msg) override {
    const auto* m = static_cast<const FrameLayoutMsg*>(msg);
    if (!m)
      return;
    float top = m->height;
    const u32 prof = FrameGetChild(m_frame, TEMPLATES_SUMMARY_SKILL_CHILD_PROFESSIONS);
    const float ph = MeasureChild(prof, m->width, nullptr);
    Place(prof, 0, top, m->width, ph);
    top -= ph;
    const u32 attribs = FrameGetChild(m_frame, TEMPLATES_SUMMARY_SKILL_CHILD_ATTRIBS);
    if (attribs && FrameIsShown(attribs)) {
      top -= 2;
      const float ah = MeasureChild(attribs, m->width, nullptr);
      Place(attribs, 0, top, m->width, ah);
      top -= ah;
    }
    top -= 2;
    const float cell = m->width / 8;
    for (u32 slot = 0; slot < 8; ++slot)
      Place(FrameGetChild(m_frame, slot), cell * slot, top, cell, std::min(cell, std::max(top, 0.0f)));
  }

  void OnMeasure(void* msg) override {
    auto* m = static_cast<FrameMeasureMsg*>(msg);
    if (!m || !m->outDims)
      return;
    const bool tip = FrameTestStyles(m_frame, INNER_IGNORE_MOUSE) != 0;
    const float cell = tip ? TIP_SKILL_IMAGE : m->availWidth / 8;
    float width = cell * 8;
    float pw = 0, aw = 0;
    float height = MeasureChild(FrameGetChild(m_frame, TEMPLATES_SUMMARY_SKILL_CHILD_PROFESSIONS),
                                width, &pw);
    const u32 attribs = FrameGetChild(m_frame, TEMPLATES_SUMMARY_SKILL_CHILD_ATTRIBS);
    if (attribs && FrameIsShown(attribs))
      height += 2 + MeasureChild(attribs, width, &aw);
    height += 2 + cell;
    m->outDims[0] = width;
    m->outDims[1] = height;
  }

  u32 m_agent = 0;
  bool m_valid = false;
  AccountTemplateDataSkill m_data{};
};

bool CSkill::OnMessage(const FrameMsgHeader* hdr, void* msg, void*, u32* result) {
  *result = 0;
  CSkill* self = nullptr;
  switch (hdr->msgId) {
    case 70:
      if ((self = UiCtlInstanceGetAs<CSkill>(hdr))) {
        self->m_agent = FrameMsgValueOf(msg);
        self->RefreshProfessions();
      }
      return true;
    case 71:
      if ((self = UiCtlInstanceGetAs<CSkill>(hdr)) && msg)
        self->SetRecord(*static_cast<const AccountTemplateDataSkill*>(msg));
      return true;
    case UI_MSG_SECONDARY_CHANGED:
      if ((self = UiCtlInstanceGetAs<CSkill>(hdr)) && msg && self->m_agent &&
          *static_cast<const u32*>(msg) == self->m_agent)
        self->RefreshProfessions();
      return true;
  }
  return false;
}

// ---- the inner equipment summary ----

class CEquip : public UiCtlInstance {
 public:
  static bool OnMessage(const FrameMsgHeader* hdr, void* msg, void* param, u32* result);

  void OnCreate(void*) override {
    const bool ignore = FrameTestStyles(m_frame, INNER_IGNORE_MOUSE) != 0;
    if (const u32 line = CreateMarkup(m_frame, TEMPLATES_SUMMARY_EQUIP_CHILD_PROFESSION, TEXT_STYLES,
                                      u"Profession")) {
      FrameSetMouseFlags(line, 0, MOUSE_ALL);
      FrameShow(line, false);
    }
    for (u32 r = 0; r < 7; ++r)
      for (u32 base : {1u, 11u, 21u, 31u})
        if (const u32 image =
                FrameCreate(m_frame, 0x300, base + r, &GmCtlItemImageProc, nullptr, u"Item")) {
          FrameShow(image, false);
          if (ignore)
            FrameSetMouseFlags(image, 0, MOUSE_ALL);
        }
  }

  void SetRecord(const AccountTemplateDataEquip& data) {
    if (m_valid && std::memcmp(&data, &m_data, sizeof data) == 0)
      return;
    m_data = data;
    m_valid = true;
    RefreshProfession();
    const u32 count = std::min<u32>(m_data.itemCount, 7);
    for (u32 r = 0; r < 7; ++r) {
      const AccountTemplateEquipItem& e = m_data.items[r];
      if (r < count && (e.equipSlot == 7 || e.equipSlot == 8))
        continue;  // the row stays as it was
      const bool shown = r < count && e.pvpItemIndex && e.pvpItemIndex < ITEM_PVP_ITEM_COUNT;
      if (const u32 item = FrameGetChild(m_frame, r + 1)) {
        FrameShow(item, shown);
        if (shown) {
          GmCtlItemImageItem rec{e.colour, e.pvpItemIndex, 1};
          FrameSendMessage(item, GM_CTL_ITEM_MSG_SET_ITEM, &rec, nullptr);
        }
      }
      const u32 upgrades = shown ? std::min<u32>(e.unlockCount, 3) : 0;
      for (u32 u = 0; u < 3; ++u) {
        const u32 image = FrameGetChild(m_frame, 11 + 10 * u + r);
        if (!image)
          continue;
        const bool show = u < upgrades && e.unlockId[u] < ITEM_PVP_UNLOCKS;
        FrameShow(image, show);
        if (show) {
          GmCtlItemImageItem rec{0, e.unlockId[u], 2};
          FrameSendMessage(image, GM_CTL_ITEM_MSG_SET_ITEM, &rec, nullptr);
        }
      }
    }
    FrameInvalidateLayout(m_frame);
  }

  void RefreshProfession() {
    const u32 line = FrameGetChild(m_frame, TEMPLATES_SUMMARY_EQUIP_CHILD_PROFESSION);
    if (!line)
      return;
    const u32 agent = m_agent ? m_agent : CharCliAgentGetControlled();
    u32 reasons = 0, profession = TEMPLATES_PROFESSION_NONE;
    if (agent) {
      const bool ok = TemplatesEquipmentCanApply(agent, m_data, &reasons, &profession);
      ASSERTMSG(!(ok && reasons), "!(canApply && canApplyErrorFlags)");
    }
    const bool show = profession < TEMPLATES_PROFESSION_NONE;
    FrameShow(line, show);
    if (!show)
      return;
    std::u16string name = TextEncode(ConstCharGetProfessionName(profession));
    if (reasons & TEMPLATES_REASON_PROFESSION)
      name = TemplatesSummaryWarningText(name.c_str());
    SetMarkup(line, name);
  }

  u32 RowUpgrades(u32 r) const {
    const u32 count = std::min<u32>(m_data.itemCount, 7);
    if (r >= count)
      return 0;
    return std::min<u32>(m_data.items[r].unlockCount, 3);
  }
  bool RowShown(u32 r) const {
    const u32 item = FrameGetChild(m_frame, r + 1);
    return item && FrameIsShown(item);
  }

  void OnLayout(void* msg) override {
    const auto* m = static_cast<const FrameLayoutMsg*>(msg);
    if (!m)
      return;
    float top = m->height;
    const u32 line = FrameGetChild(m_frame, TEMPLATES_SUMMARY_EQUIP_CHILD_PROFESSION);
    if (line && FrameIsShown(line)) {
      const float h = MeasureChild(line, m->width, nullptr);
      Place(line, 0, top, m->width, h);
      top -= h;
    }
    top -= 2;
    for (u32 r = 0; r < 7; ++r) {
      if (!RowShown(r))
        continue;
      Place(FrameGetChild(m_frame, r + 1), 0, top, ROW_IMAGE, ROW_IMAGE);
      for (u32 u = 0; u < 3; ++u)
        Place(FrameGetChild(m_frame, 11 + 10 * u + r), ROW_STEP * (u + 1), top, ROW_IMAGE, ROW_IMAGE);
      top -= ROW_STEP;
    }
  }

  void OnMeasure(void* msg) override {
    auto* m = static_cast<FrameMeasureMsg*>(msg);
    if (!m || !m->outDims)
      return;
    float width = 0, height = 2;
    const u32 line = FrameGetChild(m_frame, TEMPLATES_SUMMARY_EQUIP_CHILD_PROFESSION);
    if (line && FrameIsShown(line))
      height += MeasureChild(line, m->availWidth, &width);
    for (u32 r = 0; r < 7; ++r) {
      if (!RowShown(r))
        continue;
      width = std::max(width, (RowUpgrades(r) + 1) * ROW_STEP);
      height += ROW_STEP;
    }
    m->outDims[0] = width;
    m->outDims[1] = height;
  }

  u32 m_agent = 0;
  bool m_valid = false;
  AccountTemplateDataEquip m_data{};
};

bool CEquip::OnMessage(const FrameMsgHeader* hdr, void* msg, void*, u32* result) {
  *result = 0;
  CEquip* self = nullptr;
  switch (hdr->msgId) {
    case 70:
      if ((self = UiCtlInstanceGetAs<CEquip>(hdr))) {
        self->m_agent = FrameMsgValueOf(msg);
        self->RefreshProfession();
      }
      return true;
    case 71:
      if ((self = UiCtlInstanceGetAs<CEquip>(hdr)) && msg)
        self->SetRecord(*static_cast<const AccountTemplateDataEquip*>(msg));
      return true;
  }
  return false;
}

// ---- the outer summary ----

class CSummary : public UiCtlInstance {
 public:
  static bool OnMessage(const FrameMsgHeader* hdr, void* msg, void* param, u32* result);

  void OnCreate(void*) override {
    ASSERTMSG(!(FrameTestStyles(m_frame, TEMPLATES_SUMMARY_STYLE_TOOLTIP) &&
                FrameTestStyles(m_frame, TEMPLATES_SUMMARY_STYLE_CODE_BUTTON)),
              "!FrameTestStyles(m_frameId, TEMPLATES_SUMMARY_STYLE_CODE_BUTTON)");
    if (Tip())
      FrameSetMouseFlags(m_frame, 0, MOUSE_ALL);
    FrameRegisterMessage(m_frame, UI_MSG_TEMPLATE_CHANGED);
  }

  bool Tip() const { return FrameTestStyles(m_frame, TEMPLATES_SUMMARY_STYLE_TOOLTIP) != 0; }
  u32 Child(u32 id) const { return FrameGetChild(m_frame, id); }

  void SwitchType(u32 type) {
    ASSERTMSG(type <= ACCOUNT_TEMPLATE_TYPES, "type <= ACCOUNT_TEMPLATE_TYPES");
    if (type > ACCOUNT_TEMPLATE_TYPES)
      return;
    if (type != m_type) {
      if (m_type < ACCOUNT_TEMPLATE_TYPES)
        if (const u32 old = Child(m_type + 1))
          FrameDestroy(old);
      m_type = type;
      if (type < ACCOUNT_TEMPLATE_TYPES)
        FrameCreate(m_frame, Tip() ? INNER_STYLES | INNER_IGNORE_MOUSE : INNER_STYLES, type + 1,
                    type == ACCOUNT_TEMPLATE_TYPE_SKILL ? &TemplatesSummarySkillProc
                                                        : &TemplatesSummaryEquipProc,
                    nullptr, type == ACCOUNT_TEMPLATE_TYPE_SKILL ? u"SkillSummary" : u"EquipSummary");
    }
    if (!FrameTestStyles(m_frame, TEMPLATES_SUMMARY_STYLE_CODE_BUTTON))
      return;
    const u32 button = Child(TEMPLATES_SUMMARY_CHILD_CODE);
    if (type < ACCOUNT_TEMPLATE_TYPES && !button)
      FrameCreate(m_frame, CODE_BUTTON_STYLES, TEMPLATES_SUMMARY_CHILD_CODE, &UiCtlBtnProc,
                  const_cast<char16_t*>(TextEncode(CODE_BUTTON_TEXT)), u"BtnCode");
    else if (type == ACCOUNT_TEMPLATE_TYPES && button)
      FrameDestroy(button);
  }

  void Refresh() {
    std::u16string title;
    std::u16string error;
    if (m_id) {
      title = Literal(AccountCliTemplateGetName(m_id));
      const u32 type = AccountCliTemplateGetType(m_id);
      u32 err = ACCOUNT_TEMPLATE_OK;
      bool read = false;
      if (type == ACCOUNT_TEMPLATE_TYPE_EQUIP)
        read = AccountCliTemplateGetEquipData(m_id, &m_equip, &err);
      else if (type == ACCOUNT_TEMPLATE_TYPE_SKILL)
        read = AccountCliTemplateGetSkillData(m_id, &m_skill, &err);
      if (read) {
        SwitchType(type);
      } else {
        error = TextEncode(err == ACCOUNT_TEMPLATE_INVALID      ? TEXT_READ_INVALID
                           : err == ACCOUNT_TEMPLATE_FILE_ERROR ? TEXT_READ_FILE
                                                                : TEXT_READ_OTHER);
        SwitchType(ACCOUNT_TEMPLATE_TYPES);
      }
    }
    if (!m_name.empty())
      title = Literal(m_name.c_str());
    if (m_type < ACCOUNT_TEMPLATE_TYPES)
      if (const u32 inner = Child(m_type + 1)) {
        FrameSendMessage(inner, 70, FrameMsgValue(m_agent), nullptr);
        if (m_type == ACCOUNT_TEMPLATE_TYPE_SKILL)
          FrameSendMessage(inner, 71, &m_skill, nullptr);
        else
          FrameSendMessage(inner, 71, &m_equip, nullptr);
      }
    if (m_hasTitle)
      title = m_title;
    u32 errorLine = Child(TEMPLATES_SUMMARY_CHILD_ERROR);
    if (!error.empty()) {
      if (!errorLine && (errorLine = CreateMarkup(m_frame, TEMPLATES_SUMMARY_CHILD_ERROR, TEXT_STYLES,
                                                  u"TxtError")) != 0 &&
          Tip())
        FrameSetMouseFlags(errorLine, 0, MOUSE_ALL);
      SetMarkup(errorLine, error);
    } else if (errorLine) {
      FrameDestroy(errorLine);
    }
    u32 titleLine = Child(TEMPLATES_SUMMARY_CHILD_TITLE);
    if (!title.empty()) {
      if (!titleLine) {
        titleLine = FrameCreate(m_frame, TEXT_STYLES, TEMPLATES_SUMMARY_CHILD_TITLE, &CtlTextProc,
                                nullptr, u"TxtTitle");
        if (titleLine) {
          FrameSetTextStyle(titleLine, TITLE_TEXT_STYLE);
          const u32 colour = TITLE_COLOR;
          FrameSendMessage(titleLine, CTLTEXT_MSG_SET_COLOR, const_cast<u32*>(&colour), nullptr);
          if (Tip())
            FrameSetMouseFlags(titleLine, 0, MOUSE_ALL);
        }
      }
      if (titleLine)
        CtlTextSetCodedText(titleLine, title.c_str());
    } else if (titleLine) {
      FrameDestroy(titleLine);
    }
    FrameInvalidateLayout(m_frame);
  }

  void OnNotify(void* msg) override {
    const auto* n = static_cast<const FrameNotifyRecord*>(msg);
    if (!n || FrameGetParent(n->frameId) != m_frame || n->childId != TEMPLATES_SUMMARY_CHILD_CODE ||
        n->notifyId != CTLBTN_NOTIFY_CLICK)
      return;
    ASSERTMSG(ACCOUNT_TEMPLATE_TYPES != m_type, "ACCOUNT_TEMPLATE_TYPES != m_activeSummaryType");
    if (m_type >= ACCOUNT_TEMPLATE_TYPES)
      return;
    std::u16string code;
    if (m_type == ACCOUNT_TEMPLATE_TYPE_EQUIP)
      AccountTemplateEncodeEquipCode(m_equip, &code);
    else
      AccountTemplateEncodeSkillCode(m_skill, &code);
    TArray<char16_t> decoded;
    if (const u32 title = Child(TEMPLATES_SUMMARY_CHILD_TITLE))
      CtlTextGetDecodedText(title, &decoded);
    std::u16string name;
    for (u32 i = 0; i < decoded.Count() && decoded.Ptr()[i]; ++i)
      name.push_back(decoded.Ptr()[i]);
    TemplatesCodeCreate open{0, m_type, code.c_str(), name.c_str()};
    FrameBroadcastMessage(UI_MSG_TEMPLATES_OPEN_CODE, &open, nullptr);
  }

  float InnerWidth(float avail) const {
    const u32 inner = m_type < ACCOUNT_TEMPLATE_TYPES ? Child(m_type + 1) : 0;
    if (!Tip() || !inner)
      return avail;
    float w = 0;
    MeasureChild(inner, avail, &w);
    return m_type == ACCOUNT_TEMPLATE_TYPE_EQUIP ? std::max(w, TIP_EQUIP_MIN_WIDTH) : w;
  }

  template <class F>
  void Walk(float width, F place) const {
    const float half = FrameGetLineHeight(m_frame) / 2;
    const u32 title = Child(TEMPLATES_SUMMARY_CHILD_TITLE);
    const u32 inner = m_type < ACCOUNT_TEMPLATE_TYPES ? Child(m_type + 1) : 0;
    const u32 error = Child(TEMPLATES_SUMMARY_CHILD_ERROR);
    const u32 button = Child(TEMPLATES_SUMMARY_CHILD_CODE);
    if (title)
      place(title, 0.0f);
    if (inner)
      place(inner, title ? 2.0f : 0.0f);
    if (error)
      place(error, half);
    if (button)
      place(button, half);
    (void)width;
  }

  void OnLayout(void* msg) override {
    const auto* m = static_cast<const FrameLayoutMsg*>(msg);
    if (!m)
      return;
    const float width = InnerWidth(m->width);
    float top = m->height;
    Walk(width, [&](u32 child, float gap) {
      top -= gap;
      float w = 0;
      const float h = MeasureChild(child, width, &w);
      const bool button = child == Child(TEMPLATES_SUMMARY_CHILD_CODE);
      Place(child, 0, top, button ? std::max(w, 100.0f) : width, h);
      top -= h;
    });
  }

  void OnMeasure(void* msg) override {
    auto* m = static_cast<FrameMeasureMsg*>(msg);
    if (!m || !m->outDims)
      return;
    const float width = InnerWidth(m->availWidth);
    float w = 0, h = 0;
    Walk(width, [&](u32 child, float gap) {
      float cw = 0;
      h += gap + MeasureChild(child, width, &cw);
      w = std::max(w, cw);
    });
    m->outDims[0] = Tip() ? std::max(w, width) : w;
    m->outDims[1] = h;
  }

  u32 m_agent = 0;
  u32 m_type = ACCOUNT_TEMPLATE_TYPES;
  AccountTemplateDataEquip m_equip{};
  AccountTemplateDataSkill m_skill{};
  u32 m_id = 0;
  std::u16string m_name;
  std::u16string m_title;
  bool m_hasTitle = false;
};

bool CSummary::OnMessage(const FrameMsgHeader* hdr, void* msg, void*, u32* result) {
  *result = 0;
  if (hdr->msgId < TEMPLATES_SUMMARY_MSG_TITLE || hdr->msgId > TEMPLATES_SUMMARY_MSG_SKILL) {
    if (hdr->msgId != UI_MSG_TEMPLATE_CHANGED)
      return false;
    CSummary* self = UiCtlInstanceGetAs<CSummary>(hdr);
    if (self && self->m_id && FrameMsgValueOf(msg) == self->m_id)
      self->Refresh();
    return true;
  }
  CSummary* self = UiCtlInstanceGetAs<CSummary>(hdr);
  if (!self)
    return true;
  switch (hdr->msgId) {
    case TEMPLATES_SUMMARY_MSG_TITLE: {
      const auto* text = static_cast<const char16_t*>(msg);
      const bool has = text != nullptr;
      const std::u16string value = text ? text : u"";
      if (has == self->m_hasTitle && value == self->m_title)
        return true;
      self->m_hasTitle = has && !value.empty();
      self->m_title = value;
      break;
    }
    case TEMPLATES_SUMMARY_MSG_NAME: {
      const auto* text = static_cast<const char16_t*>(msg);
      self->m_name = text ? text : u"";
      break;
    }
    case TEMPLATES_SUMMARY_MSG_AGENT:
      self->m_agent = FrameMsgValueOf(msg);
      break;
    case TEMPLATES_SUMMARY_MSG_EQUIP:
      if (!msg)
        return true;
      self->m_id = 0;
      self->m_equip = *static_cast<const AccountTemplateDataEquip*>(msg);
      self->SwitchType(ACCOUNT_TEMPLATE_TYPE_EQUIP);
      break;
    case TEMPLATES_SUMMARY_MSG_STORED: {
      const u32 id = FrameMsgValueOf(msg);
      if (id == self->m_id)
        return true;
      self->m_id = id;
      if (!id)
        self->SwitchType(ACCOUNT_TEMPLATE_TYPES);
      break;
    }
    case TEMPLATES_SUMMARY_MSG_SKILL:
      if (!msg)
        return true;
      self->m_id = 0;
      self->m_skill = *static_cast<const AccountTemplateDataSkill*>(msg);
      self->SwitchType(ACCOUNT_TEMPLATE_TYPE_SKILL);
      break;
  }
  self->Refresh();
  return true;
}

// ---- the tooltip ----

class CTip : public UiCtlInstance {
 public:
  static bool OnMessage(const FrameMsgHeader*, void*, void*, u32*) { return false; }

  void OnCreate(void* createParam) override {
    const auto* create = ITemplates::CreateRecord<TemplatesTipCreate>(createParam);
    ASSERTMSG(create && create->templateId, "createParam.templateId");
    FrameSetMouseFlags(m_frame, 0, MOUSE_ALL);
    FrameAddClass(m_frame, &UiCtlTipProc, 0);
    const u32 summary = FrameCreate(m_frame, 0x2280, 0, &TemplatesSummaryProc, nullptr, u"Summary");
    if (!summary || !create)
      return;
    FrameSendMessage(summary, TEMPLATES_SUMMARY_MSG_AGENT, FrameMsgValue(create->agent), nullptr);
    FrameSendMessage(summary, TEMPLATES_SUMMARY_MSG_STORED, FrameMsgValue(create->templateId), nullptr);
  }
  void OnMeasure(void* msg) override {
    auto* m = static_cast<FrameMeasureMsg*>(msg);
    if (m && m->outDims)
      m->outDims[1] = MeasureChild(FrameGetChild(m_frame, 0), m->availWidth, &m->outDims[0]);
  }
  void OnLayout(void* msg) override {
    const auto* m = static_cast<const FrameLayoutMsg*>(msg);
    if (m)
      Place(FrameGetChild(m_frame, 0), 0, m->height, m->width, m->height);
  }
};

}  // namespace templatessummary_impl

std::u16string TemplatesSummaryWarningText(const char16_t* codedText) {
  using namespace templatessummary_impl;
  std::u16string text = Literal(u"<c=@Warning>");
  text = TextAppendParams(text.c_str(), TEXT_LITERAL, TEXT_PARAM_CODED1, codedText ? codedText : u"");
  return TextAppendParams(text.c_str(), TEXT_LITERAL, TEXT_PARAM_STR1, u"</c>");
}

void TemplatesSummaryAttribOrder(const AccountTemplateDataSkill& data, u32 outAttrib[12],
                                 u32 outValue[12]) {
  const u32 count = std::min<u32>(data.attribCount, 12);
  u32 ids[12] = {}, values[12] = {};
  for (u32 i = 0; i < count; ++i) {
    ids[i] = data.attrib[i];
    values[i] = data.attribValue[i];
  }
  // Highest first; only a smaller earlier value swaps.
  for (u32 pass = 0; pass + 1 < count; ++pass)
    for (u32 i = 0; i + 1 < count - pass; ++i)
      if (values[i] < values[i + 1]) {
        std::swap(values[i], values[i + 1]);
        std::swap(ids[i], ids[i + 1]);
      }
  // Shown from the last pair to the first.
  for (u32 i = 0; i < 12; ++i) {
    outAttrib[i] = i < count ? ids[count - 1 - i] : 0;
    outValue[i] = i < count ? values[count - 1 - i] : 0;
  }
}

u32 TemplatesSummaryProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  return UiCtlInstanceProc<templatessummary_impl::CSummary>(hdr, msg, param);
}
u32 TemplatesSummarySkillProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  return UiCtlInstanceProc<templatessummary_impl::CSkill>(hdr, msg, param);
}
u32 TemplatesSummaryEquipProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  return UiCtlInstanceProc<templatessummary_impl::CEquip>(hdr, msg, param);
}
u32 TemplatesTipProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  return UiCtlInstanceProc<templatessummary_impl::CTip>(hdr, msg, param);
}
