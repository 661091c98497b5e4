// The effect monitor over the real character client (effects and morale
// sent as channel-0 rows): one icon per skill at its strongest level, the
// timer, the morale icon, the modes, the checks of server values and the
// fill directions of the four screen quarters.
#include "game/ui/game/controls/gmeffect.h"
#include "game/ui/game/gmhelpguide.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/frame/framepriv.h"
#include "engine/frame/frametext.h"
#include "game/char/chartest_util.h"
#include "game/param/param.h"
#include "game/pref/pref.h"
#include "game/pref/prefint.h"
#include "game/ui/game/controls/gmctllogtest_util.h"
#include "game/ui/game/controls/gmctlskimage.h"
#include "game/ui/game/controls/gmeffectfloater.h"
#include "tools/testing/qvtest.h"

namespace {

using namespace CharTest;

constexpr u32 AGENT = 12;

class GmEffectTest : public CharClientTest {
 protected:
  void SetUp() override {
    // The icons read flag preference 51 (skill tooltips hidden): the store
    // runs without a local section, as the client start-up makes it.
    IPref::ResetForTests();
    ParamSetFlag(PARAM_FLAG_PREFRESETLOCAL, 1);
    PrefInitialize();
    CharClientTest::SetUp();
    m_log.Open();
  }
  void TearDown() override {
    m_log.Close();
    CharClientTest::TearDown();
    IPref::ResetForTests();
    ParamReset();
  }
  bool Logged(const std::string& part) { return m_log.Logged(part); }
  // A monitor watching AGENT, at a place of the 1024 x 768 screen.
  u32 Monitor(u32 styles, float x = 100, float y = 100, float w = 156, float h = 52) {
    const u32 f = FrameCreate(m_frame, styles, 5, &GmEffectProc, nullptr, nullptr);
    const float pos[2] = {x, y};
    const float size[2] = {w, h};
    FrameSetRect(f, pos, size);
    FrameLayoutPass();
    const u32 agent = AGENT;
    FrameSendMessage(f, GM_EFFECT_MSG_WATCH, const_cast<u32*>(&agent), nullptr);
    FrameLayoutPass();
    return f;
  }
  int Effect(u32 skill, u32 level, u32 buff, float duration = 0, u32 start = 0, u32 source = 0) {
    return Send(CharMsgEffectAdd{CHARMSG_EFFECT_ADD, AGENT, skill, level, buff, source, duration,
                                 start});
  }
  static GmEffectSkillState State(u32 monitor, u32 skill) {
    GmEffectSkillState state = {};
    const u32 icon = FrameGetChild(monitor, skill + CTL_EFFECT_SKILL_FIRST);
    EXPECT_TRUE(GmEffectGetSkillState(icon, &state)) << "no icon of skill " << skill;
    return state;
  }
  static std::vector<u32> Codes(u32 monitor) {
    std::vector<u32> codes;
    for (u32 c = FrameGetRelative(monitor, FRAME_RELATION_FIRST_CHILD, 0); c;
         c = FrameGetRelative(monitor, FRAME_RELATION_NEXT_SIBLING, c))
      codes.push_back(FrameGetChildId(c));
    return codes;
  }
  gmctltest::CTestLog m_log;
};

TEST(GmEffect, ShownLevels) {
  struct Case {
    u32 level, shown;
  };
  for (const Case& c : std::vector<Case>{{0, 0}, {5, 5}, {99, 99}, {100, 0}, {105, 5}, {199, 99}})
    EXPECT_EQ(GmEffectShownLevel(c.level), c.shown) << c.level;
}

TEST(GmEffect, MoraleTexts) {
  struct Case {
    u32 morale;
    std::u16string text;
  };
  for (const Case& c : std::vector<Case>{{110, u"+10%"}, {85, u"-15%"}, {40, u"-60%"}}) {
    char16_t text[16];
    GmEffectMoraleText(c.morale, text);
    EXPECT_EQ(std::u16string(text), c.text) << c.morale;
  }
}

TEST(GmEffect, SortGroupsOfTheSpecialIcons) {
  struct Case {
    u32 code, group;
  };
  for (const Case& c : std::vector<Case>{{CTL_EFFECT_GAUGE, 0},
                                         {CTL_EFFECT_MORALE, 1},
                                         {CTL_EFFECT_TIMER, 2},
                                         {CTL_EFFECT_UPKEEP_FIRST, 3},
                                         {CTL_EFFECT_UPKEEP_TERM - 1, 3}})
    EXPECT_EQ(GmEffectSortGroup(c.code), c.group) << c.code;
}

TEST_F(GmEffectTest, OneIconPerSkillAtItsStrongestLevel) {
  const u32 m = Monitor(GM_EFFECT_STYLE_FIXED);
  ASSERT_EQ(Effect(7, 3, 100), 1);
  ASSERT_EQ(Effect(7, 105, 101), 1);  // levels above 99 show without their 100
  ASSERT_EQ(Effect(7, 2, 102), 1);
  EXPECT_EQ(Codes(m), std::vector<u32>{7 + CTL_EFFECT_SKILL_FIRST}) << "one icon, no timer";
  struct Step {
    u32 removedBuff;
    u32 level, instances;
  };
  EXPECT_EQ(State(m, 7).level, 5u);
  EXPECT_EQ(State(m, 7).instances, 3u);
  for (const Step& s : std::vector<Step>{{101, 3, 2}, {100, 2, 1}}) {
    SCOPED_TRACE(s.removedBuff);
    ASSERT_EQ(Send(GameMsgTwoWords{CHARMSG_EFFECT_REMOVE, AGENT, s.removedBuff}), 1);
    EXPECT_EQ(State(m, 7).level, s.level);
    EXPECT_EQ(State(m, 7).instances, s.instances);
  }
  ASSERT_EQ(Send(GameMsgTwoWords{CHARMSG_EFFECT_REMOVE, AGENT, 102}), 1);
  EXPECT_EQ(FrameGetChild(m, 7 + CTL_EFFECT_SKILL_FIRST), 0u) << "the last one takes the icon";
  // An extension changes the level the icon shows.
  ASSERT_EQ(Effect(8, 1, 200), 1);
  ASSERT_EQ(Send(CharMsgEffectExtend{CHARMSG_EFFECT_EXTEND, 200, 104, 0.0f}), 1);
  EXPECT_EQ(State(m, 8).level, 4u);
  // The icon shows the skill tooltip at its level; flag preference 51
  // takes it away at the next change of level.
  const u32 icon = FrameGetChild(m, 8 + CTL_EFFECT_SKILL_FIRST);
  EXPECT_TRUE(FrameHasTooltip(icon));
  PrefSetFlag(51, 1);
  ASSERT_EQ(Send(CharMsgEffectExtend{CHARMSG_EFFECT_EXTEND, 200, 106, 0.0f}), 1);
  EXPECT_FALSE(FrameHasTooltip(icon));
}

// Every effect the monitor hears goes to the help guide's skills seen,
// also one whose icon exists already.
TEST_F(GmEffectTest, EffectsAreNotedAmongTheSkillsSeen) {
  HelpGuideCreate();
  Monitor(GM_EFFECT_STYLE_FIXED);
  ASSERT_EQ(Effect(7, 3, 100), 1);
  ASSERT_EQ(Effect(9, 3, 101), 1);
  EXPECT_EQ(HelpGuideGetRecentSkills(), (std::vector<u32>{9, 7}));
  ASSERT_EQ(Effect(7, 4, 102), 1);
  EXPECT_EQ(HelpGuideGetRecentSkills(), (std::vector<u32>{7, 9}));
  HelpGuideDestroy();
}

TEST_F(GmEffectTest, TimerOnlyWhileTheEffectLasts) {
  AgentUpdate(20000);
  const u32 m = Monitor(GM_EFFECT_STYLE_FIXED);
  struct Case {
    u32 skill;
    float duration;
    u32 start;
    float shown;  // 0: no timer
  };
  const std::vector<Case> cases = {
      {5, 10, 5000, 0},    // ended 5 s ago
      {6, 10, 10000, 0},   // ends now
      {7, 10, 15000, 5},   // 5 s left
      {8, 10, 30000, 10},  // starts ahead of the clock: the whole duration
      {9, 0, 0, 0},        // untimed
  };
  u32 buff = 300;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.skill);
    ASSERT_EQ(Effect(c.skill, 1, ++buff, c.duration, c.start), 1);
    EXPECT_FLOAT_EQ(State(m, c.skill).duration, c.shown);
    // The icon's skill image shows the time left as its timer bar.
    const u32 image = FrameGetChild(FrameGetChild(m, c.skill + CTL_EFFECT_SKILL_FIRST), 0);
    ASSERT_TRUE(FrameHasClass(image, &GmCtlSkImageProc));
    EXPECT_EQ(FrameGetChild(image, GM_CTL_SKILL_IMAGE_CHILD_TIMER_BAR) != 0, c.shown > 0);
  }
  // The timer runs out on the frame ticks.
  FrameTickMsg tick = {2.5f, 2.5f};
  for (int i = 0; i < 3; ++i)
    for (u32 skill : {7, 8})
      IFrame::Send(IFrame::FromId(FrameGetChild(m, skill + CTL_EFFECT_SKILL_FIRST)),
                   FRAME_MSG_TICK, &tick, nullptr);
  EXPECT_FLOAT_EQ(State(m, 7).duration, 0) << "ended after 5 s";
  EXPECT_FLOAT_EQ(State(m, 8).elapsed, 7.5f);
}

TEST_F(GmEffectTest, MoraleIconOnlyAwayFromAHundred) {
  const u32 m = Monitor(GM_EFFECT_STYLE_FIXED);
  EXPECT_EQ(FrameGetChild(m, CTL_EFFECT_MORALE), 0u) << "no morale yet reads as 100";
  struct Step {
    u32 morale;
    bool shown;
  };
  for (const Step& s : std::vector<Step>{{110, true}, {90, true}, {100, false}, {101, true},
                                         {100, false}}) {
    SCOPED_TRACE(s.morale);
    ASSERT_EQ(Send(GameMsgThreeWords{CHARMSG_MORALE, AGENT, s.morale, 0}), 1);
    EXPECT_EQ(FrameGetChild(m, CTL_EFFECT_MORALE) != 0, s.shown);
  }
}

TEST_F(GmEffectTest, TheFixedMonitorWritesItsFiguresPlain) {
  struct Case {
    u32 styles;
    u32 textStyle;
  };
  for (const Case& c : std::vector<Case>{{GM_EFFECT_STYLE_FIXED, 0}, {0, 8}}) {
    SCOPED_TRACE(c.styles);
    const u32 m = Monitor(c.styles);
    ASSERT_EQ(Send(GameMsgThreeWords{CHARMSG_MORALE, AGENT, 110, 0}), 1);
    const u32 morale = FrameGetChild(m, CTL_EFFECT_MORALE);
    ASSERT_NE(morale, 0u);
    const u32 text = FrameGetChild(morale, 2);
    ASSERT_NE(text, 0u);
    EXPECT_EQ(FrameGetTextStyle(text), c.textStyle);
    FrameDestroy(m);
    ASSERT_EQ(Send(GameMsgThreeWords{CHARMSG_MORALE, AGENT, 100, 0}), 1);
  }
}

TEST_F(GmEffectTest, EachModeHearsOnlyItsOwnMessages) {
  const u32 effects = Monitor(GM_EFFECT_STYLE_FIXED);
  const u32 upkeep = Monitor(GM_EFFECT_STYLE_FIXED | GM_EFFECT_STYLE_UPKEEP, 400);
  ASSERT_EQ(Effect(7, 1, 100, 10, 0), 1);
  ASSERT_EQ(Send(GameMsgThreeWords{CHARMSG_MORALE, AGENT, 120, 0}), 1);
  ASSERT_EQ(Send(CharMsgUpkeep{CHARMSG_UPKEEP, 1, AGENT, 9, 0, 500, 13}), 1);
  EXPECT_EQ(Codes(effects), (std::vector<u32>{CTL_EFFECT_MORALE, CTL_EFFECT_TIMER,
                                               7 + CTL_EFFECT_SKILL_FIRST}));
  EXPECT_EQ(Codes(upkeep), std::vector<u32>{500 + CTL_EFFECT_UPKEEP_FIRST});
  // Its tooltip is the upkeep information of {buff, skill, target}.
  {
    const u32 icon = FrameGetChild(upkeep, 500 + CTL_EFFECT_UPKEEP_FIRST);
    ASSERT_TRUE(FrameHasTooltip(icon));
    const IFrame::Tooltip* tip = IFrame::FromId(icon)->tooltip;
    EXPECT_EQ(tip->frameProc, &GmUpkeepInfoProc);
    ASSERT_EQ(tip->createBytes, sizeof(GmUpkeepInfoCreate));
    const auto* record = static_cast<const GmUpkeepInfoCreate*>(tip->createParam);
    EXPECT_EQ(record->buff, 500u);
    EXPECT_EQ(record->skill, 9u);
    EXPECT_EQ(record->caster, 13u);
  }
  // The upkeep ends: its icon goes.
  ASSERT_EQ(Send(CharMsgUpkeep{CHARMSG_UPKEEP, 0, AGENT, 9, 0, 500, 13}), 1);
  EXPECT_TRUE(Codes(upkeep).empty());
  // Watching another agent rebuilds from the client's state.
  const u32 none = 0;
  FrameSendMessage(effects, GM_EFFECT_MSG_WATCH, const_cast<u32*>(&none), nullptr);
  EXPECT_TRUE(Codes(effects).empty());
  const u32 agent = AGENT;
  FrameSendMessage(effects, GM_EFFECT_MSG_WATCH, const_cast<u32*>(&agent), nullptr);
  EXPECT_EQ(Codes(effects).size(), 3u);
}

TEST_F(GmEffectTest, ServerValuesOutOfRangeAreDropped) {
  const u32 m = Monitor(GM_EFFECT_STYLE_FIXED);
  struct Case {
    u32 skill, level;
    const char* logged;
  };
  u32 buff = 700;
  for (const Case& c : std::vector<Case>{{0x1000000, 1, "out of range"},
                                         {SKILLS, 1, "unknown skill"},
                                         {7, GM_EFFECT_LEVEL_MAX + 1, "level"}}) {
    SCOPED_TRACE(c.skill);
    ASSERT_EQ(Effect(c.skill, c.level, ++buff), 1);
    EXPECT_TRUE(Logged(c.logged));
  }
  EXPECT_TRUE(Codes(m).empty());
}

TEST_F(GmEffectTest, IconsFillAwayFromTheNearestScreenEdges) {
  struct Case {
    const char* quarter;
    float x, y;
    std::vector<float> xs;  // of the three icons in order
    float iconY;
  };
  // A strip of three cells and a spare one; y grows upward.
  const std::vector<Case> cases = {
      {"top right", 700, 600, {156, 104, 52}, 0},
      {"bottom left", 100, 100, {0, 52, 104}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.quarter);
    const u32 m = Monitor(GM_EFFECT_STYLE_FIXED, c.x, c.y, 208, 52);
    u32 buff = 800;
    for (u32 skill : {7, 8, 9})
      ASSERT_EQ(Effect(skill, 1, ++buff), 1);
    FrameLayoutPass();
    std::vector<float> xs;
    for (u32 skill : {7, 8, 9}) {
      float rect[4];
      FrameGetRect(rect, FrameGetChild(m, skill + CTL_EFFECT_SKILL_FIRST));
      float monitor[4];
      FrameGetRect(monitor, m);
      xs.push_back(rect[0] - monitor[0]);
      EXPECT_EQ(rect[1] - monitor[1], c.iconY);
    }
    EXPECT_EQ(xs, c.xs);
    FrameDestroy(m);
    for (u32 b = 801; b <= buff; ++b)
      ASSERT_EQ(Send(GameMsgTwoWords{CHARMSG_EFFECT_REMOVE, AGENT, b}), 1);
  }
}

TEST_F(GmEffectTest, ColumnsGrowFromTheTopOrTheBottom) {
  struct Case {
    const char* quarter;
    float y;
    std::vector<float> ys;
  };
  const std::vector<Case> cases = {
      {"top left", 500, {104, 52, 0}},
      {"bottom left", 50, {0, 52, 104}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.quarter);
    const u32 m = Monitor(GM_EFFECT_STYLE_FIXED, 20, c.y, 52, 156);
    u32 buff = 900;
    for (u32 skill : {7, 8, 9})
      ASSERT_EQ(Effect(skill, 1, ++buff), 1);
    FrameLayoutPass();
    std::vector<float> ys;
    float monitor[4];
    FrameGetRect(monitor, m);
    for (u32 skill : {7, 8, 9}) {
      float rect[4];
      FrameGetRect(rect, FrameGetChild(m, skill + CTL_EFFECT_SKILL_FIRST));
      ys.push_back(rect[1] - monitor[1]);
    }
    EXPECT_EQ(ys, c.ys);
    FrameDestroy(m);
    for (u32 b = 901; b <= buff; ++b)
      ASSERT_EQ(Send(GameMsgTwoWords{CHARMSG_EFFECT_REMOVE, AGENT, b}), 1);
  }
}

}  // namespace
