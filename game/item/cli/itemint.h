// Inside the item client: its state in the context slot, the records it
// keeps and what its files tell each other.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "game/agent/agent.h"
#include "game/char/avdriver.h"
#include "game/item/cli/itemcli.h"

struct ItemBag;
struct MsgConn;
struct ItemInventory;

constexpr u32 ITEM_INTERNAL_ASSIGNED = 0x1;
constexpr u32 ITEM_INTERNAL_DETAILED = 0x2;
constexpr u32 ITEM_INTERNAL_INVENTORY = 0x4;

struct ItemRec {
  u32 itemId = 0;
  u32 agentId = 0;  // world agent while the item lies on the ground
  ItemBag* bag = nullptr;  // the bag this item provides
  ItemBag* parentBag = nullptr;
  std::vector<u32> codes;  // ends with ITEM_CODE_TERMINATOR; empty before details
  bool hasCustomName = false;
  std::u16string customName;
  ItemCliData data{};
  u32 defId = 0;
  ItemCoded description, baseName, quantityName, singleName;
  u32 internalFlags = 0;
  u32 price = 0;
  u32 formula = ITEM_FORMULA_NONE;
  u32 formulaCount = 0;
  u32 quantity = 0;
  u32 setMask = 0;
  u32 profession = ITEM_PROFESSION_NONE;
  u32 slot = 0;
  u8 interaction = 0;  // ItemCliGetInteraction

  bool IsDetailed() const { return internalFlags & ITEM_INTERNAL_DETAILED; }
  bool IsInInventory() const { return internalFlags & ITEM_INTERNAL_INVENTORY; }
  bool IsAssigned() const { return internalFlags & ITEM_INTERNAL_ASSIGNED; }
};

struct ItemBag {
  u32 index = 0;  // in the bag table
  u32 type = 0;
  u32 bagSlot = ITEM_BAG_SLOTS;
  u32 bagId = 0;
  ItemRec* bagItem = nullptr;
  u32 itemCount = 0;
  ItemInventory* inventory = nullptr;
  std::vector<ItemRec*> slots;
};

struct ItemInventory {
  u32 agent = 0;
  std::array<ItemBag*, ITEM_BAG_SLOTS> bags{};
  ItemBag* bagEquip = nullptr;
  ItemRec* held = nullptr;
  u32 storageBagCount = 0;
  std::array<std::array<ItemRec*, 2>, ITEM_PLAYER_EQUIP_SETS> sets{};
  u32 currentSet = 0;
  std::unique_ptr<ItemPvpTemplate> equipSpec;
  bool equipSpecValid = false;
  bool foreign = false;
  u32 goldCarried = 0;
  u32 goldStored = 0;
};

// An ownership reservation on the agent clock.
struct ItemTimer : CAgentTimer {
  u32 item = 0;
  u32 owner = 0;
  std::vector<u32> dues;  // pending entries by due time, earliest first
  void Fire() override;
};

struct ItemTraderEntry {
  u32 item, b, c, stamp;
};
struct ItemTraderList {
  bool present = false;
  std::vector<ItemTraderEntry> entries;
  u32 value = 0;
};

struct ItemState {
  std::unordered_map<u32, std::unique_ptr<ItemTimer>> timers;
  std::vector<std::unique_ptr<ItemBag>> bags;  // the bag table, by index
  std::vector<u32> freeBags;
  std::vector<std::vector<std::array<std::u16string, 4>>> bookPages;  // survives resets
  // The file table.
  std::unordered_map<u32, u32> fileDefs;
  std::vector<u32> notifyQueue;
  bool callbackRegistered = false;
  bool notify = false;
  std::vector<std::unique_ptr<ItemRec>> items;  // indexed by item id
  std::unordered_map<u32, std::unique_ptr<ItemInventory>> inventories;
  ItemInventory* player = nullptr;
  std::vector<ItemTraderEntry> pending;
  std::array<ItemTraderList, ITEM_TRADER_LISTS> traderLists;
  u32 flagWord = 1;
  CItemNameBuilder names;
  ItemCoded scratch[2];  // texts handed out by the queries
};

ItemState* IItemState();
// The player's inventory, which must exist.
ItemInventory* IItemPlayer();
// Logs a received row that is dropped: what is wrong with it and the value.
void IItemRefuse(u32 msgId, const char* what, u32 value);
const AvDriver* IItemAv();
void IItemBroadcast(u32 id, std::initializer_list<u32> words);
void IItemSend(u32 bytes, const void* image);
// Where requests go: the network client's game connection unless a test
// points it at a connection of its own.
using ItemConnProc = MsgConn* (*)();
void IItemSetConnProc(ItemConnProc proc);

// Records.
ItemRec* IItemFind(u32 item);  // null without a record or for an id at or above the limit
ItemRec* IItemGet(u32 item, const char* what);  // asserts what when missing
void IItemApplyGeneral(u32 msgId, u32 item, u32 fileIdWord, u32 type, u32 colorVariant, u32 color,
                       u32 formulaWord, u32 formulaCount, u32 flags, u32 value, bool* existed);
void IItemApplyDetails(u32 msgId, ItemRec* item, u32 defId, u32 quantity,
                       const char16_t* baseName, u32 baseChars, u32 codeCount, const u32* codes);
void IItemRebuildNames(ItemRec* item);
void IItemAnnounceChanged(ItemRec* item);
void IItemDestroy(ItemRec* item);
void IItemClearDetails(ItemRec* item);
u32 IItemCodeA(const ItemRec* item, u32 modifier, u32 fallback);
u32 IItemCodeC(const ItemRec* item, u32 modifier, u32 fallback);

// Bags and inventories.
ItemInventory* IItemFindInventory(u32 agent);
ItemBag* IItemFindBag(u32 bagId);
ItemBag* IItemBagInSlot(ItemInventory* inventory, u32 bagSlot);
void IItemInventoryCreate(u32 agent, bool foreign);
void IItemInventoryDelete(u32 msgId, u32 agent);
void IItemBagCreate(u32 msgId, u32 agent, u32 type, u32 bagSlot, u32 bagId, u32 size, u32 bagItem);
void IItemBagEquip(u32 msgId, u32 agent, u32 bagSlot, u32 bagId, u32 size, u32 bagItem);
void IItemPut(u32 msgId, u32 agent, u32 item, u32 bagId, u32 slot, bool move);
void IItemRemove(u32 msgId, u32 agent, u32 item);
void IItemSwap(u32 msgId, u32 agent, u32 item1, u32 item2);
void IItemBagUnequip(u32 msgId, u32 agent, u32 bagItem, u32 bagId, u32 slot);
void IItemBagDetach(u32 msgId, u32 agent, u32 bagId);
void IItemBagCompact(u32 msgId, u32 agent, u32 bagId);
void IItemBagResize(u32 msgId, u32 agent, u32 bagId, u32 size);
void IItemBagSlotsSwap(u32 msgId, u32 agent, u32 slot1, u32 slot2);
void IItemGold(u32 msgId, u32 agent, bool stored, s64 delta);
void IItemSetHeld(u32 msgId, u32 agent, u32 item);
void IItemSetWeaponSet(u32 msgId, u32 agent, u32 set, u32 weapon, u32 offhand);
void IItemSelectWeaponSet(u32 msgId, u32 agent, u32 set);
void IItemFillPvpTemplate(u32 agent, u32 count, const u32 (*entries)[7]);
void IItemTakeOut(ItemRec* item);  // out of its parent bag, with the announcements
void IItemReleaseBag(ItemBag* bag);
void IItemResetBags();
u32 IItemVisibility(const ItemInventory* inventory, u32 slot, const ItemRec* item);
ItemInventory* IItemInventoryOf(const ItemRec* item);

// Timers, files, books, trader lists.
void IItemAssign(u32 item, u32 owner, u32 ms);
void IItemUnassign(ItemRec* item);
void IItemAddFiles(u32 item, u32 count, const u32* fileIds);
void IItemRequestCompositeFiles(u32 fileId);
void IItemStoreBookPage(u32 book, u32 page, const char16_t (*texts)[8]);
void IItemTraderAdd(u32 item, u32 b, u32 c, u32 age);
void IItemTraderCommit(u32 list, u32 value);
void IItemTraderRemove(u32 item);
void IItemResetFilesAndTraders();
void IItemRegisterWorldItems(bool on);

int IItemMsgDispatch(const void* msg, void*);
