// The skill tooltip over the real character client and the skill table:
// which stat figures a skill shows, the description by power type with the
// hero hints, following the agent's attributes, and unknown skills from
// the server; the character action menu opened, closed and chosen from by
// click and by drag.
#include "game/ui/game/gmtipskill.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "engine/controls/ctlframelist.h"
#include "engine/controls/ctltextml.h"
#include "engine/frame/framepriv.h"
#include "engine/gr/grtest_util.h"
#include "engine/text/text.h"
#include "game/char/chartest_util.h"
#include "game/const/const.h"
#include "game/const/consttest_util.h"
#include "game/param/param.h"
#include "game/pref/pref.h"
#include "game/pref/prefint.h"
#include "game/ui/game/controls/gmctlskcard.h"
#include "game/ui/game/gmskhelpers.h"
#include "game/uimsg/uimsg.h"
#include "net/gamemsg/charmsg.h"

namespace {

using namespace CharTest;

constexpr u32 AGENT = 11;
constexpr u32 FIRE = 17;  // the attribute of the test skills

class GmTipSkillTest : public CharClientTest {
 protected:
  void SetUp() override {
    IPref::ResetForTests();
    ParamSetFlag(PARAM_FLAG_PREFRESETLOCAL, 1);
    PrefInitialize();
    CharClientTest::SetUp();
    if (HasFatalFailure())
      return;
    ConstTablesReset();
    // Energy index 2 costs 5. Skills 20..27 each have one cost or time,
    // 28 none, 29 all of them; 30 has exhaustion without flag bit 0 and a
    // recharge that never ends. All scale with fire (17).
    ConstTestLoad("skillenergy", "row\tcost\n2\t5\n");
    ConstTestLoad("skill",
                  "row\tid\ttype\tflags\tattribute\tadrenaline\tenergy\thealthSacrifice"
                  "\texhaustion\trecharge\tactivation\tupkeep\tvalueA0\tvalueA15\tname"
                  "\tconcise\tdescription\n"
                  "20\t20\t4\t0\t17\t100\t0\t0\t0\t0\t0\t0\t10\t40\t5020\t5002\t5001\n"
                  "21\t21\t4\t0\t17\t0\t2\t0\t0\t0\t0\t0\t10\t40\t5021\t5002\t5001\n"
                  "22\t22\t4\t0\t17\t0\t0\t8\t0\t0\t0\t0\t10\t40\t5022\t5002\t5001\n"
                  "23\t23\t4\t1\t17\t0\t0\t0\t5\t0\t0\t0\t10\t40\t5023\t5002\t5001\n"
                  "24\t24\t4\t0\t17\t0\t0\t0\t0\t20\t0\t0\t10\t40\t5024\t5002\t5001\n"
                  "25\t25\t4\t0\t17\t0\t0\t0\t0\t0\t0.75\t0\t10\t40\t5025\t5002\t5001\n"
                  "26\t26\t4\t0\t17\t0\t0\t0\t0\t0\t0\t0x20000\t10\t40\t5026\t5002\t5001\n"
                  "28\t28\t4\t0\t17\t0\t0\t0\t0\t0\t0\t0\t10\t40\t5028\t5002\t5001\n"
                  "29\t29\t4\t1\t17\t100\t2\t8\t5\t20\t0.75\t0x20000\t10\t40\t5029\t5002\t5001\n"
                  "30\t30\t4\t0\t17\t0\t0\t0\t5\t0x7FFFFFFF\t0\t0\t10\t40\t5030\t5002\t5001\n");
  }
  void TearDown() override {
    ConstTablesReset();
    CharClientTest::TearDown();
    IPref::ResetForTests();
    ParamReset();
  }

  u32 Tip(const TipSkillMsgCreate& rec, u32 id = 1) {
    TipSkillMsgCreate copy = rec;
    return FrameCreate(m_frame, 0, id, &GmTipSkillProc, &copy, nullptr);
  }
  static std::u16string Description(u32 tip) {
    TArray<char16_t> words;
    CtlTextMlGetCodedText(FrameGetChild(tip, GM_TIP_SKILL_CHILD_DESC), &words);
    return words.Count() ? std::u16string(words.Ptr()) : std::u16string();
  }
  // The agent's fire attribute at an effective level.
  void Fire(u32 level) {
    CharMsgAttributes m{};
    m.id = CHARMSG_ATTRIBUTES;
    m.agent = AGENT;
    m.count = 1;
    m.item[0] = {FIRE, level, level, 0, 1};
    ASSERT_EQ(Send(m), 1);
    UiMsgs();
  }
};

TEST_F(GmTipSkillTest, StatFiguresFollowTheSkillsCostsAndTimes) {
  struct Case {
    u32 skill;
    std::set<u32> stats;
  };
  const Case cases[] = {
      {20, {1}}, {21, {3}}, {22, {4}}, {23, {9}}, {24, {6}}, {25, {5}}, {26, {7}},
      {28, {}},  {29, {1, 3, 4, 5, 6, 7, 9}},
      {30, {}},  // exhaustion without flag bit 0, a recharge that never ends
  };
  u32 id = 1;
  for (const Case& c : cases) {
    const u32 tip = Tip({c.skill, 0, 1, 0, 0}, id++);
    ASSERT_NE(tip, 0u) << c.skill;
    std::set<u32> shown;
    for (u32 type = 0; type < GM_CTL_SK_STATS; ++type)
      if (FrameGetChild(tip, type))
        shown.insert(type);
    EXPECT_EQ(shown, c.stats) << c.skill;
    EXPECT_NE(FrameGetChild(tip, GM_TIP_SKILL_CHILD_NAME), 0u) << c.skill;
    EXPECT_NE(FrameGetChild(tip, GM_TIP_SKILL_CHILD_DESC), 0u) << c.skill;
    FrameDestroy(tip);
  }
}

TEST_F(GmTipSkillTest, DescriptionByPowerTypeWithTheHeroHints) {
  Fire(9);
  // The hint names the first key bound to action 208.
  u32 index = 0, osKey = 0;
  ASSERT_TRUE(FrameFindKeyRemap(208, &index, &osKey));
  ASSERT_NE(osKey, 208u);
  const char16_t* key = ConstKeyGetText(osKey);
  const std::u16string keyCoded = key ? key : u"";
  auto hinted = [&](std::u16string text, u32 hint) {
    text = TextAppend(text.c_str(), 7);
    return std::u16string(
        TextAppendCoded(text.c_str(), TextEncodeParams(hint, TEXT_PARAM_CODED1, keyCoded.c_str())));
  };
  const std::u16string atAgent = GmSkGetDescriptionTextFor(21, 9);
  const std::u16string range = GmSkGetDescriptionText(21);
  const std::u16string at3 = GmSkGetDescriptionTextFor(21, 3);
  ASSERT_NE(atAgent, range);
  ASSERT_NE(atAgent, at3);
  struct Case {
    const char* what;
    TipSkillMsgCreate rec;
    std::u16string expected;
  };
  const Case cases[] = {
      {"agent's level", {21, 0, 0, AGENT, 0}, atAgent},
      {"level range", {21, 0, 1, AGENT, 0}, range},
      {"given level", {21, 0, 2, AGENT, 3}, at3},
      {"hero hint, flag clear", {21, 1, 0, AGENT, 0}, hinted(atAgent, 54515)},
      {"hero hint, flag set", {21, 2, 0, AGENT, 0}, hinted(atAgent, 56680)},
  };
  u32 id = 1;
  for (const Case& c : cases) {
    EXPECT_EQ(GmTipSkillDescription(c.rec), c.expected) << c.what;
    const u32 tip = Tip(c.rec, id++);
    EXPECT_EQ(Description(tip), c.expected) << c.what;
  }
  EXPECT_NE(GmTipSkillDescription({21, 1, 0, AGENT, 0}), GmTipSkillDescription({21, 2, 0, AGENT, 0}));
}

TEST_F(GmTipSkillTest, OnlyTheAgentsLevelFollowsItsAttributes) {
  Fire(2);
  const u32 own = Tip({24, 0, 0, AGENT, 0}, 1);
  const u32 range = Tip({24, 0, 1, AGENT, 0}, 2);
  const u32 given = Tip({24, 0, 2, AGENT, 4}, 3);
  const std::u16string before[] = {Description(own), Description(range), Description(given)};
  Fire(12);
  EXPECT_EQ(Description(own), GmSkGetDescriptionTextFor(24, 12));
  EXPECT_NE(Description(own), before[0]);
  EXPECT_EQ(Description(range), before[1]);
  EXPECT_EQ(Description(given), before[2]);
  // Another agent's attributes leave it alone.
  CharMsgAttributes m{};
  m.id = CHARMSG_ATTRIBUTES;
  m.agent = AGENT + 1;
  m.count = 1;
  m.item[0] = {FIRE, 1, 1, 0, 1};
  ASSERT_EQ(Send(m), 1);
  EXPECT_EQ(Description(own), GmSkGetDescriptionTextFor(24, 12));
}

TEST_F(GmTipSkillTest, ConciseDescriptionsRebuildTheText) {
  const u32 tip = Tip({24, 0, 1, 0, 0});
  const std::u16string before = Description(tip);
  PrefSetFlag(50, PrefGetFlag(50) ? 0 : 1);
  EXPECT_EQ(Description(tip), GmSkGetDescriptionText(24));
  EXPECT_NE(Description(tip), before);
}

TEST_F(GmTipSkillTest, ASkillPastTheTableIsLoggedNotShown) {
  LogCapture log;
  const u32 tip = Tip({SKILLS, 0, 0, AGENT, 0});
  ASSERT_NE(tip, 0u);
  for (u32 type = 0; type < GM_CTL_SK_STATS; ++type)
    EXPECT_EQ(FrameGetChild(tip, type), 0u);
  EXPECT_EQ(Description(tip), std::u16string(TextEncode(1)));
  bool logged = false;
  for (const std::string& l : log.Lines())
    logged |= l.find("past the skill table") != std::string::npos;
  EXPECT_TRUE(logged);
}

TEST_F(GmTipSkillTest, MeasureMakesRoomForTheStatsAndTheDescription) {
  const float avail[2] = {1000, 1000};
  float plain[2] = {0, 0}, stats[2] = {0, 0};
  FrameMeasure(plain, Tip({28, 0, 1, 0, 0}, 1), avail);
  FrameMeasure(stats, Tip({29, 0, 1, 0, 0}, 2), avail);
  // Seven figures take at least 35 units each beside the name.
  EXPECT_GE(stats[0], 7 * 35.0f);
  EXPECT_GT(stats[0], plain[0]);
  EXPECT_GT(plain[1], 0.0f);
  // Laid out far smaller than measured: nothing asserts.
  const u32 tip = FrameGetChild(m_frame, 2);
  for (float side : {0.0f, 10.0f}) {
    const float pos[2] = {0, 0}, size[2] = {side, side};
    FrameSetRect(tip, pos, size);
    FrameLayoutPass();
  }
}

// ---- the character action menu ----

std::vector<u32>& Chosen() {
  static std::vector<u32> s_chosen;
  return s_chosen;
}

u32 ParentProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  if (hdr->msgId == FRAME_MSG_NOTIFY)
    if (const auto* n = static_cast<const FrameNotifyRecord*>(msg);
        n && n->notifyId == GM_CHAR_ACTION_NOTIFY_CHOSEN)
      Chosen().push_back(n->value);
  return FrameCallBaseProc(hdr, msg, param);
}

class GmCharActionTest : public GmTipSkillTest {
 protected:
  void SetUp() override {
    GmTipSkillTest::SetUp();
    Chosen().clear();
    m_parent = FrameCreate(m_frame, 0, 50, &ParentProc, nullptr, nullptr);
    const float pos[2] = {100, 400}, size[2] = {400, 300};
    FrameSetRect(m_parent, pos, size);
  }
  u32 Button(u32 mask) {
    GmCharActionCreate create = {mask, {}};
    Put(create.name, u"Aria Vale");
    const u32 b = FrameCreate(m_parent, 0, 1, &GmCharActionProc, &create, nullptr);
    const float pos[2] = {10, 200}, size[2] = {80, 20};
    FrameSetRect(b, pos, size);
    FrameUpdateLayout(m_frame);
    return b;
  }
  static void Mouse(u32 frame, u32 msgId, float x, float y, u32 held = 0) {
    FrameMouseMsg m = {};
    m.x = x;
    m.y = y;
    m.over = 1;
    m.buttonState = held;
    IFrame::Send(IFrame::FromId(frame), msgId, &m, nullptr);
  }
  static std::vector<u32> Codes(u32 menu) {
    std::vector<u32> codes;
    u32 frame = 0, code = 0;
    CtlFrameListGetRelativeItem(menu, CTL_FRAMELIST_FIRST, 0, &frame, &code);
    while (frame) {
      codes.push_back(code);
      const u32 sibling = code;
      frame = 0;
      CtlFrameListGetRelativeItem(menu, CTL_FRAMELIST_AFTER, sibling, &frame, &code);
    }
    return codes;
  }
  u32 m_parent = 0;
};

TEST_F(GmCharActionTest, PressingTwiceOpensAndClosesTheMenu) {
  struct Case {
    u32 mask;
    std::vector<u32> items;
  };
  const Case cases[] = {
      {0, {}},
      {0x40, {}},  // no action bit among 0..5
      {0b100101, {0, 2, 5}},
      {0x3F, {0, 1, 2, 3, 4, 5}},
  };
  for (const Case& c : cases) {
    const u32 b = Button(c.mask);
    Mouse(b, FRAME_MSG_MOUSE_DOWN, 5, 5);
    const u32 menu = FrameGetChild(b, 0);
    if (c.items.empty()) {
      EXPECT_EQ(menu, 0u) << c.mask;
    } else {
      ASSERT_NE(menu, 0u) << c.mask;
      EXPECT_EQ(Codes(menu), c.items) << c.mask;
      Mouse(b, FRAME_MSG_MOUSE_DOWN, 5, 5);
      EXPECT_EQ(FrameGetChild(b, 0), 0u) << c.mask;
    }
    FrameDestroy(b);
  }
  EXPECT_TRUE(Chosen().empty());
}

TEST_F(GmCharActionTest, TextsNameTheCharacter) {
  const u32 expected[] = {443, 439, 440, 441, 442, 445};
  for (u32 a = 0; a < GM_CHAR_ACTIONS; ++a)
    EXPECT_EQ(GmCharActionTextId(a), expected[a]);
}

// Choosing by dragging onto an item needs measured item texts: the golden
// test, with the content's fonts, drags onto one. Here a short move and a
// release away from the items choose nothing and keep the menu.
TEST_F(GmCharActionTest, AShortDragOrAReleaseAwayChoosesNothing) {
  const u32 b = Button(0b000110);  // actions 1 and 2
  Mouse(b, FRAME_MSG_MOUSE_DOWN, 5, 5);
  ASSERT_NE(FrameGetChild(b, 0), 0u);
  FrameUpdateLayout(m_frame);
  // Pressed, moved 3 units and released: nothing.
  Mouse(b, FRAME_MSG_MOUSE_MOVE, 5, 2, 1);
  Mouse(b, FRAME_MSG_CLICK, 5, 2);
  EXPECT_TRUE(Chosen().empty());
  // Dragged far away and released: nothing, the menu stays.
  Mouse(b, FRAME_MSG_MOUSE_MOVE, 300, 300, 1);
  Mouse(b, FRAME_MSG_CLICK, 300, 300);
  EXPECT_TRUE(Chosen().empty());
  EXPECT_NE(FrameGetChild(b, 0), 0u);
}

TEST_F(GmCharActionTest, ClickingAnItemChoosesItAndClosesTheMenu) {
  const u32 b = Button(0b001001);  // actions 0 and 3
  Mouse(b, FRAME_MSG_MOUSE_DOWN, 5, 5);
  const u32 menu = FrameGetChild(b, 0);
  ASSERT_NE(menu, 0u);
  FrameUpdateLayout(m_frame);
  Mouse(CtlFrameListGetItemFrameId(menu, 3), FRAME_MSG_CLICK, 1, 1);
  EXPECT_EQ(Chosen(), std::vector<u32>{3});
  EXPECT_EQ(FrameGetChild(b, 0), 0u);
}

}  // namespace
