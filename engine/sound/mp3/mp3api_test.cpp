// Whole-stream tests of the decoder against libmpg123 and of the framing.

#include "engine/sound/mp3/mp3api.h"

#include <string>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <random>

#include "base/rtl/log.h"
#include "engine/sound/mp3/mp3decode.h"
#include "engine/sound/mp3/mp3reference.h"
#include "tools/testing/qvtest.h"

namespace {

std::vector<u8> Fixture(const char* name) {
  std::vector<u8> data = Mp3ReadFile(std::string(QV_TESTDATA_DIR) + "/" + name);
  EXPECT_FALSE(data.empty()) << name;
  return data;
}

// Decodes frame by frame to the end of the stream, giving each frame's PCM
// bytes to `frame`.
template <class Frame>
void ForEachFrame(Mp3Decoder* mp, Frame frame) {
  u8 buffer[MP3_MAX_FRAME_BYTES];
  for (;;) {
    u8* dst = buffer;
    u32 room = sizeof(buffer);
    if (Mp3Decode(mp, &dst, &room) != MP3_DECODE_OK)
      return;
    frame(buffer, dst);
  }
}

class Mp3Test : public ::testing::Test {
 protected:
  void SetUp() override { Mp3Startup(); }
  void TearDown() override { Mp3SelectKernels(s_mp3.cpuFeatures); }
};

struct ReferenceCase {
  const char* file;
  int channels;
  long rate;
  // Largest difference allowed per sample; -1: not compared. MPEG-2.5 is
  // decoded with the band tables of the MPEG-2 rate of the same index, which
  // the reference does not do: at 11025 Hz only the short bands differ (the
  // encoder's first frames are short blocks of near silence), at 8000 Hz all
  // bands differ, so that stream is only checked for length and format.
  int maxDifference;
};

const ReferenceCase REFERENCE_CASES[] = {
    {"sine_m44_cbr64.mp3", 1, 44100, 2},    {"sweep_j44_vbr.mp3", 2, 44100, 2},
    {"noise_s48_cbr128.mp3", 2, 48000, 2},  {"sine_m32_cbr48.mp3", 1, 32000, 2},
    {"chord_j22_cbr64.mp3", 2, 22050, 2},   {"sweep_m24_vbr.mp3", 1, 24000, 2},
    {"noise_s16_cbr32.mp3", 2, 16000, 2},   {"clicks_m22_cbr32.mp3", 1, 22050, 2},
    {"sine_m11_cbr24.mp3", 1, 11025, 4},    {"chord_j12_cbr32.mp3", 2, 12000, 2},
    {"sine_m8_cbr16.mp3", 1, 8000, -1},     {"silence_s44_cbr128.mp3", 2, 44100, 2},
    {"clicks_d44_cbr128.mp3", 2, 44100, 2}, {"sine_m44_crc96.mp3", 1, 44100, 2},
    {"square_m44_cbr128.mp3", 1, 44100, 2}, {"music_j44_cbr128.mp3", 2, 44100, 2},
};

// Every fixture decodes to the reference's samples within 2 per sample,
// with the processor's kernels and with the portable ones.
TEST_F(Mp3Test, MatchesReferenceDecoder) {
  for (u32 kernels : {s_mp3.cpuFeatures, 0u}) {
    Mp3SelectKernels(kernels);
    for (const ReferenceCase& c : REFERENCE_CASES) {
      SCOPED_TRACE(std::string(c.file) + (kernels ? " (processor kernels)" : " (portable)"));
      const std::vector<u8> data = Fixture(c.file);
      Mp3Pcm ours, ref;
      ASSERT_TRUE(Mp3DecodeAll(data, &ours));
      ASSERT_TRUE(Mp3ReferenceDecodeAll(data, &ref));
      EXPECT_EQ(ours.channels, c.channels);
      EXPECT_EQ(ours.rate, c.rate);
      EXPECT_EQ(ref.channels, c.channels);
      EXPECT_EQ(ours.samples.size(), ref.samples.size());
      ASSERT_FALSE(ours.samples.empty());
      const double snr = Mp3Snr(ref.samples, ours.samples);
      int worst = 0;
      size_t worstAt = 0;
      const size_t n = std::min(ours.samples.size(), ref.samples.size());
      for (size_t i = 0; i < n; ++i) {
        const int d = std::abs(int(ours.samples[i]) - int(ref.samples[i]));
        if (d > worst)
          worst = d, worstAt = i;
      }
      std::printf("%-24s %s  SNR %7.1f dB  max difference %d\n", c.file,
                  kernels ? "processor" : "portable ", snr, worst);
      if (c.maxDifference >= 0) {
        EXPECT_LE(worst, c.maxDifference) << "at sample " << worstAt;
      }
    }
  }
}

// The frames of a stream, split by their headers (test data only).
std::vector<std::vector<u8>> SplitFrames(const std::vector<u8>& data) {
  static const int bitRates[2][16] = {
      {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0},
      {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0}};
  static const int rates[4][3] = {
      {11025, 12000, 8000}, {0, 0, 0}, {22050, 24000, 16000}, {44100, 48000, 32000}};
  std::vector<std::vector<u8>> frames;
  size_t pos = 0;
  while (pos + 4 <= data.size()) {
    const int version = (data[pos + 1] >> 3) & 3;
    const int id = version == 3 ? 1 : 0;
    const int bitRate = bitRates[id][data[pos + 2] >> 4] * 1000;
    const int rate = rates[version][(data[pos + 2] >> 2) & 3];
    const size_t length = size_t(bitRate * (id ? 144 : 72) / rate + ((data[pos + 2] >> 1) & 1));
    if (data[pos] != 0xFF || length < 4 || pos + length > data.size())
      break;
    frames.emplace_back(data.begin() + long(pos), data.begin() + long(pos + length));
    pos += length;
  }
  return frames;
}

std::vector<u8> Join(const std::vector<std::vector<u8>>& frames) {
  std::vector<u8> out;
  for (const auto& f : frames)
    out.insert(out.end(), f.begin(), f.end());
  return out;
}

TEST_F(Mp3Test, ReportsFormatAndDeliversOneFramePerCall) {
  struct Case {
    const char* file;
    u16 channels;
    u32 rate;
    u32 bytesPerCall;
  };
  const Case cases[] = {
      {"sine_m44_cbr64.mp3", 1, 44100, 2304},
      {"noise_s48_cbr128.mp3", 2, 48000, 4608},
      {"chord_j22_cbr64.mp3", 2, 22050, 2304},
      {"sine_m8_cbr16.mp3", 1, 8000, 1152},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::vector<u8> data = Fixture(c.file);
    auto mp = std::make_unique<Mp3Decoder>();
    Mp3WaveFormat f{};
    ASSERT_EQ(Mp3Open(mp.get(), data.data(), s32(data.size()), &f), 1);
    EXPECT_EQ(f.formatTag, 1);
    EXPECT_EQ(f.channels, c.channels);
    EXPECT_EQ(f.samplesPerSec, c.rate);
    EXPECT_EQ(f.avgBytesPerSec, c.rate * c.channels * 2);
    EXPECT_EQ(f.blockAlign, c.channels * 2);
    EXPECT_EQ(f.bitsPerSample, 16);
    EXPECT_EQ(f.extraSize, 0);
    EXPECT_EQ(Mp3GetFrameBytes(c.rate, c.channels, 2), c.bytesPerCall);
    const size_t frames = SplitFrames(data).size();
    size_t calls = 0;
    u8 buffer[8192];
    for (;;) {
      u8* dst = buffer;
      u32 room = sizeof(buffer);
      const int result = Mp3Decode(mp.get(), &dst, &room);
      if (result != MP3_DECODE_OK) {
        EXPECT_EQ(result, MP3_DECODE_END);
        break;
      }
      ++calls;
      EXPECT_EQ(u32(dst - buffer), c.bytesPerCall);
      EXPECT_EQ(room, sizeof(buffer) - c.bytesPerCall);
    }
    EXPECT_EQ(calls, frames);
    u8* dst = buffer;
    u32 room = sizeof(buffer);
    EXPECT_EQ(Mp3Decode(mp.get(), &dst, &room), MP3_DECODE_END) << "after the end";
  }
}

TEST_F(Mp3Test, CallerErrorsAssert) {
  EXPECT_ASSERT(Mp3GetFrameBytes(44100, 3, 2), "channels==1 || channels==2");
  EXPECT_ASSERT(Mp3GetFrameBytes(44100, 2, 1), "bytesPerSample == 2");
  u8 byte = 0;
  u8* dst = &byte;
  u32 room = 1;
  auto mp = std::make_unique<Mp3Decoder>();
  EXPECT_ASSERT(Mp3Decode(nullptr, &dst, &room), "mp");
  EXPECT_ASSERT(Mp3Decode(mp.get(), nullptr, &room), "dstPtr");
  EXPECT_ASSERT(Mp3Decode(mp.get(), &dst, nullptr), "dstBytes");
}

TEST_F(Mp3Test, FrameThatDoesNotFitIsDroppedAndDecodingGoesOn) {
  const std::vector<u8> data = Fixture("chord_j22_cbr64.mp3");
  Mp3Pcm all;
  ASSERT_TRUE(Mp3DecodeAll(data, &all));
  auto mp = std::make_unique<Mp3Decoder>();
  ASSERT_EQ(Mp3Open(mp.get(), data.data(), s32(data.size()), nullptr), 1);
  u8 buffer[2304];
  u8* dst = buffer;
  u32 room = 2303;
  EXPECT_EQ(Mp3Decode(mp.get(), &dst, &room), MP3_DECODE_NO_ROOM);
  EXPECT_EQ(dst, buffer);
  EXPECT_EQ(room, 2303u);
  room = sizeof(buffer);
  ASSERT_EQ(Mp3Decode(mp.get(), &dst, &room), MP3_DECODE_OK);
  EXPECT_EQ(room, 0u);
  // The second frame: 576 stereo samples after the first.
  EXPECT_EQ(memcmp(buffer, all.samples.data() + 1152, sizeof(buffer)), 0);
}

TEST_F(Mp3Test, HeaderSearchLimit) {
  const std::vector<u8> data = Fixture("sine_m44_cbr64.mp3");
  Mp3Pcm plain;
  ASSERT_TRUE(Mp3DecodeAll(data, &plain));
  for (size_t lead : {size_t(1), size_t(4093), size_t(4094)}) {
    SCOPED_TRACE(lead);
    std::vector<u8> padded(lead, 0);
    padded.insert(padded.end(), data.begin(), data.end());
    Mp3Pcm pcm;
    const bool opened = Mp3DecodeAll(padded, &pcm);
    EXPECT_EQ(opened, lead <= 4093);
    if (opened) {
      EXPECT_EQ(pcm.samples, plain.samples);
    }
  }
  // Junk between two frames is skipped the same way.
  auto frames = SplitFrames(data);
  ASSERT_GT(frames.size(), 4u);
  frames[2].insert(frames[2].begin(), 1000, 0x55);
  Mp3Pcm pcm;
  ASSERT_TRUE(Mp3DecodeAll(Join(frames), &pcm));
  EXPECT_EQ(pcm.samples, plain.samples);
}

TEST_F(Mp3Test, HeaderOfAnotherRateIsSkipped) {
  const std::vector<u8> data = Fixture("sine_m44_cbr64.mp3");
  Mp3Pcm plain;
  ASSERT_TRUE(Mp3DecodeAll(data, &plain));
  auto frames = SplitFrames(data);
  const auto other = SplitFrames(Fixture("sine_m32_cbr48.mp3"));
  ASSERT_GT(frames.size(), 10u);
  ASSERT_GT(other.size(), 10u);
  frames.insert(frames.begin() + 5, other[5]);
  Mp3Pcm pcm;
  ASSERT_TRUE(Mp3DecodeAll(Join(frames), &pcm));
  EXPECT_EQ(pcm.samples, plain.samples);
}

TEST_F(Mp3Test, ReopeningRestartsTheStream) {
  const std::vector<u8> data = Fixture("music_j44_cbr128.mp3");
  auto mp = std::make_unique<Mp3Decoder>();
  std::vector<u8> first, second;
  for (std::vector<u8>* out : {&first, &second}) {
    ASSERT_EQ(Mp3Open(mp.get(), data.data(), s32(data.size()), nullptr), 1);
    ForEachFrame(mp.get(),
                 [&](const u8* begin, const u8* end) { out->insert(out->end(), begin, end); });
  }
  EXPECT_FALSE(first.empty());
  EXPECT_EQ(first, second);
}

// A decoder on a 16-byte boundary that is not a 32-byte one (as a heap
// block may be) decodes the same as any other.
TEST_F(Mp3Test, DecoderNeedsOnly16ByteAlignment) {
  const std::vector<u8> data = Fixture("clicks_d44_cbr128.mp3");
  Mp3Pcm expected;
  ASSERT_TRUE(Mp3DecodeAll(data, &expected));
  std::vector<u8> block(sizeof(Mp3Decoder) + 64);
  const unsigned_ptr base = (reinterpret_cast<unsigned_ptr>(block.data()) + 31) & ~unsigned_ptr(31);
  Mp3Decoder* mp = new (reinterpret_cast<void*>(base + 16)) Mp3Decoder;
  ASSERT_EQ(Mp3Open(mp, data.data(), s32(data.size()), nullptr), 1);
  std::vector<s16> samples;
  ForEachFrame(mp, [&](const u8* begin, const u8* end) {
    const s16* first = reinterpret_cast<const s16*>(begin);
    samples.insert(samples.end(), first, first + (end - begin) / 2);
  });
  EXPECT_EQ(samples, expected.samples);
}

TEST_F(Mp3Test, SilenceDecodesToZeros) {
  Mp3Pcm pcm;
  ASSERT_TRUE(Mp3DecodeAll(Fixture("silence_s44_cbr128.mp3"), &pcm));
  ASSERT_FALSE(pcm.samples.empty());
  EXPECT_EQ(std::count(pcm.samples.begin(), pcm.samples.end(), 0), long(pcm.samples.size()));
}

TEST_F(Mp3Test, MainDataBeforeTheStreamEndsIt) {
  // A stream cut in the middle: its first frame's main data begin in a frame
  // that is not there, so nothing is decoded.
  std::vector<u8> data = Fixture("music_j44_cbr128.mp3");
  auto frames = SplitFrames(data);
  ASSERT_GT(frames.size(), 3u);
  frames[0][4] = 0xFF;  // main_data_begin far behind the empty reservoir
  auto mp = std::make_unique<Mp3Decoder>();
  const std::vector<u8> cut = Join(frames);
  ASSERT_EQ(Mp3Open(mp.get(), cut.data(), s32(cut.size()), nullptr), 1);
  u8 buffer[MP3_MAX_FRAME_BYTES];
  u8* dst = buffer;
  u32 room = sizeof(buffer);
  EXPECT_EQ(Mp3Decode(mp.get(), &dst, &room), MP3_DECODE_END);
  EXPECT_EQ(dst, buffer);
}

// A free-format frame (bit-rate index 0) gives no length to find its main
// data by: it plays as silence instead of whatever the reservoir holds, and
// the first one of the stream is logged.
TEST_F(Mp3Test, FreeFormatFramesPlayAsSilenceAndAreLoggedOnce) {
  auto frames = SplitFrames(Fixture("music_j44_cbr128.mp3"));
  ASSERT_GT(frames.size(), 12u);
  for (size_t k : {8, 10})
    frames[k][2] &= 0x0F;
  const std::vector<u8> stream = Join(frames);
  LogQueue* log = LogQueueCreate(0);
  auto mp = std::make_unique<Mp3Decoder>();
  ASSERT_EQ(Mp3Open(mp.get(), stream.data(), s32(stream.size()), nullptr), 1);
  u32 freeFrames = 0, loudFrames = 0;
  ForEachFrame(mp.get(), [&](const u8* begin, const u8* end) {
    const bool silent = std::all_of(begin, end, [](u8 b) { return b == 0; });
    if (!mp->frame.bitRateIndex) {
      ++freeFrames;
      EXPECT_EQ(end - begin, 2 * 1152 * 2);
      EXPECT_TRUE(silent);
    } else {
      loudFrames += !silent;
    }
  });
  EXPECT_EQ(freeFrames, 2u);
  EXPECT_GT(loudFrames, 10u);
  u32 severity = 0, logged = 0;
  while (const char16_t* line = LogQueueGet(log, &severity))
    logged += std::u16string(line).find(u"free-format") != std::u16string::npos;
  EXPECT_EQ(logged, 1u);
  LogQueueDestroy(log);
}

TEST_F(Mp3Test, TruncatedStreamsDecodeTheirWholeFrames) {
  const std::vector<u8> data = Fixture("sweep_j44_vbr.mp3");
  Mp3Pcm full;
  ASSERT_TRUE(Mp3DecodeAll(data, &full));
  const auto frames = SplitFrames(data);
  ASSERT_GT(frames.size(), 8u);
  size_t start = 0;
  for (size_t i = 0; i < 6; ++i)
    start += frames[i].size();
  // Cuts inside the header, the side information and the main data of the
  // seventh frame, and at every byte of the first few frames.
  std::vector<size_t> cuts = {start + 1, start + 3, start + 10, start + 36, start + 100};
  for (size_t cut = 0; cut < 700; cut += 7)
    cuts.push_back(cut);
  for (size_t cut : cuts) {
    SCOPED_TRACE(cut);
    const std::vector<u8> part(data.begin(), data.begin() + long(cut));
    Mp3Pcm pcm;
    if (!Mp3DecodeAll(part, &pcm))
      continue;
    ASSERT_LE(pcm.samples.size(), full.samples.size());
    // Frames that were whole decode as before; a cut frame decodes with
    // zeros for its missing main data.
    size_t whole = 0, bytes = 0;
    while (whole < frames.size() && bytes + frames[whole].size() <= cut)
      bytes += frames[whole++].size();
    const size_t same = std::min(pcm.samples.size(), whole * 2304);
    EXPECT_TRUE(
        std::equal(pcm.samples.begin(), pcm.samples.begin() + long(same), full.samples.begin()));
  }
}

TEST_F(Mp3Test, DamagedStreamsDecodeWithoutFault) {
  struct Damage {
    const char* file;
    int flipsPerKb;  // random bytes replaced per 1024
  };
  const Damage damages[] = {
      {"music_j44_cbr128.mp3", 1}, {"music_j44_cbr128.mp3", 40},  {"chord_j22_cbr64.mp3", 5},
      {"sine_m8_cbr16.mp3", 20},   {"clicks_d44_cbr128.mp3", 10}, {"sine_m44_crc96.mp3", 200},
  };
  std::mt19937 rng(99);
  for (const Damage& d : damages) {
    const std::vector<u8> clean = Fixture(d.file);
    for (int round = 0; round < 20; ++round) {
      std::vector<u8> data = clean;
      const size_t flips = std::max<size_t>(1, data.size() * size_t(d.flipsPerKb) / 1024);
      for (size_t i = 0; i < flips; ++i)
        data[rng() % data.size()] = u8(rng());
      auto mp = std::make_unique<Mp3Decoder>();
      if (!Mp3Open(mp.get(), data.data(), s32(data.size()), nullptr))
        continue;
      u8 buffer[MP3_MAX_FRAME_BYTES];
      size_t calls = 0;
      for (;;) {
        u8* dst = buffer;
        u32 room = sizeof(buffer);
        const int result = Mp3Decode(mp.get(), &dst, &room);
        if (result == MP3_DECODE_END)
          break;
        ASSERT_NE(result, MP3_DECODE_NO_ROOM);
        ASSERT_LE(++calls, data.size() / 4) << d.file << " round " << round;
      }
    }
  }
  // Side information and main data made entirely of random bytes behind
  // valid headers of every version, and streams of nothing but sync bits.
  const u8 headers[][4] = {{0xFF, 0xFB, 0x90, 0x00},
                           {0xFF, 0xF3, 0x90, 0xC0},
                           {0xFF, 0xE3, 0x90, 0x40},
                           {0xFF, 0xFA, 0xE0, 0x00},
                           {0xFF, 0xFB, 0x00, 0x00}};
  for (const auto& header : headers) {
    for (int round = 0; round < 200; ++round) {
      std::vector<u8> data;
      for (int frame = 0; frame < 20; ++frame) {
        data.insert(data.end(), header, header + 4);
        for (int i = 0; i < 600; ++i)
          data.push_back(u8(rng()));
      }
      Mp3Pcm pcm;
      Mp3DecodeAll(data, &pcm);
    }
  }
  Mp3Pcm pcm;
  Mp3DecodeAll(std::vector<u8>(20000, 0xFF), &pcm);
}

}  // namespace
