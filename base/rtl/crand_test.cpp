#include "base/rtl/crand.h"

#include <gtest/gtest.h>

#include <thread>

// The classic sequence from seed 1 and from seed 0; effects depend on these
// exact values to replay identically.
TEST(CRand, FollowsTheClassicSequence) {
  struct Case {
    u32 seed;
    u32 first[5];
  } const cases[] = {
      {1, {41, 18467, 6334, 26500, 19169}},
      {0, {38, 7719, 21238, 2437, 8855}},
  };
  for (const Case& c : cases) {
    CRandSeed(c.seed);
    for (u32 expected : c.first) EXPECT_EQ(CRand(), expected) << "seed " << c.seed;
  }
}

TEST(CRand, StaysInRangeAndIsPerThread) {
  CRandSeed(12345);
  for (int i = 0; i < 10000; ++i) ASSERT_LE(CRand(), CRAND_MAX);
  CRandSeed(1);
  u32 other = 0;
  std::thread([&] { other = CRand(); }).join();  // a fresh thread starts at 1
  EXPECT_EQ(other, 41u);
  EXPECT_EQ(CRand(), 41u);  // this thread's state was not advanced by the other
}
