#include "engine/gr/img/imgscale.h"

#include <cmath>
#include <vector>

#include "engine/gr/img/imgtestutil.h"
#include "tools/testing/qvtest.h"

namespace imgscale_test {

namespace {

using imgtest::Argb;

std::vector<u32> Scale(const std::vector<u32>& src, Coord2u from, Coord2u to, float s) {
  std::vector<u32> dst(size_t(to.x) * to.y);
  ImgScaleBicubic(dst.data(), to, src.data(), from, s);
  return dst;
}

// The filter written out plainly, in double precision.
u32 Reference(const std::vector<u32>& src, Coord2u from, Coord2u to, u32 i, u32 j, double s) {
  auto kernel = [s](double t, double w[4]) {
    w[0] = -s * t + 2 * s * t * t - s * t * t * t;
    w[1] = 1 + (s - 3) * t * t + (2 - s) * t * t * t;
    w[2] = s * t + (3 - 2 * s) * t * t + (s - 2) * t * t * t;
    w[3] = -s * t * t + s * t * t * t;
  };
  double y = (i + 0.5) * from.y / to.y - 0.5, x = (j + 0.5) * from.x / to.x - 0.5;
  double by = std::floor(y), bx = std::floor(x), wr[4], wc[4];
  kernel(y - by, wr);
  kernel(x - bx, wc);
  double a = 0, plain[3] = {}, weighted[3] = {};
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) {
      int sy = ((int(by) - 1 + r) % int(from.y) + int(from.y)) % int(from.y);
      int sx = ((int(bx) - 1 + c) % int(from.x) + int(from.x)) % int(from.x);
      u32 p = src[sy * from.x + sx];
      double w = wr[r] * wc[c], pa = p >> 24;
      a += w * pa;
      for (int k = 0; k < 3; ++k) {
        plain[k] += w * ((p >> (8 * k)) & 255);
        weighted[k] += w * pa * ((p >> (8 * k)) & 255);
      }
    }
  auto clamp = [](double v) { return v < 0 ? 0.0 : v > 255 ? 255.0 : v; };
  u32 ra = u32(std::lround(clamp(a))), out = ra << 24;
  for (int k = 0; k < 3; ++k) {
    double v = (ra == 0 || ra == 255) ? plain[k] : weighted[k] / clamp(a);
    out |= u32(std::lround(clamp(v))) << (8 * k);
  }
  return out;
}

TEST(ImgScale, MatchesTheFilter) {
  struct Row {
    Coord2u from, to;
    float sharpness;
  };
  const Row rows[] = {{{8, 8}, {4, 4}, 1.0f},  {{16, 8}, {8, 4}, 0.5f},    {{8, 8}, {5, 3}, 1.0f},
                      {{3, 3}, {7, 2}, 2.0f},  {{256, 4}, {128, 2}, 1.0f}, {{6, 4}, {3, 2}, 1.0f},
                      {{4, 4}, {16, 16}, 0.5f}};
  imgtest::Rng rng(9);
  for (const Row& row : rows) {
    std::vector<u32> src(size_t(row.from.x) * row.from.y);
    for (u32& p : src)
      p = rng.Next() | (rng.Next() & 1 ? 0xFF000000 : 0);
    std::vector<u32> dst = Scale(src, row.from, row.to, row.sharpness);
    for (u32 i = 0; i < row.to.y; ++i)
      for (u32 j = 0; j < row.to.x; ++j) {
        u32 want = Reference(src, row.from, row.to, i, j, row.sharpness);
        u32 got = dst[i * row.to.x + j];
        for (u32 s = 0; s < 32; s += 8)
          ASSERT_NEAR(int((want >> s) & 255), int((got >> s) & 255), 1)
              << row.from.x << "x" << row.from.y << " -> " << row.to.x << "x" << row.to.y << " at "
              << j << "," << i;
      }
  }
}

TEST(ImgScale, EdgeCases) {
  // One pixel repeats at any size.
  const u32 one = Argb(0x80, 1, 2, 3);
  for (u32 p : Scale({one}, {1, 1}, {3, 5}, 1.0f))
    EXPECT_EQ(one, p);
  // Halving 2 x 2 gives the mean of its four pixels, weighted by alpha when partly transparent.
  EXPECT_EQ(Argb(255, 25, 0, 0), Scale({Argb(255, 10, 0, 0), Argb(255, 20, 0, 0),
                                        Argb(255, 30, 0, 0), Argb(255, 41, 0, 0)},
                                       {2, 2}, {1, 1}, 1.0f)[0]);
  EXPECT_EQ(Argb(128, 200, 0, 0),
            Scale({Argb(255, 200, 0, 0), Argb(0, 0, 0, 0), Argb(255, 200, 0, 0), Argb(1, 0, 0, 0)},
                  {2, 2}, {1, 1}, 1.0f)[0]);
  // A pixel whose alpha filters to 0 still gets the plain filter's colours.
  EXPECT_EQ(Argb(0, 0, 50, 0),
            Scale({Argb(0, 0, 100, 0), Argb(0, 0, 0, 0), Argb(0, 0, 100, 0), Argb(0, 0, 0, 0)},
                  {2, 2}, {1, 1}, 1.0f)[0]);
}

}  // namespace

}  // namespace imgscale_test
