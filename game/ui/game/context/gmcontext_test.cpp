// The game view context: created clear, cleared again on an account change,
// and the misuse the program's own code must never commit.
#include "game/ui/game/context/gmcontext.h"

#include <gtest/gtest.h>

#include <vector>

#include "game/ui/game/gmhelpguide.h"

#include "tools/testing/qvtest.h"

namespace {

void ExpectClear(const GmContext& c) {
  for (u32 word : c.skillListState)
    EXPECT_EQ(word, 0u);
  for (u32 agent : c.heroCommanderSlot)
    EXPECT_EQ(agent, 0u);
  EXPECT_EQ(c.heroCommanderEntries.Count(), 0u);
  EXPECT_EQ(c.mapZoom, 1.0f);
  EXPECT_EQ(c.battleType, GM_BATTLE_TYPE_NONE);
  for (const TArray<char16_t>* name : {&c.battleNameType4, &c.battleNameType15}) {
    ASSERT_EQ(name->Count(), 1u);
    EXPECT_EQ((*name)[0], u'\0');
  }
  EXPECT_EQ(c.partySearchTab, 0u);
  EXPECT_EQ(c.posseSelectedAgent, 0u);
}

TEST(GmContext, CreatedClearAndClearedOnReset) {
  GmContextCreate();
  GmContext* c = GmContextGet();
  ExpectClear(*c);
  EXPECT_GE(c->heroCommanderEntries.Alloc(), GM_HERO_COMMANDER_SLOTS)
      << "room for every commander window";

  c->skillListState[3] = 7;
  c->heroCommanderSlot[6] = 42;
  c->heroCommanderEntries.Push({2, 6, 42});
  c->mapZoom = 3.5f;
  c->battleType = 4;
  c->battleNameType4.SetCount(0);
  for (char16_t ch : u"Arena")
    c->battleNameType4.Push(ch);
  c->battleNameType15.Push(u'x');
  c->partySearchTab = 2;
  c->posseSelectedAgent = 9;
  GmContextReset();
  EXPECT_EQ(GmContextGet(), c) << "the same context, cleared";
  ExpectClear(*c);

  GmContextDestroy();
  GmContextDestroy();  // nothing left to free
}

// The help guide's recent lists live and are emptied with the context.
TEST(GmContext, TheHelpGuidesListsComeAndGoWithIt) {
  HelpGuideNoteSkill(4);
  EXPECT_TRUE(HelpGuideGetRecentSkills().empty()) << "no context, nothing kept";
  GmContextCreate();
  HelpGuideNoteSkill(4);
  HelpGuideRecordMission(1, 1);
  EXPECT_EQ(HelpGuideGetRecentSkills(), std::vector<u32>{4});
  GmContextReset();
  EXPECT_TRUE(HelpGuideGetRecentSkills().empty());
  EXPECT_TRUE(HelpGuideGetRecentMissions().empty());
  HelpGuideNoteSkill(5);
  GmContextDestroy();
  EXPECT_TRUE(HelpGuideGetRecentSkills().empty());
}

TEST(GmContext, MisuseIsCaught) {
  EXPECT_ASSERT(GmContextGet(), "s_context");
  EXPECT_ASSERT(GmContextReset(), "s_context");
  GmContextCreate();
  GmContext* first = GmContextGet();
  EXPECT_ASSERT(GmContextCreate(), "!s_context");
  EXPECT_EQ(GmContextGet(), first) << "a second create keeps the first";
  GmContextDestroy();
}

}  // namespace
