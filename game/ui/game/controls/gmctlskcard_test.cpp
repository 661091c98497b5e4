// The skill card's figures per skill, its flags and form, the skill stat's
// texts, the selection highlight, the focus-dropping edit, and the skill
// progress control's layout and timing.
#include "game/ui/game/controls/gmctlskcard.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/controls/ctlprogress.h"
#include "engine/controls/ctltest_util.h"
#include "engine/frame/framecontent.h"
#include "game/const/consttest_util.h"
#include "game/param/param.h"
#include "game/pref/pref.h"
#include "game/pref/prefint.h"
#include "game/ui/game/controls/gmctlskimage.h"
#include "game/ui/game/controls/gmctlskprogress.h"
#include "tools/testing/qvtest.h"

namespace {

// 1 energy 5 (index 2), activation 1, recharge 8, energy upkeep; 2 100
// adrenaline, no activation, never recharges, a health sacrifice of 10; 3
// exhaustion 4 with flag bit 0; 4 exhaustion without the flag; 5 nothing.
// Rows the table gets wrong: 6 energy 5 and 100 adrenaline; 7 an energy
// upkeep and a health sacrifice; 8 energy index 40, past the cost table.
const char* const CARD_SKILLS =
    "row\tid\ttype\tflags\tenergy\tadrenaline\tactivation\trecharge\tupkeep\thealthSacrifice"
    "\texhaustion\tname\n"
    "1\t1\t1\t0\t2\t0\t1\t8\t0x20000\t0\t0\t2301\n"
    "2\t2\t1\t0\t0\t100\t0\t0x7FFFFFFF\t0\t10\t0\t2302\n"
    "3\t3\t1\t1\t2\t0\t0.75\t4\t0\t0\t4\t2303\n"
    "4\t4\t1\t0\t2\t0\t0\t4\t0\t0\t4\t2304\n"
    "5\t5\t1\t0\t0\t0\t0\t0\t0\t0\t0\t2305\n"
    "6\t6\t1\t0\t2\t100\t0\t0\t0\t0\t0\t2306\n"
    "7\t7\t1\t0\t0\t0\t0\t0\t0x20000\t10\t0\t2307\n"
    "8\t8\t1\t0\t40\t0\t0\t0\t0\t0\t0\t2308\n";
const char* const ENERGY = "row\tcost\n0\t0\n1\t1\n2\t5\n";

class GmCtlSkCardTest : public ctltest::CtlTextFixture {
 protected:
  void SetUp() override {
    // The description's form follows the preference store's flag 50.
    IPref::ResetForTests();
    ParamSetFlag(PARAM_FLAG_PREFRESETLOCAL, 1);
    PrefInitialize();
    CtlTextFixture::SetUp();
    ConstTestLoad("skillenergy", ENERGY);
    ConstTestLoad("skill", CARD_SKILLS);
  }
  void TearDown() override {
    ConstTablesReset();
    CtlTextFixture::TearDown();
    IPref::ResetForTests();
    ParamReset();
  }
  TextStrFileStrings Strings() override { return {{1, {u""}}, {4, {u"%num1%"}}}; }
  static void Send(u32 frame, u32 msg, u32 value) {
    FrameSendMessage(frame, msg, FrameMsgValue(value), nullptr);
  }
  // The card shows `skill`: the figure of each stat child 1 to 4, and the
  // child there only where it has a figure (GM_CTL_SK_STATS for none).
  static void ExpectStatChildren(u32 card, u32 skill, const u32 expected[4]) {
    u32 kinds[4];
    GmCtlSkCardStatKinds(skill, kinds);
    Send(card, GM_CTL_SK_CARD_MSG_SET_SKILL, skill);
    for (u32 i = 0; i < 4; ++i) {
      EXPECT_EQ(kinds[i], expected[i]) << skill << " child " << i + 1;
      EXPECT_EQ(FrameGetChild(card, GM_CTL_SK_CARD_CHILD_STAT2 + i) != 0,
                expected[i] != GM_CTL_SK_STATS)
          << skill << " child " << i + 1;
    }
  }
};

TEST_F(GmCtlSkCardTest, TheCardShowsTheFiguresOfItsSkill) {
  const u32 N = GM_CTL_SK_STATS;
  struct Case {
    u32 skill;
    u32 kinds[4];  // children 1 to 4
  };
  const Case cases[] = {{1, {3, 5, 6, 7}},   // energy, activation, recharge, upkeep
                        {2, {1, N, N, 4}},   // adrenaline; never recharges; sacrifice
                        {3, {3, 5, 6, 9}},   // exhaustion shown by its flag
                        {4, {3, N, 6, N}},   // exhaustion without the flag
                        {5, {N, N, N, N}},
                        {0, {N, N, N, N}}};
  const u32 card = FrameCreate(parent, 0, 1, &GmCtlSkCardProc, nullptr, nullptr);
  for (const Case& c : cases) {
    ExpectStatChildren(card, c.skill, c.kinds);
  }
}

// The skill table is data: a row the figures cannot show as it stands shows
// the first figure of each pair (no cost past the cost table) and is
// logged, never asserted on.
TEST_F(GmCtlSkCardTest, SkillRowsTheTableGetsWrongAreLoggedNeverAsserted) {
  const u32 N = GM_CTL_SK_STATS;
  struct Case {
    u32 skill;
    u32 kinds[4];  // children 1 to 4
    const char* logged;
  };
  const Case cases[] = {{6, {3, N, N, N}, "skill 6 has both an energy cost and adrenaline"},
                        {7, {N, N, N, 7}, "skill 7 has an energy upkeep and a health sacrifice"},
                        {8, {N, N, N, N}, "skill 8 has energy index 40 past the cost table"}};
  const u32 card = FrameCreate(parent, 0, 1, &GmCtlSkCardProc, nullptr, nullptr);
  for (const Case& c : cases) {
    ExpectStatChildren(card, c.skill, c.kinds);
    std::string log;
    for (const std::u16string& line : frametest::LogLines())
      log += frametest::Narrow(line) + "\n";
    EXPECT_NE(log.find(c.logged), std::string::npos) << c.logged;
  }
  EXPECT_EQ(Decode(GmCtlSkStatValueText(8, 3).c_str()), u"0") << "no cost past the table";
}

TEST_F(GmCtlSkCardTest, StatTextsAndIcons) {
  struct Case {
    u32 skill, kind;
    std::u16string value;
    u32 cell;
  };
  const Case cases[] = {{1, 3, u"5", 1}, {2, 1, u"4", 4},  {1, 6, u"8", 3},
                        {3, 9, u"4", 10}, {2, 0, u"", 8},  {2, 8, u"", 6}};
  for (const Case& c : cases) {
    EXPECT_EQ(GmCtlSkStatIconCell(c.kind), c.cell) << c.kind;
    if (c.value.empty())
      continue;
    const std::u16string coded = GmCtlSkStatValueText(c.skill, c.kind);
    EXPECT_EQ(Decode(coded.c_str()), c.value) << c.skill << " kind " << c.kind;
  }
}

TEST_F(GmCtlSkCardTest, FlagsDesaturateOrSwitchTheTag) {
  const u32 card = FrameCreate(parent, 0, 1, &GmCtlSkCardProc, nullptr, nullptr);
  Send(card, GM_CTL_SK_CARD_MSG_SET_SKILL, 1);
  const u32 tag = FrameGetChild(card, GM_CTL_SK_CARD_CHILD_TAG);
  ASSERT_NE(tag, 0u);
  EXPECT_FALSE(FrameIsShown(tag));
  Send(card, GM_CTL_SK_CARD_MSG_SET_FLAGS, 1);
  EXPECT_FALSE(FrameIsShown(tag)) << "bit 0 only greys the icon";
  GmCtlSkImageIconModel icon = {};
  Send(card, GM_CTL_SK_CARD_MSG_SET_FLAGS, 1 | 2);
  EXPECT_TRUE(FrameIsShown(tag));
  Send(card, GM_CTL_SK_CARD_MSG_SET_FLAGS, 4);
  EXPECT_TRUE(FrameIsShown(tag));
  Send(card, GM_CTL_SK_CARD_MSG_SET_FLAGS, 0);
  EXPECT_FALSE(FrameIsShown(tag));
  FrameSendMessage(FrameGetChild(card, GM_CTL_SK_CARD_CHILD_ICON),
                   GM_CTL_SKILL_IMAGE_MSG_GET_ICON_MODEL, nullptr, &icon);
  EXPECT_NE(icon.model, nullptr);
  HandleCloseSafe(icon.model);
  // A skill past the table shows none, logged.
  Send(card, GM_CTL_SK_CARD_MSG_SET_SKILL, 5000);
  EXPECT_EQ(FrameGetChild(card, GM_CTL_SK_CARD_CHILD_STAT2), 0u);
}

TEST_F(GmCtlSkCardTest, SelectionRepaintsOnlyOnAChange) {
  const u32 row = FrameCreate(parent, 0, 1, &GmCtlSelectionProc, nullptr, nullptr);
  Place(row, 0, 0, 100, 20);
  FrameAddClass(row, &ctltest::RebuildSpyProc, 0);
  Redraw();
  struct Case {
    u32 msg, value;
    bool repaint;
  };
  const Case cases[] = {{GM_CTL_SELECTION_MSG_HOVER, 1, true},
                        {GM_CTL_SELECTION_MSG_HOVER, 1, false},
                        {GM_CTL_SELECTION_MSG_SELECTED, 1, true},
                        {GM_CTL_SELECTION_MSG_HOVER, 0, true},
                        {GM_CTL_SELECTION_MSG_SELECTED, 0, true}};
  for (const Case& c : cases) {
    ctltest::Rebuilds().clear();
    Send(row, c.msg, c.value);
    Redraw();
    EXPECT_EQ(!ctltest::Rebuilds().empty(), c.repaint) << c.msg << " " << c.value;
  }
}

TEST_F(GmCtlSkCardTest, TheProgressBarGoesBesideOrBelowTheIcon) {
  struct Case {
    float w, h;
    bool lowerHalf, wide;
    float bar[4];
  };
  const Case cases[] = {{40, 30, false, true, {30, 10, 10, 10}},
                        {30, 30, false, false, {0, -10, 30, 10}},
                        {30, 30, true, false, {0, 30, 30, 10}},
                        {36, 30, false, false, {0, -10, 30, 10}}};  // 1.2 exactly: below
  for (const Case& c : cases) {
    const GmCtlSkProgressLayout l = GmCtlSkProgressArrange(c.w, c.h, 10, true, c.lowerHalf);
    EXPECT_EQ(l.wide, c.wide) << c.w << " x " << c.h;
    for (u32 i = 0; i < 4; ++i)
      EXPECT_FLOAT_EQ(l.bar[i], c.bar[i]) << c.w << " x " << c.h << " " << i;
    EXPECT_FLOAT_EQ(l.icon[2], 30);
    EXPECT_FLOAT_EQ(l.icon[1], 0);
  }
}

TEST_F(GmCtlSkCardTest, TheBarFlipsAcrossTheScreensMiddle) {
  // 30 x 30, so the bar goes below the icon, or above the control while it
  // stands in the lower half of the screen (768 high, y up).
  const u32 progress = FrameCreate(0, 0, 9, &GmCtlSkProgressProc, nullptr, nullptr);
  struct Case {
    float y;
    bool barAbove;
  };
  for (const Case& c : {Case{600, false}, {100, true}, {500, false}}) {
    Place(progress, 100, c.y, 30, 30);
    Redraw();
    Redraw();
    float bar[4];
    FrameGetRect(bar, FrameGetChild(progress, GM_CTL_SK_PROGRESS_CHILD_BAR));
    if (c.barAbove)
      EXPECT_GE(bar[1], c.y + 30) << c.y;
    else
      EXPECT_LE(bar[3], c.y) << c.y;
  }
  FrameDestroy(progress);
}

TEST_F(GmCtlSkCardTest, TheProgressBarFillsInTheGivenTime) {
  const u32 progress = FrameCreate(parent, 0, 1, &GmCtlSkProgressProc, nullptr, nullptr);
  Place(progress, 0, 0, 120, 30);
  const float seconds = 2.5f;
  FrameSendMessage(progress, GM_CTL_SK_PROGRESS_MSG_SET_TIME, const_cast<float*>(&seconds),
                   nullptr);
  const u32 bar = FrameGetChild(progress, GM_CTL_SK_PROGRESS_CHILD_BAR);
  u32 maximum = 0, current = 7;
  FrameSendMessage(bar, CTL_PROGRESS_MSG_GET_MAX, nullptr, &maximum);
  FrameSendMessage(bar, CTL_PROGRESS_MSG_GET_CURRENT, nullptr, &current);
  EXPECT_EQ(maximum, 2500u);
  EXPECT_EQ(current, 0u);
  Send(progress, GM_CTL_SK_PROGRESS_MSG_SET_SKILL, 3);
  u32 skill = 0;
  FrameSendMessage(progress, GM_CTL_SK_PROGRESS_MSG_GET_SKILL, nullptr, &skill);
  EXPECT_EQ(skill, 3u);
  Send(progress, GM_CTL_SK_PROGRESS_MSG_PULSE_FULL, 0);
  FrameSendMessage(bar, CTL_PROGRESS_MSG_GET_MAX, nullptr, &maximum);
  FrameSendMessage(bar, CTL_PROGRESS_MSG_GET_CURRENT, nullptr, &current);
  EXPECT_EQ(maximum, 1u);
  EXPECT_EQ(current, 1u);
  EXPECT_NE(FrameGetChild(progress, GM_CTL_SK_PROGRESS_CHILD_GLOW_ICON), 0u);
  Send(progress, GM_CTL_SK_PROGRESS_MSG_DONE, 0);
  EXPECT_NE(FrameGetChild(progress, GM_CTL_SK_PROGRESS_CHILD_GLOW_BAR), 0u);
  EXPECT_NE(FrameGetChild(progress, GM_CTL_SK_PROGRESS_CHILD_GLOW_BAR_LONG), 0u);
  EXPECT_ASSERT(FrameSendMessage(progress, GM_CTL_SK_PROGRESS_MSG_GET_SKILL, nullptr, nullptr),
                "skillId");
  // Without the icon there are no glows.
  const u32 bare = FrameCreate(parent, GM_CTL_SK_PROGRESS_STYLE_NO_ICON, 2, &GmCtlSkProgressProc,
                               nullptr, nullptr);
  Send(bare, GM_CTL_SK_PROGRESS_MSG_PULSE, 0);
  EXPECT_EQ(FrameGetChild(bare, GM_CTL_SK_PROGRESS_CHILD_ICON), 0u);
  EXPECT_EQ(FrameGetChild(bare, GM_CTL_SK_PROGRESS_CHILD_GLOW_ICON), 0u);
}

}  // namespace
