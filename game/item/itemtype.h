// The item type table: per item type (0..45) the equipment slot it goes
// into (9 for none), the name text of the type (TEXTSTRS for none) and the
// mask of upgrade classes and kinds it accepts. Read-only; any thread.
#pragma once

#include "base/rtl/types.h"

constexpr u32 ITEM_TYPES = 46;  // 46 means no type
constexpr u32 ITEM_EQUIP_SLOTS = 9;  // 9 means no slot

struct ItemTypeRow {
  u32 equipSlot;
  u32 nameText;
  u32 combineMask;
};

// The row of a type; types at or above ITEM_TYPES read {9, TEXTSTRS, 0}.
const ItemTypeRow& ItemTypeGetRow(u32 type);
inline u32 ItemTypeGetNameText(u32 type) {
  return ItemTypeGetRow(type).nameText;
}
// 1 shifted by the type's slot; 0 without one.
u32 ItemTypeGetEquipSlotMask(u32 type);
