#include "net/gamemsg/itemmsg.h"

#include "net/gamemsg/gamemsgdesc.h"

// Named after the file: a unity batch holds the other message tables too.
namespace itemmsg_rows {

using namespace GameMsgField;

constexpr u32 BOOK_TEXT = S(ITEMMSG_BOOK_TEXT_CHARS);
constexpr u32 BASE_NAME = C(ITEMMSG_BASE_NAME_CHARS);

// ---- sent, in table order ----
constexpr u32 kSend99[] = {ITEMMSG_SEND_USE, U32};
constexpr u32 kSend100[] = {ITEMMSG_SEND_USE_ON_ITEM, U32, U32, U8};
constexpr u32 kSend101[] = {ITEMMSG_SEND_MOVE_TO_BAG_SLOT, U32, U8, U16, U8};
constexpr u32 kSend102[] = {ITEMMSG_SEND_102, U16};
constexpr u32 kSend103[] = {ITEMMSG_SEND_DESTROY, U32};
constexpr u32 kSend104[] = {ITEMMSG_SEND_DYE, U32, N(ITEMMSG_DYE_MAX, 2), VAR};
constexpr u32 kSend105[] = {ITEMMSG_SEND_EQUIP_BAG, U32, U8};
constexpr u32 kSend106[] = {ITEMMSG_SEND_COMBINE, U32, U32};
constexpr u32 kSend107[] = {ITEMMSG_SEND_USE_TOME, U32, U32};
constexpr u32 kSend108[] = {ITEMMSG_SEND_108, U32, U32};
constexpr u32 kSend109[] = {ITEMMSG_SEND_109, U32, U32};
constexpr u32 kSend110[] = {ITEMMSG_SEND_UNEQUIP, U32};
constexpr u32 kSend111[] = {ITEMMSG_SEND_111, U8, A(ITEMMSG_SEND111_ITEMS), U8, U32};
constexpr u32 kSend112[] = {ITEMMSG_SEND_MOVE, U32, U16, U8};
constexpr u32 kSend113[] = {ITEMMSG_SEND_ACCEPT_ALL_AUX, U16};
constexpr u32 kSend114[] = {ITEMMSG_SEND_UNEQUIP_BAG, U8, U8};
constexpr u32 kSend115[] = {ITEMMSG_SEND_MOVE_QUANTITY, U32, U32, U16, U8};
constexpr u32 kSend117[] = {ITEMMSG_SEND_TRANSFER, U16, U32, U32};
constexpr u32 kSend118[] = {ITEMMSG_SEND_SALVAGE_CANCEL};
constexpr u32 kSend119[] = {ITEMMSG_SEND_SALVAGE_START};
constexpr u32 kSend120[] = {ITEMMSG_SEND_SALVAGE_DONE};
constexpr u32 kSend121[] = {ITEMMSG_SEND_SALVAGE_CHOOSE, U8};
constexpr u32 kSend122[] = {ITEMMSG_SEND_MOVE_GOLD, U32, U32};
constexpr u32 kSend125[] = {ITEMMSG_SEND_APPLY_UPGRADE, U8, U32};
constexpr u32 kSend126[] = {ITEMMSG_SEND_GIVE_TO_AGENT, U16, U32};
constexpr u32 kSend127[] = {ITEMMSG_SEND_UPGRADE_DECLINE};
constexpr u32 kSend128[] = {ITEMMSG_SEND_UPGRADE_ACCEPT};
constexpr u32 kSend129[] = {ITEMMSG_SEND_129, U8};
constexpr u32 kSend123[] = {ITEMMSG_SEND_UNEQUIP_BAG_ITEM, U32, U16, U8};
constexpr u32 kSend124[] = {ITEMMSG_SEND_IDENTIFY, U32};
constexpr u32 kSend130[] = {ITEMMSG_SEND_EQUIP_COLOR, U8, U8};
constexpr u32 kSend131[] = {ITEMMSG_SEND_CLEAR_PVP_TEMPLATE, U16};
constexpr u32 kSend132[] = {ITEMMSG_SEND_CREATE_PVP_ITEM, U16, U16, N(ITEMMSG_UPGRADES_MAX, 1),
                            VAR, U8, U8, U8};
constexpr u32 kSend133[] = {ITEMMSG_SEND_133, U8, U8, U8};

// ---- received, in table order ----
constexpr u32 kRecv308[] = {ITEMMSG_ASSIGN, U32, U16, F32};
constexpr u32 kRecv309[] = {ITEMMSG_309, U32};
constexpr u32 kRecv310[] = {ITEMMSG_310, U32, U32};
constexpr u32 kRecv311[] = {ITEMMSG_BOOK_PAGE, U32, U8, BOOK_TEXT, BOOK_TEXT, BOOK_TEXT, BOOK_TEXT};
constexpr u32 kRecv312[] = {ITEMMSG_QUANTITY, U32, U32};
constexpr u32 kRecv313[] = {ITEMMSG_CUSTOM_NAME, U32, S(ITEMMSG_CUSTOM_NAME_CHARS)};
constexpr u32 kRecv314[] = {ITEMMSG_FILE, U32, U32};
constexpr u32 kRecv315[] = {ITEMMSG_315, U8, U32};
constexpr u32 kRecv316[] = {ITEMMSG_316, U32, U16, U8};
constexpr u32 kRecv317[] = {ITEMMSG_PUT, U16, U32, U16, U8};
constexpr u32 kRecv318[] = {ITEMMSG_BAG_CREATE, U16, U8, U8, U16, U8, U32};
constexpr u32 kRecv319[] = {ITEMMSG_GOLD_CARRIED_ADD, U16, U32};
constexpr u32 kRecv320[] = {ITEMMSG_GOLD_STORED_ADD, U16, U32};
constexpr u32 kRecv321[] = {ITEMMSG_INVENTORY_DELETE, U16};
constexpr u32 kRecv322[] = {ITEMMSG_BAG_COMPACT, U16, U16};
constexpr u32 kRecv323[] = {ITEMMSG_INVENTORY_CREATE, U16, U8};
constexpr u32 kRecv324[] = {ITEMMSG_INVENTORY_DELETE_2, U16};
constexpr u32 kRecv325[] = {ITEMMSG_BAG_EQUIP, U16, U8, U16, U8, U32};
constexpr u32 kRecv326[] = {ITEMMSG_WEAPON_SET, U16, U8, U32, U32};
constexpr u32 kRecv327[] = {ITEMMSG_WEAPON_SET_SELECT, U16, U8};
constexpr u32 kRecv328[] = {ITEMMSG_BAG_RESIZE, U16, U16, U8};
constexpr u32 kRecv330[] = {ITEMMSG_MOVE, U16, U32, U16, U8};
constexpr u32 kRecv331[] = {ITEMMSG_BAG_SLOTS_SWAP, U16, U8, U8};
constexpr u32 kRecv332[] = {ITEMMSG_REMOVE, U16, U32};
constexpr u32 kRecv333[] = {ITEMMSG_BAG_DETACH, U16, U16};
constexpr u32 kRecv334[] = {ITEMMSG_GOLD_CARRIED_SUB, U16, U32};
constexpr u32 kRecv335[] = {ITEMMSG_GOLD_STORED_SUB, U16, U32};
constexpr u32 kRecv336[] = {ITEMMSG_HELD, U16, U32};
constexpr u32 kRecv337[] = {ITEMMSG_SWAP, U16, U32, U32};
constexpr u32 kRecv338[] = {ITEMMSG_BAG_UNEQUIP, U16, U32, U16, U8};
constexpr u32 kRecv339[] = {ITEMMSG_339, U32, U8, U8};
constexpr u32 kRecv340[] = {ITEMMSG_PRICE, U32, U32};
constexpr u32 kRecv341[] = {ITEMMSG_PRICE_CLEAR, U32};
constexpr u32 kRecv342[] = {ITEMMSG_TRADER_ENTRY, U32, U32, U32, U32};
constexpr u32 kRecv343[] = {ITEMMSG_TRADER_COMMIT, U8, U8};
constexpr u32 kRecv344[] = {ITEMMSG_UNASSIGN, U32, U16};
constexpr u32 kRecv345[] = {ITEMMSG_PROFESSION, U32, U8};
constexpr u32 kRecv346[] = {ITEMMSG_346, U32, U32};
constexpr u32 kRecv348[] = {ITEMMSG_ADD_REMOVE, U32, U32};
constexpr u32 kRecv347[] = {ITEMMSG_PVP_TEMPLATE, U16, A(ITEMMSG_TEMPLATE_ENTRIES),
                            U8, U16, U8, U16, U16, U16, U16};
constexpr u32 kRecv349[] = {ITEMMSG_GENERAL, U32, U32, U8, U8, U16, U16, U8, U32, U32};
constexpr u32 kRecv350[] = {ITEMMSG_GENERAL_NEW, U32, U32, U8, U8, U16, U16, U8, U32, U32};
constexpr u32 kRecv351[] = {ITEMMSG_DETAILS, U32, U32, U32, BASE_NAME, A(ITEMMSG_CODES_MAX), U32};
constexpr u32 kRecv352[] = {ITEMMSG_FULL, U32, U32, U8, U8, U16, U16, U8, U32, U32,
                            U32, U32, BASE_NAME, A(ITEMMSG_CODES_MAX), U32};
constexpr u32 kRecv353[] = {ITEMMSG_FULL_NEW, U32, U32, U8, U8, U16, U16, U8, U32, U32,
                            U32, U32, BASE_NAME, A(ITEMMSG_CODES_MAX), U32};
constexpr u32 kRecv354[] = {ITEMMSG_354, U16, U32, N(ITEMMSG_VALUE_LIST, 2), VAR};
constexpr u32 kRecv355[] = {ITEMMSG_355};
constexpr u32 kRecv356[] = {ITEMMSG_356};
constexpr u32 kRecv357[] = {ITEMMSG_357};
constexpr u32 kRecv358[] = {ITEMMSG_358, U8};
constexpr u32 kRecv359[] = {ITEMMSG_ASSIGN_VIEW, U16, U16};
constexpr u32 kRecv360[] = {ITEMMSG_360, U8, U32};
constexpr u32 kRecv361[] = {ITEMMSG_361, U16, U32, N(ITEMMSG_VALUE_LIST, 2), VAR};
constexpr u32 kRecv362[] = {ITEMMSG_362};
constexpr u32 kRecv363[] = {ITEMMSG_363};
constexpr u32 kRecv364[] = {ITEMMSG_364, U8};

const GameMsgDesc kSend[] = {
    GAMEMSG_ROW(kSend99, GameMsgWord),
    GAMEMSG_ROW(kSend100, ItemMsgSendUseOnItem),
    GAMEMSG_ROW(kSend101, ItemMsgSendMoveToBagSlot),
    GAMEMSG_ROW(kSend102, GameMsgWord),
    GAMEMSG_ROW(kSend103, GameMsgWord),
    GAMEMSG_ROW(kSend104, ItemMsgSendDye),
    GAMEMSG_ROW(kSend105, ItemMsgSendEquipBag),
    GAMEMSG_ROW(kSend106, GameMsgTwoWords),
    GAMEMSG_ROW(kSend107, GameMsgTwoWords),
    GAMEMSG_ROW(kSend108, GameMsgTwoWords),
    GAMEMSG_ROW(kSend109, GameMsgTwoWords),
    GAMEMSG_ROW(kSend110, GameMsgWord),
    GAMEMSG_ROW(kSend111, ItemMsgSend111),
    GAMEMSG_ROW(kSend112, ItemMsgSendMove),
    GAMEMSG_ROW(kSend113, GameMsgWord),
    GAMEMSG_ROW(kSend114, GameMsgTwoWords),
    GAMEMSG_ROW(kSend115, ItemMsgSendMoveQuantity),
    GAMEMSG_ROW(kSend117, ItemMsgSendTransfer),
    GAMEMSG_ROW(kSend118, GameMsgEmpty),
    GAMEMSG_ROW(kSend119, GameMsgEmpty),
    GAMEMSG_ROW(kSend120, GameMsgEmpty),
    GAMEMSG_ROW(kSend121, GameMsgWord),
    GAMEMSG_ROW(kSend122, GameMsgTwoWords),
    GAMEMSG_ROW(kSend125, GameMsgTwoWords),
    GAMEMSG_ROW(kSend126, GameMsgTwoWords),
    GAMEMSG_ROW(kSend127, GameMsgEmpty),
    GAMEMSG_ROW(kSend128, GameMsgEmpty),
    GAMEMSG_ROW(kSend129, GameMsgWord),
    GAMEMSG_ROW(kSend123, ItemMsgSendUnequipBagItem),
    GAMEMSG_ROW(kSend124, GameMsgWord),
    GAMEMSG_ROW(kSend130, GameMsgTwoWords),
    GAMEMSG_ROW(kSend131, GameMsgWord),
    GAMEMSG_ROW(kSend132, ItemMsgSendCreatePvpItem),
    GAMEMSG_ROW(kSend133, GameMsgThreeWords),
};
static_assert(ArrSize(kSend) == 34);

const GameMsgDesc kRecv[] = {
    GAMEMSG_ROW(kRecv308, ItemMsgAssign),
    GAMEMSG_ROW(kRecv309, GameMsgWord),
    GAMEMSG_ROW(kRecv310, GameMsgTwoWords),
    GAMEMSG_ROW(kRecv311, ItemMsgBookPage),
    GAMEMSG_ROW(kRecv312, GameMsgTwoWords),
    GAMEMSG_ROW(kRecv313, ItemMsgCustomName),
    GAMEMSG_ROW(kRecv314, GameMsgTwoWords),
    GAMEMSG_ROW(kRecv315, GameMsgTwoWords),
    GAMEMSG_ROW(kRecv316, GameMsgThreeWords),
    GAMEMSG_ROW(kRecv317, ItemMsgAgentItemBag),
    GAMEMSG_ROW(kRecv318, ItemMsgBagCreate),
    GAMEMSG_ROW(kRecv319, GameMsgTwoWords),
    GAMEMSG_ROW(kRecv320, GameMsgTwoWords),
    GAMEMSG_ROW(kRecv321, GameMsgWord),
    GAMEMSG_ROW(kRecv322, GameMsgTwoWords),
    GAMEMSG_ROW(kRecv323, GameMsgTwoWords),
    GAMEMSG_ROW(kRecv324, GameMsgWord),
    GAMEMSG_ROW(kRecv325, ItemMsgBagEquip),
    GAMEMSG_ROW(kRecv326, ItemMsgWeaponSet),
    GAMEMSG_ROW(kRecv327, GameMsgTwoWords),
    GAMEMSG_ROW(kRecv328, GameMsgThreeWords),
    GAMEMSG_ROW(kRecv330, ItemMsgAgentItemBag),
    GAMEMSG_ROW(kRecv331, GameMsgThreeWords),
    GAMEMSG_ROW(kRecv332, GameMsgTwoWords),
    GAMEMSG_ROW(kRecv333, GameMsgTwoWords),
    GAMEMSG_ROW(kRecv334, GameMsgTwoWords),
    GAMEMSG_ROW(kRecv335, GameMsgTwoWords),
    GAMEMSG_ROW(kRecv336, GameMsgTwoWords),
    GAMEMSG_ROW(kRecv337, GameMsgThreeWords),
    GAMEMSG_ROW(kRecv338, ItemMsgAgentItemBag),
    GAMEMSG_ROW(kRecv339, GameMsgThreeWords),
    GAMEMSG_ROW(kRecv340, GameMsgTwoWords),
    GAMEMSG_ROW(kRecv341, GameMsgWord),
    GAMEMSG_ROW(kRecv342, ItemMsgTraderEntry),
    GAMEMSG_ROW(kRecv343, GameMsgTwoWords),
    GAMEMSG_ROW(kRecv344, GameMsgTwoWords),
    GAMEMSG_ROW(kRecv345, GameMsgTwoWords),
    GAMEMSG_ROW(kRecv346, GameMsgTwoWords),
    GAMEMSG_ROW(kRecv348, GameMsgTwoWords),
    GAMEMSG_ROW(kRecv347, ItemMsgPvpTemplate),
    GAMEMSG_ROW(kRecv349, ItemMsgGeneral),
    GAMEMSG_ROW(kRecv350, ItemMsgGeneral),
    GAMEMSG_ROW(kRecv351, ItemMsgDetails),
    GAMEMSG_ROW(kRecv352, ItemMsgFull),
    GAMEMSG_ROW(kRecv353, ItemMsgFull),
    GAMEMSG_ROW(kRecv354, ItemMsgValueList),
    GAMEMSG_ROW(kRecv355, GameMsgEmpty),
    GAMEMSG_ROW(kRecv356, GameMsgEmpty),
    GAMEMSG_ROW(kRecv357, GameMsgEmpty),
    GAMEMSG_ROW(kRecv358, GameMsgWord),
    GAMEMSG_ROW(kRecv359, GameMsgTwoWords),
    GAMEMSG_ROW(kRecv360, GameMsgTwoWords),
    GAMEMSG_ROW(kRecv361, ItemMsgValueList),
    GAMEMSG_ROW(kRecv362, GameMsgEmpty),
    GAMEMSG_ROW(kRecv363, GameMsgEmpty),
    GAMEMSG_ROW(kRecv364, GameMsgWord),
};
static_assert(ArrSize(kRecv) == 56);

}  // namespace itemmsg_rows

GameMsgRows ItemMsgRows() {
  using namespace itemmsg_rows;
  return GAMEMSG_ROWS(kSend, kRecv);
}
