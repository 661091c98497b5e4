#include "base/rtl/color.h"

#include "tools/testing/qvtest.h"

namespace {

TEST(ColorAverage, RoundsUpPerByte) {
  struct Case {
    std::vector<u8> triples;
    u8 expected[3];
  };
  const Case cases[] = {
      {{0, 0, 0, 1, 1, 1}, {1, 1, 1}},
      {{10, 20, 255}, {10, 20, 255}},
      {{0, 100, 255, 255, 101, 0, 4, 0, 0}, {87, 67, 85}},
  };
  for (const Case& c : cases) {
    u8 out[3];
    ColorAverage(static_cast<u32>(c.triples.size() / 3), c.triples.data(), out);
    for (int j = 0; j < 3; ++j)
      EXPECT_EQ(out[j], c.expected[j]) << j;
  }
  u8 out[3];
  EXPECT_ASSERT(ColorAverage(0, nullptr, out), "count");
}

TEST(ColorHsl, KnownColours) {
  struct Case {
    const char* name;
    float rgb[3];
    float hsl[3];
  };
  const Case cases[] = {
      {"red", {1, 0, 0}, {0, 1, 0.5f}},
      {"green", {0, 1, 0}, {0.333333f, 1, 0.5f}},
      {"blue", {0, 0, 1}, {0.666666f, 1, 0.5f}},
      {"grey", {0.5f, 0.5f, 0.5f}, {0, 0, 0.5f}},
      {"white", {1, 1, 1}, {0, 0, 1}},
      {"dark orange", {0.5f, 0.25f, 0}, {0.0833333f, 1, 0.25f}},
      {"pale violet", {0.75f, 0.5f, 1}, {0.75f, 1, 0.75f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    float h, s, l;
    ColorRgbToHsl(c.rgb[0], c.rgb[1], c.rgb[2], &h, &s, &l);
    EXPECT_NEAR(h, c.hsl[0], 1e-5);
    EXPECT_NEAR(s, c.hsl[1], 1e-5);
    EXPECT_NEAR(l, c.hsl[2], 1e-5);
    float r, g, b;
    ColorHslToRgb(c.hsl[0], c.hsl[1], c.hsl[2], &r, &g, &b);
    EXPECT_NEAR(r, c.rgb[0], 1e-5);
    EXPECT_NEAR(g, c.rgb[1], 1e-5);
    EXPECT_NEAR(b, c.rgb[2], 1e-5);
  }
}

TEST(ColorHsl, RoundTripsAndStaysInRange) {
  for (float r = 0; r <= 1; r += 0.125f) {
    for (float g = 0; g <= 1; g += 0.125f) {
      for (float b = 0; b <= 1; b += 0.125f) {
        float h, s, l, r2, g2, b2;
        ColorRgbToHsl(r, g, b, &h, &s, &l);
        ASSERT_GE(h, 0);
        ASSERT_LE(h, 1);
        ColorHslToRgb(h, s, l, &r2, &g2, &b2);
        ASSERT_NEAR(r2, r, 2e-5) << r << " " << g << " " << b;
        ASSERT_NEAR(g2, g, 2e-5) << r << " " << g << " " << b;
        ASSERT_NEAR(b2, b, 2e-5) << r << " " << g << " " << b;
      }
    }
  }
}

}  // namespace
