// The PvP equipment window (pvpitem.h): the agent, eight category pages of
// PvP items with their upgrade lists and a dye colour, and the create
// button that asks the item client for the new item.
#include <algorithm>
#include <string>
#include <vector>

#include "base/os/errdump/ederror.h"
#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctlpage.h"
#include "engine/controls/ctltext.h"
#include "engine/dialog/dlgmsg.h"
#include "engine/frame/frametext.h"
#include "engine/text/text.h"
#include "game/account/cli/accountcli.h"
#include "game/char/charcli.h"
#include "game/const/const.h"
#include "game/item/cli/itemcli.h"
#include "game/ui/controls/uictlskin.h"
#include "game/ui/game/controls/gmctlcolorpick.h"
#include "game/ui/game/gmitemhelpers.h"
#include "game/ui/game/gmposse.h"
#include "game/ui/game/pvpitem/pvpitem.h"
#include "game/ui/game/pvpitem/pvpitemlist.h"
#include "game/uimsg/uimsg.h"

// Named after the file: the library's files compile in batches.
namespace pvpitemcreate_impl {

constexpr u32 TEXT_CREATE = 50505;
constexpr u32 TEXT_EQUIP = 50504;
constexpr u32 TEXT_HEADING = 50506;
constexpr u32 TEXT_NO_EQUIP = 70165;
constexpr u32 TEXT_REPLACE = 55532;
constexpr u32 TEXT_PVP_WORN = 70164;
constexpr u32 TEXT_CANCEL = 26;
constexpr u32 TEXT_OK = 23;
constexpr u32 PAGE_TITLES[PVP_CATEGORIES] = {54107, 54108, 50509, 54109,
                                             54110, 54111, 54112, 54113};
constexpr u32 PAGE_SLOTS[PVP_CATEGORIES] = {0, 0, 1, 4, 2, 6, 3, 5};
constexpr u32 COLORS[8] = {9, 2, 3, 4, 5, 6, 7, 8};
constexpr u32 UNKNOWN_PROFESSION = 11;
constexpr u32 INVENTORY_SLOT = 9;
constexpr u32 EQUIP_NOW = 0;
constexpr u32 TO_INVENTORY = 255;
constexpr float BIG = 100000;

u32 DefaultType(u32 slot) {
  switch (slot) {
    case 2:
      return 7;
    case 3:
      return 19;
    case 4:
      return 16;
    case 5:
      return 4;
    case 6:
      return 13;
    default:
      return PVP_ITEM_TYPE_ANY;
  }
}

u32 CategorySlot(u32 category) {
  ASSERTMSG(category < PVP_CATEGORIES, "0");
  return category < PVP_CATEGORIES ? PAGE_SLOTS[category] : INVENTORY_SLOT;
}

u32 Profession(u32 agent) {
  const u32 p = agent ? CharCliAgentGetPrimaryProfession(agent) : 0;
  return p && p < UNKNOWN_PROFESSION ? p : UNKNOWN_PROFESSION;
}

float Measured(u32 frame, float width, float height, float* outWidth = nullptr) {
  float size[2] = {0, 0};
  if (frame && FrameIsShown(frame)) {
    const float avail[2] = {width, height};
    FrameMeasure(size, frame, avail);
  }
  if (outWidth)
    *outWidth = size[0];
  return size[1];
}

void Place(u32 frame, float x, float y, float w, float h) {
  if (!frame)
    return;
  const float pos[2] = {x, y}, size[2] = {std::max(0.0f, w), std::max(0.0f, h)};
  FrameSetRect(frame, pos, size);
}

// ---- a category page ----

struct Page {
  u32 frameId = 0;
  u32 category = 0;
  u32 agent = 0;
};

Page* PageOf(const FrameMsgHeader* hdr) {
  return hdr->param ? reinterpret_cast<Page*>(*hdr->param) : nullptr;
}

constexpr u32 UPGRADE_CHILDREN[3] = {PVP_PAGE_CHILD_UPGRADE_A, PVP_PAGE_CHILD_UPGRADE_B,
                                     PVP_PAGE_CHILD_UPGRADE_C};

bool ShownChild(u32 frame, u32 child) {
  const u32 f = FrameGetChild(frame, child);
  return f && FrameIsShown(f);
}

void FilterUpgrades(Page* p, u32 itemType, u32 profession, const u32* preselect, u32 count) {
  const u32 frame = p->frameId;
  const PvpItemFilter f = {p->agent, p->category, itemType, profession,
                           ItemCliTypeGetEquipSlot(itemType) < INVENTORY_SLOT
                               ? ItemCliTypeGetEquipSlot(itemType)
                               : CategorySlot(p->category)};
  for (u32 k = 0; k < 3; ++k) {
    const u32 list = FrameGetChild(frame, UPGRADE_CHILDREN[k]);
    if (!list)
      continue;
    FrameShow(list, true);
    FrameSendMessage(list, PVP_LIST_MSG_FILTER, const_cast<PvpItemFilter*>(&f), nullptr);
    bool chosen = false;
    for (u32 i = 0; i < count && preselect; ++i) {
      // The template's upgrades come from the game service: one past the
      // unlock table is passed over.
      const u32 u = preselect[i];
      const u32* r = u && u < PVP_UNLOCKS ? ConstItemPvpGetUnlock(u) : nullptr;
      if (r && (r[PVP_UNLOCK_WORD_KINDS] & PVP_UPGRADE_KINDS[k])) {
        FrameSendMessage(list, PVP_LIST_MSG_SELECT, FrameMsgValue(u), nullptr);
        chosen = true;
      }
    }
    u32 selected = PVP_LIST_CODE_NONE;
    FrameSendMessage(list, PVP_LIST_MSG_SELECTED, nullptr, &selected);
    if (!chosen && selected == PVP_LIST_CODE_NONE)
      FrameSendMessage(list, PVP_LIST_MSG_SELECT, FrameMsgValue(0), nullptr);
    u32 has = 0;
    FrameSendMessage(list, PVP_LIST_MSG_HAS_ENTRIES, nullptr, &has);
    FrameShow(list, has != 0);
  }
  FrameInvalidateLayout(frame);
}

void Refresh(Page* p) {
  const u32 profession = Profession(p->agent);
  if (profession == UNKNOWN_PROFESSION)
    return;
  const u32 frame = p->frameId;
  const u32 slot = CategorySlot(p->category);
  const u32 items = FrameGetChild(frame, PVP_PAGE_CHILD_ITEMS);
  const PvpItemFilter f = {p->agent, p->category, PVP_ITEM_TYPE_ANY, profession, slot};
  if (items)
    FrameSendMessage(items, PVP_LIST_MSG_FILTER, const_cast<PvpItemFilter*>(&f), nullptr);
  ItemPvpTemplate t{};
  const u32 inventory = p->agent ? GmItemGetInventoryOfAgent(p->agent) : 0;
  const u32* record = nullptr;
  if (ItemCliGetPvpEquipTemplate(inventory, &t))
    for (u32 i = 0; i < t.count && i < 7 && !record; ++i) {
      const u32* e = t.entries[i];
      const u32* item = e[1] ? ConstItemPvpGetItem(e[1]) : nullptr;
      if (e[0] == slot &&
          (!e[1] || (item && PvpItemCategoryHasType(p->category, item[PVP_ITEM_WORD_TYPE]))))
        record = e;
    }
  if (record) {
    const u32* item = record[1] ? ConstItemPvpGetItem(record[1]) : nullptr;
    const u32 type = item ? item[PVP_ITEM_WORD_TYPE] : DefaultType(slot);
    FilterUpgrades(p, type, profession, record + 3, std::min<u32>(record[2], 3));
  } else {
    FilterUpgrades(p, PVP_ITEM_TYPE_ANY, profession, nullptr, 0);
  }
  u32 visible = 0;
  const u32 worn = ItemCliGetEquippedItem(inventory, slot, &visible);
  const u32 code = record && record[1] && !PvpItemIsPvpItem(worn) ? record[1] : 0;
  if (items)
    FrameSendMessage(items, PVP_LIST_MSG_SELECT, FrameMsgValue(code), nullptr);
}

void SetAgent(Page* p, u32 agent) {
  p->agent = agent;
  const u32 profession = Profession(agent);
  if (const u32 picker = FrameGetChild(p->frameId, PVP_PAGE_CHILD_COLORS)) {
    const bool hero = agent != CharCliAgentGetControlled();
    const bool hide = profession == UNKNOWN_PROFESSION || (hero && p->category >= 3) ||
                      (p->category == 3 && (profession == 6 || profession == 9));
    FrameShow(picker, !hide);
  }
  FrameInvalidateLayout(p->frameId);
}

s32 PickedColor(u32 picker) {
  s32 index = -1;
  if (picker)
    FrameSendMessage(picker, GM_CTL_COLOR_PICK_MSG_GET_SELECTED, nullptr, &index);
  return index;
}

void PageLayout(Page* p, float width, float height) {
  const u32 frame = p->frameId;
  const float line = FrameGetLineHeight(frame);
  const float h = line / 2;
  float top = height;
  if (const u32 heading = FrameGetChild(frame, PVP_PAGE_CHILD_HEADING)) {
    const float hh = Measured(heading, width, BIG);
    Place(heading, 0, top - hh, width, hh);
    top -= hh + line;
  }
  top = std::max(0.0f, top);
  const float cellW = width / 2 - h, cellH = top / 2 - h;
  const u32 picker = FrameGetChild(frame, PVP_PAGE_CHILD_COLORS);
  const bool pickerShown = picker && FrameIsShown(picker);
  const float pickerH = pickerShown ? cellH / 10 : 0;
  if (pickerShown)
    Place(picker, 0, top - pickerH, cellW, pickerH);
  std::vector<u32> shown;
  for (u32 child : UPGRADE_CHILDREN)
    if (ShownChild(frame, child))
      shown.push_back(child);
  const u32 items = FrameGetChild(frame, PVP_PAGE_CHILD_ITEMS);
  const float leftTop = top - (pickerShown ? pickerH + h : 0);
  if (shown.size() == 3) {
    // The item list one cell high; the third list above it, shortened by
    // the picker.
    Place(items, 0, 0, cellW, cellH);
    Place(FrameGetChild(frame, PVP_PAGE_CHILD_UPGRADE_C), 0, cellH + h, cellW, leftTop - cellH - h);
  } else {
    Place(items, 0, 0, cellW, leftTop);
  }
  const float rightX = width - cellW;
  if (shown.size() == 1) {
    Place(FrameGetChild(frame, shown[0]), rightX, 0, cellW, top);
  } else if (shown.size() >= 2) {
    Place(FrameGetChild(frame, shown[0]), rightX, 0, cellW, cellH);
    Place(FrameGetChild(frame, shown[1]), rightX, top - cellH, cellW, cellH);
  }
}

// ---- the window ----

// Forgets the agent's template and asks the game service for it again (its
// answer raises UI_MSG_ITEM_PVP_TEMPLATE).
void ClearTemplate(u32 agent) {
  const u32 inventory = agent ? GmItemGetInventoryOfAgent(agent) : 0;
  if (ItemCliHasInventoryOf(inventory))
    ItemCliClearPvpEquipTemplate(inventory);
}

struct Window {
  u32 frameId = 0;
  bool unlocksKnown = false;
};

Window* WindowOf(const FrameMsgHeader* hdr) {
  return hdr->param ? reinterpret_cast<Window*>(*hdr->param) : nullptr;
}

u32 Tabs(u32 frame) {
  return FrameGetChild(frame, PVP_CHILD_TABS);
}

u32 PageFrame(u32 frame, u32 category) {
  u32 page = 0;
  if (const u32 tabs = Tabs(frame))
    FrameSendMessage(tabs, CTL_PAGE_MSG_GET_PAGE, FrameMsgValue(category), &page);
  return page;
}

s32 Current(u32 frame) {
  s32 current = -1;
  if (const u32 tabs = Tabs(frame))
    FrameSendMessage(tabs, CTL_PAGE_MSG_GET_CURRENT, nullptr, &current);
  return current;
}

u32 Agent(u32 frame) {
  u32 agent = 0;
  if (const u32 roster = FrameGetChild(frame, PVP_CHILD_ROSTER))
    FrameSendMessage(roster, POSSE_MSG_GET_SELECTED, nullptr, &agent);
  return agent ? agent : CharCliAgentGetControlled();
}

bool CanCreate(const Window* w) {
  const u32 agent = Agent(w->frameId);
  return w->unlocksKnown && agent && ItemCliHasPvpEquipTemplate(GmItemGetInventoryOfAgent(agent));
}

void UpdateBottom(Window* w) {
  const u32 frame = w->frameId;
  const bool own = Agent(frame) == CharCliAgentGetControlled();
  bool itemChosen = false;
  const s32 current = Current(frame);
  if (current >= 0)
    if (const u32 page = PageFrame(frame, u32(current))) {
      PvpItemChoice c{};
      FrameSendMessage(page, PVP_PAGE_MSG_CHOICE, nullptr, &c);
      itemChosen = c.item != 0;
    }
  if (const u32 check = FrameGetChild(frame, PVP_CHILD_EQUIP))
    FrameShow(check, own && itemChosen);
  if (const u32 text = FrameGetChild(frame, PVP_CHILD_NO_EQUIP))
    FrameShow(text, !(own && itemChosen));
  if (const u32 create = FrameGetChild(frame, PVP_CHILD_CREATE))
    FrameEnable(create, CanCreate(w));
  FrameInvalidateLayout(frame);
}

void RefreshPages(Window* w) {
  for (u32 c = 0; c < PVP_CATEGORIES; ++c)
    if (const u32 page = PageFrame(w->frameId, c))
      FrameSendMessage(page, PVP_PAGE_MSG_REFRESH, nullptr, nullptr);
  UpdateBottom(w);
}

// The page of the weapon the agent wears.
void OpenWeaponPage(Window* w) {
  const u32 agent = Agent(w->frameId);
  const u32 inventory = agent ? GmItemGetInventoryOfAgent(agent) : 0;
  u32 visible = 0;
  u32 item = ItemCliGetEquippedItem(inventory, 0, &visible);
  if (!item)
    item = ItemCliGetEquippedItem(inventory, 1, &visible);
  const ItemCliData* d = item && ItemCliValidate(item) ? ItemCliGetData(item) : nullptr;
  u32 page = 3;
  for (u32 c = 0; c < 3 && d; ++c)
    if (PvpItemCategoryHasType(c, d->type)) {
      page = c;
      break;
    }
  if (const u32 tabs = Tabs(w->frameId))
    FrameSendMessage(tabs, CTL_PAGE_MSG_SHOW_PAGE, FrameMsgValue(page), nullptr);
}

void Create(Window* w, bool confirmed) {
  const u32 frame = w->frameId;
  const s32 current = Current(frame);
  if (current < 0 || current >= s32(PVP_CATEGORIES))
    return;
  const u32 page = PageFrame(frame, u32(current));
  if (!page)
    return;
  PvpItemChoice c{};
  FrameSendMessage(page, PVP_PAGE_MSG_CHOICE, nullptr, &c);
  const u32 agent = Agent(frame);
  const u32 inventory = agent ? GmItemGetInventoryOfAgent(agent) : 0;
  if (!inventory)
    return;
  const u32 check = FrameGetChild(frame, PVP_CHILD_EQUIP);
  u32 checked = 1;
  if (check && FrameIsShown(check))
    FrameSendMessage(check, CTLBTN_MSG_GET_CHECKED, nullptr, &checked);
  const bool equip = !check || !FrameIsShown(check) || checked;
  const u32 slot = equip ? CategorySlot(u32(current)) : INVENTORY_SLOT;
  if (equip && !confirmed) {
    u32 visible = 0;
    const u32 worn = ItemCliGetEquippedItem(inventory, slot, &visible);
    const ItemCliData* d = worn && ItemCliValidate(worn) ? ItemCliGetData(worn) : nullptr;
    if (d && !(d->flags & 0x10000000)) {
      if (const u32 old = FrameGetChild(frame, PVP_CHILD_ASK_REPLACE))
        FrameDestroy(old);
      UiCtlDlgAsk(frame, 0x254030, PVP_CHILD_ASK_REPLACE, TextEncode(TEXT_REPLACE), TEXT_CREATE,
                  TEXT_CANCEL);
      return;
    }
    if (d && (d->flags & 0x10) && c.item) {
      if (const u32 old = FrameGetChild(frame, PVP_CHILD_ASK_PVP))
        FrameDestroy(old);
      if (const u32 ask =
              UiCtlDlgMsgCreate(frame, 0x288030, PVP_CHILD_ASK_PVP, TextEncode(TEXT_PVP_WORN)))
        UiCtlDlgMsgSetLabel(ask, DLG_MSG_MSG_SET_BTN_5, TEXT_OK);
      return;
    }
  }
  u32 upgrades[3];
  u32 count = 0;
  for (u32 u : c.upgrades)
    if (u && count < 3)
      upgrades[count++] = u;
  ItemCliCreatePvpItem(inventory, c.item, count, upgrades, c.color, slot,
                       equip ? EQUIP_NOW : TO_INVENTORY);
  if (const u32 create = FrameGetChild(frame, PVP_CHILD_CREATE))
    FrameEnable(create, false);
}

void WindowCreate(Window* w) {
  const u32 frame = w->frameId;
  if (const u32 roster =
          FrameCreate(frame, 0x300, PVP_CHILD_ROSTER, &GmPosseRosterProc, nullptr, nullptr))
    FrameSetLayer(roster, 1);
  const u32 agent = Agent(frame);
  ClearTemplate(agent);
  if (const u32 tabs = FrameCreate(frame, 0x100, PVP_CHILD_TABS, &UiCtlPageProc, nullptr, nullptr))
    for (u32 c = 0; c < PVP_CATEGORIES; ++c) {
      PvpItemPageCreate create = {agent, c};
      CtlPageAddPage(tabs, TextEncode(PAGE_TITLES[c]), 0, s32(c), &PvpItemPageProc, &create);
    }
  if (const u32 create = FrameCreate(frame, 0x20100, PVP_CHILD_CREATE, &UiCtlBtnProc,
                                     const_cast<char16_t*>(TextEncode(TEXT_CREATE)), nullptr)) {
    CtlBtnSetCodedText(create, TextEncode(TEXT_CREATE));
    FrameEnable(create, false);
  }
  if (const u32 check = FrameCreate(frame, 0x8100, PVP_CHILD_EQUIP, &UiCtlBtnProc,
                                    const_cast<char16_t*>(TextEncode(TEXT_EQUIP)), nullptr)) {
    CtlBtnSetCodedText(check, TextEncode(TEXT_EQUIP));
    FrameSendMessage(check, CTLBTN_MSG_SET_CHECKED, FrameMsgValue(1), nullptr);
  }
  if (const u32 text =
          FrameCreate(frame, 0x100, PVP_CHILD_NO_EQUIP, &CtlTextProc, nullptr, nullptr)) {
    CtlTextSetCodedText(text, TextEncode(TEXT_NO_EQUIP));
    FrameShow(text, false);
  }
  FrameRegisterMessage(frame, UI_MSG_ITEM_PVP_TEMPLATE);
  FrameRegisterMessage(frame, UI_MSG_PVP_UNLOCKS_CHANGED);
  if (AccountCliHasPvpUnlocks()) {
    w->unlocksKnown = true;
    if (CanCreate(w))
      RefreshPages(w);
  }
  OpenWeaponPage(w);
  UpdateBottom(w);
}

void OnAgent(Window* w, u32 agent) {
  ClearTemplate(agent);
  for (u32 c = 0; c < PVP_CATEGORIES; ++c)
    if (const u32 page = PageFrame(w->frameId, c))
      FrameSendMessage(page, PVP_PAGE_MSG_AGENT, FrameMsgValue(agent), nullptr);
  OpenWeaponPage(w);
  UpdateBottom(w);
}

void WindowLayout(Window* w, float width, float height) {
  const u32 frame = w->frameId;
  const float line = FrameGetLineHeight(frame);
  float bottom = 0;
  if (const u32 roster = FrameGetChild(frame, PVP_CHILD_ROSTER)) {
    const float h = Measured(roster, width, BIG);
    Place(roster, 0, 0, width, h);
    bottom = h;
  }
  bottom += line / 2;
  const u32 check = FrameGetChild(frame, PVP_CHILD_EQUIP);
  const u32 row = check && FrameIsShown(check) ? check : FrameGetChild(frame, PVP_CHILD_NO_EQUIP);
  float rowH = 0;
  if (row) {
    float rw = 0;
    rowH = Measured(row, width, BIG, &rw);
    Place(row, line / 2, bottom, std::min(rw, width / 2), rowH);
  }
  if (const u32 create = FrameGetChild(frame, PVP_CHILD_CREATE)) {
    float size[2] = {0, 0};
    FrameMeasureDefault(size, create);
    size[0] = std::max(size[0], 120.0f);
    Place(create, width - size[0], bottom, size[0], size[1]);
    rowH = std::max(rowH, size[1]);
  }
  Place(Tabs(frame), 0, bottom + rowH + line / 2, width, height - bottom - rowH - line / 2);
}

}  // namespace pvpitemcreate_impl

u32 PvpItemPageProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  using namespace pvpitemcreate_impl;
  const u32 frame = hdr->frameId;
  Page* p = PageOf(hdr);
  switch (hdr->msgId) {
    case FRAME_MSG_CREATE: {
      const auto* c =
          msg ? static_cast<const PvpItemPageCreate*>(*static_cast<void* const*>(msg)) : nullptr;
      if (!hdr->param || p || !c)
        return 0;
      p = new Page;
      p->frameId = frame;
      p->category = c->category;
      p->agent = c->agent;
      *hdr->param = reinterpret_cast<unsigned_ptr>(p);
      if (const u32 heading =
              FrameCreate(frame, 0, PVP_PAGE_CHILD_HEADING, &CtlTextProc, nullptr, nullptr))
        CtlTextSetCodedText(heading, TextEncode(TEXT_HEADING));
      const PvpItemListCreate lists[4] = {{c->agent, PVP_MASK_ALL, 0},
                                          {c->agent, PVP_UPGRADE_KINDS[0], 1},
                                          {c->agent, PVP_UPGRADE_KINDS[1], 1},
                                          {c->agent, PVP_UPGRADE_KINDS[2], 1}};
      const u32 ids[4] = {PVP_PAGE_CHILD_ITEMS, PVP_PAGE_CHILD_UPGRADE_A, PVP_PAGE_CHILD_UPGRADE_B,
                          PVP_PAGE_CHILD_UPGRADE_C};
      for (u32 i = 0; i < 4; ++i)
        if (const u32 list = FrameCreate(frame, 0, ids[i], &PvpItemListProc,
                                         const_cast<PvpItemListCreate*>(&lists[i]), nullptr))
          FrameShow(list, i == 0);
      GmCtlColorPickCreate pick = {COLORS, 0, 0, 8, 1, 0};
      FrameCreate(frame, 0, PVP_PAGE_CHILD_COLORS, &GmCtlColorPickProc, &pick, nullptr);
      SetAgent(p, p->agent);
      return 0;
    }
    case FRAME_MSG_DESTROY:
      delete p;
      if (hdr->param)
        *hdr->param = 0;
      return FrameCallBaseProc(hdr, msg, param);
  }
  if (!p)
    return FrameCallBaseProc(hdr, msg, param);
  switch (hdr->msgId) {
    case PVP_PAGE_MSG_REFRESH:
      Refresh(p);
      return 0;
    case PVP_PAGE_MSG_CHOICE:
      if (auto* out = static_cast<PvpItemChoice*>(param)) {
        *out = PvpItemChoice{};
        u32 code = PVP_LIST_CODE_NONE;
        if (const u32 items = FrameGetChild(frame, PVP_PAGE_CHILD_ITEMS))
          FrameSendMessage(items, PVP_LIST_MSG_SELECTED, nullptr, &code);
        out->item = code == PVP_LIST_CODE_NONE ? 0 : code;
        for (u32 k = 0; k < 3; ++k)
          if (ShownChild(frame, UPGRADE_CHILDREN[k])) {
            u32 u = PVP_LIST_CODE_NONE;
            FrameSendMessage(FrameGetChild(frame, UPGRADE_CHILDREN[k]), PVP_LIST_MSG_SELECTED,
                             nullptr, &u);
            out->upgrades[k] = u == PVP_LIST_CODE_NONE ? 0 : u;
          }
        const u32 picker = FrameGetChild(frame, PVP_PAGE_CHILD_COLORS);
        const s32 index = picker && FrameIsShown(picker) ? PickedColor(picker) : -1;
        out->color = index >= 0 && index < 8 ? COLORS[index] : 0;
      }
      return 0;
    case PVP_PAGE_MSG_AGENT:
      SetAgent(p, FrameMsgValueOf(msg));
      return 0;
    case PVP_PAGE_MSG_COLOR:
      if (const u32 picker = FrameGetChild(frame, PVP_PAGE_CHILD_COLORS))
        FrameSendMessage(picker, GM_CTL_COLOR_PICK_MSG_SELECT, msg, nullptr);
      return 0;
    case FRAME_MSG_NOTIFY:
      if (const auto* n = static_cast<const FrameNotifyRecord*>(msg);
          n && FrameGetParent(n->frameId) == frame) {
        if (n->childId == PVP_PAGE_CHILD_COLORS) {
          if (n->notifyId == GM_CTL_COLOR_PICK_NOTIFY_PICKED)
            FrameNotify(frame, PVP_PAGE_NOTIFY_COLOR, n->value, 0);
        } else if (n->childId == PVP_PAGE_CHILD_ITEMS && n->notifyId == PVP_LIST_NOTIFY_SELECTED) {
          const u32 profession = Profession(p->agent);
          if (n->value && n->value != PVP_LIST_CODE_NONE && profession != UNKNOWN_PROFESSION)
            if (const u32* item = ConstItemPvpGetItem(n->value))
              FilterUpgrades(p, item[PVP_ITEM_WORD_TYPE], profession, nullptr, 0);
          FrameNotify(frame, PVP_PAGE_NOTIFY_CHANGED, 0, 0);
        } else if (n->notifyId == PVP_LIST_NOTIFY_SELECTED) {
          FrameNotify(frame, PVP_PAGE_NOTIFY_CHANGED, 0, 0);
        }
        return 0;
      }
      break;
    case FRAME_MSG_LAYOUT:
      if (const auto* l = static_cast<const FrameLayoutMsg*>(msg))
        PageLayout(p, l->width, l->height);
      return 0;
  }
  return FrameCallBaseProc(hdr, msg, param);
}

u32 PvpItemCreateProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  using namespace pvpitemcreate_impl;
  const u32 frame = hdr->frameId;
  Window* w = WindowOf(hdr);
  switch (hdr->msgId) {
    case FRAME_MSG_CREATE:
      if (!hdr->param || w)
        return 0;
      w = new Window;
      w->frameId = frame;
      *hdr->param = reinterpret_cast<unsigned_ptr>(w);
      // Only a PvP-only character makes PvP equipment.
      if (CharCliIsPvpCharacter())
        WindowCreate(w);
      return 0;
    case FRAME_MSG_DESTROY:
      delete w;
      if (hdr->param)
        *hdr->param = 0;
      return FrameCallBaseProc(hdr, msg, param);
  }
  if (!w || !FrameGetChild(frame, PVP_CHILD_TABS))
    return FrameCallBaseProc(hdr, msg, param);
  switch (hdr->msgId) {
    case UI_MSG_PVP_UNLOCKS_CHANGED:
      w->unlocksKnown = true;
      if (CanCreate(w))
        RefreshPages(w);
      UpdateBottom(w);
      return 0;
    case UI_MSG_ITEM_PVP_TEMPLATE:
      if (w->unlocksKnown)
        RefreshPages(w);
      return 0;
    case FRAME_MSG_NOTIFY:
      if (const auto* n = static_cast<const FrameNotifyRecord*>(msg);
          n && FrameGetParent(n->frameId) == frame) {
        switch (n->childId) {
          case PVP_CHILD_ROSTER:
            if (n->notifyId == 6)
              OnAgent(w, n->value ? n->value : Agent(frame));
            break;
          case PVP_CHILD_CREATE:
            if (n->notifyId == CTLBTN_NOTIFY_CLICK)
              Create(w, false);
            break;
          case PVP_CHILD_EQUIP:
            UpdateBottom(w);
            break;
          case PVP_CHILD_ASK_REPLACE:
            if (n->notifyId == DLG_MSG_NOTIFY_BTN_6)
              Create(w, true);
            break;
          case PVP_CHILD_ASK_PVP:
            UpdateBottom(w);
            break;
          case PVP_CHILD_TABS:
            if (n->notifyId == CTL_PAGE_NOTIFY_PAGE && n->param) {
              const auto* pn = reinterpret_cast<const CtlPageNotify*>(n->param);
              // The shown page's pick goes to the others (which tell nothing).
              if (pn->notifyId == PVP_PAGE_NOTIFY_COLOR && pn->pageCode == Current(frame))
                for (u32 c = 0; c < PVP_CATEGORIES; ++c)
                  if (s32(c) != pn->pageCode)
                    if (const u32 page = PageFrame(frame, c))
                      FrameSendMessage(page, PVP_PAGE_MSG_COLOR, FrameMsgValue(pn->value), nullptr);
            }
            UpdateBottom(w);
            break;
        }
        return 0;
      }
      break;
    case FRAME_MSG_LAYOUT:
      if (const auto* l = static_cast<const FrameLayoutMsg*>(msg))
        WindowLayout(w, l->width, l->height);
      return 0;
  }
  return FrameCallBaseProc(hdr, msg, param);
}
