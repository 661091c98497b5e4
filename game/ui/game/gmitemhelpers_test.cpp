// The item helpers over the real character and item clients: equipment
// masks, inventories and their owners, and the requests that reach the
// game server for a use or a move, for the character and for a hero.
#include "game/ui/game/gmitemhelpers.h"

#include "game/ui/game/gmctltest_util.h"
#include "tools/testing/qvtest.h"

namespace {

using namespace gmctltest;
using Words = std::vector<std::vector<u32>>;

TEST(GmItemEquipMask, HandAndBodySlots) {
  struct Case {
    u32 mask;
    bool hand;
    bool body;
  };
  const Case cases[] = {
      {0x003, true, false}, {0x001, true, false}, {0x002, true, false},
      {0x004, false, true}, {0x100, false, true}, {0x1FF, true, true}, {0, false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GmItemEquipMaskHasHandSlot(c.mask), c.hand) << std::hex << c.mask;
    EXPECT_EQ(GmItemEquipMaskHasBodySlot(c.mask), c.body) << std::hex << c.mask;
  }
  EXPECT_ASSERT(GmItemEquipMaskHasHandSlot(0x200), "equipMask == (equipMask & EQUIP_MASK_ALL)");
  EXPECT_ASSERT(GmItemEquipMaskHasBodySlot(0x203), "equipMask == (equipMask & EQUIP_MASK_ALL)");
}

using GmItemHelpersTest = GmCtlTest;

TEST_F(GmItemHelpersTest, InventoriesBelongToTheCharacterAndActiveHeroes) {
  EnterWithInventory();
  HeroJoins(0);
  struct Case {
    u32 inventory;
    u32 agent;
  };
  const Case cases[] = {{PLAYER, PLAYER}, {HERO, HERO}, {STRANGER, 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(GmItemGetAgentOfInventory(c.inventory), c.agent) << c.inventory;
    EXPECT_EQ(GmItemGetInventoryOfAgent(c.inventory), c.agent) << c.inventory;
  }
}

TEST_F(GmItemHelpersTest, MovesSendTheRequestOfWhatIsMoved) {
  EnterWithInventory();
  Item(50, 20, BACKPACK, 0);   // a stack of 20
  Item(51, 1, EQUIPMENT, 1);   // worn in equipment slot 1
  BagInSlot(60, 2);            // a bag in bag slot 2 holding two items
  Sent();
  struct Case {
    const char* what;
    u32 item;
    u32 quantity;
    Words sent;
    std::vector<u32> sounds;
  };
  const Case cases[] = {
      {"5 of a stack of 20: the partial move", 50, 5,
       {{ITEMMSG_SEND_MOVE_QUANTITY, 50, 5, POUCH, 3}}, {}},
      {"the whole stack", 50, 20, {{ITEMMSG_SEND_MOVE, 50, POUCH, 3}}, {}},
      {"a worn item goes through the character client", 51, 1,
       {{CHARMSG_SEND_UNEQUIP, 1, POUCH, 3}}, {GM_ITEM_SOUND_UNEQUIP}},
      {"a bag that holds items stays", 60, 1, {}, {}},
  };
  for (const Case& c : cases) {
    Sounds().clear();
    GmItemMoveToBag(c.item, c.quantity, 1, 3);
    EXPECT_EQ(SentWords(), c.sent) << c.what;
    EXPECT_EQ(Sounds(), c.sounds) << c.what;
  }
}

TEST_F(GmItemHelpersTest, AnEmptyBagInABagSlotMovesAsABag) {
  EnterWithInventory();
  BagInSlot(60, 0);
  Sent();
  GmItemMoveToBag(60, 1, 0, ITEM_SLOT_ANY);
  // The request carries bag slot and slot plus one (255, any, wraps to 0).
  EXPECT_EQ(SentWords(), (Words{{ITEMMSG_SEND_UNEQUIP_BAG_ITEM, 60, 1, 0}}));
}

TEST_F(GmItemHelpersTest, AWornItemNeverMovesInPart) {
  EnterWithInventory();
  Item(51, 3, EQUIPMENT, 1);  // a worn stack
  Sent();
  GmItemMoveToBag(51, 2, 1, 3);
  EXPECT_EQ(SentWords(), Words{});
  EXPECT_EQ(Sounds(), std::vector<u32>{});
}

TEST_F(GmItemHelpersTest, UseAndUnequipReachTheCharacterOrTheHero) {
  EnterWithInventory();
  HeroJoins(70);
  Item(52, 4, BACKPACK, 2);
  struct Case {
    const char* what;
    void (*act)();
    Words sent;
    std::vector<u32> sounds;
  };
  const Case cases[] = {
      {"used on the character", [] { GmItemUseOnAgent(52, PLAYER); },
       {{CHARMSG_SEND_USE_ITEM, 52}}, {GM_ITEM_SOUND_USE}},
      {"used on the hero", [] { GmItemUseOnAgent(52, HERO); },
       {{CHARMSG_SEND_USE_ITEM_ON_HERO, HERO, 52}}, {GM_ITEM_SOUND_USE}},
      {"an agent neither the character nor a hero gets nothing",
       [] { GmItemUseOnAgent(52, STRANGER); }, {}, {GM_ITEM_SOUND_USE}},
      {"the hero's worn item into the player's pouch",
       [] { GmItemMoveToBag(70, 1, 1, ITEM_SLOT_ANY); },
       {{CHARMSG_SEND_UNEQUIP_HERO, HERO, 1, POUCH, ITEM_SLOT_ANY}}, {GM_ITEM_SOUND_UNEQUIP}},
      {"a hero that left between the drag and the drop",
       [] { GmItemUnequipToBag(STRANGER, 1, 0, ITEM_SLOT_ANY); }, {}, {GM_ITEM_SOUND_UNEQUIP}},
  };
  for (const Case& c : cases) {
    Sent();
    Sounds().clear();
    c.act();
    EXPECT_EQ(SentWords(), c.sent) << c.what;
    EXPECT_EQ(Sounds(), c.sounds) << c.what;
  }
}

TEST_F(GmItemHelpersTest, CallerMistakesAreAssertions) {
  EnterWithInventory();
  EXPECT_ASSERT(GmItemUseOnAgent(0, PLAYER), "sourceItemId");
  EXPECT_ASSERT(GmItemUseOnAgent(52, 0), "targetAgentId");
  EXPECT_ASSERT(GmItemMoveToBag(52, 0, 0, 0), "quantity");
  EXPECT_ASSERT(GmItemMoveToBag(52, 1, ITEM_BAG_SLOTS, 0), "targetBag < ITEM_BAG_SLOTS");
  EXPECT_ASSERT(GmItemUnequipToBag(0, 1, 0, 0), "sourceAgentId");
  // An item the client no longer knows (gone since the drag) is logged.
  GmItemMoveToBag(4242, 1, 0, 0);
  EXPECT_EQ(SentWords(), Words{});
}

}  // namespace
