// The skill lists' group states over the real character and mission
// clients: the defaults, toggles and their records, the attribute groups
// that follow the points spent, the hero slots and the local player's
// heroes.
#include "game/ui/game/controls/gmctlsklistcontext.h"

#include <gtest/gtest.h>

#include "game/mission/missiontest_util.h"
#include "game/party/cli/partycli.h"
#include "game/ui/game/controls/gmctlsklisttest_util.h"
#include "net/gamemsg/charmsg.h"
#include "tools/testing/qvtest.h"

namespace sklistcontext_test {

using namespace MissionTest;
using namespace gmctlsklisttest;

constexpr u32 HERO_AGENT = 13;
constexpr u32 STRANGER = 14;

class SkListContextTest : public SkListClientTest {
 protected:
  std::map<u32, UiMsgShape> Shapes() override {
    auto shapes = MissionClientTest::Shapes();
    shapes[UI_MSG_SKILL_LIST_GROUP_STATE] = {sizeof(UiMsgSkillListGroupState), -1};
    return shapes;
  }
  void SetUp() override {
    MissionClientTest::SetUp();
    SkillListContextConstruct();
    m_log.Open();
  }
  void TearDown() override {
    m_log.Close();
    SkillListContextReset();
    MissionClientTest::TearDown();
  }
  // The controlled character, of profession 1 only.
  void Controlled() { EnterControlled(0); }
  void Hero(u32 hero, u32 agent) {
    ASSERT_EQ(Send(CharMsgHeroActive{CHARMSG_HERO_ACTIVE, hero, agent, agent, 1, 0, {0, 0, 0}, 0}),
              1);
  }
  // The agent's attributes as the server sends them: {attribute, base}.
  void Points(u32 agent, std::initializer_list<std::pair<u32, u32>> points) {
    CharMsgAttributes a{};
    a.id = CHARMSG_ATTRIBUTES;
    a.agent = agent;
    for (const auto& [attribute, base] : points)
      a.item[a.count++] = {attribute, base, base, 0, 1};
    ASSERT_EQ(Send(a), 1);
  }
  static std::vector<UiMsgSkillListGroupState> States() {
    std::vector<UiMsgSkillListGroupState> states;
    for (const UiMsg& m : UiMsgs())
      if (m.id == UI_MSG_SKILL_LIST_GROUP_STATE)
        states.push_back(m.As<UiMsgSkillListGroupState>());
    return states;
  }
};

TEST(SkListContext, DefaultsCloseOnlyAttributeGroupsOfAttributeLists) {
  struct Case {
    u32 prefType, sortMethod, code;
    bool open;
  } cases[] = {
      {1, 0, 0, false},  {1, 0, 17, false}, {1, 0, 50, false},  // attribute groups
      {1, 0, 51, true},                                         // no attribute
      {1, 0, 52, true},  {1, 0, 99, true},                      // titles
      {0, 0, 17, true},  {2, 0, 17, true},  {4, 0, 17, true},   // other families
      {1, 1, 17, true},  {1, 2, 0, true},   {1, 7, 50, true},   // other groupings
  };
  for (const Case& c : cases)
    EXPECT_EQ(SkillListContextDefaultOpen(c.prefType, c.sortMethod, c.code), c.open)
        << c.prefType << "/" << c.sortMethod << "/" << c.code;
}

TEST(SkListContext, HeroSlots) {
  struct Case {
    u32 hero, slot;
  } cases[] = {{0, 1}, {1, 2}, {37, 38}, {38, SkillListContext::SKILL_LIST_USERS},
               {1000, SkillListContext::SKILL_LIST_USERS}};
  for (const Case& c : cases)
    EXPECT_EQ(SkillListContextHeroSlot(c.hero), c.slot) << c.hero;
}

TEST_F(SkListContextTest, HeroIndexWithoutSlotIsLogged) {
  EXPECT_EQ(SkillListContextHeroSlot(38), SkillListContext::SKILL_LIST_USERS);
  EXPECT_TRUE(Logged("hero index 38 has no slot"));
}

TEST_F(SkListContextTest, ToggleTwiceReturnsToDefaultAndKeepsItsRecord) {
  Controlled();
  UiMsgs();
  struct Step {
    u32 prefType, sortMethod, code;
    bool openAfter;
    u32 records;
  } steps[] = {
      {1, 0, 17, true, 1},   // closed by default: opens
      {1, 0, 17, false, 1},  // back to the default, the record stays
      {3, 4, 2, false, 2},   // open by default: closes
      {3, 4, 2, true, 2},
  };
  for (const Step& s : steps) {
    SkillListContextToggleGroup(AGENT, s.prefType, s.sortMethod, s.code);
    EXPECT_EQ(SkillListContextIsGroupOpen(AGENT, s.prefType, s.sortMethod, s.code), s.openAfter);
    EXPECT_EQ(SkillListContextRecordCount(AGENT), s.records);
    const auto states = States();
    ASSERT_EQ(states.size(), 1u) << "every toggle is told";
    EXPECT_EQ(states[0].agent, AGENT);
    EXPECT_EQ(states[0].groupCode, s.code);
    EXPECT_EQ(states[0].open, s.openAfter ? 1u : 0u);
  }
}

TEST_F(SkListContextTest, SetToTheDefaultStoresNothing) {
  Controlled();
  UiMsgs();
  SkillListContextSetGroupOpen(1, 0, 17, false, AGENT);
  SkillListContextSetGroupOpen(2, 3, 0, true, AGENT);
  EXPECT_EQ(SkillListContextRecordCount(AGENT), 0u);
  EXPECT_TRUE(States().empty());
  SkillListContextSetGroupOpen(2, 3, 0, false, AGENT);
  SkillListContextSetGroupOpen(2, 3, 0, false, AGENT);  // unchanged: told once
  EXPECT_EQ(States().size(), 1u);
  EXPECT_FALSE(SkillListContextIsGroupOpen(AGENT, 2, 3, 0));
}

TEST_F(SkListContextTest, AgentsWithoutSlotReadOpenAndToggleNothing) {
  Controlled();
  UiMsgs();
  SkillListContextToggleGroup(STRANGER, 1, 0, 17);
  SkillListContextToggleGroup(0, 1, 0, 17);
  EXPECT_TRUE(States().empty());
  EXPECT_TRUE(SkillListContextIsGroupOpen(STRANGER, 1, 0, 17));
  EXPECT_TRUE(SkillListContextIsGroupOpen(0, 1, 0, 17));
  EXPECT_TRUE(SkillListContextIsGroupOpen(AGENT, GM_CTL_SKILL_LIST_PREF_TYPES, 0, 17))
      << "preference type 5 is always open";
  EXPECT_FALSE(SkillListContextIsGroupOpen(AGENT, 1, 0, 17));
}

TEST_F(SkListContextTest, FirstPointOpensTheAttributeGroupLastPointClosesIt) {
  Controlled();
  Points(AGENT, {{17, 0}, {18, 3}});
  UiMsgs();
  SkillListContextInit();
  // Only the attribute with points opens.
  auto states = States();
  ASSERT_EQ(states.size(), 1u);
  EXPECT_EQ(states[0].agent, AGENT);
  EXPECT_EQ(states[0].prefType, GM_CTL_SKILL_LIST_PREF_TYPE_ATTRIBUTES);
  EXPECT_EQ(states[0].sortMethod, SKILL_LIST_SORT_ATTRIBUTE);
  EXPECT_EQ(states[0].groupCode, 18u);
  EXPECT_EQ(states[0].open, 1u);
  EXPECT_TRUE(SkillListContextIsGroupOpen(AGENT, 1, 0, 18));
  EXPECT_FALSE(SkillListContextIsGroupOpen(AGENT, 1, 0, 17));

  struct Step {
    u32 attribute, base;
    u32 told;  // 0 none, 1 opened, 2 closed
  } steps[] = {
      {17, 1, 1},  // the first point
      {17, 2, 0},  // more points: already open
      {17, 0, 2},  // all removed
      {17, 0, 0},
  };
  for (const Step& s : steps) {
    Points(AGENT, {{s.attribute, s.base}});
    UiMsgs();
    SkillListContextSyncAttribute(AGENT, s.attribute);
    states = States();
    ASSERT_EQ(states.size(), s.told ? 1u : 0u) << s.base;
    if (s.told) {
      EXPECT_EQ(states[0].open, s.told == 1 ? 1u : 0u);
    }
    EXPECT_EQ(SkillListContextIsGroupOpen(AGENT, 1, 0, s.attribute), s.base != 0);
  }
  // A player's own choice stands until the points change again.
  SkillListContextToggleGroup(AGENT, 1, 0, 18);
  SkillListContextSyncAttribute(AGENT, 18);
  EXPECT_FALSE(SkillListContextIsGroupOpen(AGENT, 1, 0, 18));
}

TEST_F(SkListContextTest, HeroesAndTheCharacterKeepTheirOwnStates) {
  Controlled();
  Hero(5, HERO_AGENT);
  Points(HERO_AGENT, {{3, 4}});
  SkillListContextInit();
  EXPECT_TRUE(SkillListContextIsGroupOpen(HERO_AGENT, 1, 0, 3));
  EXPECT_FALSE(SkillListContextIsGroupOpen(AGENT, 1, 0, 3));
  SkillListContextToggleGroup(AGENT, 2, 6, 77);
  EXPECT_FALSE(SkillListContextIsGroupOpen(AGENT, 2, 6, 77));
  EXPECT_TRUE(SkillListContextIsGroupOpen(HERO_AGENT, 2, 6, 77));
  SkillListContextReset();
  EXPECT_FALSE(SkillListContextIsGroupOpen(HERO_AGENT, 1, 0, 3)) << "reset forgets";
  EXPECT_TRUE(SkillListContextIsGroupOpen(AGENT, 2, 6, 77));
}

TEST_F(SkListContextTest, HeroAddedSyncsOnlyTheLocalPlayersHero) {
  Controlled();
  Hero(5, HERO_AGENT);
  Points(HERO_AGENT, {{3, 4}});
  struct Case {
    u32 owner;
    bool open;
  } cases[] = {{PLAYER + 1, false}, {PLAYER, true}};
  for (const Case& c : cases) {
    PartyHero hero{HERO_AGENT, c.owner, 5, {0, 0}, 0};
    UiMsgPartyRecord msg{1, &hero};
    SkillListContextSyncAgent(&msg);
    EXPECT_EQ(SkillListContextIsGroupOpen(HERO_AGENT, 1, 0, 3), c.open) << c.owner;
  }
  SkillListContextSyncAgent(nullptr);
  UiMsgPartyRecord empty{1, nullptr};
  SkillListContextSyncAgent(&empty);
}

TEST_F(SkListContextTest, AttributeOutOfRangeIsLogged) {
  Controlled();
  UiMsgs();
  SkillListContextSyncAttribute(AGENT, CHAR_ATTRIBUTES);
  EXPECT_TRUE(States().empty());
  EXPECT_TRUE(Logged("attribute 51 of agent 12 is none"));
}

TEST_F(SkListContextTest, KeysOutOfRangeAssert) {
  Controlled();
  EXPECT_ASSERT(SkillListContextIsGroupOpen(AGENT, 4, 8, 0), "m_sortMethod < SKILL_LIST_SORT_METHODS");
  EXPECT_ASSERT(SkillListContextToggleGroup(AGENT, 6, 0, 0),
                "m_prefType < GM_CTL_SKILL_LIST_PREF_TYPES");
}

}  // namespace sklistcontext_test
