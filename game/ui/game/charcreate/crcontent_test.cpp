// The demo content as character creation reads it: the constant tables and
// the composite data of the built content archive give every chapter,
// profession and sex the creation offers a complete appearance whose
// choices fit their fields, the dye choices in their order, and dyeable
// starter armour of the profession's own.
#include <gtest/gtest.h>

#include <algorithm>

#include "game/char/charcli.h"
#include "game/composite/data/compositedata.h"
#include "game/const/const.h"
#include "game/const/constqct.h"
#include "game/ui/game/charcreate/crcontext.h"
#include "tools/content/contenttest_util.h"

namespace crcontent_test {

namespace {

class CrContentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ConstTablesReset();
    bool composite = false;
    ContentLoadBuilt([&](const ContentListedFile& f, std::vector<u8> data) {
      if (f.baseId == COMPOSITE_DATA_FILE_ID)
        composite = CompositeDataParse(data.data(), u32(data.size()));
    });
    ASSERT_TRUE(composite);
  }
  void TearDown() override {
    CompositeDataClear();
    ConstTablesReset();
  }
};

struct Offer {
  u32 chapter;
  std::vector<u32> professions;
};

// Chapter 1 offers the six professions of every chapter, chapters 2 and 3
// two of their own besides.
const std::vector<Offer>& Offers() {
  static const std::vector<Offer> offers = {
      {1, {1, 2, 3, 4, 5, 6}}, {2, {1, 2, 3, 4, 5, 6, 7, 8}}, {3, {1, 2, 3, 4, 5, 6, 9, 10}}};
  return offers;
}

TEST_F(CrContentTest, EveryOfferedCombinationHasAppearanceChoicesThatFitTheirFields) {
  struct Field {
    u32 property, width;
  };
  const Field fields[] = {{CHAR_APPEARANCE_FACE, 5},
                          {CHAR_APPEARANCE_HAIR_COLOR, 5},
                          {CHAR_APPEARANCE_HAIR_STYLE, 6},
                          {CHAR_APPEARANCE_SKIN, 5}};
  for (const Offer& offer : Offers()) {
    const u32 c = offer.chapter - 1;
    for (u32 p : offer.professions) {
      for (u32 s = 0; s < 2; ++s) {
        const std::string name = "chapter " + std::to_string(offer.chapter) + ", profession " +
                                 std::to_string(p) + ", sex " + std::to_string(s);
        const u32 word = CrContextRandomAppearance(c, p, s);
        EXPECT_NE(word, 0u) << name;
        EXPECT_EQ(u32(CharCliAppearanceUnpack(CHAR_LOOK_RACE, word)), c) << name;
        for (const Field& f : fields) {
          const u32 count = CrAppearanceValueCount(f.property, c, s, p);
          EXPECT_GE(count, 1u) << name << ", property " << f.property;
          for (u32 i = 0; i < count; ++i) {
            const s32 value = CrAppearanceIndexToValue(f.property, i, c, s, p);
            EXPECT_LT(u32(value), 1u << f.width) << name << ", property " << f.property;
            EXPECT_EQ(CrAppearanceValueToIndex(f.property, value, c, s, p), i)
                << name << ", property " << f.property;
          }
        }
        EXPECT_GE(CrAppearanceValueCount(CHAR_APPEARANCE_FACE, c, s, p), 2u)
            << name << ": the creation offers a choice of faces";
      }
    }
  }
}

TEST_F(CrContentTest, TheDyeChoicesAreTheEightItemColours) {
  std::vector<u32> dyes;
  u32 dye = 0;
  for (u32 n = 0; CrItemColorGetChoice(n, &dye); ++n)
    dyes.push_back(dye);
  EXPECT_EQ(dyes, (std::vector<u32>{9, 2, 3, 4, 5, 6, 7, 8}));
  // Each has a colour of its own for the palettes' swatches.
  std::vector<u32> packed;
  for (u32 d : dyes) {
    const u8* record = ConstItemGetMaterialColorName(d, 0);
    EXPECT_NE(record[0] | record[1] | record[2], 0) << "dye " << d << " has no colour";
    packed.push_back(CrItemColorPacked(d));
  }
  std::sort(packed.begin(), packed.end());
  EXPECT_EQ(std::unique(packed.begin(), packed.end()), packed.end()) << "two dyes look alike";
}

TEST_F(CrContentTest, EveryOfferedProfessionStartsInDyeableArmourOfItsOwn) {
  struct Piece {
    u32 type, itemClass;
  };
  for (const Offer& offer : Offers()) {
    for (u32 p : offer.professions) {
      for (const Piece& piece : {Piece{0, 14}, Piece{1, 15}}) {
        const std::string name = "chapter " + std::to_string(offer.chapter) + ", profession " +
                                 std::to_string(p) + ", type " + std::to_string(piece.type);
        u32 flags = ~0u;
        const u32 item = ConstItemGetStarterItems(offer.chapter, p, piece.type, &flags);
        ASSERT_NE(item, 0u) << name;
        EXPECT_EQ(flags, 0u) << name;
        const CompositeRecord* record = CompositeDataGetRecord(item);
        ASSERT_NE(record, nullptr) << name;
        EXPECT_EQ(record->Class(), piece.itemClass) << name;
        EXPECT_EQ(record->Profession(), p) << name;
        EXPECT_NE(record->file[2], 0u) << name << ": a dye mask";
      }
    }
  }
}

}  // namespace

}  // namespace crcontent_test
