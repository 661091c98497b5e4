#include "engine/gr/fnt/fntcolor.h"

#include <gtest/gtest.h>

#include "engine/gr/img/imgfmt.h"
#include "tools/testing/qvtest.h"

namespace {

class FontRampTest : public ::testing::Test {
 protected:
  void SetUp() override { FontRampTrim(true); }
  void TearDown() override {
    FontRampTrim(true);
    FontRampSetConverter(nullptr);
  }
};

u32 Entry(const u32* ramp, u32 row, u32 c) { return ramp[row * FONT_RAMP_ENTRIES + c]; }

TEST_F(FontRampTest, EntriesFollowTheFourLevels) {
  // Colour A 255, R 200, G 100, B 50 with levels 10, 100, 150, 200: dark is
  // (133, 66, 33), bright (255, 233, 150).
  const u8 black[2] = {10, 100}, white[2] = {150, 200};
  const u32* ramp = FontRampGet(GR_FORMAT_ARGB_8888, 0xFFC86432, black, white);
  struct Case {
    const char* name;
    u32 row, c, argb;
  };
  const Case cases[] = {
      {"below the black point: clear, dark", 0, 5, 0x00854221},
      {"between the black points: alpha rises", 0, 55, 0x7F854221},
      {"toward the colour", 0, 125, 0xFFA65329},
      {"at the white point: the colour", 0, 150, 0xFFC86432},
      {"toward the bright colour", 0, 175, 0xFFE3A664},
      {"past the second white point: bright", 0, 200, 0xFFFFE996},
      {"over black of coverage 0: unchanged", 1, 55, 0x7F854221},
      {"clear pixel over black of coverage 64", 5, 5, 0x99000000},
      {"half pixel over black of coverage 64", 5, 55, 0xCC522914},
      {"opaque pixel over black of coverage 64", 5, 200, 0xFFFFE996},
      {"clear pixel over opaque black", 16, 5, 0xFF000000},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Entry(ramp, c.row, c.c), c.argb) << c.name;
  }
}

TEST_F(FontRampTest, ClearColourStaysClearAtEveryCoverage) {
  const u8 black[2] = {0, 255}, white[2] = {255, 255};
  const u32* ramp = FontRampGet(GR_FORMAT_ARGB_8888, 0x00FFFFFF, black, white);
  for (u32 c = 0; c < 256; ++c) EXPECT_EQ(Entry(ramp, 0, c) >> 24, 0u) << c;
}

TEST_F(FontRampTest, EntriesAreConvertedToTheDestinationFormat) {
  FontRampSetConverter([](u32 format, u32 argb) {
    return ImgFmtConvertPixel(GrPixelFormat(format), GR_FORMAT_ARGB_8888, argb);
  });
  const u8 black[2] = {0, 255}, white[2] = {255, 255};
  const u32* ramp = FontRampGet(GR_FORMAT_ARGB_4444, 0xFFFF8000, black, white);
  EXPECT_EQ(Entry(ramp, 0, 255), 0xFF80u);
  EXPECT_EQ(Entry(ramp, 0, 0), 0x0F80u);
}

TEST_F(FontRampTest, CachedRampsAreSharedAndAgeOut) {
  const u8 black[2] = {0, 255}, white[2] = {255, 255}, white2[2] = {254, 255};
  const u32* a = FontRampGet(GR_FORMAT_ARGB_8888, 0xFF102030, black, white);
  EXPECT_EQ(FontRampGet(GR_FORMAT_ARGB_8888, 0xFF102030, black, white), a);
  EXPECT_NE(FontRampGet(GR_FORMAT_ARGB_8888, 0xFF102030, black, white2), a);
  // The same byte sum in another order is another key.
  EXPECT_NE(FontRampGet(GR_FORMAT_ARGB_8888, 0xFF302010, black, white), a);
  EXPECT_EQ(FontRampCount(), 3u);

  for (u32 i = 0; i < FONT_RAMP_MAX_AGE - 2; ++i) FontRampTrim(false);
  FontRampGet(GR_FORMAT_ARGB_8888, 0xFF102030, black, white);  // used again: young
  FontRampTrim(false);
  EXPECT_EQ(FontRampCount(), 3u);
  FontRampTrim(false);  // the others reach the age limit
  EXPECT_EQ(FontRampCount(), 1u);
  FontRampTrim(true);
  EXPECT_EQ(FontRampCount(), 0u);
}

}  // namespace
