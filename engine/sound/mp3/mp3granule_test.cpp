// Tests of granule decoding on hand-made side information and bit streams.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/sound/mp3/mp3decode.h"
#include "tools/testing/qvtest.h"

namespace {

// Writes bits first-bit-first into the decoder's reservoir.
class BitWriter {
 public:
  void Put(u32 value, int count) {
    for (int i = count - 1; i >= 0; --i)
      m_bits.push_back((value >> i) & 1);
  }
  void PutCode(int table, int x, int y) {
    for (const Mp3HuffCode& c : MP3_HUFF_CODES)
      if (c.table == table && c.x == x && c.y == y)
        return Put(c.bits, c.length);
    ADD_FAILURE() << "no code " << x << "," << y << " in table " << table;
  }
  int Count() const { return int(m_bits.size()); }
  void CopyTo(Mp3Decoder* mp) const {
    memset(mp->reservoir, 0, sizeof(mp->reservoir));
    for (size_t i = 0; i < m_bits.size(); ++i)
      if (m_bits[i])
        mp->reservoir[i / 8] |= u8(0x80 >> (i % 8));
    mp->reservoirBitPos = 0;
  }

 private:
  std::vector<int> m_bits;
};

class Mp3GranuleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Mp3Startup();
    mp = std::make_unique<Mp3Decoder>();
    memset(mp.get(), 0, sizeof(Mp3Decoder));
    SetStream(1, 0, 3);  // MPEG-1, 44100 Hz, mono
  }
  void SetStream(int id, int rateIndex, int mode) {
    mp->frame.id = id;
    mp->frame.sampleRateIndex = rateIndex;
    mp->frame.mode = mode;
    mp->channels = mode == 3 ? 1 : 2;
    mp->granules = id ? 2 : 1;
  }
  Mp3GranuleInfo& Granule(int ch = 0) { return mp->granule[0][ch]; }
  // A long-block granule whose three regions all use `slot`.
  void LongGranule(int slot, int bigValues, int bits) {
    Mp3GranuleInfo& gi = Granule();
    gi = {};
    gi.part23Length = bits;
    gi.bigValues = bigValues;
    gi.tableSelect[0] = gi.tableSelect[1] = gi.tableSelect[2] = slot;
    gi.region0Count = 15;
    gi.region1Count = 7;
  }

  std::unique_ptr<Mp3Decoder> mp;
  s16 entries[2 * MP3_LINE_ENTRIES];
};

// The codes of every table slot decode to their values, escapes and signs,
// through the first-level lookup and through the tree.
TEST_F(Mp3GranuleTest, EveryHuffmanCodeDecodes) {
  for (int slot = 1; slot < MP3_HUFF_SLOTS; ++slot) {
    SCOPED_TRACE("slot " + std::to_string(slot));
    const int table = s_mp3.codeSlot[slot];
    const int linbits = s_mp3.linbits[slot];
    std::vector<Mp3HuffCode> codes;
    for (const Mp3HuffCode& c : MP3_HUFF_CODES)
      if (c.table == table)
        codes.push_back(c);
    ASSERT_FALSE(codes.empty());
    const bool quad = slot >= 32;
    for (size_t first = 0; first < codes.size(); first += 60) {
      const size_t count = std::min<size_t>(60, codes.size() - first);
      BitWriter w;
      std::vector<int> expected;
      for (size_t i = 0; i < count; ++i) {
        const Mp3HuffCode& c = codes[first + i];
        w.Put(c.bits, c.length);
        const int values[4] = {(c.y >> 3) & 1, (c.y >> 2) & 1, (c.y >> 1) & 1, c.y & 1};
        const int n = quad ? 4 : 2;
        for (int k = 0; k < n; ++k) {
          int v = quad ? values[k] : (k == 0 ? c.x : c.y);
          if (!quad && v == 15 && linbits) {
            const int escape = int((first + i) * 37 + k) & ((1 << linbits) - 1);
            w.Put(u32(escape), linbits);
            v += escape;
          }
          const int negative = int(i + k) & 1;
          if (v)
            w.Put(u32(negative), 1);
          expected.push_back(v && negative ? v | MP3_SIGN_FLAG : v);
        }
      }
      if (quad) {
        LongGranule(0, 0, w.Count());
        Granule().count1TableSelect = slot - 32;
      } else {
        LongGranule(slot, int(count), w.Count());
      }
      w.CopyTo(mp.get());
      Mp3DecodeHuffman(mp.get(), 0, 0, entries);
      ASSERT_EQ(mp->decodedLines[0], int(expected.size()));
      EXPECT_EQ(mp->zeroLines[0], MP3_LINES - int(expected.size()));
      EXPECT_EQ(mp->reservoirBitPos, w.Count());
      for (size_t i = 0; i < expected.size(); ++i)
        ASSERT_EQ(entries[i], expected[i]) << "entry " << i;
    }
  }
}

TEST_F(Mp3GranuleTest, RegionsAndTheGranuleEnd) {
  // Table 0 decodes zeros and reads nothing.
  {
    LongGranule(0, 10, 0);
    BitWriter w;
    w.Put(0xFFFFFFFF, 32);
    w.CopyTo(mp.get());
    for (s16& e : entries)
      e = 99;
    Mp3DecodeHuffman(mp.get(), 0, 0, entries);
    EXPECT_EQ(mp->reservoirBitPos, 0);
    EXPECT_EQ(mp->decodedLines[0], 20);
    for (int i = 0; i < MP3_LINES; ++i)
      ASSERT_EQ(entries[i], 0) << i;
  }
  // Fewer bits than part2_3_length: quadruples fill the rest, and the next
  // granule starts exactly at the end.
  {
    LongGranule(1, 1, 20);
    BitWriter w;
    w.PutCode(1, 0, 0);
    for (int i = 0; i < 19; ++i)
      w.PutCode(32, 0, 0);
    w.Put(0, 12);  // beyond the granule
    w.CopyTo(mp.get());
    Mp3DecodeHuffman(mp.get(), 0, 0, entries);
    EXPECT_EQ(mp->reservoirBitPos, 20);
    EXPECT_EQ(mp->decodedLines[0], 2 + 19 * 4);
  }
  // More bits than part2_3_length: big values are decoded whole, and the
  // position still ends at the granule's end.
  {
    LongGranule(1, 4, 6);
    BitWriter w;
    for (int i = 0; i < 4; ++i) {
      w.PutCode(1, 1, 1);
      w.Put(0, 2);
    }
    w.CopyTo(mp.get());
    Mp3DecodeHuffman(mp.get(), 0, 0, entries);
    EXPECT_EQ(mp->reservoirBitPos, 6);
    EXPECT_EQ(mp->decodedLines[0], 8);
    for (int i = 0; i < 8; ++i)
      EXPECT_EQ(entries[i], 1);
  }
  // 287 pairs and one quadruple: 578 entries, 576 counted.
  {
    BitWriter w;
    for (int i = 0; i < 287; ++i)
      w.PutCode(1, 0, 0);
    w.PutCode(33, 0, 8);
    w.Put(1, 1);
    LongGranule(1, 287, w.Count());
    w.CopyTo(mp.get());
    Mp3DecodeHuffman(mp.get(), 0, 0, entries);
    EXPECT_EQ(mp->decodedLines[0], 576);
    EXPECT_EQ(mp->zeroLines[0], 0);
    EXPECT_EQ(entries[574], 1 | MP3_SIGN_FLAG);
    EXPECT_EQ(entries[575], 0);
    EXPECT_EQ(entries[576], 0);
    EXPECT_EQ(entries[577], 0);
  }
  // Corrupt counts never write past both channels' entries.
  {
    LongGranule(1, 511, 4095);
    mp->granule[0][1] = Granule();
    BitWriter w;
    for (int i = 0; i < 4095; ++i)
      w.Put(0, 1);  // (1,1) codes with signs
    w.CopyTo(mp.get());
    Mp3DecodeHuffman(mp.get(), 0, 1, entries);
    EXPECT_EQ(mp->decodedLines[1], 576);
    EXPECT_EQ(mp->reservoirBitPos, 4095);
  }
}

// At 24000 Hz the big-values regions switch at line 332, while the gains of
// long band 18 start at line 330.
TEST_F(Mp3GranuleTest, RegionAndGainBoundariesAt24000Hz) {
  SetStream(0, 1, 3);
  Mp3GranuleInfo& gi = Granule();
  gi = {};
  gi.bigValues = 200;
  gi.tableSelect[0] = 1;
  gi.region0Count = 17;
  gi.region1Count = 0;
  gi.globalGain = 210;
  BitWriter w;
  for (int i = 0; i < 166; ++i) {
    w.PutCode(1, 1, 1);
    w.Put(0, 2);
  }
  gi.part23Length = w.Count();
  gi.scalefacCompress = 0;  // MPEG-2: all lengths 0
  w.CopyTo(mp.get());
  Mp3DecodeHuffman(mp.get(), 0, 0, entries);
  EXPECT_EQ(entries[331], 1);
  EXPECT_EQ(entries[332], 0);
  EXPECT_EQ(mp->decodedLines[0], 400);

  mp->scale[0][0].longBand[17] = 0;
  mp->scale[0][0].longBand[18] = 2;
  float out[MP3_LINES];
  Mp3Requantize(mp.get(), 0, 0, entries, out);
  EXPECT_FLOAT_EQ(out[329], 1.0f);
  EXPECT_FLOAT_EQ(out[330], 0.5f);
  EXPECT_FLOAT_EQ(out[331], 0.5f);
  EXPECT_FLOAT_EQ(out[332], 0.0f);
}

TEST_F(Mp3GranuleTest, RequantisationGains) {
  struct Case {
    const char* name;
    int globalGain, scalefacScale, preflag, blockType, subblockGain, scale, magnitude, line;
    float expected;
  };
  const Case cases[] = {
      {"unity", 210, 0, 0, 0, 0, 0, 1, 0, 1.0f},
      {"power 4/3", 210, 0, 0, 0, 0, 0, 8, 0, 16.0f},
      {"global gain", 214, 0, 0, 0, 0, 0, 1, 0, 2.0f},
      {"scale factor", 210, 0, 0, 0, 0, 2, 1, 0, 0.5f},
      {"scale factor scale", 210, 1, 0, 0, 0, 1, 1, 0, 0.5f},
      {"pre-emphasis band 15", 210, 0, 1, 0, 0, 0, 1, 134, 0.5f},
      {"short subblock gain", 210, 0, 0, 2, 1, 0, 1, 0, 0.25f},
      {"short scale factor", 210, 0, 0, 2, 0, 2, 1, 0, 0.5f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Mp3GranuleInfo& gi = Granule();
    gi = {};
    gi.globalGain = c.globalGain;
    gi.scalefacScale = c.scalefacScale;
    gi.preflag = c.preflag;
    gi.windowSwitching = c.blockType ? 1 : 0;
    gi.blockType = c.blockType;
    gi.subblockGain[0] = c.subblockGain;
    Mp3ScaleFactors& sf = mp->scale[0][0];
    sf = {};
    for (s32& v : sf.longBand)
      v = c.scale;
    for (auto& w : sf.shortBand)
      for (s32& v : w)
        v = c.scale;
    memset(entries, 0, sizeof(entries));
    entries[c.line] = s16(c.magnitude);
    entries[c.line + 1] = s16(c.magnitude | MP3_SIGN_FLAG);
    mp->decodedLines[0] = c.line + 2;
    float out[MP3_LINES];
    Mp3Requantize(mp.get(), 0, 0, entries, out);
    EXPECT_FLOAT_EQ(out[c.line], c.expected);
    EXPECT_FLOAT_EQ(out[c.line + 1], -c.expected);
    EXPECT_EQ(out[c.line + 2], 0.0f);
  }
}

TEST_F(Mp3GranuleTest, LsfIntensityRatios) {
  const float io = 0.8408964f;
  struct Case {
    int position;
    double left, right;
  };
  const Case cases[] = {{0, 1, 1},
                        {1, io, 1},
                        {2, 1, io},
                        {7, std::pow(double(io), 4), 1},
                        {8, 1, std::pow(double(io), 4)}};
  for (const Case& c : cases) {
    float left, right;
    Mp3LsfIntensityRatios(c.position, io, &left, &right);
    EXPECT_NEAR(left, c.left, 1e-6) << c.position;
    EXPECT_NEAR(right, c.right, 1e-6) << c.position;
  }
}

// Long-block intensity stereo: the right channel's scale factors give each
// band's position; the illegal position falls back to mid/side or plain.
TEST_F(Mp3GranuleTest, IntensityStereoLongBlocks) {
  struct Case {
    const char* name;
    int id, modeExtension, illegal, scale, rightLines;
    float left, right;  // of a line of band 5 with M = 1 and S = 0
  };
  const double r3 = std::tan(double(float(3 * M_PI / 12.0)));
  const float io4 = float(std::pow(0.8408964, 4.0));
  const Case cases[] = {
      {"MPEG-1 position 0", 1, 1, 7, 0, 0, 0.0f, 1.0f},
      {"MPEG-1 position 3", 1, 1, 7, 3, 0, float(r3 / (1 + r3)), float(1 / (1 + r3))},
      {"MPEG-1 illegal, plain", 1, 1, 7, 7, 0, 1.0f, 0.0f},
      {"MPEG-1 illegal, mid/side", 1, 3, 7, 7, 0, 0.70710677f, 0.70710677f},
      {"MPEG-2 7 read with 4 bits", 0, 1, 15, 7, 0, io4, 1.0f},
      {"MPEG-2 15 read with 4 bits", 0, 1, 15, 15, 0, 1.0f, 0.0f},
      {"right channel above band 5", 1, 1, 7, 0, 60, 1.0f, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetStream(c.id, 0, 1);
    mp->frame.modeExtension = c.modeExtension;
    mp->intensityScale = 0;
    for (int ch = 0; ch < 2; ++ch)
      Granule(ch) = {};
    Mp3ScaleFactors& sf = mp->scale[0][1];
    for (s32& v : sf.longBand)
      v = c.scale;
    for (s32& v : mp->illegalLong)
      v = c.illegal;
    float xr[2][MP3_LINES] = {};
    for (float& v : xr[0])
      v = 1.0f;
    for (int i = 0; i < c.rightLines; ++i)
      xr[1][i] = 0.0f;
    if (c.rightLines)
      xr[1][c.rightLines - 1] = 1e-30f;  // a tiny non-zero S
    Mp3Stereo(mp.get(), 0, xr);
    const int line = MP3_LONG_BANDS[Mp3BandRow(mp.get())][5];
    EXPECT_NEAR(xr[0][line], c.left, 1e-6);
    EXPECT_NEAR(xr[1][line], c.right, 1e-6);
    // Band 0 never takes a position (S is zero there, the search starts
    // above line 0); band 21 follows the first line of band 20.
    if (c.modeExtension == 1) {
      EXPECT_EQ(xr[0][0], 1.0f);
      EXPECT_EQ(xr[1][0], 0.0f);
    }
    EXPECT_EQ(xr[0][575], xr[0][MP3_LONG_BANDS[Mp3BandRow(mp.get())][20]]);
    EXPECT_EQ(xr[1][575], xr[1][MP3_LONG_BANDS[Mp3BandRow(mp.get())][20]]);
  }
}

// Short blocks go to IMDCT order: per subband, window 0's six lines, then
// window 1's, then window 2's; a mixed block keeps its first 36 lines.
TEST_F(Mp3GranuleTest, ShortBlockReordering) {
  for (int mixed : {0, 1}) {
    SCOPED_TRACE(mixed ? "mixed" : "pure short");
    SetStream(1, 0, 3);
    Mp3GranuleInfo& gi = Granule();
    gi = {};
    gi.windowSwitching = 1;
    gi.blockType = 2;
    gi.mixedBlock = mixed;
    float xr[2][MP3_LINES];
    for (int i = 0; i < MP3_LINES; ++i)
      xr[0][i] = float(i);
    Mp3Stereo(mp.get(), 0, xr);
    if (!mixed) {
      // 44100 Hz short bands 0 and 1 are 4 lines wide.
      const float subband0[18] = {0, 1, 2, 3, 12, 13, 4, 5, 6, 7, 16, 17, 8, 9, 10, 11, 20, 21};
      for (int i = 0; i < 18; ++i)
        EXPECT_EQ(xr[0][i], subband0[i]) << i;
    } else {
      for (int i = 0; i < 36; ++i)
        EXPECT_EQ(xr[0][i], float(i)) << i;
      EXPECT_EQ(xr[0][36], 36.0f);  // band 3, window 0, line 0
      EXPECT_EQ(xr[0][42], 40.0f);  // band 3, window 1, line 0
      EXPECT_EQ(xr[0][48], 44.0f);  // band 3, window 2, line 0
    }
    std::vector<float> sorted(xr[0], xr[0] + MP3_LINES);
    std::sort(sorted.begin(), sorted.end());
    for (int i = 0; i < MP3_LINES; ++i)
      ASSERT_EQ(sorted[i], float(i)) << "a line was lost";
  }
}

TEST_F(Mp3GranuleTest, AliasReductionSkipsShortGranules) {
  float lines[MP3_LINES];
  for (int blockType : {0, 2}) {
    Mp3GranuleInfo& gi = Granule();
    gi = {};
    gi.windowSwitching = blockType ? 1 : 0;
    gi.blockType = blockType;
    for (int i = 0; i < MP3_LINES; ++i)
      lines[i] = i == 17 ? 1.0f : 0.0f;
    Mp3AliasReduce(mp.get(), 0, 0, lines, 32);
    if (blockType == 2) {
      EXPECT_EQ(lines[17], 1.0f);
      EXPECT_EQ(lines[18], 0.0f);
    } else {
      const double c = -0.6, s = std::sqrt(1 + c * c);
      EXPECT_FLOAT_EQ(lines[17], float(1 / s));
      EXPECT_FLOAT_EQ(lines[18], float(c / s));
    }
  }
}

}  // namespace
