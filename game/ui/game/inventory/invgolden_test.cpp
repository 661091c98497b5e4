// Golden pictures of the inventory windows over the content's words, art
// and forms on the headless software device (testdata/, QV_GPU_WRITE_GOLDEN=1
// rewrites them), with the item client on a channel-0 link: an open bag
// with an offered item, the all-bags window in continuous mode, the salvage
// window with the component chosen, the upgrade dialog, the account
// storage with its gold buttons, the material storage page, and the
// inventory window of the character (its roster, equipment panel, bags bar
// and trash), of a hero, and on a 640 x 480 screen with a bag of two rows.
#include <cstring>

#include "game/char/charcli.h"
#include "game/char/charint.h"
#include "game/const/consttest_util.h"
#include "game/item/cli/itemtest_util.h"
#include "game/param/param.h"
#include "game/pref/pref.h"
#include "game/pref/prefint.h"
#include "game/ui/controls/uictlskin.h"
#include "game/ui/game/context/gmcontext.h"
#include "game/ui/game/gmgoldentest_util.h"
#include "game/ui/game/inventory/invaccount.h"
#include "game/ui/game/inventory/invequipment.h"
#include "game/ui/game/inventory/inventory.h"
#include "game/ui/game/inventory/invsalvage.h"

namespace invgolden_test {

constexpr u32 PLAYER = 10;
constexpr u32 BACKPACK = 1, POUCH = 2, SATCHEL = 3;
constexpr u32 NAMES[4] = {30106, 30108, 30101, 30102};
constexpr u32 PREF_CONTINUOUS = 87;
constexpr u32 PREF_STORAGE_BAG_PAGE = 20;  // StorageBagPage
constexpr u32 PREF_INVENTORY_BAG = 9;      // InventoryBag: the open bag slot plus one

class InvGoldenTest : public gmgoldentest::GmGoldenTest {
 protected:
  void SetUp() override {
    GmGoldenTest::SetUp();
    if (IsSkipped() || HasFatalFailure())
      return;
    StartPrefsOutside();
    m_items.Open();
    ASSERT_EQ(m_link.Send(GameMsgTwoWords{ITEMMSG_INVENTORY_CREATE, PLAYER, 0}), 1);
    Bag(ITEM_BAG_BASIC, 0, BACKPACK, 20);
    Bag(ITEM_BAG_BASIC, 1, POUCH, 7);
    Bag(ITEM_BAG_BASIC, 2, SATCHEL, 8);
    for (u32 i = 0; i < 14; ++i)
      Bag(ITEM_BAG_STORAGE, 7 + i, 100 + i, 20);
    for (u32 i = 0; i < 9; ++i)
      Item(60 + i, i == 1 ? 5 : 1, i < 6 ? BACKPACK : POUCH, i < 6 ? i : i - 6, 11 + (i % 3) * 8,
           NAMES[i % 4]);
    Item(70, 1, 0, 0, 27, NAMES[2]);  // the salvaged sword
    ASSERT_EQ(m_link.Send(GameMsgTwoWords{ITEMMSG_GOLD_CARRIED_ADD, PLAYER, 1234}), 1);
    ASSERT_EQ(m_link.Send(GameMsgTwoWords{ITEMMSG_GOLD_STORED_ADD, PLAYER, 56789}), 1);
  }
  void TearDown() override {
    m_items.Close();
    GmGoldenTest::TearDown();
    StopPrefs();
  }
  void Bag(u32 type, u32 slot, u32 id, u32 size) {
    ASSERT_EQ(m_link.Send(ItemMsgBagCreate{ITEMMSG_BAG_CREATE, PLAYER, type, slot, id, size, 0}), 1);
  }
  void Item(u32 item, u32 quantity, u32 bag, u32 slot, u32 type, u32 name) {
    ASSERT_EQ(m_link.Send(ItemTest::General(item, type, 0, 10)), 1);
    ItemMsgDetails details = ItemTest::Details(item, {}, quantity);
    std::memset(details.baseName, 0, sizeof details.baseName);
    const std::u16string coded = TextEncode(name);
    std::memcpy(details.baseName, coded.data(), coded.size() * 2);
    ASSERT_EQ(m_link.Send(details), 1);
    if (bag) {
      ASSERT_EQ(m_link.Send(ItemMsgAgentItemBag{ITEMMSG_PUT, PLAYER, item, bag, slot}), 1);
    }
  }
  u32 Window(FrameProc proc, void* create, const char16_t* name, u32 classFlags, float w, float h) {
    const u32 window = FrameCreate(root, 0x20, 72, proc, create, name);
    if (!window)
      return 0;
    FrameAddClass(window, &UiCtlDlgProc, classFlags);
    Place(window, 20, 20, w, h);
    return window;
  }
  // The inventory window as the game view shows it, measured from its
  // panes (no size of its own), with a bag of `slots` slots in bag slot
  // `bagSlot` (its bag item carried in the backpack) kept open from the last
  // time (the window writes no preference in these pictures).
  u32 InventoryWithBag(u32 bagSlot, u32 slots) {
    constexpr u32 BAG_ITEM = 80, BAG = 120;
    Item(BAG_ITEM, 1, BACKPACK, 19, ITEM_TYPE_BAG, NAMES[0]);
    EXPECT_EQ(m_link.Send(ItemMsgBagCreate{ITEMMSG_BAG_CREATE, PLAYER, ITEM_BAG_BASIC, bagSlot,
                                           BAG, slots, BAG_ITEM}),
              1);
    IPref::SetValue(PREF_INVENTORY_BAG, bagSlot + 1, false);
    GmContextCreate();
    const u32 window = Window(&InvFrameProc, nullptr, u"Inventory", 0x41, 300, 560);
    if (window) {
      FrameSetWidth(window, 0);
      FrameSetHeight(window, 0);
    }
    return window;
  }
  ItemTest::LinkedClient m_items;
  GameMsgTest::Link& m_link = m_items.link;
};

TEST_F(InvGoldenTest, AnOpenBagWithAnOfferedItem) {
  if (IsSkipped())
    return;
  const u32 bag = FrameCreate(root, 0x20, 72, &InvBagProc, reinterpret_cast<void*>(unsigned_ptr(0)),
                              nullptr);
  ASSERT_TRUE(bag);
  FrameSetTitle(bag, TextEncode(849));
  FrameSendMessage(FrameGetChild(bag, 2 + INV_BAG_CHILD_FIRST_SLOT), INV_SLOT_MSG_MARK,
                   FrameMsgValue(1), nullptr);
  Place(bag, 20, 20, 211, 230);
  ExpectFrame(bag, "inv_bag_offered");
}

TEST_F(InvGoldenTest, TheAllBagsWindowInContinuousMode) {
  if (IsSkipped())
    return;
  IPref::SetFlag(PREF_CONTINUOUS, 1, false);
  const u32 window = Window(&InvAggregateProc, nullptr, u"InvAggregate", 0x59, 240, 420);
  ASSERT_TRUE(window);
  FrameSetTitle(window, TextEncode(843));
  ExpectFrame(window, "inv_all_bags_continuous");
}

TEST_F(InvGoldenTest, TheSalvageWindowWithTheComponentChosen) {
  if (IsSkipped())
    return;
  // The sword is made by a formula and its component is known: the
  // component is a choice of its own, showing the sword.
  ASSERT_EQ(m_link.Send(ItemMsgGeneral{ITEMMSG_GENERAL, 70, 1070, 27, 0, 0, 1, 1, 0x80000, 10}), 1);
  ItemMsgDetails details = ItemTest::Details(70, {}, 1);
  std::memset(details.baseName, 0, sizeof details.baseName);
  const std::u16string coded = TextEncode(NAMES[2]);
  std::memcpy(details.baseName, coded.data(), coded.size() * 2);
  ASSERT_EQ(m_link.Send(details), 1);
  InvSalvageCreate c = {70, {60, 62, 0}, 70, 63};
  const u32 window = Window(&InvSalvageProc, &c, u"Salvage", 0x41, 340, 320);
  ASSERT_TRUE(window);
  FrameSetTitle(window, TextEncode(38526));
  FrameNotifyRecord n = {FrameGetChild(window, INV_SALVAGE_CHILD_LIST), INV_SALVAGE_CHILD_LIST, 8,
                         INV_SALVAGE_COMPONENT, 0};
  IFrame::Send(IFrame::FromId(window), FRAME_MSG_NOTIFY, &n, nullptr);
  ExpectFrame(window, "inv_salvage_component");
}

TEST_F(InvGoldenTest, TheUpgradeDialog) {
  if (IsSkipped())
    return;
  InvUpgradeCreate c = {70, 0, 70, 61};
  const u32 window = Window(&InvUpgradeProc, &c, u"InvUpgrade", 0x41, 360, 220);
  ASSERT_TRUE(window);
  FrameSetTitle(window, TextEncode(39909));
  ExpectFrame(window, "inv_upgrade");
}

TEST_F(InvGoldenTest, TheAccountStorageWithItsGold) {
  if (IsSkipped())
    return;
  InvAccountCreate c = {0, 0, 0};
  const u32 window = Window(&InvAccountProc, &c, u"InvAccount", 0x41, 460, 540);
  ASSERT_TRUE(window);
  FrameSetTitle(window, TextEncode(795));
  ExpectFrame(window, "inv_account");
}

TEST_F(InvGoldenTest, TheAccountStoragesMaterialPage) {
  if (IsSkipped())
    return;
  // The storage window on its material page (the page last chosen): seven
  // iron in the iron slot, over the content's element table.
  ConstTestLoad("element", uigolden::ReadContent("const/element.tsv"));
  Bag(ITEM_BAG_FIFTH, 5, 120, 41);
  ASSERT_EQ(m_link.Send(ItemTest::General(80, 11, 0, 10)), 1);
  ItemMsgDetails iron = ItemTest::Details(80, {(592u << 20) | (0u << 8)}, 7);
  ASSERT_EQ(m_link.Send(iron), 1);
  ASSERT_EQ(m_link.Send(ItemMsgAgentItemBag{ITEMMSG_PUT, PLAYER, 80, 120, 0}), 1);
  IPref::SetValue(PREF_STORAGE_BAG_PAGE, INV_ACCOUNT_MATERIAL_PAGE, false);
  InvAccountCreate c = {0, 1, 0};
  const u32 window = Window(&InvAccountProc, &c, u"InvAccount", 0x41, 460, 540);
  ASSERT_TRUE(window);
  FrameSetTitle(window, TextEncode(795));
  ExpectFrame(window, "inv_account_materials");
  FrameDestroy(window);
  ConstTablesReset();
}

TEST_F(InvGoldenTest, TheInventoryWithItsBagsBarAndAnOpenBag) {
  if (IsSkipped())
    return;
  GmContextCreate();
  const u32 window = Window(&InvFrameProc, nullptr, u"Inventory", 0x41, 300, 560);
  ASSERT_TRUE(window);
  ExpectFrame(window, "inv_inventory");
  FrameDestroy(window);
  GmContextDestroy();
}

// The window as the game view shows it: with a bag open it stays as wide as
// its panes and is only as much taller as the bag's rows and gap need,
// never as wide or tall as the screen.
TEST_F(InvGoldenTest, TheInventoryGrowsOnlyByTheOpenBag) {
  if (IsSkipped())
    return;
  // A bag of five slots in bag slot 3.
  constexpr u32 BAG_SLOT = 3;
  const u32 window = InventoryWithBag(BAG_SLOT, 5);
  ASSERT_TRUE(window);
  Settle();
  const u32 bag = FrameGetChild(window, BAG_SLOT);
  ASSERT_TRUE(bag);
  float open[4], bagRect[4], screen[2];
  FrameGetRect(open, window);
  FrameGetRect(bagRect, bag);
  FrameGetScreenDims(screen);
  EXPECT_LT(open[2] - open[0], screen[0] / 2) << "as wide as its panes";
  EXPECT_LT(open[3] - open[1], screen[1]);
  ExpectFrame(window, "inv_inventory_bag_open");
  FrameSendMessage(window, INV_MSG_TOGGLE, FrameMsgValue(BAG_SLOT), nullptr);
  Settle();
  ASSERT_FALSE(FrameGetChild(window, BAG_SLOT));
  float closed[4];
  FrameGetRect(closed, window);
  EXPECT_FLOAT_EQ(open[2] - open[0], closed[2] - closed[0]) << "the bag is narrower than the panes";
  EXPECT_NEAR((open[3] - open[1]) - (closed[3] - closed[1]), bagRect[3] - bagRect[1] + 8, 1)
      << "taller by the bag and its gap";
  FrameDestroy(window);
  GmContextDestroy();
}

// The inventory window showing a hero: its inventory keyed by its agent, a
// chest piece worn; the player's gold, cape, costumes and visibility
// controls are hidden.
TEST_F(InvGoldenTest, TheInventoryShowingAHero) {
  if (IsSkipped())
    return;
  constexpr u32 HERO = 20, HERO_EQUIPMENT = 130;
  CharMsgHeroActive hero{};
  hero.id = CHARMSG_HERO_ACTIVE;
  hero.hero = 1;
  hero.agent = HERO;
  hero.inventory = HERO;
  ICharMsgDispatch(&hero, nullptr);
  ASSERT_NE(CharCliHeroFindByAgent(HERO), nullptr);
  ASSERT_EQ(m_link.Send(GameMsgTwoWords{ITEMMSG_INVENTORY_CREATE, HERO, 1}), 1);
  ASSERT_EQ(m_link.Send(ItemMsgBagCreate{ITEMMSG_BAG_CREATE, HERO, ITEM_BAG_EQUIP, 21,
                                         HERO_EQUIPMENT, 9, 0}),
            1);
  Item(90, 1, 0, 0, 7, NAMES[2]);
  ASSERT_EQ(m_link.Send(ItemMsgAgentItemBag{ITEMMSG_PUT, HERO, 90, HERO_EQUIPMENT, 2}), 1);
  GmContextCreate();
  const u32 window = Window(&InvFrameProc, nullptr, u"Inventory", 0x41, 300, 560);
  ASSERT_TRUE(window);
  FrameSendMessage(FrameGetChild(window, INV_CHILD_EQUIPMENT), INV_EQUIPMENT_MSG_SET_AGENT,
                   FrameMsgValue(HERO), nullptr);
  ExpectFrame(window, "inv_inventory_hero");
  FrameDestroy(window);
  GmContextDestroy();
}

// The inventory window on a player's 640 x 480 screen (792 x 594 units)
// with a bag of two rows open, measured from its panes as the game view
// shows it and moved down by the player until its lower border rests on
// the screen's bottom edge: the whole window shows, its title bar included.
class InvScreenTest : public InvGoldenTest {
 protected:
  InvScreenTest() {
    m_width = 640;
    m_height = 480;
  }
};

TEST_F(InvScreenTest, ATwoRowBagFitsTheSmallestScreen) {
  if (IsSkipped())
    return;
  // A bag of ten slots in bag slot 3 (two rows of five).
  const u32 window = InventoryWithBag(3, 10);
  ASSERT_TRUE(window);
  // Its lower edge 8 units above the screen's (a position counts from the
  // root's client area).
  float client[4];
  FrameGetClientRect(client, root);
  const float pos[2] = {20 - client[0], 8 - client[1]};
  FrameSetPos(window, pos);
  Settle();
  float rect[4];
  FrameGetRect(rect, window);
  EXPECT_FLOAT_EQ(rect[1], 8) << "where the player put it: the screen has room for it";
  ExpectPicture("inv_inventory_640", m_width, m_height);
  // Nothing of the window reaches the screen's top or bottom row: over its
  // width they show the background, as beside it.
  std::vector<u32> pixels(m_width * m_height);
  ASSERT_TRUE(GrDeviceReadBackBuffer(device, GR_FORMAT_ARGB_8888, {m_width, m_height},
                                     pixels.data()));
  float screen[2];
  FrameGetScreenDims(screen);
  const u32 left = u32(rect[0] / screen[0] * float(m_width));
  const u32 right = u32(rect[2] / screen[0] * float(m_width));
  ASSERT_LT(right, m_width - 1);
  for (u32 row : {0u, m_height - 1}) {
    const u32 background = pixels[row * m_width + m_width - 1] & 0xFFFFFF;
    u32 covered = 0;
    for (u32 x = left; x <= right; ++x)
      covered += (pixels[row * m_width + x] & 0xFFFFFF) != background;
    EXPECT_EQ(covered, 0u) << (row ? "the bottom row" : "the top row");
  }
  FrameDestroy(window);
  GmContextDestroy();
}

}  // namespace invgolden_test
