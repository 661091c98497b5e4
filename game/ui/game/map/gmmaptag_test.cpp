#include "game/ui/game/map/gmmaptag.h"

#include <string>

#include "game/ui/game/map/gmmaptest_util.h"

namespace gmmaptag_test {

// Locations by world and type. 1xx world 0, 2xx world 2 (201 held by side
// 0, 202 by nobody), 4xx world 4, 5xx world 5, 6xx world 7.
const char* const kMissions =
    "row\tworld\ttype\tflags\tterritory\tterritorySide\tmapX\tmapY\tsuccessor\n"
    "100\t0\t5\t0\t0\t0\t10\t10\t877\n"
    "101\t0\t4\t0\t0\t0\t10\t10\t877\n"
    "102\t0\t1\t0x10000\t0\t0\t10\t10\t877\n"
    "103\t0\t3\t0\t0\t0\t10\t10\t877\n"
    "104\t0\t17\t0\t0\t0\t10\t10\t877\n"
    "105\t0\t2\t0\t0\t0\t10\t10\t877\n"
    "107\t0\t13\t0\t0\t0\t10\t10\t877\n"
    "201\t2\t5\t0\t0\t0\t10\t10\t877\n"
    "202\t2\t5\t0\t0\t4\t10\t10\t877\n"
    "203\t2\t10\t0\t0\t1\t10\t10\t877\n"
    "204\t2\t8\t0\t0\t0\t10\t10\t877\n"
    "401\t4\t5\t0\t0\t0\t10\t10\t877\n"
    "402\t4\t12\t0\t0\t0\t10\t10\t877\n"
    "501\t5\t1\t0\t0\t0\t10\t10\t877\n"
    "502\t5\t8\t0\t0\t0\t10\t10\t877\n"
    "601\t7\t5\t0\t0\t0\t10\t10\t877\n"
    "374\t0\t5\t0x8000000\t0\t0\t10\t10\t100\n"
    "757\t0\t5\t0x8000000\t0\t0\t10\t10\t100\n"
    "700\t0\t5\t0x8000000\t0\t0\t10\t10\t100\n";

enum Bits : u32 { A = 0, B = 1, A2 = 2, B2 = 3 };

class GmMapTagTest : public GmMapTest {
 protected:
  void SetUp() override {
    GmMapTest::SetUp();
    ConstTestLoad("mission", kMissions);
  }
  void TearDown() override {
    ICharGetState()->progress = CharProgress{};
    GmMapTest::TearDown();
  }
  static void SetBit(u32 set, u32 mission) {
    ICharGetState()->progress.bits[set][mission >> 5] |= 1u << (mission & 31);
  }
  static std::string Describe(const std::vector<LocationImageToken>& set) {
    std::string out;
    for (const LocationImageToken& t : set) {
      if (!out.empty())
        out += ' ';
      switch (t.imageTokenType) {
        case IMAGE_TOKEN_TYPE_IMAGE:
          out += std::to_string(t.imageListIndex) + ":" + std::to_string(t.imageIndex);
          break;
        case IMAGE_TOKEN_TYPE_PLACEHOLDER:
          out += "square:" + std::to_string(t.imageIndex);
          break;
        case IMAGE_TOKEN_TYPE_CHAPTER2_FACTION_FILL_BACKGROUND:
          out += "fill";
          break;
        case IMAGE_TOKEN_TYPE_CHAPTER2_FACTION_FILL_EMBLEM:
          out += "emblem";
          break;
      }
      if (t.pulse)
        out += "~";
    }
    return out;
  }
};

TEST_F(GmMapTagTest, ImageSetsByWorldTypeAndProgress) {
  struct Case {
    const char* name;
    u32 mission;
    bool compact, hover, party;
    std::vector<u32> bits;  // (set << 16) | mission
    const char* images;
  };
  auto bit = [](u32 set, u32 mission) { return (set << 16) | mission; };
  const Case cases[] = {
      {"open mission pulses its marker", 100, false, false, false, {}, "7:0 8:0~"},
      {"done mission: set A mark, no marker", 100, false, false, false, {bit(A2, 100)}, "9:0 7:0"},
      {"both marks with the party", 100, false, true, true, {bit(A, 100), bit(B, 100)},
       "53:0 52:0 55:1"},
      {"guild hall, hovered", 101, false, true, false, {}, "0:1"},
      {"port location", 102, false, false, false, {}, "3:0"},
      {"compact port", 102, true, false, false, {}, "4:0"},
      {"compact mission: variant by id, pending pulses", 100, true, false, false, {}, "1:0 2:0~"},
      {"compact type 13 picks from 5..9", 107, true, false, false, {}, "1:7"},
      {"compact type without a range: nothing", 103, true, false, false, {}, ""},
      {"type without a row: magenta on hover", 103, false, true, false, {}, "square:1"},
      {"type 17 by set A", 104, false, false, false, {bit(A2, 104)}, "47:1"},
      {"type 2 without the party: nothing", 105, false, false, false, {}, ""},
      {"type 2 with the party, explored bit", 105, false, false, true, {bit(4, 105)}, "49:0"},
      {"world 2 held by side 0: base, fill, open marker", 201, false, false, false, {},
       "16:0 fill emblem 17:0~"},
      {"world 2 nobody holds: no fill", 202, false, false, false, {}, "16:0 17:0~"},
      {"world 2 with the party: fill first, marks, last image", 201, false, false, true,
       {bit(A, 201), bit(B, 201)}, "fill emblem 52:0 53:0 54:0 55:0"},
      {"world 2 status 2: two marks", 202, false, false, false, {bit(A2, 202)}, "16:0 18:0 19:0"},
      {"world 2 type 10 with its fill", 203, false, false, false, {}, "22:0 fill emblem"},
      {"world 2 unlisted type", 204, false, false, false, {}, "square:0"},
      {"world 4 mission", 401, false, false, false, {}, "30:0 24:0~"},
      {"world 4 type 12 has no picture", 402, false, false, false, {}, "square:0"},
      {"world 5 type 1 has no picture", 501, false, false, false, {}, "square:0"},
      {"world 5 type 8", 502, false, false, false, {}, "37:0"},
      {"world above 5", 601, false, false, false, {}, "square:0"},
      {"special successor location", 374, false, true, false, {}, "25:0 26:1"},
      {"special successor location, compact", 374, true, false, false, {}, "27:0 28:0"},
      {"successor location 757", 757, true, false, false, {}, "46:0"},
      {"other successor location", 700, false, false, false, {}, "square:0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ICharGetState()->progress = CharProgress{};
    for (u32 b : c.bits)
      SetBit(b >> 16, b & 0xFFFF);
    std::vector<LocationImageToken> set;
    GmMapLocationBuildImages(c.mission, c.compact, c.hover, c.party, &set);
    EXPECT_EQ(Describe(set), c.images);
    for (const LocationImageToken& t : set)
      if (t.imageTokenType == IMAGE_TOKEN_TYPE_IMAGE) {
        ASSERT_LT(t.imageListIndex, LOCATION_IMAGE_LISTS);
        EXPECT_LT(t.imageIndex, GmMapLocationListCells(t.imageListIndex));
      }
  }
}

TEST_F(GmMapTagTest, PendingByWorld) {
  EXPECT_TRUE(GmMapLocationIsPending(100, false));
  SetBit(A2, 100);
  EXPECT_FALSE(GmMapLocationIsPending(100, false));
  // The party reads the other sets.
  EXPECT_TRUE(GmMapLocationIsPending(100, true));
  SetBit(B2, 401);
  EXPECT_FALSE(GmMapLocationIsPending(401, false));
  EXPECT_FALSE(GmMapLocationIsPending(101, false));
}

}  // namespace
