// The skill trainer page: the trainer's skills in the skill list, the cost
// of the next one (a skill point and gold) and the Learn button. A skill
// learned comes back as a skill owned.
#include <string>
#include <unordered_map>

#include "base/os/errdump/ederror.h"
#include "base/rtl/log.h"
#include "engine/controls/ctl.h"
#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctltextml.h"
#include "engine/text/text.h"
#include "game/char/charcli.h"
#include "game/const/const.h"
#include "game/item/cli/itemcli.h"
#include "game/mission/missioncli.h"
#include "game/ui/controls/uictlskin.h"
#include "game/ui/game/controls/gmctlsklist.h"
#include "game/ui/game/vendor/vendor.h"
#include "game/ui/uierror.h"
#include "game/uimsg/uimsg.h"

namespace vnlearnskill_impl {

constexpr u32 BTN_STYLES = 0x220000;
constexpr u32 ACCEPT_TEXT = 1039;
constexpr u32 CANCEL_TEXT = 967;
constexpr u32 COST_COLOR = 0xFFF0F0F0;
constexpr u32 COST_TEXT = 1047;
constexpr u32 SKILL_POINT_TEXT = 2507;
constexpr u32 JOIN_TEXT = 101210;    // "%str1%, %str2%"
constexpr u32 LITERAL_TEXT = 2700;  // "%str1%"
constexpr u32 TITLE_TWO = 58900;
constexpr u32 TITLE_ONE = 58901;
constexpr u32 LIST_FILTER = u32(-3);
constexpr u32 LIST_PREF_TYPE = 3;
constexpr u32 STAT_SKILL_POINTS = 13;
constexpr u32 STAT_SKILL_PRICE = 14;
constexpr u32 OFFER_FLAG = 0x80000000;
constexpr u32 SKILL_ID_MASK = 0x7FFFFFFF;
constexpr u32 SKILLFLAG_NO_OWN_COPIES = 0x10;
constexpr u32 SKILLFLAG_NO_VARIANT = 0x400000;
constexpr u32 MAP_FLAG_PVP = 0x40000;
constexpr u32 MAP_TYPE_PVP = 4;
constexpr u32 SKILL_CODE = 3;  // an owned-skill message of no skill
constexpr u32 LEARN_REQUEST = 0x0A000000;
constexpr u32 OWNED_FLAGS = GM_SKLIST_ENTRY_DESATURATED | GM_SKLIST_ENTRY_TAG_A;
constexpr u32 NO_PROFESSION = 0;

bool PvpMap() {
  return (MissionCliGetMapFlags() & MAP_FLAG_PVP) || MissionCliGetMapType() == MAP_TYPE_PVP;
}

// The id a skill is listed under: its variant in PvP maps unless the
// variant stands in for it.
u32 ListedId(u32 skill) {
  const ConstSkillData* data = skill < SKILLS ? ConstSkillGetData(skill) : nullptr;
  if (PvpMap() && data && data->pvpVariant && data->pvpVariant < SKILLS &&
      !(data->flags & SKILLFLAG_NO_VARIANT))
    return data->pvpVariant;
  return skill;
}

// The id a selected skill is asked for under.
u32 RequestedId(u32 skill) {
  const ConstSkillData* data = skill < SKILLS ? ConstSkillGetData(skill) : nullptr;
  if (data && data->pvpVariant && data->pvpVariant < SKILLS && (data->flags & SKILLFLAG_NO_VARIANT))
    return data->pvpVariant;
  return skill;
}

bool Owned(u32 skill) {
  const ConstSkillData* data = skill < SKILLS ? ConstSkillGetData(skill) : nullptr;
  return data && !(data->flags & SKILLFLAG_NO_OWN_COPIES) && CharCliSkillGetOwnedCopies(skill) > 0;
}

u32 Price() {
  const u32 points = CharCliGetStat(STAT_SKILL_POINTS);
  const u32 price = CharCliGetStat(STAT_SKILL_PRICE);
  return VnLearnSkillPrice(price, points);
}

struct LearnSkill {
  u32 frame = 0;
  u32 learning = 0;

  u32 Child(u32 id) const { return FrameGetChild(frame, id); }
  u32 List() const { return Child(VN_LEARN_CHILD_LIST); }

  void Create(const VnTransaction* record) {
    ASSERTMSG(record && record->service == VN_SERVICE_LEARN_SKILL,
              "createParam.service == CHAR_TRANSACTION_LEARN_SKILL");
    FrameCreate(frame, BTN_STYLES, VN_LEARN_CHILD_BTN_ACCEPT, &UiCtlBtnProc,
                const_cast<char16_t*>(TextEncode(ACCEPT_TEXT)), u"BtnAccept");
    FrameCreate(frame, BTN_STYLES, VN_LEARN_CHILD_BTN_CANCEL, &UiCtlBtnProc,
                const_cast<char16_t*>(TextEncode(CANCEL_TEXT)), u"BtnCancel");
    if (const u32 list = FrameCreate(frame, 0, VN_LEARN_CHILD_LIST, &GmCtlSkListProc, nullptr,
                                     u"ListStock")) {
      FrameSendMessage(list, GM_SKLIST_MSG_SET_FILTER, FrameMsgValue(LIST_FILTER), nullptr);
      FrameSendMessage(list, GM_SKLIST_MSG_SET_AGENT, FrameMsgValue(CharCliAgentGetControlled()),
                       nullptr);
      FrameSendMessage(list, GM_SKLIST_MSG_SET_PREF_TYPE, FrameMsgValue(LIST_PREF_TYPE), nullptr);
    }
    if (const u32 cost = FrameCreate(frame, 0, VN_LEARN_CHILD_COST, &CtlTextMlProc, nullptr,
                                     u"TxtCost")) {
      u32 colour = COST_COLOR;
      FrameSendMessage(cost, CTL_TEXTML_MSG_SET_TEXT_COLOR, &colour, nullptr);
    }
    FrameSetForm(frame, u"VnLearnSkill");
    const u32 list = List();
    for (u32 i = 0; record && record->service == VN_SERVICE_LEARN_SKILL && record->words &&
                    i < record->count && list;
         ++i) {
      const u32 word = record->words[i];
      const u32 skill = ListedId(word & SKILL_ID_MASK);
      if (!skill || skill >= SKILLS) {
        LogPrintfAnsi(2, "Vendor: the trainer's skill %u is unknown, not listed", skill);
        continue;
      }
      GmSkListEntry entry{skill, (word & OFFER_FLAG) ? u32(GM_SKLIST_ENTRY_TAG_B) : 0u};
      if (Owned(skill))
        entry.flags |= OWNED_FLAGS;
      FrameSendMessage(list, GM_SKLIST_MSG_ADD, &entry, nullptr);
    }
    Update();
    SetTitle();
    for (u32 id : {UI_MSG_AGENT_PROFESSIONS, UI_MSG_SKILL_OWNED_ADDED, UI_MSG_CHAR_STAT_CHANGED,
                   UI_MSG_VENDOR_TRANSACTION_FAILED, UI_MSG_ITEM_GOLD_CARRIED})
      FrameRegisterMessage(frame, id);
  }

  void SetTitle() {
    const u32 agent = CharCliAgentGetControlled();
    const u32 primary = agent ? CharCliAgentGetPrimaryProfession(agent) : NO_PROFESSION;
    const u32 secondary = agent ? CharCliAgentGetSecondaryProfession(agent) : NO_PROFESSION;
    auto name = [](u32 p) {
      return std::u16string(TextEncode(p < CHAR_PROFESSIONS ? ConstCharGetProfessionName(p) : 3));
    };
    const std::u16string first = name(primary), second = name(secondary);
    std::u16string title;
    if (secondary != NO_PROFESSION)
      title = TextEncodeParams(TITLE_TWO, TEXT_PARAM_CODED1, first.c_str(), TEXT_PARAM_CODED1 + 1,
                               second.c_str());
    else
      title = TextEncodeParams(TITLE_ONE, TEXT_PARAM_CODED1, first.c_str());
    if (const u32 list = List())
      FrameSendMessage(list, GM_SKLIST_MSG_SET_CAPTION, const_cast<char16_t*>(title.c_str()),
                       nullptr);
  }

  GmSkListEntry Selection() const {
    GmSkListEntry entry{0, 0};
    if (const u32 list = List())
      FrameSendMessage(list, GM_SKLIST_MSG_SELECTION, nullptr, &entry);
    return entry;
  }

  void Update() {
    const GmSkListEntry selected = Selection();
    const u32 price = Price();
    const u32 points = CharCliGetStat(STAT_SKILL_POINTS);
    const u32 gold = ItemCliGetGold();
    const bool enabled = selected.skillId && !learning &&
                         !(selected.flags & GM_SKLIST_ENTRY_DESATURATED) && gold >= price &&
                         points != 0;
    if (const u32 accept = Child(VN_LEARN_CHILD_BTN_ACCEPT))
      FrameEnable(accept, enabled);
    if (const u32 cost = Child(VN_LEARN_CHILD_COST)) {
      const std::u16string text = VnFormatCost(1, points >= 1, price, gold >= price);
      CtlTextMlSetCodedText(cost, TextEncodeParams(COST_TEXT, TEXT_PARAM_CODED1, text.c_str()));
    }
  }

  void Learn() {
    const GmSkListEntry selected = Selection();
    ASSERTMSG(!learning && selected.skillId, "!m_transactionSkillId");
    if (learning || !selected.skillId)
      return;
    const u32 skill = RequestedId(selected.skillId);
    CharCliDialogSelect(LEARN_REQUEST | skill);
    learning = skill;
    if (const u32 accept = Child(VN_LEARN_CHILD_BTN_ACCEPT))
      FrameEnable(accept, false);
  }

  void OnOwned(u32 skill) {
    if (skill == SKILL_CODE)
      return;
    const u32 listed = ListedId(skill);
    u32 copies = 0;
    if (const u32 list = List()) {
      FrameSendMessage(list, GM_SKLIST_MSG_COPY_COUNT, FrameMsgValue(listed), &copies);
      if (copies) {
        FrameSendMessage(list, GM_SKLIST_MSG_REMOVE, FrameMsgValue(listed), nullptr);
        GmSkListEntry entry{listed, OWNED_FLAGS};
        FrameSendMessage(list, GM_SKLIST_MSG_ADD, &entry, nullptr);
      }
    }
    if (learning && (skill == learning || listed == learning)) {
      learning = 0;
      VnPlaySound(VN_SOUND_BUY);
    }
    Update();
  }

  void OnFailed(u32 reason) {
    learning = 0;
    Update();
    if (const u32 old = Child(VN_LEARN_CHILD_FAILURE))
      FrameDestroy(old);
    const std::u16string text =
        TextEncode(VnTransactionErrorText(VN_SERVICE_LEARN_SKILL, reason));
    UiMessageDialogCreate(frame, VN_LEARN_CHILD_FAILURE, text.c_str(), false, false);
  }
};

std::unordered_map<u32, LearnSkill*> s_pages;

}  // namespace vnlearnskill_impl

u32 VnLearnSkillPrice(u32 priceStat, u32 skillPoints) {
  // The index is the difference of the two stats; a negative one (more
  // points than the price stat) is past every index.
  const s64 index = s64(priceStat) - s64(skillPoints);
  return CharCliGetSkillPrice(index < 0 ? 0xFFFFFFFF : u32(index));
}

std::u16string VnFormatCost(u32 skillPoints, bool pointsCovered, u32 gold, bool goldCovered) {
  namespace v = vnlearnskill_impl;
  std::u16string points = TextEncodeParams(v::SKILL_POINT_TEXT, TEXT_PARAM_NUM1, skillPoints);
  std::u16string money = ItemCliFormatGold(gold, 1);
  auto warn = [](const std::u16string& coded) {
    std::u16string out = TextEncodeParams(v::LITERAL_TEXT, TEXT_PARAM_STR1, u"<c=@Warning>");
    out = TextAppendCoded(out.c_str(), coded.c_str());
    const std::u16string close = TextEncodeParams(v::LITERAL_TEXT, TEXT_PARAM_STR1, u"</c>");
    return std::u16string(TextAppendCoded(out.c_str(), close.c_str()));
  };
  if (!pointsCovered)
    points = warn(points);
  if (!goldCovered)
    money = warn(money);
  return TextEncodeParams(v::JOIN_TEXT, TEXT_PARAM_CODED1, points.c_str(), TEXT_PARAM_CODED1 + 1,
                          money.c_str());
}

u32 VnLearnSkillProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  namespace v = vnlearnskill_impl;
  const u32 frame = hdr->frameId;
  auto it = v::s_pages.find(frame);
  v::LearnSkill* page = it == v::s_pages.end() ? nullptr : it->second;
  switch (hdr->msgId) {
    case FRAME_MSG_CREATE: {
      auto* p = new v::LearnSkill();
      p->frame = frame;
      v::s_pages[frame] = p;
      const auto* record = msg ? *static_cast<const VnTransaction* const*>(msg) : nullptr;
      p->Create(record);
      return 0;
    }
    case FRAME_MSG_DESTROY:
      if (page) {
        v::s_pages.erase(frame);
        delete page;
      }
      break;
    case FRAME_MSG_NOTIFY: {
      const auto* n = static_cast<const FrameNotifyRecord*>(msg);
      if (!page || !n || FrameGetParent(n->frameId) != frame)
        break;
      if (n->childId == VN_LEARN_CHILD_BTN_ACCEPT && n->notifyId == CTLBTN_NOTIFY_CLICK)
        page->Learn();
      else if (n->childId == VN_LEARN_CHILD_BTN_CANCEL && n->notifyId == CTLBTN_NOTIFY_CLICK)
        FrameNotify(frame, VN_PAGE_NOTIFY_CLOSE, 0, 0);
      else if (n->childId == VN_LEARN_CHILD_LIST && n->notifyId == GM_SKLIST_NOTIFY_SELECTED)
        page->Update();
      return 0;
    }
    case UI_MSG_SKILL_OWNED_ADDED:
      if (page && msg)
        page->OnOwned(*static_cast<const u32*>(msg));
      return 0;
    case UI_MSG_CHAR_STAT_CHANGED:
      if (page && msg && *static_cast<const u32*>(msg) == v::STAT_SKILL_POINTS)
        page->Update();
      return 0;
    case UI_MSG_ITEM_GOLD_CARRIED:
      if (page)
        page->Update();
      return 0;
    case UI_MSG_VENDOR_TRANSACTION_FAILED:
      if (const auto* f = static_cast<const UiMsgAgentWord*>(msg);
          page && f && f->agent == VN_SERVICE_LEARN_SKILL)
        page->OnFailed(f->value);
      return 0;
    case UI_MSG_AGENT_PROFESSIONS:
      if (page && msg && *static_cast<const u32*>(msg) == CharCliAgentGetControlled())
        FrameNotify(frame, VN_PAGE_NOTIFY_CLOSE, 0, 0);
      return 0;
  }
  return FrameCallBaseProc(hdr, msg, param);
}
