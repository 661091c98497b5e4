// The agent status control and the target frame: the bar figures, colours,
// skins and sizes as tables, then the control and the frame over real
// character views, the real selection and the mission client's map kind.
#include "game/ui/game/gmagentstatus.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "base/rtl/array.h"
#include "engine/controls/ctlprogress.h"
#include "engine/controls/ctltextml.h"
#include "engine/event/event.h"
#include "engine/event/event_internal.h"
#include "engine/frame/framepriv.h"
#include "engine/text/text.h"
#include "game/agentview/avapi.h"
#include "game/agentview/avchardata.h"
#include "game/agentview/avchartest_util.h"
#include "game/agentview/avselect.h"
#include "game/mission/missionint.h"
#include "game/ui/game/controls/gmdoll.h"
#include "game/ui/game/context/gmcontext.h"
#include "game/ui/game/gmagentcommander.h"
#include "game/ui/game/gmagentdoll.h"
#include "game/ui/game/gmagentname.h"
#include "net/gamemsg/charmsg.h"
#include "net/gamemsg/gamemsg.h"
#include "tools/testing/qvlog.h"

namespace gmagentstatus_test {

constexpr float NaN = std::numeric_limits<float>::quiet_NaN();

TEST(GmAgentStatusFigures, BarsOfStats) {
  struct Case {
    const char* what;
    GmAgentStatusStat stat;
    bool own;
    float pipDivisor, minimum, scale;
    GmAgentStatusBar bar;
  } cases[] = {
      {"half of 480 on an own health bar", {0.5f, 480, 0, 1, 0}, true, 2, 1, 0, {1024, 2048, true, 240, 0}},
      {"a dead character reads 0", {0, 480, 0, 1, 0x10}, true, 2, 1, 0, {0, 2048, true, 0, 0}},
      {"almost no health still reads 1", {0.0001f, 480, 0, 1, 0}, true, 2, 1, 0, {0, 2048, true, 1, 0}},
      {"the cap holds the value", {0.9f, 100, 0, 0.75f, 0}, true, 0.33f, 0, 0, {1536, 1536, true, 75, 0}},
      {"status 0x20 draws at 0.8", {0.5f, 480, 0, 1, 0x20}, false, 2, 1, 0.8f, {819, 1638, false, 0, 0}},
      {"regeneration as pips", {1, 480, 0.01f, 1, 0}, true, 2, 1, 0, {2048, 2048, true, 480, 2}},
      {"degeneration as negative pips", {1, 480, -0.01f, 1, 0}, true, 2, 1, 0, {2048, 2048, true, 480, -2}},
      {"energy pips by a third", {1, 30, 0.033f, 1, 0}, true, 0.33f, 0, 0, {2048, 2048, true, 30, 3}},
      {"other bars carry no number", {0.25f, 480, 0.5f, 1, 0}, false, 2, 1, 0, {512, 2048, false, 0, 0}},
      {"a fraction that is no number is empty", {NaN, 480, NaN, 1, 0}, true, 2, 1, 0, {0, 2048, true, 1, 0}},
  };
  for (const Case& c : cases) {
    const GmAgentStatusBar b = GmAgentStatusBarFor(c.stat, c.own, c.pipDivisor, c.minimum, c.scale);
    EXPECT_EQ(b.value, c.bar.value) << c.what;
    EXPECT_EQ(b.limit, c.bar.limit) << c.what;
    EXPECT_EQ(b.hasNumber, c.bar.hasNumber) << c.what;
    EXPECT_EQ(b.number, c.bar.number) << c.what;
    EXPECT_EQ(b.pips, c.bar.pips) << c.what;
  }
}

TEST(GmAgentStatusFigures, NameColoursSkinsSizesAndCalls) {
  struct Colour {
    u32 flags;
    bool highlight;
    u32 colour;
  } colours[] = {
      {AGENT_STATUS_FLAG_ABSENT | AGENT_STATUS_FLAG_DEAD, true, 0xFF808080},
      {AGENT_STATUS_FLAG_DEAD | AGENT_STATUS_FLAG_SELECTED, true, 0xFFA0A0A0},
      {AGENT_STATUS_FLAG_NO_VIEW | AGENT_STATUS_FLAG_SELECTED, true, 0xFFC0C0C0},
      {AGENT_STATUS_FLAG_SELECTED, true, 0xFFFFEB46},
      {AGENT_STATUS_FLAG_SELECTED, false, 0xFFFFFFFF},
      {AGENT_STATUS_FLAG_MOUSE_OVER, true, 0xFFFFFFFF},
  };
  for (const Colour& c : colours)
    EXPECT_EQ(GmAgentStatusNameColor(c.flags, c.highlight), c.colour) << std::hex << c.flags;
  const u32 skins[][2] = {{0x40 | 0x1, 7}, {0x1 | 0x400, 0}, {0x400, 1}, {0, 5}, {0x20, 5}};
  for (const auto& s : skins)
    EXPECT_EQ(GmAgentStatusHealthSkin(s[0]), s[1]) << std::hex << s[0];
  struct Size {
    u32 styles;
    float w, h, outW, outH;
  } sizes[] = {
      {0, 300, 100, 300, 22},
      {AGENT_STATUS_STYLE_SHOW_HEALTH | AGENT_STATUS_STYLE_SHOW_ENERGY, 300, 100, 300, 34},
      {AGENT_STATUS_STYLE_BAR, 300, 100, 300, 24},
      {AGENT_STATUS_STYLE_BAR, 30, 10, 30, 4},
      {AGENT_STATUS_STYLE_BAR, 30, 300, 24, 300},
      {AGENT_STATUS_STYLE_BAR, 10, 300, 10, 300},
  };
  for (const Size& s : sizes) {
    float out[2] = {};
    GmAgentStatusMeasure(s.styles, s.w, s.h, out);
    EXPECT_FLOAT_EQ(out[0], s.outW) << std::hex << s.styles << " " << s.w;
    EXPECT_FLOAT_EQ(out[1], s.outH) << std::hex << s.styles << " " << s.w;
  }
  u32 kinds[2];
  ASSERT_EQ(GmAgentStatusCallKinds(true, true, true, kinds), 1u);
  EXPECT_EQ(kinds[0], 0u) << "a dead character is called with kind 0";
  ASSERT_EQ(GmAgentStatusCallKinds(false, true, true, kinds), 2u);
  EXPECT_EQ(kinds[0], 5u);
  EXPECT_EQ(kinds[1], 1u);
  ASSERT_EQ(GmAgentStatusCallKinds(false, false, true, kinds), 1u);
  EXPECT_EQ(kinds[0], 1u);
}

// Over real character views: the player's own character and a hostile.
class GmAgentStatusTest : public CharFight::CharFightTest {
 protected:
  static constexpr u32 OWN = 1, HOSTILE = 3;
  void SetUp() override {
    CharFightTest::SetUp();
    Start({});
    Create(OWN, 1);
    Create(HOSTILE, 3);
    GameMsgWord controlled{CHARMSG_CONTROLLED, OWN};
    ICharMsgDispatch(&controlled, nullptr);
    IMissionGetState()->mapKind = 1;
  }
  void TearDown() override {
    IMissionGetState()->mapKind = MISSION_MAPS;
    CharFightTest::TearDown();
  }
  u32 Make(FrameProc proc, u32 styles, u32 agent) {
    const u32 f = FrameCreate(0, styles, 50 + m_made++, proc,
                              reinterpret_cast<void*>(unsigned_ptr(agent)), nullptr);
    const float pos[2] = {100, 100}, size[2] = {200, 40};
    FrameSetRect(f, pos, size);
    FrameLayoutPass();
    return f;
  }
  static u32 Flags(u32 control) {
    u32 flags = 0;
    FrameSendMessage(control, AGENT_STATUS_MSG_GET_FLAGS, nullptr, &flags);
    return flags;
  }
  static u32 Current(u32 bar) {
    u32 value = 0xDEAD;
    FrameSendMessage(bar, CTL_PROGRESS_MSG_GET_CURRENT, nullptr, &value);
    return value;
  }
  u32 m_made = 0;
};

TEST_F(GmAgentStatusTest, ChildrenFollowTheStyles) {
  struct Case {
    const char* what;
    u32 styles;
    bool icon, name, health, energy, dot;
  } cases[] = {
      {"the target frame's", AGENT_SELECTION_STATUS_STYLES, true, true, true, false, true},
      {"the own health bar", 0xA0100, false, false, true, false, false},
      {"both bars without a dot", 0x31000, false, true, true, true, false},
  };
  for (const Case& c : cases) {
    const u32 f = Make(&GmAgentStatusProc, c.styles, HOSTILE);
    EXPECT_EQ(FrameGetChild(f, AGENT_STATUS_CHILD_ACTION) != 0, c.icon) << c.what;
    EXPECT_EQ(FrameGetChild(f, AGENT_STATUS_CHILD_NAME) != 0, c.name) << c.what;
    EXPECT_EQ(FrameGetChild(f, AGENT_STATUS_CHILD_HEALTH) != 0, c.health) << c.what;
    EXPECT_EQ(FrameGetChild(f, AGENT_STATUS_CHILD_ENERGY) != 0, c.energy) << c.what;
    EXPECT_EQ(FrameGetChild(f, AGENT_STATUS_CHILD_DOT) != 0, c.dot) << c.what;
    FrameDestroy(f);
  }
}

// The core actions' button stands at the control's left edge; the bars
// begin 3 units past it.
TEST_F(GmAgentStatusTest, TheActionIconStandsAtTheLeftEdge) {
  const u32 f = Make(&GmAgentStatusProc, AGENT_SELECTION_STATUS_STYLES, HOSTILE);
  float control[4], icon[4], health[4];
  FrameGetRect(control, f);
  FrameGetRect(icon, FrameGetChild(f, AGENT_STATUS_CHILD_ACTION));
  FrameGetRect(health, FrameGetChild(f, AGENT_STATUS_CHILD_HEALTH));
  ASSERT_GT(icon[2], icon[0]) << "the button has a width";
  EXPECT_FLOAT_EQ(icon[0], control[0]);
  EXPECT_FLOAT_EQ(health[0], icon[2] + 3);
  EXPECT_FLOAT_EQ(health[2], control[2]);
}

TEST_F(GmAgentStatusTest, ADeadCharacterReadsZeroGreysAndIsCalledWithKindZero) {
  AvCharSetStatMax(OWN, AV_CHAR_STAT_HEALTH, 480);
  AvCharSetStatCurrent(OWN, AV_CHAR_STAT_HEALTH, 0.5f);
  const u32 own = Make(&GmAgentStatusProc, 0xA0100, OWN);
  const u32 named = Make(&GmAgentStatusProc, 0x20100, OWN);
  FrameTick(16);
  EXPECT_EQ(Current(FrameGetChild(own, AGENT_STATUS_CHILD_HEALTH)), 1024u);
  AvCharSetStatus(OWN, CHAR_STATUS_DEAD);
  AvUpdate(0.016f);  // the view shows the death and announces it
  FrameTick(16);
  EXPECT_EQ(Current(FrameGetChild(own, AGENT_STATUS_CHILD_HEALTH)), 0u);
  EXPECT_EQ(GmAgentStatusNameColor(Flags(named), false), 0xFFA0A0A0u);
  // A click on the own bar with the call key held calls the dead character
  // once (kind 0; the table above), without it only selects.
  constexpr u32 CALL_OS_KEY = 20, CALL_KEY = 148;
  u32 table[117];
  FrameGetKeyRemap(117, table);
  table[CALL_OS_KEY] = CALL_KEY;
  FrameSetKeyRemap(117, table);
  for (bool held : {true, false}) {
    const u32 key[3] = {CALL_OS_KEY, 0, 0};
    EventTrackInput(held ? EVENT_KEY_DOWN : EVENT_KEY_UP, key);
    QvLogCapture log;
    FrameMouseMsg press{0, 0, 5, 5, 1, 1, 0};
    IFrame::Send(IFrame::FromId(own), FRAME_MSG_MOUSE_DOWN, &press, nullptr);
    u32 calls = 0;
    for (const std::string& line : log.Take())
      calls += line.find("Character message 33 not sent") != std::string::npos;
    EXPECT_EQ(calls, held ? 1u : 0u) << held;
  }
}

// The agent view announces a character view made or taken away: a status
// control tracking the view greys the name while there is none, the name
// line shows the professions once the view is there, and a doll takes the
// view's model.
TEST_F(GmAgentStatusTest, ControlsFollowTheirAgentsViewComingAndGoing) {
  AvCharDestroy(HOSTILE);
  const u32 status = Make(&GmAgentStatusProc, 0x60100, HOSTILE);  // tracks the view
  const u32 doll = FrameCreate(0, 0, 49, &GmAgentDollProc, nullptr, nullptr);
  FrameSendMessage(doll, AGENT_DOLL_MSG_SET_AGENT, FrameMsgValue(HOSTILE), nullptr);
  const u32 line =
      FrameGetChild(FrameGetChild(status, AGENT_STATUS_CHILD_NAME), AGENT_NAME_CHILD_PROFESSION);
  ASSERT_NE(line, 0u);
  auto shown = [line] {
    TArray<char16_t> words;
    FrameSendMessage(line, CTL_TEXTML_MSG_GET_CODED, nullptr, &words);
    return words.Count() ? std::u16string(words.Ptr()) : std::u16string();
  };
  auto dollHasModel = [doll] {
    GmDollState state{};
    EXPECT_TRUE(GmDollGetState(FrameGetChild(doll, AGENT_DOLL_CHILD_DOLL), &state));
    return state.hasModel;
  };
  EXPECT_TRUE(Flags(status) & AGENT_STATUS_FLAG_NO_VIEW);
  EXPECT_EQ(shown(), TextEncode(1));
  EXPECT_FALSE(dollHasModel());

  AvCharCreateEx(HOSTILE, MONSTER, 0);
  EXPECT_FALSE(Flags(status) & AGENT_STATUS_FLAG_NO_VIEW) << "the view came";
  EXPECT_EQ(shown(), GmAgentGetProfessionText(HOSTILE, true)) << "the professions came with it";
  EXPECT_NE(shown(), TextEncode(1));
  EXPECT_TRUE(dollHasModel());

  AvCharDestroy(HOSTILE);
  EXPECT_TRUE(Flags(status) & AGENT_STATUS_FLAG_NO_VIEW) << "the view went";
  EXPECT_EQ(GmAgentStatusNameColor(Flags(status), false), 0xFFC0C0C0u);
}

TEST_F(GmAgentStatusTest, DeselectingInAnOutpostKeepsTheHighlight) {
  struct Case {
    const char* what;
    u32 mapKind;
    bool keeps;
  } cases[] = {{"outpost", 0, true}, {"game map", 1, false}};
  for (const Case& c : cases) {
    IMissionGetState()->mapKind = c.mapKind;
    const u32 f = Make(&GmAgentStatusProc, 0x28100, HOSTILE);
    AvSelectSetManual(HOSTILE);
    EXPECT_TRUE(Flags(f) & AGENT_STATUS_FLAG_SELECTED) << c.what;
    EXPECT_EQ(GmAgentStatusNameColor(Flags(f), true), 0xFFFFEB46u) << c.what;
    AvSelectSetManual(0);
    EXPECT_EQ((Flags(f) & AGENT_STATUS_FLAG_SELECTED) != 0, c.keeps) << c.what;
    FrameDestroy(f);
  }
}

TEST_F(GmAgentStatusTest, TheTargetFrameShowsOnlyAManualSelection) {
  const u32 target = Make(&GmAgentSelectionProc, 0, 0);
  const u32 status = FrameGetChild(target, AGENT_SELECTION_CHILD_STATUS);
  const u32 tip = FrameGetChild(target, AGENT_SELECTION_CHILD_BACKGROUND);
  const u32 clear = FrameGetChild(target, AGENT_SELECTION_CHILD_CLEAR);
  ASSERT_NE(status, 0u);
  ASSERT_NE(tip, 0u);
  ASSERT_NE(clear, 0u);
  EXPECT_FALSE(FrameIsShown(status));
  IAvSelectSetTargets(0, HOSTILE);
  EXPECT_EQ(AvSelectGetTarget(), HOSTILE);
  for (u32 child : {status, tip, clear})
    EXPECT_FALSE(FrameIsShown(child)) << "an automatic target alone shows nothing";
  AvSelectSetManual(HOSTILE);
  for (u32 child : {status, tip, clear})
    EXPECT_TRUE(FrameIsShown(child));
  EXPECT_NE(GmAgentSelectionTint(HOSTILE), 0u) << "a hostile on a game map tints the frame";
  EXPECT_EQ(GmAgentSelectionTint(HOSTILE) >> 24, 0x80u);
  IMissionGetState()->mapKind = 0;
  EXPECT_EQ(GmAgentSelectionTint(HOSTILE), 0u) << "no tint in an outpost";
  // The clear button drops the manual selection.
  FrameNotify(clear, 6, 0, 0);
  EXPECT_EQ(AvSelectGetManual(), 0u);
  EXPECT_FALSE(FrameIsShown(status));
}

// A hero commander's target button names the locked target once the
// target's character view is there.
TEST_F(GmAgentStatusTest, ACommandersTargetTipNamesTheTargetOnceItsViewComes) {
  constexpr u32 HERO = 5;
  Create(HERO, 1);
  CharMsgHeroActive hero{};
  hero.id = CHARMSG_HERO_ACTIVE;
  hero.hero = 1;
  hero.agent = HERO;
  hero.inventory = HERO;
  hero.target = HOSTILE;
  ICharMsgDispatch(&hero, nullptr);
  AvCharDestroy(HOSTILE);
  GmContextCreate();
  const u32 window = Make(&GmAgentCommanderProc, 0x20, 0);
  FrameSendMessage(window, AGENT_COMMANDER_MSG_SET_AGENT, FrameMsgValue(HERO), nullptr);
  const u32 target = FrameGetChild(window, AGENT_COMMANDER_CHILD_TARGET);
  ASSERT_NE(target, 0u);
  auto tip = [target] {
    const IFrame::Tooltip* t = IFrame::FromId(target)->tooltip;
    return t && t->createParam ? std::u16string(static_cast<const char16_t*>(t->createParam))
                               : std::u16string();
  };
  const std::u16string unknown = tip();
  ASSERT_FALSE(unknown.empty());
  AvCharCreateEx(HOSTILE, MONSTER, 0);
  EXPECT_NE(tip(), unknown) << "the target's name came with its view";
  FrameDestroy(window);
  GmContextDestroy();
}

}  // namespace gmagentstatus_test
