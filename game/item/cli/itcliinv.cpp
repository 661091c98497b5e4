// Bags, inventories, equipment, weapon sets and gold: the operations the
// received rows run, and the queries of the windows.
#include <cstdint>

#include "base/os/errdump/ederror.h"
#include "base/rtl/log.h"
#include "game/const/schema/consttables.h"
#include "game/item/cli/itemint.h"
#include "game/uimsg/uimsg.h"
#include "net/gamemsg/itemmsg.h"

namespace {

ItemInventory* Inventory(u32 msgId, u32 agent) {
  ItemInventory* inventory = IItemFindInventory(agent);
  if (!inventory)
    IItemRefuse(msgId, "no inventory for agent", agent);
  return inventory;
}

u32 AgentOf(const ItemBag* bag) {
  return bag->inventory ? bag->inventory->agent : 0;
}

void ReannounceHand(ItemInventory* inventory, u32 slot) {
  if (!inventory)
    return;
  ItemBag* equip = inventory->bagEquip;
  if (equip && slot < equip->slots.size() && equip->slots[slot]) {
    ItemRec* item = equip->slots[slot];
    IItemBroadcast(UI_MSG_ITEM_EQUIPPED,
                   {inventory->agent, item->itemId, slot, IItemVisibility(inventory, slot, item)});
  }
  if (slot == 0 && inventory->held && inventory->held->data.type == 6)
    IItemBroadcast(UI_MSG_ITEM_EQUIPPED, {inventory->agent, inventory->held->itemId, 0, 1});
}

ItemRec* EquipSlot(const ItemInventory* inventory, u32 slot) {
  const ItemBag* equip = inventory->bagEquip;
  return equip && slot < equip->slots.size() ? equip->slots[slot] : nullptr;
}

void RefreshCurrentSet(ItemInventory* inventory) {
  if (!inventory || inventory->foreign)
    return;
  IItemSetWeaponSet(0, inventory->agent, inventory->currentSet,
                    EquipSlot(inventory, 0) ? EquipSlot(inventory, 0)->itemId : 0,
                    EquipSlot(inventory, 1) ? EquipSlot(inventory, 1)->itemId : 0);
}

// Sets set k of an inventory to (weapon, off-hand), announcing each change.
void SetSet(ItemInventory* inventory, u32 set, ItemRec* weapon, ItemRec* offhand) {
  ItemRec* want[2] = {weapon, offhand};
  for (u32 hand = 0; hand < 2; ++hand) {
    ItemRec*& stored = inventory->sets[set][hand];
    if (stored == want[hand])
      continue;
    if (stored) {
      stored->setMask &= ~(1u << set);
      IItemBroadcast(UI_MSG_ITEM_SET_MASK, {inventory->agent, stored->itemId, stored->setMask});
    }
    if (want[hand]) {
      want[hand]->setMask |= 1u << set;
      IItemBroadcast(UI_MSG_ITEM_SET_MASK,
                     {inventory->agent, want[hand]->itemId, want[hand]->setMask});
    }
    stored = want[hand];
  }
  IItemBroadcast(UI_MSG_ITEM_WEAPON_SET_CHANGED, {inventory->agent, set});
}

// The item leaves every weapon set it belongs to.
void LeaveSets(ItemInventory* inventory, ItemRec* item) {
  if (!inventory || inventory->foreign || !item->setMask)
    return;
  const u32 slot = ItemTypeGetRow(item->data.type).equipSlot;
  if (slot != 0 && slot != 1)
    return;
  const u32 mask = item->setMask & ITEM_EQUIP_SET_MASK;
  for (u32 set = 0; set < ITEM_PLAYER_EQUIP_SETS; ++set) {
    if (!(mask & (1u << set)))
      continue;
    if (slot == 1)
      SetSet(inventory, set, inventory->sets[set][0], nullptr);
    else
      SetSet(inventory, set, nullptr, inventory->sets[set][1]);
  }
  // A pointer left behind by a hand the item was never classified for.
  for (auto& pair : inventory->sets)
    for (ItemRec*& p : pair)
      if (p == item)
        p = nullptr;
  item->setMask = 0;
}

// Puts an item into an empty slot of a bag, with the announcements.
bool PutInto(u32 msgId, ItemBag* bag, u32 slot, ItemRec* item) {
  if (slot >= bag->slots.size()) {
    IItemRefuse(msgId, "slot outside the bag:", slot);
    return false;
  }
  if (bag->slots[slot]) {
    IItemRefuse(msgId, "slot already holds an item:", slot);
    return false;
  }
  bag->slots[slot] = item;
  ++bag->itemCount;
  item->internalFlags |= ITEM_INTERNAL_INVENTORY;
  item->parentBag = bag;
  item->slot = slot;
  ItemInventory* inventory = bag->inventory;
  const u32 agent = AgentOf(bag);
  if (bag->type == ITEM_BAG_EQUIP) {
    IItemBroadcast(UI_MSG_ITEM_EQUIPPED,
                   {agent, item->itemId, slot, IItemVisibility(inventory, slot, item)});
    if (slot < 2)
      ReannounceHand(inventory, 1 - slot);
    if (slot < 2)
      RefreshCurrentSet(inventory);
  } else if (bag->type >= ITEM_BAG_BASIC && bag->type <= ITEM_BAG_FIFTH) {
    IItemBroadcast(UI_MSG_ITEM_PUT, {agent, item->itemId, bag->bagSlot, slot});
  }
  return true;
}

// Empties a bag's slots without announcements (the bag goes away).
void DropItems(ItemBag* bag) {
  for (ItemRec*& item : bag->slots) {
    if (!item)
      continue;
    item->internalFlags &= ~ITEM_INTERNAL_INVENTORY;
    item->parentBag = nullptr;
    item->slot = 0;
    item = nullptr;
  }
  bag->itemCount = 0;
}

void Detach(ItemInventory* inventory, ItemBag* bag, bool announce);

}  // namespace

ItemInventory* IItemFindInventory(u32 agent) {
  auto& table = IItemState()->inventories;
  auto it = table.find(agent);
  return it == table.end() ? nullptr : it->second.get();
}

ItemBag* IItemFindBag(u32 bagId) {
  for (auto& bag : IItemState()->bags)
    if (bag && bag->bagId == bagId)
      return bag.get();
  return nullptr;
}

ItemBag* IItemBagInSlot(ItemInventory* inventory, u32 bagSlot) {
  return inventory && bagSlot < ITEM_BAG_SLOTS ? inventory->bags[bagSlot] : nullptr;
}

ItemInventory* IItemInventoryOf(const ItemRec* item) {
  if (item->parentBag)
    return item->parentBag->inventory;
  if (item->bag)
    return item->bag->inventory;
  return nullptr;
}

u32 IItemVisibility(const ItemInventory* inventory, u32 slot, const ItemRec* item) {
  if (!item || !item->IsInInventory() || !inventory)
    return 0;
  if (slot == 0)
    return inventory->held ? 0 : 1;
  if (slot == 1) {
    if (inventory->held)
      return 0;
    const ItemRec* weapon = EquipSlot(inventory, 0);
    return !weapon || !(weapon->data.flags & ITEM_FLAG_TWO_HANDED) ? 1 : 0;
  }
  return 1;
}

void IItemTakeOut(ItemRec* item) {
  ItemBag* bag = item->parentBag;
  if (!bag) {
    item->internalFlags &= ~ITEM_INTERNAL_INVENTORY;
    return;
  }
  const u32 slot = item->slot;
  if (slot >= bag->slots.size() || bag->slots[slot] != item) {
    LogPrintfAnsi(2, "Item %u is not in the slot it names; its links are cleared", item->itemId);
    item->parentBag = nullptr;
    item->slot = 0;
    item->internalFlags &= ~ITEM_INTERNAL_INVENTORY;
    return;
  }
  bag->slots[slot] = nullptr;
  --bag->itemCount;
  item->internalFlags &= ~ITEM_INTERNAL_INVENTORY;
  item->parentBag = nullptr;
  item->slot = 0;
  ItemInventory* inventory = bag->inventory;
  const u32 agent = AgentOf(bag);
  if (bag->type == ITEM_BAG_EQUIP) {
    IItemBroadcast(UI_MSG_ITEM_UNEQUIPPED, {agent, item->itemId, slot});
    if (slot < 2)
      ReannounceHand(inventory, 1 - slot);
  }
  if (bag->type >= ITEM_BAG_BASIC && bag->type <= ITEM_BAG_FIFTH)
    IItemBroadcast(UI_MSG_ITEM_TAKEN, {agent, item->itemId, bag->bagSlot, slot});
  if (bag->type == ITEM_BAG_EQUIP && slot < 2)
    RefreshCurrentSet(inventory);
}

void IItemReleaseBag(ItemBag* bag) {
  ItemState* s = IItemState();
  ASSERTMSG(bag->index < s->bags.size() && s->bags[bag->index].get() == bag,
            "slot != m_bagArray.Count()");
  if (bag->inventory)
    Detach(bag->inventory, bag, false);
  DropItems(bag);
  if (bag->bagItem && bag->bagItem->bag == bag)
    bag->bagItem->bag = nullptr;
  const u32 index = bag->index;
  s->bags[index].reset();
  s->freeBags.push_back(index);
}

void IItemResetBags() {
  ItemState* s = IItemState();
  for (auto& bag : s->bags) {
    if (!bag)
      continue;
    DropItems(bag.get());
    if (bag->bagItem && bag->bagItem->bag == bag.get())
      bag->bagItem->bag = nullptr;
  }
  s->bags.clear();
  s->freeBags.clear();
}

void IItemInventoryCreate(u32 agent, bool foreign) {
  ItemState* s = IItemState();
  if (IItemFindInventory(agent)) {
    IItemRefuse(ITEMMSG_INVENTORY_CREATE, "inventory exists for agent", agent);
    return;
  }
  auto inventory = std::make_unique<ItemInventory>();
  inventory->agent = agent;
  inventory->foreign = foreign;
  ItemInventory* p = inventory.get();
  s->inventories.emplace(agent, std::move(inventory));
  if (!foreign)
    s->player = p;
}

void IItemInventoryDelete(u32 msgId, u32 agent) {
  ItemState* s = IItemState();
  ItemInventory* inventory = Inventory(msgId, agent);
  if (!inventory)
    return;
  if (s->player == inventory)
    s->player = nullptr;
  for (ItemBag* bag : inventory->bags)
    if (bag)
      IItemReleaseBag(bag);
  // The equipment bag goes with its inventory: left in the table it would
  // keep pointing at it.
  if (inventory->bagEquip)
    IItemReleaseBag(inventory->bagEquip);
  for (auto& pair : inventory->sets)
    for (ItemRec* item : pair)
      if (item)
        item->setMask = 0;
  s->inventories.erase(agent);
}

namespace {

// Takes a bag out of its inventory (bag slot or equipment entry).
void Detach(ItemInventory* inventory, ItemBag* bag, bool announce) {
  if (bag->type == ITEM_BAG_EQUIP) {
    if (inventory->bagEquip == bag)
      inventory->bagEquip = nullptr;
  } else if (bag->bagSlot < ITEM_BAG_SLOTS && inventory->bags[bag->bagSlot] == bag) {
    inventory->bags[bag->bagSlot] = nullptr;
    if (bag->type == ITEM_BAG_STORAGE && inventory->storageBagCount)
      --inventory->storageBagCount;
  }
  if (announce && bag->type == ITEM_BAG_BASIC) {
    for (u32 slot = 0; slot < bag->slots.size(); ++slot)
      if (bag->slots[slot])
        IItemBroadcast(UI_MSG_ITEM_TAKEN,
                       {inventory->agent, bag->slots[slot]->itemId, bag->bagSlot, slot});
    IItemBroadcast(UI_MSG_ITEM_BAG_DETACHED, {inventory->agent, bag->bagSlot});
  }
  bag->inventory = nullptr;
}

ItemBag* NewBag(u32 type, u32 bagSlot, u32 bagId, u32 size, ItemRec* bagItem) {
  ItemState* s = IItemState();
  size = size < ITEM_BAG_SIZE_MAX ? size : ITEM_BAG_SIZE_MAX;  // 8 bits on the wire
  // A bag id sent again: the old bag leaves its inventory and the table.
  if (ItemBag* old = IItemFindBag(bagId))
    IItemReleaseBag(old);
  auto bag = std::make_unique<ItemBag>();
  u32 index;
  if (!s->freeBags.empty()) {
    index = s->freeBags.back();
    s->freeBags.pop_back();
  } else {
    index = u32(s->bags.size());
    s->bags.emplace_back();
  }
  bag->index = index;
  bag->type = type;
  bag->bagSlot = bagSlot;
  bag->bagId = bagId;
  bag->bagItem = bagItem;
  bag->slots.assign(size, nullptr);
  if (bagItem) {
    if (bagItem->bag && bagItem->bag != bag.get())
      bagItem->bag->bagItem = nullptr;
    bagItem->bag = bag.get();
  }
  s->bags[index] = std::move(bag);
  return s->bags[index].get();
}

// Makes room in a basic bag slot: a bag still in it is detached.
void DetachOccupant(u32 msgId, ItemInventory* inventory, u32 slot) {
  if (ItemBag* old = inventory->bags[slot]) {
    LogPrintfAnsi(2, "Item message %u: bag slot %u occupied; the old bag is detached", msgId,
                  slot);
    Detach(inventory, old, true);
  }
}

void AnnounceBasic(ItemInventory* inventory, ItemBag* bag) {
  if (bag->type != ITEM_BAG_BASIC)
    return;
  IItemBroadcast(UI_MSG_ITEM_BAG_ATTACHED,
                 {inventory->agent, bag->bagSlot, bag->bagItem ? bag->bagItem->itemId : 0});
  for (u32 slot = 0; slot < bag->slots.size(); ++slot)
    if (bag->slots[slot])
      IItemBroadcast(UI_MSG_ITEM_PUT,
                     {inventory->agent, bag->slots[slot]->itemId, bag->bagSlot, slot});
}

ItemRec* ItemFor(u32 msgId, u32 item) {
  if (item >= ITEM_ID_LIMIT) {
    IItemRefuse(msgId, "item id out of range:", item);
    return nullptr;
  }
  ItemRec* rec = IItemFind(item);
  if (!rec)
    IItemRefuse(msgId, "no record for item", item);
  return rec;
}

ItemBag* BagFor(u32 msgId, ItemInventory* inventory, u32 bagId) {
  ItemBag* bag = IItemFindBag(bagId);
  if (!bag)
    IItemRefuse(msgId, "no bag with id", bagId);
  else if (bag->inventory != inventory)
    IItemRefuse(msgId, "the bag is not attached to the inventory:", bagId), bag = nullptr;
  return bag;
}

}  // namespace

void IItemBagCreate(u32 msgId, u32 agent, u32 type, u32 bagSlot, u32 bagId, u32 size,
                    u32 bagItemId) {
  ItemInventory* inventory = Inventory(msgId, agent);
  if (!inventory)
    return;
  u32 slot = ITEM_BAG_SLOTS;
  if (type == ITEM_BAG_BASIC && bagSlot <= ITEM_BAG_SLOT_BASIC_LAST)
    slot = bagSlot;
  else if (type == ITEM_BAG_STORAGE && bagSlot > ITEM_BAG_SLOT_AUX && bagSlot < ITEM_BAG_SLOTS)
    slot = bagSlot;
  else if (type == ITEM_BAG_AUX)
    slot = ITEM_BAG_SLOT_AUX;
  else if (type == ITEM_BAG_FIFTH)
    slot = ITEM_BAG_SLOT_FIFTH;
  if ((type == ITEM_BAG_BASIC || type == ITEM_BAG_STORAGE) && slot == ITEM_BAG_SLOTS) {
    IItemRefuse(msgId, "bag slot outside the bag type's slots:", bagSlot);
    return;
  }
  ItemRec* bagItem = bagItemId ? ItemFor(msgId, bagItemId) : nullptr;
  if (bagItemId && !bagItem)
    return;
  ItemBag* bag = NewBag(type, slot, bagId, size, bagItem);
  if (bagItem)
    bagItem->internalFlags |= ITEM_INTERNAL_INVENTORY;
  if (type == ITEM_BAG_EQUIP) {
    if (inventory->bagEquip) {
      IItemRefuse(msgId, "a second equipment bag for agent", agent);
      IItemReleaseBag(bag);
      return;
    }
    inventory->bagEquip = bag;
  } else if (slot >= ITEM_BAG_SLOTS) {
    return;  // created, not attached
  } else {
    DetachOccupant(msgId, inventory, slot);
    inventory->bags[slot] = bag;
    if (type == ITEM_BAG_STORAGE)
      ++inventory->storageBagCount;
  }
  bag->inventory = inventory;
  AnnounceBasic(inventory, bag);
}

void IItemBagEquip(u32 msgId, u32 agent, u32 bagSlot, u32 bagId, u32 size, u32 bagItemId) {
  ItemInventory* inventory = Inventory(msgId, agent);
  if (!inventory)
    return;
  if (bagSlot > ITEM_BAG_SLOT_BASIC_LAST) {
    IItemRefuse(msgId, "bag slot outside the basic slots:", bagSlot);
    return;
  }
  ItemRec* bagItem = ItemFor(msgId, bagItemId);
  if (!bagItem)
    return;
  if (!bagItem->parentBag) {
    IItemRefuse(msgId, "the bag item lies in no bag:", bagItemId);
    return;
  }
  IItemTakeOut(bagItem);
  DetachOccupant(msgId, inventory, bagSlot);
  ItemBag* bag = NewBag(ITEM_BAG_BASIC, bagSlot, bagId, size, bagItem);
  bagItem->internalFlags |= ITEM_INTERNAL_INVENTORY;
  bagItem->parentBag = nullptr;
  inventory->bags[bagSlot] = bag;
  bag->inventory = inventory;
  AnnounceBasic(inventory, bag);
}

void IItemPut(u32 msgId, u32 agent, u32 itemId, u32 bagId, u32 slot, bool move) {
  ItemInventory* inventory = Inventory(msgId, agent);
  if (!inventory)
    return;
  ItemRec* item = ItemFor(msgId, itemId);
  if (!item)
    return;
  ItemBag* bag = BagFor(msgId, inventory, bagId);
  if (!bag)
    return;
  if (slot >= bag->slots.size() || (bag->slots[slot] && bag->slots[slot] != item)) {
    IItemRefuse(msgId, "slot outside the bag or taken:", slot);
    return;
  }
  // Into a new bag: the item leaves the old one first, so no slot keeps
  // pointing at it.
  if (item->parentBag) {
    if (move && bag->type == ITEM_BAG_STORAGE)
      LeaveSets(IItemInventoryOf(item), item);
    IItemTakeOut(item);
  } else if (move && bag->type == ITEM_BAG_STORAGE) {
    LeaveSets(inventory, item);
  }
  PutInto(msgId, bag, slot, item);
}

void IItemRemove(u32 msgId, u32 agent, u32 itemId) {
  if (itemId >= ITEM_ID_LIMIT || !IItemFind(itemId))
    return;
  ItemRec* item = IItemFind(itemId);
  ItemInventory* inventory = IItemInventoryOf(item);
  if (!item->parentBag) {
    IItemRefuse(msgId, "the item lies in no bag:", itemId);
    return;
  }
  (void)agent;
  IItemTakeOut(item);
  if (item->setMask)
    LeaveSets(inventory, item);
}

void IItemSwap(u32 msgId, u32 agent, u32 id1, u32 id2) {
  ItemRec* i1 = ItemFor(msgId, id1);
  ItemRec* i2 = ItemFor(msgId, id2);
  if (!i1 || !i2 || i1 == i2)
    return;
  if (!i1->IsInInventory() || !i2->IsInInventory() || !i1->parentBag || !i2->parentBag) {
    IItemRefuse(msgId, "an item to swap lies in no inventory bag, item",
                !i1->parentBag ? id1 : id2);
    return;
  }
  (void)agent;
  ItemBag* b1 = i1->parentBag;
  ItemBag* b2 = i2->parentBag;
  const u32 s1 = i1->slot, s2 = i2->slot;
  if (b1->type == ITEM_BAG_STORAGE)
    LeaveSets(IItemInventoryOf(i2), i2);
  if (b2->type == ITEM_BAG_STORAGE)
    LeaveSets(IItemInventoryOf(i1), i1);
  IItemTakeOut(i1);
  IItemTakeOut(i2);
  PutInto(msgId, b2, s2, i1);
  PutInto(msgId, b1, s1, i2);
}

void IItemBagUnequip(u32 msgId, u32 agent, u32 bagItemId, u32 bagId, u32 slot) {
  ItemInventory* inventory = Inventory(msgId, agent);
  if (!inventory)
    return;
  ItemRec* bagItem = ItemFor(msgId, bagItemId);
  if (!bagItem)
    return;
  ItemBag* bag = bagItem->bag;
  if (!bag || bag->bagSlot > ITEM_BAG_SLOT_BASIC_LAST || bag->inventory != inventory) {
    IItemRefuse(msgId, "the item provides no basic bag of the inventory:", bagItemId);
    return;
  }
  ItemBag* target = BagFor(msgId, inventory, bagId);
  if (!target || target == bag || slot >= target->slots.size() || target->slots[slot]) {
    IItemRefuse(msgId, "no room for the bag item in bag", bagId);
    return;
  }
  Detach(inventory, bag, true);
  bag->bagItem = nullptr;
  bagItem->bag = nullptr;
  PutInto(msgId, target, slot, bagItem);
}

void IItemBagDetach(u32 msgId, u32 agent, u32 bagId) {
  ItemInventory* inventory = Inventory(msgId, agent);
  if (!inventory)
    return;
  ItemBag* bag = BagFor(msgId, inventory, bagId);
  if (!bag)
    return;
  if (bag->bagItem) {
    bag->bagItem->bag = nullptr;
    bag->bagItem = nullptr;
  }
  for (ItemRec* item : bag->slots) {
    if (!item)
      continue;
    item->internalFlags &= ~ITEM_INTERNAL_INVENTORY;
    if (item->setMask)
      LeaveSets(inventory, item);
  }
  Detach(inventory, bag, true);
}

void IItemBagCompact(u32 msgId, u32 agent, u32 bagId) {
  ItemInventory* inventory = Inventory(msgId, agent);
  if (!inventory)
    return;
  ItemBag* bag = BagFor(msgId, inventory, bagId);
  if (!bag)
    return;
  u32 to = 0;
  for (u32 from = 0; from < bag->slots.size(); ++from) {
    ItemRec* item = bag->slots[from];
    if (!item)
      continue;
    bag->slots[from] = nullptr;
    bag->slots[to] = item;
    item->slot = to++;
  }
  if (bag->type == ITEM_BAG_BASIC)
    IItemBroadcast(UI_MSG_ITEM_BAG_COMPACTED, {agent, bag->bagSlot});
}

void IItemBagResize(u32 msgId, u32 agent, u32 bagId, u32 size) {
  ItemInventory* inventory = Inventory(msgId, agent);
  if (!inventory)
    return;
  ItemBag* bag = BagFor(msgId, inventory, bagId);
  if (!bag)
    return;
  if (size > ITEM_BAG_SIZE_MAX)
    return IItemRefuse(msgId, "bag size out of range:", size);
  // Items in the slots that go leave the bag first.
  for (u32 slot = size; slot < bag->slots.size(); ++slot)
    if (bag->slots[slot])
      IItemTakeOut(bag->slots[slot]);
  bag->slots.resize(size, nullptr);
  IItemBroadcast(UI_MSG_ITEM_BAG_RESIZED, {agent, bag->bagSlot, size});
}

void IItemBagSlotsSwap(u32 msgId, u32 agent, u32 slot1, u32 slot2) {
  ItemInventory* inventory = Inventory(msgId, agent);
  if (!inventory)
    return;
  if (slot1 > ITEM_BAG_SLOT_BASIC_LAST || slot2 > ITEM_BAG_SLOT_BASIC_LAST) {
    IItemRefuse(msgId, "bag slot outside the basic slots:", slot1 > 4 ? slot1 : slot2);
    return;
  }
  if (slot1 == slot2)
    return;
  std::swap(inventory->bags[slot1], inventory->bags[slot2]);
  if (inventory->bags[slot1])
    inventory->bags[slot1]->bagSlot = slot1;
  if (inventory->bags[slot2])
    inventory->bags[slot2]->bagSlot = slot2;
  IItemBroadcast(UI_MSG_ITEM_BAG_SLOTS_SWAPPED, {agent, slot1, slot2});
}

void IItemGold(u32 msgId, u32 agent, bool stored, s64 delta) {
  ItemInventory* inventory = Inventory(msgId, agent);
  if (!inventory)
    return;
  u32& gold = stored ? inventory->goldStored : inventory->goldCarried;
  // Gold never wraps: taking more than is held leaves none, adding past
  // what a word holds leaves the most it holds.
  const s64 sum = s64(gold) + delta;
  if (sum < 0) {
    LogPrintfAnsi(2, "Item message %u: %lld gold taken from agent %u holding %u, left at 0",
                  msgId, static_cast<long long>(-delta), agent, gold);
    gold = 0;
  } else if (sum > s64(UINT32_MAX)) {
    LogPrintfAnsi(2, "Item message %u: %lld gold given to agent %u holding %u, held at %u",
                  msgId, static_cast<long long>(delta), agent, gold, UINT32_MAX);
    gold = UINT32_MAX;
  } else {
    gold = u32(sum);
  }
  IItemBroadcast(stored ? UI_MSG_ITEM_GOLD_STORED : UI_MSG_ITEM_GOLD_CARRIED, {agent, gold});
}

void IItemSetHeld(u32 msgId, u32 agent, u32 itemId) {
  ItemInventory* inventory = Inventory(msgId, agent);
  if (!inventory)
    return;
  inventory->held = itemId < ITEM_ID_LIMIT ? IItemFind(itemId) : nullptr;
  ReannounceHand(inventory, 0);
  ReannounceHand(inventory, 1);
}

void IItemSetWeaponSet(u32 msgId, u32 agent, u32 set, u32 weaponId, u32 offhandId) {
  ItemInventory* inventory = Inventory(msgId, agent);
  if (!inventory || inventory->foreign)
    return;
  if (set >= ITEM_PLAYER_EQUIP_SETS) {
    IItemRefuse(msgId, "weapon set out of range:", set);
    return;
  }
  ItemRec* weapon = weaponId ? ItemFor(msgId, weaponId) : nullptr;
  ItemRec* offhand = offhandId ? ItemFor(msgId, offhandId) : nullptr;
  if ((weaponId && !weapon) || (offhandId && !offhand))
    return;
  SetSet(inventory, set, weapon, offhand);
}

void IItemSelectWeaponSet(u32 msgId, u32 agent, u32 set) {
  ItemInventory* inventory = Inventory(msgId, agent);
  if (!inventory || inventory->foreign)
    return;
  if (set >= ITEM_PLAYER_EQUIP_SETS) {
    IItemRefuse(msgId, "weapon set out of range:", set);
    return;
  }
  if (set == inventory->currentSet)
    return;
  inventory->currentSet = set;
  IItemBroadcast(UI_MSG_ITEM_WEAPON_SET_SELECTED, {agent, set});
}

void IItemFillPvpTemplate(u32 agent, u32 count, const u32 (*entries)[7]) {
  ItemInventory* inventory = IItemFindInventory(agent);
  if (!inventory || !inventory->equipSpec)
    return;
  ItemPvpTemplate& t = *inventory->equipSpec;
  t = ItemPvpTemplate{};
  count = count < 7 ? count : 7;
  for (u32 from = 0; from < count; ++from) {
    const u32* e = entries[from];
    // The windows name the PvP item from its table: an entry past it is
    // left out.
    if (e[1] >= ITEM_PVP_ITEM_COUNT) {
      IItemRefuse(ITEMMSG_PVP_TEMPLATE, "PvP template entry of a PvP item out of range:", e[1]);
      continue;
    }
    const u32 k = t.count++;
    t.entries[k][0] = e[0];
    t.entries[k][1] = e[1];
    // At most three upgrades, whatever the count says.
    const u32 upgrades = e[2] < ITEM_UPGRADE_SLOTS ? e[2] : ITEM_UPGRADE_SLOTS;
    t.entries[k][2] = upgrades;
    for (u32 u = 0; u < upgrades; ++u)
      t.entries[k][3 + u] = e[3 + u];
    t.entries[k][6] = e[6];
  }
  inventory->equipSpecValid = true;
  IItemBroadcast(UI_MSG_ITEM_PVP_TEMPLATE, {agent});
}

// ---- queries ----

// The player's inventory; none until the server has sent it, which the
// windows it opens before then may ask of (every caller takes none).
ItemInventory* IItemPlayer() {
  return IItemState()->player;
}

namespace {

ItemBag* PlayerBag(u32 bagSlot) {
  ItemInventory* inventory = IItemPlayer();
  ASSERTMSG(bagSlot < ITEM_BAG_SLOTS || bagSlot == ITEM_BAG_SLOTS, "bagSlot < ITEM_BAG_SLOTS");
  return IItemBagInSlot(inventory, bagSlot);
}

void IdsOfType(ItemInventory* inventory, u32 type, u32 room, u32* out, u32* count) {
  std::vector<ItemBag*> bags;
  switch (type) {
    case ITEM_BAG_BASIC:
      for (u32 s = 0; s <= ITEM_BAG_SLOT_BASIC_LAST; ++s)
        bags.push_back(inventory->bags[s]);
      break;
    case ITEM_BAG_EQUIP: bags.push_back(inventory->bagEquip); break;
    case ITEM_BAG_AUX: bags.push_back(inventory->bags[ITEM_BAG_SLOT_AUX]); break;
    case ITEM_BAG_STORAGE:
      for (u32 s = ITEM_BAG_SLOT_AUX + 1; s < ITEM_BAG_SLOTS; ++s)
        bags.push_back(inventory->bags[s]);
      break;
    case ITEM_BAG_FIFTH: bags.push_back(inventory->bags[ITEM_BAG_SLOT_FIFTH]); break;
    default: ASSERTMSG(false, "No valid case for switch variable 'bagType'"); return;
  }
  for (ItemBag* bag : bags) {
    if (!bag)
      continue;
    for (ItemRec* item : bag->slots)
      if (item && *count < room)
        out[(*count)++] = item->itemId;
  }
}

}  // namespace

bool ItemCliHasInventory() {
  return IItemState()->player != nullptr;
}

u32 ItemCliGetInventoryAgent() {
  ItemInventory* inventory = IItemPlayer();
  return inventory ? inventory->agent : 0;
}

u32 ItemCliGetGold() {
  ItemInventory* inventory = IItemPlayer();
  return inventory ? inventory->goldCarried : 0;
}

u32 ItemCliGetGoldStorage() {
  ItemInventory* inventory = IItemPlayer();
  return inventory ? inventory->goldStored : 0;
}

u32 ItemCliGetStorageBagCount() {
  ItemInventory* inventory = IItemPlayer();
  return inventory ? inventory->storageBagCount : 0;
}

u32 ItemCliGetBagId(s32 bagSlot) {
  if (bagSlot == -1)
    return 0;
  ASSERTMSG(bagSlot >= 0, "bagSlot >= 0");
  if (bagSlot < 0 || u32(bagSlot) >= ITEM_BAG_SLOTS)
    return 0;
  ItemBag* bag = PlayerBag(u32(bagSlot));
  return bag ? bag->bagId : 0;
}

u32 ItemCliGetBagItemCount(u32 bagSlot) {
  ItemBag* bag = PlayerBag(bagSlot);
  return bag ? bag->itemCount : 0;
}

u32 ItemCliGetBagItemId(u32 bagSlot) {
  ItemBag* bag = PlayerBag(bagSlot);
  return bag && bag->bagItem ? bag->bagItem->itemId : 0;
}

u32 ItemCliGetBagSize(u32 bagSlot) {
  ItemBag* bag = PlayerBag(bagSlot);
  return bag ? u32(bag->slots.size()) : 0;
}

void ItemCliGetBagItems(u32 bagSlot, std::vector<u32>* items) {
  ItemBag* bag = PlayerBag(bagSlot);
  if (!bag)
    return;
  items->resize(bag->slots.size());
  for (size_t i = 0; i < bag->slots.size(); ++i)
    (*items)[i] = bag->slots[i] ? bag->slots[i]->itemId : 0;
}

void ItemCliGetBagContents(u32 item, u32* bagSlot, u32* itemCount) {
  ItemRec* rec = IItemGet(item, "ptr");
  *bagSlot = ITEM_BAG_SLOTS;
  *itemCount = 0;
  if (rec && rec->data.type == ITEM_TYPE_BAG && rec->bag) {
    *bagSlot = rec->bag->bagSlot;
    *itemCount = rec->bag->itemCount;
  }
}

u32 ItemCliGetItemBagSlot(u32 item) {
  ItemRec* rec = IItemGet(item, "ptr");
  return rec && rec->parentBag ? rec->parentBag->bagSlot : ITEM_BAG_SLOTS;
}

u32 ItemCliGetSlotInBag(u32 item) {
  ItemRec* rec = IItemGet(item, "ptr");
  return rec ? rec->slot : 0;
}

u32 ItemCliGetItemInventoryId(u32 item) {
  const ItemRec* rec = IItemFind(item);
  const ItemInventory* inventory = rec ? IItemInventoryOf(rec) : nullptr;
  return inventory ? inventory->agent : 0;
}

u32 ItemCliGetEquippedItem(u32 agent, u32 slot, u32* visible) {
  if (visible)
    *visible = 0;
  ASSERTMSG(slot < ITEM_EQUIP_SLOTS, "slot < ITEM_EQUIP_SLOTS");
  // A hero's inventory may not have arrived yet: nothing equipped.
  ItemInventory* inventory = IItemFindInventory(agent);
  if (!inventory || slot >= ITEM_EQUIP_SLOTS)
    return 0;
  ItemRec* item = EquipSlot(inventory, slot);
  if (visible)
    *visible = IItemVisibility(inventory, slot, item);
  return item ? item->itemId : 0;
}

u32 ItemCliGetEquippedSlot(u32 item) {
  ItemRec* rec = IItemGet(item, "ptr");
  return rec && rec->parentBag && rec->parentBag->type == ITEM_BAG_EQUIP ? rec->slot
                                                                          : ITEM_EQUIP_SLOTS;
}

u32 ItemCliGetSetMask(u32 item) {
  ItemRec* rec = IItemGet(item, "ptr");
  return rec ? rec->setMask : 0;
}

u32 ItemCliGetWeaponSet() {
  ItemInventory* inventory = IItemPlayer();
  return inventory ? inventory->currentSet : 0;
}

void ItemCliGetWeaponSetItems(u32 set, u32 items[2]) {
  items[0] = items[1] = 0;
  ASSERTMSG(set < ITEM_PLAYER_EQUIP_SETS, "set < ITEM_PLAYER_EQUIP_SETS");
  ItemInventory* inventory = IItemPlayer();
  if (!inventory || set >= ITEM_PLAYER_EQUIP_SETS)
    return;
  const ItemRec* weapon = inventory->sets[set][0];
  const ItemRec* offhand = inventory->sets[set][1];
  items[0] = weapon ? weapon->itemId : 0;
  items[1] = offhand && !(weapon && (weapon->data.flags & ITEM_FLAG_TWO_HANDED)) ? offhand->itemId
                                                                                 : 0;
}

void ItemCliGetEquipmentSlotItems(u32 agent, u32 room, u32* items, u32* count) {
  *count = 0;
  ItemInventory* inventory = IItemFindInventory(agent);
  ASSERTMSG(inventory, "inventory");
  if (!inventory)
    return;
  IdsOfType(inventory, ITEM_BAG_BASIC, room, items, count);
  IdsOfType(inventory, ITEM_BAG_EQUIP, room, items, count);
}

u32 ItemCliFindNextItem(u32 defId, u32 prevItem) {
  ItemInventory* inventory = IItemPlayer();
  if (!inventory)
    return 0;
  u32 bagSlot = 0;
  u32 start = 0;
  if (prevItem) {
    ItemRec* prev = IItemGet(prevItem, "prevItem");
    if (!prev)
      return 0;
    ASSERTMSG(IItemInventoryOf(prev) == inventory, "prevItem->GetInventory() == this");
    if (!prev->parentBag || prev->parentBag->type != ITEM_BAG_BASIC ||
        IItemInventoryOf(prev) != inventory)
      return 0;
    bagSlot = prev->parentBag->bagSlot;
    start = prev->slot + 1;
  }
  for (; bagSlot < ITEM_BAG_SLOTS; ++bagSlot, start = 0) {
    ItemBag* bag = inventory->bags[bagSlot];
    if (!bag)
      continue;
    if (bag->type != ITEM_BAG_BASIC)
      return 0;
    for (u32 slot = start; slot < bag->slots.size(); ++slot)
      if (bag->slots[slot] && bag->slots[slot]->defId == defId)
        return bag->slots[slot]->itemId;
  }
  return 0;
}

bool ItemCliGetPvpEquipTemplate(u32 agent, ItemPvpTemplate* out) {
  ItemInventory* inventory = IItemFindInventory(agent);
  ASSERTMSG(inventory, "inventory");
  if (inventory && inventory->equipSpec && inventory->equipSpecValid) {
    *out = *inventory->equipSpec;
    return true;
  }
  *out = ItemPvpTemplate{};
  return false;
}

bool ItemCliHasPvpEquipTemplate(u32 agent) {
  ItemInventory* inventory = IItemFindInventory(agent);
  return inventory && inventory->equipSpec && inventory->equipSpecValid;
}

bool ItemCliHasInventoryOf(u32 agent) {
  return agent && IItemFindInventory(agent) != nullptr;
}

void ItemCliClearPvpEquipTemplate(u32 agent) {
  ItemInventory* inventory = IItemFindInventory(agent);
  ASSERTMSG(inventory, "inventory");
  if (!inventory)
    return;
  if (!inventory->equipSpec)
    inventory->equipSpec = std::make_unique<ItemPvpTemplate>();
  *inventory->equipSpec = ItemPvpTemplate{};
  inventory->equipSpecValid = false;
  const GameMsgWord msg{ITEMMSG_SEND_CLEAR_PVP_TEMPLATE, agent};
  IItemSend(sizeof(msg), &msg);
}
