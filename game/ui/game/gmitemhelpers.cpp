// Item helpers: equipment masks, inventory owners, use and move requests.
#include "game/ui/game/gmitemhelpers.h"

#include "base/os/errdump/ederror.h"
#include "base/rtl/file.h"
#include "base/rtl/log.h"
#include "game/char/charcli.h"
#include "game/item/cli/itemcli.h"
#include "game/ui/uiapi.h"

// Named after the file: the library's files compile in batches.
namespace gmitemhelpers_impl {

GmItemSoundProc s_soundProc = nullptr;

void PlayUiFile(u32 fileId) {
  if (s_soundProc) {
    s_soundProc(fileId);
    return;
  }
  char16_t name[8];
  FileIdToName(fileId, name);
  UiPlaySound(name, false);
}

bool IsControlled(u32 agent) {
  return agent && agent == CharCliAgentGetControlled();
}

}  // namespace gmitemhelpers_impl

void GmItemSetSoundProc(GmItemSoundProc proc) {
  gmitemhelpers_impl::s_soundProc = proc;
}

bool GmItemEquipMaskHasBodySlot(u32 equipMask) {
  ASSERTMSG(equipMask == (equipMask & EQUIP_MASK_ALL), "equipMask == (equipMask & EQUIP_MASK_ALL)");
  return (equipMask & EQUIP_MASK_BODY) != 0;
}

bool GmItemEquipMaskHasHandSlot(u32 equipMask) {
  ASSERTMSG(equipMask == (equipMask & EQUIP_MASK_ALL), "equipMask == (equipMask & EQUIP_MASK_ALL)");
  return (equipMask & EQUIP_MASK_HANDS) != 0;
}

u32 GmItemGetAgentOfInventory(u32 inventoryId) {
  ASSERTMSG(inventoryId, "inventoryId");
  if (!inventoryId)
    return 0;
  if (inventoryId == ItemCliGetInventoryAgent())
    return CharCliAgentGetControlled();
  u32 it = 0;
  while (const CharActiveHero* hero = CharCliHeroEnumActive(&it))
    if (hero->inventory == inventoryId)
      return hero->agent;
  return 0;
}

u32 GmItemGetInventoryOfAgent(u32 agentId) {
  using namespace gmitemhelpers_impl;
  ASSERTMSG(agentId, "agentId");
  if (!agentId)
    return 0;
  if (IsControlled(agentId))
    return ItemCliGetInventoryAgent();
  u32 it = 0;
  while (const CharActiveHero* hero = CharCliHeroEnumActive(&it))
    if (hero->agent == agentId)
      return hero->inventory;
  return 0;
}

void GmItemUseOnAgent(u32 sourceItemId, u32 targetAgentId) {
  using namespace gmitemhelpers_impl;
  ASSERTMSG(sourceItemId, "sourceItemId");
  ASSERTMSG(targetAgentId, "targetAgentId");
  if (!sourceItemId || !targetAgentId)
    return;
  PlayUiFile(GM_ITEM_SOUND_USE);
  if (IsControlled(targetAgentId)) {
    CharCliUseItemOnSelf(sourceItemId);
    return;
  }
  if (const CharActiveHero* hero = CharCliHeroFindByAgent(targetAgentId)) {
    CharCliUseItemOnHero(hero->agent, sourceItemId);
    return;
  }
  LogPrintfAnsi(1, "Item %u not used: agent %u is neither the character nor an active hero",
                sourceItemId, targetAgentId);
}

void GmItemMoveToBag(u32 sourceItemId, u32 quantity, u32 targetBag, u32 slot) {
  ASSERTMSG(sourceItemId, "sourceItemId");
  ASSERTMSG(quantity, "quantity");
  ASSERTMSG(targetBag < ITEM_BAG_SLOTS, "targetBag < ITEM_BAG_SLOTS");
  if (!sourceItemId || !quantity || targetBag >= ITEM_BAG_SLOTS)
    return;
  if (!ItemCliValidate(sourceItemId)) {
    LogPrintfAnsi(1, "Move of item %u dropped: the item is gone", sourceItemId);
    return;
  }
  u32 bagSlot = ITEM_BAG_SLOTS, contents = 0;
  ItemCliGetBagContents(sourceItemId, &bagSlot, &contents);
  const bool placedBag = bagSlot != ITEM_BAG_SLOTS;
  if (placedBag && contents)
    return;  // a bag that still holds items stays where it is
  const u32 equipSlot = ItemCliGetEquippedSlot(sourceItemId);
  const u32 total = ItemCliGetQuantity(sourceItemId);
  if (equipSlot == ITEM_EQUIP_SLOTS) {
    if (placedBag)
      ItemCliUnequipBagItem(sourceItemId, targetBag, slot);
    else if (quantity == total)
      ItemCliMoveItem(sourceItemId, s32(targetBag), slot);
    else
      ItemCliMoveItemQuantity(sourceItemId, quantity, s32(targetBag), slot);
    return;
  }
  // A worn stack moves whole. The stack may have changed since the caller
  // read it, so a mismatch is logged rather than asserted.
  if (quantity != total) {
    LogPrintfAnsi(1, "Move of worn item %u dropped: %u of a stack of %u", sourceItemId, quantity,
                  total);
    return;
  }
  const u32 inventory = ItemCliGetItemInventoryId(sourceItemId);
  const u32 agent = inventory ? GmItemGetAgentOfInventory(inventory) : 0;
  if (!agent) {
    LogPrintfAnsi(1, "Move of worn item %u dropped: inventory %u has no agent of the party",
                  sourceItemId, inventory);
    return;
  }
  GmItemUnequipToBag(agent, equipSlot, targetBag, slot);
}

void GmItemUnequipToBag(u32 sourceAgentId, u32 equipSlot, u32 targetBag, u32 slot) {
  using namespace gmitemhelpers_impl;
  ASSERTMSG(sourceAgentId, "sourceAgentId");
  if (!sourceAgentId)
    return;
  PlayUiFile(GM_ITEM_SOUND_UNEQUIP);
  const u32 bagId = targetBag < ITEM_BAG_SLOTS ? ItemCliGetBagId(s32(targetBag)) : 0;
  const bool controlled = IsControlled(sourceAgentId);
  const CharActiveHero* hero = controlled ? nullptr : CharCliHeroFindByAgent(sourceAgentId);
  if (!controlled && !hero) {
    LogPrintfAnsi(1, "Equip slot %u not emptied: agent %u is neither the character nor an active "
                  "hero", equipSlot, sourceAgentId);
    return;
  }
  if (controlled)
    CharCliMoveItemToBag(equipSlot, bagId, slot);
  else
    CharCliMoveItemToAgent(hero->agent, equipSlot, bagId, slot);
}
