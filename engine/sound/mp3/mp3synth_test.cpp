// Tests of the hybrid synthesis kernels against the direct sums they stand for.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <string>

#include "engine/sound/mp3/mp3decode.h"
#include "tools/testing/qvtest.h"

namespace {

class Mp3SynthTest : public ::testing::Test {
 protected:
  void SetUp() override { Mp3Startup(); }
};

// The 36 windowed IMDCT values of a long block by the direct sum.
void DirectLong(const float* in, const float* window, double* z) {
  for (int i = 0; i < 36; ++i) {
    double x = 0.0;
    for (int k = 0; k < 18; ++k)
      x += in[k] * std::cos(M_PI / 72.0 * (2 * i + 19) * (2 * k + 1));
    z[i] = x * window[i];
  }
}

// The 36-value block of a short granule's subband by the direct sums.
void DirectShort(const float* in, double* block) {
  for (int i = 0; i < 36; ++i)
    block[i] = 0.0;
  for (int v = 0; v < 3; ++v)
    for (int i = 0; i < 12; ++i) {
      double y = 0.0;
      for (int k = 0; k < 6; ++k)
        y += in[6 * v + k] * std::cos(M_PI / 24.0 * (2 * i + 7) * (2 * k + 1));
      block[6 + 6 * v + i] += y * std::sin(M_PI / 12.0 * (i + 0.5));
    }
}

TEST_F(Mp3SynthTest, ImdctMatchesDirectSums) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> value(-1000.0f, 1000.0f);
  for (int blockType : {0, 1, 2, 3}) {
    for (int subband : {0, 1, 6, 31}) {
      SCOPED_TRACE("block type " + std::to_string(blockType) + " subband " +
                   std::to_string(subband));
      float in[18], overlap[18], out[18];
      for (float& v : in)
        v = value(rng);
      for (float& v : overlap)
        v = value(rng);
      float oldOverlap[18];
      std::copy(overlap, overlap + 18, oldOverlap);
      double z[36];
      if (blockType == 2) {
        DirectShort(in, z);
        Mp3ImdctShort(in, subband, out, overlap);
      } else {
        DirectLong(in, s_mp3.imdctWindow[blockType], z);
        Mp3ImdctLong(in, subband, out, overlap, s_mp3.imdctWindow[blockType]);
      }
      for (int i = 0; i < 18; ++i) {
        double expected = z[i] + oldOverlap[i];
        if ((subband & 1) && (i & 1))
          expected = -expected;
        EXPECT_NEAR(out[i], expected, 1e-3) << "output " << i;
        EXPECT_NEAR(overlap[i], z[i + 18], 1e-3) << "overlap " << i;
      }
    }
  }
}

// The standard's polyphase synthesis of one time slot: 1024-value shift
// register V, 512-coefficient window D; output scaled by 32767.
struct DirectPolyphase {
  double v[1024] = {};
  void Slot(const double* s, double* out) {
    for (int i = 1023; i >= 64; --i)
      v[i] = v[i - 64];
    for (int i = 0; i < 64; ++i) {
      double sum = 0.0;
      for (int k = 0; k < 32; ++k)
        sum += std::cos((16 + i) * (2 * k + 1) * M_PI / 64.0) * s[k];
      v[i] = sum;
    }
    for (int j = 0; j < 32; ++j) {
      double sum = 0.0;
      for (int i = 0; i < 8; ++i) {
        sum += v[128 * i + j] * MP3_SYNTH_WINDOW_D[64 * i + j] / 65536.0;
        sum += v[128 * i + 96 + j] * MP3_SYNTH_WINDOW_D[64 * i + 32 + j] / 65536.0;
      }
      out[j] = sum * 32767.0;
    }
  }
};

// Whole granules of long blocks through the decoder's synthesis against the
// direct IMDCT and polyphase sums, with every windowing kernel; loud input
// saturates instead of wrapping.
TEST_F(Mp3SynthTest, GranulesMatchDirectSynthesis) {
  const u32 kernelSets[] = {0, MP3_CPU_MMX | MP3_CPU_SSE, s_mp3.cpuFeatures};
  for (u32 kernels : kernelSets) {
    for (double amplitude : {0.001, 0.05, 3.0}) {
      SCOPED_TRACE("kernels " + std::to_string(kernels) + " amplitude " +
                   std::to_string(amplitude));
      Mp3SelectKernels(kernels);
      auto mp = std::make_unique<Mp3Decoder>();
      memset(mp.get(), 0, sizeof(Mp3Decoder));
      mp->channels = 1;
      Mp3GranuleInfo gi{};
      std::mt19937 rng(11);
      std::uniform_real_distribution<double> value(-amplitude, amplitude);
      double overlap[32][18] = {};
      DirectPolyphase direct;
      int saturated = 0;
      for (int granule = 0; granule < 4; ++granule) {
        float lines[MP3_LINES];
        for (float& v : lines)
          v = float(value(rng));
        double slots[18][32];
        for (int sb = 0; sb < 32; ++sb) {
          double z[36];
          DirectLong(lines + 18 * sb, s_mp3.imdctWindow[0], z);
          for (int i = 0; i < 18; ++i) {
            double o = z[i] + overlap[sb][i];
            if ((sb & 1) && (i & 1))
              o = -o;
            slots[i][sb] = o;
            overlap[sb][i] = z[i + 18];
          }
        }
        u8 pcm[MP3_LINES * 2];
        Mp3Synthesize(mp.get(), 0, lines, 32, gi, pcm, 2);
        for (int t = 0; t < 18; ++t) {
          double expected[32];
          direct.Slot(slots[t], expected);
          for (int j = 0; j < 32; ++j) {
            const int n = 32 * t + j;
            const s16 got = s16(u16(pcm[2 * n] | (pcm[2 * n + 1] << 8)));
            const double clamped = std::max(-32768.0, std::min(32767.0, expected[j]));
            saturated += clamped != expected[j];
            ASSERT_NEAR(got, clamped, 1.0) << "granule " << granule << " sample " << n;
          }
        }
      }
      if (amplitude > 1.0) {
        EXPECT_GT(saturated, 0);
      } else if (amplitude < 0.01) {
        EXPECT_EQ(saturated, 0);
      }
    }
  }
  Mp3SelectKernels(s_mp3.cpuFeatures);
}

// Sums far beyond the sample range, infinities and NaNs: every windowing
// kernel the processor has saturates every sample as the portable one does
// (the vector conversions alone turn a sum above 2^31 into -32768).
TEST_F(Mp3SynthTest, EveryWindowKernelSaturatesAsThePortableOne) {
  struct Kernel {
    const char* name;
    Mp3WindowKernel fn;
    u32 needs;
  };
  const Kernel kernels[] = {
      {"SSE", &Mp3WindowOutputSse, MP3_CPU_SSE},
      {"AVX2", &Mp3WindowOutputAvx, MP3_CPU_SSE | MP3_CPU_AVX2},
  };
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  std::mt19937 rng(3);
  for (float magnitude : {3e4f, 1e6f, 1e9f, 1e30f, inf, nan}) {
    alignas(32) float columns[16][MP3_SYNTH_ROWS] = {};
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    for (auto& column : columns)
      for (int r = 0; r < 17; ++r)
        column[r] = std::isfinite(magnitude) ? magnitude * unit(rng)
                                             : (unit(rng) < 0 ? -magnitude : magnitude);
    for (s32 column = 0; column < 16; ++column) {
      for (s32 h = 0; h < 2; ++h) {
        s16 expected[32];
        Mp3WindowOutputPortable(columns, column, reinterpret_cast<u8*>(expected), 2, h);
        for (const Kernel& kernel : kernels) {
          if ((s_mp3.cpuFeatures & kernel.needs) != kernel.needs)
            continue;
          alignas(16) s16 got[32];
          kernel.fn(columns, column, reinterpret_cast<u8*>(got), 2, h);
          for (int j = 0; j < 32; ++j) {
            SCOPED_TRACE(std::string(kernel.name) + " magnitude " + std::to_string(magnitude) +
                         " column " + std::to_string(column) + " h " + std::to_string(h) +
                         " sample " + std::to_string(j));
            if (expected[j] == 32767 || expected[j] == -32768)
              EXPECT_EQ(got[j], expected[j]);
            else
              EXPECT_NEAR(got[j], expected[j], 1);
          }
        }
      }
    }
  }
}

// The transforms chosen by processor: the AVX2 build of the long-block IMDCT
// and of the matrixing gives the baseline build's bits exactly, so a stream
// decodes the same on every machine.
TEST_F(Mp3SynthTest, Avx2TransformsGiveTheBaselineBits) {
  if (!(s_mp3.cpuFeatures & MP3_CPU_AVX2))
    GTEST_SKIP() << "no AVX2 on this processor";
  std::mt19937 rng(11);
  std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
  alignas(32) float lines[32 * 18 + 4];
  for (float& line : lines)
    line = 1000.0f * unit(rng);
  alignas(32) float overlap[2][18][32];
  for (int i = 0; i < 18; ++i)
    for (int sb = 0; sb < 32; ++sb)
      overlap[0][i][sb] = overlap[1][i][sb] = 100.0f * unit(rng);
  alignas(32) float imdct[2][32 * 18 + 4] = {};
  Mp3ImdctLongGroupsBaseline(lines, 8, overlap[0], imdct[0], s_mp3.imdctWindow[0]);
  Mp3ImdctLongGroupsAvx2(lines, 8, overlap[1], imdct[1], s_mp3.imdctWindow[0]);
  EXPECT_EQ(std::memcmp(imdct[0], imdct[1], sizeof(imdct[0])), 0) << "IMDCT output";
  EXPECT_EQ(std::memcmp(overlap[0], overlap[1], sizeof(overlap[0])), 0) << "IMDCT overlap";

  alignas(32) float toHalf[2][20][16];
  alignas(32) float toOther[2][20][20];
  Mp3Dct32Baseline(imdct[0], toHalf[0], toOther[0]);
  Mp3Dct32Avx2(imdct[0], toHalf[1], toOther[1]);
  EXPECT_EQ(std::memcmp(toHalf[0], toHalf[1], sizeof(toHalf[0])), 0) << "matrixing, this half";
  EXPECT_EQ(std::memcmp(toOther[0], toOther[1], sizeof(toOther[0])), 0) << "matrixing, other half";
}

}  // namespace
