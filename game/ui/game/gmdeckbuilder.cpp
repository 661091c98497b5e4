// The deck builder window.
#include "game/ui/game/gmdeckbuilder.h"

#include <algorithm>
#include <string>

#include "base/os/errdump/ederror.h"
#include "base/rtl/file.h"
#include "base/rtl/handle.h"
#include "base/rtl/log.h"
#include "engine/controls/ctl.h"
#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctldroplist.h"
#include "engine/controls/ctlinstance.h"
#include "engine/controls/ctltext.h"
#include "engine/controls/ctltextml.h"
#include "engine/controls/ctlview.h"
#include "engine/frame/framecontent.h"
#include "engine/frame/frameimagelist.h"
#include "engine/frame/frametext.h"
#include "engine/text/text.h"
#include "game/account/cli/accountcli.h"
#include "game/char/charcli.h"
#include "game/comm/commcli.h"
#include "game/const/const.h"
#include "game/const/schema/consttables.h"
#include "game/mission/missioncli.h"
#include "game/pref/pref.h"
#include "game/ui/controls/uictldivider.h"
#include "game/ui/controls/uictlgroupheader.h"
#include "game/ui/controls/uictlskin.h"
#include "game/ui/controls/uictltextshy.h"
#include "game/ui/game/attributes/attriblist.h"
#include "game/ui/game/context/gmcontext.h"
#include "game/ui/game/controls/gmctlskimage.h"
#include "game/ui/game/controls/gmctlsklist.h"
#include "game/ui/game/gmskhelpers.h"
#include "game/ui/game/gmposse.h"
#include "game/ui/game/gmskbar.h"
#include "game/ui/game/templates/templates.h"
#include "game/uimsg/uimsg.h"

// Named after the file: the library's files compile in batches.
namespace gmdeckbuilder_impl {

constexpr u32 ALL_PROFESSIONS = 2047;
constexpr u32 SEALED_EVERY_PROFESSION = 11;
constexpr u32 PROFESSION_NONE_TEXT = 3;
constexpr u32 HERO_MODE_TEXT_ON = 10;
constexpr u32 HERO_MODE_TEXT_OFF = 11;
constexpr u32 CHAT_CHANNEL_SYSTEM = 10;
constexpr u32 LABEL_COLOR = 0xFFFFEAB8;
constexpr u32 LABEL_TEXT_FLAGS = 16;
constexpr u32 LABEL_TEXT_STYLE = 8;
constexpr u32 STYLE_CHILD = 0x100;
constexpr u32 STYLE_SEPARATOR = 0x300;
constexpr u32 STYLE_BAR = 0x11100;
constexpr u32 STYLE_LIST = 0x1100;
constexpr u32 STYLE_NOTICE = 0x24100;
constexpr u32 STYLE_TOGGLE = 0x18000;
constexpr u32 MOUSE_FLAG_DROP = 8;
constexpr u32 LIST_NOTIFY_STATE = 3;
constexpr u32 LIST_PREF_TYPE = 1;
constexpr u32 CONTEXT_WORDS = 8;
constexpr float TOGGLE_SIZE[2] = {64, 12};
// The toggle's art: four cells of 64 x 16, drawn raised into the bar.
constexpr u32 ART_TOGGLE = 277152;
constexpr float TOGGLE_RAISE = 5;
constexpr u32 TOGGLE_LAYER = 4;
constexpr u32 TOGGLE_LAYER_MASK = 1u << TOGGLE_LAYER;
HFrameImageList s_toggleImages = nullptr;
constexpr float LIST_INSET = 2;

bool InOutpost() {
  return MissionCliGetMap() == MISSION_MAP_OUTPOST;
}

// The word of the game context that keeps an agent's pool list state: 0
// for the controlled character, 1..7 for the active heroes; none (8) for
// any other agent.
u32 ContextSlot(u32 agent) {
  if (!agent)
    return CONTEXT_WORDS;
  if (agent == CharCliAgentGetControlled())
    return 0;
  u32 iterator = 0, slot = 1;
  while (const CharActiveHero* hero = CharCliHeroEnumActive(&iterator)) {
    if (slot >= CONTEXT_WORDS)
      break;
    if (hero->agent == agent)
      return slot;
    ++slot;
  }
  return CONTEXT_WORDS;
}

u32* ContextWord(u32 agent) {
  GmContext* context = GmContextGet();
  const u32 slot = ContextSlot(agent);
  return context && slot < CONTEXT_WORDS ? &context->skillListState[slot] : nullptr;
}

const char16_t* AgentName(u32 agent) {
  const char16_t* name = agent ? CharCliAgentGetName(agent) : nullptr;
  return name && *name ? name : TextEncode(PROFESSION_NONE_TEXT);
}

// ---- the slot view ----

// Coded text between two markup tags.
std::u16string Wrap(const char16_t* open, const std::u16string& coded, const char16_t* close) {
  constexpr u32 TEXT_LITERAL = 8;
  std::u16string out = TextEncodeParams(TEXT_LITERAL, TEXT_PARAM_STR1, open);
  out = TextAppendCoded(out.c_str(), coded.c_str());
  const std::u16string tail = TextEncodeParams(TEXT_LITERAL, TEXT_PARAM_STR1, close);
  return TextAppendCoded(out.c_str(), tail.c_str());
}

// The eight hot keys of the agent's bar, each a skill image beside its name
// and description (or the empty slot's text), grey.
class CSlotView : public CtlInstance {
 public:
  static void BaseInfo(FrameClassInfo*) {}

  void OnCreate(void*) {
    for (u32 k = 0; k < SKILL_BAR_SLOTS; ++k) {
      FrameCreate(m_frameId, 0x300, k, &GmCtlSkImageProc, nullptr, nullptr);
      FrameCreate(m_frameId, 0x300, k + SKILL_BAR_SLOTS, &CtlTextMlProc,
                  const_cast<char16_t*>(TextEncode(1)), nullptr);
    }
    for (u32 id : {UI_MSG_SKILLBAR_CHANGED, UI_MSG_ATTRIB_VALUES_CHANGED,
                   UI_MSG_CHAR_TABLE_ENTRY_CHANGED, UI_MSG_PREF_FLAG_CHANGED})
      FrameRegisterMessage(m_frameId, id);
  }

  u32 OnMessage(const FrameMsgHeader* hdr, void* msg, void* param) {
    switch (hdr->msgId) {
      case GM_DECK_MSG_SET_AGENT:
        m_agent = FrameMsgValueOf(msg);
        Refresh();
        return 0;
      case UI_MSG_SKILLBAR_CHANGED:
        if (const auto* a = static_cast<const UiMsgAgent*>(msg); a && a->agent == m_agent)
          Refresh();
        return 0;
      case UI_MSG_ATTRIB_VALUES_CHANGED:
      case UI_MSG_CHAR_TABLE_ENTRY_CHANGED:
        // A title's new rank changes the level its skills are described at.
        Refresh();
        return 0;
      case UI_MSG_PREF_FLAG_CHANGED:
        // The concise or the full descriptions.
        if (const auto* p = static_cast<const UiMsgPref*>(msg);
            p && p->pref == GM_PREF_SKILL_CONCISE)
          Refresh();
        return 0;
      case FRAME_MSG_NOTIFY:
        // A link in a description shows the pool.
        if (const auto* n = static_cast<const FrameNotifyRecord*>(msg);
            n && n->childId >= SKILL_BAR_SLOTS && n->notifyId == 7 && n->value == 1 &&
            FrameGetParent(n->frameId) == m_frameId) {
          PrefSetFlag(GM_DECK_PREF_SHOW_POOL, 1);
          return 0;
        }
        break;
      case FRAME_MSG_LAYOUT:
        return CtlLayoutThen(hdr, msg, param, [&](float w, float h) { Arrange(w, h); });
    }
    return FrameCallBaseProc(hdr, msg, param);
  }

 private:
  void Refresh() {
    const bool chapter5 = MissionCliIsMapChapter5();
    for (u32 k = SKILL_BAR_SLOTS; k-- > 0;) {
      u32 skill = 0, copy = 0;
      if (m_agent)
        CharCliSkillBarGetSlot(m_agent, k, &skill, &copy);
      if (const u32 image = FrameGetChild(m_frameId, k)) {
        FrameSendMessage(image, GM_CTL_SKILL_IMAGE_MSG_SET_AGENT, FrameMsgValue(m_agent), nullptr);
        FrameSendMessage(image, GM_CTL_SKILL_IMAGE_MSG_SET_SKILL, FrameMsgValue(skill), nullptr);
      }
      std::u16string text;
      const ConstSkillData* data = skill && skill < SKILLS ? ConstSkillGetData(skill) : nullptr;
      if (data) {
        const std::u16string name = Wrap(u"<c=@Label>", TextEncode(data->name), u"</c>");
        const std::u16string description =
            m_agent ? GmSkGetDescriptionTextFor(skill, GmSkGetAttributeLevel(skill, m_agent))
                    : GmSkGetDescriptionText(skill);
        text = TextEncodeParams(GM_DECK_TEXT_SLOT, TEXT_PARAM_CODED1, name.c_str(),
                                TEXT_PARAM_CODED1 + 1, description.c_str());
      } else {
        text = TextEncode(chapter5 ? GM_DECK_TEXT_SLOT_EMPTY_CHAPTER5 : GM_DECK_TEXT_SLOT_EMPTY);
      }
      text = Wrap(u"<c=#B0B0B0>", text, u"</c>");
      if (const u32 label = FrameGetChild(m_frameId, k + SKILL_BAR_SLOTS))
        FrameSendMessage(label, CTL_TEXTML_MSG_SET_CODED_TEXT, const_cast<char16_t*>(text.c_str()),
                         nullptr);
    }
    FrameInvalidateLayout(m_frameId);
  }

  // Rows from the top (frame coordinates grow upwards), h apart: a square
  // image of 3h + 4 and its text a quarter line to its right.
  void Arrange(float width, float height) {
    const float h = FrameGetLineHeight(m_frameId);
    const float side = 3 * h + 4;
    float top = height;
    for (u32 k = 0; k < SKILL_BAR_SLOTS; ++k) {
      const u32 image = FrameGetChild(m_frameId, k);
      const u32 label = FrameGetChild(m_frameId, k + SKILL_BAR_SLOTS);
      const float textX = side + h / 4;
      float size[2] = {0, 0};
      const float avail[2] = {std::max(0.0f, width - textX), height};
      if (label)
        FrameMeasure(size, label, avail);
      const float row = std::max(side, size[1]);
      if (image) {
        const float pos[2] = {0, top - side}, dims[2] = {side, side};
        FrameSetRect(image, pos, dims);
      }
      if (label) {
        const float pos[2] = {textX, top - row}, dims[2] = {avail[0], row};
        FrameSetRect(label, pos, dims);
      }
      top -= row + h;
    }
  }

  u32 m_agent = 0;
};

// ---- the skills pane ----

class CSkills : public CtlInstance {
 public:
  static void BaseInfo(FrameClassInfo*) {}

  void OnCreate(void*) {
    const u32 f = m_frameId;
    if (const u32 toggle = FrameCreate(f, STYLE_TOGGLE, GM_DECK_SKILLS_CHILD_TOGGLE,
                                       &GmDeckToggleBtnProc, nullptr, nullptr)) {
      FrameSetLayer(toggle, 1);
      FrameSendMessage(toggle, CTLBTN_MSG_SET_CHECKED,
                       FrameMsgValue(PrefGetFlag(GM_DECK_PREF_SHOW_POOL) ? 0 : 1), nullptr);
    }
    CtlViewChild page = {0, &GmDeckSlotViewProc, nullptr};
    FrameCreate(f, 0x20000, GM_DECK_SKILLS_CHILD_SLOTS, &UiCtlViewProc, &page, nullptr);
    FrameCreate(f, STYLE_BAR, GM_DECK_SKILLS_CHILD_BAR, &GmSkillBarProc, nullptr, u"SkillBar");
    if (const u32 list =
            FrameCreate(f, STYLE_LIST, GM_DECK_SKILLS_CHILD_LIST, &GmCtlSkListProc, nullptr,
                        u"SkillPool"))
      FrameSendMessage(list, GM_SKLIST_MSG_SET_PREF_TYPE, FrameMsgValue(LIST_PREF_TYPE), nullptr);
    m_sealed = GmDeckSealedFromPrefs();
    if (m_sealed.seed)
      CommCliPostText(CHAT_CHANNEL_SYSTEM, TextEncode(GM_DECK_TEXT_SEALED));
    Fill();
    if (!InOutpost()) {
      const u32 text =
          MissionCliIsMapChapter5() ? GM_DECK_TEXT_ON_MAP_CHAPTER5 : GM_DECK_TEXT_ON_MAP;
      if (const u32 notice = FrameCreate(f, STYLE_NOTICE, GM_DECK_SKILLS_CHILD_ON_MAP,
                                         &UiCtlTextShyProc,
                                         const_cast<char16_t*>(TextEncode(text)), nullptr)) {
        FrameAddClass(notice, &UiCtlTipProc, 0);
        FrameSetLayer(notice, 1);
        FrameSendMessage(notice, UI_TEXT_SHY_MSG_WATCH, FrameMsgValue(GM_DECK_SKILLS_CHILD_BAR),
                         nullptr);
      }
    }
    ApplyVisibility();
    for (u32 id : {UI_MSG_CHAR_PROFESSIONS_CHANGED, UI_MSG_SKILL_OWNED_ADDED,
                   UI_MSG_SKILLBAR_CHANGED, UI_MSG_SKILLS_OWNED_RESET, UI_MSG_SKILL_OWNED_REMOVED,
                   UI_MSG_SKILL_UNLOCKED, UI_MSG_SKILLS_UNLOCKED_RESET, UI_MSG_PREF_FLAG_CHANGED,
                   UI_MSG_SEALED_DECK_START, UI_MSG_SKILL_LIST_SEALED_FILTER})
      FrameRegisterMessage(f, id);
  }

  u32 OnMessage(const FrameMsgHeader* hdr, void* msg, void* param) {
    switch (hdr->msgId) {
      case GM_DECK_MSG_SET_AGENT:
        SetAgent(FrameMsgValueOf(msg));
        return 0;
      case FRAME_MSG_NOTIFY:
        if (const auto* n = static_cast<const FrameNotifyRecord*>(msg);
            n && n->frameId != m_frameId && FrameGetParent(n->frameId) == m_frameId) {
          OnNotify(*n);
          return 0;
        }
        break;
      case FRAME_MSG_LAYOUT:
        return CtlLayoutThen(hdr, msg, param, [&](float w, float h) { Arrange(w, h); });
      case UI_MSG_SKILL_OWNED_ADDED:
      case UI_MSG_SKILL_OWNED_REMOVED:
        // Filled again rather than added to: the pool holds every copy.
        if (m_agent && m_agent == CharCliAgentGetControlled() && !m_sealed.seed)
          Refill();
        return 0;
      case UI_MSG_SKILL_UNLOCKED:
        if (m_agent && CharCliHeroFindByAgent(m_agent))
          Refill();
        return 0;
      case UI_MSG_SKILLS_OWNED_RESET:
        if (m_agent && m_agent == CharCliAgentGetControlled())
          Refill();
        return 0;
      case UI_MSG_SKILLS_UNLOCKED_RESET:
        if (m_agent && CharCliHeroFindByAgent(m_agent))
          Refill();
        return 0;
      case UI_MSG_CHAR_PROFESSIONS_CHANGED:
        if (const auto* p = static_cast<const UiMsgAgentProfessions*>(msg);
            p && p->agent == m_agent && CharCliHeroFindByAgent(m_agent))
          Refill();
        return 0;
      case UI_MSG_SKILLBAR_CHANGED:
        if (const auto* a = static_cast<const UiMsgAgent*>(msg);
            a && a->agent == m_agent && MissionCliIsMapChapter5())
          Refill();
        return 0;
      case UI_MSG_SEALED_DECK_START:
        if (const auto* v = static_cast<const UiMsgValue*>(msg)) {
          m_sealed = GmDeckSealed{v->value, 20, {1, 1, 1, 1, 1}, 0};
          Refill();
        }
        return 0;
      case UI_MSG_SKILL_LIST_SEALED_FILTER:
        if (const auto* r = static_cast<const UiMsgSkillListSealedFilter*>(msg)) {
          m_sealed.seed = r->words[0];
          m_sealed.size = GmDeckSealedSize(r->words[1]);
          std::copy(r->words + 2, r->words + 7, m_sealed.flags);
          m_sealed.allProfessions = r->words[7];
          Refill();
        }
        return 0;
      case UI_MSG_PREF_FLAG_CHANGED:
        if (const auto* p = static_cast<const UiMsgPref*>(msg);
            p && p->pref == GM_DECK_PREF_SHOW_POOL) {
          if (const u32 toggle = Child(GM_DECK_SKILLS_CHILD_TOGGLE))
            FrameSendMessage(toggle, CTLBTN_MSG_SET_CHECKED, FrameMsgValue(p->value ? 0 : 1),
                             nullptr);
          ApplyVisibility();
          FrameInvalidateLayout(m_frameId);
        }
        return 0;
    }
    return FrameCallBaseProc(hdr, msg, param);
  }

 private:
  u32 Child(u32 id) const { return FrameGetChild(m_frameId, id); }

  void ToList(u32 msgId, void* msg, void* param = nullptr) {
    if (const u32 list = Child(GM_DECK_SKILLS_CHILD_LIST))
      FrameSendMessage(list, msgId, msg, param);
  }

  void Add(u32 skill) {
    GmSkListEntry entry{skill, 0};
    ToList(GM_SKLIST_MSG_ADD, &entry);
  }

  void SaveState() {
    u32* word = ContextWord(m_agent);
    if (!word)
      return;
    GmSkListEntry selected{0, 0};
    ToList(GM_SKLIST_MSG_SELECTION, nullptr, &selected);
    *word = selected.skillId;
  }

  void SetAgent(u32 agent) {
    if (agent == m_agent)
      return;
    SaveState();
    m_agent = agent;
    if (const u32 view = Child(GM_DECK_SKILLS_CHILD_SLOTS))
      if (const u32 slots = CtlViewGetPage(view))
        FrameSendMessage(slots, GM_DECK_MSG_SET_AGENT, FrameMsgValue(agent), nullptr);
    u32 word = agent;
    if (const u32 bar = Child(GM_DECK_SKILLS_CHILD_BAR))
      FrameSendMessage(bar, SKILL_BAR_MSG_SET_AGENT, &word, nullptr);
    ToList(GM_SKLIST_MSG_SET_AGENT, FrameMsgValue(agent));
    const char16_t* title =
        TextEncodeParams(GM_DECK_TEXT_POOL_TITLE, TEXT_PARAM_CODED1, AgentName(agent));
    ToList(GM_SKLIST_MSG_SET_CAPTION, const_cast<char16_t*>(title));
    Fill();
    ApplyVisibility();
  }

  void Refill() {
    Fill();
    ApplyVisibility();
  }

  void Fill() {
    ToList(GM_SKLIST_MSG_CLEAR, nullptr);
    std::vector<u32> pool;
    GmDeckBuildPool(m_agent, m_sealed, &pool);
    for (u32 skill : pool)
      Add(skill);
    AfterChange();
    if (const u32* word = ContextWord(m_agent); word && *word)
      ToList(GM_SKLIST_MSG_SELECT, FrameMsgValue(*word));
  }

  // The empty notice replaces an empty list.
  void AfterChange() {
    u32 empty = 0;
    ToList(GM_SKLIST_MSG_IS_EMPTY, nullptr, &empty);
    const u32 notice = Child(GM_DECK_SKILLS_CHILD_EMPTY);
    if (empty && !notice) {
      if (const u32 text = FrameCreate(m_frameId, STYLE_NOTICE, GM_DECK_SKILLS_CHILD_EMPTY,
                                       &CtlTextProc,
                                       const_cast<char16_t*>(TextEncode(GM_DECK_TEXT_EMPTY)),
                                       nullptr)) {
        FrameAddClass(text, &UiCtlTipProc, 0);
        FrameSetLayer(text, 1);
      }
    } else if (!empty && notice) {
      FrameDestroy(notice);
    }
    ApplyVisibility();
  }

  void ApplyVisibility() {
    const bool pool = PrefGetFlag(GM_DECK_PREF_SHOW_POOL) != 0;
    const bool empty = Child(GM_DECK_SKILLS_CHILD_EMPTY) != 0;
    auto show = [&](u32 id, bool shown) {
      if (const u32 c = Child(id))
        FrameShow(c, shown);
    };
    show(GM_DECK_SKILLS_CHILD_SLOTS, !pool);
    show(GM_DECK_SKILLS_CHILD_BAR, pool);
    show(GM_DECK_SKILLS_CHILD_LIST, pool && !empty);
    show(GM_DECK_SKILLS_CHILD_EMPTY, pool);
    show(GM_DECK_SKILLS_CHILD_ON_MAP, pool);
    show(GM_DECK_SKILLS_CHILD_TOGGLE, true);
    FrameInvalidateLayout(m_frameId);
  }

  void OnNotify(const FrameNotifyRecord& n) {
    if (n.childId == GM_DECK_SKILLS_CHILD_TOGGLE && n.notifyId == CTLBTN_NOTIFY_CLICK) {
      PrefSetFlag(GM_DECK_PREF_SHOW_POOL, PrefGetFlag(GM_DECK_PREF_SHOW_POOL) ? 0 : 1);
      return;
    }
    if (n.childId != GM_DECK_SKILLS_CHILD_LIST)
      return;
    switch (n.notifyId) {
      case LIST_NOTIFY_STATE:
        SaveState();
        break;
      case GM_SKLIST_NOTIFY_DRAG_SIZE:
        if (auto* dims = reinterpret_cast<float*>(n.param))
          if (const u32 bar = Child(GM_DECK_SKILLS_CHILD_BAR))
            FrameSendMessage(bar, SKILL_BAR_MSG_GET_ICON_DIMS, nullptr, dims);
        break;
      case GM_SKLIST_NOTIFY_DRAG_ALLOW:
        // Skills are put on a bar in an outpost only.
        if (auto* allowed = reinterpret_cast<u32*>(n.param); allowed && InOutpost())
          *allowed = 1;
        break;
    }
  }

  // Frame coordinates grow upwards: the bar at the top, the toggle under
  // it, the list below.
  void Arrange(float width, float height) {
    const u32 bar = Child(GM_DECK_SKILLS_CHILD_BAR);
    const u32 toggle = Child(GM_DECK_SKILLS_CHILD_TOGGLE);
    if (bar && FrameIsShown(bar)) {
      // Eight square slots in one row across the pane, at most its upper
      // half.
      const float barHeight = std::min(width / SKILL_BAR_SLOTS, height / 2);
      const float barWidth = barHeight * SKILL_BAR_SLOTS;
      const float pos[2] = {(width - barWidth) / 2, height - barHeight};
      const float dims[2] = {barWidth, barHeight};
      FrameSetRect(bar, pos, dims);
      if (const u32 onMap = Child(GM_DECK_SKILLS_CHILD_ON_MAP))
        FrameSetRect(onMap, pos, dims);
      const float toggleTop = height - barHeight;
      if (toggle) {
        const float tpos[2] = {(width - TOGGLE_SIZE[0]) / 2, toggleTop - TOGGLE_SIZE[1]};
        FrameSetRect(toggle, tpos, TOGGLE_SIZE);
      }
      const float top = toggleTop - TOGGLE_SIZE[1] - LIST_INSET;
      const float lpos[2] = {LIST_INSET, LIST_INSET};
      const float ldims[2] = {std::max(0.0f, width - 2 * LIST_INSET),
                              std::max(0.0f, top - LIST_INSET)};
      for (u32 id : {GM_DECK_SKILLS_CHILD_LIST, GM_DECK_SKILLS_CHILD_EMPTY})
        if (const u32 c = Child(id))
          FrameSetRect(c, lpos, ldims);
    } else if (toggle) {
      const float tpos[2] = {(width - TOGGLE_SIZE[0]) / 2, height - TOGGLE_SIZE[1]};
      FrameSetRect(toggle, tpos, TOGGLE_SIZE);
      if (const u32 view = Child(GM_DECK_SKILLS_CHILD_SLOTS)) {
        const float top = height - TOGGLE_SIZE[1] - 4;
        const float pos[2] = {0, 0}, dims[2] = {width, std::max(0.0f, top)};
        FrameSetRect(view, pos, dims);
      }
    }
  }

  u32 m_agent = 0;
  GmDeckSealed m_sealed{};
};

// ---- the attributes panel ----

constexpr u32 STYLE_ATTRIB_LIST = 0x1300;
constexpr u32 STYLE_ATTRIB_HEADER = 0x300;

class CAttribPanel : public CtlInstance {
 public:
  static void BaseInfo(FrameClassInfo*) {}

  void OnCreate(void*) {
    const u32 f = m_frameId;
    FrameCreate(f, STYLE_ATTRIB_LIST, GM_DECK_ATTRIBS_CHILD_LIST, &AttribListProc, nullptr,
                nullptr);
    if (const u32 header = FrameCreate(f, STYLE_ATTRIB_HEADER, GM_DECK_ATTRIBS_CHILD_HEADER,
                                       &UiCtlGroupHeaderProc,
                                       const_cast<char16_t*>(TextEncode(GM_DECK_TEXT_NO_AGENT)),
                                       nullptr))
      FrameSendMessage(header, UI_GROUP_HEADER_MSG_SET_OPEN,
                       FrameMsgValue(PrefGetFlag(GM_DECK_PREF_ATTRIBS_OPEN)), nullptr);
    ShowList();
    for (u32 id : {UI_MSG_ATTRIBUTE_POINTS_CHANGED, UI_MSG_ATTRIB_TOTAL_CHANGED,
                   UI_MSG_PREF_FLAG_CHANGED})
      FrameRegisterMessage(f, id);
  }

  u32 OnMessage(const FrameMsgHeader* hdr, void* msg, void* param) {
    switch (hdr->msgId) {
      case GM_DECK_MSG_SET_AGENT:
        m_agent = FrameMsgValueOf(msg);
        if (const u32 list = Child(GM_DECK_ATTRIBS_CHILD_LIST))
          FrameSendMessage(list, ATTRIB_LIST_MSG_SET_AGENT, msg, nullptr);
        UpdateHeader();
        return 0;
      case UI_MSG_ATTRIBUTE_POINTS_CHANGED:
      case UI_MSG_ATTRIB_TOTAL_CHANGED:
        if (const auto* a = static_cast<const UiMsgAgentWord*>(msg);
            a && m_agent && a->agent == m_agent)
          UpdateHeader();
        return 0;
      case UI_MSG_PREF_FLAG_CHANGED:
        if (const auto* p = static_cast<const UiMsgPref*>(msg);
            p && p->pref == GM_DECK_PREF_ATTRIBS_OPEN) {
          if (const u32 header = Child(GM_DECK_ATTRIBS_CHILD_HEADER)) {
            u32 open = 0;
            FrameSendMessage(header, UI_GROUP_HEADER_MSG_IS_OPEN, nullptr, &open);
            if ((open != 0) != (p->value != 0))
              FrameSendMessage(header, UI_GROUP_HEADER_MSG_SET_OPEN, FrameMsgValue(p->value),
                               nullptr);
          }
          ShowList();
          FrameUpdateLayout(m_frameId);
          if (const u32 parent = FrameGetParent(m_frameId))
            FrameUpdateLayout(parent);
        }
        return 0;
      case FRAME_MSG_NOTIFY:
        if (const auto* n = static_cast<const FrameNotifyRecord*>(msg);
            n && n->frameId != m_frameId && n->childId == GM_DECK_ATTRIBS_CHILD_HEADER &&
            FrameGetParent(n->frameId) == m_frameId) {
          if (n->notifyId == UI_GROUP_HEADER_NOTIFY_OPEN)
            PrefSetFlag(GM_DECK_PREF_ATTRIBS_OPEN, n->value ? 1 : 0);
          return 0;
        }
        break;
      case FRAME_MSG_MEASURE: {
        const u32 result = FrameCallBaseProc(hdr, msg, param);
        if (const auto* m = static_cast<const FrameMeasureMsg*>(msg); m && m->outDims) {
          float width = 0, height = 0;
          for (u32 id : {GM_DECK_ATTRIBS_CHILD_HEADER, GM_DECK_ATTRIBS_CHILD_LIST}) {
            const u32 c = Child(id);
            if (!c || !FrameIsShown(c))
              continue;
            float size[2] = {0, 0};
            const float avail[2] = {m->availWidth, m->availHeight};
            FrameMeasure(size, c, avail);
            width = std::max(width, size[0]);
            height += size[1];
          }
          m->outDims[0] = std::max(m->outDims[0], width);
          m->outDims[1] = std::max(m->outDims[1], height);
        }
        return result;
      }
      case FRAME_MSG_LAYOUT:
        return CtlLayoutThen(hdr, msg, param, [&](float w, float h) { Arrange(w, h); });
    }
    return FrameCallBaseProc(hdr, msg, param);
  }

 private:
  u32 Child(u32 id) const { return FrameGetChild(m_frameId, id); }

  void ShowList() {
    if (const u32 list = Child(GM_DECK_ATTRIBS_CHILD_LIST))
      FrameShow(list, PrefGetFlag(GM_DECK_PREF_ATTRIBS_OPEN) != 0);
  }

  // Text 57737 with the agent's unspent and total points, text 3 without
  // an agent.
  void UpdateHeader() {
    const u32 header = Child(GM_DECK_ATTRIBS_CHILD_HEADER);
    if (!header)
      return;
    const std::u16string text =
        m_agent ? std::u16string(TextEncodeParams(GM_DECK_TEXT_ATTRIB_POINTS, TEXT_PARAM_NUM1,
                                                  CharCliAttribGetPointsAvail(m_agent),
                                                  TEXT_PARAM_NUM1 + 1,
                                                  CharCliAttribGetPointsTotal(m_agent)))
                : std::u16string(TextEncode(GM_DECK_TEXT_NO_AGENT));
    FrameSendMessage(header, UI_GROUP_HEADER_MSG_SET_NAME, const_cast<char16_t*>(text.c_str()),
                     nullptr);
  }

  // The header at the top, the list under it (frame coordinates grow
  // upwards).
  void Arrange(float width, float height) {
    float top = height;
    for (u32 id : {GM_DECK_ATTRIBS_CHILD_HEADER, GM_DECK_ATTRIBS_CHILD_LIST}) {
      const u32 c = Child(id);
      if (!c || !FrameIsShown(c))
        continue;
      float size[2] = {0, 0};
      const float avail[2] = {width, std::max(0.0f, top)};
      FrameMeasure(size, c, avail);
      const float h = std::min(size[1], std::max(0.0f, top));
      const float pos[2] = {0, top - h}, dims[2] = {width, h};
      FrameSetRect(c, pos, dims);
      top -= h;
    }
  }

  u32 m_agent = 0;
};

// ---- the dialog ----

class CDeckBuilder : public CtlInstance {
 public:
  static void BaseInfo(FrameClassInfo*) {}

  void OnCreate(void* param) {
    const u32 f = m_frameId;
    FrameSetMouseFlags(f, MOUSE_FLAG_DROP, 0);
    const bool chapter5 = MissionCliIsMapChapter5();
    if (const u32 attribs = FrameCreate(f, STYLE_CHILD, GM_DECK_CHILD_ATTRIBS,
                                        &GmDeckAttribPanelProc, nullptr, u"Attributes")) {
      FrameAddClass(attribs, &UiCtlPanelProc, 0);
      FrameShow(attribs, !chapter5);
      if (!chapter5)
        PrefSetFlag(GM_DECK_PREF_ATTRIBS_SEEN, 0);
    }
    if (const u32 list = FrameCreate(f, STYLE_CHILD, GM_DECK_CHILD_PROFESSION,
                                     &UiCtlDropListProc, nullptr, u"Profession"))
      FrameShow(list, !chapter5);
    // The skill templates' storage menu, following the agent: an ordinary
    // child (a modal one would take the window's input).
    if (const u32 menu = TemplatesStorageMenuCreate(f, GM_DECK_CHILD_TEMPLATES, STYLE_CHILD, 0,
                                                    ACCOUNT_TEMPLATE_TYPE_SKILL, u"SaveLoad"))
      FrameShow(menu, !chapter5);
    if (const u32 line = FrameCreate(f, STYLE_SEPARATOR, GM_DECK_CHILD_SEPARATOR, &UiCtlDividerProc,
                                     nullptr, nullptr))
      FrameShow(line, !chapter5);
    if (const u32 label = FrameCreate(f, STYLE_CHILD, GM_DECK_CHILD_LABEL, &CtlTextProc,
                                      const_cast<char16_t*>(TextEncode(GM_DECK_TEXT_LABEL)),
                                      nullptr)) {
      u32 color = LABEL_COLOR;
      FrameSendMessage(label, CTLTEXT_MSG_SET_COLOR, &color, nullptr);
      FrameSendMessage(label, CTLTEXT_MSG_SET_TEXT_FLAGS, FrameMsgValue(LABEL_TEXT_FLAGS), nullptr);
      FrameSetTextStyle(label, LABEL_TEXT_STYLE);
      FrameShow(label, !chapter5);
    }
    const u32 roster =
        FrameCreate(f, STYLE_CHILD, GM_DECK_CHILD_ROSTER, &GmPosseRosterProc, nullptr, u"Posse");
    if (roster)
      FrameShow(roster, !chapter5);
    FrameCreate(f, STYLE_CHILD, GM_DECK_CHILD_SKILLS, &GmDeckSkillsProc, nullptr, u"Skills");
    // The roster chooses whose skills show: the asked-for agent, else the
    // roster's shared selection.
    const u32* agent = static_cast<const u32*>(param);
    if (roster && agent && *agent)
      FrameSendMessage(roster, POSSE_MSG_SELECT, FrameMsgValue(*agent), nullptr);
    u32 selected = 0;
    if (roster)
      FrameSendMessage(roster, POSSE_MSG_GET_SELECTED, nullptr, &selected);
    SetAgent(selected ? selected : agent && *agent ? *agent : CharCliAgentGetControlled());
    for (u32 id : {UI_MSG_PROFESSION_BITS_CHANGED, UI_MSG_CHAR_PROFESSIONS_CHANGED,
                   UI_MSG_DECK_BUILDER_QUERY_AGENT})
      FrameRegisterMessage(f, id);
  }

  u32 OnMessage(const FrameMsgHeader* hdr, void* msg, void* param) {
    switch (hdr->msgId) {
      case GM_DECK_MSG_SET_AGENT:
        SetAgent(FrameMsgValueOf(msg));
        return 0;
      case UI_MSG_PROFESSION_BITS_CHANGED:
        if (const auto* a = static_cast<const UiMsgAgentWord*>(msg); a && a->agent == m_agent)
          RebuildProfessions();
        return 0;
      case UI_MSG_CHAR_PROFESSIONS_CHANGED:
        if (const auto* a = static_cast<const UiMsgAgentProfessions*>(msg);
            a && a->agent == m_agent)
          RebuildProfessions();
        return 0;
      case UI_MSG_DECK_BUILDER_QUERY_AGENT:
        // A closing window edits nothing any more: the reply stays 0.
        if (auto* reply = static_cast<u32*>(param); reply && !FrameIsDestroying(m_frameId))
          *reply = m_agent;
        return 0;
      case FRAME_MSG_DRAG_TARGET_OVER:
        // A skill dragged off a bar onto the dialog leaves the bar in an
        // outpost.
        if (const auto* d = static_cast<const FrameDragMsg*>(msg);
            d && d->kind == MOUSE_OP_DRAG_SKILL && d->data && d->acceptWord && InOutpost()) {
          const auto* drag = static_cast<const GmSkillDrag*>(d->data);
          if (drag->hotKeyIndex != SKILL_DRAG_FROM_OUTSIDE)
            *d->acceptWord = SKILL_DRAG_TAKEN;
          return 0;
        }
        break;
      case FRAME_MSG_NOTIFY:
        if (const auto* n = static_cast<const FrameNotifyRecord*>(msg);
            n && n->childId == GM_DECK_CHILD_ROSTER && n->notifyId == 6 &&
            FrameGetParent(n->frameId) == m_frameId) {
          SetAgent(n->value);
          return 0;
        }
        if (const auto* n = static_cast<const FrameNotifyRecord*>(msg);
            n && n->frameId != m_frameId && n->childId == GM_DECK_CHILD_PROFESSION &&
            n->notifyId == CTL_DROPLIST_NOTIFY_SELECTION &&
            FrameGetParent(n->frameId) == m_frameId) {
          CtlDropListData data{n->value, 0};
          FrameSendMessage(n->frameId, CTL_DROPLIST_MSG_GET_DATA, &data, nullptr);
          if (m_agent && data.data != CharCliAgentGetSecondaryProfession(m_agent))
            CharCliChangeSecondaryProfession(m_agent, data.data);
          return 0;
        }
        break;
      case FRAME_MSG_LAYOUT:
        return CtlLayoutThen(hdr, msg, param, [&](float w, float h) { Arrange(w, h); });
    }
    return FrameCallBaseProc(hdr, msg, param);
  }

 private:
  u32 Child(u32 id) const { return FrameGetChild(m_frameId, id); }

  void SetAgent(u32 agent) {
    if (agent == m_agent)
      return;
    m_agent = agent;
    if (const u32 attribs = Child(GM_DECK_CHILD_ATTRIBS))
      FrameSendMessage(attribs, GM_DECK_MSG_SET_AGENT, FrameMsgValue(agent), nullptr);
    if (const u32 skills = Child(GM_DECK_CHILD_SKILLS))
      FrameSendMessage(skills, GM_DECK_MSG_SET_AGENT, FrameMsgValue(agent), nullptr);
    if (const u32 menu = Child(GM_DECK_CHILD_TEMPLATES))
      FrameSendMessage(menu, TEMPLATES_MENU_MSG_AGENT, FrameMsgValue(agent), nullptr);
    RebuildProfessions();
    const u32 title =
        MissionCliIsMapChapter5() ? GM_DECK_TEXT_TITLE_CHAPTER5 : GM_DECK_TEXT_TITLE;
    const u32 roster = Child(GM_DECK_CHILD_ROSTER);
    if (agent && roster && FrameIsShown(roster)) {
      const std::u16string base = TextEncode(title);
      const char16_t* name = CharCliAgentGetName(agent);
      const std::u16string who = name && *name ? name : TextEncode(PROFESSION_NONE_TEXT);
      FrameSetTitle(m_frameId, TextEncodeParams(GM_DECK_TEXT_TITLE_AGENT, TEXT_PARAM_CODED1,
                                                base.c_str(), TEXT_PARAM_CODED1 + 1, who.c_str()));
    } else {
      FrameSetTitle(m_frameId, TextEncode(title));
    }
    // The outpost skill bar is dimmed while a bar is edited here.
    UiMsgAgent edited{agent};
    FrameBroadcastMessage(UI_MSG_DECK_BUILDER_AGENT, &edited, nullptr);
  }

  void RebuildProfessions() {
    const u32 list = Child(GM_DECK_CHILD_PROFESSION);
    if (!list)
      return;
    FrameSendMessage(list, CTL_DROPLIST_MSG_CLEAR, nullptr, nullptr);
    std::vector<u32> entries;
    u32 selected = 0;
    GmDeckProfessionEntries(m_agent, &entries, &selected);
    const u32 primary = m_agent ? CharCliAgentGetPrimaryProfession(m_agent) : 0;
    const CharActiveHero* hero = m_agent ? CharCliHeroFindByAgent(m_agent) : nullptr;
    const std::u16string primaryName = TextEncode(
        primary && primary < CHAR_PROFESSIONS ? ConstCharGetProfessionName(primary)
                                              : PROFESSION_NONE_TEXT);
    for (u32 q : entries) {
      std::u16string text = primaryName;
      if (q) {
        const std::u16string name = TextEncode(ConstCharGetProfessionName(q));
        text = TextEncodeParams(GM_DECK_TEXT_PROFESSIONS, TEXT_PARAM_CODED1, primaryName.c_str(),
                                TEXT_PARAM_CODED1 + 1, name.c_str());
      }
      if (hero)
        text = TextAppendCoded(text.c_str(),
                               TextEncode(hero->mode ? HERO_MODE_TEXT_ON : HERO_MODE_TEXT_OFF));
      CtlDropListEntry entry{text.c_str(), q};
      FrameSendMessage(list, CTL_DROPLIST_MSG_ADD, &entry, nullptr);
    }
    if (!entries.empty())
      FrameSendMessage(list, CTL_DROPLIST_MSG_SELECT, FrameMsgValue(selected), nullptr);
    FrameEnable(list, InOutpost() && entries.size() > 1);
  }

  // The roster and the line under it at the top (frame coordinates grow
  // upwards), then the profession row, the attributes and the skills pane.
  void Arrange(float width, float height) {
    float top = height;
    bool head = false;
    if (const u32 roster = Child(GM_DECK_CHILD_ROSTER); roster && FrameIsShown(roster)) {
      float size[2] = {0, 0};
      const float avail[2] = {width, height};
      FrameMeasure(size, roster, avail);
      const float rosterHeight = std::min(size[1], height);
      const float pos[2] = {(width - size[0]) / 2, height - rosterHeight};
      const float dims[2] = {std::min(size[0], width), rosterHeight};
      FrameSetRect(roster, pos, dims);
      top = height - rosterHeight;
      head = true;
    }
    if (const u32 line = Child(GM_DECK_CHILD_SEPARATOR); line && FrameIsShown(line)) {
      float size[2] = {0, 0};
      FrameMeasureDefault(size, line);
      const float h = std::min(size[1], std::max(0.0f, top));
      const float pos[2] = {0, top - h}, dims[2] = {width, h};
      FrameSetRect(line, pos, dims);
      top -= h;
      head = true;
    }
    if (head)
      top = std::max(0.0f, top - 3);
    const u32 label = Child(GM_DECK_CHILD_LABEL);
    const u32 list = Child(GM_DECK_CHILD_PROFESSION);
    if (label && list && FrameIsShown(list)) {
      // The row: the storage menu, 10 units on the label, 5 on the list.
      float labelSize[2] = {0, 0}, listSize[2] = {0, 0}, menuSize[2] = {0, 0};
      const float avail[2] = {width, height};
      FrameMeasure(labelSize, label, avail);
      FrameMeasure(listSize, list, avail);
      const u32 menu = Child(GM_DECK_CHILD_TEMPLATES);
      if (menu && FrameIsShown(menu))
        FrameMeasure(menuSize, menu, avail);
      const float row = std::max({labelSize[1], listSize[1], menuSize[1]});
      float x = 1;
      if (menuSize[0] > 0) {
        const float menuPos[2] = {x, top - row + (row - menuSize[1]) / 2};
        FrameSetRect(menu, menuPos, menuSize);
        x += menuSize[0] + 10;
      }
      const float labelPos[2] = {x, top - row + (row - labelSize[1]) / 2};
      FrameSetRect(label, labelPos, labelSize);
      const float listX = x + labelSize[0] + 5;
      const float listPos[2] = {listX, top - row + (row - listSize[1]) / 2};
      const float listDims[2] = {std::max(0.000001f, width - listX), listSize[1]};
      FrameSetRect(list, listPos, listDims);
      top -= row + 6;
    }
    if (const u32 attribs = Child(GM_DECK_CHILD_ATTRIBS); attribs && FrameIsShown(attribs)) {
      float size[2] = {0, 0};
      const float avail[2] = {width, std::max(0.0f, top)};
      FrameMeasure(size, attribs, avail);
      const float h = std::min(size[1], std::max(0.0f, top));
      const float pos[2] = {0, top - h}, dims[2] = {width, h};
      FrameSetRect(attribs, pos, dims);
      top -= h + 6;
    }
    if (const u32 skills = Child(GM_DECK_CHILD_SKILLS)) {
      const float pos[2] = {0, 0};
      const float dims[2] = {width, std::max(0.0f, top)};
      FrameSetRect(skills, pos, dims);
    }
  }

  u32 m_agent = 0;
};

}  // namespace gmdeckbuilder_impl

u32 GmDeckSealedSize(u32 preference) {
  return std::min(preference, GM_DECK_SEALED_CAPACITY);
}

GmDeckSealed GmDeckSealedFromPrefs() {
  GmDeckSealed sealed{};
  if (!ConstSealedDeckIsSealedMission(MissionCliGetMissionId()))
    return sealed;
  sealed.seed = PrefGetValue(GM_DECK_PREF_SEALED_SEED);
  sealed.size = GmDeckSealedSize(PrefGetValue(GM_DECK_PREF_SEALED_SIZE));
  for (u32 i = 0; i < 5; ++i)
    sealed.flags[i] = PrefGetFlag(GM_DECK_PREF_SEALED_FLAG0 + i);
  return sealed;
}

bool GmDeckIsPvpMap() {
  return (MissionCliGetMapFlags() & GM_DECK_MAP_FLAG_PVP) ||
         MissionCliGetMapType() == GM_DECK_MAP_TYPE_PVP;
}

u32 GmDeckPoolSkill(u32 skill, bool pvp) {
  if (!pvp)
    return skill;
  const ConstSkillData* data = ConstSkillGetData(skill);
  if (data && data->pvpVariant && data->pvpVariant < SKILLS &&
      !(data->flags & GM_DECK_SKILLFLAG_NO_VARIANT))
    return data->pvpVariant;
  return skill;
}

void GmDeckBuildPool(u32 agent, const GmDeckSealed& sealed, std::vector<u32>* out) {
  out->clear();
  if (!agent)
    return;
  const bool pvp = GmDeckIsPvpMap();
  if (MissionCliIsMapChapter5()) {
    for (u32 key = SKILL_BAR_SLOTS; key-- > 0;) {
      u32 skill = 0, copy = 0;
      CharCliSkillBarGetSlot(agent, key, &skill, &copy);
      if (skill)
        out->push_back(skill);
    }
    return;
  }
  const u32 primary = CharCliAgentGetPrimaryProfession(agent);
  const u32 secondary = CharCliAgentGetSecondaryProfession(agent);
  if (agent == CharCliAgentGetControlled()) {
    if (sealed.seed) {
      static u32 deck[GM_DECK_SEALED_CAPACITY];
      const u32 size = GmDeckSealedSize(sealed.size);
      const u32 count = std::min(
          ConstSealedDeckGenerate(deck, sealed.seed, size, sealed.flags,
                                  gmdeckbuilder_impl::SEALED_EVERY_PROFESSION, 0),
          size);
      const bool keepAll = sealed.allProfessions && count <= GM_DECK_SEALED_ALL_PROFESSIONS;
      for (u32 i = 0; i < count; ++i) {
        const u32 skill = deck[i];
        const ConstSkillData* data = skill ? ConstSkillGetData(skill) : nullptr;
        if (!data)
          continue;
        if (!keepAll && data->profession && data->profession != primary &&
            !(data->profession == secondary && !(data->flags & GM_DECK_SKILLFLAG_ELITE)))
          continue;
        out->push_back(GmDeckPoolSkill(skill, pvp));
      }
      return;
    }
    u32 iterator = 0, skill = 0, copies = 0;
    while (CharCliSkillEnumOwned(&iterator, &skill, &copies))
      for (u32 c = 0; c < copies; ++c)
        out->push_back(GmDeckPoolSkill(skill, pvp));
    return;
  }
  if (!CharCliHeroFindByAgent(agent)) {
    LogPrintfAnsi(2, "DeckBuilder: agent %u is neither the character nor a hero", agent);
    return;
  }
  const std::vector<u32>* unlocked = nullptr;
  AccountCliGetUnlockedSkills(&unlocked);
  if (!unlocked)
    return;
  for (u32 w = 0; w < unlocked->size(); ++w)
    for (u32 b = 0; b < 32; ++b) {
      if (!((*unlocked)[w] & (1u << b)))
        continue;
      const u32 skill = w * 32 + b;
      const ConstSkillData* data = skill < SKILLS ? ConstSkillGetData(skill) : nullptr;
      if (!data)
        continue;
      if ((data->profession == 0 || data->profession == primary ||
           data->profession == secondary) &&
          data->title == GM_DECK_HERO_SKILL_TITLE &&
          !(data->flags & GM_DECK_SKILLFLAG_NOT_FOR_HEROES))
        out->push_back(GmDeckPoolSkill(skill, pvp));
    }
}

void GmDeckProfessionEntries(u32 agent, std::vector<u32>* out, u32* selected) {
  namespace d = gmdeckbuilder_impl;
  out->clear();
  *selected = 0;
  if (!agent)
    return;
  const u32 primary = CharCliAgentGetPrimaryProfession(agent);
  const u32 secondary = CharCliAgentGetSecondaryProfession(agent);
  if (primary && primary == secondary)
    LogPrintfAnsi(2, "DeckBuilder: agent %u has profession %u twice", agent, primary);
  const u32 allowed =
      CharCliHeroFindByAgent(agent) ? d::ALL_PROFESSIONS : CharCliAgentGetProfessionBits(agent);
  for (u32 q = 0; q < CHAR_PROFESSIONS; ++q)
    if (q == secondary || (q != 0 && q != primary && (allowed & (1u << q))))
      out->push_back(q);
  for (u32 i = u32(out->size()); i-- > 0;)
    if ((*out)[i] == secondary) {
      *selected = i;
      break;
    }
}

u32 GmDeckSlotViewProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  return CtlInstanceProc<gmdeckbuilder_impl::CSlotView>(hdr, msg, param);
}

u32 GmDeckSkillsProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  return CtlInstanceProc<gmdeckbuilder_impl::CSkills>(hdr, msg, param);
}

u32 GmDeckAttribPanelProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  return CtlInstanceProc<gmdeckbuilder_impl::CAttribPanel>(hdr, msg, param);
}

// A button of a fixed size without borders: the pool's toggle, drawn as
// its cell of the toggle art (on or off, under the mouse or not) over its
// rectangle moved up into the bar above it.
u32 GmDeckToggleBtnProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  using namespace gmdeckbuilder_impl;
  switch (hdr->msgId) {
    case FRAME_MSG_GET_CLASS_INFO:
      *static_cast<FrameClassInfo*>(msg)->baseProc = &UiCtlBtnProc;
      return 0;
    case FRAME_MSG_CLASS_INIT: {
      ASSERTMSG(!s_toggleImages, "!s_imageList");
      if (!s_toggleImages) {
        char16_t art[3];
        FileIdToName(ART_TOGGLE, art);
        s_toggleImages = FrameImageListCreate(GR_FORMAT_ARGB_8888, 0, 0, Coord2u{64, 16},
                                              Coord2u{64, 64}, art, 4);
      }
      return 0;
    }
    case FRAME_MSG_CLASS_SHUTDOWN:
      HandleCloseSafe(s_toggleImages);
      s_toggleImages = nullptr;
      return 0;
    case FRAME_MSG_MEASURE:
      if (auto* m = static_cast<FrameMeasureMsg*>(msg); m && m->outDims) {
        m->outDims[0] = TOGGLE_SIZE[0];
        m->outDims[1] = TOGGLE_SIZE[1];
        return 0;
      }
      break;
    case FRAME_MSG_GET_BORDERS:
      if (auto* borders = static_cast<float*>(param))
        borders[0] = borders[1] = borders[2] = borders[3] = 0;
      return 0;
    case FRAME_MSG_PAINT_DONE: {
      const auto* done = static_cast<const FramePaintDoneMsg*>(msg);
      if (!s_toggleImages || !done)
        break;
      if (done->invalidLayers & TOGGLE_LAYER_MASK) {
        const u32 cell = 3 - (FrameIsMouseOver(hdr->frameId) ? 0 : 1) -
                         (CtlGetMsg72(hdr->frameId) ? 0 : 2);
        // y grows upward.
        const float rect[4] = {done->frameRect[0], done->frameRect[1] + TOGGLE_RAISE,
                               done->frameRect[2], done->frameRect[3] + TOGGLE_RAISE};
        FrameAddImageListContent(hdr->frameId, rect, s_toggleImages, cell, TOGGLE_LAYER,
                                 nullptr);
      }
      return 0;
    }
  }
  return FrameCallBaseProc(hdr, msg, param);
}

u32 GmDeckBuilderProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  // Closing: no bar is edited any more (the children are gone already).
  if (hdr->msgId == FRAME_MSG_DESTROY) {
    UiMsgAgent none{0};
    FrameBroadcastMessage(UI_MSG_DECK_BUILDER_AGENT, &none, nullptr);
  }
  return CtlInstanceProc<gmdeckbuilder_impl::CDeckBuilder>(hdr, msg, param);
}
