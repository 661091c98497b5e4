// Tests of the hybrid synthesis kernels against the direct sums they stand for.

#include <cmath>
#include <random>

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
    for (int k = 0; k < 18; ++k) x += in[k] * std::cos(M_PI / 72.0 * (2 * i + 19) * (2 * k + 1));
    z[i] = x * window[i];
  }
}

// The 36-value block of a short granule's subband by the direct sums.
void DirectShort(const float* in, double* block) {
  for (int i = 0; i < 36; ++i) block[i] = 0.0;
  for (int v = 0; v < 3; ++v)
    for (int i = 0; i < 12; ++i) {
      double y = 0.0;
      for (int k = 0; k < 6; ++k) y += in[6 * v + k] * std::cos(M_PI / 24.0 * (2 * i + 7) * (2 * k + 1));
      block[6 + 6 * v + i] += y * std::sin(M_PI / 12.0 * (i + 0.5));
    }
}

TEST_F(Mp3SynthTest, ImdctMatchesDirectSums) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> value(-1000.0f, 1000.0f);
  for (int blockType : {0, 1, 2, 3}) {
    for (int subband : {0, 1, 6, 31}) {
      SCOPED_TRACE("block type " + std::to_string(blockType) + " subband " + std::to_string(subband));
      float in[18], overlap[18], out[18];
      for (float& v : in) v = value(rng);
      for (float& v : overlap) v = value(rng);
      float oldOverlap[18];
      std::copy(overlap, overlap + 18, oldOverlap);
      double z[36];
      if (blockType == 2) {
        DirectShort(in, z);
        Mp3ImdctShort(in, subband, out, overlap);
      } else {
        DirectLong(in, g_mp3.imdctWindow[blockType], z);
        Mp3ImdctLong(in, subband, out, overlap, g_mp3.imdctWindow[blockType]);
      }
      for (int i = 0; i < 18; ++i) {
        double expected = z[i] + oldOverlap[i];
        if ((subband & 1) && (i & 1)) expected = -expected;
        EXPECT_NEAR(out[i], expected, 1e-3) << "output " << i;
        EXPECT_NEAR(overlap[i], z[i + 18], 1e-3) << "overlap " << i;
      }
    }
  }
}

}  // namespace
