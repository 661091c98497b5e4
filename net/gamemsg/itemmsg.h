// The item client's rows of channel 0 (send 99..133, receive 308..364) and
// their struct images. Item ids are 32-bit; bag ids and agent ids travel in
// 16 bits. The client checks every id against its own bounds before use.
#pragma once

#include "net/gamemsg/gamemsg.h"

constexpr u32 ITEMMSG_DYE_MAX = 4;
constexpr u32 ITEMMSG_UPGRADES_MAX = 4;
constexpr u32 ITEMMSG_SEND111_ITEMS = 6;
constexpr u32 ITEMMSG_BOOK_TEXT_CHARS = 8;
constexpr u32 ITEMMSG_CUSTOM_NAME_CHARS = 32;
constexpr u32 ITEMMSG_BASE_NAME_CHARS = 64;
constexpr u32 ITEMMSG_CODES_MAX = 64;
constexpr u32 ITEMMSG_TEMPLATE_ENTRIES = 7;
constexpr u32 ITEMMSG_VALUE_LIST = 3;

enum EItemMsg : u32 {
  // ---- sent ----
  ITEMMSG_SEND_USE = 99,
  ITEMMSG_SEND_USE_ON_ITEM = 100,
  ITEMMSG_SEND_MOVE_TO_BAG_SLOT = 101,
  ITEMMSG_SEND_102 = 102,
  ITEMMSG_SEND_DESTROY = 103,
  ITEMMSG_SEND_DYE = 104,
  ITEMMSG_SEND_EQUIP_BAG = 105,
  ITEMMSG_SEND_COMBINE = 106,
  ITEMMSG_SEND_USE_TOME = 107,
  ITEMMSG_SEND_108 = 108,
  ITEMMSG_SEND_109 = 109,
  ITEMMSG_SEND_UNEQUIP = 110,
  ITEMMSG_SEND_111 = 111,
  ITEMMSG_SEND_MOVE = 112,
  ITEMMSG_SEND_ACCEPT_ALL_AUX = 113,
  ITEMMSG_SEND_UNEQUIP_BAG = 114,
  ITEMMSG_SEND_MOVE_QUANTITY = 115,
  ITEMMSG_SEND_TRANSFER = 117,
  ITEMMSG_SEND_SALVAGE_CANCEL = 118,
  ITEMMSG_SEND_SALVAGE_START = 119,
  ITEMMSG_SEND_SALVAGE_DONE = 120,
  ITEMMSG_SEND_SALVAGE_CHOOSE = 121,
  ITEMMSG_SEND_MOVE_GOLD = 122,
  ITEMMSG_SEND_UNEQUIP_BAG_ITEM = 123,
  ITEMMSG_SEND_IDENTIFY = 124,
  ITEMMSG_SEND_APPLY_UPGRADE = 125,
  ITEMMSG_SEND_GIVE_TO_AGENT = 126,
  ITEMMSG_SEND_UPGRADE_DECLINE = 127,
  ITEMMSG_SEND_UPGRADE_ACCEPT = 128,
  ITEMMSG_SEND_129 = 129,
  ITEMMSG_SEND_EQUIP_COLOR = 130,
  ITEMMSG_SEND_CLEAR_PVP_TEMPLATE = 131,
  ITEMMSG_SEND_CREATE_PVP_ITEM = 132,
  ITEMMSG_SEND_133 = 133,

  // ---- received ----
  ITEMMSG_ASSIGN = 308,
  ITEMMSG_309 = 309,
  ITEMMSG_310 = 310,
  ITEMMSG_BOOK_PAGE = 311,
  ITEMMSG_QUANTITY = 312,
  ITEMMSG_CUSTOM_NAME = 313,
  ITEMMSG_FILE = 314,
  ITEMMSG_315 = 315,
  ITEMMSG_316 = 316,
  ITEMMSG_PUT = 317,
  ITEMMSG_BAG_CREATE = 318,
  ITEMMSG_GOLD_CARRIED_ADD = 319,
  ITEMMSG_GOLD_STORED_ADD = 320,
  ITEMMSG_INVENTORY_DELETE = 321,
  ITEMMSG_BAG_COMPACT = 322,
  ITEMMSG_INVENTORY_CREATE = 323,
  ITEMMSG_INVENTORY_DELETE_2 = 324,
  ITEMMSG_BAG_EQUIP = 325,
  ITEMMSG_WEAPON_SET = 326,
  ITEMMSG_WEAPON_SET_SELECT = 327,
  ITEMMSG_BAG_RESIZE = 328,
  ITEMMSG_MOVE = 330,
  ITEMMSG_BAG_SLOTS_SWAP = 331,
  ITEMMSG_REMOVE = 332,
  ITEMMSG_BAG_DETACH = 333,
  ITEMMSG_GOLD_CARRIED_SUB = 334,
  ITEMMSG_GOLD_STORED_SUB = 335,
  ITEMMSG_HELD = 336,
  ITEMMSG_SWAP = 337,
  ITEMMSG_BAG_UNEQUIP = 338,
  ITEMMSG_339 = 339,
  ITEMMSG_PRICE = 340,
  ITEMMSG_PRICE_CLEAR = 341,
  ITEMMSG_TRADER_ENTRY = 342,
  ITEMMSG_TRADER_COMMIT = 343,
  ITEMMSG_UNASSIGN = 344,
  ITEMMSG_PROFESSION = 345,
  ITEMMSG_346 = 346,
  ITEMMSG_PVP_TEMPLATE = 347,
  ITEMMSG_ADD_REMOVE = 348,
  ITEMMSG_GENERAL = 349,
  ITEMMSG_GENERAL_NEW = 350,
  ITEMMSG_DETAILS = 351,
  ITEMMSG_FULL = 352,
  ITEMMSG_FULL_NEW = 353,
  ITEMMSG_354 = 354,
  ITEMMSG_355 = 355,
  ITEMMSG_356 = 356,
  ITEMMSG_357 = 357,
  ITEMMSG_358 = 358,
  ITEMMSG_ASSIGN_VIEW = 359,
  ITEMMSG_360 = 360,
  ITEMMSG_361 = 361,
  ITEMMSG_362 = 362,
  ITEMMSG_363 = 363,
  ITEMMSG_364 = 364,
};

#pragma pack(push, 1)
// ---- sent ----
struct ItemMsgSendUseOnItem {  // send 100
  u32 id;
  u32 source;
  u32 target;
  u32 value;  // 8 bits
};
struct ItemMsgSendMoveToBagSlot {  // send 101
  u32 id;
  u32 item;
  u32 page;  // 8 bits
  u32 bagId;  // 16 bits
  u32 slot;  // 8 bits
};
struct ItemMsgSendDye {  // send 104
  u32 id;
  u32 item;
  u32 count;
  u32 dyes[ITEMMSG_DYE_MAX];
};
struct ItemMsgSendEquipBag {  // send 105
  u32 id;
  u32 item;
  u32 bagSlotPlusOne;  // 8 bits
};
struct ItemMsgSend111 {  // send 111
  u32 id;
  u32 value;
  u32 count;
  struct {
    u32 a;  // 8 bits
    u32 b;
  } items[ITEMMSG_SEND111_ITEMS];
};
struct ItemMsgSendMove {  // send 112
  u32 id;
  u32 item;
  u32 bagId;  // 16 bits
  u32 slot;  // 8 bits
};
struct ItemMsgSendMoveQuantity {  // send 115
  u32 id;
  u32 item;
  u32 quantity;
  u32 bagId;  // 16 bits
  u32 slot;  // 8 bits
};
struct ItemMsgSendTransfer {  // send 117
  u32 id;
  u32 inventory;  // 16 bits
  u32 source;
  u32 target;
};
struct ItemMsgSendUnequipBagItem {  // send 123
  u32 id;
  u32 item;
  u32 bagId;  // 16 bits
  u32 slotPlusOne;  // 8 bits
};
struct ItemMsgSendCreatePvpItem {  // send 132
  u32 id;
  u32 agent;  // 16 bits
  u32 pvpItem;  // 16 bits
  u32 upgradeCount;
  u16 upgrades[ITEMMSG_UPGRADES_MAX];
  u32 color;  // 8 bits
  u32 equipSlot;  // 8 bits
  u32 value;  // 8 bits
};

// ---- received ----
struct ItemMsgAssign {  // recv 308
  u32 id;
  u32 item;
  u32 owner;  // 16 bits
  float seconds;
};
struct ItemMsgBookPage {  // recv 311
  u32 id;
  u32 book;
  u32 page;  // 8 bits
  char16_t text[4][ITEMMSG_BOOK_TEXT_CHARS];
};
struct ItemMsgCustomName {  // recv 313
  u32 id;
  u32 item;
  char16_t name[ITEMMSG_CUSTOM_NAME_CHARS];
};
struct ItemMsgAgentItemBag {  // recv 317, 330, 338: agent, item, bag id, slot
  u32 id;
  u32 agent;
  u32 item;
  u32 bagId;
  u32 slot;
};
struct ItemMsgBagCreate {  // recv 318
  u32 id;
  u32 agent;
  u32 type;
  u32 bagSlot;
  u32 bagId;
  u32 size;
  u32 bagItem;
};
struct ItemMsgBagEquip {  // recv 325
  u32 id;
  u32 agent;
  u32 bagSlot;
  u32 bagId;
  u32 size;
  u32 bagItem;
};
struct ItemMsgWeaponSet {  // recv 326
  u32 id;
  u32 agent;
  u32 set;
  u32 weapon;
  u32 offhand;
};
struct ItemMsgTraderEntry {  // recv 342
  u32 id;
  u32 item;
  u32 b;
  u32 c;
  u32 age;
};
struct ItemMsgPvpEntry {
  u32 equipSlot;  // 8 bits
  u32 pvpItem;  // 16 bits
  u32 upgradeCount;  // 8 bits
  u32 upgrades[3];  // 16 bits each
  u32 color;  // 16 bits
};
struct ItemMsgPvpTemplate {  // recv 347
  u32 id;
  u32 agent;
  u32 count;
  ItemMsgPvpEntry entries[ITEMMSG_TEMPLATE_ENTRIES];
};
struct ItemMsgGeneral {  // recv 349, 350
  u32 id;
  u32 item;
  u32 fileId;
  u32 type;
  u32 colorVariant;
  u32 color;
  u32 formulaPlusOne;
  u32 formulaCount;
  u32 flags;
  u32 value;
};
struct ItemMsgDetails {  // recv 351
  u32 id;
  u32 item;
  u32 defId;
  u32 quantity;
  char16_t baseName[ITEMMSG_BASE_NAME_CHARS];
  u32 codeCount;
  u32 codes[ITEMMSG_CODES_MAX];
};
struct ItemMsgFull {  // recv 352, 353
  u32 id;
  u32 item;
  u32 fileId;
  u32 type;
  u32 colorVariant;
  u32 color;
  u32 formulaPlusOne;
  u32 formulaCount;
  u32 flags;
  u32 value;
  u32 defId;
  u32 quantity;
  char16_t baseName[ITEMMSG_BASE_NAME_CHARS];
  u32 codeCount;
  u32 codes[ITEMMSG_CODES_MAX];
};
struct ItemMsgValueList {  // recv 354, 361
  u32 id;
  u32 a;  // 16 bits
  u32 b;
  u32 count;
  u32 values[ITEMMSG_VALUE_LIST];
};
#pragma pack(pop)
