// The item rows of channel 0: registration, the dispatch of received rows
// (each checked where it enters), the request functions, ownership timers,
// world items, the file table, book pages and trader lists.
#include <cmath>
#include <cstring>

#include "base/os/errdump/ederror.h"
#include "base/rtl/log.h"
#include "base/rtl/time.h"
#include "game/download/download.h"
#include "game/const/schema/consttables.h"
#include "game/item/cli/itemint.h"
#include "game/uimsg/uimsg.h"
#include "net/gamemsg/itemmsg.h"

namespace {

constexpr float ASSIGN_SECONDS_MAX = 86400.0f;

// An item id of a received row: above 0 (no item) and below the limit,
// else logged.
bool IdOk(u32 msgId, u32 item) {
  if (item && item < ITEM_ID_LIMIT)
    return true;
  IItemRefuse(msgId, "item id out of range:", item);
  return false;
}

ItemRec* Existing(u32 msgId, u32 item) {
  if (!IdOk(msgId, item))
    return nullptr;
  ItemRec* rec = IItemFind(item);
  if (!rec)
    IItemRefuse(msgId, "no record for item", item);
  return rec;
}

// Every link to a record that is about to go: its bag slot, weapon sets,
// the bag it provides, held items, trader lists.
void Unlink(ItemRec* old) {
  if (old->parentBag)
    IItemTakeOut(old);
  for (auto& [agent, inventory] : IItemState()->inventories) {
    for (auto& pair : inventory->sets)
      for (ItemRec*& p : pair)
        if (p == old)
          p = nullptr;
    if (inventory->held == old)
      inventory->held = nullptr;
  }
  old->setMask = 0;
  if (old->bag) {
    old->bag->bagItem = nullptr;
    old->bag = nullptr;
  }
}

void OnGeneral(u32 msgId, const ItemMsgGeneral& m, bool fresh, bool* existed) {
  if (fresh) {
    if (ItemRec* old = IItemFind(m.item)) {
      // Re-created: the old record leaves its bag and the trader lists
      // first, so nothing keeps pointing at it.
      Unlink(old);
      IItemTraderRemove(m.item);
      IItemDestroy(old);
    }
  }
  IItemApplyGeneral(msgId, m.item, m.fileId, m.type, m.colorVariant, m.color, m.formulaPlusOne,
                    m.formulaCount, m.flags, m.value, existed);
}

void OnFull(u32 msgId, const void* raw) {
  const auto m = GameMsgCopy<ItemMsgFull>(raw);
  if (!IdOk(msgId, m.item))
    return;
  const ItemMsgGeneral g{m.id,           m.item,          m.fileId, m.type, m.colorVariant,
                         m.color,        m.formulaPlusOne, m.formulaCount, m.flags, m.value};
  bool existed = false;
  OnGeneral(msgId, g, msgId == ITEMMSG_FULL_NEW, &existed);
  ItemRec* item = IItemFind(m.item);
  const u32 count = m.codeCount < ITEMMSG_CODES_MAX ? m.codeCount : ITEMMSG_CODES_MAX;
  IItemApplyDetails(msgId, item, m.defId, m.quantity, m.baseName, ITEMMSG_BASE_NAME_CHARS, count,
                    m.codes);
  if (existed && msgId == ITEMMSG_FULL)
    IItemAnnounceChanged(item);
}

void OnRow(u32 id, const void* raw) {
  ItemState* s = IItemState();
  const auto w = GameMsgCopy<GameMsgThreeWords>(raw);  // rows of up to three words
  switch (id) {
    case ITEMMSG_ASSIGN: {
      const auto m = GameMsgCopy<ItemMsgAssign>(raw);
      ItemRec* item = Existing(id, m.item);
      if (!item)
        return;
      if (!item->IsDetailed())
        return IItemRefuse(id, "item without details:", m.item);
      // The conversion is defined only for a sane number of seconds.
      if (!(m.seconds >= 0.0f && m.seconds <= ASSIGN_SECONDS_MAX))
        return IItemRefuse(id, "reservation seconds out of range for item", m.item);
      IItemAssign(m.item, m.owner, u32(std::lround(double(m.seconds) * 1000.0)));
      return;
    }
    case ITEMMSG_309: return IItemBroadcast(UI_MSG_ITEM_309, {w.value1});
    case ITEMMSG_310: return IItemBroadcast(UI_MSG_ITEM_310, {w.value1, w.value2});
    case ITEMMSG_BOOK_PAGE: {
      const auto m = GameMsgCopy<ItemMsgBookPage>(raw);
      if (m.book >= ITEM_BOOKS)
        return IItemRefuse(id, "book out of range:", m.book);
      return IItemStoreBookPage(m.book, m.page, m.text);
    }
    case ITEMMSG_QUANTITY: {
      ItemRec* item = Existing(id, w.value1);
      if (!item || !item->IsDetailed())
        return;
      item->quantity = w.value2 & 0xFFFF;
      IItemRebuildNames(item);
      return IItemAnnounceChanged(item);
    }
    case ITEMMSG_CUSTOM_NAME: {
      const auto m = GameMsgCopy<ItemMsgCustomName>(raw);
      ItemRec* item = Existing(id, m.item);
      if (!item)
        return;
      u32 length = 0;
      while (length < ITEMMSG_CUSTOM_NAME_CHARS && m.name[length])
        ++length;
      item->customName.assign(m.name, length < ITEMMSG_CUSTOM_NAME_CHARS ? length : 0);
      item->hasCustomName = true;
      return IItemAnnounceChanged(item);
    }
    case ITEMMSG_FILE:
      if (!IdOk(id, w.value1))
        return;
      return IItemAddFiles(w.value1, 1, &w.value2);
    case ITEMMSG_315:
      if (w.value1 == 3)
        IItemBroadcast(UI_MSG_ITEM_VALUE_NOTICE, {0, w.value2});
      return;
    case ITEMMSG_316: return;
    case ITEMMSG_PUT: {
      const auto m = GameMsgCopy<ItemMsgAgentItemBag>(raw);
      IItemPut(id, m.agent, m.item, m.bagId, m.slot, false);
      ItemRec* item = IItemFind(m.item);
      if (item && item->parentBag && (item->data.flags & ITEM_FLAG_COMPOSITE))
        IItemRequestCompositeFiles(item->data.fileId);
      return;
    }
    case ITEMMSG_BAG_CREATE: {
      const auto m = GameMsgCopy<ItemMsgBagCreate>(raw);
      return IItemBagCreate(id, m.agent, m.type, m.bagSlot, m.bagId, m.size, m.bagItem);
    }
    case ITEMMSG_GOLD_CARRIED_ADD: return IItemGold(id, w.value1, false, s64(w.value2));
    case ITEMMSG_GOLD_STORED_ADD: return IItemGold(id, w.value1, true, s64(w.value2));
    case ITEMMSG_GOLD_CARRIED_SUB: return IItemGold(id, w.value1, false, -s64(w.value2));
    case ITEMMSG_GOLD_STORED_SUB: return IItemGold(id, w.value1, true, -s64(w.value2));
    case ITEMMSG_INVENTORY_DELETE:
    case ITEMMSG_INVENTORY_DELETE_2: return IItemInventoryDelete(id, w.value1);
    case ITEMMSG_BAG_COMPACT: return IItemBagCompact(id, w.value1, w.value2);
    case ITEMMSG_INVENTORY_CREATE: return IItemInventoryCreate(w.value1, w.value2 != 0);
    case ITEMMSG_BAG_EQUIP: {
      const auto m = GameMsgCopy<ItemMsgBagEquip>(raw);
      return IItemBagEquip(id, m.agent, m.bagSlot, m.bagId, m.size, m.bagItem);
    }
    case ITEMMSG_WEAPON_SET: {
      const auto m = GameMsgCopy<ItemMsgWeaponSet>(raw);
      return IItemSetWeaponSet(id, m.agent, m.set, m.weapon, m.offhand);
    }
    case ITEMMSG_WEAPON_SET_SELECT: return IItemSelectWeaponSet(id, w.value1, w.value2);
    case ITEMMSG_BAG_RESIZE: return IItemBagResize(id, w.value1, w.value2, w.value3);
    case ITEMMSG_MOVE: {
      const auto m = GameMsgCopy<ItemMsgAgentItemBag>(raw);
      return IItemPut(id, m.agent, m.item, m.bagId, m.slot, true);
    }
    case ITEMMSG_BAG_SLOTS_SWAP: return IItemBagSlotsSwap(id, w.value1, w.value2, w.value3);
    case ITEMMSG_REMOVE: return IItemRemove(id, w.value1, w.value2);
    case ITEMMSG_BAG_DETACH: return IItemBagDetach(id, w.value1, w.value2);
    case ITEMMSG_HELD: return IItemSetHeld(id, w.value1, w.value2);
    case ITEMMSG_SWAP: return IItemSwap(id, w.value1, w.value2, w.value3);
    case ITEMMSG_BAG_UNEQUIP: {
      const auto m = GameMsgCopy<ItemMsgAgentItemBag>(raw);
      return IItemBagUnequip(id, m.agent, m.item, m.bagId, m.slot);
    }
    case ITEMMSG_339: return IItemBroadcast(UI_MSG_ITEM_339, {w.value1, w.value2, w.value3});
    case ITEMMSG_PRICE:
    case ITEMMSG_PRICE_CLEAR: {
      ItemRec* item = Existing(id, w.value1);
      if (!item)
        return;
      item->price = id == ITEMMSG_PRICE ? w.value2 : 0;
      if (item->IsDetailed())
        IItemRebuildNames(item);
      return IItemAnnounceChanged(item);
    }
    case ITEMMSG_TRADER_ENTRY: {
      const auto m = GameMsgCopy<ItemMsgTraderEntry>(raw);
      return IItemTraderAdd(m.item, m.b, m.c, m.age);
    }
    case ITEMMSG_TRADER_COMMIT: return IItemTraderCommit(w.value1, w.value2);
    case ITEMMSG_UNASSIGN: {
      ItemRec* item = Existing(id, w.value1);
      if (!item)
        return;
      IItemUnassign(item);
      item->data.flags &= ~0x2000u;
      if (item->agentId && IItemAv()->AvItemLinkToChar)
        IItemAv()->AvItemLinkToChar(item->agentId, w.value2);
      return;
    }
    case ITEMMSG_PROFESSION: {
      ItemRec* item = Existing(id, w.value1);
      if (item)
        item->profession = w.value2;
      return;
    }
    case ITEMMSG_346:
      if (w.value1 && w.value1 == w.value2)
        IItemBroadcast(UI_MSG_ITEM_346, {w.value1});
      return;
    case ITEMMSG_ADD_REMOVE: {
      const u32 added = w.value1, removed = w.value2;
      if (added && added == removed)
        return IItemBroadcast(UI_MSG_ITEM_ADDED_REMOVED, {added});
      if (removed) {
        if (ItemRec* item = Existing(id, removed)) {
          Unlink(item);
          IItemDestroy(item);
          IItemBroadcast(UI_MSG_ITEM_REMOVED, {removed});
        }
      }
      if (added)
        IItemBroadcast(UI_MSG_ITEM_ADDED, {added});
      return;
    }
    case ITEMMSG_PVP_TEMPLATE: {
      const auto m = GameMsgCopy<ItemMsgPvpTemplate>(raw);
      u32 entries[ITEMMSG_TEMPLATE_ENTRIES][7];
      const u32 count = m.count < ITEMMSG_TEMPLATE_ENTRIES ? m.count : ITEMMSG_TEMPLATE_ENTRIES;
      for (u32 k = 0; k < count; ++k) {
        const ItemMsgPvpEntry& e = m.entries[k];
        entries[k][0] = e.equipSlot;
        entries[k][1] = e.pvpItem;
        entries[k][2] = e.upgradeCount;
        entries[k][3] = e.upgrades[0];
        entries[k][4] = e.upgrades[1];
        entries[k][5] = e.upgrades[2];
        entries[k][6] = e.color;
      }
      return IItemFillPvpTemplate(m.agent, count, entries);
    }
    case ITEMMSG_GENERAL:
    case ITEMMSG_GENERAL_NEW: {
      const auto m = GameMsgCopy<ItemMsgGeneral>(raw);
      if (!IdOk(id, m.item))
        return;
      bool existed = false;
      OnGeneral(id, m, id == ITEMMSG_GENERAL_NEW, &existed);
      if (existed && id == ITEMMSG_GENERAL)
        IItemAnnounceChanged(IItemFind(m.item));
      return;
    }
    case ITEMMSG_DETAILS: {
      const auto m = GameMsgCopy<ItemMsgDetails>(raw);
      ItemRec* item = Existing(id, m.item);
      if (!item)
        return;
      const u32 count = m.codeCount < ITEMMSG_CODES_MAX ? m.codeCount : ITEMMSG_CODES_MAX;
      return IItemApplyDetails(id, item, m.defId, m.quantity, m.baseName, ITEMMSG_BASE_NAME_CHARS,
                               count, m.codes);
    }
    case ITEMMSG_FULL:
    case ITEMMSG_FULL_NEW: return OnFull(id, raw);
    case ITEMMSG_354:
    case ITEMMSG_361: {
      const auto m = GameMsgCopy<ItemMsgValueList>(raw);
      const u32 e[3] = {m.count > 0 ? m.values[0] : 0, m.count > 1 ? m.values[1] : 0,
                        m.count > 2 ? m.values[2] : 0};
      return IItemBroadcast(id == ITEMMSG_354 ? UI_MSG_ITEM_354 : UI_MSG_ITEM_361,
                            {m.a, m.b, e[0], e[1], e[2]});
    }
    case ITEMMSG_355: return IItemBroadcast(UI_MSG_ITEM_355, {});
    case ITEMMSG_356: return IItemBroadcast(UI_MSG_ITEM_356, {});
    case ITEMMSG_357: return IItemBroadcast(UI_MSG_ITEM_357, {});
    case ITEMMSG_358: return IItemBroadcast(UI_MSG_ITEM_358, {w.value1});
    case ITEMMSG_ASSIGN_VIEW:
      if (IItemAv()->AvItemAssign)
        IItemAv()->AvItemAssign(w.value1, w.value2);
      return;
    case ITEMMSG_360: return IItemBroadcast(UI_MSG_ITEM_360, {w.value1, w.value2});
    case ITEMMSG_362: return IItemBroadcast(UI_MSG_ITEM_362, {});
    case ITEMMSG_363: return IItemBroadcast(UI_MSG_ITEM_363, {});
    case ITEMMSG_364: return IItemBroadcast(UI_MSG_ITEM_364, {w.value1});
    default: (void)s; return;
  }
}

MsgDispatchProc IDispatchFor(u32) {
  return &IItemMsgDispatch;
}

}  // namespace

void IItemRefuse(u32 msgId, const char* what, u32 value) {
  LogPrintfAnsi(2, "Item message %u: %s %u, dropped", msgId, what, value);
}

int IItemMsgDispatch(const void* msg, void*) {
  u32 id;
  std::memcpy(&id, msg, sizeof(id));
  // Handlers read wide shapes for short rows: they get the row over zeros.
  const std::vector<u8> row = GameMsgWiden(ItemMsgRows(), msg);
  OnRow(id, row.data());
  return 1;
}

void ItemCliInitialize() {
  GameMsgRegister(ItemMsgRows(), &IDispatchFor);
  IItemRegisterWorldItems(true);
}

void ItemCliShutdown() {
  IItemRegisterWorldItems(false);
  ItemCliReset();
}
