// The unlock item and unlock skill pages: upgrade items of one item type
// (grouped by profession) or one profession's skills that the account can
// unlock, paid with reward points (stat 11) or one unused account unlock
// credit of the selection's kind. Both show the account's credits, the
// points, the cost of the selection and Unlock.
#include <algorithm>
#include <string>
#include <unordered_map>

#include "base/os/errdump/ederror.h"
#include "base/rtl/log.h"
#include "engine/controls/ctl.h"
#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctlframelist.h"
#include "engine/controls/ctltext.h"
#include "engine/controls/ctltextml.h"
#include "engine/controls/ctlview.h"
#include "engine/frame/frametext.h"
#include "engine/text/text.h"
#include "game/char/charcli.h"
#include "game/const/const.h"
#include "game/item/cli/itemcli.h"
#include "game/mission/missioncli.h"
#include "game/ui/controls/uictlgroupheader.h"
#include "game/ui/controls/uictlskin.h"
#include "game/ui/game/controls/gmctlsklist.h"
#include "game/ui/game/controls/gmtipitem.h"
#include "game/ui/game/vendor/vendor.h"
#include "game/ui/game/vendor/vnitem.h"
#include "game/ui/uierror.h"
#include "game/uimsg/uimsg.h"

namespace vnunlockitem_impl {

constexpr u32 STAT_REWARD_POINTS = 11;
constexpr u32 ITEM_TYPE_COMPONENT = 8;
constexpr u32 ITEM_UNLOCK_TEXT = 1072, SKILL_UNLOCK_TEXT = 1078, CANCEL_TEXT = 967;
constexpr u32 ITEM_HELP_TEXT = 1073, SKILL_HELP_TEXT = 1079;
constexpr u32 UNLOCKED_TEXT = 1076, NO_PROFESSION_TEXT = 61766, SKILLS_OF_TEXT = 58902;
constexpr u32 NOTHING_TEXT = 3;
constexpr u32 NAME_COLOR = 0xFFF0F0F0;
constexpr u32 ITEM_TIP_FLAGS = 95;
constexpr u32 ITEM_TYPES[VN_UNLOCK_ITEM_TYPE_BUTTONS] = {0,  27, 2,  15, 5,  26,
                                                         32, 35, 36, 12, 22, 40};
constexpr u32 PROFESSIONS[VN_UNLOCK_SKILL_PROF_BUTTONS] = {1, 2, 3, 4, 5, 6, 7, 8, 10, 9};
constexpr u32 BUTTON_STYLES_ITEM = 0x40000, BUTTON_STYLES_ITEM_LAST = 0xC0000;
constexpr u32 BUTTON_STYLES_SKILL = 0x40100, BUTTON_STYLES_SKILL_LAST = 0xC0100;
constexpr u32 LIST_ITEMS_REQUEST = 0x0F000000;
constexpr u32 LIST_SKILLS_REQUEST = 0x1000;
constexpr u32 UNLOCK_SKILL_REQUEST = 0x10000000;
constexpr u32 SKILLFLAG_ELITE = 0x4;
constexpr u32 SKILLFLAG_VARIANT = 0x400000;
constexpr u32 ELITE_COST = 3000, SKILL_COST = 1000;
constexpr u32 OFFERED_UNLOCKED = 5, OFFERED_LOCKED = 0;
constexpr u32 LIST_AGENT_PREF_TYPE = 4;
constexpr u32 NO_PROFESSION = 11;
constexpr float BUTTON_MIN = 100;

// A page's children go before the page itself, and their last
// notifications reach it: a child already gone takes no message.
u32 Msg(u32 frame, u32 id, void* msg, void* param) {
  return frame ? FrameSendMessage(frame, id, msg, param) : 0;
}
void Show(u32 frame, bool on) {
  if (frame)
    FrameShow(frame, on);
}
void Enable(u32 frame, bool on) {
  if (frame)
    FrameEnable(frame, on);
}

float Measure(u32 child, float width, float* outWidth = nullptr) {
  float out[2] = {};
  const float avail[2] = {width, 100000};
  if (child)
    FrameMeasure(out, child, avail);
  if (outWidth)
    *outWidth = out[0];
  return out[1];
}
// Frame coordinates grow upwards: the rectangle hangs from its top edge.
void Place(u32 child, float x, float top, float w, float h) {
  if (!child)
    return;
  const float pos[2] = {x, top - std::max(h, 0.0f)};
  const float size[2] = {std::max(w, 0.0f), std::max(h, 0.0f)};
  FrameSetRect(child, pos, size);
}

u32 UnlockCost(u32 item) {
  return item && ItemCliValidate(item) ? ItemCliGetCode614(item) : 0;
}

u32 ProfessionText(u32 profession) {
  return profession < CHAR_PROFESSIONS ? ConstCharGetProfessionName(profession) : NOTHING_TEXT;
}

// The item kind of an offered item, or false when it is not one the page
// can show (logged).
bool ItemKind(u32 item, u32* kind) {
  const ItemCliData* data = item && ItemCliValidate(item) ? ItemCliGetData(item) : nullptr;
  if (!data)
    return false;
  return VnUnlockItemKind(data->type, ItemCliGetCode603(item), kind);
}

// ---- the two pages' shared state and layout ----
struct Page {
  u32 frame = 0;
  bool skills = false;
  bool pending = false;

  u32 Child(u32 id) const { return FrameGetChild(frame, id); }
  u32 Summary() const { return Child(VN_UNLOCK_CHILD_SUMMARY); }
  u32 Cost() const {
    return Child(skills ? VN_UNLOCK_SKILL_CHILD_COST : VN_UNLOCK_ITEM_CHILD_COST);
  }
  u32 Points() const {
    return Child(skills ? VN_UNLOCK_SKILL_CHILD_POINTS : VN_UNLOCK_ITEM_CHILD_POINTS);
  }
  u32 Help() const {
    return Child(skills ? VN_UNLOCK_SKILL_CHILD_HELP : VN_UNLOCK_ITEM_CHILD_HELP);
  }
  u32 FirstButton() const {
    return skills ? VN_UNLOCK_SKILL_CHILD_PROF_FIRST : VN_UNLOCK_ITEM_CHILD_TYPE_FIRST;
  }
  u32 Buttons() const {
    return skills ? VN_UNLOCK_SKILL_PROF_BUTTONS : VN_UNLOCK_ITEM_TYPE_BUTTONS;
  }
  u32 Detail() const { return skills ? 0 : Child(VN_UNLOCK_ITEM_CHILD_DETAIL); }
  u32 List() const {
    return Child(skills ? VN_UNLOCK_SKILL_CHILD_LIST : VN_UNLOCK_ITEM_CHILD_LIST);
  }
  u32 Groups() const {
    const u32 view = skills ? 0 : List();
    return view ? CtlViewGetPage(view) : 0;
  }

  void CreateCommon(u32 unlockText, u32 helpText) {
    if (const u32 summary = FrameCreate(frame, 0x1100, VN_UNLOCK_CHILD_SUMMARY,
                                        &VnAccountFeaturesSummaryProc, nullptr, u"Summary"))
      FrameAddClass(summary, &UiCtlPanelProc, 8);
    FrameCreate(frame, 0x20100, VN_UNLOCK_CHILD_UNLOCK, &UiCtlBtnProc,
                const_cast<char16_t*>(TextEncode(unlockText)), u"BtnUnlock");
    FrameCreate(frame, 0x20100, VN_UNLOCK_CHILD_CANCEL, &UiCtlBtnProc,
                const_cast<char16_t*>(TextEncode(CANCEL_TEXT)), u"BtnCancel");
    if (skills) {
      if (const u32 list = FrameCreate(frame, 0x100, VN_UNLOCK_SKILL_CHILD_LIST, &GmCtlSkListProc,
                                       nullptr, u"ListSkills")) {
        Msg(list, GM_SKLIST_MSG_SET_AGENT, FrameMsgValue(CharCliAgentGetControlled()), nullptr);
        Msg(list, GM_SKLIST_MSG_SET_PREF_TYPE, FrameMsgValue(LIST_AGENT_PREF_TYPE), nullptr);
      }
    } else {
      FrameCreate(frame, 0x1100 | VN_ITEM_STYLE_FORM, VN_UNLOCK_ITEM_CHILD_DETAIL,
                  &VnUnlockItemEntryProc, nullptr, u"Detail");
      if (const u32 view = FrameCreate(frame, 0x20100, VN_UNLOCK_ITEM_CHILD_LIST, &UiCtlViewProc,
                                       nullptr, u"ListItems")) {
        FrameAddClass(view, &UiCtlPanelProc, 0);
        CtlViewCreatePage(view, 0x18000, &CtlFrameListSelectProc, nullptr);
      }
    }
    FrameCreate(frame, 0x2100, skills ? VN_UNLOCK_SKILL_CHILD_POINTS : VN_UNLOCK_ITEM_CHILD_POINTS,
                &VnRewardPointsProc, nullptr, u"Points");
    if (const u32 cost = FrameCreate(
            frame, 0x1100, skills ? VN_UNLOCK_SKILL_CHILD_COST : VN_UNLOCK_ITEM_CHILD_COST,
            &VnRewardPointsProc, nullptr, u"Cost"))
      Show(cost, false);
    if (const u32 help = FrameCreate(
            frame, 0x100, skills ? VN_UNLOCK_SKILL_CHILD_HELP : VN_UNLOCK_ITEM_CHILD_HELP,
            &CtlTextMlProc, nullptr, u"TxtHelp"))
      CtlTextMlSetCodedText(help, TextEncode(helpText));
    for (u32 i = Buttons(); i-- > 0;) {
      const bool last = i + 1 == Buttons();
      const u32 styles = skills ? (last ? BUTTON_STYLES_SKILL_LAST : BUTTON_STYLES_SKILL)
                                : (last ? BUTTON_STYLES_ITEM_LAST : BUTTON_STYLES_ITEM);
      const u32 b = FrameCreate(frame, styles, FirstButton() + i,
                                skills ? &VnProfessionButtonProc : &VnUnlockItemTypeButtonProc,
                                nullptr, nullptr);
      Msg(b, VN_VALUE_BUTTON_MSG_SET, FrameMsgValue(skills ? PROFESSIONS[i] : ITEM_TYPES[i]),
          nullptr);
    }
    for (u32 id : {UI_MSG_ACCOUNT_FEATURE_COUNT, UI_MSG_CHAR_STAT_CHANGED,
                   UI_MSG_VENDOR_TRANSACTION_FAILED, UI_MSG_VENDOR_TRANSACTION_DONE})
      FrameRegisterMessage(frame, id);
  }

  // What the selection costs: the kind and the points, or nothing payable.
  void SetCost(u32 kind, u32 cost) {
    Msg(Summary(), VN_FEATURES_MSG_SET_KIND, FrameMsgValue(kind), nullptr);
    Msg(Cost(), VN_REWARD_POINTS_MSG_SET_KIND, FrameMsgValue(kind), nullptr);
    if (kind != VN_UNLOCK_KIND_NONE)
      Msg(Cost(), VN_REWARD_POINTS_MSG_SET_COST, FrameMsgValue(cost), nullptr);
    Show(Cost(), kind != VN_UNLOCK_KIND_NONE);
  }

  bool CostPayable() const {
    u32 pay = 0;
    Msg(Cost(), VN_REWARD_POINTS_MSG_CAN_PAY, nullptr, &pay);
    return pay != 0;
  }

  void ShowFailure(u32 reason) {
    if (const u32 old = Child(VN_UNLOCK_CHILD_FAILURE))
      FrameDestroy(old);
    const std::u16string text = TextEncode(
        VnTransactionErrorText(skills ? VN_SERVICE_UNLOCK_SKILL : VN_SERVICE_UNLOCK_ITEM, reason));
    UiMessageDialogCreate(frame, VN_UNLOCK_CHILD_FAILURE, text.c_str(), false, false);
  }

  void Layout(float width, float height) {
    if (width <= 0 || height <= 0)
      return;
    const float line = FrameGetLineHeight(frame);
    float top = height;
    const float hh = Measure(Help(), width);
    Place(Help(), 0, top, width, hh);
    top -= hh + line / 2;
    float pw = 0;
    const float ph = Measure(Points(), width, &pw);
    Place(Points(), width - pw, top, pw, ph);
    top -= ph + 4;
    float x = 0, row = 0;
    for (u32 i = 0; i < Buttons(); ++i) {
      const u32 b = Child(FirstButton() + i);
      float bw = 0;
      const float bh = Measure(b, width, &bw);
      Place(b, x, top, bw, bh);
      x += bw + 4;
      row = std::max(row, bh);
    }
    top -= row + (skills ? 12 : 4);
    const u32 unlock = Child(VN_UNLOCK_CHILD_UNLOCK), cancel = Child(VN_UNLOCK_CHILD_CANCEL);
    float uw = 0, cw = 0;
    const float brow = std::max(Measure(unlock, width, &uw), Measure(cancel, width, &cw));
    uw = std::max(uw, BUTTON_MIN);
    cw = std::max(cw, BUTTON_MIN);
    Place(cancel, width - cw, brow, cw, brow);
    Place(unlock, width - cw - uw, brow, uw, brow);
    float bottom = brow;
    float cw2 = 0;
    const float ch = Measure(Cost(), width, &cw2);
    Place(Cost(), width - cw2, bottom + ch, cw2, ch);
    bottom += ch + 5;
    const float listBottom = bottom;
    u32 depleted = 1;
    Msg(Summary(), VN_FEATURES_MSG_DEPLETED, nullptr, &depleted);
    const float sh = depleted ? 0 : Measure(Summary(), width);
    const float dh = Detail() ? Measure(Detail(), width) : 0;
    auto placeBelow = [&](bool summary, bool detail) {
      float b = listBottom;
      Show(Summary(), summary);
      if (summary) {
        Place(Summary(), 0, b + sh, width, sh);
        b += sh + 2;
      }
      if (Detail()) {
        Show(Detail(), detail);
        if (detail) {
          Place(Detail(), 0, b + dh, width, dh);
          b += dh + 8;
        }
      }
      return b;
    };
    const float room = skills ? VN_UNLOCK_SKILL_ROOM : VN_UNLOCK_ITEM_ROOM;
    bool summary = !depleted, detail = Detail() != 0;
    bottom = placeBelow(summary, detail);
    if (top - bottom < room && summary) {
      summary = false;
      bottom = placeBelow(summary, detail);
    }
    if (!skills && top - bottom < room && detail) {
      detail = false;
      bottom = placeBelow(summary, detail);
    }
    Place(List(), 0, top, width, top - bottom);
  }
};

// ---- the item page ----
struct ItemPage : Page {
  void Create() {
    CreateCommon(ITEM_UNLOCK_TEXT, ITEM_HELP_TEXT);
    Msg(Child(VN_UNLOCK_ITEM_CHILD_TYPE_FIRST), CTLBTN_MSG_SET_CHECKED, FrameMsgValue(1), nullptr);
    FrameRegisterMessage(frame, UI_MSG_VENDOR_OFFER_ITEMS);
    FrameRegisterMessage(frame, UI_MSG_VENDOR_ITEM_REPLACED);
    UpdateButton();
  }

  u32 Selected() const {
    u32 code = 0;
    if (!Groups() || !CtlFrameListGetSelection(Groups(), &code))
      return 0;
    u32 item = 0;
    if (const u32 group = CtlFrameListGetItemFrameId(Groups(), code))
      Msg(group, VN_UNLOCK_GROUP_MSG_SELECTED, nullptr, &item);
    return item;
  }

  void UpdateButton() {
    const u32 item = Selected();
    Enable(Child(VN_UNLOCK_CHILD_UNLOCK), !pending && item && UnlockCost(item) && CostPayable());
  }

  void ResetSelection() {
    SetCost(VN_UNLOCK_KIND_NONE, 0);
    if (const u32 d = Detail()) {
      Msg(d, VN_ITEM_MSG_FORGET, nullptr, nullptr);
      Show(d, false);
    }
    FrameInvalidateLayout(frame);
  }

  void OnSelected(u32 item) {
    u32 kind = VN_UNLOCK_KIND_NONE;
    const u32 cost = UnlockCost(item);
    if (cost && ItemKind(item, &kind))
      SetCost(kind, cost);
    else
      SetCost(VN_UNLOCK_KIND_NONE, 0);
    if (const u32 d = Detail()) {
      Msg(d, VN_ITEM_MSG_SET_ITEM, &item, nullptr);
      Show(d, true);
    }
    FrameInvalidateLayout(frame);
  }

  void ChooseType(u32 button) {
    u32 type = VN_ITEM_TYPES;
    Msg(button, VN_VALUE_BUTTON_MSG_GET, nullptr, &type);
    if (Groups())
      Msg(Groups(), CTL_FRAMELIST_MSG_CLEAR, nullptr, nullptr);
    ResetSelection();
    CharCliDialogSelect((type & 0xFFFFFF) | LIST_ITEMS_REQUEST);
  }

  // The group an item belongs in: 0 (without a header) for items upgrading
  // a target type other than 0, else the profession's (none counts as 0).
  static void GroupOf(u32 item, u32* key, u32* createParam) {
    if (ItemCliGetCode603(item) != 0) {
      *key = 0;
      *createParam = VN_UNLOCK_GROUP_NO_HEADER;
      return;
    }
    u32 profession = ItemCliGetProfession(item);
    if (profession >= NO_PROFESSION)
      profession = 0;
    *key = profession;
    *createParam = profession;
  }

  void OnOffers(const UiMsgVendorList* m) {
    if (!m || m->word != VN_SERVICE_UNLOCK_ITEM || !Groups())
      return;
    Msg(Groups(), CTL_FRAMELIST_MSG_CLEAR, nullptr, nullptr);
    ResetSelection();
    for (u32 i = 0; m->records && i < m->count; ++i) {
      const u32 item = m->records[i];
      const ItemCliData* data = item && ItemCliValidate(item) ? ItemCliGetData(item) : nullptr;
      if (!data || data->type != ITEM_TYPE_COMPONENT) {
        LogPrintfAnsi(2, "Vendor: offered item %u is not an upgrade, not listed", item);
        continue;
      }
      u32 kind = 0;
      if (!ItemKind(item, &kind)) {
        LogPrintfAnsi(2, "Vendor: offered item %u upgrades target type %u, not listed", item,
                      ItemCliGetCode603(item));
        continue;
      }
      u32 key = 0, param = 0;
      GroupOf(item, &key, &param);
      u32 group = CtlFrameListGetItemFrameId(Groups(), key);
      if (!group)
        group = CtlFrameListAddItem(Groups(), 0, key, &VnUnlockItemGroupProc, &param);
      ASSERTMSG(group, "itemListFrameId");
      if (group)
        Msg(group, VN_UNLOCK_GROUP_MSG_ADD, const_cast<u32*>(&item), nullptr);
    }
    UpdateButton();
  }

  void OnReplaced(const UiMsgVendorReplaced* m) {
    if (!m || m->service != VN_SERVICE_UNLOCK_ITEM || !Groups())
      return;
    for (u32 group = 0; (group = NextGroup(group));) {
      const u32 list = FrameGetChild(group, VN_UNLOCK_GROUP_CHILD_LIST);
      if (!list || !CtlFrameListGetItemFrameId(list, m->oldItem))
        continue;
      u32 before = 0, after = 0, code = 0;
      CtlFrameListGetRelativeItem(list, CTL_FRAMELIST_BEFORE, m->oldItem, &before, &code);
      u32 beforeCode = code;
      if (!before)
        CtlFrameListGetRelativeItem(list, CTL_FRAMELIST_AFTER, m->oldItem, &after, &code);
      u32 selected = 0;
      const bool wasSelected = CtlFrameListGetSelection(list, &selected) && selected == m->oldItem;
      Msg(list, CTL_FRAMELIST_MSG_REMOVE, FrameMsgValue(m->oldItem), nullptr);
      if (!m->newItem)
        continue;
      if (CtlFrameListGetItemFrameId(list, m->newItem))
        continue;
      const u32 item = m->newItem;
      CtlFrameListAddItem(list, 0, item, &VnUnlockItemEntryProc, const_cast<u32*>(&item));
      if (before)
        CtlFrameListMoveItem(list, item, CTL_FRAMELIST_AFTER, beforeCode);
      else if (after)
        CtlFrameListMoveItem(list, item, CTL_FRAMELIST_BEFORE, code);
      if (wasSelected)
        Msg(list, CTL_FRAMELIST_MSG_SELECT, FrameMsgValue(item), nullptr);
    }
    UpdateButton();
  }

  u32 NextGroup(u32 group) const {
    u32 frame = 0, code = 0;
    if (!group)
      CtlFrameListGetRelativeItem(Groups(), CTL_FRAMELIST_FIRST, 0, &frame, &code);
    else
      CtlFrameListGetRelativeItem(Groups(), CTL_FRAMELIST_AFTER, FrameGetChildId(group), &frame,
                                  &code);
    return frame;
  }

  void Unlock() {
    const u32 item = Selected();
    ASSERTMSG(!pending, "!m_transactionPending");
    ASSERTMSG(item, "selectedItemId");
    if (pending || !item)
      return;
    const u32 quantity = 1;
    CharCliTransactItems(VN_SERVICE_UNLOCK_ITEM, 0, 0, nullptr, nullptr, 0, 1, &item, &quantity);
    pending = true;
    UpdateButton();
  }

  void OnNotify(const FrameNotifyRecord* n) {
    if (n->childId >= VN_UNLOCK_ITEM_CHILD_TYPE_FIRST &&
        n->childId < VN_UNLOCK_ITEM_CHILD_TYPE_FIRST + VN_UNLOCK_ITEM_TYPE_BUTTONS) {
      if (n->notifyId == CTLBTN_NOTIFY_CHECKED)
        ChooseType(n->frameId);
      return;
    }
    switch (n->childId) {
      case VN_UNLOCK_ITEM_CHILD_LIST:
        if (n->notifyId == CTL_FRAMELIST_NOTIFY_ITEM && n->param) {
          const auto* g = reinterpret_cast<const FrameNotifyRecord*>(n->param);
          if (g->notifyId == VN_UNLOCK_GROUP_NOTIFY_ITEM)
            OnSelected(u32(g->value));
          else if (g->notifyId == VN_UNLOCK_GROUP_NOTIFY_CLEARED)
            ResetSelection();
          else if (g->notifyId == VN_UNLOCK_GROUP_NOTIFY_DOUBLE)
            CtlSendMsg70Void(Child(VN_UNLOCK_CHILD_UNLOCK));
        }
        UpdateButton();
        return;
      case VN_UNLOCK_CHILD_UNLOCK:
        if (n->notifyId == CTLBTN_NOTIFY_CLICK)
          Unlock();
        return;
      case VN_UNLOCK_CHILD_CANCEL:
        if (n->notifyId == CTLBTN_NOTIFY_CLICK)
          FrameNotify(frame, VN_PAGE_NOTIFY_CLOSE, 0, 0);
        return;
    }
  }
};

// ---- the skill page ----
struct SkillPage : Page {
  void Create() {
    CreateCommon(SKILL_UNLOCK_TEXT, SKILL_HELP_TEXT);
    const CharPlayerSummary* look = CharCliPlayerGetAppearance(MissionCliGetPlayerId());
    const u32 primary = look ? look->primary : 0;
    for (u32 i = 0; i < VN_UNLOCK_SKILL_PROF_BUTTONS; ++i)
      if (PROFESSIONS[i] == primary)
        Msg(Child(VN_UNLOCK_SKILL_CHILD_PROF_FIRST + i), CTLBTN_MSG_SET_CHECKED, FrameMsgValue(1),
            nullptr);
    SetCaption(primary);
    FrameRegisterMessage(frame, UI_MSG_VENDOR_OFFER_SKILLS);
    FrameRegisterMessage(frame, UI_MSG_SKILL_UNLOCKED);
    UpdateButton();
  }

  // The player's own profession comes from the server: one past the table
  // names none.
  void SetCaption(u32 profession) {
    const std::u16string name = TextEncode(ProfessionText(profession));
    const std::u16string text = TextEncodeParams(SKILLS_OF_TEXT, TEXT_PARAM_CODED1, name.c_str());
    Msg(List(), GM_SKLIST_MSG_SET_CAPTION, const_cast<char16_t*>(text.c_str()), nullptr);
  }

  GmSkListEntry Selection() const {
    GmSkListEntry entry{0, 0};
    if (List())
      Msg(List(), GM_SKLIST_MSG_SELECTION, nullptr, &entry);
    return entry;
  }

  void UpdateButton() {
    const GmSkListEntry s = Selection();
    Enable(Child(VN_UNLOCK_CHILD_UNLOCK),
           !pending && s.skillId && !(s.flags & GM_SKLIST_ENTRY_DESATURATED) && CostPayable());
  }

  void OnSelected(const GmSkListEntry& s) {
    if (!s.skillId || (s.flags & GM_SKLIST_ENTRY_DESATURATED)) {
      SetCost(VN_UNLOCK_KIND_NONE, 0);
    } else {
      u32 cost = 0;
      const u32 kind = VnUnlockSkillKind(s.skillId, &cost);
      SetCost(kind, cost);
    }
    UpdateButton();
  }

  void ChooseProfession(u32 button) {
    u32 profession = NO_PROFESSION;
    Msg(button, VN_VALUE_BUTTON_MSG_GET, nullptr, &profession);
    Msg(List(), GM_SKLIST_MSG_CLEAR, nullptr, nullptr);
    OnSelected(GmSkListEntry{0, 0});
    CharCliDialogSelect(((profession & 0xFF) | LIST_SKILLS_REQUEST) << 16);
    ASSERTMSG(profession < CHAR_PROFESSIONS, "profession < CHAR_PROFESSIONS");
    SetCaption(profession);
  }

  void Add(u32 skill, u32 state) {
    const u32 listed = VnUnlockSkillListed(skill);
    if (!listed || listed >= SKILLS) {
      LogPrintfAnsi(2, "Vendor: offered skill %u is unknown, not listed", skill);
      return;
    }
    const GmSkListEntry entry{listed, state};
    Msg(List(), GM_SKLIST_MSG_ADD, const_cast<GmSkListEntry*>(&entry), nullptr);
  }

  void OnOffers(const UiMsgVendorSkills* m) {
    if (!m || m->service != VN_SERVICE_UNLOCK_SKILL || !List())
      return;
    Msg(List(), GM_SKLIST_MSG_CLEAR, nullptr, nullptr);
    for (u32 i = 0; m->unlocked && i < m->unlockedCount; ++i)
      Add(m->unlocked[i], OFFERED_UNLOCKED);
    for (u32 i = 0; m->locked && i < m->lockedCount; ++i)
      Add(m->locked[i], OFFERED_LOCKED);
    OnSelected(Selection());
  }

  void OnUnlocked(u32 skill) {
    const u32 listed = VnUnlockSkillListed(skill);
    if (!listed || listed >= SKILLS || !List())
      return;
    u32 held = 0;
    Msg(List(), GM_SKLIST_MSG_COPY_COUNT, FrameMsgValue(listed), &held);
    if (!held)
      return;
    Msg(List(), GM_SKLIST_MSG_REMOVE, FrameMsgValue(listed), nullptr);
    const GmSkListEntry entry{listed, OFFERED_UNLOCKED};
    Msg(List(), GM_SKLIST_MSG_ADD, const_cast<GmSkListEntry*>(&entry), nullptr);
    OnSelected(Selection());
  }

  void Unlock() {
    const GmSkListEntry s = Selection();
    ASSERTMSG(!pending, "!m_transactionPending");
    ASSERTMSG(s.skillId, "selection.skillId");
    if (pending || !s.skillId)
      return;
    CharCliDialogSelect((VnUnlockSkillRequested(s.skillId) & 0xFFFF) + UNLOCK_SKILL_REQUEST);
    pending = true;
    UpdateButton();
  }

  void OnNotify(const FrameNotifyRecord* n) {
    if (n->childId >= VN_UNLOCK_SKILL_CHILD_PROF_FIRST &&
        n->childId < VN_UNLOCK_SKILL_CHILD_PROF_FIRST + VN_UNLOCK_SKILL_PROF_BUTTONS) {
      if (n->notifyId == CTLBTN_NOTIFY_CHECKED)
        ChooseProfession(n->frameId);
      return;
    }
    switch (n->childId) {
      case VN_UNLOCK_SKILL_CHILD_LIST:
        if (n->notifyId == GM_SKLIST_NOTIFY_SELECTED) {
          const auto* s = reinterpret_cast<const GmSkListEntry*>(n->param);
          OnSelected(s ? *s : GmSkListEntry{0, 0});
        }
        return;
      case VN_UNLOCK_CHILD_UNLOCK:
        if (n->notifyId == CTLBTN_NOTIFY_CLICK)
          Unlock();
        return;
      case VN_UNLOCK_CHILD_CANCEL:
        if (n->notifyId == CTLBTN_NOTIFY_CLICK)
          FrameNotify(frame, VN_PAGE_NOTIFY_CLOSE, 0, 0);
        return;
    }
  }
};

std::unordered_map<u32, Page*> s_pages;

// Both pages: the messages they share, then each its own.
template <typename T>
u32 PageProc(const FrameMsgHeader* hdr, void* msg, void* param, u32 service) {
  const u32 frame = hdr->frameId;
  const auto it = s_pages.find(frame);
  T* page = it == s_pages.end() ? nullptr : static_cast<T*>(it->second);
  switch (hdr->msgId) {
    case FRAME_MSG_CREATE: {
      const auto* record = msg ? *static_cast<const VnTransaction* const*>(msg) : nullptr;
      ASSERTMSG(record && record->service == service, "service.service == the page's service");
      auto* p = new T();
      p->frame = frame;
      p->skills = service == VN_SERVICE_UNLOCK_SKILL;
      s_pages[frame] = p;
      p->Create();
      return 0;
    }
    case FRAME_MSG_DESTROY:
      if (page) {
        s_pages.erase(frame);
        delete page;
      }
      break;
    case FRAME_MSG_LAYOUT: {
      const u32 result = FrameCallBaseProc(hdr, msg, param);
      if (const auto* l = static_cast<const FrameLayoutMsg*>(msg); l && page)
        page->Layout(l->width, l->height);
      return result;
    }
    case FRAME_MSG_NOTIFY: {
      const auto* n = static_cast<const FrameNotifyRecord*>(msg);
      if (!page || !n || FrameGetParent(n->frameId) != frame)
        break;
      page->OnNotify(n);
      return 0;
    }
    case UI_MSG_ACCOUNT_FEATURE_COUNT:
      FrameInvalidateLayout(frame);
      return 0;
    case UI_MSG_CHAR_STAT_CHANGED:
      if (page && msg && *static_cast<const u32*>(msg) == STAT_REWARD_POINTS)
        page->UpdateButton();
      return 0;
    case UI_MSG_VENDOR_TRANSACTION_FAILED:
      if (const auto* f = static_cast<const UiMsgAgentWord*>(msg);
          page && f && f->agent == service && page->pending) {
        page->pending = false;
        page->UpdateButton();
        page->ShowFailure(f->value);
      }
      return 0;
    case UI_MSG_VENDOR_TRANSACTION_DONE:
      if (page && msg && *static_cast<const u32*>(msg) == service && page->pending) {
        page->pending = false;
        page->UpdateButton();
        VnPlaySound(VN_SOUND_BUY);
      }
      return 0;
  }
  return FrameCallBaseProc(hdr, msg, param);
}

// ---- the item groups ----
u32 GroupList(u32 group) {
  return FrameGetChild(group, VN_UNLOCK_GROUP_CHILD_LIST);
}

class CVnUnlockItemEntry : public CVnItem {
 public:
  void GetShowFlags(u32* flags) override {
    ASSERTMSG(flags, "itemShowFlags");
    if (flags && !UnlockCost(m_item))
      *flags &= ~1u;
  }
  void Refresh(bool newItem) override {
    u32 tag = Child(VN_UNLOCK_ENTRY_CHILD_TAG);
    if (!tag) {
      tag = FrameCreate(m_frame, 0x88000, VN_UNLOCK_ENTRY_CHILD_TAG, &CtlTextProc,
                        const_cast<char16_t*>(TextEncode(UNLOCKED_TEXT)), u"TxtTag");
      Show(tag, false);
      u32 colour = NAME_COLOR;
      Msg(Child(VN_ITEM_CHILD_NAME), CTL_TEXTML_MSG_SET_TEXT_COLOR, &colour, nullptr);
    }
    if (newItem) {
      const bool unlocked = m_item && !UnlockCost(m_item);
      ASSERTMSG(tag, "tagFrameId");
      Show(tag, unlocked);
      const bool detail = IsDetail();
      FrameSetForm(
          m_frame,
          unlocked ? (detail ? u"VnUnlockItem-Item-Unlocked-Detail" : u"VnUnlockItem-Item-Unlocked")
                   : (detail ? u"VnUnlockItem-Item-Detail" : u"VnUnlockItem-Item"));
    }
    CVnItem::Refresh(newItem);
  }
  void SetTooltip() override {
    const GmTipItemCreate tip = {m_item, ITEM_TIP_FLAGS};
    FrameSetTooltip(m_frame, 0, &GmTipItemProc, const_cast<GmTipItemCreate*>(&tip), sizeof tip);
  }
};

}  // namespace vnunlockitem_impl

bool VnUnlockItemKind(u32 itemType, u32 targetType, u32* kind) {
  if (itemType != vnunlockitem_impl::ITEM_TYPE_COMPONENT) {
    *kind = VN_UNLOCK_KIND_NONE;
    return true;
  }
  switch (targetType) {
    case 0:
    case VN_ITEM_TYPES:  // an upgrade of no target type
      *kind = VN_UNLOCK_KIND_ITEM_A;
      return true;
    case 2:
    case 5:
    case 12:
    case 15:
    case 22:
    case 24:
    case 26:
    case 27:
    case 32:
    case 35:
    case 36:
    case 37:
    case 38:
    case 39:
    case 40:
    case 41:
      *kind = VN_UNLOCK_KIND_ITEM_B;
      return true;
  }
  *kind = VN_UNLOCK_KIND_NONE;
  return false;
}

u32 VnUnlockSkillKind(u32 skill, u32* cost) {
  namespace v = vnunlockitem_impl;
  const ConstSkillData* data = skill && skill < SKILLS ? ConstSkillGetData(skill) : nullptr;
  const bool elite = data && (data->flags & v::SKILLFLAG_ELITE);
  if (cost)
    *cost = elite ? v::ELITE_COST : v::SKILL_COST;
  return elite ? VN_UNLOCK_KIND_ELITE : VN_UNLOCK_KIND_SKILL;
}

u32 VnUnlockSkillListed(u32 skill) {
  namespace v = vnunlockitem_impl;
  const ConstSkillData* data = skill && skill < SKILLS ? ConstSkillGetData(skill) : nullptr;
  if (data && data->pvpVariant && data->pvpVariant < SKILLS &&
      !(data->flags & v::SKILLFLAG_VARIANT))
    return data->pvpVariant;
  return skill;
}

u32 VnUnlockSkillRequested(u32 skill) {
  namespace v = vnunlockitem_impl;
  const ConstSkillData* data = skill && skill < SKILLS ? ConstSkillGetData(skill) : nullptr;
  if (data && data->pvpVariant && data->pvpVariant < SKILLS && (data->flags & v::SKILLFLAG_VARIANT))
    return data->pvpVariant;
  return skill;
}

u32 VnUnlockItemProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  namespace v = vnunlockitem_impl;
  if (hdr->msgId == UI_MSG_VENDOR_OFFER_ITEMS || hdr->msgId == UI_MSG_VENDOR_ITEM_REPLACED) {
    const auto it = v::s_pages.find(hdr->frameId);
    if (it == v::s_pages.end())
      return 0;
    auto* page = static_cast<v::ItemPage*>(it->second);
    if (hdr->msgId == UI_MSG_VENDOR_OFFER_ITEMS)
      page->OnOffers(static_cast<const UiMsgVendorList*>(msg));
    else
      page->OnReplaced(static_cast<const UiMsgVendorReplaced*>(msg));
    return 0;
  }
  return v::PageProc<v::ItemPage>(hdr, msg, param, VN_SERVICE_UNLOCK_ITEM);
}

u32 VnUnlockSkillProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  namespace v = vnunlockitem_impl;
  if (hdr->msgId == UI_MSG_VENDOR_OFFER_SKILLS || hdr->msgId == UI_MSG_SKILL_UNLOCKED) {
    const auto it = v::s_pages.find(hdr->frameId);
    if (it == v::s_pages.end())
      return 0;
    auto* page = static_cast<v::SkillPage*>(it->second);
    if (hdr->msgId == UI_MSG_VENDOR_OFFER_SKILLS)
      page->OnOffers(static_cast<const UiMsgVendorSkills*>(msg));
    else if (msg)
      page->OnUnlocked(*static_cast<const u32*>(msg));
    return 0;
  }
  return v::PageProc<v::SkillPage>(hdr, msg, param, VN_SERVICE_UNLOCK_SKILL);
}

u32 VnUnlockItemGroupProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  namespace v = vnunlockitem_impl;
  const u32 frame = hdr->frameId;
  switch (hdr->msgId) {
    case FRAME_MSG_CREATE: {
      const u32* create = msg ? *static_cast<const u32* const*>(msg) : nullptr;
      const u32 key = create ? *create : VN_UNLOCK_GROUP_NO_HEADER;
      const u32 list = FrameCreate(frame, 0x300, VN_UNLOCK_GROUP_CHILD_LIST,
                                   &CtlFrameListSelectProc, nullptr, u"List");
      if (key != VN_UNLOCK_GROUP_NO_HEADER) {
        if (const u32 header = FrameCreate(frame, 0x300, VN_UNLOCK_GROUP_CHILD_HEADER,
                                           &UiCtlGroupHeaderProc, nullptr, u"Header")) {
          const std::u16string name =
              TextEncode(key ? v::ProfessionText(key) : v::NO_PROFESSION_TEXT);
          v::Msg(header, UI_GROUP_HEADER_MSG_SET_NAME, const_cast<char16_t*>(name.c_str()),
                 nullptr);
          const u32 agent = CharCliAgentGetControlled();
          const bool open = key == 0 || (agent && CharCliAgentGetPrimaryProfession(agent) == key);
          v::Msg(header, UI_GROUP_HEADER_MSG_SET_OPEN, FrameMsgValue(open ? 1 : 0), nullptr);
          v::Show(list, open);
        }
      }
      return 0;
    }
    case VN_UNLOCK_GROUP_MSG_CLEAR_SELECTION:
      if (const u32 list = v::GroupList(frame))
        v::Msg(list, CTL_FRAMELIST_MSG_DESELECT, nullptr, nullptr);
      return 0;
    case VN_UNLOCK_GROUP_MSG_ADD:
      if (const u32 list = v::GroupList(frame);
          list && msg && !CtlFrameListGetItemFrameId(list, *static_cast<const u32*>(msg)))
        CtlFrameListAddItem(list, 0, *static_cast<const u32*>(msg), &VnUnlockItemEntryProc, msg);
      return 0;
    case VN_UNLOCK_GROUP_MSG_SELECTED: {
      ASSERTMSG(param, "itemId");
      u32 code = 0;
      const u32 list = v::GroupList(frame);
      const u32 item = list && CtlFrameListGetSelection(list, &code) ? code : 0;
      if (param)
        *static_cast<u32*>(param) = item;
      return item;
    }
    case FRAME_MSG_NOTIFY: {
      const auto* n = static_cast<const FrameNotifyRecord*>(msg);
      if (!n || FrameGetParent(n->frameId) != frame)
        break;
      if (n->childId == VN_UNLOCK_GROUP_CHILD_HEADER && n->notifyId == 6) {
        v::Show(v::GroupList(frame), n->value == 1);
        FrameUpdateLayout(frame);
        FrameInvalidateLayout(FrameGetParent(frame));
      } else if (n->childId == VN_UNLOCK_GROUP_CHILD_LIST) {
        if (n->notifyId == CTL_FRAMELIST_NOTIFY_ITEM && n->param &&
            reinterpret_cast<const FrameNotifyRecord*>(n->param)->notifyId == VN_ITEM_NOTIFY_DOUBLE)
          FrameNotify(frame, VN_UNLOCK_GROUP_NOTIFY_DOUBLE, 0, 0);
        else if (n->notifyId == CTL_FRAMELIST_NOTIFY_DESELECTED)
          FrameNotify(frame, VN_UNLOCK_GROUP_NOTIFY_CLEARED, 0, 0);
        else if (n->notifyId == CTL_FRAMELIST_NOTIFY_SELECTED) {
          FrameNotify(frame, VN_UNLOCK_GROUP_NOTIFY_PRESS, 0, 0);
          FrameNotify(frame, VN_UNLOCK_GROUP_NOTIFY_ITEM, n->value, 0);
        }
      }
      return 0;
    }
    case FRAME_MSG_MEASURE:
      if (auto* m = static_cast<FrameMeasureMsg*>(msg); m && m->outDims) {
        const u32 header = FrameGetChild(frame, VN_UNLOCK_GROUP_CHILD_HEADER);
        const u32 list = v::GroupList(frame);
        float h = header ? v::Measure(header, m->availWidth) : 0;
        if (list && FrameIsShown(list))
          h += v::Measure(list, m->availWidth);
        m->outDims[0] = m->availWidth;
        m->outDims[1] = h;
        return 0;
      }
      break;
    case FRAME_MSG_LAYOUT: {
      const u32 result = FrameCallBaseProc(hdr, msg, param);
      const auto* l = static_cast<const FrameLayoutMsg*>(msg);
      if (!l || l->width <= 0 || l->height <= 0)
        return result;
      float top = l->height;
      if (const u32 header = FrameGetChild(frame, VN_UNLOCK_GROUP_CHILD_HEADER)) {
        const float hh = v::Measure(header, l->width);
        v::Place(header, 0, top, l->width, hh);
        top -= hh;
      }
      if (const u32 list = v::GroupList(frame); list && FrameIsShown(list))
        v::Place(list, 0, top, l->width, top);
      return result;
    }
  }
  return FrameCallBaseProc(hdr, msg, param);
}

u32 VnUnlockItemEntryProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  return VnItemHandle(hdr, msg, param, [] {
    return static_cast<CVnItem*>(new vnunlockitem_impl::CVnUnlockItemEntry());
  });
}
