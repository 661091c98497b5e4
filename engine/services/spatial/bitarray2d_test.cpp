#include "engine/services/spatial/bitarray2d.h"

#include <vector>

#include "tools/testing/qvtest.h"

namespace {

std::vector<u32> Words(TArray<u32>* words) {
  return std::vector<u32>(words->Ptr(), words->Ptr() + words->Count());
}

TEST(BitArray2d, LevelsShareTheirWordCountAndGrowZeroed) {
  CBitArray2d bits;
  // The agent-movement pattern: agent n resizes to n, then adds n >> 4 levels.
  bits.Resize(3);
  bits.AddLevels(0);
  (*bits.GetLevel(0))[2] = 0xABCD;
  bits.Resize(17);
  bits.AddLevels(17 >> 4);
  EXPECT_EQ(bits.GetLevel(0)->Count(), 18u);
  EXPECT_EQ(Words(bits.GetLevel(1)), std::vector<u32>(18, 0));
  EXPECT_EQ((*bits.GetLevel(0))[2], 0xABCDu);
  EXPECT_EQ((*bits.GetLevel(0))[17], 0u);
  (*bits.GetLevel(1))[5] = 7;
  bits.Resize(20);
  EXPECT_EQ(bits.GetLevel(1)->Count(), 21u);
  EXPECT_EQ((*bits.GetLevel(1))[5], 7u);
  EXPECT_EQ((*bits.GetLevel(1))[20], 0u);
  // A smaller resize changes nothing.
  bits.Resize(4);
  EXPECT_EQ(bits.GetLevel(0)->Count(), 21u);
  // Adding levels that exist keeps them.
  bits.AddLevels(2);
  EXPECT_EQ((*bits.GetLevel(1))[5], 7u);
  EXPECT_EQ(Words(bits.GetLevel(2)), std::vector<u32>(21, 0));
}

TEST(BitArray2d, NextLevelWalksTheChain) {
  CBitArray2d bits;
  bits.Resize(0);
  bits.AddLevels(2);
  BitArrayLevel* cursor = nullptr;
  std::vector<TArray<u32>*> seen;
  while (TArray<u32>* words = bits.NextLevel(&cursor))
    seen.push_back(words);
  EXPECT_EQ(seen, (std::vector<TArray<u32>*>{bits.GetLevel(0), bits.GetLevel(1),
                                              bits.GetLevel(2)}));
  EXPECT_ASSERT(bits.GetLevel(3), "array");
}

}  // namespace
