// The summary record's defaults, also over a record that held a character.
#include "game/ui/char/uichsummary.h"

#include <gtest/gtest.h>

TEST(UiChSummaryInit, EveryFieldToItsDefault) {
  UiChSummary record;
  record.appearance = 7;
  record.chapter = 3;
  record.guildHall[2] = 9;
  record.items.push_back({1, 2, 3});
  record.level = 20;
  record.mapId = 549;
  record.mapParam = 1;
  record.pvp = 1;
  record.secondaryProfession = 4;
  record.flag = 1;
  EXPECT_EQ(UiChSummaryInit(&record), &record);
  EXPECT_EQ(record.appearance, 0u);
  EXPECT_EQ(record.chapter, 1u);
  for (u32 word : record.guildHall)
    EXPECT_EQ(word, 0u);
  EXPECT_TRUE(record.items.empty());
  EXPECT_EQ(record.level, 0u);
  EXPECT_EQ(record.mapId, 0u);
  EXPECT_EQ(record.mapParam, 0x6E657762u);
  EXPECT_EQ(record.pvp, 0u);
  EXPECT_EQ(record.secondaryProfession, 0u);
  EXPECT_EQ(record.flag, 0u);
}
