#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "base/compress/cmpformat.h"
#include "base/compress/compress.h"
#include "base/compress/reference_decoder_test.h"
#include "base/rtl/log.h"
#include "tools/testing/qvtest.h"

namespace {

using Bytes = std::vector<u8>;

// Writes a hand-made stream: values most significant bit first into 32-bit
// little-endian words, the last one padded.
class StreamBuilder {
 public:
  StreamBuilder& Bits(u32 count, u32 value) {
    for (u32 i = count; i-- > 0;) {
      m_word = m_word << 1 | ((value >> i) & 1);
      if (++m_bits == 32)
        Store();
    }
    return *this;
  }
  // A code table of `count` symbols, all given `length`, sent as runs of 8
  // (then the rest) with the fixed record code.
  StreamBuilder& UniformTable(u32 count, u32 length) {
    Bits(16, count);
    u32 left = count;
    while (left) {
      const u32 run = left < 8 ? left : 8;
      Record(run, length);
      left -= run;
    }
    return *this;
  }
  StreamBuilder& Record(u32 run, u32 length) {
    const u32 record = (run - 1) << 5 | length;
    u32 codes[256];
    ICmp::AssignCodes(ICmp::s_recordCodeLengths, 256, codes);
    return Bits(ICmp::s_recordCodeLengths[record], codes[record]);
  }
  Bytes Finish() {
    if (m_bits)
      Bits(32 - m_bits, 0);
    return m_out;
  }

 private:
  void Store() {
    for (int i = 0; i < 4; ++i)
      m_out.push_back(static_cast<u8>(m_word >> (8 * i)));
    m_word = 0;
    m_bits = 0;
  }
  Bytes m_out;
  u32 m_word = 0;
  u32 m_bits = 0;
};

Bytes Compress(const Bytes& source, const Bytes& old = {}) {
  Bytes out(source.size() + 1);  // one spare byte so the buffers never share an address
  u32 outBytes = 0xFFFFFFFF;
  CmpCompress(out.data(), &outBytes, source.data(), static_cast<u32>(source.size()),
              old.empty() ? nullptr : old.data(), static_cast<u32>(old.size()), 0);
  out.resize(outBytes);
  return out;
}

bool Decompress(const Bytes& compressed, u32 outputBytes, Bytes* out, const Bytes& old = {}) {
  out->assign(outputBytes + 1, 0xEE);
  const bool ok = CmpDecompress(out->data(), outputBytes, compressed.data(),
                                static_cast<u32>(compressed.size()),
                                old.empty() ? nullptr : old.data(), static_cast<u32>(old.size()));
  EXPECT_EQ(out->back(), 0xEE) << "wrote past the output";
  out->pop_back();
  // The growing form, from a buffer of one byte, gives the same results.
  TArray<u8> grown;
  const bool grownOk = CmpDecompressGrowing(
      &grown, outputBytes, 1, compressed.data(), static_cast<u32>(compressed.size()),
      old.empty() ? nullptr : old.data(), static_cast<u32>(old.size()));
  EXPECT_EQ(grownOk, ok) << "growing output";
  if (ok && grownOk) {
    EXPECT_EQ(Bytes(grown.Ptr(), grown.Ptr() + grown.Count()), *out) << "growing output";
  }
  EXPECT_LE(grown.Count(), outputBytes);
  return ok;
}

Bytes Text(size_t bytes) {
  static const char* words[] = {"the ",   "archive ", "holds ", "every ",  "file ",  "of ",
                                "game, ", "named ",   "by ",    "number ", "and\n ", "stream. "};
  std::mt19937 rng(7);
  Bytes out;
  while (out.size() < bytes) {
    const char* w = words[rng() % 12];
    out.insert(out.end(), w, w + std::strlen(w));
  }
  out.resize(bytes);
  return out;
}

Bytes Random(size_t bytes, u32 seed) {
  std::mt19937 rng(seed);
  Bytes out(bytes);
  for (u8& b : out)
    b = static_cast<u8>(rng());
  return out;
}

// Text with every kind of run: short repeats, long runs, matches up to the
// window's far end, and stretches of noise.
Bytes Mixed(size_t bytes) {
  Bytes out = Text(bytes / 4);
  out.insert(out.end(), 1000, 'x');
  const Bytes noise = Random(40000, 3);
  out.insert(out.end(), noise.begin(), noise.end());
  out.insert(out.end(), out.begin() + 10, out.begin() + 5000);  // about 33 KiB back
  while (out.size() < bytes)
    out.insert(out.end(), out.begin(), out.begin() + std::min(bytes - out.size(), out.size()));
  return out;
}

TEST(Compress, RoundTripsEveryKindOfData) {
  struct Case {
    const char* name;
    Bytes data;
    bool shrinks;
  };
  const Case cases[] = {
      {"one byte", {42}, false},
      {"three bytes", {1, 2, 3}, false},
      {"100 equal bytes", Bytes(100, 'a'), true},
      {"258-byte run and more", Bytes(1000, 0), true},
      {"text", Text(20000), true},
      {"noise", Random(5000, 1), false},
      {"many blocks", Mixed(600000), true},
      {"symbols of a block split by matches", Text(300000), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes packed = Compress(c.data);
    if (c.shrinks) {
      EXPECT_LE(packed.size() + 4, c.data.size());
      EXPECT_EQ(packed.size() % 4, 0u);
    } else {
      EXPECT_EQ(packed, c.data);
    }
    Bytes out;
    ASSERT_TRUE(Decompress(packed, static_cast<u32>(c.data.size()), &out));
    EXPECT_EQ(out, c.data);
  }
}

TEST(Compress, EmptySourceGivesNothing) {
  u8 out[4];
  u32 outBytes = 99;
  CmpCompress(out, &outBytes, "", 0, nullptr, 0, 0);
  EXPECT_EQ(outBytes, 0u);
}

TEST(Compress, OneRunIsALiteralAndOneMatch) {
  // A literal and a match of 99 at distance 1 fit in a few words: the two
  // tables with a handful of records, the block size and two symbols.
  const Bytes packed = Compress(Bytes(100, 7));
  EXPECT_LE(packed.size(), 40u);
  Bytes out;
  ASSERT_TRUE(Decompress(packed, 100, &out));
  EXPECT_EQ(out, Bytes(100, 7));
}

TEST(Compress, MisuseAsserts) {
  u8 buffer[16] = {};
  u32 outBytes;
  EXPECT_ASSERT(CmpCompress(buffer + 8, &outBytes, buffer, 8, nullptr, 0, 1), "!flags");
  EXPECT_ASSERT(CmpCompress(buffer + 4, &outBytes, buffer, 8, nullptr, 0, 0),
                "!ICmp::Overlaps(output, sourceBytes, source, sourceBytes)");
}

TEST(CompressDelta, ReusesOlderData) {
  const Bytes old = Random(50000, 11);
  struct Case {
    const char* name;
    Bytes data;
  };
  Bytes edited = old;
  edited[100] ^= 1;
  edited.insert(edited.begin() + 20000, 700, 'q');
  edited.erase(edited.begin() + 40000, edited.begin() + 41000);
  Bytes reordered(old.begin() + 25000, old.end());
  reordered.insert(reordered.end(), old.begin(), old.begin() + 25000);
  Bytes shuffled;  // sources jump back and forth, so the prediction is lost and found again
  for (size_t i = 0; i < 50; ++i) {
    const size_t from = (i * 7919) % 49000;
    shuffled.insert(shuffled.end(), old.begin() + from, old.begin() + from + 1000);
  }
  const Case cases[] = {
      {"identical", old}, {"edited", edited}, {"reordered", reordered}, {"shuffled", shuffled}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes packed = Compress(c.data, old);
    EXPECT_LT(packed.size(), c.data.size() / 10);
    EXPECT_EQ(packed[3] >> 4, 1) << "delta mode";
    Bytes out;
    ASSERT_TRUE(Decompress(packed, static_cast<u32>(c.data.size()), &out, old));
    EXPECT_EQ(out, c.data);
  }
}

TEST(CompressDelta, DissimilarSizesUsePlainMode) {
  const Bytes old = Text(1000);
  const Bytes source = Text(5000);
  const Bytes packed = Compress(source, old);
  EXPECT_EQ(packed[3] >> 4, 0) << "plain mode";
  Bytes out;
  ASSERT_TRUE(Decompress(packed, 5000, &out));
  EXPECT_EQ(out, source);
}

TEST(CodeTables, RecordCodeIsCompleteAndDescending) {
  u32 codes[256];
  ASSERT_TRUE(ICmp::AssignCodes(ICmp::s_recordCodeLengths, 256, codes));
  u32 perLength[32] = {};
  double kraft = 0;
  for (u32 b = 0; b < 256; ++b) {
    ++perLength[ICmp::s_recordCodeLengths[b]];
    kraft += 1.0 / (1u << ICmp::s_recordCodeLengths[b]);
    EXPECT_LT(codes[b], 256u);
  }
  EXPECT_EQ(kraft, 1.0);
  const u32 expected[17] = {0, 0, 0, 3, 4, 4, 8, 7, 6, 10, 16, 13, 7, 6, 4, 8, 160};
  for (u32 len = 0; len <= 16; ++len)
    EXPECT_EQ(perLength[len], expected[len]) << "length " << len;
  EXPECT_EQ(codes[8], 0b111u);
  EXPECT_EQ(codes[9], 0b110u);
  EXPECT_EQ(codes[10], 0b101u);
  EXPECT_EQ(codes[0], 0b1001u);
  EXPECT_EQ(codes[7], 0b1000u);
  EXPECT_EQ(codes[11], 0b0111u);
  EXPECT_EQ(codes[12], 0b0110u);
}

TEST(CodeTables, OverSubscribedLengthsAreRejected) {
  const u8 lengths[] = {1, 1, 1};
  u32 codes[3];
  EXPECT_FALSE(ICmp::AssignCodes(lengths, 3, codes));
}

TEST(CodeTables, LengthsStayWithin31Bits) {
  // Fibonacci counts give a tree 45 levels deep before limiting.
  std::vector<u32> counts(46);
  counts[0] = counts[1] = 1;
  for (size_t i = 2; i < counts.size(); ++i)
    counts[i] = counts[i - 1] + counts[i - 2];
  std::vector<u8> lengths;
  ICmp::BuildCodeLengths(counts.data(), static_cast<u32>(counts.size()), &lengths);
  ASSERT_EQ(lengths.size(), counts.size());
  double kraft = 0;
  for (size_t i = 0; i < lengths.size(); ++i) {
    EXPECT_GE(lengths[i], 1);
    EXPECT_LE(lengths[i], 31);
    kraft += std::ldexp(1.0, -lengths[i]);
    if (i) {
      EXPECT_LE(lengths[i], lengths[i - 1]) << "a more frequent symbol never gets a longer code";
    }
  }
  EXPECT_EQ(kraft, 1.0);
}

TEST(CodeTables, FewSymbolsGetNoLengths) {
  const u32 one[] = {0, 0, 5, 0, 0};
  std::vector<u8> lengths;
  ICmp::BuildCodeLengths(one, 5, &lengths);
  EXPECT_EQ(lengths, std::vector<u8>(3, 0));
  ICmp::BuildCodeLengths(one, 2, &lengths);
  EXPECT_TRUE(lengths.empty());
}

TEST(CodeTables, ClassesAndLengthCodesMatchDeflate) {
  struct Case {
    u32 magnitude, k, base, extra;
  };
  const Case classes[] = {{0, 0, 0, 0},           {3, 3, 3, 0},
                          {4, 4, 4, 1},           {5, 4, 4, 1},
                          {6, 5, 6, 1},           {32767, 29, 24576, 13},
                          {32768, 30, 32768, 14}, {0x7FFFFFFF, 61, 0x60000000, 29}};
  for (const Case& c : classes) {
    EXPECT_EQ(ICmp::ClassOf(c.magnitude), c.k) << c.magnitude;
    EXPECT_EQ(ICmp::ClassBase(c.k), c.base) << c.k;
    EXPECT_EQ(ICmp::ClassExtraBits(c.k), c.extra) << c.k;
  }
  for (u32 value = 0; value <= 255; ++value) {
    const u32 code = ICmp::LengthCode(value);
    EXPECT_GE(value, ICmp::LengthBase(code));
    EXPECT_LT(value - ICmp::LengthBase(code), 1u << ICmp::LengthExtraBits(code)) << value;
  }
  EXPECT_EQ(ICmp::LengthCode(255), 28u);
  EXPECT_EQ(ICmp::LengthCode(254), 27u);
}

// Runs of `count` symbols of one length, in records of at most 8.
void Runs(StreamBuilder* s, u32 count, u32 length) {
  while (count) {
    const u32 run = count < 8 ? count : 8;
    s->Record(run, length);
    count -= run;
  }
}

TEST(Decompress, MatchBounds) {
  // L codes 'a' as 1 and a match of 3 (symbol 256) as 0; D codes distance
  // class 11 (distances 49..64) as 1 and class 12 (65..96) as 0. The stream
  // is 64 times 'a' and then one match of 3 at the case's distance.
  struct Case {
    const char* name;
    u32 distance;  // 0: no match
    u32 outputBytes;
    bool ok;
  };
  const Case cases[] = {
      {"distance equal to the bytes produced", 64, 67, true},
      {"distance one beyond", 65, 67, false},
      {"match passing the end of the output", 64, 66, false},
      {"output full in mid-block", 0, 64, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StreamBuilder s;
    s.Bits(4, 0).Bits(4, 2);
    s.Bits(16, 257).Record(1, 1);
    Runs(&s, 256 - 98, 0);
    s.Record(1, 1);
    Runs(&s, 97, 0);
    s.Bits(16, 13).Record(2, 1);
    Runs(&s, 11, 0);
    s.Bits(4, 0);
    for (int i = 0; i < 64; ++i)
      s.Bits(1, 1);
    if (c.distance == 64)
      s.Bits(1, 0).Bits(1, 1).Bits(4, 15);
    else if (c.distance == 65)
      s.Bits(1, 0).Bits(1, 0).Bits(5, 0);
    const Bytes stream = s.Finish();
    ASSERT_LE(stream.size(), c.outputBytes);
    Bytes out;
    EXPECT_EQ(Decompress(stream, c.outputBytes, &out), c.ok);
    if (c.ok) {
      EXPECT_EQ(out, Bytes(c.outputBytes, 'a'));
    }
  }
}

TEST(Decompress, SingleSymbolTablesCodeWithNoBits) {
  // L: N = 'z' + 1, all lengths 0: 'z' decodes with no bits. D: N = 0.
  StreamBuilder s;
  s.Bits(4, 0).Bits(4, 2);
  s.UniformTable('z' + 1, 0);
  s.Bits(16, 0);
  s.Bits(4, 0);
  Bytes out;
  ASSERT_TRUE(Decompress(s.Finish(), 30, &out));
  EXPECT_EQ(out, Bytes(30, 'z'));
}

TEST(Decompress, TinyStreamsExpandFarAndGrowingOutputFollows) {
  // A literal 'z', then one block of 65536 matches of 258 at distance 1, all
  // coded with no bits: a few words expand to about 16 MiB.
  StreamBuilder s;
  s.Bits(4, 0).Bits(4, 2);
  s.UniformTable('z' + 1, 0).Bits(16, 0).Bits(4, 0);
  s.UniformTable(ICmp::SYMBOLS_PLAIN, 0).Bits(16, 1).Record(1, 0).Bits(4, 15);
  const Bytes stream = s.Finish();
  const u32 expanded = 4096 + 65536 * 258;
  Bytes out;
  ASSERT_TRUE(Decompress(stream, expanded, &out));
  EXPECT_EQ(out, Bytes(expanded, 'z'));

  struct Case {
    const char* name;
    u32 initialBytes;
  };
  const Case cases[] = {{"empty start", 0}, {"odd start", 12345}, {"start beyond the size", ~0u}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TArray<u8> grown;
    ASSERT_TRUE(CmpDecompressGrowing(&grown, expanded, c.initialBytes, stream.data(),
                                     static_cast<u32>(stream.size()), nullptr, 0));
    EXPECT_EQ(grown.Count(), expanded);
    EXPECT_EQ(grown.Alloc(), expanded) << "never more than the stated size";
    EXPECT_EQ(Bytes(grown.Ptr(), grown.Ptr() + grown.Count()), out);
  }
  // Stated sizes the data do not fill fail, having allocated only a little
  // beyond what was decoded.
  TArray<u8> grown;
  EXPECT_FALSE(CmpDecompressGrowing(&grown, 0x70000000, 1, stream.data(),
                                    static_cast<u32>(stream.size()), nullptr, 0));
  EXPECT_LE(grown.Alloc(), 2u * expanded);
}

TEST(Decompress, BlockSizeIsObeyed) {
  // A block announced as 4096 symbols of no bits each is followed by a second
  // block that switches to another byte.
  StreamBuilder s;
  s.Bits(4, 0).Bits(4, 2);
  s.UniformTable('a' + 1, 0).Bits(16, 0).Bits(4, 0);
  s.UniformTable('b' + 1, 0).Bits(16, 0).Bits(4, 1);
  Bytes out;
  ASSERT_TRUE(Decompress(s.Finish(), 4096 + 4097, &out));
  EXPECT_EQ(out[4095], 'a');
  EXPECT_EQ(out[4096], 'b');
  EXPECT_EQ(out.back(), 'b');
}

TEST(Decompress, RejectsCorruptStreams) {
  struct Case {
    const char* name;
    Bytes stream;
    u32 outputBytes;
  };
  Bytes badMode = StreamBuilder().Bits(4, 2).Bits(28, 0).Finish();
  badMode.resize(16, 0);
  Bytes overRun = StreamBuilder().Bits(4, 0).Bits(4, 2).Bits(16, 3).Record(8, 1).Finish();
  overRun.resize(16, 0);
  Bytes overSubscribed = StreamBuilder().Bits(4, 0).Bits(4, 2).Bits(16, 3).Record(3, 1).Finish();
  overSubscribed.resize(16, 0);
  Bytes symbolBeyondAlphabet =
      StreamBuilder().Bits(4, 0).Bits(4, 2).UniformTable(300, 0).Bits(16, 0).Bits(4, 0).Finish();
  symbolBeyondAlphabet.resize(64, 0);
  Bytes matchWithoutDistances =
      StreamBuilder().Bits(4, 0).Bits(4, 2).UniformTable(257, 0).Bits(16, 0).Bits(4, 0).Finish();
  matchWithoutDistances.resize(64, 0);
  Bytes deltaWithoutOldData = StreamBuilder()
                                  .Bits(4, 1)
                                  .Bits(4, 2)
                                  .Bits(4, 5)
                                  .UniformTable(286, 0)
                                  .Bits(16, 0)
                                  .Bits(16, 1)
                                  .Record(1, 0)
                                  .Bits(4, 0)
                                  .Finish();
  deltaWithoutOldData.resize(64, 0);
  const Case cases[] = {
      {"mode 2", badMode, 20},
      {"record passing below symbol 0", overRun, 20},
      {"over-subscribed table", overSubscribed, 20},
      {"L symbol beyond the plain alphabet", symbolBeyondAlphabet, 100},
      {"match at the start", matchWithoutDistances, 100},
      {"old-data match with no older data", deltaWithoutOldData, 100},
      {"stream longer than its output", Bytes(16, 0), 8},
  };
  LogQueue* log = LogQueueCreate(0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes out;
    EXPECT_FALSE(Decompress(c.stream, c.outputBytes, &out));
    u32 severity = 0;
    const char16_t* text = LogQueueGet(log, &severity);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(std::u16string(text), u"CmpDecompress(): corrupt data");
    EXPECT_EQ(severity, 2u);
  }
  LogQueueDestroy(log);
}

TEST(Decompress, EqualSizesCopyAndEmptyOutputReadsNothing) {
  const Bytes data = {2, 0, 0, 0, 9, 9};  // mode 2 would be corrupt if decoded
  Bytes out;
  ASSERT_TRUE(Decompress(data, 6, &out));
  EXPECT_EQ(out, data);
  u8 none = 0;
  EXPECT_TRUE(CmpDecompress(&none, 0, nullptr, 0, nullptr, 0));
}

TEST(Decompress, DamagedStreamsFailOrStayInBounds) {
  // Every truncation and many bit flips of real streams: the decoder may fail
  // or produce wrong bytes, but stays within its buffers (checked by the
  // guard byte and, in sanitizer builds, by the sanitizer).
  const Bytes source = Mixed(70000);
  const Bytes old = Random(60000, 5);
  Bytes edited = old;
  edited.insert(edited.begin() + 3000, source.begin(), source.begin() + 10000);
  const Bytes plain = Compress(source);
  const Bytes delta = Compress(edited, old);
  ASSERT_LT(plain.size(), source.size());
  ASSERT_LT(delta.size(), edited.size());
  std::mt19937 rng(99);
  Bytes out;
  for (const auto& [stream, size, older] :
       {std::tuple(plain, source.size(), Bytes()), std::tuple(delta, edited.size(), old)}) {
    for (size_t cut = 0; cut < stream.size(); cut += 1 + stream.size() / 200) {
      Bytes truncated(stream.begin(), stream.begin() + cut);
      Decompress(truncated, static_cast<u32>(size), &out, older);
    }
    for (int flip = 0; flip < 300; ++flip) {
      Bytes damaged = stream;
      const size_t at = rng() % damaged.size();
      damaged[at] ^= static_cast<u8>(1 << (rng() % 8));
      if (flip % 3 == 0)
        damaged[rng() % damaged.size()] = static_cast<u8>(rng());
      Decompress(damaged, static_cast<u32>(size), &out, older);
    }
  }
  for (u32 seed = 0; seed < 200; ++seed) {
    const Bytes garbage = Random(64 + seed * 7, seed);
    Decompress(garbage, 5000, &out);
    Decompress(garbage, 5000, &out, old);
  }
}

// Expands with the decoder and with the reference decoder: the same success
// or failure and, on success, the same bytes (the growing form included).
void ExpectLikeReference(const Bytes& stream, u32 outputBytes, const Bytes& old = {}) {
  Bytes expected(outputBytes);
  const bool expectedOk = cmptest::ReferenceDecompress(
      expected.data(), outputBytes, stream.data(), static_cast<u32>(stream.size()),
      old.empty() ? nullptr : old.data(), static_cast<u32>(old.size()));
  Bytes out;
  const bool ok = Decompress(stream, outputBytes, &out, old);
  ASSERT_EQ(ok, expectedOk);
  if (ok) {
    EXPECT_EQ(out, expected);
  }
}

// Data whose matches take every path of a match copy: periods 1 to 40 (so
// every distance below 16 and either side of it), runs up to the longest
// match, matches of every length near the window's far end.
Bytes Periodic(size_t bytes, u32 seed) {
  std::mt19937 rng(seed);
  Bytes out;
  while (out.size() < bytes) {
    const u32 period = 1 + rng() % 40;
    const size_t start = out.size();
    for (u32 i = 0; i < period; ++i)
      out.push_back(static_cast<u8>(rng()));
    const size_t length = rng() % 600;
    for (size_t i = 0; i < length; ++i)
      out.push_back(out[start + i % period]);
    if (out.size() > 33000 && rng() % 4 == 0) {
      const size_t from = out.size() - 32768 + rng() % 64;
      const size_t take = 3 + rng() % 300;
      for (size_t i = 0; i < take; ++i)
        out.push_back(out[from + i]);
    }
  }
  out.resize(bytes);
  return out;
}

// Data to compress, with the older data of a delta stream or none.
struct SourceCase {
  const char* name;
  Bytes data;
  Bytes old;
};

TEST(DecompressLikeReference, RealStreams) {
  std::vector<SourceCase> cases = {
      {"text", Text(300000), {}},
      {"mixed", Mixed(200000), {}},
      {"periodic", Periodic(150000, 1), {}},
      {"noise", Random(3000, 4), {}},
  };
  // Every small size, so that the output and the input end at every point of
  // a step.
  for (size_t bytes = 1; bytes < 1500; bytes += 7)
    cases.push_back({"small", Periodic(bytes, static_cast<u32>(bytes)), {}});
  const Bytes old = Periodic(60000, 9);
  Bytes edited = old;
  edited.insert(edited.begin() + 100, 5000, 'e');
  edited.erase(edited.begin() + 30000, edited.begin() + 31000);
  for (size_t i = 0; i < edited.size(); i += 997)
    edited[i] ^= 0x5A;
  Bytes shuffled;
  for (size_t i = 0; i < 60; ++i) {
    const size_t from = (i * 7919) % 58000;
    shuffled.insert(shuffled.end(), old.begin() + from, old.begin() + from + 1000);
  }
  cases.push_back({"delta, edited", edited, old});
  cases.push_back({"delta, shuffled", shuffled, old});
  for (const SourceCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.name << ", " << c.data.size() << " bytes");
    const Bytes packed = Compress(c.data, c.old);
    ExpectLikeReference(packed, static_cast<u32>(c.data.size()), c.old);
    Bytes out;
    ASSERT_TRUE(Decompress(packed, static_cast<u32>(c.data.size()), &out, c.old));
    EXPECT_EQ(out, c.data);
    if (packed.size() + 3 < c.data.size()) {
      // Bytes after the last whole word are ignored.
      Bytes ragged = packed;
      ragged.insert(ragged.end(), {0xFF, 0xFF, 0xFF});
      ExpectLikeReference(ragged, static_cast<u32>(c.data.size()), c.old);
    }
  }
}

TEST(DecompressLikeReference, DamagedStreams) {
  const Bytes old = Periodic(40000, 21);
  Bytes edited = old;
  edited.insert(edited.begin() + 2000, 3000, 'q');
  const SourceCase cases[] = {
      {"text", Text(50000), {}}, {"periodic", Periodic(50000, 22), {}}, {"delta", edited, old}};
  std::mt19937 rng(23);
  for (const SourceCase& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes packed = Compress(c.data, c.old);
    const u32 size = static_cast<u32>(c.data.size());
    for (size_t cut = 0; cut < packed.size(); cut += 1 + packed.size() / 150)
      ExpectLikeReference(Bytes(packed.begin(), packed.begin() + cut), size, c.old);
    if (!c.old.empty()) {
      // Older data shorter than the stream's: matches that pass its end, or
      // start beyond it, are corrupt.
      for (size_t less = 1; less < c.old.size() / 2; less = less * 3 + 1)
        ExpectLikeReference(packed, size, Bytes(c.old.begin(), c.old.end() - less));
      Bytes out;
      EXPECT_FALSE(Decompress(packed, size, &out, Bytes(c.old.begin(), c.old.end() - 5000)));
    }
    for (int flip = 0; flip < 400; ++flip) {
      Bytes damaged = packed;
      damaged[rng() % damaged.size()] ^= static_cast<u8>(1 << (rng() % 8));
      if (flip % 2)
        damaged[rng() % damaged.size()] = static_cast<u8>(rng());
      ExpectLikeReference(damaged, size, c.old);
      // A stated size the data do not fill, and one they overfill.
      if (flip % 50 == 0) {
        ExpectLikeReference(damaged, size + 1000, c.old);
        ExpectLikeReference(damaged, size - size / 3, c.old);
      }
    }
  }
  for (u32 seed = 0; seed < 300; ++seed) {
    Bytes garbage = Random(32 + seed * 5, seed + 100);
    garbage[3] &= 0x1F;  // mode 0 or 1
    ExpectLikeReference(garbage, 4000, {});
    ExpectLikeReference(garbage, 4000, old);
  }
}

// A table sent as one record per symbol, from the last symbol down.
void ExplicitTable(StreamBuilder* s, const std::vector<u8>& lengths) {
  s->Bits(16, static_cast<u32>(lengths.size()));
  for (size_t i = lengths.size(); i-- > 0;)
    s->Record(1, lengths[i]);
}

// A plain stream with a minimum match of 3 and the tables of a block of
// 4096 symbols: L sent record by record, D of `distances` symbols coded with
// no bits. The symbols follow.
StreamBuilder OneBlock(const std::vector<u8>& literalLengths, u32 distances) {
  StreamBuilder s;
  s.Bits(4, 0).Bits(4, 2);
  ExplicitTable(&s, literalLengths);
  s.UniformTable(distances, 0).Bits(4, 0);
  return s;
}

TEST(DecompressLikeReference, HandMadeCodes) {
  // Literals 0..31 of a complete code with lengths 31, 31, 30, ..., 2, 1.
  std::vector<u8> deep(32);
  deep[0] = 31;
  for (u32 s = 1; s < 32; ++s)
    deep[s] = static_cast<u8>(32 - s);
  u32 deepCodes[32];
  ASSERT_TRUE(ICmp::AssignCodes(deep.data(), 32, deepCodes));
  auto deepStream = [&](const Bytes& literals) {
    StreamBuilder s = OneBlock(deep, 0);
    for (u8 b : literals)
      s.Bits(deep[b], deepCodes[b]);
    return s.Finish();
  };
  Bytes literals;
  for (u32 i = 0; i < 1000; ++i)
    literals.push_back(static_cast<u8>(i % 40 == 0 ? (i / 40) % 32 : 30 + i % 2));

  // An incomplete code: 'a' = 11, 'b' = 10, nothing starts with 0.
  std::vector<u8> incomplete('b' + 1, 0);
  incomplete['a'] = incomplete['b'] = 2;
  // A long code for 'c' and a one-bit code for the longest match, with a
  // distance of 1 coded with no bits; a pattern that shares the long code's
  // first bits is no code.
  constexpr u32 SYMBOL_C = 'c';
  std::vector<u8> lonely(ICmp::SYMBOLS_PLAIN, 0);
  lonely[SYMBOL_C] = 20;
  lonely[ICmp::SYMBOLS_PLAIN - 1] = 1;
  u32 lonelyCodes[ICmp::SYMBOLS_PLAIN];
  ASSERT_TRUE(ICmp::AssignCodes(lonely.data(), ICmp::SYMBOLS_PLAIN, lonelyCodes));
  auto lonelyStream = [&](bool badEnd) {
    StreamBuilder s = OneBlock(lonely, 1);
    for (int i = 0; i < 20; ++i)
      s.Bits(20, lonelyCodes[SYMBOL_C]).Bits(1, lonelyCodes[ICmp::SYMBOLS_PLAIN - 1]);
    if (badEnd)
      s.Bits(20, lonelyCodes[SYMBOL_C] ^ 1);
    return s.Finish();
  };
  // One symbol of a table of one, given one bit: 1 is the symbol, 0 no code.
  std::vector<u8> single = {1};

  // Zero-bit codes that carry extra bits: a block of 'z', then matches of
  // length code 20 (4 extra bits) at distance code 4 (1 extra bit), all with
  // codes of no bits.
  std::mt19937 rng(5);
  StreamBuilder extras;
  extras.Bits(4, 0).Bits(4, 2);
  extras.UniformTable('z' + 1, 0).Bits(16, 0).Bits(4, 0);
  extras.UniformTable(ICmp::LITERALS + 21, 0).UniformTable(5, 0).Bits(4, 0);
  u32 extrasBytes = 4096;
  for (int i = 0; i < 200; ++i) {
    const u32 lengthExtra = rng() % 16;
    extras.Bits(4, lengthExtra).Bits(1, rng() % 2);
    extrasBytes += 64 + lengthExtra + 3;
  }

  struct Case {
    const char* name;
    Bytes stream;
    u32 outputBytes;
    bool ok;
  };
  const Case cases[] = {
      {"codes up to 31 bits", deepStream(literals), 1000, true},
      {"31-bit codes, then zero bits past the end", deepStream(literals), 1010, true},
      {"incomplete code, used codes",
       [&] {
         StreamBuilder s = OneBlock(incomplete, 0);
         for (int i = 0; i < 300; ++i)
           s.Bits(2, 2 + i % 2);
         return s.Finish();
       }(),
       300, true},
      {"incomplete code, unused pattern",
       [&] {
         StreamBuilder s = OneBlock(incomplete, 0);
         for (int i = 0; i < 300; ++i)
           s.Bits(2, 3);
         s.Bits(2, 1);
         return s.Finish();
       }(),
       400, false},
      {"one long code", lonelyStream(false), 20 * 259, true},
      {"one long code, a pattern sharing its start", lonelyStream(true), 20 * 259 + 100, false},
      {"table of one symbol with one bit",
       [&] {
         StreamBuilder s = OneBlock(single, 0);
         s.Bits(32, 0xFFFFFFFF).Bits(32, 0xFFFFFFFF).Bits(1, 0);
         return s.Finish();
       }(),
       100, false},
      {"zero-bit codes with extra bits", extras.Finish(), extrasBytes, true},
      {"distance code 30",
       StreamBuilder()
           .Bits(4, 0)
           .Bits(4, 2)
           .UniformTable('a' + 1, 0)
           .Bits(16, 0)
           .Bits(4, 0)
           .UniformTable(ICmp::LITERALS + 1, 0)
           .UniformTable(31, 0)
           .Bits(4, 0)
           .Finish(),
       5000, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_LT(c.stream.size(), c.outputBytes);
    ExpectLikeReference(c.stream, c.outputBytes);
    Bytes out;
    EXPECT_EQ(Decompress(c.stream, c.outputBytes, &out), c.ok);
  }
  Bytes out;
  ASSERT_TRUE(Decompress(deepStream(literals), 1000, &out));
  EXPECT_EQ(out, literals);
}

}  // namespace
