// Item helpers every game window uses when it handles the items of the
// player or of the player's heroes. The controlled character and each
// active hero own one inventory each; requests for the controlled character
// and for a hero go through different character-client calls. These free
// functions hide that split: they test equipment masks, map an inventory to
// its owning agent and back, and send the use and move requests for
// whichever agent owns or receives the item. They keep no state.
//
// The item client keys inventories by their owner agent, so an inventory id
// is that agent's id; the player's inventory is ItemCliGetInventoryAgent().
// An agent that is neither the controlled character nor an active hero (a
// hero may leave between a drag and its drop) is logged and nothing is
// sent; so is an item the item client no longer knows. Zero ids and masks
// with bits outside EQUIP_MASK_ALL are the caller's mistakes (assertions).
// Main thread only.
#pragma once

#include "base/rtl/types.h"
#include "game/item/itemtype.h"  // ITEM_EQUIP_SLOTS: 9 = not worn

constexpr u32 EQUIP_MASK_ALL = 0x1FF;
constexpr u32 EQUIP_MASK_HANDS = 0x003;
constexpr u32 EQUIP_MASK_BODY = 0x1FC;
constexpr u32 ITEM_SLOT_ANY = 255;   // any free slot of a bag
// Interface sounds (archive file ids).
constexpr u32 GM_ITEM_SOUND_USE = 91608;
constexpr u32 GM_ITEM_SOUND_UNEQUIP = 91625;

// Where the helpers' interface sounds go: null (the default) plays them
// (UiPlaySound); a test may listen instead.
using GmItemSoundProc = void (*)(u32 fileId);
void GmItemSetSoundProc(GmItemSoundProc proc);

bool GmItemEquipMaskHasBodySlot(u32 equipMask);
bool GmItemEquipMaskHasHandSlot(u32 equipMask);
// The agent owning an inventory: the controlled character for the player's,
// an active hero for its own, else 0.
u32 GmItemGetAgentOfInventory(u32 inventoryId);
// The inventory of an agent: the player's for the controlled character, an
// active hero's own, else 0.
u32 GmItemGetInventoryOfAgent(u32 agentId);
// Uses the item on the controlled character or an active hero (sound 91608).
void GmItemUseOnAgent(u32 sourceItemId, u32 targetAgentId);
// Moves the whole stack or `quantity` of it into bag slot `targetBag` at
// `slot` (255 any). A worn item is taken off through the character client
// and moves whole only; a bag in a bag slot that still holds items stays.
void GmItemMoveToBag(u32 sourceItemId, u32 quantity, u32 targetBag, u32 slot);
// Takes the item worn in `equipSlot` of the agent off into a bag slot
// (sound 91625).
void GmItemUnequipToBag(u32 sourceAgentId, u32 equipSlot, u32 targetBag, u32 slot);
