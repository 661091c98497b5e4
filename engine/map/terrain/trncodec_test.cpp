#include "engine/map/terrain/trncodec.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <limits>
#include <vector>

#include "tools/mapwrite/terrainwrite.h"
#include "tools/testing/qvtest.h"

namespace ITerrain {
namespace {

TEST(TrnBitReader, ReadsMostSignificantFirstAndZerosPastTheEnd) {
  const u8 bytes[] = {0xA5, 0x0F, 0x80};
  CTrnBitReader r;
  r.Init(bytes, sizeof(bytes));
  EXPECT_EQ(r.Peek(), 0xA50F8000u);
  EXPECT_EQ(r.Read(3), 5u);   // 101
  EXPECT_EQ(r.Read(5), 5u);   // 00101
  EXPECT_EQ(r.BytesConsumed(), 1u);
  EXPECT_EQ(r.Read(6), 3u);   // 000011
  r.AlignToByte();
  EXPECT_EQ(r.BytesConsumed(), 2u);
  EXPECT_EQ(r.Read(1), 1u);
  EXPECT_FALSE(r.Exhausted());
  EXPECT_EQ(r.Read(20), 0u);  // 7 real bits, then zeros
  EXPECT_TRUE(r.Exhausted());
  EXPECT_EQ(r.BytesConsumed(), 3u);
  r.AlignToByte();  // nothing to do once exhausted
  EXPECT_EQ(r.BytesConsumed(), 3u);
  EXPECT_ASSERT(r.Read(0), "bitCount");
}

// A chunk of blocks built from a few rules so that every path is used:
// plain coefficients, escapes, negative bases and zero blocks.
TrnHeightChunkCode SampleChunk(u32 seed) {
  TrnHeightChunkCode chunk;
  u32 state = seed * 2654435761u + 12345;
  auto next = [&]() {
    state = state * 1103515245u + 12345u;
    return state >> 8;
  };
  for (u32 b = 0; b < 64; ++b) {
    chunk.blocks[b][0] = -3000 + static_cast<s32>(next() % 2000);
    for (u32 i = 1; i < 16; ++i) {
      u32 pick = next() % 10;
      s32 v = pick < 6 ? 0 : (pick < 9 ? static_cast<s32>(next() % 41) - 20 : 0);
      if (next() % 50 == 0)
        v = 900 + static_cast<s32>(next() % 300);  // escape
      if (next() % 70 == 0)
        v = -700;                                  // escape below the range
      chunk.blocks[b][i] = v;
    }
  }
  return chunk;
}

std::vector<float> Floats(const std::vector<u8>& bytes) {
  std::vector<float> out(bytes.size() / 4);
  std::memcpy(out.data(), bytes.data(), bytes.size());
  return out;
}

TEST(TrnHeightCodec, TerrainOf64By32DecodesExactly) {
  std::vector<TrnHeightChunkCode> chunks = {SampleChunk(1), SampleChunk(2)};
  std::vector<u8> stream = TrnEncodeHeights(chunks);
  stream.push_back(0xEE);  // the next sub-chunk's first byte
  std::vector<u8> out = {1, 2, 3};  // decoded heights are appended
  const u8* cursor = stream.data();
  ASSERT_TRUE(TrnDecodeHeights(64, 32, &cursor, stream.data() + stream.size(), &out));
  EXPECT_EQ(cursor, stream.data() + stream.size() - 1);
  ASSERT_EQ(out.size(), 3 + 2 * 4096u);
  out.erase(out.begin(), out.begin() + 3);
  std::vector<float> heights = Floats(out);
  for (u32 c = 0; c < 2; ++c) {
    std::vector<float> expected = TrnHeightsOfChunk(chunks[c]);
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), heights.begin() + c * 1024))
        << "chunk " << c;
  }
}

TEST(TrnHeightCodec, BlockOfZeroCoefficientsRepeatsItsBase) {
  TrnHeightChunkCode chunk{};
  for (u32 b = 0; b < 64; ++b)
    chunk.blocks[b][0] = static_cast<s32>(b) - 40;
  std::vector<u8> stream = TrnEncodeHeights({chunk});
  std::vector<u8> out;
  const u8* cursor = stream.data();
  ASSERT_TRUE(TrnDecodeHeights(32, 32, &cursor, stream.data() + stream.size(), &out));
  std::vector<float> h = Floats(out);
  EXPECT_FLOAT_EQ(h[0], -40.0f);
  EXPECT_FLOAT_EQ(h[3 * 32 + 3], -40.0f);
  EXPECT_FLOAT_EQ(h[31 * 32 + 31], 23.0f);
}

// Codes longer than the fast table's 8 bits take the bit-by-bit path; an
// escape stays an escape even where 511 would fit the coefficient range.
TEST(TrnHeightCodec, LongCodesAndEscapes) {
  TrnHeightChunkCode chunk = SampleChunk(3);
  chunk.blocks[5][7] = 511;  // not representable as a plain symbol
  chunk.forcedLengths.assign(TRN_HEIGHT_ALPHABET, 0);
  std::vector<u32> used;
  for (const auto& block : chunk.blocks)
    for (u32 i = 1; i < 16; ++i) {
      s32 v = block[i];
      u32 s = (v < -512 || v > 510) ? TRN_HEIGHT_ESCAPE : static_cast<u32>(v + 512);
      if (std::find(used.begin(), used.end(), s) == used.end())
        used.push_back(s);
    }
  // Lengths 18 for all but a few, which keeps the code prefix-free.
  for (size_t i = 0; i < used.size(); ++i)
    chunk.forcedLengths[used[i]] = i < 3 ? 12 : 18;
  std::vector<u8> stream = TrnEncodeHeights({chunk});
  std::vector<u8> out;
  const u8* cursor = stream.data();
  ASSERT_TRUE(TrnDecodeHeights(32, 32, &cursor, stream.data() + stream.size(), &out));
  EXPECT_EQ(Floats(out), TrnHeightsOfChunk(chunk));
}

// The altitude encoder follows a smooth ground, and refuses a ground its
// 16-bit codes cannot hold (naming the block) rather than wrapping a value
// round. Block 0's middle is at (144, -144) from the corner (0, 0).
TEST(TrnHeightCodec, FollowingAnAltitudeRefusesWhatTheCodesCannotHold) {
  // A ramp rising `perCell` across a cell through block 0's middle, flat
  // 20000 units away (so only block 0 is steep).
  auto ramp = [](float perCell) {
    return [perCell](float x, float) {
      return std::clamp((x - 144.0f) * perCell / 96.0f, -20000.0f, 20000.0f);
    };
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* what;
    std::function<float(float, float)> altitude;
    bool held;
  } cases[] = {
      {"a gentle slope", [](float x, float y) { return 100.0f + x / 4.0f - y / 8.0f; }, true},
      {"as low as the codes go", [](float, float) { return -32767.0f; }, true},
      {"as high", [](float, float) { return 32768.0f; }, true},
      {"higher", [](float, float) { return 32768.6f; }, false},
      {"lower", [](float, float) { return -32767.6f; }, false},
      {"not a number", [nan](float, float) { return nan; }, false},
      {"rising 32766 a cell: the doubled step just fits", ramp(32766.0f), true},
      {"falling 32766 a cell", ramp(-32766.0f), true},
      {"rising 32770 a cell", ramp(32770.0f), false},
      {"rising north 32770 a cell",
       [](float, float y) { return std::clamp((y + 144.0f) * 32770.0f / 96.0f, -2e4f, 2e4f); },
       false},
      {"an absurd slope", [](float x, float) { return (x - 144.0f) * 1e30f; }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TrnHeightChunkCode code;
    float where[2] = {-1.0f, -1.0f};
    EXPECT_EQ(TrnFollowAltitude(0, 0, 0.0f, 0.0f, c.altitude, &code, where), c.held);
    if (!c.held) {
      EXPECT_EQ(where[0], 144.0f);
      EXPECT_EQ(where[1], -144.0f);
      continue;
    }
    // What is held is written and decoded as it was coded.
    std::vector<u8> stream = TrnEncodeHeights({code});
    std::vector<u8> out;
    const u8* cursor = stream.data();
    ASSERT_TRUE(TrnDecodeHeights(32, 32, &cursor, stream.data() + stream.size(), &out));
    EXPECT_EQ(Floats(out), TrnHeightsOfChunk(code));
  }
  // The gentle slope is followed within a few units (z is the altitude's
  // negative).
  TrnHeightChunkCode code;
  const auto gentle = [](float x, float y) { return 100.0f + x / 4.0f - y / 8.0f; };
  ASSERT_TRUE(TrnFollowAltitude(1, 2, -3072.0f, 6144.0f, gentle, &code));
  const std::vector<float> heights = TrnHeightsOfChunk(code);
  for (u32 row = 0; row < 32; row += 5)
    for (u32 col = 0; col < 32; col += 3) {
      const float x = -3072.0f + float(32 + col) * 96.0f, y = 6144.0f - float(64 + row) * 96.0f;
      EXPECT_NEAR(heights[row * 32 + col], -gentle(x, y), 4.0f) << col << " " << row;
    }
}

// Streams from downloaded maps: damage fails the decode and leaves the
// cursor and the output as they were.
TEST(TrnHeightCodec, DamagedStreamsFail) {
  std::vector<u8> good = TrnEncodeHeights({SampleChunk(4)});
  struct Case {
    const char* what;
    std::vector<u8> bytes;
  } cases[] = {
      {"ends inside the blocks", std::vector<u8>(good.begin(), good.begin() + good.size() / 2)},
      {"ends after the counts", std::vector<u8>(good.begin(), good.begin() + 6 + 18 * 2 / 8)},
      {"empty", {}},
  };
  // Count fields wider than any count (w + 1 = 201 bits).
  TrnBitWriter wide;
  wide.Put(0, 20);
  wide.Put(0, 20);
  wide.AlignToByte();
  wide.Put(200, 8);
  for (u32 i = 0; i < 40; ++i)
    wide.Put(0xFFFFFFF, 28);
  // Over-subscribed lengths: 255 codes of length 1 (the fast table would
  // overflow if they were trusted).
  TrnBitWriter over;
  over.Put(0, 20);
  over.Put(0, 20);
  over.AlignToByte();
  over.Put(7, 8);
  over.Put(255, 8);
  for (u32 L = 2; L <= 18; ++L)
    over.Put(0, 8);
  for (u32 i = 0; i < 255; ++i)
    over.Put(i, 10);
  for (u32 i = 0; i < 2000; ++i)
    over.Put(0, 8);
  std::vector<Case> all(std::begin(cases), std::end(cases));
  all.push_back({"count fields too wide", wide.Bytes()});
  all.push_back({"over-subscribed code", over.Bytes()});
  for (const Case& c : all) {
    SCOPED_TRACE(c.what);
    std::vector<u8> out = {9};
    const u8* cursor = c.bytes.data();
    EXPECT_FALSE(TrnDecodeHeights(32, 32, &cursor, c.bytes.data() + c.bytes.size(), &out));
    EXPECT_EQ(cursor, c.bytes.data());
    EXPECT_EQ(out, std::vector<u8>{9});
  }
}

// A table without codes decodes every coefficient as symbol 0 (-512).
TEST(TrnHeightCodec, EmptyCodeTableGivesSymbolZero) {
  TrnBitWriter w;
  w.Put(100, 16);  // base0
  w.Put(0, 4);     // width0 1
  w.Put(0, 16);
  w.Put(0, 4);
  w.AlignToByte();
  w.Put(0, 8);  // 1-bit counts
  for (u32 L = 1; L <= 18; ++L)
    w.Put(0, 1);
  // Without codes every symbol reads the whole longest code: 8 + 10 bits.
  for (u32 i = 0; i < 64 * (1 + 15 * 18); ++i)
    w.Put(0, 1);
  w.Put(0xFF, 8);
  std::vector<u8> out;
  const u8* cursor = w.Bytes().data();
  ASSERT_TRUE(TrnDecodeHeights(32, 32, &cursor, w.Bytes().data() + w.Bytes().size(), &out));
  s32 c[16], h[16];
  c[0] = 100;
  for (u32 i = 1; i < 16; ++i)
    c[i] = -512;
  TrnHeightInverseTransform(c, h);
  EXPECT_FLOAT_EQ(Floats(out)[0], static_cast<float>(h[0]));
}

TEST(TrnPackedList, WriterPicksTheNarrowestWidth) {
  struct Case {
    std::vector<u8> values;
    std::vector<u8> bytes;
  } cases[] = {
      {{}, {0}},
      {{100, 0, 127}, {3, 0xF9, 0x00, 0x7F}},  // count 3, width 7: 4 bytes
      {{1, 0, 1}, {3, 0x34}},
  };
  for (const Case& c : cases) {
    TrnBitWriter w;
    TrnWritePackedList(&w, c.values);
    EXPECT_EQ(w.Bytes(), c.bytes);
  }
}

}  // namespace
}  // namespace ITerrain
