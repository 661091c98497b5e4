// The inventory window, its bags bar and the trash (see inventory.h).
#include <algorithm>
#include <string>

#include "base/os/errdump/ederror.h"
#include "base/rtl/file.h"
#include "base/rtl/log.h"
#include "engine/dialog/dlgmsg.h"
#include "engine/frame/framecontent.h"
#include "engine/text/text.h"
#include "game/char/charcli.h"
#include "game/item/cli/itemcli.h"
#include "game/pref/pref.h"
#include "game/ui/controls/uictldivider.h"
#include "game/ui/controls/uictlobject.h"
#include "game/ui/controls/uictlskin.h"
#include "game/ui/game/gmitemhelpers.h"
#include "game/ui/game/gmposse.h"
#include "game/ui/game/inventory/invequipment.h"
#include "game/ui/game/inventory/inventory.h"
#include "game/uimsg/uimsg.h"

namespace inv_impl {

constexpr u32 CHILD_STYLES = 0x300;
constexpr u32 PREF_INVENTORY_BAG = 9;  // InventoryBag: the open bag slot plus one
constexpr u32 PREF_NO_BAG = 22;
constexpr u32 TITLE = 849, TITLE_OF = 51772;
constexpr u32 BAR_BACKGROUNDS[INV_BARS] = {10, 12, 11, 11, 12};
constexpr u32 BAR_SELECTED = 13;
constexpr u32 BAR_SLOT_FLAGS = INV_SLOT_FLAG_EMPTY_BAGS | INV_SLOT_FLAG_FULL_BAGS | INV_SLOT_FLAG_MOVES;
constexpr u32 CHILD_TRASH = 5;
constexpr u32 KEY_REMAP_COUNT = 117;
constexpr u32 NO_EQUIP_SLOT = 9;
constexpr u32 ANY_SLOT = 255;
constexpr u32 TRASH_DIALOG_STYLES = 0x289010;
constexpr u32 TEXT_YES = 23, TEXT_NO = 24;
constexpr u32 DIALOG_CONFIRMED = 10;

// Bar position to bag slot and back: both the identity.
constexpr u32 s_bagMap[INV_BARS] = {0, 1, 2, 3, 4};
constexpr u32 s_bagUnmap[INV_BARS] = {0, 1, 2, 3, 4};
u32 BagOfBar(u32 bar) {
  ASSERTMSG(bar < INV_BARS, "bagIndex < arrsize(s_bagMap)");
  return s_bagMap[std::min(bar, INV_BARS - 1)];
}
u32 BarOfBag(u32 bag) {
  ASSERTMSG(bag < INV_BARS, "bagIndex < arrsize(s_bagMap)");
  return s_bagUnmap[std::min(bag, INV_BARS - 1)];
}

u32 AskPackOnly(u32 frame) {
  u32 answer = 0;
  FrameNotify(frame, INV_NOTIFY_PACK_ONLY, 0, reinterpret_cast<unsigned_ptr>(&answer));
  return answer;
}

bool HoldsBag(u32 bagSlot) {
  return bagSlot < ITEM_BAG_SLOTS && ItemCliHasInventory() && ItemCliGetBagItemId(bagSlot) != 0;
}

struct CInventory {
  u32 frame = 0;
  u32 open = INV_NO_BAG;

  void CloseBagFrame() {
    if (open < INV_BARS)
      if (const u32 bag = FrameGetChild(frame, open))
        FrameDestroy(bag);
  }
  void SelectBag(u32 b) {
    if (!FrameIsValid(frame))
      return;
    CloseBagFrame();
    if (b != open && HoldsBag(b) && b < INV_BARS) {
      open = b;
      FrameSendMessage(FrameGetChild(frame, INV_CHILD_BAGS), INV_MSG_OPEN_PACK,
                       FrameMsgValue(b), nullptr);
      FrameInvalidateLayout(frame);
      if (const u32 existing = FrameGetChild(frame, b))
        FrameShow(existing, true);
      else
        FrameCreate(frame, CHILD_STYLES, b, &InvBagProc, reinterpret_cast<void*>(unsigned_ptr(b)),
                    nullptr);
      FrameUpdateLayout(frame);
      FrameNotify(frame, INV_NOTIFY_OPENED, b, 0);
      PrefSetValue(PREF_INVENTORY_BAG, b + 1);
    } else {
      open = INV_NO_BAG;
      FrameSendMessage(FrameGetChild(frame, INV_CHILD_BAGS), INV_MSG_OPEN_PACK,
                       FrameMsgValue(INV_NO_BAG), nullptr);
      FrameInvalidateLayout(frame);
      FrameUpdateLayout(frame);
    }
  }
  void SetTitle(u32 agent) {
    FrameSendMessage(FrameGetChild(frame, INV_CHILD_EQUIPMENT), INV_EQUIPMENT_MSG_SET_AGENT,
                     FrameMsgValue(agent), nullptr);
    const char16_t* name = agent ? CharCliAgentGetName(agent) : nullptr;
    if (agent && name) {
      const std::u16string title = TextEncode(TITLE);
      const std::u16string coded = name;
      FrameSetTitle(frame, TextEncodeParams(TITLE_OF, TEXT_PARAM_CODED1, title.c_str(),
                                            TEXT_PARAM_CODED1 + 1, coded.c_str()));
    } else {
      FrameSetTitle(frame, TextEncode(TITLE));
    }
  }
  void Restore(bool creating) {
    const u32 stored = PrefGetValue(PREF_INVENTORY_BAG);
    if (!stored || stored == PREF_NO_BAG || (creating && AskPackOnly(frame))) {
      if (AskPackOnly(frame) && open != INV_BAG_EQUIPMENT_PACK)
        SelectBag(INV_BAG_EQUIPMENT_PACK);
    } else if (stored != open + 1) {
      SelectBag(stored - 1);
    }
  }
  // The widest pane. The separator takes whatever width it is offered
  // (any offer, none included), so it only stretches across the panes:
  // counted, it made the window as wide as the screen.
  float MeasureWidth() const {
    float width = 0;
    const float big[2] = {100000, 100000};
    for (u32 c : {INV_CHILD_BAGS, INV_CHILD_EQUIPMENT}) {
      float out[2] = {};
      if (const u32 child = FrameGetChild(frame, c))
        FrameMeasure(out, child, big);
      width = std::max(width, out[0]);
    }
    return width;
  }
  // Places (or, without `place`, only measures) the children in w x h.
  void Arrange(float w, float h, bool place, float out[2]) {
    float margins[4] = {0, 0, std::min(w, MeasureWidth()), h};
    const float full = w;
    float used = 0, widest = 0;
    auto put = [&](u32 child, u32 flags) {
      const u32 f = FrameGetChild(frame, child);
      if (!f)
        return;
      float size[2] = {};
      const float avail[2] = {margins[2] - margins[0], 0};
      FrameMeasure(size, f, avail);
      if (place)
        FrameMarginsPlaceChild(f, flags, margins, nullptr);
      else
        margins[3] -= size[1];
      // A child placed within the margins takes no more than their width.
      widest = std::max(widest, std::min(size[0], avail[0]));
      used += size[1];
    };
    auto gap = [&](float g) {
      margins[3] -= g;
      used += g;
    };
    put(INV_CHILD_ROSTER, FRAME_MARGINS_TOP | FRAME_MARGINS_CENTRE | FRAME_MARGINS_CONSUME_Y);
    gap(2);
    put(INV_CHILD_SEPARATOR, FRAME_MARGINS_TOP | FRAME_MARGINS_FILL_WIDTH | FRAME_MARGINS_CONSUME_Y);
    put(INV_CHILD_EQUIPMENT, FRAME_MARGINS_TOP | FRAME_MARGINS_FILL_WIDTH | FRAME_MARGINS_CONSUME_Y);
    gap(5);
    put(INV_CHILD_BAGS, FRAME_MARGINS_TOP | FRAME_MARGINS_FILL_WIDTH | FRAME_MARGINS_CONSUME_Y);
    margins[2] = full;
    if (open < INV_BARS && FrameGetChild(frame, open)) {
      gap(8);
      put(open, FRAME_MARGINS_TOP | FRAME_MARGINS_CENTRE | FRAME_MARGINS_CONSUME_Y);
    }
    if (out) {
      out[0] = widest;
      out[1] = used;
    }
  }
  void OnNotify(const FrameNotifyRecord& n) {
    if (n.childId < INV_BARS) {
      if (n.notifyId == INV_BAG_NOTIFY_DRAG_END) {
        for (u32 b = 0; b < INV_BARS; ++b)
          if (b != open)
            if (const u32 bag = FrameGetChild(frame, b))
              FrameDestroy(bag);
      } else if (n.notifyId == INV_BAG_NOTIFY_REBUILT) {
        FrameUpdateLayout(frame);
      }
      return;
    }
    switch (n.childId) {
      case INV_CHILD_BAGS:
        if (n.notifyId == 6) {
          if (n.value != INV_BAG_EQUIPMENT_PACK)
            FrameNotify(frame, INV_NOTIFY_RAISE, 0, 0);
          if (n.value != open)
            SelectBag(n.value);
        } else if (n.notifyId == 7) {
          if (n.value != open && HoldsBag(n.value) && !AskPackOnly(frame)) {
            if (open < INV_BARS)
              if (const u32 bag = FrameGetChild(frame, open))
                FrameShow(bag, false);
            open = INV_NO_BAG;
            FrameInvalidateLayout(frame);
            SelectBag(n.value);
          }
        }
        break;
      case INV_CHILD_EQUIPMENT:
        if (n.notifyId == 6)
          FrameNotify(frame, 9, 0, 0);
        else if (n.notifyId == 7)
          FrameNotify(frame, 10, 0, 0);
        break;
      case INV_CHILD_ROSTER:
        if (n.notifyId == 6)
          SetTitle(n.value);
        break;
    }
  }
};

}  // namespace inv_impl

void InvBagsHotkeys(const u32* remap, u32 count, u32 out[INV_BARS]) {
  for (u32 bar = 0; bar < INV_BARS; ++bar)
    out[bar] = 0;
  for (u32 i = 0; remap && i < count; ++i)
    if (remap[i] >= INV_KEY_BAG_FIRST && remap[i] <= INV_KEY_BAG_LAST)
      out[remap[i] - INV_KEY_BAG_FIRST] = i;
}

EInvBarDrop InvBagsDecideDrop(const InvBarItem& item, bool barOccupied) {
  if (item.bag) {
    if (item.bagSlot != INV_NO_BAG)
      return (item.hasContents || !barOccupied) ? INV_BAR_MOVE_BAG : INV_BAR_BAG_INTO;
    if (!barOccupied)
      return INV_BAR_EQUIP_BAG;
    return INV_BAR_MOVE;
  }
  if (item.equipSlot != inv_impl::NO_EQUIP_SLOT)
    return INV_BAR_UNEQUIP;
  return INV_BAR_MOVE;
}

u32 InvFrameProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  using namespace inv_impl;
  CInventory* self = UiCtlObjectOf<CInventory>(hdr);
  switch (hdr->msgId) {
    case FRAME_MSG_CREATE:
      return UiCtlObjectCreate<CInventory>(hdr, msg, param, [&](CInventory& o) {
        o.frame = hdr->frameId;
        FrameSetMouseFlags(o.frame, FRAME_MOUSE_DROP, 0);
        FrameCreate(o.frame, CHILD_STYLES, INV_CHILD_BAGS, &InvBagsProc, nullptr, nullptr);
        FrameCreate(o.frame, CHILD_STYLES, INV_CHILD_EQUIPMENT, &InvEquipmentProc, nullptr, nullptr);
        FrameCreate(o.frame, CHILD_STYLES, INV_CHILD_SEPARATOR, &UiCtlDividerProc, nullptr, nullptr);
        FrameCreate(o.frame, CHILD_STYLES, INV_CHILD_ROSTER, &GmPosseRosterProc, nullptr, nullptr);
        o.Restore(true);
        u32 agent = 0;
        FrameSendMessage(FrameGetChild(o.frame, INV_CHILD_ROSTER), POSSE_MSG_GET_SELECTED, nullptr,
                         &agent);
        o.SetTitle(agent);
        for (u32 key = INV_KEY_BAG_FIRST; key <= INV_KEY_BAG_LAST; ++key)
          FrameAddKeyBinding(o.frame, key, FRAME_KEY_IGNORE_MODIFIERS);
        FrameRegisterMessage(o.frame, UI_MSG_ITEM_BAG_SLOTS_SWAPPED);
        FrameRegisterMessage(o.frame, UI_MSG_ITEM_BAG_DETACHED);
      });
    case FRAME_MSG_DESTROY:
      return UiCtlObjectDestroy(hdr, msg, param, self);
  }
  if (!self)
    return FrameCallBaseProc(hdr, msg, param);
  const u32* w = static_cast<const u32*>(msg);
  switch (hdr->msgId) {
    case INV_MSG_OPEN_PACK:
      if (self->open != INV_BAG_EQUIPMENT_PACK) {
        if (self->open != INV_NO_BAG)
          self->SelectBag(self->open);
        self->SelectBag(INV_BAG_EQUIPMENT_PACK);
      }
      return 0;
    case INV_MSG_RESTORE: {
      const u32 stored = PrefGetValue(PREF_INVENTORY_BAG);
      if (stored && stored != PREF_NO_BAG && stored != self->open + 1)
        self->SelectBag(stored - 1);
      return 0;
    }
    case INV_MSG_OPEN:
      if (!AskPackOnly(self->frame) && FrameMsgValueOf(msg) != self->open)
        self->SelectBag(FrameMsgValueOf(msg));
      return 0;
    case INV_MSG_TOGGLE:
      if (!AskPackOnly(self->frame))
        self->SelectBag(FrameMsgValueOf(msg));
      return 0;
    case FRAME_MSG_KEY_DOWN: {
      const u32 key = w ? w[0] : 0;
      if (key < INV_KEY_BAG_FIRST || key > INV_KEY_BAG_LAST)
        break;
      const u32 bag = key - INV_KEY_BAG_FIRST;
      if (HoldsBag(bag)) {
        FrameNotify(self->frame, INV_NOTIFY_RAISE, 0, 0);
        if (bag != self->open)
          self->SelectBag(bag);
      }
      return 1;
    }
    case FRAME_MSG_DRAG_TARGET_OVER: {
      const auto* d = static_cast<const FrameDragMsg*>(msg);
      if (d && d->kind == INV_DRAG_GOLD_STORED) {
        if (d->acceptWord)
          *d->acceptWord = INV_ACCEPT_TAKEN;
        return 0;
      }
      break;
    }
    case FRAME_MSG_NOTIFY: {
      const auto* n = static_cast<const FrameNotifyRecord*>(msg);
      if (n && n->frameId != self->frame && FrameGetParent(n->frameId) == self->frame) {
        self->OnNotify(*n);
        return 0;
      }
      break;
    }
    case FRAME_MSG_LAYOUT: {
      const u32 result = FrameCallBaseProc(hdr, msg, param);
      if (const auto* l = static_cast<const FrameLayoutMsg*>(msg))
        self->Arrange(l->width, l->height, true, nullptr);
      return result;
    }
    case FRAME_MSG_MEASURE: {
      auto* m = static_cast<FrameMeasureMsg*>(msg);
      if (m && m->outDims)
        self->Arrange(m->availWidth > 0 ? m->availWidth : 100000, 100000, false, m->outDims);
      return 0;
    }
    case UI_MSG_ITEM_BAG_SLOTS_SWAPPED:
      if (w && (w[1] == self->open || w[2] == self->open))
        self->SelectBag(self->open);
      return 0;
    case UI_MSG_ITEM_BAG_DETACHED:
      if (w && w[1] == self->open)
        self->SelectBag(self->open);
      return 0;
  }
  return FrameCallBaseProc(hdr, msg, param);
}

// ---- the bags bar -------------------------------------------------------------

namespace inv_impl {

const char16_t* const BAR_NAMES[INV_BARS] = {u"Slot1", u"Slot2", u"Slot3", u"Slot4", u"Slot5"};

struct CBags {
  u32 frame = 0;
  u32 items[INV_BARS] = {};
  u32 waiting = INV_NO_BAG;

  void Show(u32 bar) {
    const u32 slot = FrameGetChild(frame, bar);
    FrameSendMessage(slot, INV_SLOT_MSG_ITEM, FrameMsgValue(items[bar]), nullptr);
    FrameSendMessage(slot, INV_SLOT_MSG_FLAGS, FrameMsgValue(BAR_SLOT_FLAGS), nullptr);
  }
  void UpdateHotkeys() {
    u32 remap[KEY_REMAP_COUNT] = {};
    FrameGetKeyRemap(KEY_REMAP_COUNT, remap);
    u32 osKey[INV_BARS] = {};
    InvBagsHotkeys(remap, KEY_REMAP_COUNT, osKey);
    for (u32 bar = 0; bar < INV_BARS; ++bar)
      FrameSendMessage(FrameGetChild(frame, bar), INV_SLOT_MSG_HOTKEY, FrameMsgValue(osKey[bar]),
                       nullptr);
  }
  void OnDrop(u32 bar, u32 item, u32 split) {
    if (!ItemCliValidate(item))
      return;
    const u32 bagSlot = BagOfBar(bar);
    InvBarItem facts = {};
    facts.bag = ItemCliGetData(item)->type == ITEM_TYPE_BAG;
    facts.bagSlot = INV_NO_BAG;
    facts.equipSlot = ItemCliGetEquippedSlot(item);
    if (facts.bag) {
      u32 count = 0;
      ItemCliGetBagContents(item, &facts.bagSlot, &count);
      facts.hasContents = count != 0;
      if (facts.bagSlot >= ITEM_BAG_SLOTS)
        facts.bagSlot = INV_NO_BAG;
    }
    switch (InvBagsDecideDrop(facts, items[bar] != 0)) {
      case INV_BAR_MOVE_BAG: ItemCliUnequipBag(s32(facts.bagSlot), s32(bar)); break;
      case INV_BAR_BAG_INTO: ItemCliUnequipBagItem(item, bagSlot, ANY_SLOT); break;
      case INV_BAR_EQUIP_BAG: ItemCliEquipBag(item, bar); break;
      case INV_BAR_UNEQUIP:
        GmItemUnequipToBag(GmItemGetAgentOfInventory(ItemCliGetItemInventoryId(item)),
                           facts.equipSlot, bagSlot, ANY_SLOT);
        break;
      case INV_BAR_MOVE: {
        const bool canSplit = split && ItemCliGetQuantity(item) >= 2;
        u32 record[4] = {item, bagSlot, ANY_SLOT, canSplit ? 1u : 0u};
        FrameBroadcastMessage(UI_MSG_INV_MOVE_ITEM, record, nullptr);
        break;
      }
    }
  }
};

}  // namespace inv_impl

u32 InvBagsProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  using namespace inv_impl;
  CBags* self = UiCtlObjectOf<CBags>(hdr);
  switch (hdr->msgId) {
    case FRAME_MSG_CREATE:
      return UiCtlObjectCreate<CBags>(hdr, msg, param, [&](CBags& o) {
        o.frame = hdr->frameId;
        FrameSetMouseFlags(o.frame, 0, u32(-1));
        for (u32 bar = 0; bar < INV_BARS; ++bar)
          FrameCreate(o.frame, CHILD_STYLES, bar, &InvSlotProc, nullptr, BAR_NAMES[bar]);
        FrameCreate(o.frame, CHILD_STYLES, CHILD_TRASH, &InvTrashProc, nullptr, u"Trash");
        FrameSetForm(o.frame, u"Inventory-Bags");
        for (u32 bar = 0; bar < INV_BARS; ++bar) {
          const u32 bag = BagOfBar(bar);
          o.items[bar] = ItemCliHasInventory() ? ItemCliGetBagItemId(bag) : 0;
          o.Show(bar);
          FrameSendMessage(FrameGetChild(o.frame, bar), INV_SLOT_MSG_BACKGROUND,
                           FrameMsgValue(BAR_BACKGROUNDS[bar]), nullptr);
        }
        o.UpdateHotkeys();
        FrameRegisterMessage(o.frame, UI_MSG_ITEM_BAG_ATTACHED);
        FrameRegisterMessage(o.frame, UI_MSG_ITEM_BAG_SLOTS_SWAPPED);
        FrameRegisterMessage(o.frame, UI_MSG_ITEM_BAG_DETACHED);
      });
    case FRAME_MSG_DESTROY:
      return UiCtlObjectDestroy(hdr, msg, param, self);
  }
  if (!self)
    return FrameCallBaseProc(hdr, msg, param);
  const u32* w = static_cast<const u32*>(msg);
  switch (hdr->msgId) {
    case INV_MSG_OPEN_PACK: {
      const u32 open = FrameMsgValueOf(msg);
      for (u32 bar = 0; bar < INV_BARS; ++bar)
        FrameSendMessage(FrameGetChild(self->frame, bar), INV_SLOT_MSG_BACKGROUND,
                         FrameMsgValue(BagOfBar(bar) == open ? BAR_SELECTED : BAR_BACKGROUNDS[bar]),
                         nullptr);
      return 0;
    }
    case FRAME_MSG_KEY_REMAP:
      self->UpdateHotkeys();
      break;
    case FRAME_MSG_MEASURE: {
      auto* m = static_cast<FrameMeasureMsg*>(msg);
      if (m && m->outDims) {
        m->outDims[0] = float(INV_BARS + 1) * 41 + 6;
        m->outDims[1] = INV_SLOT_HEIGHT + 4;
      }
      return 0;
    }
    case UI_MSG_ITEM_BAG_ATTACHED:
      if (w && w[1] < INV_BARS) {
        self->items[BarOfBag(w[1])] = w[2];
        self->Show(BarOfBag(w[1]));
      }
      return 0;
    case UI_MSG_ITEM_BAG_SLOTS_SWAPPED:
      if (w && w[1] < INV_BARS && w[2] < INV_BARS) {
        std::swap(self->items[BarOfBag(w[1])], self->items[BarOfBag(w[2])]);
        self->Show(BarOfBag(w[1]));
        self->Show(BarOfBag(w[2]));
      }
      return 0;
    case UI_MSG_ITEM_BAG_DETACHED:
      if (w && w[1] < INV_BARS) {
        self->items[BarOfBag(w[1])] = 0;
        self->Show(BarOfBag(w[1]));
      }
      return 0;
    case FRAME_MSG_NOTIFY: {
      const auto* n = static_cast<const FrameNotifyRecord*>(msg);
      if (!n || FrameGetParent(n->frameId) != self->frame || n->childId >= INV_BARS)
        break;
      const u32 frame = self->frame;
      switch (n->notifyId) {
        case INV_SLOT_NOTIFY_CLICK:
          FrameNotify(frame, 6, BagOfBar(n->childId), 0);
          return 0;
        case INV_SLOT_NOTIFY_HOVER:
          FrameNotify(frame, 7, BagOfBar(n->childId), 0);
          return 0;
        case INV_SLOT_NOTIFY_MOVE:
          if (n->param) {
            const auto* r = reinterpret_cast<const InvMoveRecord*>(n->param);
            self->OnDrop(n->childId, r->item, r->split);
          }
          return 0;
      }
      return 0;
    }
  }
  return FrameCallBaseProc(hdr, msg, param);
}

// ---- the trash ----------------------------------------------------------------

u32 InvTrashProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  using namespace inv_impl;
  switch (hdr->msgId) {
    case FRAME_MSG_CREATE: {
      const u32 result = FrameCallBaseProc(hdr, msg, param);
      FrameSetMouseFlags(hdr->frameId, FRAME_MOUSE_DROP, 0);
      return result;
    }
    case FRAME_MSG_MEASURE: {
      auto* m = static_cast<FrameMeasureMsg*>(msg);
      if (m && m->outDims) {
        m->outDims[0] = INV_SLOT_WIDTH;
        m->outDims[1] = INV_SLOT_HEIGHT;
      }
      return 0;
    }
    case FRAME_MSG_PAINT_DONE: {
      const auto* done = static_cast<const FramePaintDoneMsg*>(msg);
      if (done && (done->invalidLayers & 1)) {
        char16_t name[FILE_ID_MAX_PATH];
        FileIdToName(INV_TRASH_ART, name);
        const float pos[2] = {0, 0}, size[2] = {32, 32};
        FrameAddArtContent(hdr->frameId, done->clientRect, name, Coord2u{32, 32}, pos, size, 7, 0,
                           0, nullptr);
      }
      break;
    }
    case FRAME_MSG_DRAG_TARGET_OVER: {
      const auto* d = static_cast<const FrameDragMsg*>(msg);
      if (!d || !d->acceptWord)
        return 0;
      u32 item = 0;
      if (d->data)
        item = *static_cast<const u32*>(d->data);
      s32 code = INV_ACCEPT_NONE;
      if (d->kind == INV_DRAG_ITEM) {
        code = INV_ACCEPT_TRASH;
      } else if (d->kind == INV_DRAG_BAG_ITEM && ItemCliValidate(item)) {
        u32 bagSlot = INV_NO_BAG, count = 0;
        ItemCliGetBagContents(item, &bagSlot, &count);
        if (!count && bagSlot != 0)
          code = INV_ACCEPT_TRASH;
      }
      *d->acceptWord = code;
      return 0;
    }
    case FRAME_MSG_DRAG_TARGET: {
      const auto* d = static_cast<const FrameDragMsg*>(msg);
      if (!d || !d->data || (d->kind != INV_DRAG_ITEM && d->kind != INV_DRAG_BAG_ITEM))
        return 0;
      const u32 item = *static_cast<const u32*>(d->data);
      if (!ItemCliValidate(item))
        return 0;
      if (const u32 old = FrameGetChild(hdr->frameId, 0))
        FrameDestroy(old);
      const char16_t* name = ItemCliGetName(item, 255, 0);
      const std::u16string nameCoded = name ? name : u"";
      const std::u16string text = TextEncodeParams(INV_TRASH_TEXT, TEXT_PARAM_CODED1,
                                                   nameCoded.c_str());
      const u32 dialog = UiCtlDlgMsgCreate(hdr->frameId, TRASH_DIALOG_STYLES, 0, text.c_str());
      if (!dialog)
        return 0;
      UiCtlDlgMsgSetLabel(dialog, DLG_MSG_MSG_SET_BTN_5, TEXT_YES);
      UiCtlDlgMsgSetLabel(dialog, DLG_MSG_MSG_SET_BTN_2, TEXT_NO);
      FrameSetData(dialog, item);
      return 0;
    }
    case FRAME_MSG_NOTIFY: {
      const auto* n = static_cast<const FrameNotifyRecord*>(msg);
      if (!n || n->childId != 0 || FrameGetParent(n->frameId) != hdr->frameId ||
          (n->notifyId != 9 && n->notifyId != DIALOG_CONFIRMED && n->notifyId != 11))
        break;
      const u32 dialog = n->frameId;
      if (n->notifyId == DIALOG_CONFIRMED) {
        const u32 item = u32(FrameGetData(dialog));
        if (ItemCliValidate(item))
          ItemCliDestroyItem(item);
      }
      if (FrameIsValid(dialog))
        FrameDestroy(dialog);
      return 0;
    }
  }
  return FrameCallBaseProc(hdr, msg, param);
}
