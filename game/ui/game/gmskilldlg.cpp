// The skill capture, skill placing and skill tome windows.
#include "game/ui/game/gmskilldlg.h"

#include <algorithm>
#include <initializer_list>
#include <string>
#include <vector>

#include "base/rtl/log.h"
#include "engine/controls/ctl.h"
#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctlinstance.h"
#include "engine/controls/ctltextml.h"
#include "engine/frame/frametext.h"
#include "engine/gr/grmodel.h"
#include "engine/gr/grtrans.h"
#include "engine/text/text.h"
#include "game/account/cli/accountcli.h"
#include "game/char/charcli.h"
#include "game/const/const.h"
#include "game/const/schema/consttables.h"
#include "game/item/cli/itemcli.h"
#include "game/ui/controls/uictlskin.h"
#include "game/ui/game/controls/gmctlskcard.h"
#include "game/ui/game/controls/gmctlskimage.h"
#include "game/ui/game/controls/gmctlsklist.h"
#include "game/ui/game/gmskbar.h"
#include "game/ui/game/gmtipskill.h"
#include "game/uimsg/uimsg.h"

// Named after the file: the library's files compile in batches.
namespace gmskilldlg_impl {

constexpr u32 BUTTON_STYLES = 0x220000;
constexpr u32 BOSSES_STYLES = 0x80000;
constexpr u32 TEXT_CAPTURE = 863;
constexpr u32 TEXT_CANCEL = 864;
constexpr u32 TEXT_HEADER = 861;
constexpr u32 TEXT_PROFESSIONS = 868;
constexpr u32 TEXT_PROFESSION = 869;
constexpr u32 TEXT_NAME = 8;
constexpr float CAPTURE_BUTTON_MIN = 120;
constexpr float BOSS_INDENT = 20;
// The capture window's line above the bosses and the placing window's title.
constexpr u32 HEADER_TEXT_STYLE = 8;

constexpr u32 PLACE_EQUIP_STYLES = 0x24000;
constexpr u32 PLACE_CANCEL_STYLES = 0x20000;
// How much a hot key's icon grows on every side under the pointer, as a
// share of its size.
constexpr float HOVER_GROWTH = 0.1f;
constexpr u32 TEXT_PLACE_TITLE = 870;

struct PlaceTexts {
  u32 learned, noRoom, later, equip, cancel;
  const char16_t* form;
};
constexpr PlaceTexts PLACE_LEARNED = {871, 872, 873, 874, 875, u"GmSkillPlace"};
constexpr PlaceTexts PLACE_NOT_OWNED = {56176, 56177, 0, 56175, 24, u"GmSkillPlace-NotOwned"};

float Measured(u32 frame, float availW, float availH, u32 axis) {
  if (!frame)
    return 0;
  float out[2] = {0, 0};
  const float avail[2] = {availW, availH};
  FrameMeasure(out, frame, avail);
  return out[axis];
}

// What the three skill windows share: their children by id, the
// notifications those children send, a skill list's selection and a row of
// buttons at the bottom right.
class CSkillWindow : public CtlInstance {
 protected:
  u32 Child(u32 id) const { return FrameGetChild(m_frameId, id); }

  // A notification from one of the window's own children.
  virtual void OnNotify(const FrameNotifyRecord& n) = 0;

  // What a window's OnMessage leaves: a notification from one of its own
  // children goes to OnNotify, the rest to the base proc.
  u32 OnWindowMessage(const FrameMsgHeader* hdr, void* msg, void* param) {
    if (hdr->msgId == FRAME_MSG_NOTIFY)
      if (const FrameNotifyRecord* n = FromOwnChild(msg)) {
        OnNotify(*n);
        return 0;
      }
    return FrameCallBaseProc(hdr, msg, param);
  }

  // A FRAME_MSG_NOTIFY record when one of the window's own children sent
  // it (not the window itself nor a grandchild), else nullptr.
  const FrameNotifyRecord* FromOwnChild(const void* msg) const {
    const auto* n = static_cast<const FrameNotifyRecord*>(msg);
    return n && n->frameId != m_frameId && FrameGetParent(n->frameId) == m_frameId ? n : nullptr;
  }

  // The chosen entry of the skill list `listId`; {0, 0} when none.
  GmSkListEntry Selection(u32 listId) const {
    GmSkListEntry selected{0, 0};
    if (const u32 list = Child(listId))
      FrameSendMessage(list, GM_SKLIST_MSG_SELECTION, nullptr, &selected);
    return selected;
  }

  // The skill chosen in the skill list `listId` while its entry has none of
  // the flags `held`: what the window's action offers; 0 otherwise.
  u32 OfferedSkill(u32 listId, u32 held) const {
    const GmSkListEntry selected = Selection(listId);
    return (selected.flags & held) ? 0 : selected.skillId;
  }

  // The buttons side by side along the bottom, the first at the right,
  // each as wide as it measures but at least `minWidth`; answers the
  // height of the row.
  float PlaceButtons(std::initializer_list<u32> ids, float minWidth, float width,
                     float height) const {
    float right = width, tallest = 0;
    for (u32 id : ids)
      if (const u32 b = Child(id)) {
        const float w = std::max(minWidth, Measured(b, width, height, 0));
        const float h = Measured(b, width, height, 1);
        const float pos[2] = {right - w, 0}, dims[2] = {w, h};
        FrameSetRect(b, pos, dims);
        right -= w;
        tallest = std::max(tallest, h);
      }
    return tallest;
  }
};

// ---- skill capture ----

class CSkillCapture : public CSkillWindow {
 public:
  static void BaseInfo(FrameClassInfo*) {}

  void OnCreate(void* param) {
    const auto* offer = static_cast<const GmSkillCaptureOffer*>(param);
    const u32 f = m_frameId;
    for (const auto& [id, text] : {std::pair{GM_SKILL_CAPTURE_CHILD_CAPTURE, TEXT_CAPTURE},
                                   std::pair{GM_SKILL_CAPTURE_CHILD_CANCEL, TEXT_CANCEL}})
      FrameCreate(f, BUTTON_STYLES, id, &UiCtlBtnProc, const_cast<char16_t*>(TextEncode(text)),
                  nullptr);
    std::u16string bosses;
    const u32 self = CharCliAgentGetControlled();
    u32 owned = 0, skillCount = 0;
    if (offer) {
      for (u32 b = 0; offer->bosses && b < offer->bossCount; ++b) {
        const char16_t* name = CharCliAgentGetName(offer->bosses[b]);
        if (!name || !*name)
          continue;
        if (!bosses.empty())
          bosses = TextAppendCoded(bosses.c_str(), TextEncodeParams(TEXT_NAME, TEXT_PARAM_STR1,
                                                                   u"\n"));
        bosses = bosses.empty() ? std::u16string(name) : TextAppendCoded(bosses.c_str(), name);
      }
    }
    FrameCreate(f, BOSSES_STYLES, GM_SKILL_CAPTURE_CHILD_BOSSES, &CtlTextMlProc,
                const_cast<char16_t*>(bosses.empty() ? TextEncode(1) : bosses.c_str()), nullptr);
    if (const u32 list = FrameCreate(f, 0, GM_SKILL_CAPTURE_CHILD_LIST, &GmCtlSkListProc, nullptr,
                                     nullptr)) {
      FrameSendMessage(list, GM_SKLIST_MSG_SET_FILTER, FrameMsgValue(0), nullptr);
      FrameSendMessage(list, GM_SKLIST_MSG_SET_AGENT, FrameMsgValue(self), nullptr);
      FrameSendMessage(list, GM_SKLIST_MSG_SET_PREF_TYPE, FrameMsgValue(0), nullptr);
      FrameSendMessage(list, GM_SKLIST_MSG_SET_CAPTION, const_cast<char16_t*>(Header(self)),
                       nullptr);
      for (u32 i = 0; offer && offer->skills && i < offer->skillCount; ++i) {
        const u32 skill = offer->skills[i];
        if (!skill || skill >= SKILLS) {
          LogPrintfAnsi(2, "Skill capture: skill %u of the offer is none, left out", skill);
          continue;
        }
        const bool has = CharCliSkillGetOwnedCopies(skill) > 0;
        owned += has ? 1 : 0;
        ++skillCount;
        GmSkListEntry entry{skill, has ? GM_SKILL_DLG_OWNED : 0};
        FrameSendMessage(list, GM_SKLIST_MSG_ADD, &entry, nullptr);
      }
    }
    if (const u32 header = FrameCreate(f, 0, GM_SKILL_CAPTURE_CHILD_TEXT, &CtlTextMlProc,
                                       const_cast<char16_t*>(TextEncode(TEXT_HEADER)), nullptr))
      FrameSetTextStyle(header, HEADER_TEXT_STYLE);
    FrameCreate(f, 0, GM_SKILL_CAPTURE_CHILD_INFO, &CtlTextMlProc,
                const_cast<char16_t*>(TextEncode(GmSkillCaptureInfoText(skillCount, owned))),
                nullptr);
    UpdateCaptureButton();
    FrameRegisterMessage(f, UI_MSG_SKILL_OWNED_ADDED);
    FrameRegisterMessage(f, UI_MSG_SKILL_CAPTURE_CLOSED);
  }

  u32 OnMessage(const FrameMsgHeader* hdr, void* msg, void* param) {
    switch (hdr->msgId) {
      case FRAME_MSG_CLOSE_QUERY:
        CharCliSkillCaptureCancel();
        return 0;
      case UI_MSG_SKILL_OWNED_ADDED:
        if (const auto* s = static_cast<const UiMsgSkillCopies*>(msg)) {
          const u32 list = Child(GM_SKILL_CAPTURE_CHILD_LIST);
          u32 copies = 0;
          if (list)
            FrameSendMessage(list, GM_SKLIST_MSG_COPY_COUNT, FrameMsgValue(s->skill), &copies);
          if (copies) {
            FrameSendMessage(list, GM_SKLIST_MSG_REMOVE, FrameMsgValue(s->skill), nullptr);
            GmSkListEntry entry{s->skill, GM_SKILL_DLG_OWNED};
            FrameSendMessage(list, GM_SKLIST_MSG_ADD, &entry, nullptr);
          }
          UpdateCaptureButton();
        }
        return 0;
      case UI_MSG_SKILL_CAPTURE_CLOSED:
        FrameDestroy(m_frameId);
        return 0;
      case FRAME_MSG_LAYOUT:
        return CtlLayoutThen(hdr, msg, param, [&](float w, float h) { Arrange(w, h); });
    }
    return OnWindowMessage(hdr, msg, param);
  }

 private:
  static const char16_t* Header(u32 self) {
    const u32 primary = CharCliAgentGetPrimaryProfession(self);
    const u32 secondary = CharCliAgentGetSecondaryProfession(self);
    const std::u16string first =
        TextEncode(primary < CHAR_PROFESSIONS ? ConstCharGetProfessionName(primary) : 3);
    if (!secondary || secondary >= CHAR_PROFESSIONS)
      return TextEncodeParams(TEXT_PROFESSION, TEXT_PARAM_CODED1, first.c_str());
    const std::u16string second = TextEncode(ConstCharGetProfessionName(secondary));
    return TextEncodeParams(TEXT_PROFESSIONS, TEXT_PARAM_CODED1, first.c_str(),
                            TEXT_PARAM_CODED1 + 1, second.c_str());
  }

  // Capture is offered for a chosen skill not owned yet.
  void UpdateCaptureButton() {
    const bool offered = OfferedSkill(GM_SKILL_CAPTURE_CHILD_LIST, 1) != 0;
    if (const u32 button = Child(GM_SKILL_CAPTURE_CHILD_CAPTURE))
      FrameEnable(button, offered);
  }

  void OnNotify(const FrameNotifyRecord& n) override {
    if (n.childId == GM_SKILL_CAPTURE_CHILD_LIST && n.notifyId == GM_SKLIST_NOTIFY_SELECTED) {
      UpdateCaptureButton();
    } else if (n.notifyId == CTLBTN_NOTIFY_CLICK && n.childId == GM_SKILL_CAPTURE_CHILD_CAPTURE) {
      const u32 skill = OfferedSkill(GM_SKILL_CAPTURE_CHILD_LIST, 1);
      if (!skill)
        return;
      CharCliSkillCaptureSelect(skill);
      FrameDestroy(m_frameId);
    } else if (n.notifyId == CTLBTN_NOTIFY_CLICK && n.childId == GM_SKILL_CAPTURE_CHILD_CANCEL) {
      CharCliSkillCaptureCancel();
      FrameDestroy(m_frameId);
    }
  }

  void Arrange(float width, float height) {
    if (width <= 0 || height <= 0)
      return;
    const float l = FrameGetLineHeight(m_frameId);
    const float bottom =
        PlaceButtons({GM_SKILL_CAPTURE_CHILD_CANCEL, GM_SKILL_CAPTURE_CHILD_CAPTURE},
                     CAPTURE_BUTTON_MIN, width, height);
    float top = height;
    for (u32 id : {GM_SKILL_CAPTURE_CHILD_INFO, GM_SKILL_CAPTURE_CHILD_TEXT,
                   GM_SKILL_CAPTURE_CHILD_BOSSES}) {
      const u32 c = Child(id);
      if (!c)
        continue;
      const float indent = id == GM_SKILL_CAPTURE_CHILD_BOSSES ? BOSS_INDENT : 0;
      const float h = Measured(c, width - indent, height, 1);
      const float pos[2] = {indent, top - h}, dims[2] = {width - indent, h};
      FrameSetRect(c, pos, dims);
      top -= h + (id == GM_SKILL_CAPTURE_CHILD_TEXT ? 0 : l);
    }
    if (const u32 list = Child(GM_SKILL_CAPTURE_CHILD_LIST)) {
      const float pos[2] = {0, bottom}, dims[2] = {width, std::max(0.0f, top - bottom)};
      FrameSetRect(list, pos, dims);
    }
  }
};

// ---- skill placing ----

class CSkillPlace : public CSkillWindow {
 public:
  static void BaseInfo(FrameClassInfo*) {}

  // Destroyed without an answer (the game view closing it): none.
  ~CSkillPlace() override {
    if (!m_answered)
      CharCliSkillPlaceSelect(CHAR_SKILL_PLACE_NONE);
  }

  void OnCreate(void* param) {
    const auto* offer = static_cast<const GmSkillPlaceOffer*>(param);
    const u32 f = m_frameId;
    FrameAddClass(f, &CtlDefDlgProc, 0);
    m_skill = offer && offer->skill < SKILLS ? offer->skill : 0;
    const PlaceTexts& t = offer && offer->learned ? PLACE_LEARNED : PLACE_NOT_OWNED;
    auto text = [&](u32 id, u32 textId, const char16_t* name) {
      if (textId)
        FrameCreate(f, 0, id, &CtlTextMlProc, const_cast<char16_t*>(TextEncode(textId)), name);
    };
    text(GM_SKILL_PLACE_CHILD_TITLE, TEXT_PLACE_TITLE, u"TxtTitle");
    if (const u32 title = Child(GM_SKILL_PLACE_CHILD_TITLE))
      FrameSetTextStyle(title, HEADER_TEXT_STYLE);
    text(GM_SKILL_PLACE_CHILD_LEARNED, t.learned, u"TxtLearned");
    if (const u32 card =
            FrameCreate(f, 0, GM_SKILL_PLACE_CHILD_CARD, &GmCtlSkCardProc, nullptr, u"SkillInfo")) {
      FrameSendMessage(card, GM_CTL_SK_CARD_MSG_SET_AGENT,
                       FrameMsgValue(CharCliAgentGetControlled()), nullptr);
      FrameSendMessage(card, GM_CTL_SK_CARD_MSG_SET_SKILL, FrameMsgValue(m_skill), nullptr);
      FrameAddClass(card, &UiCtlPanelProc, UI_PANEL_FLAG_ART_2);  // the card's frame
    }
    text(GM_SKILL_PLACE_CHILD_NO_ROOM, t.noRoom, u"TxtNoRoom");
    text(GM_SKILL_PLACE_CHILD_LATER, t.later, u"TxtLater");
    if (const u32 equip = FrameCreate(f, PLACE_EQUIP_STYLES, GM_SKILL_PLACE_CHILD_EQUIP,
                                      &UiCtlBtnProc, const_cast<char16_t*>(TextEncode(t.equip)),
                                      u"BtnEquip"))
      FrameEnable(equip, false);
    FrameCreate(f, PLACE_CANCEL_STYLES, GM_SKILL_PLACE_CHILD_CANCEL, &UiCtlBtnProc,
                const_cast<char16_t*>(TextEncode(t.cancel)), u"BtnCancel");
    if (const u32 border = FrameCreate(f, 0, GM_SKILL_PLACE_CHILD_ICON_BORDER, &UiCtlPanelProc,
                                       nullptr, u"IconBorder"))
      FrameSetMouseFlags(border, 0, 0xFFFFFFFF);
    if (const u32 image =
            FrameCreate(f, 0, GM_SKILL_PLACE_CHILD_NEW, &GmCtlSkImageProc, nullptr, nullptr)) {
      FrameSendMessage(image, GM_CTL_SKILL_IMAGE_MSG_SET_SKILL, FrameMsgValue(m_skill), nullptr);
      FrameShow(image, false);
    }
    for (u32 k = 0; k < SKILL_BAR_SLOTS; ++k) {
      char16_t name[16];
      const char16_t prefix[] = u"SkillIcon";
      std::copy(std::begin(prefix), std::end(prefix), name);
      name[9] = char16_t(u'1' + k);
      name[10] = 0;
      FrameCreate(f, 0, GM_SKILL_PLACE_CHILD_SLOT0 + k, &GmSkillPlaceSlotProc, nullptr, name);
    }
    RefreshSlots();
    FrameSetForm(f, t.form);
    FrameRegisterMessage(f, UI_MSG_SKILLBAR_CHANGED);
  }

  u32 OnMessage(const FrameMsgHeader* hdr, void* msg, void* param) {
    switch (hdr->msgId) {
      case FRAME_MSG_CLOSE_QUERY:
        // Closed without Equip: the skill goes on no hot key.
        if (!m_answered) {
          m_answered = true;
          CharCliSkillPlaceSelect(CHAR_SKILL_PLACE_NONE);
        }
        return 0;
      case UI_MSG_SKILLBAR_CHANGED:
        if (const auto* a = static_cast<const UiMsgAgent*>(msg);
            a && a->agent == CharCliAgentGetControlled())
          RefreshSlots();
        return 0;
    }
    return OnWindowMessage(hdr, msg, param);
  }

 private:
  void RefreshSlots() {
    const u32 self = CharCliAgentGetControlled();
    for (u32 k = 0; k < SKILL_BAR_SLOTS; ++k) {
      u32 skill = 0, copy = 0;
      CharCliSkillBarGetSlot(self, k, &skill, &copy);
      if (const u32 icon = Child(GM_SKILL_PLACE_CHILD_SLOT0 + k))
        FrameSendMessage(icon, GM_CTL_SKILL_IMAGE_MSG_SET_SKILL, FrameMsgValue(skill), nullptr);
    }
  }

  void OnNotify(const FrameNotifyRecord& n) override {
    if (n.notifyId == GM_SKILL_PLACE_NOTIFY_PICKED && n.childId >= GM_SKILL_PLACE_CHILD_SLOT0 &&
        n.childId < GM_SKILL_PLACE_CHILD_SLOT0 + SKILL_BAR_SLOTS) {
      Pick(n.childId - GM_SKILL_PLACE_CHILD_SLOT0);
    } else if (n.notifyId == CTLBTN_NOTIFY_CLICK && n.childId == GM_SKILL_PLACE_CHILD_EQUIP) {
      if (m_key >= SKILL_BAR_SLOTS)
        return;
      m_answered = true;
      CharCliSkillPlaceSelect(m_key);
      FrameDestroy(m_frameId);
    } else if (n.notifyId == CTLBTN_NOTIFY_CLICK && n.childId == GM_SKILL_PLACE_CHILD_CANCEL) {
      FrameClose(m_frameId);
    }
  }

  // The picked hot key is marked and shows the new skill above it.
  void Pick(u32 key) {
    if (key == m_key)
      return;
    const u32 icon = Child(GM_SKILL_PLACE_CHILD_SLOT0 + key);
    if (!icon)
      return;
    FrameSendMessage(icon, GM_CTL_SKILL_IMAGE_MSG_SHOW_OVERLAY_B, FrameMsgValue(1), nullptr);
    if (const u32 image = Child(GM_SKILL_PLACE_CHILD_NEW)) {
      float pos[2] = {0, 0}, size[2] = {0, 0}, parent[2] = {0, 0};
      u32 anchors = 0;
      FrameGetGeometry(icon, pos, size, parent, &anchors);
      pos[1] += size[1] + 2;
      FrameSetRect(image, pos, size);
      FrameShow(image, true);
    }
    if (m_key < SKILL_BAR_SLOTS)
      if (const u32 old = Child(GM_SKILL_PLACE_CHILD_SLOT0 + m_key))
        FrameSendMessage(old, GM_CTL_SKILL_IMAGE_MSG_SHOW_OVERLAY_B, FrameMsgValue(0), nullptr);
    if (const u32 equip = Child(GM_SKILL_PLACE_CHILD_EQUIP))
      FrameEnable(equip, true);
    m_key = key;
  }

  u32 m_skill = 0;
  u32 m_key = CHAR_SKILL_PLACE_NONE;
  bool m_answered = false;
};


// ---- skill tome ----

constexpr u32 TOME_BUTTON_STYLES = 0x20100;
constexpr u32 TOME_TEXT_STYLES = 0x100;
constexpr u32 TEXT_LEARN = 58763;
constexpr u32 TEXT_TOME_CANCEL = 24;
constexpr u32 TEXT_TOME_INFO = 58764;
constexpr float TOME_BUTTON_MIN = 100;
// The list's messages at creation: the filter and the preference type.
constexpr u32 TOME_LIST_FILTER = u32(-3);
constexpr u32 TOME_LIST_PREF_TYPE = 2;

class CSkillTome : public CSkillWindow {
 public:
  static void BaseInfo(FrameClassInfo*) {}

  void OnCreate(void* param) {
    const auto* offer = static_cast<const GmSkillTomeOffer*>(param);
    const u32 f = m_frameId;
    if (!offer || !offer->item || offer->profession >= CHAR_PROFESSIONS) {
      // The game view checks the server's row first: an empty window.
      LogPrintfAnsi(2, "Skill tome: offer without a tome or of profession %u, left empty",
                    offer ? offer->profession : 0);
      return;
    }
    m_item = offer->item;
    m_profession = offer->profession;
    m_elite = offer->elite != 0;
    FrameCreate(f, TOME_BUTTON_STYLES, GM_SKILL_TOME_CHILD_LEARN, &UiCtlBtnProc,
                const_cast<char16_t*>(TextEncode(TEXT_LEARN)), nullptr);
    FrameCreate(f, TOME_BUTTON_STYLES, GM_SKILL_TOME_CHILD_CANCEL, &UiCtlBtnProc,
                const_cast<char16_t*>(TextEncode(TEXT_TOME_CANCEL)), nullptr);
    if (const u32 list =
            FrameCreate(f, 0, GM_SKILL_TOME_CHILD_LIST, &GmCtlSkListProc, nullptr, nullptr)) {
      FrameSendMessage(list, GM_SKLIST_MSG_SET_FILTER, FrameMsgValue(TOME_LIST_FILTER), nullptr);
      FrameSendMessage(list, GM_SKLIST_MSG_SET_AGENT, FrameMsgValue(CharCliAgentGetControlled()),
                       nullptr);
      FrameSendMessage(list, GM_SKLIST_MSG_SET_PREF_TYPE, FrameMsgValue(TOME_LIST_PREF_TYPE),
                       nullptr);
      const std::u16string name = TextEncode(ConstCharGetProfessionName(m_profession));
      FrameSendMessage(list, GM_SKLIST_MSG_SET_CAPTION,
                       const_cast<char16_t*>(TextEncodeParams(
                           m_elite ? GM_SKILL_TOME_TEXT_ELITE : GM_SKILL_TOME_TEXT_PLAIN,
                           TEXT_PARAM_CODED1, name.c_str())),
                       nullptr);
    }
    FrameCreate(f, TOME_TEXT_STYLES, GM_SKILL_TOME_CHILD_TEXT, &CtlTextMlProc,
                const_cast<char16_t*>(TextEncode(TEXT_TOME_INFO)), nullptr);
    RefillSkills();
    UpdateLearnButton();
    for (u32 id : {UI_MSG_AGENT_PROFESSIONS, UI_MSG_ITEM_TAKEN, UI_MSG_SKILL_OWNED_ADDED,
                   UI_MSG_SKILLS_OWNED_RESET, UI_MSG_SKILL_OWNED_REMOVED, UI_MSG_SKILL_UNLOCKED,
                   UI_MSG_SKILLS_CHANGED})
      FrameRegisterMessage(f, id);
  }

  u32 OnMessage(const FrameMsgHeader* hdr, void* msg, void* param) {
    switch (hdr->msgId) {
      case UI_MSG_AGENT_PROFESSIONS:
        if (const auto* p = static_cast<const UiMsgAgentProfessions*>(msg);
            p && p->agent == CharCliAgentGetControlled() && p->primary != m_profession &&
            p->secondary != m_profession)
          FrameDestroy(m_frameId);
        return 0;
      case UI_MSG_ITEM_TAKEN:
        if (msg && static_cast<const u32*>(msg)[1] == m_item)
          FrameDestroy(m_frameId);
        return 0;
      case UI_MSG_SKILL_OWNED_ADDED:
      case UI_MSG_SKILLS_OWNED_RESET:
      case UI_MSG_SKILL_OWNED_REMOVED:
      case UI_MSG_SKILL_UNLOCKED:
      case UI_MSG_SKILLS_CHANGED:
        RefillSkills();
        UpdateLearnButton();
        return 0;
      case FRAME_MSG_LAYOUT:
        return CtlLayoutThen(hdr, msg, param, [&](float w, float h) { Arrange(w, h); });
    }
    return OnWindowMessage(hdr, msg, param);
  }

 private:
  // The account's unlocked skills of the tome's kind, in id order; the
  // selection stays on its skill when it is still listed.
  void RefillSkills() {
    const u32 list = Child(GM_SKILL_TOME_CHILD_LIST);
    if (!list)
      return;
    const u32 selected = Selection(GM_SKILL_TOME_CHILD_LIST).skillId;
    FrameSendMessage(list, GM_SKLIST_MSG_CLEAR, nullptr, nullptr);
    const std::vector<u32>* unlocked = nullptr;
    AccountCliGetUnlockedSkills(&unlocked);
    for (size_t word = 0; unlocked && word < unlocked->size(); ++word)
      for (u32 bit = 0; bit < 32; ++bit) {
        const u32 skill = u32(word) * 32 + bit;
        if (!((*unlocked)[word] >> bit & 1) || !skill || skill >= SKILLS)
          continue;
        const ConstSkillData* data = ConstSkillGetData(skill);
        if (!data || data->profession != m_profession ||
            ((data->flags & SKILLFLAG_ELITE) != 0) != m_elite)
          continue;
        GmSkListEntry entry{skill,
                            CharCliSkillGetOwnedCopies(skill) > 0 ? GM_SKILL_DLG_OWNED : 0};
        FrameSendMessage(list, GM_SKLIST_MSG_ADD, &entry, nullptr);
      }
    if (selected)
      FrameSendMessage(list, GM_SKLIST_MSG_SELECT, FrameMsgValue(selected), nullptr);
  }

  // Learn is offered for a chosen skill not owned yet.
  void UpdateLearnButton() {
    const bool offered = OfferedSkill(GM_SKILL_TOME_CHILD_LIST, 2) != 0;
    if (const u32 button = Child(GM_SKILL_TOME_CHILD_LEARN))
      FrameEnable(button, offered);
  }

  void OnNotify(const FrameNotifyRecord& n) override {
    if (n.childId == GM_SKILL_TOME_CHILD_LIST && n.notifyId == GM_SKLIST_NOTIFY_SELECTED) {
      UpdateLearnButton();
    } else if (n.notifyId == CTLBTN_NOTIFY_CLICK && n.childId == GM_SKILL_TOME_CHILD_LEARN) {
      const u32 skill = OfferedSkill(GM_SKILL_TOME_CHILD_LIST, 2);
      if (!skill)
        return;
      ItemCliSetItemOption(m_item, skill);
      FrameDestroy(m_frameId);
    } else if (n.notifyId == CTLBTN_NOTIFY_CLICK && n.childId == GM_SKILL_TOME_CHILD_CANCEL) {
      FrameDestroy(m_frameId);
    }
  }

  void Arrange(float width, float height) {
    if (width <= 0 || height <= 0)
      return;
    const float g = FrameGetLineHeight(m_frameId) / 2;
    float bottom = PlaceButtons({GM_SKILL_TOME_CHILD_CANCEL, GM_SKILL_TOME_CHILD_LEARN},
                                TOME_BUTTON_MIN, width, height);
    float top = height;
    if (const u32 text = Child(GM_SKILL_TOME_CHILD_TEXT)) {
      const float h = Measured(text, width, height, 1);
      const float pos[2] = {0, top - h}, dims[2] = {width, h};
      FrameSetRect(text, pos, dims);
      top -= h;
    }
    top -= g;
    bottom += g;
    if (const u32 list = Child(GM_SKILL_TOME_CHILD_LIST)) {
      const float pos[2] = {0, bottom}, dims[2] = {width, std::max(0.0f, top - bottom)};
      FrameSetRect(list, pos, dims);
    }
  }

  u32 m_item = 0;
  u32 m_profession = 0;
  bool m_elite = false;
};

}  // namespace gmskilldlg_impl

u32 GmSkillCaptureInfoText(u32 skillCount, u32 ownedCount) {
  if (!skillCount)
    return GM_SKILL_CAPTURE_TEXT_NONE;
  return ownedCount >= skillCount ? GM_SKILL_CAPTURE_TEXT_ALL_OWNED : GM_SKILL_CAPTURE_TEXT_CHOOSE;
}

u32 GmSkillCaptureProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  return CtlInstanceProc<gmskilldlg_impl::CSkillCapture>(hdr, msg, param);
}

u32 GmSkillPlaceProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  return CtlInstanceProc<gmskilldlg_impl::CSkillPlace>(hdr, msg, param);
}

u32 GmSkillTomeProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  return CtlInstanceProc<gmskilldlg_impl::CSkillTome>(hdr, msg, param);
}

// A hot key of the placing window: the skill image; a press reaches the
// window as the frame system's mouse notification. A skill on the key
// brings its tooltip, for the controlled character.
u32 GmSkillPlaceSlotProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  using gmskilldlg_impl::HOVER_GROWTH;
  switch (hdr->msgId) {
    case FRAME_MSG_GET_CLASS_INFO:
      *static_cast<FrameClassInfo*>(msg)->baseProc = &GmCtlSkImageProc;
      return 0;
    case FRAME_MSG_CREATE: {
      const u32 result = FrameCallBaseProc(hdr, msg, param);
      const float offset[2] = {-4, -4};
      FrameSetTooltipRect(hdr->frameId, 12, 3, offset);
      return result;
    }
    case FRAME_MSG_MOUSE_OVER: {
      // Under the pointer the icon grows and lies over its neighbours; the
      // frame's data word says whether it is there.
      const u32 over = FrameMsgValueOf(msg) ? 1 : 0;
      if (over != FrameGetData(hdr->frameId)) {
        FrameSetData(hdr->frameId, over);
        FrameSetLayer(hdr->frameId, s32(over));
        FrameClearContentLayers(hdr->frameId, 1u << GM_CTL_SKILL_IMAGE_ICON_LAYER);
      }
      return FrameCallBaseProc(hdr, msg, param);
    }
    case FRAME_MSG_PAINT_DONE: {
      const auto* done = static_cast<const FramePaintDoneMsg*>(msg);
      const u32 iconLayer = 1u << GM_CTL_SKILL_IMAGE_ICON_LAYER;
      if (!done || !(done->invalidLayers & iconLayer) || !FrameGetData(hdr->frameId))
        break;
      // The icon grown by a tenth of its size on every side, the rest as
      // the image paints it.
      GmCtlSkImageIconModel icon = {};
      FrameSendMessage(hdr->frameId, GM_CTL_SKILL_IMAGE_MSG_GET_ICON_MODEL, nullptr, &icon);
      if (icon.model) {
        const float w = done->width, h = done->height;
        GrTransformLoadIdentity(GR_TRANSFORM_WORLD);
        GrTransformTranslate(GR_TRANSFORM_WORLD, Coord3f{-HOVER_GROWTH * w, -HOVER_GROWTH * h, 0});
        GrTransformScale(GR_TRANSFORM_WORLD,
                         Coord3f{(1 + 2 * HOVER_GROWTH) * w, (1 + 2 * HOVER_GROWTH) * h, 1});
        GrModelSetWorldTransform(icon.model, 0);
        FrameAddModels(hdr->frameId, 1, &icon.model, GM_CTL_SKILL_IMAGE_ICON_LAYER);
        HandleClose(icon.model);
      }
      FramePaintDoneMsg rest = *done;
      rest.invalidLayers &= ~iconLayer;
      return FrameCallBaseProc(hdr, &rest, param);
    }
    case GM_CTL_SKILL_IMAGE_MSG_SET_SKILL: {
      const u32 result = FrameCallBaseProc(hdr, msg, param);
      if (const u32 skill = FrameMsgValueOf(msg)) {
        TipSkillMsgCreate tip = {skill, 0, 0, CharCliAgentGetControlled(), 0};
        FrameSetTooltip(hdr->frameId, 0, &GmTipSkillProc, &tip, sizeof tip);
      } else {
        FrameClearTooltip(hdr->frameId);
      }
      return result;
    }
  }
  return FrameCallBaseProc(hdr, msg, param);
}
