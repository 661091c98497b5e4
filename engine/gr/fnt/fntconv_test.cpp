#include "engine/gr/fnt/fntconv.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/gr/fnt/fntcolor.h"
#include "engine/gr/grtest_util.h"
#include "tools/testing/qvtest.h"

namespace {

// A ramp whose entry tells its row and coverage: (row << 8) | c, with a
// marker in the high bits that only 4-byte destinations keep.
std::vector<u32> MarkedRamp() {
  std::vector<u32> ramp(FONT_RAMP_ROWS * FONT_RAMP_ENTRIES);
  for (u32 r = 0; r < FONT_RAMP_ROWS; ++r) {
    for (u32 c = 0; c < FONT_RAMP_ENTRIES; ++c) ramp[r * FONT_RAMP_ENTRIES + c] = 0xAB0000 | r << 8 | c;
  }
  return ramp;
}

u32 RC(u32 row, u32 c) { return row << 8 | c; }

std::vector<u32> Convert(const std::vector<u8>& coverage, Coord2u dims, u32 effects, u32 bytes) {
  const std::vector<u32> ramp = MarkedRamp();
  std::vector<u8> page(size_t(dims.x) * dims.y * bytes, 0);
  u8* dest = page.data();
  const u8* band = coverage.data();
  FontConvert(&dest, 0, 0, dims.x, &band, dims, 1, effects, ramp.data(), bytes);
  std::vector<u32> out(size_t(dims.x) * dims.y);
  for (size_t i = 0; i < out.size(); ++i) {
    u32 v = 0;
    std::memcpy(&v, page.data() + i * bytes, bytes);
    out[i] = v;
  }
  return out;
}

TEST(FontConvert, EffectsReadTheirNeighbours) {
  // 3 x 2 coverage:   0 200   0
  //                   0   0 100
  const std::vector<u8> small = {0, 200, 0, 0, 0, 100};
  const std::vector<u8> solid(16, 255);  // 4 x 4
  struct Case {
    const char* name;
    u32 effects;
    const std::vector<u8>* coverage;
    Coord2u dims;
    std::vector<u32> expected;
  };
  const Case cases[] = {
      {"plain", 0, &small, {3, 2}, {0, 200, 0, 0, 0, 100}},
      {"bold widens to the right", FONT_EFFECT_BOLD, &small, {3, 2}, {0, 200, 200, 0, 0, 100}},
      {"inverted", FONT_EFFECT_INVERTED, &small, {3, 2}, {255, 55, 255, 255, 255, 155}},
      {"shadow to the lower right",
       FONT_EFFECT_SHADOW_LOWER_RIGHT,
       &small,
       {3, 2},
       {0, 200, 0, 0, 0, RC(13, 100)}},
      {"shadow to the upper left",
       FONT_EFFECT_SHADOW_UPPER_LEFT,
       &small,
       {3, 2},
       {0, RC(7, 200), 0, 0, 0, 100}},
      {"outline sums the 3 x 3 neighbourhood",
       FONT_EFFECT_OUTLINE,
       &small,
       {3, 2},
       {RC(7, 0), RC(10, 200), RC(10, 0), RC(7, 0), RC(10, 0), RC(10, 100)}},
      {"glow sums the 5 x 5 neighbourhood",
       FONT_EFFECT_GLOW,
       &small,
       {3, 2},
       {RC(2, 0), RC(2, 200), RC(2, 0), RC(2, 0), RC(2, 0), RC(2, 100)}},
      {"outline saturates on the last row", FONT_EFFECT_OUTLINE, &solid, {4, 4},
       std::vector<u32>(16, RC(16, 255))},
      // Corners see 9 pixels (2295 / 192 = 11), the rest 12 or more.
      {"glow saturates on the last row",
       FONT_EFFECT_GLOW,
       &solid,
       {4, 4},
       {RC(12, 255), RC(16, 255), RC(16, 255), RC(12, 255), RC(16, 255), RC(16, 255),
        RC(16, 255), RC(16, 255), RC(16, 255), RC(16, 255), RC(16, 255), RC(16, 255),
        RC(12, 255), RC(16, 255), RC(16, 255), RC(12, 255)}},
  };
  for (const Case& c : cases) {
    std::vector<u32> out = Convert(*c.coverage, c.dims, c.effects, 2);
    EXPECT_EQ(out, c.expected) << c.name;
  }
}

TEST(FontConvert, DestinationSizesTakeTheirPartOfTheEntry) {
  const std::vector<u8> coverage = {90, 7, 255, 40};
  struct Case {
    u32 bytes, effects;
    std::vector<u32> expected;
  };
  const Case cases[] = {
      {1, 0, {0x5A, 0x07, 0xFF, 0x28}},
      {4, 0, {0xAB005A, 0xAB0007, 0xAB00FF, 0xAB0028}},
      {1, FONT_EFFECT_INVERTED, {0xA5, 0xF8, 0x00, 0xD7}},
      {4, FONT_EFFECT_SHADOW_LOWER_RIGHT, {0xAB005A, 0xAB0007, 0xAB00FF, 0xAB0628}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Convert(coverage, {2, 2}, c.effects, c.bytes), c.expected) << c.bytes;
  }
}

TEST(FontConvert, MissingCombinationsFallBackToPlainWithALogLine) {
  LogCapture log;
  const std::vector<u8> coverage = {0, 200, 0, 0, 0, 100};
  // Bold with a shadow has no converter; the underline mark bit is not an
  // effect and is dropped quietly.
  EXPECT_EQ(Convert(coverage, {3, 2}, FONT_EFFECT_BOLD | FONT_EFFECT_SHADOW_LOWER_RIGHT, 2),
            (std::vector<u32>{0, 200, 0, 0, 0, 100}));
  EXPECT_EQ(Convert(coverage, {3, 2}, 0x2 | FONT_EFFECT_BOLD, 2),
            (std::vector<u32>{0, 200, 200, 0, 0, 100}));
  EXPECT_EQ(log.Lines(),
            (std::vector<std::string>{"FontConvert(): No converter available for effects 0x11"}));
}

TEST(FontConvert, RegisteredConvertersAreTheThirteen) {
  struct Case {
    u32 bytes, effects;
    bool present;
  };
  const Case cases[] = {
      {1, 0, true}, {2, 0, true}, {4, 0, true}, {3, 0, false},
      {2, FONT_EFFECT_BOLD, true}, {4, FONT_EFFECT_BOLD, false},
      {1, FONT_EFFECT_INVERTED, true}, {4, FONT_EFFECT_INVERTED, true},
      {2, FONT_EFFECT_OUTLINE, true}, {1, FONT_EFFECT_OUTLINE, false},
      {1, FONT_EFFECT_SHADOW_LOWER_RIGHT, true}, {4, FONT_EFFECT_SHADOW_LOWER_RIGHT, true},
      {2, FONT_EFFECT_SHADOW_UPPER_LEFT, true}, {4, FONT_EFFECT_SHADOW_UPPER_LEFT, false},
      {2, FONT_EFFECT_GLOW, true}, {2, FONT_EFFECT_GLOW | FONT_EFFECT_BOLD, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FontConverterFind(c.bytes, c.effects) != nullptr, c.present)
        << c.bytes << " bytes, effects 0x" << std::hex << c.effects;
  }
  EXPECT_FALSE(FontConverterRegister(2, 0, FontConverterFind(2, 0)));
}

TEST(FontConvert, BandsLandAtTheirPlaceInEveryLevel) {
  // A 4 x 4 page of two levels, 2 bytes a pixel; a 2 x 2 band at (2, 2).
  const std::vector<u32> ramp = MarkedRamp();
  std::vector<u16> level0(16, 0xEEEE), level1(4, 0xEEEE);
  u8* dest[2] = {reinterpret_cast<u8*>(level0.data()), reinterpret_cast<u8*>(level1.data())};
  const u8 band0[4] = {1, 2, 3, 4}, band1[1] = {9};
  const u8* band[2] = {band0, band1};
  FontConvert(dest, 2, 2, 4, band, {2, 2}, 2, 0, ramp.data(), 2);
  const std::vector<u16> expected0 = {0xEEEE, 0xEEEE, 0xEEEE, 0xEEEE, 0xEEEE, 0xEEEE,
                                      0xEEEE, 0xEEEE, 0xEEEE, 0xEEEE, 1,      2,
                                      0xEEEE, 0xEEEE, 3,      4};
  EXPECT_EQ(level0, expected0);
  EXPECT_EQ(level1, (std::vector<u16>{0xEEEE, 0xEEEE, 0xEEEE, 9}));
}

}  // namespace
