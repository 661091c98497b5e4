// The item client over a real channel-0 connection: received rows give
// the state, the UI messages and the agent-view calls; requests give the
// exact rows sent; hostile rows are logged and dropped.
#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include "game/agent/agenttest_util.h"
#include "game/const/schema/consttables.h"
#include "game/item/cli/itemtest_util.h"
#include "game/item/itemname.h"
#include "tools/testing/qvlog.h"
#include "tools/testing/qvtest.h"

namespace {

using namespace ItemTest;
using W = std::vector<u32>;
using Log = std::vector<W>;

constexpr u32 AGENT = 5;

class ItemCliTest : public ItemClientTest {
 public:
  using ItemClientTest::Send;  // for the rows of the tables' cases

 protected:
  // The player's inventory with two basic bags (ids 10 and 11, slots 0 and
  // 1, 4 slots each) and an equipment bag (id 12).
  void Inventory() {
    ASSERT_EQ(Send(GameMsgTwoWords{ITEMMSG_INVENTORY_CREATE, AGENT, 0}), 1);
    ASSERT_EQ(Send(ItemMsgBagCreate{ITEMMSG_BAG_CREATE, AGENT, ITEM_BAG_BASIC, 0, 10, 4, 0}), 1);
    ASSERT_EQ(Send(ItemMsgBagCreate{ITEMMSG_BAG_CREATE, AGENT, ITEM_BAG_BASIC, 1, 11, 4, 0}), 1);
    ASSERT_EQ(Send(ItemMsgBagCreate{ITEMMSG_BAG_CREATE, AGENT, ITEM_BAG_EQUIP, 0, 12, 9, 0}), 1);
    Ui();
  }
  void Item(u32 item, u32 type, u32 flags = 0, std::initializer_list<u32> codes = {}) {
    ASSERT_EQ(Send(General(item, type, flags)), 1);
    ASSERT_EQ(Send(Details(item, codes)), 1);
  }
  void Put(u32 item, u32 bagId, u32 slot) {
    ASSERT_EQ(Send(ItemMsgAgentItemBag{ITEMMSG_PUT, AGENT, item, bagId, slot}), 1);
  }
};

TEST_F(ItemCliTest, ScriptedSequenceGivesStateUiAndAgentViewCalls) {
  ASSERT_EQ(Send(GameMsgTwoWords{ITEMMSG_INVENTORY_CREATE, AGENT, 0}), 1);
  ASSERT_EQ(Send(ItemMsgBagCreate{ITEMMSG_BAG_CREATE, AGENT, ITEM_BAG_BASIC, 0, 10, 4, 0}), 1);
  ASSERT_EQ(Send(ItemMsgBagCreate{ITEMMSG_BAG_CREATE, AGENT, ITEM_BAG_EQUIP, 0, 12, 9, 0}), 1);
  ASSERT_EQ(Send(General(100, 2)), 1);
  ASSERT_EQ(Send(Details(100, {(587u << 20) | (3u << 8)})), 1);
  Put(100, 10, 2);
  ASSERT_EQ(Send(ItemMsgWeaponSet{ITEMMSG_WEAPON_SET, AGENT, 1, 100, 0}), 1);
  ASSERT_EQ(Send(ItemMsgAgentItemBag{ITEMMSG_MOVE, AGENT, 100, 12, 0}), 1);
  ASSERT_EQ(Send(GameMsgTwoWords{ITEMMSG_ADD_REMOVE, 0, 100}), 1);
  EXPECT_EQ(Ui(), (Log{
                      {UI_MSG_ITEM_BAG_ATTACHED, AGENT, 0, 0},
                      {UI_MSG_ITEM_PUT, AGENT, 100, 0, 2},
                      {UI_MSG_ITEM_SET_MASK, AGENT, 100, 2},
                      {UI_MSG_ITEM_WEAPON_SET_CHANGED, AGENT, 1},
                      {UI_MSG_ITEM_TAKEN, AGENT, 100, 0, 2},
                      {UI_MSG_ITEM_EQUIPPED, AGENT, 100, 0, 1},
                      {UI_MSG_ITEM_SET_MASK, AGENT, 100, 3},
                      {UI_MSG_ITEM_WEAPON_SET_CHANGED, AGENT, 0},
                      {UI_MSG_ITEM_UNEQUIPPED, AGENT, 100, 0},
                      {UI_MSG_ITEM_TAKEN, AGENT, 100, 21, 0},
                      {UI_MSG_ITEM_SET_MASK, AGENT, 100, 2},
                      {UI_MSG_ITEM_WEAPON_SET_CHANGED, AGENT, 0},
                      {UI_MSG_ITEM_REMOVED, 100},
                  }));
  EXPECT_FALSE(ItemCliValidate(100));
  EXPECT_EQ(ItemCliGetBagItemCount(0), 0u);
  u32 items[2];
  ItemCliGetWeaponSetItems(1, items);  // the destroyed record left set 1
  EXPECT_EQ(items[0], 0u);
}

TEST_F(ItemCliTest, GeneralDataKeepsBagAndPriceOnlyInsideAnInventory) {
  Inventory();
  Item(1, 2);
  Put(1, 10, 0);
  ASSERT_EQ(Send(GameMsgTwoWords{ITEMMSG_PRICE, 1, 50}), 1);
  ASSERT_EQ(Send(ItemMsgGeneral{ITEMMSG_GENERAL, 1, 5, 2, 0, 0, 3, 9, 0, 0}), 1);
  EXPECT_EQ(ItemCliGetItemBagSlot(1), 0u);
  EXPECT_EQ(ItemCliGetFormula(1), 2u);
  EXPECT_EQ(ItemCliGetFormulaCount(1), 9u);
  EXPECT_EQ(ItemCliGetMaterialFactor(1), 9u) << "the formula's count multiplies its costs";
  EXPECT_EQ(ItemCliGetMaterialFactor(0xFFFFF), 0u) << "an unknown item has none";
  EXPECT_EQ(ItemCliGetInteraction(1), 0u);
  EXPECT_EQ(ItemCliGetInteraction(0xFFFFF), 0u);
  EXPECT_EQ(IItemFind(1)->price, 50u);
  EXPECT_FALSE(IItemFind(1)->IsDetailed());
  EXPECT_EQ(AvCalls(), (std::vector<std::string>{"CompositeOnItemChanged(1)",
                                                  "CompositeOnItemChanged(1)"}));
  u32 def = 9;
  EXPECT_FALSE(ItemCliGetDefId(1, &def));
  EXPECT_EQ(def, 0u);
  EXPECT_FALSE(ItemCliGetDefId(0xFFFFFFFF, &def));
}

TEST_F(ItemCliTest, RarityIsTheColourVariantByte) {
  struct Case {
    u32 item, variant;
  };
  for (const Case& c : std::vector<Case>{{1, 0}, {2, 6}, {3, 9}, {4, 255}}) {
    ASSERT_EQ(Send(ItemMsgGeneral{ITEMMSG_GENERAL, c.item, 5, 16, c.variant, 0, 0, 0, 0, 0}), 1);
    EXPECT_EQ(ItemCliGetRarity(c.item), c.variant) << c.item;
  }
  // An unknown item has none.
  EXPECT_EQ(ItemCliGetRarity(77), 0u);
}

// A dye's colour word is its colour field; other items and colourless dyes
// have none.
TEST_F(ItemCliTest, DyeColorWords) {
  struct Case {
    u32 item, type, color;
    bool has;
    u32 word;
  } cases[] = {
      {1, ITEM_TYPE_DYE, 0x5, true, 0x5},   // one colour
      {2, ITEM_TYPE_DYE, 0x53, true, 0x53}, // two colours
      {3, ITEM_TYPE_DYE, 0, false, 0},      // a dye without colours
      {4, 16, 0x53, false, 0},              // a dyed piece is no dye
  };
  for (const Case& c : cases) {
    ASSERT_EQ(Send(ItemMsgGeneral{ITEMMSG_GENERAL, c.item, 5, c.type, 0, c.color, 0, 0, 0, 0}), 1);
    u32 word = 99;
    EXPECT_EQ(ItemCliGetDyeColor(c.item, &word), c.has) << c.item;
    EXPECT_EQ(word, c.word) << c.item;
  }
  u32 word = 99;
  EXPECT_FALSE(ItemCliGetDyeColor(77, &word)) << "unknown item";
  EXPECT_EQ(word, 0u);
}

TEST_F(ItemCliTest, BagOperations) {
  Inventory();
  Item(1, 2);
  Item(2, 2);
  Item(3, 2);
  Put(1, 10, 1);
  Put(2, 10, 3);
  Put(3, 10, 0);
  ASSERT_EQ(Send(GameMsgTwoWords{ITEMMSG_REMOVE, AGENT, 3}), 1);
  Ui();
  // Compacting slots 1 and 3 gives 0 and 1, in order.
  ASSERT_EQ(Send(GameMsgTwoWords{ITEMMSG_BAG_COMPACT, AGENT, 10}), 1);
  EXPECT_EQ(ItemCliGetSlotInBag(1), 0u);
  EXPECT_EQ(ItemCliGetSlotInBag(2), 1u);
  // Equal slots: nothing.
  ASSERT_EQ(Send(GameMsgThreeWords{ITEMMSG_BAG_SLOTS_SWAP, AGENT, 1, 1}), 1);
  // Swapping with an empty slot moves the bag.
  ASSERT_EQ(Send(GameMsgThreeWords{ITEMMSG_BAG_SLOTS_SWAP, AGENT, 1, 4}), 1);
  EXPECT_EQ(ItemCliGetBagId(4), 11u);
  EXPECT_EQ(ItemCliGetBagId(1), 0u);
  EXPECT_EQ(Ui(), (Log{{UI_MSG_ITEM_BAG_COMPACTED, AGENT, 0},
                       {UI_MSG_ITEM_BAG_SLOTS_SWAPPED, AGENT, 1, 4}}));
  // Resizing below an occupied slot takes that item out first.
  ASSERT_EQ(Send(GameMsgThreeWords{ITEMMSG_BAG_RESIZE, AGENT, 10, 1}), 1);
  EXPECT_EQ(Ui(), (Log{{UI_MSG_ITEM_TAKEN, AGENT, 2, 0, 1}, {UI_MSG_ITEM_BAG_RESIZED, AGENT, 0, 1}}));
  EXPECT_FALSE(ItemCliIsInInventory(2));
  EXPECT_EQ(ItemCliGetBagSize(0), 1u);
  // Gold.
  ASSERT_EQ(Send(GameMsgTwoWords{ITEMMSG_GOLD_CARRIED_ADD, AGENT, 700}), 1);
  ASSERT_EQ(Send(GameMsgTwoWords{ITEMMSG_GOLD_CARRIED_SUB, AGENT, 200}), 1);
  EXPECT_EQ(ItemCliGetGold(), 500u);
}

TEST_F(ItemCliTest, EquipmentVisibilityFollowsTwoHandedAndHeldItems) {
  Inventory();
  Item(1, 2, ITEM_FLAG_TWO_HANDED);
  Item(2, 12);
  Put(2, 12, 1);
  Ui();
  Put(1, 12, 0);
  EXPECT_EQ(Ui(), (Log{{UI_MSG_ITEM_EQUIPPED, AGENT, 1, 0, 1},
                       {UI_MSG_ITEM_EQUIPPED, AGENT, 2, 1, 0},
                       {UI_MSG_ITEM_SET_MASK, AGENT, 1, 1},
                       {UI_MSG_ITEM_WEAPON_SET_CHANGED, AGENT, 0}}));
  Item(3, 6);
  ASSERT_EQ(Send(GameMsgTwoWords{ITEMMSG_HELD, AGENT, 3}), 1);
  EXPECT_EQ(Ui(), (Log{{UI_MSG_ITEM_EQUIPPED, AGENT, 1, 0, 0},
                       {UI_MSG_ITEM_EQUIPPED, AGENT, 3, 0, 1},
                       {UI_MSG_ITEM_EQUIPPED, AGENT, 2, 1, 0}}));
  // The same set again announces only the set.
  ASSERT_EQ(Send(ItemMsgWeaponSet{ITEMMSG_WEAPON_SET, AGENT, 0, 1, 2}), 1);
  EXPECT_EQ(Ui(), (Log{{UI_MSG_ITEM_WEAPON_SET_CHANGED, AGENT, 0}}));
  ASSERT_EQ(Send(GameMsgTwoWords{ITEMMSG_WEAPON_SET_SELECT, AGENT, 0}), 1);
  EXPECT_TRUE(Ui().empty());
}

TEST_F(ItemCliTest, ReservationsRunOnTheAgentClock) {
  Item(1, 2);
  // 0.0004 s is 0 ms: expires at once.
  ASSERT_EQ(Send(ItemMsgAssign{ITEMMSG_ASSIGN, 1, 9, 0.0004f}), 1);
  EXPECT_FALSE(IItemFind(1)->IsAssigned());
  ASSERT_EQ(Send(ItemMsgAssign{ITEMMSG_ASSIGN, 1, 9, 2.0f}), 1);
  EXPECT_TRUE(IItemFind(1)->IsAssigned());
  AgentUpdate(1999);
  EXPECT_TRUE(IItemFind(1)->IsAssigned());
  AgentUpdate(1);
  EXPECT_FALSE(IItemFind(1)->IsAssigned());
  EXPECT_TRUE(IItemState()->timers.empty());
}

TEST_F(ItemCliTest, RowsForwardedAsUiMessages) {
  ASSERT_EQ(Send(GameMsgTwoWords{ITEMMSG_315, 2, 7}), 1);
  ASSERT_EQ(Send(GameMsgTwoWords{ITEMMSG_315, 3, 7}), 1);
  ASSERT_EQ(Send(GameMsgTwoWords{ITEMMSG_346, 4, 4}), 1);
  ASSERT_EQ(Send(GameMsgTwoWords{ITEMMSG_ADD_REMOVE, 6, 6}), 1);
  ASSERT_EQ(Send(ItemMsgValueList{ITEMMSG_354, 1, 2, 2, {3, 4, 99}}), 1);
  EXPECT_EQ(Ui(), (Log{{UI_MSG_ITEM_VALUE_NOTICE, 0, 7},
                       {UI_MSG_ITEM_346, 4},
                       {UI_MSG_ITEM_ADDED_REMOVED, 6},
                       {UI_MSG_ITEM_354, 1, 2, 3, 4, 0}}));
}

TEST_F(ItemCliTest, RequestsSendExactRows) {
  Inventory();
  Item(1, 2);
  Item(2, ITEM_TYPE_BAG);
  for (u32 slot = 0; slot < 4; ++slot) {
    Item(10 + slot, 2);
    Put(10 + slot, 10, slot);
    Item(20 + slot, 2);
    Put(20 + slot, 11, slot);
  }
  EXPECT_FALSE(ItemCliMoveItem(1, -1, 0));  // every basic bag is full
  EXPECT_TRUE(ItemCliMoveItem(1, 1, 3));
  ItemCliEquipBag(2, 2);
  ItemCliMoveToBagSlot(1, 0, 21, 4);
  ItemCliMoveToBagSlot(1, 0, 3, 4);  // empty bag slot: nothing
  const u32 upgrades[2] = {7, 389};
  ItemCliCreatePvpItem(AGENT, 5, 2, upgrades, 3, 1, 255);
  // The option request names the item and its one value.
  ItemCliSetItemOption(1, 15);
  EXPECT_EQ(Sent(), (Log{{ITEMMSG_SEND_MOVE, 1, 11, 3},
                         {ITEMMSG_SEND_EQUIP_BAG, 2, 3},
                         {ITEMMSG_SEND_MOVE_TO_BAG_SLOT, 1, 0, 0, 4},
                         {ITEMMSG_SEND_CREATE_PVP_ITEM, AGENT, 5, 2, 7 | (389u << 16), 0, 3, 1,
                          255},
                         {ITEMMSG_SEND_USE_TOME, 1, 15}}));
}

TEST_F(ItemCliTest, PvpUnlockNamePastTheTableIsRefused) {
  const char16_t* name = u"stale";
  const char16_t* description = u"stale";
  const u32 word = (527u << 20) | (5u << 8);
  EXPECT_ASSERT(ItemCliGetPvpUnlockName(ITEM_PVP_UNLOCK_COUNT, 1, 1, &word, &name, &description),
                "unlockIndex < ITEM_PVP_UNLOCK_COUNT");
  EXPECT_EQ(name, nullptr);
  EXPECT_EQ(description, nullptr);
}

TEST_F(ItemCliTest, PvpTemplateKeepsAtMostThreeUpgrades) {
  Inventory();
  ItemCliClearPvpEquipTemplate(AGENT);
  ItemPvpTemplate t;
  EXPECT_FALSE(ItemCliGetPvpEquipTemplate(AGENT, &t));
  EXPECT_EQ(Sent(), (Log{{ITEMMSG_SEND_CLEAR_PVP_TEMPLATE, AGENT}}));
  ItemMsgPvpTemplate m{};
  m.id = ITEMMSG_PVP_TEMPLATE;
  m.agent = AGENT;
  m.count = 1;
  m.entries[0] = {2, 9, 200, {1, 2, 3}, 4};
  ASSERT_EQ(Send(m), 1);
  ASSERT_TRUE(ItemCliGetPvpEquipTemplate(AGENT, &t));
  EXPECT_EQ(t.entries[0][2], 3u);
  EXPECT_EQ(t.entries[0][5], 3u);
  EXPECT_EQ(t.entries[0][6], 4u);
}

TEST_F(ItemCliTest, CombiningChecksUpgradeKinds) {
  Item(1, 2, 0x8000000);
  Item(2, 8, 0x4000000, {(603u << 20) | (2u << 8)});
  Item(3, 8, 0x4000000 | 0x10000, {(603u << 20) | (2u << 8)});
  EXPECT_TRUE(ItemCliCanCombine(1, 2));
  EXPECT_FALSE(ItemCliCanCombine(1, 3));
  EXPECT_EQ(ItemCliGetCode603(2), 2u);
  EXPECT_EQ(ItemCliGetCode603(1), ITEM_TYPES);
}

// Hostile rows: each is logged and dropped, the state stays consistent.
TEST_F(ItemCliTest, ItemFilesAreRequestedOnceAndAnnouncedWhileNotifyIsOn) {
  // With nothing outstanding the download manager runs the done procedure
  // at once, so an announced item shows as its FILES_READY right away.
  const auto file = [&](u32 item, u32 fileId) {
    ASSERT_EQ(Send(GameMsgTwoWords{ITEMMSG_FILE, item, fileId}), 1);
  };
  file(1, 500);  // notify still off: requested, not announced
  EXPECT_EQ(IItemState()->fileDefs.count(500), 1u);
  EXPECT_EQ(Ui(), Log{});

  ItemCliEnableFileNotify();
  file(2, 500);  // already requested for item 1: nothing, item 2 not queued
  EXPECT_EQ(Ui(), Log{});
  file(2, 501);
  file(3, 502);
  EXPECT_EQ(Ui(), (Log{{UI_MSG_ITEM_FILES_READY, 2}, {UI_MSG_ITEM_FILES_READY, 3}}));
  EXPECT_FALSE(IItemState()->callbackRegistered);
  EXPECT_TRUE(IItemState()->notifyQueue.empty());

  // A book whose book value is 33 names no book: no page files.
  const size_t before = IItemState()->fileDefs.size();
  Item(4, 43, 0, {(647u << 20) | ITEM_BOOK_NONE});
  EXPECT_EQ(IItemState()->fileDefs.size(), before);

  // A reset forgets the files and switches notify off again.
  ItemCliReset();
  Ui();
  EXPECT_TRUE(IItemState()->fileDefs.empty());
  file(5, 500);
  EXPECT_EQ(IItemState()->fileDefs.count(500), 1u);
  EXPECT_EQ(Ui(), Log{});
}

TEST_F(ItemCliTest, BookPagesGrowOnDemandAndSurviveResets) {
  const auto page = [&](u32 book, u32 number, std::initializer_list<const char16_t*> texts) {
    ItemMsgBookPage m{};
    m.id = ITEMMSG_BOOK_PAGE;
    m.book = book;
    m.page = number;
    u32 i = 0;
    for (const char16_t* t : texts) {
      for (u32 c = 0; t[c] && c + 1 < ITEMMSG_BOOK_TEXT_CHARS; ++c)
        m.text[i][c] = t[c];
      ++i;
    }
    ASSERT_EQ(Send(m), 1);
  };
  page(2, 5, {u"one", u"sevench", u"", u"four"});
  Item(1, 43, 0, {(647u << 20) | 2});  // a book of book 2
  Item(2, 43, 0, {(647u << 20) | 3});  // a book of a book never sent
  struct Case {
    u32 item, page;
    bool found;
    std::vector<std::u16string> texts;  // "" for a null text
  } cases[] = {
      {1, 5, true, {u"one", u"sevench", u"", u"four"}},
      {1, 0, true, {u"", u"", u"", u""}},                // pages 0..4 created empty
      {1, 4, true, {u"", u"", u"", u""}},
      {1, 6, false, {u"", u"", u"", u""}},  // past the row
      {2, 0, false, {u"", u"", u"", u""}},  // past the table
  };
  for (const Case& c : cases) {
    const char16_t* texts[4] = {u"x", u"x", u"x", u"x"};
    EXPECT_EQ(ItemCliGetBookPage(c.item, c.page, texts), c.found) << c.item << "/" << c.page;
    for (u32 i = 0; i < 4; ++i)
      EXPECT_EQ(std::u16string(texts[i] ? texts[i] : u""), c.texts[i])
          << c.item << "/" << c.page << " text " << i;
  }
  // A page sent again replaces its texts; the table survives a reset.
  page(2, 5, {u"new"});
  ItemCliReset();
  Item(1, 43, 0, {(647u << 20) | 2});
  const char16_t* texts[4];
  ASSERT_TRUE(ItemCliGetBookPage(1, 5, texts));
  EXPECT_EQ(std::u16string(texts[0]), u"new");
  EXPECT_EQ(texts[1], nullptr);
}

TEST_F(ItemCliTest, TraderListsTakeThePendingEntriesAndLoseRecreatedItems) {
  const auto entry = [&](u32 item, u32 age) {
    ASSERT_EQ(Send(ItemMsgTraderEntry{ITEMMSG_TRADER_ENTRY, item, item + 100, item + 200, age}),
              1);
  };
  const auto commit = [&](u32 list, u32 value) {
    ASSERT_EQ(Send(GameMsgTwoWords{ITEMMSG_TRADER_COMMIT, list, value}), 1);
  };
  const auto items = [&](u32 list) {
    std::vector<u32> out;
    for (const ItemTraderEntry& e : IItemState()->traderLists[list].entries)
      out.push_back(e.item);
    return out;
  };
  for (u32 item : {1u, 2u, 3u})
    Item(item, 2);
  Ui();
  entry(1, 0);
  entry(2, 60);
  entry(3, 0);
  commit(1, 77);
  EXPECT_EQ(items(1), (W{1, 2, 3}));
  EXPECT_EQ(IItemState()->traderLists[1].value, 77u);
  EXPECT_TRUE(IItemState()->pending.empty());
  const auto& e = IItemState()->traderLists[1].entries;
  EXPECT_EQ(e[1].b, 102u);
  EXPECT_EQ(e[1].c, 202u);
  EXPECT_GE(e[0].stamp - e[1].stamp, 60u);  // stamped as now minus the age
  EXPECT_LE(e[0].stamp - e[1].stamp, 61u);
  commit(2, 5);  // nothing pending: an empty list, still announced
  commit(6, 5);  // no such list: ignored
  EXPECT_EQ(Ui(), (Log{{UI_MSG_ITEM_TRADER_LIST, 1}, {UI_MSG_ITEM_TRADER_LIST, 2}}));
  EXPECT_TRUE(IItemState()->traderLists[2].present);
  EXPECT_TRUE(items(2).empty());

  // Re-created items leave the lists: the first is replaced by the last,
  // the last just goes.
  const auto recreate = [&](u32 item) {
    ItemMsgGeneral m = General(item, 2);
    m.id = ITEMMSG_GENERAL_NEW;
    ASSERT_EQ(Send(m), 1);
  };
  recreate(1);
  EXPECT_EQ(items(1), (W{3, 2}));
  recreate(2);
  EXPECT_EQ(items(1), (W{3}));
  recreate(9);  // in no list: no message
  const Log ui = Ui();
  EXPECT_EQ(std::count(ui.begin(), ui.end(), W{UI_MSG_ITEM_TRADER_LIST, 1}), 2);

  // A reset frees every present list with its message.
  ItemCliReset();
  const Log reset = Ui();
  EXPECT_EQ(std::count(reset.begin(), reset.end(), W{UI_MSG_ITEM_TRADER_LIST, 1}), 1);
  EXPECT_EQ(std::count(reset.begin(), reset.end(), W{UI_MSG_ITEM_TRADER_LIST, 2}), 1);
  EXPECT_FALSE(IItemState()->traderLists[1].present);
}

// The game view asks for a hero's equipment when it is made, and an item's
// nameplate for its name, before the server's rows may have come: nothing,
// with no assertion.
TEST_F(ItemCliTest, AnswersBeforeTheRowsArriveAreEmpty) {
  u32 visible = 7;
  EXPECT_EQ(ItemCliGetEquippedItem(AGENT, 0, &visible), 0u);  // no inventory yet
  EXPECT_EQ(visible, 0u);
  // A window the server opens before the player's inventory (a vendor's)
  // asks of bags and gold that are not there yet.
  EXPECT_EQ(ItemCliGetBagId(0), 0u);
  EXPECT_EQ(ItemCliGetBagSize(0), 0u);
  EXPECT_EQ(ItemCliGetGold(), 0u);
  std::vector<u32> items;
  ItemCliGetBagItems(0, &items);
  EXPECT_TRUE(items.empty());
  ASSERT_EQ(Send(General(40, 2)), 1);  // its details are still to come
  for (u32 item : {40u, 41u}) {        // 41 is not known at all
    SCOPED_TRACE(item);
    EXPECT_EQ(ItemCliGetName(item, 255, 0), nullptr);
    EXPECT_EQ(ItemCliGetNameEx(item, 255, 0), nullptr);
    // A vendor's row and a tooltip ask for name and description together.
    const char16_t* name = u"x";
    const char16_t* description = u"x";
    ItemCliGetNameAndDescription(item, 1, 1, 0, &name, &description);
    EXPECT_EQ(name, nullptr);
    EXPECT_EQ(description, nullptr);
  }
  // The item is known: every question of its details has the answer of
  // an item without them.
  u32 components = 7;
  const struct {
    const char* query;
    u32 answer, expected;
  } undetailed[] = {
      {"profession", ItemCliGetProfession(40), ITEM_PROFESSION_NONE},
      {"custom name", ItemCliHasCustomName(40), 0},
      {"can equip", ItemCliCanEquip(40), 0},
      {"equip slots", ItemCliGetEquipSlotMask(40), 0},
      {"pvp item", ItemCliGetPvpItemIndex(40), 0},
      {"book", ItemCliGetBookId(40), ITEM_BOOK_NONE},
      {"book colour", ItemCliGetBookColor(40), 0},
      {"book pages", ItemCliGetBookPageMask(40), 0},
      {"damage type", ItemCliGetDamageType(40), 14},
      {"code 590", ItemCliGetCode590(40, &components), 14},
      {"components", components, 0},
      {"element", ItemCliGetElement(40), ITEM_ELEMENTS},
      {"code 598", ItemCliGetCode598(40), 0},
      {"code 603", ItemCliGetCode603(40), ITEM_TYPES},
      {"code 606", ItemCliGetCode606(40), 10},
      {"code 614", ItemCliGetCode614(40), 0},
  };
  for (const auto& q : undetailed)
    EXPECT_EQ(q.answer, q.expected) << q.query;
  ASSERT_EQ(Send(Details(40, {(587u << 20) | (3u << 8)})), 1);
  EXPECT_NE(ItemCliGetName(40, 255, 0), nullptr);
  EXPECT_EQ(ItemCliGetDamageType(40), 3u);
  const char16_t* name = nullptr;
  ItemCliGetNameAndDescription(40, 1, 1, 0, &name, nullptr);
  EXPECT_NE(name, nullptr);
  Inventory();
  Item(42, 2);
  Put(42, 10, 0);
  ASSERT_EQ(Send(ItemMsgAgentItemBag{ITEMMSG_MOVE, AGENT, 42, 12, 0}), 1);
  EXPECT_EQ(ItemCliGetEquippedItem(AGENT, 0, nullptr), 42u);
}

TEST_F(ItemCliTest, MendedFaultsAreRefusedOrRepaired) {
  Inventory();
  // Item ids at or above the limit never grow the table.
  ASSERT_EQ(Send(General(ITEM_ID_LIMIT, 2)), 1);
  ASSERT_EQ(Send(General(0xFFFFFFFF, 2)), 1);
  EXPECT_LE(IItemState()->items.size(), size_t(64));
  // A book page of a book id at or above 33.
  ItemMsgBookPage page{};
  page.id = ITEMMSG_BOOK_PAGE;
  page.book = 33;
  ASSERT_EQ(Send(page), 1);
  EXPECT_TRUE(IItemState()->bookPages.empty());
  // A bag equipped into a slot above 4.
  Item(1, ITEM_TYPE_BAG);
  Put(1, 10, 0);
  ASSERT_EQ(Send(ItemMsgBagEquip{ITEMMSG_BAG_EQUIP, AGENT, 9, 13, 4, 1}), 1);
  EXPECT_EQ(ItemCliGetItemBagSlot(1), 0u);
  // ... and into an occupied basic slot: the old bag is detached first.
  Ui();
  ASSERT_EQ(Send(ItemMsgBagEquip{ITEMMSG_BAG_EQUIP, AGENT, 1, 13, 4, 1}), 1);
  EXPECT_EQ(ItemCliGetBagId(1), 13u);
  EXPECT_EQ(Ui(), (Log{{UI_MSG_ITEM_TAKEN, AGENT, 1, 0, 0},
                       {UI_MSG_ITEM_BAG_DETACHED, AGENT, 1},
                       {UI_MSG_ITEM_BAG_ATTACHED, AGENT, 1, 1}}));
  // Reservation seconds: NaN, negative, over a day.
  Item(2, 2);
  for (float seconds : {std::numeric_limits<float>::quiet_NaN(), -1.0f, 86401.0f}) {
    ASSERT_EQ(Send(ItemMsgAssign{ITEMMSG_ASSIGN, 2, 9, seconds}), 1);
    EXPECT_FALSE(IItemFind(2)->IsAssigned()) << seconds;
  }
  // Re-created (350) while in a bag: the bag slot lets go first.
  Put(2, 10, 1);
  ItemMsgGeneral again = General(2, 2);
  again.id = ITEMMSG_GENERAL_NEW;
  ASSERT_EQ(Send(again), 1);
  EXPECT_EQ(ItemCliGetBagItemCount(0), 0u);
  EXPECT_FALSE(ItemCliIsInInventory(2));
  // Put (317) into another bag: the old slot lets go first.
  Put(2, 10, 2);
  Put(2, 13, 0);
  EXPECT_EQ(ItemCliGetBagItemCount(0), 0u);
  EXPECT_EQ(ItemCliGetBagItemCount(1), 1u);
  // A bag id sent again while attached: the old bag leaves its slot.
  ASSERT_EQ(Send(ItemMsgBagCreate{ITEMMSG_BAG_CREATE, AGENT, ITEM_BAG_BASIC, 3, 13, 4, 0}), 1);
  EXPECT_EQ(ItemCliGetBagId(1), 0u);
  EXPECT_EQ(ItemCliGetBagId(3), 13u);
  EXPECT_FALSE(ItemCliIsInInventory(2));
  // Deleting the inventory releases its equipment bag too: no bag left in
  // the table points at it.
  ASSERT_EQ(Send(GameMsgWord{ITEMMSG_INVENTORY_DELETE, AGENT}), 1);
  for (const auto& bag : IItemState()->bags)
    if (bag) {
      EXPECT_EQ(bag->inventory, nullptr);
    }
  EXPECT_EQ(IItemFindBag(12), nullptr);
  // Rows for inventories, bags and items that do not exist, and a trader
  // list past the last: each is logged by its message and dropped, and the
  // interface hears nothing.
  Ui();
  struct Case {
    const char* what;
    std::function<int()> send;
    std::string line;
  };
  const Case rows[] = {
      {"inventory deleted again", [&] { return Send(GameMsgWord{ITEMMSG_INVENTORY_DELETE, AGENT}); },
       "Item message 321: no inventory for agent 5, dropped"},
      {"move within a deleted inventory",
       [&] { return Send(ItemMsgAgentItemBag{ITEMMSG_MOVE, AGENT, 2, 10, 0}); },
       "Item message 330: no inventory for agent 5, dropped"},
      {"price of an unknown item", [&] { return Send(GameMsgTwoWords{ITEMMSG_PRICE, 77, 1}); },
       "Item message 340: no record for item 77, dropped"},
      {"unknown item removed", [&] { return Send(GameMsgTwoWords{ITEMMSG_ADD_REMOVE, 0, 77}); },
       "Item message 348: no record for item 77, dropped"},
      {"trader list past the last",
       [&] { return Send(GameMsgTwoWords{ITEMMSG_TRADER_COMMIT, ITEM_TRADER_LISTS, 0}); },
       "Item message 343: list 6 out of range, dropped"},
  };
  for (const Case& c : rows) {
    QvLogCapture log;
    ASSERT_EQ(c.send(), 1) << c.what;
    EXPECT_EQ(log.Take(), std::vector<std::string>{c.line}) << c.what;
    EXPECT_TRUE(Ui().empty()) << c.what;
  }
  EXPECT_TRUE(IItemState()->inventories.empty());
  for (const ItemTraderList& list : IItemState()->traderLists)
    EXPECT_FALSE(list.present);
}

// Rows that wrapped a count, grew a table without bound, named file or
// item 0, or left a world item's view behind its agent: each is logged and
// refused (or held at its bound), and what was kept stays.
TEST_F(ItemCliTest, HostileRowsAreLoggedAndBounded) {
  struct Case {
    const char* what;
    void (*rows)(ItemCliTest* t);
    u32 logLines;
    Log ui;                          // the UI messages the rows raise
    std::vector<std::string> calls;  // and the agent-view calls
    u32 carried, stored;             // the player's gold after the rows
  };
  const Case cases[] = {
      {"more gold taken than is carried",
       [](ItemCliTest* t) {
         ASSERT_EQ(t->Send(GameMsgTwoWords{ITEMMSG_GOLD_CARRIED_SUB, AGENT, 301}), 1);
       },
       1, {{UI_MSG_ITEM_GOLD_CARRIED, AGENT, 0}}, {}, 0, 500},
      {"more gold taken from storage than is stored",
       [](ItemCliTest* t) {
         ASSERT_EQ(t->Send(GameMsgTwoWords{ITEMMSG_GOLD_STORED_SUB, AGENT, 0xFFFFFFFF}), 1);
       },
       1, {{UI_MSG_ITEM_GOLD_STORED, AGENT, 0}}, {}, 300, 0},
      {"gold given past what a word holds",
       [](ItemCliTest* t) {
         ASSERT_EQ(t->Send(GameMsgTwoWords{ITEMMSG_GOLD_CARRIED_ADD, AGENT, 0xFFFFFFFF}), 1);
       },
       1, {{UI_MSG_ITEM_GOLD_CARRIED, AGENT, 0xFFFFFFFF}}, {}, 0xFFFFFFFF, 500},
      {"all the gold taken, exactly",
       [](ItemCliTest* t) {
         ASSERT_EQ(t->Send(GameMsgTwoWords{ITEMMSG_GOLD_CARRIED_SUB, AGENT, 300}), 1);
       },
       0, {{UI_MSG_ITEM_GOLD_CARRIED, AGENT, 0}}, {}, 0, 500},
      {"file id 0 for an item",
       [](ItemCliTest* t) { ASSERT_EQ(t->Send(GameMsgTwoWords{ITEMMSG_FILE, 7, 0}), 1); }, 1,
       {}, {}, 300, 500},
      {"a file id with bit 31 set",
       [](ItemCliTest* t) {
         ASSERT_EQ(t->Send(GameMsgTwoWords{ITEMMSG_FILE, 7, 0x80000001}), 1);
       },
       1, {}, {}, 300, 500},
      {"a file past the file table's bound",
       [](ItemCliTest* t) {
         auto& files = IItemState()->fileDefs;
         for (u32 file = 1; files.size() < ITEM_FILES_MAX; ++file)
           files.emplace(0x100000 + file, 7);
         ASSERT_EQ(t->Send(GameMsgTwoWords{ITEMMSG_FILE, 7, 0x50}), 1);
         EXPECT_EQ(files.size(), size_t(ITEM_FILES_MAX));
         // A file the table knows is still asked for.
         ASSERT_EQ(t->Send(GameMsgTwoWords{ITEMMSG_FILE, 7, 0x100001}), 1);
       },
       1, {}, {}, 300, 500},
      {"item id 0",
       [](ItemCliTest* t) {
         ItemMsgGeneral none = General(0, 2);
         none.id = ITEMMSG_GENERAL_NEW;
         ASSERT_EQ(t->Send(none), 1);
         ASSERT_EQ(t->Send(General(0, 2)), 1);
         EXPECT_FALSE(ItemCliValidate(0));
       },
       2, {}, {}, 300, 500},
      {"a PvP template entry naming a PvP item past the table",
       [](ItemCliTest* t) {
         ItemCliClearPvpEquipTemplate(AGENT);
         ItemMsgPvpTemplate m{};
         m.id = ITEMMSG_PVP_TEMPLATE;
         m.agent = AGENT;
         m.count = 2;
         m.entries[0] = {2, ITEM_PVP_ITEM_COUNT, 0, {}, 4};
         m.entries[1] = {3, ITEM_PVP_ITEM_COUNT - 1, 0, {}, 5};
         ASSERT_EQ(t->Send(m), 1);
         ItemPvpTemplate kept;
         ASSERT_TRUE(ItemCliGetPvpEquipTemplate(AGENT, &kept));
         EXPECT_EQ(kept.count, 1u);
         EXPECT_EQ(kept.entries[0][1], ITEM_PVP_ITEM_COUNT - 1);
         EXPECT_EQ(kept.entries[0][6], 5u);
       },
       1, {{UI_MSG_ITEM_PVP_TEMPLATE, AGENT}}, {}, 300, 500},
      {"a world item whose record goes before its agent",
       [](ItemCliTest* t) {
         ASSERT_EQ(t->Send(General(9, 2)), 1);
         AgentTest::Dispatch(AgentMsgAdd{AGENT_ADD, 40, AGENT_KIND_ITEM, 9, {1, 2, 0}, {1, 0},
                                         0.0f, 0});
         ASSERT_EQ(t->Send(GameMsgTwoWords{ITEMMSG_ADD_REMOVE, 0, 9}), 1);
         AgentTest::Dispatch(AgentMsgRemove{AGENT_REMOVE, 40});
       },
       0, {{UI_MSG_ITEM_REMOVED, 9}}, {"AvItemCreate(40, 9)", "AvItemDestroy(40)"}, 300, 500},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ItemCliReset();
    Inventory();
    ASSERT_EQ(Send(GameMsgTwoWords{ITEMMSG_GOLD_CARRIED_ADD, AGENT, 300}), 1);
    ASSERT_EQ(Send(GameMsgTwoWords{ITEMMSG_GOLD_STORED_ADD, AGENT, 500}), 1);
    Ui();
    AvCalls();
    QvLogCapture log;
    c.rows(this);
    EXPECT_EQ(log.Take().size(), c.logLines);
    EXPECT_EQ(Ui(), c.ui);
    EXPECT_EQ(AvCalls(), c.calls);
    EXPECT_EQ(ItemCliGetGold(), c.carried);
    EXPECT_EQ(ItemCliGetGoldStorage(), c.stored);
  }
}

// A custom name from the server goes into the item's description as a
// literal. A tab or a coded-text marker in it stopped the client on the
// text engine's check when the description was built; now a tab is a
// space, the other control characters are left out and the rest shows.
TEST_F(ItemCliTest, ACustomNameWithControlCharactersShowsRepaired) {
  Inventory();
  Item(3, 2);
  struct Case {
    const char* what;
    std::u16string name;
    std::u16string shown;
  };
  const Case cases[] = {
      {"a tab", u"Blade\tof Dawn", u"Blade of Dawn"},
      {"coded-text markers", std::u16string{u'A', 1, u'x', 2, 3, u'e'}, u"Axe"},
      {"brackets stay text", u"[Kin] Axe", u"\\[Kin\\] Axe"},
  };
  for (const Case& c : cases) {
    ItemMsgCustomName m{};
    m.id = ITEMMSG_CUSTOM_NAME;
    m.item = 3;
    std::copy(c.name.begin(), c.name.end(), m.name);
    ASSERT_EQ(Send(m), 1) << c.what;
    const char16_t* coded = ItemCliGetNameEx(3, ITEM_NAME_CUSTOM, 0);
    ASSERT_NE(coded, nullptr) << c.what;
    ASSERT_TRUE(TextValidateCoded(coded)) << c.what;
    // The description ends with text 2503 and the name as its literal.
    const std::u16string description = coded;
    const std::u16string suffix = std::u16string{char16_t(WORD_VALUE_BASE + 2503),
                                                 char16_t(WORD_VALUE_BASE + TEXT_PARAM_STR1)} +
                                  c.shown + char16_t(TERM_INTERMEDIATE);
    ASSERT_GE(description.size(), suffix.size()) << c.what;
    EXPECT_EQ(description.substr(description.size() - suffix.size()), suffix) << c.what;
  }
}

}  // namespace
