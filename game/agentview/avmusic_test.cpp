// Battle music state over a started agent view and the sound system's keyed
// values: the weighing of threat against party strength, the battle
// decision and the music selection, the sound side's hook, the animation
// memory and the music pairs.
#include "game/agentview/avmusic.h"

#include <map>
#include <vector>

#include "engine/sound/sndmain.h"
#include "game/agentview/avtest_util.h"
#include "game/const/consttest_util.h"
#include "tools/testing/qvlog.h"
#include "tools/testing/qvtest.h"

using namespace AvTest;

namespace {

struct Facts {
  u32 level;
  u32 flags;
};
std::map<u32, Facts> s_facts;

// A character view of the tests: passes the party or the hostile filter.
class CMusicView : public CTestView {
 public:
  CMusicView(u32 agent, bool party) : CTestView(agent, AV_KIND_CHAR), party(party) {}
  bool TestFilter(u32 filter, float* penalty) override {
    if (penalty)
      *penalty = 0;
    return party ? filter == AV_MUSIC_FILTER_PARTY : filter == AV_MUSIC_FILTER_HOSTILE;
  }
  bool party;
};

class MusicTest : public AgentViewTest {
 protected:
  void SetUp() override {
    AgentViewTest::SetUp();
    s_facts.clear();
    AvMusicSetFactsProc([](IAgentView::CAgentData* view, u32* level, u32* flags) {
      *level = s_facts[view->m_agent].level;
      *flags = s_facts[view->m_agent].flags;
    });
    AvMusicSetMapKind(1);
    AvSetCamera({0, 0, 0}, {1, 0, 0});
    SndSetMusicMood(0, 0);
    for (u32 key : {AV_MUSIC_KEY_BOSS, AV_MUSIC_KEY_STRONG, AV_MUSIC_KEY_BATTLE})
      SndSetValue(key, -1);
  }
  void TearDown() override {
    while (alerts) {
      ManagerAlertRelease();
      --alerts;
    }
    AvMusicSetFactsProc(nullptr);
    SndSetMusicMood(0, 0);
    AgentViewTest::TearDown();
  }
  CMusicView* Char(u32 agent, float x, bool party, u32 level, u32 flags = 0) {
    AgentTest::Add(agent, AGENT_KIND_CHARACTER, 0, {x, 0, 0});
    Place(agent, x, 0);
    auto* view = new CMusicView(agent, party);
    ManagerAddAgent(view);
    view->Update(0.0f);
    s_facts[agent] = {level, flags | (party ? AV_MUSIC_VIEW_PARTY : 0)};
    return view;
  }
  void Alert() {
    ManagerAlertAddRef();
    ++alerts;
  }
  AvMusicState State() {
    AvMusicState s{};
    AvMusicGetState(&s);
    return s;
  }
  u32 alerts = 0;
};

TEST_F(MusicTest, ThreatAgainstPartyStrength) {
  struct Hostile {
    float distance;
    u32 level, flags;
  };
  struct Case {
    const char* what;
    std::vector<u32> party;
    std::vector<Hostile> hostiles;
    float intensity;
    bool boss;
  } cases[] = {
      {"three of 20 at 1000 against one of 20", {20}, {{1000, 20, 0}, {1000, 20, 0}, {1000, 20, 0}},
       3.0f, false},
      {"beyond 1200 a third, whole", {20}, {{1500, 20, 0}, {1500, 20, 0}, {1500, 20, 0}}, 0.9f,
       false},
      {"beyond 2400 nothing", {20}, {{2500, 20, 0}}, 0.0f, false},
      {"a boss counts four times", {10, 10}, {{500, 10, AV_MUSIC_VIEW_BOSS}}, 2.0f, true},
      {"a level sum of 1 is strength 1", {1}, {{500, 3, 0}}, 3.0f, false},
      {"no party: strength 1", {}, {{500, 4, 0}}, 4.0f, false},
  };
  u32 next = 1;
  for (const Case& c : cases) {
    std::vector<CAgentData*> views;
    for (u32 level : c.party)
      views.push_back(Char(next++, -100, true, level));
    for (const Hostile& h : c.hostiles)
      views.push_back(Char(next++, h.distance, false, h.level, h.flags));
    AvMusicUpdate(1.0f);
    EXPECT_FLOAT_EQ(State().intensity, c.intensity) << c.what;
    EXPECT_EQ(State().boss, c.boss) << c.what;
    AvMusicUpdate(0.5f);
    EXPECT_FALSE(State().boss) << "only in a frame that weighs";
    for (CAgentData* v : views)
      ManagerDestroyAgent(v);
    AvMusicUpdate(0.5f);  // back to a whole second
  }
}

TEST_F(MusicTest, BattleStartsAndEndsWithTheMusic) {
  Char(1, -100, true, 20);
  Char(2, 1000, false, 20);
  Char(3, 1000, false, 20);
  Char(4, 1000, false, 20);
  AvMusicUpdate(1.0f);
  EXPECT_FALSE(State().battle) << "no combat event yet: the timer starts at 30";
  Alert();
  AvMusicResetBattleTimer();
  AvMusicUpdate(0.1f);
  EXPECT_TRUE(State().battle);
  EXPECT_EQ(SndGetMusicMood(), 2);
  EXPECT_EQ(SndGetValue(AV_MUSIC_KEY_BOSS), 0);
  EXPECT_EQ(SndGetValue(AV_MUSIC_KEY_STRONG), 0);
  EXPECT_EQ(SndGetValue(AV_MUSIC_KEY_BATTLE), 1);
  // Out of combat stance: calm for 30 s ends it, with the strong flag.
  ManagerAlertRelease();
  --alerts;
  for (int i = 0; i < 29; ++i)
    AvMusicUpdate(1.0f);
  EXPECT_TRUE(State().battle);
  AvMusicUpdate(1.0f);
  EXPECT_FALSE(State().battle);
  EXPECT_EQ(SndGetMusicMood(), 0);
  EXPECT_EQ(SndGetValue(AV_MUSIC_KEY_STRONG), 1) << "intensity 3.0 is at least 1.5";
  EXPECT_EQ(SndGetValue(AV_MUSIC_KEY_BATTLE), 0);
}

TEST_F(MusicTest, OppositionGoneForFiveSecondsEndsBattle) {
  Char(1, -100, true, 20);
  CMusicView* foe = Char(2, 500, false, 20);
  Alert();
  AvMusicResetBattleTimer();
  AvMusicUpdate(1.0f);
  ASSERT_TRUE(State().battle);
  ManagerDestroyAgent(foe);
  AvMusicUpdate(1.0f);
  EXPECT_EQ(State().intensity, 0.0f);
  EXPECT_TRUE(State().battle) << "the timer is still below 5";
  for (int i = 0; i < 3; ++i)
    AvMusicUpdate(1.0f);
  EXPECT_FALSE(State().battle);
  EXPECT_EQ(SndGetValue(AV_MUSIC_KEY_STRONG), 0);
}

TEST_F(MusicTest, MapKindZeroNeverStartsBattle) {
  AvMusicSetMapKind(0);
  Char(1, -100, true, 1);
  Char(2, 500, false, 20);
  Alert();
  AvMusicResetBattleTimer();
  for (int i = 0; i < 3; ++i)
    AvMusicUpdate(1.0f);
  EXPECT_EQ(State().intensity, 0.0f);
  EXPECT_FALSE(State().battle);
  EXPECT_EQ(SndGetMusicMood(), 0);
}

TEST_F(MusicTest, TheSoundSidesHookEndsAWeakBattle) {
  Char(1, -100, true, 20);
  CMusicView* foe = Char(2, 500, false, 20);
  Alert();
  AvMusicResetBattleTimer();
  AvMusicUpdate(1.0f);
  ASSERT_TRUE(State().battle);
  SndCallValueHook(AV_MUSIC_KEY_HOOK);
  EXPECT_TRUE(State().battle) << "intensity 1.0 is above 0.2";
  ManagerDestroyAgent(foe);
  AvMusicUpdate(1.0f);
  SndCallValueHook(AV_MUSIC_KEY_HOOK);
  EXPECT_FALSE(State().battle);
  EXPECT_EQ(SndGetMusicMood(), 0);
}

TEST_F(MusicTest, AnimationMemory) {
  const Coord3f near{100, 0, 0}, far{1900, 0, 0};
  AvMusicNoteAnimation(1, near, 0x363540B9);
  EXPECT_EQ(State().counts[0], 0u) << "only while the mood is 1 or 3";
  SndSetMusicMood(1, 0);
  for (u32 agent = 1; agent <= 5; ++agent)
    AvMusicNoteAnimation(agent, near, 0x363540B9);
  u32 agents[8];
  ASSERT_EQ(AvMusicCategoryAgents(0, agents, 8), 4u);
  EXPECT_EQ(agents[0], 2u) << "the fifth drops the oldest";
  AvMusicNoteAnimation(3, near, 0x43394F1D);  // category 2
  EXPECT_EQ(State().counts[0], 3u) << "an agent is remembered once";
  EXPECT_EQ(State().counts[2], 1u);
  AvMusicNoteAnimation(9, far, 0x363540B9);
  AvMusicNoteAnimation(9, near, 0x12345678);
  EXPECT_EQ(State().counts[0], 3u) << "too far, or a key of no category";
  AvMusicForgetAgent(4);
  EXPECT_EQ(State().counts[0], 2u);
  AvMusicUpdate(11.9f);
  EXPECT_EQ(State().counts[0], 2u);
  AvMusicUpdate(0.2f);
  EXPECT_EQ(State().counts[0], 0u) << "forgotten after 12 s";
  AvMusicNoteAnimation(7, near, 0x9D210D0E);
  SndSetMusicMood(0, 0);
  AvMusicUpdate(0.1f);
  EXPECT_EQ(State().counts[6], 0u) << "another mood drops everything";
}

TEST_F(MusicTest, MusicPairsSetTheMood) {
  ConstTablesReset();
  ConstTestLoad("visual", "row\tmusic0\tmusic1\n3\t5\t7\n22\t9\t1\n");
  AvMusicPlay(3);
  EXPECT_EQ(SndGetValue(SND_KEY_MUSIC_MOOD), 5);
  EXPECT_EQ(SndGetValue(SND_KEY_MUSIC_VALUE), 7);
  AvMusicPlay(22);
  EXPECT_EQ(SndGetMusicMood(), 9);
  QvLogCapture log;
  AvMusicPlay(23);
  EXPECT_EQ(SndGetMusicMood(), 9) << "past the table: nothing";
  EXPECT_EQ(log.Take(), std::vector<std::string>{"Unknown music id 23"});
  ConstTablesReset();
}

TEST(MusicCategories, KeysAndTheirCategories) {
  const std::pair<u32, s32> cases[] = {{0x363540B9, 0}, {0x303BDCAA, 1}, {0x31939CBB, 2},
                                       {0x43394F1D, 2}, {0x36B83630, 3}, {0x31D95054, 4},
                                       {0xBD7C136B, 5}, {0x9D210D0E, 6}, {0, -1}};
  for (auto [key, category] : cases)
    EXPECT_EQ(AvMusicCategoryOf(key), category) << std::hex << key;
}

}  // namespace
