#include "game/item/itemtype.h"

#include <array>

#include "game/const/schema/consttables.h"

namespace {

const std::array<ItemTypeRow, ITEM_TYPES + 1> s_types = [] {
  std::array<ItemTypeRow, ITEM_TYPES + 1> t;
  t.fill({ITEM_EQUIP_SLOTS, TEXTSTRS, 0});
  auto set = [&](u32 type, u32 slot, u32 text, u32 mask) { t[type] = {slot, text, mask}; };
  set(0, 2, 37284, 0);
  set(1, 0, TEXTSTRS, 0x400);
  set(2, 0, 37285, 0x1E9);
  set(4, 5, 37287, 0x182);
  set(5, 0, 37288, 0x1E9);
  set(6, 0, TEXTSTRS, 0x400);
  set(7, 2, 37289, 0x182);
  set(8, 9, 37290, 0);
  set(9, 9, 37291, 0);
  set(10, 9, 37292, 0);
  set(11, 9, 37293, 0);
  set(12, 1, 37294, 0x351);
  set(13, 6, 37295, 0x182);
  set(15, 0, 37297, 0x1E9);
  set(16, 4, 37308, 0x182);
  set(17, 9, 37309, 0);
  set(18, 9, 37310, 0);
  set(19, 3, 37311, 0x182);
  set(20, 9, 37312, 0);
  set(21, 9, 37313, 0);
  set(22, 0, 37314, 0x365);
  set(24, 1, 37316, 0x351);
  set(25, 2, TEXTSTRS, 0x400);
  set(26, 0, 37317, 0x1E5);
  set(27, 0, 37318, 0x1E9);
  set(28, 0, 37319, 0x400);
  set(29, 9, 37320, 0);
  set(30, 9, 37322, 0);
  set(31, 9, 37379, 0);
  set(32, 0, 37380, 0x1E9);
  set(33, 9, TEXTSTRS, 0);
  set(34, 9, 37381, 0);
  set(35, 0, 37382, 0x1E9);
  set(36, 0, 37383, 0x1E9);
  set(37, 9, 37395, 0x400);
  set(38, 9, 37384, 0x400);
  set(39, 9, 37403, 0x400);
  set(40, 9, 37397, 0x400);
  set(41, 9, 56061, 0x400);
  set(42, 0, 57908, 0x400);
  set(43, 9, 69414, 0);
  set(44, 7, 89031, 0x2);
  set(45, 8, 89032, 0x2);
  return t;
}();

}  // namespace

const ItemTypeRow& ItemTypeGetRow(u32 type) {
  return s_types[type < ITEM_TYPES ? type : ITEM_TYPES];
}

u32 ItemTypeGetEquipSlotMask(u32 type) {
  const u32 slot = ItemTypeGetRow(type).equipSlot;
  return slot < ITEM_EQUIP_SLOTS ? 1u << slot : 0;
}
