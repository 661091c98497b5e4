// The item client: the game client's copy of every item the game server has
// told it about (in the inventories of the player, heroes and other agents,
// lying in the world, offered by traders), grouped into bags and bags into
// one inventory per agent; the requests the windows make of the server; the
// names and descriptions of items.
//
// State lives in property-context slot 16 (PROP_SLOT_ITEM) of the calling
// thread and is used on the thread that pumps the client's event context; no
// locks. Every change arrives as a received row of channel 0 and is told to
// the windows as a UI message (game/uimsg/uimsg.h). Ids from the server are
// checked where they enter: an item id at or above ITEM_ID_LIMIT, an unknown
// inventory or bag, a slot outside its bag is logged and the row dropped.
// The queries below assert on the program's own mistakes (an item id that
// names no record, a missing inventory); the ones marked "never asserts"
// are those windows use to test ids that may be stale. Texts handed out
// (names, descriptions, gold) are coded texts valid until the next call of
// the item client on this thread.
#pragma once

#include <vector>

#include "base/rtl/types.h"
#include "game/item/itemname.h"
#include "game/item/itemtype.h"

constexpr u32 ITEM_ID_LIMIT = 1u << 20;  // item ids are below this
constexpr u32 ITEM_TYPE_BAG = 3;
constexpr u32 ITEM_TYPE_COMPONENT = 8;  // upgrade components and unlockable items
constexpr u32 ITEM_TYPE_DYE = 10;
constexpr u32 ITEM_BAG_SLOTS = 21;  // 21 means no bag slot
constexpr u32 ITEM_BAG_SLOT_BASIC_FIRST = 0;
constexpr u32 ITEM_BAG_SLOT_BASIC_LAST = 4;
constexpr u32 ITEM_BAG_SLOT_AUX = 6;
constexpr u32 ITEM_BAG_SLOT_FIFTH = 5;
constexpr u32 ITEM_BAG_SIZE_MAX = 255;
constexpr u32 ITEM_PLAYER_EQUIP_SETS = 4;
constexpr u32 ITEM_EQUIP_SET_MASK = 15;
constexpr u32 ITEM_UPGRADE_SLOTS = 3;
constexpr u32 ITEM_UPGRADE_SLOTS_MAX = 4;
constexpr u32 ITEM_PVP_UNLOCK_COUNT = 390;
constexpr u32 ITEM_DYE_MIX_MAX = 4;
constexpr u32 ITEM_FLAG_COMPOSITE = 0x4;
constexpr u32 ITEM_FLAG_LOOT_DEF = 0x40;
constexpr u32 ITEM_FLAG_NO_SALVAGE = 0x80;
constexpr u32 ITEM_FLAG_TWO_HANDED = 0x200000;
constexpr u32 ITEM_FLAG_PVP = 0x10000000;
constexpr u32 ITEM_FLAG_CUSTOM_COLOR = 0x20000000;  // the item carries its own colour
constexpr u32 ITEM_FLAG_MARKED = 0x40000000;
constexpr u32 ITEM_FORMULA_NONE = 1498;
constexpr u32 ITEM_PROFESSION_NONE = 11;
constexpr u32 ITEM_BOOK_NONE = 33;
constexpr u32 ITEM_TRADER_LISTS = 6;
constexpr u32 ITEM_TRADER_ENTRIES_MAX = 1024;  // pending entries kept at most
constexpr u32 ITEM_BOOK_PAGES_MAX = 256;
// Files the file table holds at most between resets: the models and book
// pages of the items a map shows come to a few thousand; rows past the
// bound are logged and dropped.
constexpr u32 ITEM_FILES_MAX = 16384;

// Bag types.
constexpr u32 ITEM_BAG_BASIC = 1;
constexpr u32 ITEM_BAG_EQUIP = 2;
constexpr u32 ITEM_BAG_AUX = 3;
constexpr u32 ITEM_BAG_STORAGE = 4;
constexpr u32 ITEM_BAG_FIFTH = 5;

// The public data block of an item.
struct ItemCliData {
  u32 fileId;  // the top bit is never stored
  u8 type;
  u8 colorVariant;
  u16 color;
  u32 value;
  u32 flags;
};

// A PvP equipment template: count entries of {equip slot, PvP item,
// upgrade count, upgrades 1..3, colour}.
struct ItemPvpTemplate {
  u32 count;
  u32 entries[7][7];
};

// ---- start-up and lifecycle ----
// Registers the item rows on channel 0 (after NetCliInitialize) and the
// world-item agent definition.
void ItemCliInitialize();
void ItemCliShutdown();
void ItemCliReset();
void ItemCliEnableFileNotify();

// ---- items ----
bool ItemCliValidate(u32 item);  // never asserts
// Whether the item's details (name, codes) have come.
bool ItemCliIsDetailed(u32 item);  // never asserts
// The detail flag the item windows test (an item whose details have come
// counts as identified); false for an unknown item.
bool ItemCliIsIdentified(u32 item);  // never asserts
const ItemCliData* ItemCliGetData(u32 item);
u32 ItemCliGetQuantity(u32 item);
// A dye's colour word (4-bit colour digits, lowest first; a single colour
// is below 16), which a dye item (type 10) carries in its colour field:
// false, and 0, for an unknown item, an item of another type or a dye
// without colours.
bool ItemCliGetDyeColor(u32 item, u32* word);  // never asserts
// The item data's second byte (its colour variant): character creation
// shows no palette for a head item whose byte is 6 or 9. 0 for an unknown
// item.
u32 ItemCliGetRarity(u32 item);
bool ItemCliGetDefId(u32 item, u32* defId);      // never asserts
bool ItemCliGetLootDefId(u32 item, u32* defId);  // never asserts
u32 ItemCliGetFormula(u32 item);
u32 ItemCliGetFormulaCount(u32 item);
// The crafting formula's multiplier of every element cost (the count that
// comes with the formula); 0 for an unknown item or one without a formula.
u32 ItemCliGetMaterialFactor(u32 item);  // never asserts
// The item's interaction byte: non-zero while the item is taken up by an
// exchange, which the windows mark. No row of this build sets it, so it
// reads 0; 0 for an unknown item.
u32 ItemCliGetInteraction(u32 item);  // never asserts
u32 ItemCliGetProfession(u32 item);
bool ItemCliHasCustomName(u32 item);
bool ItemCliIsInInventory(u32 item);
bool ItemCliIsSalvageable(u32 item);
bool ItemCliCanEquip(u32 item);
u32 ItemCliGetEquipSlotMask(u32 item);
u32 ItemCliTypeGetEquipSlot(u32 type);
bool ItemCliIsEquipSet(u32 number);
bool ItemCliCanCombine(u32 baseItem, u32 componentItem);
u32 ItemCliGetPvpItemIndex(u32 item);
u32 ItemCliGetBookId(u32 item);
u32 ItemCliGetBookColor(u32 item);
// A book item's bound pages (its modifier 648): bit n is page n + 1; 0 when
// it names none.
u32 ItemCliGetBookPageMask(u32 item);
u32 ItemCliGetDamageType(u32 item);
u32 ItemCliGetCode590(u32 item, u32* components);
u32 ItemCliGetElement(u32 item);
u32 ItemCliGetCode598(u32 item);
u32 ItemCliGetCode603(u32 item);
u32 ItemCliGetCode606(u32 item);
u32 ItemCliGetCode614(u32 item);

// ---- names and texts ----
// Null while the item or its details have not arrived.
const char16_t* ItemCliGetName(u32 item, u32 nameFlags, u32 quantity);
void ItemCliGetNameAndDescription(u32 item, u32 nameFlags, u32 quantity, u32 level,
                                  const char16_t** name, const char16_t** description);
void ItemCliGetNameAndDescriptionEx(u32 item, u32 nameFlags, u32 quantity, const char16_t** name,
                                    const char16_t** description);
// Null while the item or its details have not arrived.
const char16_t* ItemCliGetNameEx(u32 item, u32 nameFlags, u32 level);
const char16_t* ItemCliGetElementName(u32 element);
const char16_t* ItemCliFormatGold(u32 amount, u32 flag);
void ItemCliGetPvpItemName(u32 pvpItem, u32 nameFlags, const char16_t** name,
                           const char16_t** description);
bool ItemCliGetPvpItemAttribute(u32 pvpItem, u32* attribute, u32* level);
// The name and description of a PvP upgrade unlock built from the caller's
// modifier words (the account's own, or the unlock's defaults).
void ItemCliGetPvpUnlockName(u32 unlock, u32 nameFlags, u32 codeCount, const u32* codes,
                             const char16_t** name, const char16_t** description);

// ---- books ----
bool ItemCliGetBookPage(u32 item, u32 page, const char16_t* texts[4]);
u32 ItemCliFindNextItem(u32 defId, u32 prevItem);

// ---- inventories, bags, equipment (the player's unless an agent is given) ----
bool ItemCliHasInventory();
u32 ItemCliGetInventoryAgent();
u32 ItemCliGetGold();
u32 ItemCliGetGoldStorage();
u32 ItemCliGetStorageBagCount();
u32 ItemCliGetBagId(s32 bagSlot);
u32 ItemCliGetBagItemCount(u32 bagSlot);
u32 ItemCliGetBagItemId(u32 bagSlot);
u32 ItemCliGetBagSize(u32 bagSlot);
void ItemCliGetBagItems(u32 bagSlot, std::vector<u32>* items);
void ItemCliGetBagContents(u32 item, u32* bagSlot, u32* itemCount);
u32 ItemCliGetItemBagSlot(u32 item);
u32 ItemCliGetSlotInBag(u32 item);
u32 ItemCliGetItemInventoryId(u32 item);  // never asserts
// 0 while the agent's inventory has not arrived.
u32 ItemCliGetEquippedItem(u32 agent, u32 slot, u32* visible);
u32 ItemCliGetEquippedSlot(u32 item);
u32 ItemCliGetSetMask(u32 item);
u32 ItemCliGetWeaponSet();
void ItemCliGetWeaponSetItems(u32 set, u32 items[2]);
void ItemCliGetEquipmentSlotItems(u32 agent, u32 room, u32* items, u32* count);
bool ItemCliGetPvpEquipTemplate(u32 agent, ItemPvpTemplate* out);
bool ItemCliHasPvpEquipTemplate(u32 agent);  // never asserts
// Whether the inventory of that owner has arrived.
bool ItemCliHasInventoryOf(u32 agent);  // never asserts
void ItemCliClearPvpEquipTemplate(u32 agent);

// ---- requests (one message each; nothing without a game connection) ----
void ItemCliUseItem(u32 item);
void ItemCliUseItemOnItem(u32 source, u32 target, u32 value);
void ItemCliMoveToBagSlot(u32 item, u32 page, s32 bagSlot, u32 slot);
void ItemCliDestroyItem(u32 item);
void ItemCliDyeItem(u32 item, u32 count, const u32* dyes);
void ItemCliEquipBag(u32 item, u32 bagSlot);
void ItemCliCombineItems(u32 source, u32 target);
void ItemCliUseTome(u32 item, u32 skill);
// The item's option request with one value (row 107; the skill tome's
// chosen skill); the item must be known.
void ItemCliSetItemOption(u32 item, u32 value);
void ItemCliUnequipItem(u32 item);
bool ItemCliMoveItem(u32 item, s32 bagSlot, u32 slot);
void ItemCliAcceptAllAux(u32 bagSlot);
void ItemCliUnequipBag(s32 bagSlot, s32 value);
bool ItemCliMoveItemQuantity(u32 item, u32 quantity, s32 bagSlot, u32 slot);
void ItemCliTransferItem(u32 source, u32 targetInventory, u32 targetItem);
void ItemCliSalvageCancel();
void ItemCliSalvageStart();
void ItemCliSalvageDone();
void ItemCliSalvageChoose(u32 choice);
void ItemCliMoveGold(u32 carried, u32 stored);
void ItemCliApplyUpgrade(u32 value, u32 upgradeItem);
void ItemCliGiveItemToAgent(u32 targetInventory, u32 targetItem);
// The answer to the server's upgrade offer: declined (127) or accepted (128).
void ItemCliUpgradeDecline();
void ItemCliUpgradeAccept();
void ItemCliUnequipBagItem(u32 item, u32 bagSlot, u32 slot);
void ItemCliIdentifyItem(u32 item);
void ItemCliSetEquipColor(u32 slot, u32 color);
void ItemCliCreatePvpItem(u32 agent, u32 pvpItem, u32 upgradeCount, const u32* upgrades,
                          u32 color, u32 slot, u32 value);
