// The skill list, its grouping methods and its option buttons
// (gmctlsklist.h).
#include "game/ui/game/controls/gmctlsklist.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <vector>

#include "base/os/errdump/ederror.h"
#include "base/rtl/file.h"
#include "base/rtl/handle.h"
#include "base/rtl/log.h"
#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctlframelist.h"
#include "engine/controls/ctlinstance.h"
#include "engine/controls/ctltext.h"
#include "engine/controls/ctlview.h"
#include "engine/frame/framecontent.h"
#include "engine/frame/frameimagelist.h"
#include "engine/gr/grdevice.h"
#include "engine/gr/grtexture.h"
#include "engine/text/text.h"
#include "game/char/charcli.h"
#include "game/const/const.h"
#include "game/const/schema/consttables.h"
#include "game/mission/missioncli.h"
#include "game/pref/pref.h"
#include "game/ui/controls/uictldropmenu.h"
#include "game/ui/controls/uictlskin.h"
#include "game/ui/game/controls/gmctlskcard.h"
#include "game/ui/game/controls/gmctlsklistcontext.h"
#include "game/ui/game/controls/gmctlsklistgroup.h"
#include "game/ui/game/gmskhelpers.h"
#include "game/ui/uitip.h"
#include "game/uimsg/uimsg.h"

// Named after the file: the library's files compile in batches.
namespace gmctlsklist_impl {

constexpr u32 ATTRIBUTE_NONE = CHAR_ATTRIBS;
constexpr u32 TITLE_NONE = TITLES;
constexpr u32 TITLE_GROUP_FIRST = 52;
constexpr u32 CHAPTERS = 6;  // CHAPTER_GROUPING_CHAPTER_TERM
constexpr u32 RECHARGE_NEVER = 0x7FFFFFFF;
constexpr u32 SKILL_FLAG_ELITE = 0x4;
constexpr u32 SKILL_FLAG_TYPE6_VARIANT = 1u << 23;
constexpr u32 ADRENALINE_PER_STRIKE = 25;

// Group names.
constexpr u32 TEXT_NO_ATTRIBUTE = 886;
constexpr u32 TEXT_NO_CHAPTER = 888;
constexpr u32 TEXT_COST_ENERGY = 58916;
constexpr u32 TEXT_COST_STRIKES = 58915;
constexpr u32 TEXT_COST_NONE = 892;
constexpr u32 TEXT_ELITE = 59869;
constexpr u32 TEXT_NOT_ELITE = 59870;
constexpr u32 TEXT_PROFESSION_NONE = 57818;
constexpr u32 TEXT_PROFESSION_PRIMARY = 57820;
constexpr u32 TEXT_PROFESSION_SECONDARY = 57822;
constexpr u32 TEXT_PROFESSION_OTHER = 57819;
constexpr u32 TEXT_PROFESSION_NAMED = 57821;
constexpr u32 TEXT_RECHARGE_NONE = 58917;
constexpr u32 TEXT_RECHARGE_NEVER = 58918;
constexpr u32 TEXT_RECHARGE_SECONDS = 58919;
constexpr u32 TEXT_ACTIVATION_NONE = 58920;
constexpr u32 TEXT_ACTIVATION_SECONDS = 58921;

const ConstSkillData* Skill(u32 skill) {
  return skill < SKILLS ? ConstSkillGetData(skill) : nullptr;
}

std::u16string Encode(u32 textId) {
  return TextEncode(textId);
}
std::u16string EncodeNumber(u32 textId, u32 number) {
  TextBuffer buffer;
  TextEncodeToBufferParams(&buffer, textId, TEXT_PARAM_NUM1, number);
  return buffer.Ptr();
}
std::u16string EncodeCoded(u32 textId, const std::u16string& coded) {
  TextBuffer buffer;
  TextEncodeToBufferParams(&buffer, textId, TEXT_PARAM_CODED1, coded.c_str());
  return buffer.Ptr();
}

// ---- the eight grouping methods ----

u32 ByAttribute(u32 skill, u32, u32* sortCode, std::u16string* name) {
  const ConstSkillData* data = Skill(skill);
  const u32 attribute = data ? data->attribute : ATTRIBUTE_NONE;
  const u32 title = data ? data->title : TITLE_NONE;
  u32 code, sort;
  if (attribute > ATTRIBUTE_NONE || title > TITLE_NONE ||
      (attribute != ATTRIBUTE_NONE && title != TITLE_NONE)) {
    // The skill table is data: a skill it describes wrongly is named, not
    // asserted on, and grouped apart.
    LogPrintfAnsi(2, "Skill list: skill %u has attribute %u and title %u", skill, attribute, title);
    code = GM_SKLIST_GROUP_INVALID;
    sort = GM_SKLIST_SORT_CODE_INVALID;
    if (name)
      *name = Encode(TEXT_NO_ATTRIBUTE);
  } else if (attribute != ATTRIBUTE_NONE) {
    code = attribute;
    sort = 0;
    if (name)
      *name = GmSkGetAttributeText(skill);
  } else if (title != TITLE_NONE) {
    code = title + TITLE_GROUP_FIRST;
    sort = 1;
    if (name) {
      const u32* titleData = ConstTitleGetData(title);
      *name = Encode(titleData ? titleData[1] : GM_SK_TEXT_UNKNOWN);
    }
  } else {
    code = ATTRIBUTE_NONE;
    sort = 2;
    if (name)
      *name = Encode(TEXT_NO_ATTRIBUTE);
  }
  if (sortCode)
    *sortCode = sort;
  return code;
}

u32 ByChapter(u32 skill, u32, u32* sortCode, std::u16string* name) {
  const ConstSkillData* data = Skill(skill);
  u32 chapter = data ? data->chapter : 0;
  if (chapter >= CHAPTERS) {
    LogPrintfAnsi(2, "Skill list: skill %u of chapter %u, shown with chapter 0", skill, chapter);
    chapter = 0;
  }
  if (sortCode)
    *sortCode = chapter;
  if (name)
    *name = chapter ? Encode(ConstChapterGetShortName(chapter)) : Encode(TEXT_NO_CHAPTER);
  return chapter;
}

u32 ByCost(u32 skill, u32, u32* sortCode, std::u16string* name) {
  const ConstSkillData* data = Skill(skill);
  u32 code = 0;
  // The table is data: an energy index past the cost table counts as no
  // energy cost.
  if (data && data->energy >= SKILL_ENERGIES)
    LogPrintfAnsi(2, "Skill list: skill %u has energy index %u past the cost table", skill,
                  u32(data->energy));
  if (data && data->energy && data->energy < SKILL_ENERGIES) {
    const u32 energy = ConstSkillGetEnergy(data->energy);
    code = GM_SKLIST_COST_ENERGY + energy;
    if (name)
      *name = EncodeNumber(TEXT_COST_ENERGY, energy);
  } else if (data && data->adrenaline) {
    const u32 strikes = (data->adrenaline + ADRENALINE_PER_STRIKE - 1) / ADRENALINE_PER_STRIKE;
    code = GM_SKLIST_COST_ADRENALINE + strikes;
    if (name)
      *name = EncodeNumber(TEXT_COST_STRIKES, strikes);
  } else if (name) {
    *name = Encode(TEXT_COST_NONE);
  }
  if (sortCode)
    *sortCode = code;
  return code;
}

u32 ByElite(u32 skill, u32, u32* sortCode, std::u16string* name) {
  const ConstSkillData* data = Skill(skill);
  const u32 code = data && (data->flags & SKILL_FLAG_ELITE) ? 0 : 1;
  if (sortCode)
    *sortCode = code;
  if (name)
    *name = Encode(code == 0 ? TEXT_ELITE : TEXT_NOT_ELITE);
  return code;
}

u32 ByProfession(u32 skill, u32 agent, u32* sortCode, std::u16string* name) {
  const ConstSkillData* data = Skill(skill);
  u32 profession = data ? data->profession : 0;
  if (profession >= CHAR_PROFESSIONS) {
    // The table is data: a profession past the professions is grouped with
    // the skills of none.
    LogPrintfAnsi(2, "Skill list: skill %u of profession %u, shown with none", skill, profession);
    profession = 0;
  }
  u32 sort;
  if (!profession)
    sort = 0;
  else if (!agent)
    sort = 4;
  else if (profession == CharCliAgentGetPrimaryProfession(agent))
    sort = 1;
  else if (profession == CharCliAgentGetSecondaryProfession(agent))
    sort = 2;
  else
    sort = 3;
  if (sortCode)
    *sortCode = sort;
  if (name) {
    static constexpr u32 TEXTS[4] = {TEXT_PROFESSION_NONE, TEXT_PROFESSION_PRIMARY,
                                     TEXT_PROFESSION_SECONDARY, TEXT_PROFESSION_OTHER};
    *name = sort < 4 ? Encode(TEXTS[sort])
                     : EncodeCoded(TEXT_PROFESSION_NAMED,
                                   Encode(ConstCharGetProfessionName(profession)));
  }
  return profession;
}

u32 ByRecharge(u32 skill, u32, u32* sortCode, std::u16string* name) {
  const ConstSkillData* data = Skill(skill);
  const u32 recharge = data ? data->recharge : 0;
  if (sortCode)
    *sortCode = recharge;
  if (name) {
    if (!recharge)
      *name = Encode(TEXT_RECHARGE_NONE);
    else if (recharge == RECHARGE_NEVER)
      *name = Encode(TEXT_RECHARGE_NEVER);
    else
      *name = EncodeNumber(TEXT_RECHARGE_SECONDS, recharge);
  }
  return recharge;
}

u32 ByType(u32 skill, u32, u32* sortCode, std::u16string* name) {
  const ConstSkillData* data = Skill(skill);
  u32 type = data ? data->type : 0;
  if (type == 16)
    type = 10;
  u32 sub1 = 4, sub2 = 0, keyProfession = 11;
  if (data && type == 6)
    sub2 = (data->flags & SKILL_FLAG_TYPE6_VARIANT) ? 1 : 0;
  if (data && type == 14) {
    sub1 = data->combo & 0xF;
    sub2 = data->weaponRequirements;
  }
  if (data && type == 22)
    keyProfession = data->profession;
  if (sortCode)
    *sortCode = 0;
  if (name)
    *name = GmSkGetCategoryText(skill);
  return (sub1 << 28) + (sub2 << 16) + ((type & 0xFF) << 8) + (keyProfession & 0xFF);
}

u32 ByActivation(u32 skill, u32, u32* sortCode, std::u16string* name) {
  const ConstSkillData* data = Skill(skill);
  const float seconds = data && data->activation > 0 ? data->activation : 0.0f;
  const double ms = std::floor(double(seconds) * 1000.0 + 0.5);
  const u32 code = ms > 4e9 ? 4000000000u : u32(ms);
  if (sortCode)
    *sortCode = code;
  if (name)
    *name = code > 0 ? EncodeCoded(TEXT_ACTIVATION_SECONDS, GmSkFormatFraction(seconds))
                     : Encode(TEXT_ACTIVATION_NONE);
  return code;
}

constexpr GmSkListGroupingFunc GROUPINGS[SKILL_LIST_SORT_METHODS] = {
    ByAttribute, ByChapter, ByCost, ByElite, ByProfession, ByRecharge, ByType, ByActivation,
};

// ---- the option buttons ----

constexpr GmSkListMenuValue RARITY_VALUES[] = {
    {2, 2, 57742, 57743}, {1, 1, 57740, 57741}, {0, 0, 57738, 57739}};
constexpr GmSkListMenuValue ON_OFF_VALUES[] = {{0, 4, 57749, 57750}, {1, 3, 57747, 57748}};
constexpr GmSkListMenuValue SORT_VALUES[] = {
    {0, 5, 901, 57811},    {4, 8, 57816, 57817}, {6, 10, 57825, 57826}, {2, 7, 57814, 57815},
    {7, 11, 57827, 57828}, {5, 9, 57823, 57824}, {3, 2, 59867, 59868},  {1, 6, 57812, 57813}};
constexpr GmSkListMenuValue VIEW_VALUES[] = {
    {2, 14, 57751, 57752}, {1, 13, 57755, 57756}, {0, 12, 57753, 57754}};
constexpr GmSkListMenuValue SEALED_VALUES[] = {{1, 15, 89070, 89071}, {0, 16, 89072, 89073}};

constexpr u32 ICON_NONE = 17;
constexpr u32 ICON_CELLS[ICON_NONE] = {16, 14, 12, 9, 7, 18, 20, 22, 24,
                                       26, 28, 30, 4, 2, 0,  34, 32};
constexpr u32 TEXT_DISABLED_FILTER = 58762;
constexpr u32 TEXT_NONE = 100298;
constexpr u32 MENU_ICON_SIZE = 24;
constexpr float MENU_BUTTON_SIZE = 23;
constexpr u32 MENU_ICON_LAYER_BACK = 0;
constexpr u32 MENU_ICON_LAYER_ICON = 1;
constexpr u32 MENU_ICON_LAYER_HIGHLIGHT = 2;
constexpr u32 TEX_OP_BLEND = 7;
constexpr u32 TEX_VALUE = 410;
// The icon frames' messages: 71 the icon index (as the drop menu's button
// value), 70 the highlighted variant.
constexpr u32 MENU_ICON_MSG_HIGHLIGHT = 70;
constexpr u32 MENU_ICON_MSG_SET = 71;

struct MenuArt {
  HFrameImageList background = nullptr;
  HFrameImageList icons = nullptr;
  HFrameImageList highlight = nullptr;
  u32 users = 0;
};
MenuArt s_menuArt;

HFrameImageList MakeList(u32 art, u32 cell, u32 w, u32 h, u32 count) {
  char16_t name[FILE_ID_MAX_PATH];
  FileIdToName(art, name);
  return FrameImageListCreate(GR_FORMAT_ARGB_8888, TEX_OP_BLEND, TEX_VALUE, Coord2u{cell, cell},
                              Coord2u{w, h}, name, count);
}

// The icon: background, icon cell and the highlight under the pointer.
class CMenuIcon : public CtlInstance {
 public:
  static void BaseInfo(FrameClassInfo*) {}

  void OnCreate(void* createParam) {
    m_icon = u32(reinterpret_cast<unsigned_ptr>(createParam));
    if (!createParam)
      m_icon = ICON_NONE;
    FrameSetMouseFlags(m_frameId, 0, u32(-1));
  }

  u32 OnMessage(const FrameMsgHeader* hdr, void* msg, void* param) {
    switch (hdr->msgId) {
      case MENU_ICON_MSG_SET:
        m_icon = FrameMsgValueOf(msg);
        FrameClearContent(m_frameId);
        return 0;
      case MENU_ICON_MSG_HIGHLIGHT:
        m_highlight = FrameMsgValueOf(msg) != 0;
        FrameClearContent(m_frameId);
        return 0;
      case FRAME_MSG_ENABLE:
        FrameClearContent(m_frameId);
        break;
      case FRAME_MSG_MEASURE: {
        auto* m = static_cast<FrameMeasureMsg*>(msg);
        if (m && m->outDims)
          m->outDims[0] = m->outDims[1] = MENU_BUTTON_SIZE;
        return 0;
      }
      case FRAME_MSG_PAINT_DONE: {
        const auto* done = static_cast<const FramePaintDoneMsg*>(msg);
        if (done)
          Paint(done);
        break;
      }
    }
    return FrameCallBaseProc(hdr, msg, param);
  }

 private:
  void Paint(const FramePaintDoneMsg* done) {
    const bool enabled = FrameIsEnabledTree(m_frameId);
    const float rect[4] = {0, 0, done->width, done->height};
    if (s_menuArt.background)
      FrameAddImageListContent(m_frameId, rect, s_menuArt.background, enabled ? 2 : 0,
                               MENU_ICON_LAYER_BACK, nullptr);
    if (s_menuArt.icons && m_icon < ICON_NONE)
      FrameAddImageListContent(m_frameId, rect, s_menuArt.icons,
                               GmSkListMenuIconCell(m_highlight ? 4 : 5, m_icon, enabled),
                               MENU_ICON_LAYER_ICON, nullptr);
    if (s_menuArt.highlight && m_highlight && enabled)
      FrameAddImageListContent(m_frameId, rect, s_menuArt.highlight, 0, MENU_ICON_LAYER_HIGHLIGHT,
                               nullptr);
  }

  u32 m_icon = ICON_NONE;
  bool m_highlight = false;
};

// The drop menu's button: a check button whose face is the menu icon.
u32 MenuFaceProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  switch (hdr->msgId) {
    case FRAME_MSG_GET_CLASS_INFO:
      *static_cast<FrameClassInfo*>(msg)->baseProc = &CtlBtnProc;
      *static_cast<FrameClassInfo*>(msg)->baseParam = nullptr;
      return 0;
    case FRAME_MSG_CREATE: {
      const u32 result = FrameCallBaseProc(hdr, msg, param);
      FrameCreate(hdr->frameId, 0x100, 0, &GmCtlSkListMenuIconProc, FrameMsgValue(ICON_NONE),
                  nullptr);
      return result;
    }
    case UI_DROP_MENU_BUTTON_MSG_VALUE:
      if (const u32 icon = FrameGetChild(hdr->frameId, 0))
        FrameSendMessage(icon, MENU_ICON_MSG_SET, msg, nullptr);
      return 0;
    case FRAME_MSG_MOUSE_OVER:
      if (const u32 icon = FrameGetChild(hdr->frameId, 0))
        FrameSendMessage(icon, MENU_ICON_MSG_HIGHLIGHT, msg, nullptr);
      break;
    case FRAME_MSG_ENABLE:
      if (const u32 icon = FrameGetChild(hdr->frameId, 0))
        FrameClearContent(icon);
      break;
    case FRAME_MSG_LAYOUT: {
      const auto* l = static_cast<const FrameLayoutMsg*>(msg);
      if (const u32 icon = FrameGetChild(hdr->frameId, 0); icon && l) {
        const float pos[2] = {0, 0}, size[2] = {l->width, l->height};
        FrameSetRect(icon, pos, size);
      }
      return 0;
    }
    case FRAME_MSG_MEASURE: {
      auto* m = static_cast<FrameMeasureMsg*>(msg);
      if (m && m->outDims)
        m->outDims[0] = m->outDims[1] = MENU_BUTTON_SIZE;
      return 0;
    }
    case FRAME_MSG_PAINT:
      return 0;
  }
  return FrameCallBaseProc(hdr, msg, param);
}

class CMenuButton : public CtlInstance {
 public:
  static void BaseInfo(FrameClassInfo*) {}

  void OnCreate(void*) {
    UiDropMenuParams params = {&MenuFaceProc, nullptr};
    FrameCreate(m_frameId, 0, 0, &UiCtlDropMenuProc, &params, nullptr);
  }

  u32 OnMessage(const FrameMsgHeader* hdr, void* msg, void* param) {
    switch (hdr->msgId) {
      case GM_SKLIST_MENU_MSG_RARITY:
      case GM_SKLIST_MENU_MSG_ON_OFF:
      case GM_SKLIST_MENU_MSG_SORT:
      case GM_SKLIST_MENU_MSG_VIEW:
      case GM_SKLIST_MENU_MSG_SEALED: {
        const u32 mode = hdr->msgId - GM_SKLIST_MENU_MSG_RARITY + 1;
        if (mode != m_menuMode) {
          m_menuMode = mode;
          if (const u32 menu = Menu())
            FrameSendMessage(menu, UI_DROP_MENU_MSG_REFILL, nullptr, nullptr);
        }
        SetValue(FrameMsgValueOf(msg));
        return 0;
      }
      case FRAME_MSG_ENABLE:
        if (const u32 menu = Menu()) {
          u32 button = 0;
          FrameSendMessage(menu, UI_DROP_MENU_MSG_GET_BUTTON, nullptr, &button);
          ASSERTMSG(button, "buttonFrameId");
          if (button)
            FrameEnable(button, FrameMsgValueOf(msg) != 0);
        }
        Refresh();
        break;
      case FRAME_MSG_NOTIFY: {
        const auto* n = static_cast<const FrameNotifyRecord*>(msg);
        if (!n || FrameGetParent(n->frameId) != m_frameId)
          break;
        if (n->notifyId == UI_DROP_MENU_NOTIFY_FILL) {
          Fill(n->frameId);
          return 0;
        }
        if (n->notifyId == UI_DROP_MENU_NOTIFY_CHOSEN) {
          const u32 frame = m_frameId;
          SetValue(n->value);
          if (FrameIsValid(frame))
            FrameNotify(frame, GmSkListMenuNotifyId(m_menuMode), n->value, 0);
          return 0;
        }
        break;
      }
      case FRAME_MSG_LAYOUT: {
        const auto* l = static_cast<const FrameLayoutMsg*>(msg);
        if (const u32 menu = Menu(); menu && l) {
          const float pos[2] = {0, 0}, size[2] = {l->width, l->height};
          FrameSetRect(menu, pos, size);
        }
        return 0;
      }
      case FRAME_MSG_MEASURE: {
        auto* m = static_cast<FrameMeasureMsg*>(msg);
        if (m && m->outDims)
          m->outDims[0] = m->outDims[1] = MENU_BUTTON_SIZE;
        return 0;
      }
    }
    return FrameCallBaseProc(hdr, msg, param);
  }

 private:
  u32 Menu() const { return FrameGetChild(m_frameId, 0); }

  const GmSkListMenuValue* Find(u32 value) const {
    u32 count = 0;
    const GmSkListMenuValue* values = GmSkListMenuValues(m_menuMode, &count);
    for (u32 i = 0; i < count; ++i)
      if (values[i].value == value)
        return &values[i];
    return nullptr;
  }

  void SetValue(u32 value) {
    const GmSkListMenuValue* v = Find(value);
    ASSERTMSG(v, "No valid case for switch variable 'm_menuMode'");
    if (!v)
      return;
    m_icon = v->icon;
    m_label = v->label;
    m_tooltip = v->tooltip;
    Refresh();
  }

  void Fill(u32 menu) {
    u32 count = 0;
    const GmSkListMenuValue* values = GmSkListMenuValues(m_menuMode, &count);
    for (u32 i = 0; i < count; ++i) {
      UiDropMenuEntryParams entry = {&GmCtlSkListMenuIconProc, FrameMsgValue(values[i].icon),
                                     TextEncode(values[i].label)};
      UiDropMenuEntry add = {values[i].value, nullptr, &entry};
      FrameSendMessage(menu, UI_DROP_MENU_MSG_ADD, &add, nullptr);
    }
  }

  void Refresh() {
    const u32 menu = Menu();
    if (!menu)
      return;
    FrameSendMessage(menu, UI_DROP_MENU_MSG_BUTTON_VALUE, FrameMsgValue(m_icon), nullptr);
    u32 button = 0;
    FrameSendMessage(menu, UI_DROP_MENU_MSG_GET_BUTTON, nullptr, &button);
    if (!button)
      return;
    const u32 text = GmSkListMenuTooltip(m_menuMode, m_tooltip, FrameIsEnabledTree(m_frameId));
    const char16_t* coded = TextEncode(text);
    FrameSetTooltip(button, 0, &UiTipTextProc, const_cast<char16_t*>(coded),
                    u32((std::char_traits<char16_t>::length(coded) + 1) * sizeof(char16_t)));
  }

  u32 m_menuMode = 0;
  u32 m_icon = ICON_NONE;
  u32 m_label = TEXT_NONE;
  u32 m_tooltip = TEXT_NONE;
};

// ---- the list ----

constexpr u32 VIEW_STYLES = 0x20000;
constexpr u32 PAGE_STYLES = 0x8000;
constexpr u32 BUTTON_STYLES = 0x100;
constexpr u32 CAPTION_STYLES = 0x80100;
constexpr u32 VIEW_STEP = 64;
constexpr float BUTTON_GAP = 4;
constexpr float BELOW_BUTTONS = 2;
constexpr float ABOVE_CARD = 3;
constexpr u32 GROUPS_MIN = 100;

class CSkList : public CtlInstance {
 public:
  static void BaseInfo(FrameClassInfo*) {}

  ~CSkList() override { m_heldBack.clear(); }

  void OnCreate(void*) {
    const u32 f = m_frameId;
    const u32 styles = FrameTestStyles(f, GM_SKLIST_STYLE_NO_CARD);
    CtlViewChild page = {PAGE_STYLES, &CtlFrameListSelectProc, nullptr};
    if (const u32 view =
            FrameCreate(f, VIEW_STYLES, GM_SKLIST_CHILD_VIEW, &UiCtlViewProc, &page, nullptr)) {
      FrameAddClass(view, &UiCtlPanelProc, 0);
      FrameSendMessage(view, CTL_VIEW_MSG_SET_STEP, FrameMsgValue(VIEW_STEP), nullptr);
      FrameSendMessage(view, CTL_FRAMELIST_MSG_SET_SORT,
                       reinterpret_cast<void*>(&GmSkListCompareGroups), nullptr);
    }
    if (ConstSealedDeckIsSealedMission(MissionCliGetMissionId()))
      if (const u32 b = FrameCreate(f, BUTTON_STYLES, GM_SKLIST_CHILD_SEALED,
                                    &GmCtlSkListMenuButtonProc, nullptr, nullptr))
        FrameSendMessage(b, GM_SKLIST_MENU_MSG_SEALED, FrameMsgValue(0), nullptr);
    FrameCreate(f, BUTTON_STYLES, GM_SKLIST_CHILD_SORT, &GmCtlSkListMenuButtonProc, nullptr,
                nullptr);
    FrameCreate(f, BUTTON_STYLES, GM_SKLIST_CHILD_VIEW_MODE, &GmCtlSkListMenuButtonProc, nullptr,
                nullptr);
    if (!styles)
      FrameCreate(f, 0, GM_SKLIST_CHILD_CARD, &GmCtlSkCardProc, nullptr, nullptr);
    FrameCreate(f, CAPTION_STYLES, GM_SKLIST_CHILD_CAPTION, &CtlTextProc, nullptr, nullptr);
    SetSortMethod(PrefIsInitialized() ? PrefGetValue(GM_SKLIST_PREF_SORT_METHOD) : 0);
    SetViewMode(PrefIsInitialized() ? PrefGetValue(GM_SKLIST_PREF_VIEW_MODE) : 0);
    for (u32 id : {UI_MSG_ATTRIB_CHANGED, UI_MSG_AGENT_PROFESSIONS, UI_MSG_PREF_FLAG_CHANGED,
                   UI_MSG_PREF_VALUE_CHANGED, UI_MSG_SKILL_LIST_GROUP_STATE})
      FrameRegisterMessage(f, id);
  }

  u32 OnMessage(const FrameMsgHeader* hdr, void* msg, void* param) {
    switch (hdr->msgId) {
      case GM_SKLIST_MSG_CLEAR:
        m_heldBack.clear();
        if (const u32 view = View())
          FrameSendMessage(view, CTL_FRAMELIST_MSG_CLEAR, nullptr, nullptr);
        return 0;
      case GM_SKLIST_MSG_ADD: {
        const auto* entry = static_cast<const GmSkListEntry*>(msg);
        ASSERTMSG(entry, "entryData");
        if (entry)
          AddChecked(*entry);
        return 0;
      }
      case GM_SKLIST_MSG_REMOVE:
        Remove(FrameMsgValueOf(msg));
        return 0;
      case GM_SKLIST_MSG_IS_EMPTY: {
        u32 empty = 0;
        if (const u32 view = View())
          FrameSendMessage(view, CTL_FRAMELIST_MSG_IS_EMPTY, nullptr, &empty);
        if (param)
          *static_cast<u32*>(param) = m_heldBack.empty() && empty;
        return 0;
      }
      case GM_SKLIST_MSG_SELECTION:
        ASSERTMSG(param, "selection");
        if (param)
          *static_cast<GmSkListEntry*>(param) = Selection();
        return 0;
      case GM_SKLIST_MSG_COPY_COUNT: {
        ASSERTMSG(param, "copyCount");
        const u32 skill = FrameMsgValueOf(msg);
        u32 count = 0;
        if (const u32 group = GroupOf(skill))
          FrameSendMessage(group, GM_SKLIST_GROUP_MSG_COPY_COUNT, FrameMsgValue(skill), &count);
        for (const GmSkListEntry& e : m_heldBack)
          count += e.skillId == skill;
        if (param)
          *static_cast<u32*>(param) = count;
        return 0;
      }
      case GM_SKLIST_MSG_SELECT:
        Select(FrameMsgValueOf(msg));
        return 0;
      case GM_SKLIST_MSG_SET_AGENT:
        SetAgent(FrameMsgValueOf(msg));
        return 0;
      case GM_SKLIST_MSG_SET_FILTER: {
        const u32 filter = FrameMsgValueOf(msg);
        if (filter != m_filter) {
          m_filter = filter;
          Refresh();
        }
        return 0;
      }
      case GM_SKLIST_MSG_SET_PREF_TYPE: {
        const u32 prefType = FrameMsgValueOf(msg);
        if (prefType != m_prefType) {
          m_prefType = prefType;
          RereadGroupStates();
        }
        return 0;
      }
      case GM_SKLIST_MSG_SET_CAPTION:
        if (const u32 caption = FrameGetChild(m_frameId, GM_SKLIST_CHILD_CAPTION))
          CtlTextSetCodedText(caption, static_cast<const char16_t*>(msg));
        return 0;
      case FRAME_MSG_NOTIFY:
        if (OnNotify(static_cast<const FrameNotifyRecord*>(msg)))
          return 0;
        break;
      case FRAME_MSG_LAYOUT:
        Layout(static_cast<const FrameLayoutMsg*>(msg));
        return 0;
      case FRAME_MSG_MEASURE: {
        auto* m = static_cast<FrameMeasureMsg*>(msg);
        if (m && m->outDims) {
          m->outDims[0] = m->availWidth;
          m->outDims[1] = m->availHeight;
        }
        return 0;
      }
      case UI_MSG_ATTRIB_CHANGED: {
        const auto* m = static_cast<const UiMsgAttrib*>(msg);
        if (m && m->agent == m_agent && PrefIsInitialized() && PrefGetFlag(GM_SKLIST_PREF_FLAG_53))
          Refresh();
        return 0;
      }
      case UI_MSG_AGENT_PROFESSIONS: {
        const auto* m = static_cast<const UiMsgAgentProfessions*>(msg);
        if (m && m->agent == m_agent && m_sortMethod == GM_SKLIST_SORT_PROFESSION)
          Regroup();
        return 0;
      }
      case UI_MSG_PREF_FLAG_CHANGED: {
        const auto* m = static_cast<const UiMsgPref*>(msg);
        if (m && m->pref == GM_SKLIST_PREF_FLAG_53 && (m_filter & GM_SKLIST_FILTER_PREF53))
          Refresh();
        return 0;
      }
      case UI_MSG_PREF_VALUE_CHANGED: {
        const auto* m = static_cast<const UiMsgPref*>(msg);
        if (!m)
          return 0;
        if (m->pref == GM_SKLIST_PREF_RARITY && (m_filter & GM_SKLIST_FILTER_RARITY))
          Refresh();
        else if (m->pref == GM_SKLIST_PREF_SORT_METHOD)
          SetSortMethod(m->value);
        else if (m->pref == GM_SKLIST_PREF_VIEW_MODE)
          SetViewMode(m->value);
        return 0;
      }
      case UI_MSG_SKILL_LIST_GROUP_STATE: {
        const auto* m = static_cast<const UiMsgSkillListGroupState*>(msg);
        if (m && m->agent == m_agent && m->prefType == m_prefType && m->sortMethod == m_sortMethod)
          if (const u32 group = GroupFrame(m->groupCode))
            FrameSendMessage(group, GM_SKLIST_GROUP_MSG_SET_OPEN, FrameMsgValue(m->open), nullptr);
        return 0;
      }
    }
    return FrameCallBaseProc(hdr, msg, param);
  }

 private:
  u32 View() const { return FrameGetChild(m_frameId, GM_SKLIST_CHILD_VIEW); }
  u32 Card() const { return FrameGetChild(m_frameId, GM_SKLIST_CHILD_CARD); }
  u32 GroupFrame(u32 code) const {
    const u32 view = View();
    if (!view)
      return 0;
    u32 frame = 0;
    FrameSendMessage(view, CTL_FRAMELIST_MSG_ITEM_FRAME, FrameMsgValue(code), &frame);
    return frame;
  }
  u32 GroupOf(u32 skill) const {
    ASSERTMSG(m_grouping, "m_groupingStrategy");
    return m_grouping ? GroupFrame(m_grouping(skill, m_agent, nullptr, nullptr)) : 0;
  }
  std::vector<u32> Groups() const {
    std::vector<u32> groups;
    const u32 view = View();
    u32 page = 0;
    if (view)
      FrameSendMessage(view, CTL_VIEW_MSG_GET_PAGE, nullptr, &page);
    if (!page)
      return groups;
    for (u32 g = FrameGetRelative(page, FRAME_RELATION_FIRST_CHILD, 0); g;
         g = FrameGetRelative(page, FRAME_RELATION_NEXT_SIBLING, g))
      groups.push_back(g);
    return groups;
  }

  void AddChecked(const GmSkListEntry& entry) {
    ASSERTMSG(entry.skillId, "entry.skillId");
    if (!entry.skillId)
      return;
    if (entry.skillId >= SKILLS) {
      LogPrintfAnsi(2, "Skill list: skill %u is none, not listed", entry.skillId);
      return;
    }
    Add(entry);
  }

  void Add(const GmSkListEntry& entry) {
    const u32 view = View();
    ASSERTMSG(m_grouping, "m_groupingStrategy");
    if (!view || !m_grouping)
      return;
    const u32 code = m_grouping(entry.skillId, m_agent, nullptr, nullptr);
    u32 group = GroupFrame(code);
    if (!group) {
      u32 empty = 0;
      FrameSendMessage(view, CTL_FRAMELIST_MSG_IS_EMPTY, nullptr, &empty);
      u32 sortCode = 0;
      std::u16string name;
      m_grouping(entry.skillId, m_agent, &sortCode, &name);
      const bool open = SkillListContextIsGroupOpen(m_agent, m_prefType, m_sortMethod, code);
      GmSkListGroupCreate create = {sortCode, name.c_str(), &GmSkListCompareEntries};
      CtlFrameListAdd add = {FrameTestStyles(m_frameId, GM_SKLIST_STYLE_NO_CARD), code,
                             &GmCtlSkListGroupProc, &create};
      FrameSendMessage(view, CTL_FRAMELIST_MSG_ADD, &add, &group);
      if (!group)
        return;
      FrameSendMessage(group, GM_SKLIST_GROUP_MSG_SET_AGENT, FrameMsgValue(m_agent), nullptr);
      FrameSendMessage(group, GM_SKLIST_GROUP_MSG_SET_VIEW, FrameMsgValue(m_viewMode), nullptr);
      FrameSendMessage(group, GM_SKLIST_GROUP_MSG_SET_OPEN, FrameMsgValue(open), nullptr);
      GmSkListEntry record = entry;
      FrameSendMessage(group, GM_SKLIST_GROUP_MSG_ADD, &record, nullptr);
      if (empty)
        FrameSendMessage(view, CTL_FRAMELIST_MSG_SELECT, FrameMsgValue(code), nullptr);
      return;
    }
    GmSkListEntry record = entry;
    FrameSendMessage(group, GM_SKLIST_GROUP_MSG_ADD, &record, nullptr);
  }

  void Remove(u32 skill) {
    for (auto it = m_heldBack.begin(); it != m_heldBack.end(); ++it)
      if (it->skillId == skill) {
        m_heldBack.erase(it);
        return;
      }
    const u32 group = GroupOf(skill);
    ASSERTMSG(group, "groupFrameId");
    if (!group)
      return;
    FrameSendMessage(group, GM_SKLIST_GROUP_MSG_REMOVE, FrameMsgValue(skill), nullptr);
    u32 empty = 0;
    FrameSendMessage(group, GM_SKLIST_GROUP_MSG_IS_EMPTY, nullptr, &empty);
    if (empty)
      if (const u32 view = View())
        FrameSendMessage(view, CTL_FRAMELIST_MSG_REMOVE, FrameMsgValue(FrameGetChildId(group)),
                         nullptr);
  }

  GmSkListEntry Selection() const {
    GmSkListEntry selection = {0, 0};
    const u32 view = View();
    if (!view)
      return selection;
    CtlFrameListSelection sel = {0, 0};
    FrameSendMessage(view, CTL_FRAMELIST_MSG_GET_SELECTION, nullptr, &sel);
    if (sel.hasSelection)
      if (const u32 group = GroupFrame(sel.code))
        FrameSendMessage(group, GM_SKLIST_GROUP_MSG_SELECTION, nullptr, &selection);
    return selection;
  }

  void ShowInCard(const GmSkListEntry& entry) {
    if (const u32 card = Card()) {
      FrameSendMessage(card, GM_CTL_SK_CARD_MSG_SET_SKILL, FrameMsgValue(entry.skillId), nullptr);
      FrameSendMessage(card, GM_CTL_SK_CARD_MSG_SET_FLAGS, FrameMsgValue(entry.flags & 7), nullptr);
    }
  }

  void Select(u32 skill) {
    const u32 group = GroupOf(skill);
    if (!group)
      return;
    FrameSendMessage(group, GM_SKLIST_GROUP_MSG_SELECT, FrameMsgValue(GmSkListEntryCode(0, skill)),
                     nullptr);
    if (FrameIsValid(m_frameId))
      ShowInCard(Selection());
  }

  void SetAgent(u32 agent) {
    if (agent == m_agent)
      return;
    m_agent = agent;
    Refresh();
    if (const u32 card = Card())
      FrameSendMessage(card, GM_CTL_SK_CARD_MSG_SET_AGENT, FrameMsgValue(agent), nullptr);
    for (u32 group : Groups())
      FrameSendMessage(group, GM_SKLIST_GROUP_MSG_SET_AGENT, FrameMsgValue(agent), nullptr);
    if (m_sortMethod == GM_SKLIST_SORT_PROFESSION)
      Regroup();
    RereadGroupStates();
  }

  void SetSortMethod(u32 sortMethod) {
    ASSERTMSG(sortMethod < SKILL_LIST_SORT_METHODS,
              "No valid case for switch variable 'sortMethod'");
    if (sortMethod >= SKILL_LIST_SORT_METHODS || sortMethod == m_sortMethod)
      return;
    m_sortMethod = sortMethod;
    if (const u32 b = FrameGetChild(m_frameId, GM_SKLIST_CHILD_SORT))
      FrameSendMessage(b, GM_SKLIST_MENU_MSG_SORT, FrameMsgValue(sortMethod), nullptr);
    const GmSkListGroupingFunc grouping = GmSkListGetGroupingFunc(sortMethod);
    if (grouping != m_grouping) {
      m_grouping = grouping;
      Regroup();
    }
  }

  void SetViewMode(u32 viewMode) {
    ASSERTMSG(viewMode < SKILL_LIST_VIEW_MODES, "No valid case for switch variable 'viewMode'");
    if (viewMode >= SKILL_LIST_VIEW_MODES || viewMode == m_viewMode)
      return;
    m_viewMode = viewMode;
    if (const u32 b = FrameGetChild(m_frameId, GM_SKLIST_CHILD_VIEW_MODE))
      FrameSendMessage(b, GM_SKLIST_MENU_MSG_VIEW, FrameMsgValue(viewMode), nullptr);
    for (u32 group : Groups())
      FrameSendMessage(group, GM_SKLIST_GROUP_MSG_SET_VIEW, FrameMsgValue(viewMode), nullptr);
  }

  void Regroup() {
    const u32 view = View();
    if (!view || !m_grouping)
      return;
    const GmSkListEntry selected = Selection();
    std::vector<GmSkListEntry> entries;
    entries.reserve(GROUPS_MIN);
    for (u32 group : Groups())
      FrameSendMessage(group, GM_SKLIST_GROUP_MSG_COLLECT, nullptr, &entries);
    FrameSendMessage(view, CTL_FRAMELIST_MSG_CLEAR, nullptr, nullptr);
    for (const GmSkListEntry& e : entries)
      Add(e);
    if (selected.skillId)
      Select(selected.skillId);
    if (!FrameTestStyles(m_frameId, GM_SKLIST_STYLE_NO_CARD))
      ShowInCard(selected);
  }

  // Entries held back from the groups would join them here. Nothing holds
  // one back today (no filter of the list keeps an entry out), so the
  // queue stays empty and a refresh leaves the groups as they are; it is
  // kept so a filter has one place to put and release its entries.
  void Refresh() {
    m_heldBack.push_back({0, 0});  // the marker
    for (u32 group : Groups()) {
      std::vector<GmSkListEntry> entries;
      FrameSendMessage(group, GM_SKLIST_GROUP_MSG_COLLECT, nullptr, &entries);
      for (const GmSkListEntry& e : entries)
        ASSERTMSG(e.skillId, "entry.skillId");
    }
    while (!m_heldBack.empty()) {
      const GmSkListEntry e = m_heldBack.front();
      m_heldBack.pop_front();
      if (!e.skillId)
        break;
      Add(e);
    }
  }

  void RereadGroupStates() {
    for (u32 group : Groups()) {
      const u32 code = FrameGetChildId(group);
      const bool open = SkillListContextIsGroupOpen(m_agent, m_prefType, m_sortMethod, code);
      FrameSendMessage(group, GM_SKLIST_GROUP_MSG_SET_OPEN, FrameMsgValue(open), nullptr);
    }
  }

  bool OnNotify(const FrameNotifyRecord* n) {
    if (!n || FrameGetParent(n->frameId) != m_frameId)
      return false;
    const u32 f = m_frameId;
    switch (n->childId) {
      case GM_SKLIST_CHILD_VIEW:
        if (n->notifyId == CTL_FRAMELIST_NOTIFY_ITEM)
          OnGroupNotify(reinterpret_cast<const FrameNotifyRecord*>(n->param));
        return true;
      case GM_SKLIST_CHILD_SEALED:
        if (n->notifyId == 9) {
          UiMsgSkillListSealedFilter filter = {};
          if (PrefIsInitialized()) {
            filter.words[0] = PrefGetValue(GM_SKLIST_PREF_SEALED_SEED);
            filter.words[1] = PrefGetValue(GM_SKLIST_PREF_SEALED_COUNT);
            for (u32 i = 0; i < 5; ++i)
              filter.words[2 + i] = PrefGetFlag(GM_SKLIST_PREF_FLAG_SEALED_C0 + i);
          }
          filter.words[7] = n->value;
          FrameBroadcastMessage(UI_MSG_SKILL_LIST_SEALED_FILTER, &filter, nullptr);
        }
        return true;
      case GM_SKLIST_CHILD_SORT:
        if (n->notifyId == 8 && PrefIsInitialized())
          PrefSetValue(GM_SKLIST_PREF_SORT_METHOD, n->value);
        return true;
      case GM_SKLIST_CHILD_VIEW_MODE:
        if (n->notifyId == 9 && PrefIsInitialized())
          PrefSetValue(GM_SKLIST_PREF_VIEW_MODE, n->value);
        return true;
      case GM_SKLIST_CHILD_CARD:
        if (n->notifyId == GM_SKLIST_NOTIFY_DRAG_SIZE || n->notifyId == GM_SKLIST_NOTIFY_DRAG_ALLOW)
          FrameNotify(f, n->notifyId, n->value, n->param);
        return true;
    }
    return false;
  }

  void OnGroupNotify(const FrameNotifyRecord* g) {
    if (!g)
      return;
    const u32 f = m_frameId;
    switch (g->notifyId) {
      case GM_SKLIST_GROUP_NOTIFY_CLEARED: {
        ShowInCard({0, 0});
        GmSkListEntry none = {0, 0};
        FrameNotify(f, GM_SKLIST_NOTIFY_SELECTED, 0, reinterpret_cast<unsigned_ptr>(&none));
        break;
      }
      case GM_SKLIST_GROUP_NOTIFY_DRAG_SIZE:
        FrameNotify(f, GM_SKLIST_NOTIFY_DRAG_SIZE, g->value, g->param);
        break;
      case GM_SKLIST_GROUP_NOTIFY_DRAG_ALLOW:
        FrameNotify(f, GM_SKLIST_NOTIFY_DRAG_ALLOW, g->value, g->param);
        break;
      case GM_SKLIST_GROUP_NOTIFY_TOGGLED:
        SkillListContextToggleGroup(m_agent, m_prefType, m_sortMethod, g->childId);
        break;
      case GM_SKLIST_GROUP_NOTIFY_TITLE_READY:
        if (const u32 view = View())
          FrameSendMessage(view, CTL_FRAMELIST_MSG_SORT_ITEM, FrameMsgValue(g->childId), nullptr);
        break;
      case GM_SKLIST_GROUP_NOTIFY_ENTRY: {
        const auto* entry = reinterpret_cast<const GmSkListEntry*>(g->param);
        if (!entry || !entry->skillId)
          break;
        const GmSkListEntry record = *entry;
        ShowInCard(record);
        if (FrameIsValid(f))
          FrameNotify(f, GM_SKLIST_NOTIFY_SELECTED, 0, reinterpret_cast<unsigned_ptr>(&record));
        break;
      }
    }
  }

  void Layout(const FrameLayoutMsg* l) {
    if (!l || l->width <= 0 || l->height <= 0)
      return;
    const u32 f = m_frameId;
    FrameMarginsParams none = {};
    float margins[4] = {0, 0, l->width, l->height};
    float tallest = 0;
    for (u32 child : {GM_SKLIST_CHILD_VIEW_MODE, GM_SKLIST_CHILD_SORT, GM_SKLIST_CHILD_SEALED}) {
      const u32 button = FrameGetChild(f, child);
      if (!button)
        continue;
      FrameMarginsParams p = {};
      FrameMarginsPlace(button, 0x98, margins, &p, true);
      tallest = std::max(tallest, p.outHeight);
    }
    FrameMarginsApply(BUTTON_GAP, FRAME_MARGINS_TOP, margins);
    if (const u32 caption = FrameGetChild(f, GM_SKLIST_CHILD_CAPTION))
      FrameMarginsPlaceChild(caption, 0x14, margins, &none);
    float rect[4] = {0, 0, l->width, l->height};
    FrameMarginsApply(tallest, FRAME_MARGINS_TOP, rect);
    FrameMarginsApply(BELOW_BUTTONS, FRAME_MARGINS_TOP, rect);
    if (const u32 card = Card()) {
      const float kept[4] = {rect[0], rect[1], rect[2], rect[3]};
      FrameShow(card, true);
      FrameMarginsParams height = {FrameMarginsParams::INPUT_HEIGHT, 0, GM_SKLIST_CARD_HEIGHT};
      FrameMarginsPlaceChild(card, 0x121, rect, &height);
      FrameMarginsApply(ABOVE_CARD, FRAME_MARGINS_BOTTOM, rect);
      if (rect[3] - rect[1] < GM_SKLIST_MIN_GROUPS_HEIGHT) {
        FrameShow(card, false);
        std::copy(kept, kept + 4, rect);
      }
    }
    if (const u32 view = View())
      FrameMarginsPlaceChild(view, 0x60, rect, &none);
  }

  u32 m_agent = 0;
  u32 m_filter = 0xFFFFFFFF;
  GmSkListGroupingFunc m_grouping = nullptr;
  std::deque<GmSkListEntry> m_heldBack;
  u32 m_prefType = GM_CTL_SKILL_LIST_PREF_TYPES;
  u32 m_sortMethod = SKILL_LIST_SORT_METHODS;
  u32 m_viewMode = GM_SKLIST_VIEW_NONE;
};

}  // namespace gmctlsklist_impl

GmSkListGroupingFunc GmSkListGetGroupingFunc(u32 sortMethod) {
  using namespace gmctlsklist_impl;
  ASSERTMSG(sortMethod < SKILL_LIST_SORT_METHODS, "No valid case for switch variable 'sortMethod'");
  return sortMethod < SKILL_LIST_SORT_METHODS ? GROUPINGS[sortMethod] : nullptr;
}

const GmSkListMenuValue* GmSkListMenuValues(u32 mode, u32* count) {
  using namespace gmctlsklist_impl;
  switch (mode) {
    case GM_SKLIST_MENU_RARITY:
      *count = 3;
      return RARITY_VALUES;
    case GM_SKLIST_MENU_ON_OFF:
      *count = 2;
      return ON_OFF_VALUES;
    case GM_SKLIST_MENU_SORT:
      *count = 8;
      return SORT_VALUES;
    case GM_SKLIST_MENU_VIEW:
      *count = 3;
      return VIEW_VALUES;
    case GM_SKLIST_MENU_SEALED:
      *count = 2;
      return SEALED_VALUES;
  }
  *count = 0;
  return nullptr;
}

u32 GmSkListMenuNotifyId(u32 mode) {
  static constexpr u32 IDS[6] = {0, 6, 7, 8, 9, 9};
  return mode < 6 ? IDS[mode] : 0;
}

u32 GmSkListMenuIconCell(u32 kind, u32 icon, bool enabled) {
  using namespace gmctlsklist_impl;
  ASSERTMSG(icon < ICON_NONE, "No valid case for switch variable 'skillMenuIconIndex'");
  if (icon >= ICON_NONE)
    return 0;
  if (!enabled && icon <= 2)
    return 11;
  if (!enabled && icon <= 4)
    return 6;
  return ICON_CELLS[icon] + (kind == 4 ? 1 : 0);
}

u32 GmSkListMenuTooltip(u32 mode, u32 tooltip, bool enabled) {
  using namespace gmctlsklist_impl;
  if (enabled)
    return tooltip;
  return mode == GM_SKLIST_MENU_RARITY || mode == GM_SKLIST_MENU_ON_OFF ? TEXT_DISABLED_FILTER
                                                                        : GM_SK_TEXT_UNKNOWN;
}

u32 GmCtlSkListProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  using namespace gmctlsklist_impl;
  return CtlInstanceProc<CSkList>(hdr, msg, param);
}

u32 GmCtlSkListMenuButtonProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  using namespace gmctlsklist_impl;
  return CtlInstanceProc<CMenuButton>(hdr, msg, param);
}

u32 GmCtlSkListMenuIconProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  using namespace gmctlsklist_impl;
  switch (hdr->msgId) {
    case FRAME_MSG_CLASS_INIT:
      if (!s_menuArt.users++ && GrDeviceExists()) {
        s_menuArt.background = MakeList(GM_SKLIST_MENU_BACKGROUND_ART, MENU_ICON_SIZE, 64, 64, 3);
        s_menuArt.icons = MakeList(GM_SKLIST_MENU_ICON_ART, MENU_ICON_SIZE, 256, 128, 36);
        s_menuArt.highlight = MakeList(GM_SKLIST_MENU_HIGHLIGHT_ART, 32, 32, 32, 1);
      }
      return 0;
    case FRAME_MSG_CLASS_SHUTDOWN:
      if (s_menuArt.users && !--s_menuArt.users) {
        HandleCloseSafe(s_menuArt.background);
        HandleCloseSafe(s_menuArt.icons);
        HandleCloseSafe(s_menuArt.highlight);
        s_menuArt = MenuArt{};
      }
      return 0;
  }
  return CtlInstanceProc<CMenuIcon>(hdr, msg, param);
}
