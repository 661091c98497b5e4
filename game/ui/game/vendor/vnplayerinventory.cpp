// The player's inventory list: worn items and bags 0 to 4 in groups.
#include <string>
#include <unordered_map>
#include <vector>

#include "base/os/errdump/ederror.h"
#include "engine/controls/ctl.h"
#include "engine/controls/ctlframelist.h"
#include "engine/controls/ctltext.h"
#include "engine/controls/ctlview.h"
#include "engine/text/text.h"
#include "game/item/cli/itemcli.h"
#include "game/ui/controls/uictlskin.h"
#include "game/ui/game/gmgold.h"
#include "game/ui/game/vendor/vendor.h"
#include "game/uimsg/uimsg.h"

namespace vnplayerinventory_impl {

constexpr u32 GROUPS = 6;  // the worn items, then bag slots 0 to 4
constexpr u32 TXT_GOLD_STYLES = 0x10000;
constexpr u32 TXT_GOLD_TEXT = 1043;
constexpr u32 TXT_GOLD_COLOR = 0xFFFFEAB8;
constexpr u32 GOLD_STYLES = 0xC000;
constexpr u32 LIST_STYLES = 0x20000;
constexpr u32 HEADER_STYLES = 0xA4000;
constexpr u32 WORN_TEXT = 1042;
constexpr u32 EMPTY_TEXT = 1041;
constexpr u32 EQUIP_SLOTS = 9;
constexpr u32 BAG_TYPE = 6;  // bags themselves are never listed
constexpr s32 NO_GROUP = -1;

struct ItemMsg {
  u32 agent;
  u32 item;
  u32 slot;  // bag slot, or equip slot
};

u32 GroupKey(u32 g) {
  return g == 0 ? VN_BAG_WORN : g - 1;
}
u32 HeaderCode(u32 g) {
  return g;
}
u32 ListCode(u32 g) {
  return g + 7;
}

struct CVnPlayerInventory {
  u32 frame = 0;
  VnInventoryFilter filter = nullptr;
  u32 filterData = 0;
  FrameProc entryProc = nullptr;
  s32 group = NO_GROUP;
  u32 item = 0;

  u32 Child(u32 id) const { return FrameGetChild(frame, id); }
  u32 Page() const {
    const u32 view = Child(VN_INVENTORY_CHILD_LIST);
    return view ? CtlViewGetPage(view) : 0;
  }
  u32 PageItem(u32 code) const {
    u32 f = 0;
    if (const u32 page = Page())
      FrameSendMessage(page, CTL_FRAMELIST_MSG_ITEM_FRAME, FrameMsgValue(code), &f);
    return f;
  }
  u32 Header(u32 g) const { return PageItem(HeaderCode(g)); }
  u32 List(u32 g) const { return PageItem(ListCode(g)); }
  u32 Entry(u32 g, u32 item) const {
    u32 f = 0;
    if (const u32 list = List(g))
      FrameSendMessage(list, CTL_FRAMELIST_MSG_ITEM_FRAME, FrameMsgValue(item), &f);
    return f;
  }
  bool Chosen(u32 g) const {
    u32 on = 0;
    if (const u32 chooser = Child(VN_INVENTORY_CHILD_BAG_SELECT))
      FrameSendMessage(chooser, VN_BAG_SELECT_MSG_IS_SELECTED, FrameMsgValue(GroupKey(g)), &on);
    return on != 0;
  }
  bool Hidden(u32 item) const { return filter && filter(item, filterData) != 0; }

  // The shown entries of a group, in list order.
  std::vector<u32> Shown(u32 g) const {
    std::vector<u32> items;
    const u32 list = List(g);
    if (!list)
      return items;
    for (u32 c = FrameGetRelative(list, FRAME_RELATION_FIRST_CHILD, 0); c;
         c = FrameGetRelative(list, FRAME_RELATION_NEXT_SIBLING, c))
      if (FrameIsShown(c))
        items.push_back(FrameGetChildId(c));
    return items;
  }

  void UpdateHeader(u32 g) {
    const u32 header = Header(g);
    if (!header)
      return;
    std::u16string label;
    if (g == 0) {
      label = TextEncode(WORN_TEXT);
    } else {
      const u32 bagItem = ItemCliGetBagItemId(GroupKey(g));
      const char16_t* name = bagItem ? ItemCliGetName(bagItem, 2, 0) : nullptr;
      if (!name)
        return;
      label = name;
    }
    if (Shown(g).empty())
      label = TextEncodeParams(EMPTY_TEXT, TEXT_PARAM_CODED1, label.c_str());
    CtlTextSetCodedText(header, label.c_str());
  }

  void Select(s32 g, u32 newItem) {
    if (newItem == item && (newItem == 0 || g == group))
      return;
    if (item && group != NO_GROUP)
      if (const u32 old = Entry(u32(group), item))
        FrameSendMessage(old, VN_ITEM_MSG_DESELECT, nullptr, nullptr);
    if (newItem && g != NO_GROUP) {
      group = g;
      item = newItem;
      u32 read = newItem;
      if (const u32 entry = Entry(u32(g), newItem)) {
        FrameSendMessage(entry, VN_ITEM_MSG_SELECT, nullptr, nullptr);
        FrameSendMessage(entry, VN_ITEM_MSG_GET_ITEM, nullptr, &read);
      }
      FrameNotify(frame, VN_INVENTORY_NOTIFY_SELECTED, 0, reinterpret_cast<unsigned_ptr>(&read));
    } else {
      group = NO_GROUP;
      item = 0;
      FrameNotify(frame, VN_INVENTORY_NOTIFY_SELECTED, 0, 0);
    }
  }

  // The next shown entry forward from the selection, then backward.
  void SelectNext() {
    const u32 start = group == NO_GROUP ? 0 : u32(group);
    for (u32 g = start; g < GROUPS; ++g) {
      if (!Chosen(g))
        continue;
      const std::vector<u32> shown = Shown(g);
      bool past = g != start || item == 0;
      for (u32 it : shown) {
        if (past && it != item)
          return Select(s32(g), it);
        if (it == item)
          past = true;
      }
      if (g == start && item && !shown.empty()) {
        // The selection itself was not listed: any entry after it counts.
        bool found = false;
        for (u32 it : shown)
          found = found || it == item;
        if (!found)
          return Select(s32(g), shown.front());
      }
    }
    if (group != NO_GROUP) {
      const u32 sg = u32(group);
      if (Chosen(sg)) {
        const std::vector<u32> shown = Shown(sg);
        u32 before = 0;
        for (u32 it : shown) {
          if (it == item)
            break;
          before = it;
        }
        if (before)
          return Select(s32(sg), before);
      }
      for (u32 step = 1; step < GROUPS; ++step) {
        const u32 g = (sg + GROUPS - step) % GROUPS;
        if (!Chosen(g))
          continue;
        const std::vector<u32> shown = Shown(g);
        if (!shown.empty())
          return Select(s32(g), shown.back());
      }
    }
    Select(NO_GROUP, 0);
  }

  void Add(u32 g, u32 newItem) {
    const u32 list = List(g);
    if (!list || !newItem || !ItemCliValidate(newItem))
      return;
    const ItemCliData* data = ItemCliGetData(newItem);
    if (data && data->type == BAG_TYPE)
      return;
    if (Entry(g, newItem))
      FrameSendMessage(list, CTL_FRAMELIST_MSG_REMOVE, FrameMsgValue(newItem), nullptr);
    u32 id = newItem;
    const u32 entry = CtlFrameListAddItem(list, 0, newItem, entryProc ? entryProc : &VnItemProc, &id);
    if (entry && Hidden(newItem))
      FrameShow(entry, false);
    UpdateHeader(g);
    if (!item && entry && FrameIsShown(entry) && Chosen(g))
      Select(s32(g), newItem);
    FrameNotify(frame, VN_INVENTORY_NOTIFY_ADDED, newItem, 0);
  }

  void Remove(u32 g, u32 oldItem) {
    const u32 list = List(g);
    if (!list || !Entry(g, oldItem))
      return;
    if (oldItem == item && group == s32(g))
      SelectNext();
    if (oldItem == item && group == s32(g))
      Select(NO_GROUP, 0);
    FrameSendMessage(list, CTL_FRAMELIST_MSG_REMOVE, FrameMsgValue(oldItem), nullptr);
    UpdateHeader(g);
  }

  void ShowGroup(u32 g, bool show) {
    if (const u32 h = Header(g))
      FrameShow(h, show);
    if (const u32 l = List(g))
      FrameShow(l, show);
    if (show) {
      UpdateHeader(g);
      if (!item)
        SelectNext();
    } else if (group == s32(g)) {
      SelectNext();
    }
  }
};

std::unordered_map<u32, CVnPlayerInventory*> s_lists;

u32 GroupOfKey(u32 key) {
  return key == VN_BAG_WORN ? 0 : key + 1;
}

void Create(CVnPlayerInventory* p, const VnPlayerInventoryCreate* record) {
  for (u32 id : {UI_MSG_ITEM_PUT, UI_MSG_ITEM_EQUIPPED, UI_MSG_ITEM_TAKEN, UI_MSG_ITEM_UNEQUIPPED,
                 UI_MSG_ITEM_CHANGED})
    FrameRegisterMessage(p->frame, id);
  p->filter = record->filter;
  p->filterData = record->filterData;
  p->entryProc = record->entryProc;
  if (const u32 t = FrameCreate(p->frame, TXT_GOLD_STYLES, VN_INVENTORY_CHILD_TXT_GOLD, &CtlTextProc,
                                const_cast<char16_t*>(TextEncode(TXT_GOLD_TEXT)), u"TxtGold")) {
    u32 color = TXT_GOLD_COLOR;
    FrameSendMessage(t, CTLTEXT_MSG_SET_COLOR, &color, nullptr);
  }
  FrameCreate(p->frame, GOLD_STYLES, VN_INVENTORY_CHILD_GOLD, &GmGoldProc, nullptr, u"GoldInv");
  FrameCreate(p->frame, record->bagSelectStyles, VN_INVENTORY_CHILD_BAG_SELECT, &VnBagSelectProc,
              nullptr, u"BagSelect");
  if (const u32 view = FrameCreate(p->frame, LIST_STYLES, VN_INVENTORY_CHILD_LIST, &UiCtlViewProc,
                                   nullptr, u"ListItems")) {
    FrameAddClass(view, &UiCtlPanelProc, 0);
    CtlViewCreatePage(view, 0, &CtlFrameListProc, nullptr);
  }
  if (const u32 page = p->Page())
    for (u32 g = 0; g < GROUPS; ++g) {
      CtlFrameListAddItem(page, HEADER_STYLES, HeaderCode(g), &UiCtlHeadingProc, nullptr);
      CtlFrameListAddItem(page, 0, ListCode(g), &CtlFrameListProc, nullptr);
    }
  for (u32 g = 0; g < GROUPS; ++g)
    p->ShowGroup(g, p->Chosen(g));
  const u32 agent = ItemCliGetInventoryAgent();
  for (u32 slot = 0; slot < EQUIP_SLOTS && agent; ++slot) {
    u32 visible = 0;
    if (const u32 item = ItemCliGetEquippedItem(agent, slot, &visible))
      p->Add(0, item);
  }
  for (u32 bag = 0; bag <= ITEM_BAG_SLOT_BASIC_LAST; ++bag) {
    std::vector<u32> items;
    ItemCliGetBagItems(bag, &items);
    for (u32 item : items)
      if (item)
        p->Add(GroupOfKey(bag), item);
  }
  FrameSetForm(p->frame, u"VnPlayerInventory");
}

void OnItem(CVnPlayerInventory* p, u32 id, const ItemCliData*, const ItemMsg* m) {
  const bool put = id == UI_MSG_ITEM_PUT || id == UI_MSG_ITEM_EQUIPPED;
  if (!m || m->agent != ItemCliGetInventoryAgent())
    return;
  u32 g = 0;
  if (id == UI_MSG_ITEM_PUT || id == UI_MSG_ITEM_TAKEN) {
    if (m->slot > ITEM_BAG_SLOT_BASIC_LAST)
      return;
    g = GroupOfKey(m->slot);
  }
  if (put)
    p->Add(g, m->item);
  else
    p->Remove(g, m->item);
}

void OnChanged(CVnPlayerInventory* p, u32 item) {
  if (!item || !ItemCliValidate(item))
    return;
  const u32 bag = ItemCliGetItemBagSlot(item);
  if (bag > ITEM_BAG_SLOT_BASIC_LAST)
    return;
  const u32 g = GroupOfKey(bag);
  if (const u32 entry = p->Entry(g, item)) {
    FrameShow(entry, !p->Hidden(item));
    p->UpdateHeader(g);
  }
}

void OnNotify(CVnPlayerInventory* p, const FrameNotifyRecord* n) {
  if (!n || FrameGetParent(n->frameId) != p->frame)
    return;
  if (n->childId == VN_INVENTORY_CHILD_BAG_SELECT) {
    if (n->notifyId == VN_BAG_SELECT_NOTIFY_SHOWN || n->notifyId == VN_BAG_SELECT_NOTIFY_HIDDEN)
      if (n->value == VN_BAG_WORN || n->value <= ITEM_BAG_SLOT_BASIC_LAST)
        p->ShowGroup(GroupOfKey(n->value), n->notifyId == VN_BAG_SELECT_NOTIFY_SHOWN);
    return;
  }
  if (n->childId != VN_INVENTORY_CHILD_LIST || n->notifyId != CTL_FRAMELIST_NOTIFY_ITEM)
    return;
  // The page's notify: a group list's notify of one of its entries.
  const auto* groupNotify = reinterpret_cast<const FrameNotifyRecord*>(n->param);
  if (!groupNotify || groupNotify->notifyId != CTL_FRAMELIST_NOTIFY_ITEM)
    return;
  const auto* entryNotify = reinterpret_cast<const FrameNotifyRecord*>(groupNotify->param);
  if (!entryNotify || groupNotify->childId < ListCode(0) || groupNotify->childId >= ListCode(GROUPS))
    return;
  const u32 g = groupNotify->childId - ListCode(0);
  const u32 item = entryNotify->childId;
  if (entryNotify->notifyId == VN_ITEM_NOTIFY_PRESS)
    p->Select(s32(g), item);
  else if (entryNotify->notifyId == VN_ITEM_NOTIFY_DOUBLE)
    FrameNotify(p->frame, VN_INVENTORY_NOTIFY_DOUBLE, item, 0);
}

u32 GroupOfItem(u32 item) {
  if (!item || !ItemCliValidate(item))
    return GROUPS;
  const u32 bag = ItemCliGetItemBagSlot(item);
  return bag <= ITEM_BAG_SLOT_BASIC_LAST ? GroupOfKey(bag) : GROUPS;
}

}  // namespace vnplayerinventory_impl

u32 VnPlayerInventoryProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  namespace v = vnplayerinventory_impl;
  if (hdr->msgId == FRAME_MSG_CREATE) {
    const auto* record = msg ? *static_cast<const VnPlayerInventoryCreate* const*>(msg) : nullptr;
    ASSERTMSG(record, "createParam");
    if (!record)
      return 0;
    auto* p = new v::CVnPlayerInventory();
    p->frame = hdr->frameId;
    v::s_lists[hdr->frameId] = p;
    v::Create(p, record);
    return 0;
  }
  const auto it = v::s_lists.find(hdr->frameId);
  v::CVnPlayerInventory* p = it == v::s_lists.end() ? nullptr : it->second;
  if (hdr->msgId == FRAME_MSG_DESTROY) {
    v::s_lists.erase(hdr->frameId);
    delete p;
    return FrameCallBaseProc(hdr, msg, param);
  }
  if (!p)
    return FrameCallBaseProc(hdr, msg, param);
  switch (hdr->msgId) {
    case VN_INVENTORY_MSG_ENTRY:
    case VN_INVENTORY_MSG_IS_SHOWN: {
      const u32 item = FrameMsgValueOf(msg);
      ASSERTMSG(item && param, "itemId");
      const u32 g = v::GroupOfItem(item);
      const u32 entry = g < v::GROUPS ? p->Entry(g, item) : 0;
      if (param)
        *static_cast<u32*>(param) =
            hdr->msgId == VN_INVENTORY_MSG_ENTRY ? entry : (entry && FrameIsShown(entry) ? 1 : 0);
      return 0;
    }
    case FRAME_MSG_NOTIFY:
      v::OnNotify(p, static_cast<const FrameNotifyRecord*>(msg));
      return 0;
    case UI_MSG_ITEM_PUT:
    case UI_MSG_ITEM_TAKEN:
    case UI_MSG_ITEM_EQUIPPED:
    case UI_MSG_ITEM_UNEQUIPPED:
      v::OnItem(p, hdr->msgId, nullptr, static_cast<const v::ItemMsg*>(msg));
      return 0;
    case UI_MSG_ITEM_CHANGED:
      if (msg)
        v::OnChanged(p, *static_cast<const u32*>(msg));
      return 0;
  }
  return FrameCallBaseProc(hdr, msg, param);
}
