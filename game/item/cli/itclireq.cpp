// The item client's requests: each checks the item state, then sends one
// row of the item table on the game connection.
#include "base/os/errdump/ederror.h"
#include "base/rtl/log.h"
#include "game/const/schema/consttables.h"
#include "game/item/cli/itemint.h"
#include "net/gamemsg/itemmsg.h"

namespace {

template <typename T>
void Send(const T& msg) {
  IItemSend(sizeof(msg), &msg);
}

bool Has(u32 item, const char* what) {
  const bool ok = IItemFind(item) != nullptr;
  ASSERTMSG(ok, what);
  return ok;
}

void SendWord(u32 id, u32 value) {
  Send(GameMsgWord{id, value});
}

void SendEmpty(u32 id) {
  Send(GameMsgEmpty{id});
}

// The bag with room, or the bag of a bag slot: -1 is the first basic bag
// with room.
ItemBag* TargetBag(ItemInventory* inventory, s32 bagSlot) {
  if (bagSlot == -1) {
    for (u32 s = ITEM_BAG_SLOT_BASIC_FIRST; s <= ITEM_BAG_SLOT_BASIC_LAST; ++s) {
      ItemBag* bag = inventory->bags[s];
      if (bag && bag->itemCount < bag->slots.size())
        return bag;
    }
    return nullptr;
  }
  return bagSlot >= 0 ? IItemBagInSlot(inventory, u32(bagSlot)) : nullptr;
}

}  // namespace

void ItemCliUseItem(u32 item) {
  if (Has(item, "context->itemTable.Get(itemId)"))
    SendWord(ITEMMSG_SEND_USE, item);
}

void ItemCliUseItemOnItem(u32 source, u32 target, u32 value) {
  if (Has(source, "context->itemTable.Get(sourceItemId)") &&
      Has(target, "context->itemTable.Get(targetItemId)"))
    Send(ItemMsgSendUseOnItem{ITEMMSG_SEND_USE_ON_ITEM, source, target, value & 0xFF});
}

void ItemCliMoveToBagSlot(u32 item, u32 page, s32 bagSlot, u32 slot) {
  if (!Has(item, "context->itemTable.Get(sourceItemId)"))
    return;
  ASSERTMSG(page < 18, "page < 18");
  ItemInventory* inventory = IItemPlayer();
  if (!inventory || page >= 18)
    return;
  u32 bagId = 0;
  if (bagSlot != -1 && bagSlot != s32(ITEM_BAG_SLOTS)) {
    ItemBag* bag = bagSlot >= 0 ? IItemBagInSlot(inventory, u32(bagSlot)) : nullptr;
    if (!bag)
      return;
    bagId = bag->bagId;
  }
  Send(ItemMsgSendMoveToBagSlot{ITEMMSG_SEND_MOVE_TO_BAG_SLOT, item, page, bagId, slot});
}

void ItemCliDestroyItem(u32 item) {
  if (Has(item, "context->itemTable.Get(itemId)"))
    SendWord(ITEMMSG_SEND_DESTROY, item);
}

void ItemCliDyeItem(u32 item, u32 count, const u32* dyes) {
  if (!Has(item, "context->itemTable.Get(dstItemId)"))
    return;
  ASSERTMSG(count > 0, "dyeItemCount > 0");
  ASSERTMSG(count <= ITEM_DYE_MIX_MAX, "dyeItemCount <= ITEM_DYE_MIX_MAX");
  if (count == 0 || count > ITEM_DYE_MIX_MAX)
    return;
  ItemMsgSendDye msg{ITEMMSG_SEND_DYE, item, count, {}};
  for (u32 i = 0; i < count; ++i) {
    if (!Has(dyes[i], "context->itemTable.Get(dyeItemId[index])"))
      return;
    msg.dyes[i] = dyes[i];
  }
  Send(msg);
}

void ItemCliEquipBag(u32 item, u32 bagSlot) {
  ItemRec* rec = IItemGet(item, "context->itemTable.Get(itemId)");
  if (!rec)
    return;
  ASSERTMSG(rec->data.type == ITEM_TYPE_BAG, "item->GetType() == ITEM_TYPE_BAG");
  ASSERTMSG(!rec->bag, "!item->GetBag()");
  Send(ItemMsgSendEquipBag{ITEMMSG_SEND_EQUIP_BAG, item, (bagSlot + 1) & 0xFF});
}

void ItemCliCombineItems(u32 source, u32 target) {
  if (Has(source, "context->itemTable.Get(srcItemId)") &&
      Has(target, "context->itemTable.Get(dstItemId)"))
    Send(GameMsgTwoWords{ITEMMSG_SEND_COMBINE, source, target});
}

void ItemCliUseTome(u32 item, u32 skill) {
  ItemCliSetItemOption(item, skill);
}

void ItemCliSetItemOption(u32 item, u32 value) {
  if (Has(item, "context->itemTable.Get(itemId)"))
    Send(GameMsgTwoWords{ITEMMSG_SEND_USE_TOME, item, value});
}

void ItemCliUnequipItem(u32 item) {
  if (Has(item, "context->itemTable.Get(itemId)"))
    SendWord(ITEMMSG_SEND_UNEQUIP, item);
}

bool ItemCliMoveItem(u32 item, s32 bagSlot, u32 slot) {
  ItemInventory* inventory = IItemPlayer();
  ItemRec* rec = IItemGet(item, "context->itemTable.Get(itemId)");
  if (!inventory || !rec)
    return false;
  ItemBag* bag = TargetBag(inventory, bagSlot);
  if (!bag || (rec->parentBag == bag && rec->slot == slot))
    return false;
  Send(ItemMsgSendMove{ITEMMSG_SEND_MOVE, item, bag->bagId, slot});
  return true;
}

void ItemCliAcceptAllAux(u32 bagSlot) {
  ItemInventory* inventory = IItemPlayer();
  if (!inventory || bagSlot != ITEM_BAG_SLOT_AUX || !inventory->bags[ITEM_BAG_SLOT_AUX])
    return;
  SendWord(ITEMMSG_SEND_ACCEPT_ALL_AUX, inventory->bags[ITEM_BAG_SLOT_AUX]->bagId);
}

void ItemCliUnequipBag(s32 bagSlot, s32 value) {
  ItemInventory* inventory = IItemPlayer();
  if (!inventory || bagSlot < 0 || value < 0 || !IItemBagInSlot(inventory, u32(bagSlot)))
    return;
  Send(GameMsgTwoWords{ITEMMSG_SEND_UNEQUIP_BAG, u32(bagSlot), u32(value)});
}

bool ItemCliMoveItemQuantity(u32 item, u32 quantity, s32 bagSlot, u32 slot) {
  ItemInventory* inventory = IItemPlayer();
  ItemRec* rec = IItemGet(item, "context->itemTable.Get(itemId)");
  if (!inventory || !rec)
    return false;
  ItemBag* bag = TargetBag(inventory, bagSlot);
  if (!bag || (rec->parentBag == bag && rec->slot == slot) || quantity > rec->quantity)
    return false;
  Send(ItemMsgSendMoveQuantity{ITEMMSG_SEND_MOVE_QUANTITY, item, quantity, bag->bagId, slot});
  return true;
}

void ItemCliTransferItem(u32 source, u32 targetInventory, u32 targetItem) {
  ASSERTMSG(source, "sourceItemId");
  ASSERTMSG(targetInventory, "targetInventoryId");
  ASSERTMSG(targetItem, "targetItemId");
  const bool inventory = IItemFindInventory(targetInventory) != nullptr;
  ASSERTMSG(inventory, "context->inventoryTable.Get(targetInventoryId)");
  if (!source || !targetInventory || !targetItem || !inventory)
    return;
  if (Has(source, "context->itemTable.Get(sourceItemId)") &&
      Has(targetItem, "context->itemTable.Get(targetItemId)"))
    Send(ItemMsgSendTransfer{ITEMMSG_SEND_TRANSFER, targetInventory, source, targetItem});
}

void ItemCliSalvageCancel() {
  SendEmpty(ITEMMSG_SEND_SALVAGE_CANCEL);
}

void ItemCliSalvageStart() {
  SendEmpty(ITEMMSG_SEND_SALVAGE_START);
}

void ItemCliSalvageDone() {
  SendEmpty(ITEMMSG_SEND_SALVAGE_DONE);
}

void ItemCliSalvageChoose(u32 choice) {
  SendWord(ITEMMSG_SEND_SALVAGE_CHOOSE, choice & 0xFF);
}

void ItemCliMoveGold(u32 carried, u32 stored) {
  Send(GameMsgTwoWords{ITEMMSG_SEND_MOVE_GOLD, carried, stored});
}

void ItemCliApplyUpgrade(u32 value, u32 upgradeItem) {
  ASSERTMSG(upgradeItem, "upgradeItemId");
  if (upgradeItem && Has(upgradeItem, "context->itemTable.Get(upgradeItemId)"))
    Send(GameMsgTwoWords{ITEMMSG_SEND_APPLY_UPGRADE, value & 0xFF, upgradeItem});
}

void ItemCliGiveItemToAgent(u32 targetInventory, u32 targetItem) {
  ASSERTMSG(targetInventory, "targetInventoryId");
  ASSERTMSG(targetItem, "targetItemId");
  if (!targetInventory || !targetItem)
    return;
  if (Has(targetItem, "context->itemTable.Get(targetItemId)"))
    Send(GameMsgTwoWords{ITEMMSG_SEND_GIVE_TO_AGENT, targetInventory, targetItem});
}

void ItemCliUpgradeDecline() {
  SendEmpty(ITEMMSG_SEND_UPGRADE_DECLINE);
}

void ItemCliUpgradeAccept() {
  SendEmpty(ITEMMSG_SEND_UPGRADE_ACCEPT);
}

void ItemCliUnequipBagItem(u32 item, u32 bagSlot, u32 slot) {
  ItemRec* rec = IItemGet(item, "context->itemTable.Get(itemId)");
  if (!rec)
    return;
  ASSERTMSG(rec->data.type == ITEM_TYPE_BAG, "item->GetType() == ITEM_TYPE_BAG");
  ASSERTMSG(rec->bag, "item->GetBag()");
  ItemInventory* inventory = IItemPlayer();
  if (!inventory)
    return;
  ItemBag* bag = IItemBagInSlot(inventory, bagSlot);
  Send(ItemMsgSendUnequipBagItem{ITEMMSG_SEND_UNEQUIP_BAG_ITEM, item, bag ? bag->bagId : 0,
                                 (slot + 1) & 0xFF});
}

void ItemCliIdentifyItem(u32 item) {
  ASSERTMSG(item, "itemId");
  if (item && Has(item, "context->itemTable.Get(itemId)"))
    SendWord(ITEMMSG_SEND_IDENTIFY, item);
}

void ItemCliSetEquipColor(u32 slot, u32 color) {
  ASSERTMSG(slot < ITEM_EQUIP_SLOTS, "equipSlot < ITEM_EQUIP_SLOTS");
  ASSERTMSG(color < ITEM_COLORS, "color < ITEM_COLORS");
  if (slot < ITEM_EQUIP_SLOTS && color < ITEM_COLORS)
    Send(GameMsgTwoWords{ITEMMSG_SEND_EQUIP_COLOR, slot, color});
}

void ItemCliCreatePvpItem(u32 agent, u32 pvpItem, u32 upgradeCount, const u32* upgrades,
                          u32 color, u32 slot, u32 value) {
  const bool inventory = IItemFindInventory(agent) != nullptr;
  ASSERTMSG(inventory, "context->inventoryTable.Get(inventoryId)");
  ASSERTMSG(upgradeCount <= ITEM_UPGRADE_SLOTS, "unlockCount <= ITEM_UPGRADE_SLOTS");
  ASSERTMSG(pvpItem < ITEM_PVP_ITEM_COUNT, "pvpItemIndex < ITEM_PVP_ITEM_COUNT");
  ASSERTMSG(slot <= ITEM_EQUIP_SLOTS, "equipSlot <= ITEM_EQUIP_SLOTS");
  if (!inventory || upgradeCount > ITEM_UPGRADE_SLOTS || pvpItem >= ITEM_PVP_ITEM_COUNT ||
      slot > ITEM_EQUIP_SLOTS)
    return;
  ItemMsgSendCreatePvpItem msg{};
  msg.id = ITEMMSG_SEND_CREATE_PVP_ITEM;
  msg.agent = agent;
  msg.pvpItem = pvpItem;
  msg.upgradeCount = upgradeCount;
  for (u32 i = 0; i < upgradeCount; ++i) {
    ASSERTMSG(upgrades[i] < ITEM_PVP_UNLOCK_COUNT, "unlockId[index] < ITEM_PVP_UNLOCK_COUNT");
    if (upgrades[i] >= ITEM_PVP_UNLOCK_COUNT)
      return;
    msg.upgrades[i] = u16(upgrades[i]);
  }
  msg.color = color & 0xFF;
  msg.equipSlot = slot;
  msg.value = value & 0xFF;
  Send(msg);
}
