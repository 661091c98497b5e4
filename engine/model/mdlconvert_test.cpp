#include "engine/model/mdlconvert.h"

#include <gtest/gtest.h>

#include "tools/testing/qvtest.h"

namespace {

TEST(MdlConvert, EnumerationTables) {
  const u32 blends[] = {0, 3, 4, 5, 7, 8, 13, 14, 1, 2, 9, 10, 6, 0, 0};
  for (u32 i = 0; i < 15; ++i)
    EXPECT_EQ(MdlConvertBlend(i), blends[i]) << i;
  const u32 sorts[] = {0, 1, 2, 3, 4, 5, 5, 5, 11, 11, 15, 0};
  for (u32 i = 0; i < 12; ++i)
    EXPECT_EQ(MdlConvertSort(i), sorts[i]) << i;
  EXPECT_EQ(MdlConvertSort(0x80 | 3), 3u) << "only the low 7 bits";

  struct TexCase {
    u32 type, path, slot;
  };
  const TexCase types[] = {{0, 0, 6},    {1, 0, 0},    {4, 0, 3},    {5, 0, 6},
                           {5, 0x80, 4}, {6, 0, 5},    {7, 0, 6},    {0x21, 0, 0x20},
                           {0x1F, 0, 6}};
  for (const TexCase& c : types)
    EXPECT_EQ(MdlConvertTexType(c.type, c.path), c.slot) << c.type << " " << c.path;
}

TEST(MdlConvert, StageFlagsAndTheirPairRules) {
  struct Case {
    u32 content, flags;
  };
  const Case cases[] = {
      {0x0, 0x0},
      {0x1, 0x0},             // one side without a colour source: both cleared
      {0x1 | 0x4, 0x1 | 0x8}, // side with a source stays
      {0x1 | 0x2 | 0x4, 0x0}, // both sides cancel, then no side clears the source too
      {0x4 | 0x8 | 0x1, 0x0}, // 0x8 with 0x20 cancel, no source left clears the side
      {0x2 | 0x800, 0x2 | 0x10},
      {0x2 | 0x800 | 0x1000, 0x0},  // 0x10 with 0x40 cancel, then the side goes
      {0x20 | 0x40 | 0x80 | 0x100 | 0x200 | 0x400, 0x40000 | 0x800 | 0x80 | 0x100 | 0x200 | 0x400},
      {0x2000 | 0x4000 | 0x10 | 0x8000 | 0x10000, 0x4000 | 0x8000 | 0x200000 | 0x20000 | 0x80000},
  };
  for (const Case& c : cases)
    EXPECT_EQ(MdlConvertStageFlags(c.content), c.flags) << std::hex << c.content;
}

TEST(MdlConvert, MaterialFlagsByte) {
  struct Case {
    u32 b, word0, word1;
  };
  const Case cases[] = {{0, 0, 0},
                        {1, 0x80, 0},
                        {2, 0x20000, 2},
                        {4, 0x80000, 0},
                        {6, 0x20000 | 0x80000 | 0x40000, 2},
                        {8, 0x40, 0},
                        {0x30, 0, 0xC}};
  for (const Case& c : cases) {
    u32 w0, w1;
    MdlConvertMaterialFlags(c.b, &w0, &w1);
    EXPECT_EQ(w0, c.word0) << c.b;
    EXPECT_EQ(w1, c.word1) << c.b;
  }
}

}  // namespace
