// Item names and descriptions: each case builds an item and compares the
// coded texts with the ones the rules give, built with the text engine.
#include "game/item/itemname.h"

#include "base/rtl/propctx.h"
#include "engine/text/text.h"
#include "game/item/itemtype.h"
#include "tools/testing/qvtest.h"

namespace {

// The text engine works in the thread's property context.
class ItemNameEnv : public ::testing::Environment {
 public:
  void SetUp() override {
    m_context = PropContextCreate(PROP_FLAG_INTERACTIVE);
    PropContextSet(m_context);
  }
  void TearDown() override {
    PropContextSet(nullptr);
    PropContextDestroy(m_context);
  }
  PropContext* m_context = nullptr;
};
const auto* s_env = ::testing::AddGlobalTestEnvironment(new ItemNameEnv);

ItemCoded T(u32 id) {
  return TextEncode(id);
}

template <class... A>
ItemCoded E(u32 id, A... args) {
  return TextEncodeParams(id, args...);
}

constexpr u32 Word(u32 modifier, u32 a, u32 b) {
  return (modifier << 20) | (a << 8) | b;
}

struct Built {
  ItemCoded name, single, description;
};

Built Build(u32 type, u32 quantity, std::vector<u32> codes, u32 nameFlags = 0, u32 level = 0,
            u32 itemFlags = 0, u32 value = 0) {
  static const ItemCoded base = T(24);
  codes.push_back(ITEM_CODE_TERMINATOR);
  ItemNameInput in;
  in.baseName = &base;
  in.quantity = quantity;
  in.type = type;
  in.level = level;
  in.nameFlags = nameFlags;
  in.itemFlags = itemFlags;
  in.value = value;
  in.codeCount = u32(codes.size());
  in.codes = codes.data();
  CItemNameBuilder builder;
  Built out;
  EXPECT_TRUE(builder.Build(in, &out.name, &out.single, &out.description));
  return out;
}

TEST(ItemGold, PlatinumAndGoldForms) {
  struct Case {
    u32 amount, flag;
    ItemCoded want;
  } cases[] = {
      {1000, 1, E(2499, 1, 1)},
      {1234, 0, E(2501, 1, 1, 2, 234)},
      {1234, 1, E(2500, 1, 1, 2, 234)},
      {999, 1, E(2498, 1, 999)},
      {0, 0, E(2498, 1, 0)},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ItemNameFormatGold(c.amount, c.flag), c.want) << c.amount << " " << c.flag;
}

TEST(ItemName, NameFormsByQuantity) {
  const ItemCoded base = T(24);
  EXPECT_EQ(Build(2, 5, {}).name, E(2357, 1, 5, 10, base.c_str()));
  EXPECT_EQ(Build(2, 1, {}).name, base);
  EXPECT_EQ(Build(2, 1, {}, ITEM_NAME_QUANTITY_FORM).name, E(2357, 1, 1, 10, base.c_str()));
  EXPECT_EQ(Build(2, 5, {}).single, base);
  // Type 20 names its value.
  EXPECT_EQ(Build(20, 1, {}, 0, 0, 0, 40).name, E(2357, 1, 40, 10, base.c_str()));
}

TEST(ItemName, DescriptionLines) {
  const ItemCoded range = T(2372);
  struct Case {
    const char* what;
    Built built;
    ItemCoded want;
  } cases[] = {
      {"573 at level 10 shows the interpolated value", Build(2, 1, {Word(573, 30, 10)}, 0, 10),
       TextAppendCoded(E(2438, 10, range.c_str(), 1, 20).c_str(),
                       E(2472, 10, T(51163).c_str()).c_str())},
      {"573 at level 0 shows the range", Build(2, 1, {Word(573, 30, 10)}),
       TextAppendCoded(E(2440, 10, range.c_str(), 1, 10, 2, 30).c_str(),
                       E(2472, 10, T(51163).c_str()).c_str())},
      {"527 with A 1023 is minus one", Build(2, 1, {Word(527, 1023, 0) | (1u << 17)}),
       E(2430, 10, range.c_str(), 1, 1)},
      {"the value line of 3 x 400", Build(2, 3, {}, ITEM_NAME_VALUE_LINE, 0, 1, 400),
       E(2442, 10, T(2393).c_str(), 11, E(2500, 1, 1, 2, 200).c_str())},
      {"type 17 shows no code lines", Build(17, 1, {Word(527, 5, 0)}), ItemCoded()},
      {"a hidden group adds nothing", Build(2, 1, {Word(527, 5, 0) | (1u << 18)}), ItemCoded()},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.built.description, c.want) << c.what;
}

TEST(ItemName, OutOfRangeServerValuesGiveNoLine) {
  // Attribute 60, kind 40, colour 20: logged, no line, no assertion.
  EXPECT_EQ(Build(2, 1, {Word(1, 60, 3), Word(8, 40, 0), Word(589, 20, 0)}).description,
            ItemCoded());
}

TEST(ItemType, TableRows) {
  EXPECT_EQ(ItemTypeGetRow(12).equipSlot, 1u);
  EXPECT_EQ(ItemTypeGetRow(12).combineMask, 0x351u);
  EXPECT_EQ(ItemTypeGetEquipSlotMask(4), 1u << 5);
  EXPECT_EQ(ItemTypeGetEquipSlotMask(8), 0u);
  EXPECT_EQ(ItemTypeGetEquipSlotMask(46), 0u);
  EXPECT_EQ(ItemTypeGetRow(3).nameText, 100298u);
}

}  // namespace
