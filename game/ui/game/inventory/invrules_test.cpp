// The inventory's rules on their own: what a slot accepts of a drag, the
// cursor the drag shows, the upgrade kit's sound and mode, the bag grid's
// measure and places, double-click use by item type, the bags bar's drops,
// the equipment slots' looks and the visibility modes.
#include <gtest/gtest.h>

#include "game/ui/game/inventory/invequipment.h"
#include "game/ui/game/inventory/inventory.h"

namespace invrules_test {

InvItemFacts Item(u32 id, u32 type = 2) {
  InvItemFacts f;
  f.item = id;
  f.type = type;
  return f;
}
InvItemFacts Equippable(u32 id, u32 mask) {
  InvItemFacts f = Item(id);
  f.equipMask = mask;
  f.canEquip = true;
  return f;
}
InvItemFacts Bag(u32 id, bool inBagSlot, bool contents, bool pack = false) {
  InvItemFacts f = Item(id, 3);
  f.inBagSlot = inBagSlot;
  f.hasContents = contents;
  f.equipPack = pack;
  return f;
}
InvItemFacts Salvageable(u32 id, u32 flags, u32 formula = 1498) {
  InvItemFacts f = Item(id, 2);
  f.flags = flags;
  f.code603 = 46;
  f.formula = formula;
  return f;
}
InvItemFacts Tool(u32 id, u32 kind) {
  InvItemFacts f = Item(id, 29);
  f.toolKind = kind;
  return f;
}

constexpr u32 MOVES = INV_SLOT_FLAG_MOVES;
constexpr u32 BAR = INV_SLOT_FLAG_EMPTY_BAGS | INV_SLOT_FLAG_FULL_BAGS | INV_SLOT_FLAG_MOVES;

TEST(InvSlotRules, WhatASlotAcceptsOfADrag) {
  InvItemFacts owned = Item(20);
  owned.owned = true;
  InvItemFacts worn = Equippable(31, 0x4);
  worn.worn = true;
  InvItemFacts limited = Item(32, 8);
  limited.flags = 0x4000000;
  InvItemFacts openTarget = Item(33);
  openTarget.flags = 0x8000000;
  struct Case {
    const char* what;
    u32 kind, flags, mask;
    InvItemFacts t, d;
    bool combinable;
    s32 code;
    u32 candidate;
  };
  const Case cases[] = {
      {"a page on an empty slot", INV_DRAG_RECORD, MOVES, 0, {}, {}, false, 3, 0},
      {"a page on a taken slot", INV_DRAG_RECORD, MOVES, 0, Item(20), {}, false, 0, 0},
      {"an item to an empty bag slot", INV_DRAG_ITEM, MOVES, 0, {}, Item(30), false, 3, 30},
      {"an item onto another", INV_DRAG_ITEM, MOVES, 0, Item(20), Item(30), false, 3, 30},
      {"an item onto itself", INV_DRAG_ITEM, MOVES, 0, Item(30), Item(30), false, 0, 0},
      {"no moves taken", INV_DRAG_ITEM, 0, 0, {}, Item(30), false, 0, 0},
      {"equipment on its slot", INV_DRAG_ITEM, 0, 0x4, Item(20), Equippable(30, 0x4), false, 6, 0},
      {"equipment on another slot", INV_DRAG_ITEM, 0, 0x8, {}, Equippable(30, 0x4), false, 0, 0},
      {"a locked slot", INV_DRAG_ITEM, INV_SLOT_FLAG_LOCKED, 0x4, {}, Equippable(30, 0x4), false, 0,
       0},
      {"a worn item on a no-worn slot", INV_DRAG_ITEM, MOVES | INV_SLOT_FLAG_NO_WORN, 0, Item(20),
       worn, false, 0, 0},
      {"a worn item on an empty no-worn slot", INV_DRAG_ITEM, MOVES | INV_SLOT_FLAG_NO_WORN, 0, {},
       worn, false, 3, 31},
      {"a bag sitting in a bag slot", INV_DRAG_ITEM, 0, 0, Bag(20, true, false), Item(30), false,
       8, 0},
      {"a bag in a bag slot takes a move", INV_DRAG_ITEM, BAR, 0, Bag(20, true, true), Item(30),
       false, 3, 30},
      {"a plain item on the equipment pack", INV_DRAG_ITEM, BAR, 0, Bag(20, true, false, true),
       Item(30), false, 0, 0},
      {"equipment on the equipment pack", INV_DRAG_ITEM, BAR, 0, Bag(20, true, false, true),
       Equippable(30, 0x4), false, 3, 30},
      {"an empty bag where empty bags go", INV_DRAG_BAG_ITEM, INV_SLOT_FLAG_EMPTY_BAGS, 0, {},
       Bag(30, false, false), false, 3, 30},
      {"a full bag where only empty go", INV_DRAG_BAG_ITEM, INV_SLOT_FLAG_EMPTY_BAGS, 0, {},
       Bag(30, true, true), false, 0, 0},
      {"a full bag on the bar", INV_DRAG_BAG_ITEM, BAR, 0, Bag(20, true, false), Bag(30, true, true),
       false, 3, 30},
      {"a bag onto its own slot", INV_DRAG_BAG_ITEM, BAR, 0, Bag(30, true, true),
       Bag(30, true, true), false, 8, 0},
      {"an upgrade that combines", INV_DRAG_USE_UPGRADE, 0, 0, Item(20), Item(30, 8), true, 2, 0},
      {"an upgrade that does not", INV_DRAG_USE_UPGRADE, 0, 0, Item(20), Item(30, 8), false, 0, 0},
      {"a limited upgrade", INV_DRAG_USE_UPGRADE, 0, 0, Item(20), limited, true, 0, 0},
      {"a limited upgrade on an open item", INV_DRAG_USE_UPGRADE, 0, 0, openTarget, limited, true,
       2, 0},
      {"a dye on the player's item", INV_DRAG_USE_DYE, 0, 0, owned, Item(30, 10), false, 7, 0},
      {"a dye on another's item", INV_DRAG_USE_DYE, 0, 0, Item(20), Item(30, 10), false, 0, 0},
      {"a dye on a bag in a bag slot", INV_DRAG_USE_DYE, 0, 0, Bag(20, true, false), Item(30, 10),
       false, 8, 0},
      {"a combining tool", INV_DRAG_USE_COMBINE, 0, 0, Item(20), Tool(30, 1), false, 13, 0},
      {"a combining tool on nothing", INV_DRAG_USE_COMBINE, 0, 0, {}, Tool(30, 1), false, 0, 0},
      {"salvage of a plain item", INV_DRAG_USE_TOOL, 0, 0, Salvageable(20, 0x10000), Tool(30, 2),
       false, 11, 0},
      {"expert kit: upgrades", INV_DRAG_USE_TOOL, 0, 0, Salvageable(20, 0x10000), Tool(30, 3),
       false, 12, 0},
      {"a crafted item with a formula", INV_DRAG_USE_TOOL, 0, 0, Salvageable(20, 0, 7), Tool(30, 2),
       false, 12, 0},
      {"a formula item with kit kind 6", INV_DRAG_USE_TOOL, 0, 0, Salvageable(20, 0, 7), Tool(30, 6),
       false, 0, 0},
      {"the formula item with 0x420000", INV_DRAG_USE_TOOL, 0, 0, Salvageable(20, 0x20000, 7),
       Tool(30, 2), false, 11, 0},
      {"an item of flag 0x800000 only", INV_DRAG_USE_TOOL, 0, 0, Salvageable(20, 0x800000 | 0x10000),
       Tool(30, 2), false, 0, 0},
      {"a PvP item", INV_DRAG_USE_TOOL, 0, 0, Salvageable(20, 0x10000000 | 0x10000), Tool(30, 2),
       false, 0, 0},
      {"another code 603", INV_DRAG_USE_TOOL, 0, 0, Item(20), Tool(30, 2), false, 0, 0},
      {"a tool on a tool", INV_DRAG_USE_TOOL, 0, 0, Tool(20, 2), Tool(30, 2), false, 0, 0},
      {"type 21 is never taken", INV_DRAG_USE_TYPE21, MOVES, 0, Item(20), Item(30, 21), false, 0, 0},
      {"the trade cart's drag", INV_DRAG_CART_ITEM, MOVES, 0, {}, Item(30), false, 0, 0},
  };
  for (const Case& c : cases) {
    const InvDragVerdict v = InvSlotJudge(c.kind, c.flags, c.mask, c.t, c.d, c.combinable);
    EXPECT_EQ(v.code, c.code) << c.what;
    EXPECT_EQ(v.candidate, c.candidate) << c.what;
  }
}

TEST(InvSlotRules, TheDragCursorByKindAndAnswer) {
  struct Case {
    u32 kind;
    s32 code;
    InvSlotCursor cursor;
  };
  const Case cases[] = {
      {INV_DRAG_ITEM, 3, {9075, false, false}},     {INV_DRAG_ITEM, 0, {8957, true, false}},
      {INV_DRAG_BAG_ITEM, 4, {9075, false, false}}, {INV_DRAG_USE_DYE, 7, {9085, false, true}},
      {INV_DRAG_USE_DYE, 0, {9085, true, true}},    {INV_DRAG_USE_TOOL, 8, {111825, false, false}},
      {INV_DRAG_USE_TOOL, 12, {111825, false, false}},
      {INV_DRAG_USE_TOOL, 11, {265534, false, false}},
      {INV_DRAG_USE_TOOL, 0, {111825, true, false}},
      {INV_DRAG_CART_ITEM, 3, {8957, true, false}},  // another window's drag: refused look
  };
  for (const Case& c : cases) {
    const InvSlotCursor got = InvSlotCursorFor(c.kind, c.code);
    EXPECT_EQ(got.file, c.cursor.file) << c.kind << "/" << c.code;
    EXPECT_EQ(got.refusedArt, c.cursor.refusedArt) << c.kind << "/" << c.code;
    EXPECT_EQ(got.overlay, c.cursor.overlay) << c.kind << "/" << c.code;
  }
}

TEST(InvSlotRules, UpgradeKitSoundsAndModes) {
  struct Case {
    u32 code603, flags, sound, mode;
  };
  const Case cases[] = {
      {2, 0x10000, 144763, 0},   {2, 0x100000, 144764, 1}, {2, 0, 144762, 3},
      {5, 0x10000, 144765, 0},   {15, 0x100000, 144768, 1}, {26, 0x10000, 144769, 0},
      {27, 0x100000, 144772, 1}, {32, 0x10000, 144771, 0}, {35, 0x10000, 144770, 0},
      {36, 0x100000, 144770, 1}, {9, 0x10000, 144762, 0},  {2, 0x4000000, 144762, 2},
      {2, 0x10000 | 0x100000, 144763, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(InvSlotKitSound(c.code603, c.flags), c.sound) << c.code603 << " " << c.flags;
    EXPECT_EQ(InvSlotKitMode(c.flags), c.mode) << c.code603 << " " << c.flags;
  }
}

TEST(InvSlotRules, TheLookFlags) {
  EXPECT_EQ(InvSlotImageFlags(0, false, false, 15, true), 0u);
  EXPECT_EQ(InvSlotImageFlags(0, false, false, 10, true), 1u) << "an empty slot with a background";
  EXPECT_EQ(InvSlotImageFlags(0, false, false, 10, false), 0u);
  EXPECT_EQ(InvSlotImageFlags(0, false, false, 13, false), 3u) << "the open bag's slot";
  EXPECT_EQ(InvSlotImageFlags(INV_SLOT_FLAG_DISABLED, false, false, 16, false), 6u);
  EXPECT_EQ(InvSlotImageFlags(0, false, true, 13, false), 0x1000u) << "offered: marked only";
  EXPECT_EQ(InvSlotImageFlags(INV_SLOT_FLAG_DRAGGING | INV_SLOT_FLAG_HAND, true, false, 16, false),
            0x1000u | 0x800u | 0x100u);
  EXPECT_EQ(InvSlotImageFlags(INV_SLOT_FLAG_LOOK_A | INV_SLOT_FLAG_LOOK_B | INV_SLOT_FLAG_LOOK_C,
                              false, false, 15, false),
            0x40u | 0x80u | 0x20u);
}

TEST(InvBagRules, TheGridsMeasure) {
  struct Case {
    const char* what;
    u32 styles;
    float width;
    u32 slots, below;
    u32 columns, offset, rows;
    float w, h;
  };
  const Case cases[] = {
      {"20 slots in 5 columns", 0, 0, 20, 0, 5, 0, 4, 211, 206},
      {"10 slots", 0, 0, 10, 0, 5, 0, 2, 211, 106},
      {"an empty bag", 0, 0, 0, 0, 5, 0, 0, 211, 1},
      {"wide: 10 columns fit", INV_BAG_STYLE_WIDE, 420, 20, 0, 10, 0, 2, 416, 106},
      {"wide but narrow: still 5", INV_BAG_STYLE_WIDE, 100, 20, 0, 5, 0, 4, 211, 206},
      {"continuous after 7 slots", 0x7000, 0, 15, 0, 5, 0, 3, 211, 150},
      {"continuous, offset 2: 3 slots above, 3 rows", 0x7000, 0, 18, 7, 5, 2, 3, 211, 150},
      {"offset 2, all in the previous row", 0x7000, 0, 3, 7, 5, 2, 0, 211, 1},
      {"not continuous: no offset", INV_BAG_STYLE_WIDE, 0, 13, 7, 5, 0, 3, 211, 156},
  };
  for (const Case& c : cases) {
    const InvBagGeometry g = InvBagMeasure(c.styles, c.width, c.slots, c.below);
    EXPECT_EQ(g.columns, c.columns) << c.what;
    EXPECT_EQ(g.offset, c.offset) << c.what;
    EXPECT_EQ(g.rows, c.rows) << c.what;
    EXPECT_EQ(g.width, c.w) << c.what;
    EXPECT_EQ(g.height, c.h) << c.what;
  }
  // Continuous with an offset of 2 and 20 slots: the first 3 fill the
  // previous row and the rest take 4 rows (17 slots).
  const InvBagGeometry g = InvBagMeasure(0x7000, 0, 20, 7);
  EXPECT_EQ(g.offset, 2u);
  EXPECT_EQ(g.rows, 4u);
}

TEST(InvBagRules, SlotPlacesFromTheTop) {
  const InvBagGeometry plain = InvBagMeasure(0, 0, 20, 0);
  float pos[2];
  InvBagSlotPos(0, plain, 206, 0, pos);
  EXPECT_EQ(pos[0], 4);
  EXPECT_EQ(pos[1], 206 - 4 - 48);
  InvBagSlotPos(0, plain, 206, 6, pos);
  EXPECT_EQ(pos[0], 4 + 41);
  EXPECT_EQ(pos[1], 206 - 4 - 48 - 50);
  // With an offset the first row lies above the frame, in the free cells
  // of the previous bag's last row.
  const InvBagGeometry cont = InvBagMeasure(0x7000, 0, 13, 7);
  InvBagSlotPos(0x7000, cont, cont.height, 0, pos);
  EXPECT_EQ(pos[0], 4 + 2 * 41);
  EXPECT_EQ(pos[1], cont.height);
  InvBagSlotPos(0x7000, cont, cont.height, 3, pos);
  EXPECT_EQ(pos[0], 4);
  EXPECT_EQ(pos[1], cont.height - 50);
  // Continuous without an offset: a 2-unit inset.
  const InvBagGeometry first = InvBagMeasure(0x7000, 0, 20, 0);
  InvBagSlotPos(0x7000, first, first.height, 0, pos);
  EXPECT_EQ(pos[1], first.height - 2 - 48);
}

TEST(InvBagRules, DoubleClickUseByItemType) {
  struct Case {
    u32 type, tool;
    EInvUse action;
    u32 kind, texture, sound;
  };
  const Case cases[] = {
      {8, 0, INV_USE_TARGET, INV_DRAG_USE_UPGRADE, 111825, 0},
      {9, 0, INV_USE_REQUEST, 0, 0, 0},
      {31, 0, INV_USE_REQUEST, 0, 0, 0},
      {43, 0, INV_USE_REQUEST, 0, 0, 0},
      {10, 0, INV_USE_TARGET, INV_DRAG_USE_DYE, 9079, 91633},
      {21, 0, INV_USE_TARGET, INV_DRAG_USE_TYPE21, 9079, 0},
      {29, 1, INV_USE_TARGET, INV_DRAG_USE_COMBINE, 152353, 91621},
      {29, 2, INV_USE_TARGET, INV_DRAG_USE_TOOL, 0, 91621},
      {29, 6, INV_USE_TARGET, INV_DRAG_USE_TOOL, 0, 91621},
      {29, 7, INV_USE_REQUEST, 0, 0, 91621},
      {29, 4, INV_USE_TARGET, INV_DRAG_USE_COMBINE, 111825, 91621},
      {2, 0, INV_USE_NOTHING, 0, 0, 0},
  };
  for (const Case& c : cases) {
    const InvUseAction a = InvBagUseAction(c.type, c.tool);
    EXPECT_EQ(a.action, c.action) << c.type << "/" << c.tool;
    EXPECT_EQ(a.kind, c.kind) << c.type << "/" << c.tool;
    EXPECT_EQ(a.texture, c.texture) << c.type << "/" << c.tool;
    EXPECT_EQ(a.sound, c.sound) << c.type << "/" << c.tool;
  }
}

TEST(InvBarRules, WhatADropOnTheBagsBarDoes) {
  struct Case {
    const char* what;
    InvBarItem item;
    bool occupied;
    EInvBarDrop drop;
  };
  const Case cases[] = {
      {"an unequipped bag on an occupied slot", {true, INV_NO_BAG, false, 9}, true, INV_BAR_MOVE},
      {"an unequipped bag on an empty slot", {true, INV_NO_BAG, false, 9}, false,
       INV_BAR_EQUIP_BAG},
      {"an equipped bag with items on an occupied slot", {true, 1, true, 9}, true,
       INV_BAR_MOVE_BAG},
      {"an equipped empty bag on an occupied slot", {true, 1, false, 9}, true, INV_BAR_BAG_INTO},
      {"an equipped empty bag on an empty slot", {true, 1, false, 9}, false, INV_BAR_MOVE_BAG},
      {"a worn item", {false, INV_NO_BAG, false, 2}, true, INV_BAR_UNEQUIP},
      {"a plain item", {false, INV_NO_BAG, false, 9}, true, INV_BAR_MOVE},
  };
  for (const Case& c : cases)
    EXPECT_EQ(InvBagsDecideDrop(c.item, c.occupied), c.drop) << c.what;
}

TEST(InvBarRules, TheBarsHotkeysAndNoneOnTheFifth) {
  u32 remap[20] = {};
  remap[5] = INV_KEY_BAG_FIRST;       // bag 0
  remap[9] = INV_KEY_BAG_FIRST + 1;   // bag 1, then again: the last counts
  remap[12] = INV_KEY_BAG_FIRST + 1;
  remap[14] = INV_KEY_BAG_FIRST + 3;  // bag 3
  remap[17] = INV_KEY_BAG_FIRST + 4;  // not a bag key: nothing for the fifth
  u32 shown[INV_BARS] = {1, 1, 1, 1, 1};
  InvBagsHotkeys(remap, 20, shown);
  EXPECT_EQ(std::vector<u32>(shown, shown + INV_BARS), (std::vector<u32>{5, 12, 0, 14, 0}));
}

TEST(InvEquipmentRules, SlotLooksCapeAndVisibility) {
  EXPECT_EQ(InvEquipmentSlotFlags(0, 5, 1, false), INV_SLOT_FLAG_HAND);
  EXPECT_EQ(InvEquipmentSlotFlags(1, 5, 0, true), INV_SLOT_FLAG_HAND | INV_SLOT_FLAG_DISABLED)
      << "a hero's hands stay usable";
  EXPECT_EQ(InvEquipmentSlotFlags(2, 5, 1, true), INV_SLOT_FLAG_LOCKED) << "a hero's armour";
  EXPECT_EQ(InvEquipmentSlotFlags(2, 5, 1, false), 0u);
  EXPECT_EQ(InvEquipmentSlotFlags(4, 0, 0, false), 0u) << "empty: not disabled";
  const u32 empty[] = {6, 7, 1, 3, 0, 5, 2, 14, 9};
  for (u32 s = 0; s < INV_EQUIP_SLOTS; ++s)
    EXPECT_EQ(InvEquipmentEmptyBackground(s), empty[s]);
  EXPECT_EQ(InvEquipmentBackgroundArt(true), 134757u) << "the player's own character";
  EXPECT_EQ(InvEquipmentBackgroundArt(false), 229440u) << "a hero";
  const InvCapeLook low = InvEquipmentCapeLook(19);
  EXPECT_EQ(low.background, 17u);
  EXPECT_EQ(low.tip, 805u);
  EXPECT_FALSE(low.visibility);
  const InvCapeLook high = InvEquipmentCapeLook(20);
  EXPECT_EQ(high.background, 18u);
  EXPECT_EQ(high.tip, 804u);
  EXPECT_TRUE(high.visibility);

  struct Case {
    u32 index, flags, mode;
  };
  const Case cases[] = {
      {0, 0x2, 5}, {0, 0x3, 0}, {0, 0x1, 2}, {0, 0x0, 6}, {1, 0xc, 0}, {1, 0x8, 4}, {1, 0x0, 3},
      {2, 0x30, 1}, {2, 0x10, 2}, {3, 0x80, 4}, {3, 0xc0 | 0x3, 1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(InvVisibilityCurrentMode(c.index, c.flags), c.mode) << c.index << " " << c.flags;
  EXPECT_EQ(InvVisibilityCurrentMode(9, 0), INV_VISIBILITY_NO_MODE);
  EXPECT_EQ(InvVisibilityModeText(5), 815u);
  EXPECT_EQ(InvVisibilityModeText(7), 100298u) << "no match shows no text";
  u32 bits = 0, mask = 0;
  ASSERT_TRUE(InvVisibilityApply(0, 5, &bits, &mask));
  EXPECT_EQ(bits, 0x2u);
  EXPECT_EQ(mask, 0x3u);
  ASSERT_TRUE(InvVisibilityApply(2, 1, &bits, &mask));
  EXPECT_EQ(bits, 0x30u);
  EXPECT_FALSE(InvVisibilityApply(0, 4, &bits, &mask)) << "the cape has no mode 4";
}

}  // namespace invrules_test
