#include "game/agentview/avseq.h"

#include "engine/model/mdlseq.h"
#include "tools/testing/qvtest.h"

namespace {

TEST(AgentSequenceFallbacks, TableLookups) {
  struct Case {
    u32 sequence;
    u32 attempt;
    u32 expect;
  };
  const Case cases[] = {
      {0x365BD0E4, 1, 0x365BEA51}, {0x365BD0E4, 2, 0x365BE353}, {0x365BD0E4, 0, 0x365BD0E4},
      {0x33E47BF0, 1, AV_SEQ_NONE}, {0x33E47BF0, 2, AV_SEQ_NONE}, {0x12345678, 0, 0x12345678},
      {0x12345678, 1, AV_SEQ_NONE}, {0x12345678, 2, AV_SEQ_NONE}, {0x365BE353, 2, 0x337428C9},
      {0x33E46F23, 1, 0x3712868A},  {0x33E46F23, 2, AV_SEQ_NONE},
  };
  for (const Case& c : cases)
    EXPECT_EQ(AvSeqGetFallback(c.sequence, c.attempt), c.expect)
        << std::hex << c.sequence << " attempt " << c.attempt;
  EXPECT_ASSERT(AvSeqGetFallback(0x365BD0E4, 3), "attempt <= SEQ_FALLBACKS");
}

TEST(AgentSequenceFallbacks, WeaponLetters) {
  struct Case {
    char letter;
    u32 index;
  };
  const Case cases[] = {{'a', 0}, {'b', 1}, {'c', 2}, {'d', 3}, {'e', 4},  {'h', 7},
                        {'p', 14}, {'r', 16}, {'s', 17}, {'t', 18}, {'u', 19}, {'w', 20},
                        {'y', 22}};
  for (const Case& c : cases)
    EXPECT_EQ(AvSeqLetterIndex(c.letter), c.index) << c.letter;
  EXPECT_EQ(AvSeqWeaponVariant(0x337C96C1, 'b'), 0x337C96C1u * 23u + 1u + 0xE0000000u);
}

TEST(AgentSequenceFallbacks, WeaponVariantPairsReachTheModels) {
  u32 count = 0;
  const ModelSequenceFallback* pairs = AvSeqGetWeaponPairs(&count);
  EXPECT_EQ(count, 296u);
  // Row 0, letters in the order "bhwsutpd".
  EXPECT_EQ(pairs[0].id, AvSeqWeaponVariant(0x337C96C1, 'b'));
  EXPECT_EQ(pairs[0].fallbackId, 0x9F04883Fu);
  EXPECT_EQ(pairs[7].id, AvSeqWeaponVariant(0x337C96C1, 'd'));
  // The models module holds them: building again replaces its table.
  AvSeqFallbackTableInit();
  AvSeqGetWeaponPairs(&count);
  EXPECT_EQ(count, 296u);
}

TEST(AgentSequenceFallbacks, WrapAngleTakesOneStep) {
  struct Case {
    float in, out;
  };
  const Case cases[] = {{4.0f, 4.0f - 6.2831853f}, {-4.0f, -4.0f + 6.2831853f}, {1.0f, 1.0f}};
  for (const Case& c : cases) {
    float a = c.in;
    AvWrapAngle(&a);
    EXPECT_NEAR(a, c.out, 1e-5f);
  }
}

}  // namespace
