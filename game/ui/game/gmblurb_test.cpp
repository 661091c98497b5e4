// The animation monitor's rows, the blurb as the item of a real frame queue
// (lines, bullets, clearing, timing, width) and the bundle button, with the
// texts decoded from a small set of words and a recording device.
#include "game/ui/game/gmblurb.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/controls/ctlframelist.h"
#include "engine/controls/ctltext.h"
#include "engine/frame/framecontent.h"
#include "engine/text/text.h"
#include "engine/text/text_testutil.h"
#include "game/char/charcli.h"
#include "game/param/param.h"
#include "game/pref/pref.h"
#include "game/pref/prefint.h"
#include "game/ui/controls/uictlbullet.h"
#include "game/ui/game/gmwordstest_util.h"
#include "game/ui/uiframequeue.h"
#include "game/uimsg/uimsg.h"

namespace gmblurb_test {

constexpr const char* WORDS =
    "4 = %num1%\n"
    "8 = %str1%\n"
    "762 = Drop Bundle\n";

class BlurbTest : public gmwordstest::WordsTest {
 protected:
  void SetUp() override {
    // The dialog class reads the preferences.
    IPref::ResetForTests();
    ParamSetFlag(PARAM_FLAG_PREFRESETLOCAL, 1);
    PrefInitialize();
    CTextTest::SetUp();
    UseWords(WORDS, 1);
    StartDrawing();
  }
  void TearDown() override {
    StopDrawing();
    CTextTest::TearDown();
    IPref::ResetForTests();
    ParamReset();
  }
  // The blurb as the one item of its queue, as the game view makes it.
  u32 MakeBlurb() {
    UiFrameQueueParams priority{0};
    m_queue = FrameCreate(0, 0, 94, &UiFrameQueueProc, &priority, nullptr);
    const float pos[2] = {100, 100}, size[2] = {800, 300};
    FrameSetRect(m_queue, pos, size);
    UiPlacementChild child{0, 0, &GmBlurbProc, nullptr};
    u32 blurb = 0;
    FrameSendMessage(m_queue, UI_FRAME_QUEUE_MSG_ADD, &child, &blurb);
    return blurb;
  }
  void Line(const char16_t* text, u32 flags = 0) {
    const std::u16string coded = TextEncodeParams(8, TEXT_PARAM_STR1, text);
    UiMsgBlurbLine line{coded.c_str(), flags};
    FrameBroadcastMessage(UI_MSG_BLURB_LINE_ADDED, &line, nullptr);
  }
  static std::vector<u32> Lines(u32 blurb) {
    std::vector<u32> lines;
    const u32 list = FrameGetChild(blurb, BLURB_CHILD_LIST);
    for (u32 item = FrameGetRelative(list, FRAME_RELATION_FIRST_CHILD, 0); item;
         item = FrameGetRelative(list, FRAME_RELATION_NEXT_SIBLING, item))
      if (!FrameIsDestroying(item))
        lines.push_back(item);
    return lines;
  }
  // Per line: 1 a shown bullet, 0 a hidden one, -1 none.
  static std::vector<int> Bullets(u32 blurb) {
    std::vector<int> bullets;
    for (u32 line : Lines(blurb)) {
      const u32 bullet = FrameGetChild(line, BLURB_LINE_CHILD_BULLET);
      bullets.push_back(bullet ? (FrameIsShown(bullet) ? 1 : 0) : -1);
    }
    return bullets;
  }

  u32 m_queue = 0;
};

// One line shows no bullet, a second gives both theirs, a heading has
// none; a line starting a new notice replaces the others.
TEST_F(BlurbTest, BulletsFollowTheLineCountAndNewNoticesReplace) {
  const u32 blurb = MakeBlurb();
  ASSERT_TRUE(blurb);
  EXPECT_FALSE(FrameIsShown(blurb)) << "no lines: hidden at once";
  struct Step {
    const char16_t* text;
    u32 flags;
    std::vector<int> bullets;
  } steps[] = {
      {u"one", 0, {0}},
      {u"two", 0, {1, 1}},
      {u"heading", BLURB_LINE_HEADER, {1, 1, -1}},
      {u"fresh", BLURB_LINE_NEW, {0}},
      {u"head only", BLURB_LINE_NEW | BLURB_LINE_HEADER, {-1}},
  };
  for (const Step& s : steps) {
    Line(s.text, s.flags);
    Run(0.25f);
    EXPECT_EQ(Bullets(blurb), s.bullets) << std::string(s.text, s.text + 3);
  }
}

// A line queues the blurb, which shows with the sound, stays 21 seconds and
// fades; a line while shown restarts the time without a sound.
TEST_F(BlurbTest, ShowsForTwentyOneSecondsAndRestartsOnANewLine) {
  const u32 blurb = MakeBlurb();
  Line(u"first");
  EXPECT_EQ(UiFrameQueueGetActive(), blurb);
  EXPECT_EQ(GmBlurbGetFlags(blurb) & BLURB_SOUND_PENDING, 0u) << "the sound played on showing";
  Run(1.25f);
  EXPECT_FLOAT_EQ(FrameGetOpacity(blurb), 1.0f);
  Run(15.0f);
  Line(u"second");
  EXPECT_EQ(GmBlurbGetFlags(blurb) & BLURB_SOUND_PENDING, 0u);
  Run(15.0f);
  EXPECT_FLOAT_EQ(FrameGetOpacity(blurb), 1.0f) << "21 s from the second line";
  Run(8.0f);
  EXPECT_EQ(FrameGetOpacity(blurb), 0.0f);
  EXPECT_FALSE(FrameIsShown(blurb)) << "hidden after its fade";
  EXPECT_TRUE(FrameIsValid(blurb)) << "it lives as long as the view";
}

// A clear fades the blurb out but keeps its lines until the next one,
// which starts an empty list and plays the sound again.
TEST_F(BlurbTest, AClearKeepsTheLinesUntilTheNextOne) {
  const u32 blurb = MakeBlurb();
  Line(u"a");
  Line(u"b");
  Run(1.25f);
  FrameBroadcastMessage(UI_MSG_BLURB_LINES_CLEARED, nullptr, nullptr);
  EXPECT_EQ(GmBlurbGetFlags(blurb), BLURB_CLEAR_PENDING);
  Run(1.25f);
  EXPECT_EQ(Lines(blurb).size(), 2u);
  EXPECT_EQ(FrameGetOpacity(blurb), 0.0f);
  Line(u"c");
  EXPECT_EQ(Lines(blurb).size(), 1u);
  EXPECT_EQ(GmBlurbGetFlags(blurb), 0u) << "shown again with its sound";
}

TEST_F(BlurbTest, NeverWiderThanFiveHundred) {
  const u32 blurb = MakeBlurb();
  Line(std::u16string(300, u'w').c_str());
  Run(0.5f);
  for (float avail : {200.0f, 500.0f, 900.0f}) {
    const float space[2] = {avail, 0};
    float size[2] = {}, borders[4] = {};
    FrameMeasure(size, blurb, space);
    FrameGetBorderMetrics(borders, blurb);
    EXPECT_LE(size[0] - borders[0] - borders[2], std::min(avail, 500.0f) + 0.01f) << avail;
    EXPECT_GT(size[0], 0.0f);
  }
}

// Rows come and go with their messages; the monitor shows when a row is
// added and hides with the last one.
TEST_F(BlurbTest, AnimationMonitorRows) {
  const u32 monitor = FrameCreate(0, 0, 0, &GmAnimMonitorProc, nullptr, nullptr);
  const float pos[2] = {10, 10}, size[2] = {600, 300};
  FrameSetRect(monitor, pos, size);
  EXPECT_FALSE(FrameIsShown(monitor));
  const u32 list = GmAnimMonitorGetList(monitor);
  ASSERT_TRUE(list);
  const std::u16string name = TextEncodeParams(8, TEXT_PARAM_STR1, u"Ayla"),
                       seq = TextEncodeParams(8, TEXT_PARAM_STR1, u"walk"),
                       anim = TextEncodeParams(8, TEXT_PARAM_STR1, u"step");
  UiMsgMonitoredAgent row{7, name.c_str(), seq.c_str(), anim.c_str()};
  FrameBroadcastMessage(UI_MSG_MONITORED_AGENT_UPDATE, &row, nullptr);
  EXPECT_TRUE(FrameIsShown(monitor));
  FrameClose(monitor);
  ASSERT_TRUE(FrameIsValid(monitor)) << "the close is vetoed";
  EXPECT_FALSE(FrameIsShown(monitor)) << "closing hides";
  FrameBroadcastMessage(UI_MSG_MONITORED_AGENT_UPDATE, &row, nullptr);
  EXPECT_FALSE(FrameIsShown(monitor)) << "an update of a row adds none";
  row.agent = 8;
  FrameBroadcastMessage(UI_MSG_MONITORED_AGENT_UPDATE, &row, nullptr);
  EXPECT_TRUE(FrameIsShown(monitor));
  EXPECT_TRUE(CtlFrameListGetItemFrameId(list, 7));
  EXPECT_TRUE(CtlFrameListGetItemFrameId(list, 8));
  UiMsgValue gone{9};
  FrameBroadcastMessage(UI_MSG_MONITORED_AGENT_REMOVE, &gone, nullptr);
  EXPECT_TRUE(FrameIsShown(monitor)) << "an unknown agent changes nothing";
  gone.value = 7;
  FrameBroadcastMessage(UI_MSG_MONITORED_AGENT_REMOVE, &gone, nullptr);
  EXPECT_TRUE(FrameIsShown(monitor));
  gone.value = 8;
  FrameBroadcastMessage(UI_MSG_MONITORED_AGENT_REMOVE, &gone, nullptr);
  EXPECT_FALSE(FrameIsShown(monitor)) << "the last row went";
}

TEST(GmAnimMonitorRow, ColumnsEndAtTheRowsEdge) {
  const float cases[4][2] = {{0, 85}, {100, 335}, {450, 160}, {625, 375}};
  for (u32 c = 0; c < 4; ++c) {
    float at[2];
    GmAnimMonitorRowColumn(c, 1000, at);
    EXPECT_FLOAT_EQ(at[0], cases[c][0]) << c;
    EXPECT_FLOAT_EQ(at[1], cases[c][1]) << c;
  }
}

// A row measured tall (its name wrapped at a narrow width) keeps that
// height when measured again wider.
TEST_F(BlurbTest, ARowNeverGetsLower) {
  const std::u16string name =
      TextEncodeParams(8, TEXT_PARAM_STR1, u"a rather long name that wraps at a small width");
  UiMsgMonitoredAgent record{3, name.c_str(), u"", u""};
  const u32 row = FrameCreate(0, 0, 4, &GmAnimMonitorRowProc, &record, nullptr);
  Run(0.5f);
  const float narrow[2] = {200, 0}, wide[2] = {4000, 0};
  float tall[2] = {}, again[2] = {}, fresh[2] = {};
  FrameMeasure(tall, row, narrow);
  FrameMeasure(again, row, wide);
  EXPECT_FLOAT_EQ(again[1], tall[1]);
  const u32 other = FrameCreate(0, 0, 5, &GmAnimMonitorRowProc, &record, nullptr);
  Run(0.5f);
  FrameMeasure(fresh, other, wide);
  EXPECT_LT(fresh[1], tall[1]) << "the wrapped row was taller";
}

// Only the controlled agent's bundle counts; a second bundle keeps the
// button; a drop while none is shown changes nothing; the window is never
// narrower than offered.
TEST_F(BlurbTest, BundleButtonFollowsTheControlledAgent) {
  const u32 bundle = FrameCreate(0, 0, 11, &GmBundleProc, nullptr, nullptr);
  const u32 button = FrameGetChild(bundle, BUNDLE_CHILD_BUTTON);
  ASSERT_TRUE(button);
  EXPECT_FALSE(FrameIsEnabled(button));
  const u32 me = CharCliAgentGetControlled();
  struct Step {
    u32 msg, agent, item;
    u32 shown;
  } steps[] = {
      {UI_MSG_AGENT_BUNDLE_TAKEN, me + 5, 40, 0},  // another agent
      {UI_MSG_AGENT_BUNDLE_DROPPED, me, 0, 0},     // nothing shown
      {UI_MSG_AGENT_BUNDLE_TAKEN, me, 40, 40},
      {UI_MSG_AGENT_BUNDLE_TAKEN, me, 41, 41},  // stays
      {UI_MSG_AGENT_BUNDLE_DROPPED, me + 5, 0, 41},
      {UI_MSG_AGENT_BUNDLE_DROPPED, me, 0, 0},
  };
  for (const Step& s : steps) {
    UiMsgAgentWord m{s.agent, s.item};
    FrameBroadcastMessage(s.msg, &m, nullptr);
    EXPECT_EQ(GmBundleGetItem(bundle), s.shown) << s.msg << " " << s.agent;
    EXPECT_EQ(FrameIsEnabled(button), s.shown != 0);
  }
  const float wide[2] = {400, 0}, narrow[2] = {1, 0};
  float size[2] = {};
  FrameMeasure(size, bundle, wide);
  EXPECT_FLOAT_EQ(size[0], 400.0f);
  FrameMeasure(size, bundle, narrow);
  EXPECT_GE(size[0], 1.0f);
  EXPECT_GT(size[1], 0.0f);
}

}  // namespace gmblurb_test
