// The PvP lists' rules over small constant tables: category membership,
// which upgrades fit which item types, the account's locked upgrades,
// which items and upgrades a filter lists, and the upgrades' order.
#include "game/ui/game/pvpitem/pvpitemint.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/account/cli/accountint.h"
#include "game/const/consttest_util.h"
#include "game/item/cli/itemcli.h"

namespace pvpitemint_test {

// Items: a profession-1 weapon with an attribute requirement (attribute 3
// at 9), one of any profession in category 1, a disabled one, a
// profession-2 weapon, a category-3 piece, a category-4 piece, and one
// that no list's mask takes.
const char* const ITEMS =
    "row\tenabled\titemType\tprofession\tprofessionMask\tcodes\n"
    "1\t1\t5\t1\t1\t0x27900309\n"
    "2\t1\t2\t11\t1\t-\n"
    "3\t0\t5\t11\t1\t-\n"
    "4\t1\t5\t2\t1\t-\n"
    "5\t1\t16\t11\t1\t-\n"
    "6\t1\t7\t1\t1\t-\n"
    "7\t1\t5\t11\t0\t-\n";
// Upgrades: kinds 0x10000, 0x100000 and 0x4000000, one hidden, one
// disabled, one of profession 2.
const char* const UNLOCKS =
    "row\tfile\titemType\tkindFlags\tflags\tprofession\tsortKey\n"
    "1\t1\t37\t0x10000\t0\t11\t5\n"
    "2\t1\t5\t0x100000\t0\t11\t1\n"
    "3\t1\t5\t0x10000\t1\t11\t0\n"
    "4\t0\t5\t0x10000\t0\t11\t0\n"
    "5\t1\t7\t0x4000000\t0\t11\t2\n"
    "6\t1\t0\t0x4000000\t0\t2\t0\n"
    "7\t1\t40\t0x10000\t0\t11\t3\n";

class PvpItemTest : public ConstTablesTest {
 protected:
  void SetUp() override {
    ConstTablesTest::SetUp();
    ConstTestLoad("pvpitem", ITEMS);
    ConstTestLoad("pvpunlock", UNLOCKS);
    IAccountState()->unlockSet = {(1u << 1) | (1u << 7)};
  }
  void TearDown() override {
    IAccountState()->unlockSet.clear();
    ConstTablesTest::TearDown();
  }
};

TEST(PvpItemRulesTest, CategoriesHoldTheirTypes) {
  const std::vector<std::vector<u32>> types = {
      {5, 15, 26, 32, 35}, {2, 22, 27, 28, 36}, {12, 24, 39}, {16}, {7}, {13}, {19}, {4}};
  for (u32 category = 0; category <= PVP_CATEGORIES; ++category)
    for (u32 type = 0; type < 50; ++type) {
      const bool in =
          category < PVP_CATEGORIES &&
          std::find(types[category].begin(), types[category].end(), type) != types[category].end();
      EXPECT_EQ(PvpItemCategoryHasType(category, type), in) << category << " " << type;
    }
}

TEST(PvpItemRulesTest, UpgradesFitTheirItemTypes) {
  struct Case {
    u32 item;
    std::vector<u32> fits;  // of the upgrade types 0..45
  };
  const Case cases[] = {
      {5, {5, 37, 38, 40}},
      {36, {36, 37, 38, 40}},
      {7, {0, 7}},
      {19, {0, 19}},
      {12, {12, 39, 40}},
      {39, {39, 40}},
      {22, {22, 37, 40, 41}},
      {26, {26, 37, 40, 41}},
      {28, {28}},
      {0, {0}},
  };
  for (const Case& c : cases)
    for (u32 u = 0; u < 46; ++u) {
      const bool fits = std::find(c.fits.begin(), c.fits.end(), u) != c.fits.end();
      EXPECT_EQ(PvpItemUpgradeFits(c.item, u), fits) << c.item << " takes " << u;
    }
  for (u32 u = 0; u < 46; ++u)
    EXPECT_TRUE(PvpItemUpgradeFits(PVP_ITEM_TYPE_ANY, u)) << u;
}

TEST_F(PvpItemTest, LockedIsBeyondOrClearInTheAccountsSet) {
  EXPECT_FALSE(PvpItemUnlockIsLocked(1));
  EXPECT_FALSE(PvpItemUnlockIsLocked(7));
  EXPECT_TRUE(PvpItemUnlockIsLocked(2));
  EXPECT_TRUE(PvpItemUnlockIsLocked(40)) << "beyond the set's words";
  EXPECT_TRUE(PvpItemUnlockIsLocked(PVP_UNLOCKS));
}

TEST_F(PvpItemTest, ListsTakeWhatTheirFilterAllows) {
  const u32 weapon = ItemCliTypeGetEquipSlot(5);
  struct ItemCase {
    const char* what;
    PvpItemFilter filter;
    bool controlled;
    std::vector<u32> items;
  };
  const ItemCase items[] = {
      {"profession 1 weapons", {1, 0, 46, 1, weapon}, true, {1}},
      {"profession 2 weapons", {1, 0, 46, 2, weapon}, true, {4}},
      {"another slot", {1, 0, 46, 1, weapon == 0 ? 1u : 0u}, true, {}},
      {"category 1", {1, 1, 46, 1, ItemCliTypeGetEquipSlot(2)}, true, {2}},
      {"category 3 for the character", {1, 3, 46, 1, ItemCliTypeGetEquipSlot(16)}, true, {5}},
      {"category 3 for a hero", {1, 3, 46, 1, ItemCliTypeGetEquipSlot(16)}, false, {}},
  };
  for (const ItemCase& c : items)
    EXPECT_EQ(PvpItemFillItems(c.filter, PVP_MASK_ALL, c.controlled), c.items) << c.what;

  struct UpgradeCase {
    const char* what;
    u32 type, profession, kinds;
    std::vector<u32> upgrades;
  };
  const UpgradeCase upgrades[] = {
      {"a weapon's first kind (hidden left out)", 5, 1, 0x10000, {1, 7}},
      {"a weapon's second kind", 5, 1, 0x100000, {2}},
      {"a piece's third kind", 7, 1, 0x4000000, {5}},
      {"with the profession's own", 7, 2, 0x4000000, {5, 6}},
      {"any item", 46, 1, 0x10000, {1, 7}},
      {"a shield's", 12, 1, 0x10000, {7}},
  };
  for (const UpgradeCase& c : upgrades) {
    const PvpItemFilter f = {1, 0, c.type, c.profession, weapon};
    EXPECT_EQ(PvpItemFillUpgrades(f, c.kinds), c.upgrades) << c.what;
  }
}

TEST_F(PvpItemTest, UnlockedUpgradesComeFirstThenBySortKey) {
  std::vector<u32> codes = {5, 2, 1, 0, 7};
  PvpItemSortUpgrades(&codes);
  EXPECT_EQ(codes, (std::vector<u32>{0, 7, 1, 2, 5}));
}

TEST_F(PvpItemTest, TheWornItemFirstAndAnUnmetRequirementAmongTheRest) {
  // Agent 0 has no attributes: item 1's requirement is not met.
  EXPECT_FALSE(PvpItemMeetsRequirement(0, 1));
  EXPECT_TRUE(PvpItemMeetsRequirement(0, 2)) << "no requirement";
  std::vector<u32> codes = {4, 1, 0, 2};
  PvpItemSortItems(0, &codes);
  EXPECT_EQ(codes, (std::vector<u32>{0, 1, 2, 4}));
}

}  // namespace pvpitemint_test
