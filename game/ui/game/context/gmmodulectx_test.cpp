// The window modules' contexts: made, cleared and freed with the game view
// context; the help guide's recent lists, the person notices and the
// remembered tournament rounds.
#include "game/ui/game/context/gmmodulectx.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/frame/frame.h"
#include "game/ui/game/context/gmcontext.h"
#include "game/uimsg/uimsg.h"
#include "tools/testing/qvtest.h"

namespace {

std::vector<u32> s_heard;

u32 HearProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  if (hdr->msgId >= 0x10000000) {
    s_heard.push_back(hdr->msgId);
    return 0;
  }
  return FrameCallBaseProc(hdr, msg, param);
}

class GmModuleContextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FrameInitialize(1024, 768);
    m_listener = FrameCreate(0, FRAME_STYLE_HIDDEN, 0x7000, &HearProc, nullptr, nullptr);
    FrameRegisterMessage(m_listener, UI_MSG_HELP_RECENT_MISSIONS);
    FrameRegisterMessage(m_listener, UI_MSG_HELP_RECENT_SKILLS);
    s_heard.clear();
    GmContextCreate();
  }
  void TearDown() override {
    GmContextDestroy();
    FrameDestroy(m_listener);
    FrameShutdown();
  }
  static std::vector<u32> Heard() {
    std::vector<u32> heard;
    heard.swap(s_heard);
    return heard;
  }
  u32 m_listener = 0;
};

std::vector<u32> Missions() {
  std::vector<u32> out;
  for (const HelpRecentMission& m : HelpGuideGetRecentMissions())
    out.push_back(m.mission * 10 + m.mapKind);
  return out;
}

// Every module context exists with the game view context, is emptied by
// its reset (an account change) and goes with it.
TEST_F(GmModuleContextTest, TheModuleContextsLiveAndClearWithTheGameViewContext) {
  AtnContextSetRound(7, 3);
  GuildContextGet()->selectedPage = 2;
  GuildContextGet()->collapsedMemberCategories = 0x5;
  HelpGuideRecordMission(12, 0);
  HelpGuideRecordSkill(44);
  PersonFriendNotice1(u"Friend", u"Ada");
  ObContextReset();  // exists

  GmContextReset();
  EXPECT_EQ(AtnContextGetRound(7), 0u);
  EXPECT_EQ(GuildContextGet()->selectedPage, 0u);
  EXPECT_EQ(GuildContextGet()->collapsedMemberCategories, 0u);
  EXPECT_TRUE(HelpGuideGetRecentMissions().empty());
  EXPECT_TRUE(HelpGuideGetRecentSkills().empty());
  EXPECT_TRUE(PersonGetNotices().empty());

  GmContextDestroy();
  EXPECT_ASSERT(AtnContextGet(), "s_context");
  EXPECT_ASSERT(GuildContextGet(), "s_context");
  EXPECT_ASSERT(HelpGuideReset(), "s_context");
  EXPECT_ASSERT(ObContextReset(), "s_context");
  EXPECT_ASSERT(PersonReset(), "Person::s_context");
  GmContextCreate();
  EXPECT_ASSERT(AtnContextCreate(), "!s_context");
  EXPECT_ASSERT(PersonCreate(), "!Person::s_context");
}

// The recent missions: first already changes nothing (and tells no one),
// further down moves to the front, a sixth drops the oldest; the same
// mission on another map kind is another entry.
TEST_F(GmModuleContextTest, TheRecentMissionsKeepTheLastFiveMostRecentFirst) {
  struct Step {
    u32 mission, mapKind;
    std::vector<u32> list;  // mission * 10 + map kind
    bool told;
  };
  const Step steps[] = {
      {1, 0, {10}, true},
      {1, 0, {10}, false},
      {1, 1, {11, 10}, true},
      {2, 0, {20, 11, 10}, true},
      {3, 0, {30, 20, 11, 10}, true},
      {4, 0, {40, 30, 20, 11, 10}, true},
      {1, 0, {10, 40, 30, 20, 11}, true},
      {5, 0, {50, 10, 40, 30, 20}, true},
  };
  for (const Step& s : steps) {
    HelpGuideRecordMission(s.mission, s.mapKind);
    EXPECT_EQ(Missions(), s.list) << s.mission << " " << s.mapKind;
    EXPECT_EQ(Heard(), s.told ? std::vector<u32>{UI_MSG_HELP_RECENT_MISSIONS} : std::vector<u32>{})
        << s.mission << " " << s.mapKind;
  }
}

TEST_F(GmModuleContextTest, TheRecentSkillsKeepTheLastEighteen) {
  for (u32 skill = 1; skill <= HELP_RECENT_SKILLS_MAX + 2; ++skill)
    HelpGuideRecordSkill(skill);
  EXPECT_EQ(Heard().size(), HELP_RECENT_SKILLS_MAX + 2);
  const std::vector<u32>& skills = HelpGuideGetRecentSkills();
  ASSERT_EQ(skills.size(), HELP_RECENT_SKILLS_MAX);
  EXPECT_EQ(skills.front(), HELP_RECENT_SKILLS_MAX + 2);
  EXPECT_EQ(skills.back(), 3u) << "the two oldest went";
  HelpGuideRecordSkill(HELP_RECENT_SKILLS_MAX + 2);
  EXPECT_TRUE(Heard().empty()) << "first already";
  HelpGuideRecordSkill(10);
  EXPECT_EQ(HelpGuideGetRecentSkills().front(), 10u);
  EXPECT_EQ(HelpGuideGetRecentSkills().size(), HELP_RECENT_SKILLS_MAX) << "moved, none dropped";
}

// One notice per type and character (names ignoring case); a second name
// joins it without restarting its two seconds; at or below zero it goes.
TEST_F(GmModuleContextTest, PersonNoticesAreKeptByTypeAndCharacterAndAge) {
  PersonFriendNotice1(u"Friend", u"Ada");
  PersonUpdate(0.5f);
  PersonGuildMemberNotice1(u"Member", u"ADA");
  PersonFriendNotice0(u"Friend", u"Ada");
  ASSERT_EQ(PersonGetNotices().size(), 2u);
  const PersonNotice& first = PersonGetNotices()[0];
  EXPECT_EQ(first.type, 1u);
  EXPECT_EQ(first.characterName, u"Ada");
  EXPECT_EQ(first.friendName, u"Friend");
  EXPECT_EQ(first.guildMemberName, u"Member");
  EXPECT_FLOAT_EQ(first.secondsUntilDispatch, 1.5f);
  EXPECT_EQ(PersonGetNotices()[1].type, 0u);

  PersonUpdate(1.5f);
  ASSERT_EQ(PersonGetNotices().size(), 1u) << "exactly at zero the first goes";
  EXPECT_EQ(PersonGetNotices()[0].type, 0u);
  PersonUpdate(0.6f);
  EXPECT_TRUE(PersonGetNotices().empty());

  // Names come from the server: a missing one is logged and left out.
  PersonFriendNotice1(nullptr, u"Ada");
  PersonFriendNotice1(u"Friend", u"");
  PersonFriendNotice1(u"", u"Ada");
  EXPECT_TRUE(PersonGetNotices().empty());
}

// Rounds by tournament id, whatever the id; past the limit a new id is not
// kept, a known one still changes.
TEST_F(GmModuleContextTest, RememberedRoundsAreBounded) {
  AtnContextSetRound(0xFFFFFFF0u, 2);
  EXPECT_EQ(AtnContextGetRound(0xFFFFFFF0u), 2u);
  for (u32 id = 1; id < ATN_REMEMBERED_MAX; ++id)
    AtnContextSetRound(id, id);
  AtnContextSetRound(5000, 1);
  EXPECT_EQ(AtnContextGetRound(5000), 0u);
  EXPECT_EQ(AtnContextGet()->rounds.size(), ATN_REMEMBERED_MAX);
  AtnContextSetRound(0xFFFFFFF0u, 4);
  EXPECT_EQ(AtnContextGetRound(0xFFFFFFF0u), 4u);
  AtnContextSetRound(0xFFFFFFF0u, 0);
  AtnContextSetRound(5000, 1);
  EXPECT_EQ(AtnContextGetRound(5000), 1u) << "room again once one is forgotten";
}

}  // namespace
