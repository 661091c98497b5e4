#include "engine/map/terrain/trnshadow.h"

#include <cstring>
#include <vector>

#include "tools/testing/qvtest.h"

namespace ITerrain {
namespace {

// One 272-bit row given as runs starting clear: {clear, set, clear, ...}.
std::vector<u8> RowOfRuns(std::initializer_list<u32> runs) {
  std::vector<u8> row(SHADOW_PITCH, 0);
  u32 pos = 0;
  bool set = false;
  for (u32 run : runs) {
    for (u32 i = 0; i < run; ++i, ++pos)
      if (set)
        row[pos / 8] = static_cast<u8>(row[pos / 8] | (0x80 >> (pos % 8)));
    set = !set;
  }
  return row;
}

TEST(TrnShadowCodec, RowsEncodeAsRuns) {
  struct Case {
    std::initializer_list<u32> runs;
    std::vector<u8> bytes;
  } cases[] = {
      {{272}, {255, 18}},
      {{0, 2, 270}, {0, 2, 255, 16}},
      {{254, 18}, {254, 18}},
      {{10, 262}, {10, 255, 8}},
      {{0, 272}, {0, 255, 18}},
      {{1, 1, 1, 269}, {1, 1, 1, 255, 15}},
  };
  for (const Case& c : cases) {
    std::vector<u8> row = RowOfRuns(c.runs);
    std::vector<u8> out(64);
    u32 size = 0;
    TrnShadowEncode(row.data(), SHADOW_BITS, SHADOW_PITCH, 1, 64, out.data(), &size);
    out.resize(size);
    EXPECT_EQ(out, c.bytes);
    std::vector<u8> back(SHADOW_PITCH);
    ASSERT_TRUE(TrnShadowDecodeRows(c.bytes.data(), static_cast<u32>(c.bytes.size()), back.data(),
                                    SHADOW_BITS, SHADOW_PITCH, 1));
    EXPECT_EQ(back, row);
  }
  // A run of 508 bits (two bytes wide rows).
  std::vector<u8> wide(64, 0);
  std::vector<u8> out(8);
  u32 size = 0;
  TrnShadowEncode(wide.data(), 508, 64, 1, 8, out.data(), &size);
  out.resize(size);
  EXPECT_EQ(out, (std::vector<u8>{255, 254}));
}

TEST(TrnShadowCodec, AllLitChunkIs544Bytes) {
  std::vector<u8> bits(SHADOW_MAP_BYTES, 0);
  std::vector<u8> out;
  TrnShadowEncodeAppend(bits.data(), SHADOW_BITS, SHADOW_PITCH, SHADOW_BITS, &out);
  EXPECT_EQ(out.size(), 544u);
  u32 size = 0;
  std::vector<u8> capped(100);
  TrnShadowEncode(bits.data(), SHADOW_BITS, SHADOW_PITCH, SHADOW_BITS, 100, capped.data(), &size);
  EXPECT_EQ(size, 100u);  // bytes past the capacity are dropped
}

TEST(TrnShadowCodec, PatternsSurviveTheRoundTrip) {
  std::vector<u8> bits(SHADOW_MAP_BYTES);
  for (size_t i = 0; i < bits.size(); ++i)
    bits[i] = static_cast<u8>((i * 37 + i / 34 * 11) % 7 == 0 ? 0xF0 : (i % 13 == 0 ? 0xFF : 0));
  std::vector<u8> data;
  TrnShadowEncodeAppend(bits.data(), SHADOW_BITS, SHADOW_PITCH, SHADOW_BITS, &data);
  std::vector<u8> back(SHADOW_MAP_BYTES, 0xAA);
  ASSERT_TRUE(TrnShadowDecodeRows(data.data(), static_cast<u32>(data.size()), back.data(),
                                  SHADOW_BITS, SHADOW_PITCH, SHADOW_BITS));
  EXPECT_EQ(back, bits);
}

TEST(TrnShadowCodec, DamagedDataFails) {
  struct Case {
    const char* what;
    std::vector<u8> bytes;
  } cases[] = {
      {"runs add up to 273", {255, 19}},
      {"data end after 200 bits", {200}},
      {"no data", {}},
      {"run overshoots after a toggle", {0, 255, 255}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<u8> bits(SHADOW_PITCH);
    EXPECT_FALSE(TrnShadowDecodeRows(c.bytes.data(), static_cast<u32>(c.bytes.size()),
                                     bits.data(), SHADOW_BITS, SHADOW_PITCH, 1));
  }
}

TEST(TrnIntensity, LightOnSlopes) {
  TrnLightDir at40 = TrnLightDirFromAngle(0.6981317f);
  TrnLightDir overhead = TrnLightDirFromAngle(1.5707964f);
  struct Case {
    const char* what;
    float c, u, l, r, d;
    TrnLightDir light;
    u8 expected;
  } cases[] = {
      {"flat ground at 40 degrees", 0, 0, 0, 0, 0, at40, 251},
      {"flat ground, sun overhead", -50, -50, -50, -50, -50, overhead, 255},
      {"wall facing away from the sun", 0, 0, -100000, 100000, 0, at40, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(TrnIntensityAt(c.c, c.u, c.l, c.r, c.d, c.light), c.expected);
  }
}

TEST(TrnIntensity, BakeAllKeepsChunkOrder) {
  // 64 x 32 cells: a slope only in chunk 1 makes its bytes differ.
  std::vector<float> heights(64 * 32, 0.0f);
  for (u32 r = 0; r < 32; ++r)
    for (u32 c = 0; c < 32; ++c)
      heights[1024 + r * 32 + c] = static_cast<float>(c) * 40.0f;
  std::vector<u8> out;
  TrnIntensityBakeAll(64, 32, TrnLightDirFromAngle(0.6981317f), heights.data(), &out);
  ASSERT_EQ(out.size(), 2048u);
  EXPECT_EQ(out[5 * 32 + 5], 251);
  EXPECT_NE(out[1024 + 5 * 32 + 5], 251);
  EXPECT_EQ(out[1024 + 5 * 32 + 5], out[1024 + 6 * 32 + 5]);
}

}  // namespace
}  // namespace ITerrain
