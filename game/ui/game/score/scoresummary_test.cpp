// The score summary: the one-text and two-text forms, their colours and
// the highlight only beside a team text that changed after the first
// record.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "engine/controls/ctldroplist.h"
#include "engine/controls/ctlscroll.h"
#include "engine/controls/ctltext.h"
#include "engine/frame/framepriv.h"
#include "engine/text/text.h"
#include "engine/text/text_testutil.h"
#include "game/char/charint.h"
#include "game/const/const.h"
#include "game/mission/missionint.h"
#include "game/ui/game/gmwordstest_util.h"
#include "game/ui/game/score/score.h"
#include "game/uimsg/uimsg.h"
#include "net/gamemsg/charmsg.h"

namespace scoresummary_test {

constexpr const char* WORDS = "8 = %str1%\n";

// The frame system with a string file and a recording device (the
// highlight builds its models on it).
class ScoreFrameTest : public gmwordstest::WordsTest {
 protected:
  void SetUp() override {
    CTextTest::SetUp();
    UseWords(WORDS, 1);
    StartDrawing();
  }
  void TearDown() override {
    StopDrawing();
    CTextTest::TearDown();
  }
  static std::u16string Text(const char16_t* literal) {
    return TextEncodeParams(8, TEXT_PARAM_STR1, literal);
  }
};

u32 Color(u32 text) {
  u32 color = 0;
  FrameSendMessage(text, CTLTEXT_MSG_GET_COLOR, nullptr, &color);
  return color;
}

// A team's text colour: its dark team colour, or for a side without a team
// (colour 0, as the game service may send) the neutral team colour.
u32 Dark(u32 index) {
  u32 color = 0;
  if (index)
    ConstColorGetTeamColorDark(&color, index);
  else
    ConstColorGetTeamColor(&color, 0);
  return color;
}

TEST_F(ScoreFrameTest, SummaryFormsColoursAndHighlights) {
  struct Step {
    const char* what;
    u32 colourA;
    const char16_t* a;
    u32 colourB;
    const char16_t* b;
    std::vector<u32> children;  // present, in child order
  };
  const Step steps[] = {
      {"no colour: one white text", 0, u"Match", 0, u"", {SCORE_SUMMARY_CHILD_TEXT}},
      {"two teams", 1, u"Red 3", 2, u"Blue 1", {0, 1}},
      {"unchanged: no highlight", 1, u"Red 3", 2, u"Blue 1", {0, 1}},
      {"team B changed", 1, u"Red 3", 2, u"Blue 2", {0, 1, SCORE_SUMMARY_CHILD_EFFECT_B}},
      {"both changed",
       1,
       u"Red 4",
       2,
       u"Blue 3",
       {0, 1, SCORE_SUMMARY_CHILD_EFFECT_A, SCORE_SUMMARY_CHILD_EFFECT_B}},
      {"team B without a colour", 1, u"Red 4", 0, u"Blue 3", {0, 1}},
      {"back to one text", 0, u"Over", 0, u"", {SCORE_SUMMARY_CHILD_TEXT}},
  };
  u32 summary = 0;
  for (const Step& s : steps) {
    const std::u16string a = Text(s.a), b = Text(s.b);
    UiMsgScoreSummary record{s.colourA, a.c_str(), s.colourB, b.c_str()};
    if (!summary) {
      summary = FrameCreate(0, SCORE_SUMMARY_STYLES, 100, &ScoreSummaryProc, &record, nullptr);
      ASSERT_NE(summary, 0u);
    } else {
      FrameSendMessage(summary, SCORE_SUMMARY_MSG_SET, &record, nullptr);
    }
    const float pos[2] = {0, 0}, size[2] = {400, 60};
    FrameSetRect(summary, pos, size);
    FrameLayoutPass();
    std::vector<u32> children;
    for (u32 c = FrameGetRelative(summary, FRAME_RELATION_FIRST_CHILD, 0); c;
         c = FrameGetRelative(summary, FRAME_RELATION_NEXT_SIBLING, c))
      if (!FrameIsDestroying(c))
        children.push_back(FrameGetChildId(c));
    std::sort(children.begin(), children.end());
    EXPECT_EQ(children, s.children) << s.what;
    if (const u32 one = FrameGetChild(summary, SCORE_SUMMARY_CHILD_TEXT)) {
      EXPECT_EQ(Color(one), SCORE_SUMMARY_ONE_TEXT_COLOR) << s.what;
      TArray<char16_t> stored;
      FrameSendMessage(one, CTLTEXT_MSG_GET_TEXT, nullptr, &stored);
      EXPECT_EQ(std::u16string(stored.Ptr()), a) << s.what;
    } else {
      EXPECT_EQ(Color(FrameGetChild(summary, SCORE_SUMMARY_CHILD_TEXT_A)), Dark(s.colourA));
      EXPECT_EQ(Color(FrameGetChild(summary, SCORE_SUMMARY_CHILD_TEXT_B)), Dark(s.colourB));
    }
    // The highlights of this step go before the next record.
    for (u32 effect : {SCORE_SUMMARY_CHILD_EFFECT_A, SCORE_SUMMARY_CHILD_EFFECT_B})
      if (const u32 f = FrameGetChild(summary, effect))
        FrameDestroy(f);
  }
  FrameDestroy(summary);
}

// ---- the history graph's line and labels ----

TEST(ScoreHistoryLineTest, VertexAndIndexCountsFollowTheVisibleStretch) {
  struct Case {
    const char* what;
    u32 samples;
    u32 scroll;
    float width;
    u32 vertices;
  };
  const Case cases[] = {
      {"an hour across 1024 units", 1800, 0, 1024, 3 * 1024 - 2},
      {"ten samples", 10, 0, 1024, 28},
      {"the last two", 10, 16, 1024, 4},
      {"an odd offset is the even one below", 10, 17, 1024, 4},
      {"one sample left", 10, 18, 1024, 0},
      {"past the end", 10, 40, 1024, 0},
      {"one sample", 1, 0, 1024, 0},
      {"a narrow graph", 1800, 0, 3.5f, 7},
      // 16-bit indices: the stretch stops at 21845 points.
      {"clamped", 30000, 0, 100000, 3 * 21845 - 2},
  };
  for (const Case& c : cases) {
    std::vector<u8> samples(c.samples);
    for (u32 i = 0; i < c.samples; ++i)
      samples[i] = u8((i * 37) % 256);
    ScoreLineGeometry line;
    ScoreHistoryBuildLine(samples.data(), c.samples, c.scroll, c.width, 256, &line);
    EXPECT_EQ(line.VertexCount(), c.vertices) << c.what;
    EXPECT_EQ(line.indices.size(), c.vertices >= 4 ? 3 * c.vertices - 6 : 0u) << c.what;
    EXPECT_LE(line.VertexCount(), SCORE_HISTORY_MAX_VERTICES) << c.what;
    for (u16 i : line.indices)
      ASSERT_LT(i, line.VertexCount()) << c.what;
  }
}

TEST(ScoreHistoryLineTest, AFlatLineIsThreeUnitsThickFromTheOffset) {
  const std::vector<u8> samples(8, 255);
  ScoreLineGeometry line;
  ScoreHistoryBuildLine(samples.data(), 8, 4, 100, 256, &line);
  ASSERT_EQ(line.VertexCount(), 3u * 6 - 2);
  // The first point's two vertices, 1.5 above and below y = 256.
  EXPECT_FLOAT_EQ(line.vertices[0], 4);
  EXPECT_FLOAT_EQ(line.vertices[1], 256 + 1.5f);
  EXPECT_FLOAT_EQ(line.vertices[5], 4);
  EXPECT_FLOAT_EQ(line.vertices[6], 256 - 1.5f);
  // The last point 32/15 units per sample further right.
  const size_t last = (line.VertexCount() - 2) * 5;
  EXPECT_NEAR(line.vertices[last], 4 + 5 * SCORE_HISTORY_STEP, 1e-4);
  // A value of 0 lies at y = 12.
  const std::vector<u8> zeros(4, 0);
  ScoreHistoryBuildLine(zeros.data(), 4, 0, 100, 256, &line);
  EXPECT_FLOAT_EQ(line.vertices[1], SCORE_HISTORY_BASE + 1.5f);
}

TEST(ScoreHistoryLineTest, LabelsHaveTwoFieldsBelowAnHour) {
  const std::pair<u32, const char16_t*> cases[] = {
      {0, u"00:00"}, {30, u"00:30"}, {3599, u"59:59"}, {3600, u"1:00:00"}, {36061, u"10:01:01"}};
  for (const auto& [seconds, text] : cases)
    EXPECT_EQ(ScoreHistoryLabelText(seconds), text) << seconds;
}

// ---- the graph and the chart window ----

class ScoreChartTest : public ScoreFrameTest {
 protected:
  void SetUp() override {
    ScoreFrameTest::SetUp();
    CharCliReset();
    ScoreChartResetLastType();
    m_parent = FrameCreate(0, 0, 60, &RecordingProc, nullptr, nullptr);
    Notices().clear();
  }
  void TearDown() override {
    if (FrameIsValid(m_parent))
      FrameDestroy(m_parent);
    CharCliReset();
    ScoreFrameTest::TearDown();
  }
  static std::vector<std::pair<u32, u32>>& Notices() {
    static std::vector<std::pair<u32, u32>> s_notices;  // notify id, value
    return s_notices;
  }
  static u32 RecordingProc(const FrameMsgHeader* hdr, void* msg, void* param) {
    if (hdr->msgId == FRAME_MSG_NOTIFY) {
      const auto* n = static_cast<const FrameNotifyRecord*>(msg);
      if (n && n->notifyId >= FRAME_NOTIFY_EX && FrameGetParent(n->frameId) == hdr->frameId)
        Notices().push_back({n->notifyId, n->value});
    }
    return FrameCallBaseProc(hdr, msg, param);
  }
  static void Samples(u32 team, u32 type, u32 count, u32 value = 100) {
    for (u32 i = 0; i < count; ++i) {
      const CharMsgScoreSample m{CHARMSG_SCORE_SAMPLE, team, type, (value + i) % 256};
      ICharOnProgressRow(CHARMSG_SCORE_SAMPLE, &m);
    }
  }
  static ScoreHistoryState State(u32 graph) {
    ScoreHistoryState s{};
    FrameSendMessage(graph, SCORE_HISTORY_MSG_STATE, nullptr, &s);
    return s;
  }
  u32 Graph(u32 type, float width = 320) {
    const u32 graph = FrameCreate(m_parent, 0, 0, &ScoreHistoryProc, &type, nullptr);
    const float pos[2] = {0, 0}, size[2] = {width, 200};
    FrameSetRect(graph, pos, size);
    FrameLayoutPass();
    return graph;
  }
  u32 m_parent = 0;
};

TEST_F(ScoreChartTest, TheGraphFollowsItsTypeScrollSeriesAndSamples) {
  Samples(1, 2, 100);
  Samples(2, 2, 100, 50);
  Samples(2, 0, 10);
  const u32 graph = Graph(2);
  ScoreHistoryState s = State(graph);
  EXPECT_EQ(s.type, 2u);
  EXPECT_EQ(s.seriesCount, 2u);
  EXPECT_EQ(s.enabledMask, 3u);
  EXPECT_EQ(s.width, 320.0f);
  EXPECT_EQ(s.vertexCount[0], 3u * 100 - 2);
  // The first layout reports the extent: 2 x 100 samples - 320 is below 0.
  ASSERT_FALSE(Notices().empty());
  EXPECT_EQ(Notices().back(), (std::pair<u32, u32>{SCORE_HISTORY_NOTIFY_EXTENT, 0}));
  // Labels every 32 units over the width and one more step.
  EXPECT_EQ(s.labelCount, 11u);
  // Scrolling: an odd offset is the even one below; labels from the
  // offset rounded down to 32 (30 seconds a step).
  FrameSendMessage(graph, SCORE_HISTORY_MSG_SCROLL, FrameMsgValue(101), nullptr);
  s = State(graph);
  EXPECT_EQ(s.scroll, 100u);
  EXPECT_EQ(s.firstLabelSeconds, 90u);
  FrameSendMessage(graph, SCORE_HISTORY_MSG_SCROLL, FrameMsgValue(0), nullptr);
  // Another type: series 2 has 10 samples of type 0, series 1 none.
  FrameSendMessage(graph, SCORE_HISTORY_MSG_TYPE, FrameMsgValue(0), nullptr);
  IFrame::Send(IFrame::FromId(graph), FRAME_MSG_PRE_RENDER, nullptr, nullptr);
  s = State(graph);
  EXPECT_EQ(s.vertexCount[0], 0u);
  EXPECT_EQ(s.vertexCount[1], 28u);
  // A series hidden, then shown.
  ScoreSeriesEnable off{1, 0};
  FrameSendMessage(graph, SCORE_HISTORY_MSG_ENABLE, &off, nullptr);
  EXPECT_EQ(State(graph).enabledMask, 1u);
  // New samples tell the extent.
  FrameSendMessage(graph, SCORE_HISTORY_MSG_TYPE, FrameMsgValue(2), nullptr);
  Notices().clear();
  Samples(1, 2, 200);
  ASSERT_FALSE(Notices().empty());
  EXPECT_EQ(Notices().back(), (std::pair<u32, u32>{SCORE_HISTORY_NOTIFY_EXTENT, 2 * 300 - 320}));
  // A new team reloads the series.
  Samples(3, 2, 5);
  EXPECT_EQ(State(graph).seriesCount, 3u);
}

TEST_F(ScoreChartTest, TheChartRemembersItsTypeAndAChartAtItsEndFollowsNewSamples) {
  Samples(1, 2, 100);
  const auto open = [&] {
    const u32 chart = FrameCreate(m_parent, 0, 1, &ScoreChartProc, nullptr, u"ScoreChart");
    const float pos[2] = {0, 0}, size[2] = {520, 330};
    FrameSetRect(chart, pos, size);
    FrameLayoutPass();
    return chart;
  };
  u32 chart = open();
  EXPECT_EQ(State(FrameGetChild(chart, SCORE_CHART_CHILD_HISTORY)).type, 2u) << "first: type 2";
  // The player picks type 0: the graph plots it and the next window opens on it.
  const u32 list = FrameGetChild(chart, SCORE_CHART_CHILD_DROPLIST);
  u32 index = 99;
  for (u32 i = 0; i < 3; ++i)
    if (CtlDropListGetItemData(list, i) == 0)
      index = i;
  ASSERT_LT(index, 3u);
  FrameSendMessage(list, CTL_DROPLIST_MSG_SELECT, FrameMsgValue(index), nullptr);
  FrameNotifyRecord n = {list, SCORE_CHART_CHILD_DROPLIST, CTL_DROPLIST_NOTIFY_SELECTION, index, 0};
  IFrame::Send(IFrame::FromId(chart), FRAME_MSG_NOTIFY, &n, nullptr);
  EXPECT_EQ(State(FrameGetChild(chart, SCORE_CHART_CHILD_HISTORY)).type, 0u);
  EXPECT_EQ(ScoreChartGetLastType(), 0u);
  FrameDestroy(chart);
  chart = open();
  EXPECT_EQ(State(FrameGetChild(chart, SCORE_CHART_CHILD_HISTORY)).type, 0u) << "reopened";
  FrameDestroy(chart);
  ScoreChartResetLastType();

  chart = open();
  const u32 graph = FrameGetChild(chart, SCORE_CHART_CHILD_HISTORY);
  const u32 bar = FrameGetChild(chart, SCORE_CHART_CHILD_SCROLL);
  const float width = State(graph).width;
  const auto upper = [&] {
    s32 range[2] = {0, 0};
    FrameSendMessage(bar, CTL_SCROLL_MSG_GET_RANGE, nullptr, range);
    return range[1];
  };
  const auto pos = [&] {
    s32 p = 0;
    FrameSendMessage(bar, CTL_SCROLL_MSG_GET_POS, nullptr, &p);
    return p;
  };
  // Samples beyond the width: the range grows, and the chart at its end
  // follows them.
  Samples(1, 2, 400);
  const s32 extent = s32(2 * 500 - s32(width));
  EXPECT_EQ(upper(), extent + 32);
  EXPECT_EQ(State(graph).scroll, u32(pos()) & ~1u);
  EXPECT_GE(pos(), upper() - 32) << "at the end";
  // Line and page steps of the bar.
  struct Step {
    u32 notify;
    s32 delta;
  };
  FrameSendMessage(bar, CTL_SCROLL_MSG_SET_POS, FrameMsgValue(200), nullptr);
  for (const Step& s :
       {Step{CTL_SCROLL_NOTIFY_STEP_INC, 32}, Step{CTL_SCROLL_NOTIFY_STEP_DEC, -32},
        Step{CTL_SCROLL_NOTIFY_PAGE_INC, 128}, Step{CTL_SCROLL_NOTIFY_PAGE_DEC, -128}}) {
    const s32 before = pos();
    FrameNotifyRecord step = {bar, SCORE_CHART_CHILD_SCROLL, s.notify, 0, 0};
    IFrame::Send(IFrame::FromId(chart), FRAME_MSG_NOTIFY, &step, nullptr);
    EXPECT_EQ(pos(), before + s.delta) << s.notify;
    EXPECT_EQ(State(graph).scroll, u32(pos())) << s.notify;
  }
  // Scrolled back in time it stays put as samples arrive.
  Samples(1, 2, 100);
  EXPECT_EQ(pos(), 200);
  EXPECT_EQ(upper(), s32(2 * 600 - s32(width)) + 32);
}

// ---- the score boxes ----

TEST(ScoreBoxIconTest, KindsWithoutAnIcon) {
  for (u32 kind = 0; kind < 24; ++kind) {
    const bool none = kind == 11 || kind == 12 || kind == 13 || kind == 15 || kind >= 18;
    EXPECT_EQ(ScoreBoxHasIcon(kind), !none) << kind;
  }
}

class ScoreBoxTest : public ScoreFrameTest {
 protected:
  void SetUp() override {
    ScoreFrameTest::SetUp();
    m_boxes = FrameCreate(0, 0, 70, &ScoreBoxesProc, nullptr, nullptr);
    Place(0, 500, 466, 208);
  }
  void Place(float x, float y, float w, float h) {
    const float pos[2] = {x, y}, size[2] = {w, h};
    FrameSetRect(m_boxes, pos, size);
    FrameLayoutPass();
  }
  void Box(u32 id, u32 flags, u32 value, u32 icon = 0) {
    UiMsgScoreBox m{id, {flags, 0, 8, 0xFFFFFFFF, value, 0xFFFFFFFF, icon, 1}};
    FrameBroadcastMessage(UI_MSG_SCORE_BOX_SET, &m, nullptr);
    FrameLayoutPass();
  }
  std::vector<u32> Ids() const {
    std::vector<u32> ids;
    for (u32 c = FrameGetRelative(m_boxes, FRAME_RELATION_FIRST_CHILD, 0); c;
         c = FrameGetRelative(m_boxes, FRAME_RELATION_NEXT_SIBLING, c))
      if (!FrameIsDestroying(c))
        ids.push_back(FrameGetChildId(c));
    std::sort(ids.begin(), ids.end());
    return ids;
  }
  float Y(u32 id) const {
    float at[2] = {0, 0}, size[2] = {0, 0}, parent[2] = {0, 0};
    u32 anchors = 0;
    FrameGetGeometry(FrameGetChild(m_boxes, id), at, size, parent, &anchors);
    return at[1];
  }
  u32 m_boxes = 0;
};

TEST_F(ScoreBoxTest, BoxesComeAndGoAndIdsAboveFiveAreDropped) {
  Box(0, 0, 8);
  Box(3, 0, 8);
  Box(6, 0, 8);  // logged and dropped
  EXPECT_EQ(Ids(), (std::vector<u32>{0, 3}));
  const u32 first = FrameGetChild(m_boxes, 0);
  Box(0, 0, 4);
  EXPECT_EQ(FrameGetChild(m_boxes, 0), first) << "updated in place";
  const u32 remove = 3;
  FrameBroadcastMessage(UI_MSG_SCORE_BOX_REMOVED, const_cast<u32*>(&remove), nullptr);
  EXPECT_EQ(Ids(), (std::vector<u32>{0}));
  const u32 wild = 77;
  FrameBroadcastMessage(UI_MSG_SCORE_BOX_REMOVED, const_cast<u32*>(&wild), nullptr);
  EXPECT_EQ(Ids(), (std::vector<u32>{0}));
}

TEST_F(ScoreBoxTest, ACountdownComesWithItsFlagAndGoesAtOnce) {
  Box(1, SCORE_BOX_FLAG_COUNTDOWN, 0);
  const u32 box = FrameGetChild(m_boxes, 1);
  ASSERT_NE(box, 0u);
  EXPECT_NE(FrameGetChild(box, SCORE_BOX_CHILD_COUNTDOWN), 0u);
  EXPECT_EQ(FrameGetChild(box, SCORE_BOX_CHILD_VALUE), 0u) << "no value text";
  EXPECT_NE(FrameGetChild(box, SCORE_BOX_CHILD_TITLE), 0u);
  Box(1, 0, 8);
  EXPECT_EQ(FrameGetChild(box, SCORE_BOX_CHILD_COUNTDOWN), 0u);
  EXPECT_NE(FrameGetChild(box, SCORE_BOX_CHILD_VALUE), 0u);
  // Its timer stopped: running the timers changes nothing.
  FrameRunTimers(1.0f);
  EXPECT_EQ(FrameGetChild(box, SCORE_BOX_CHILD_COUNTDOWN), 0u);
  // A changed value starts the highlight; the first value did not.
  EXPECT_EQ(FrameGetChild(box, SCORE_BOX_CHILD_EFFECT), 0u);
  Box(1, 0, 4);
  EXPECT_NE(FrameGetChild(box, SCORE_BOX_CHILD_EFFECT), 0u);
}

// The value with its icon: unframed, the text centred in the box and the
// icon after it; framed, text and icon centred together.
TEST_F(ScoreBoxTest, AnUnframedBoxCentresItsTextAndAFramedOneTextAndIcon) {
  const auto rect = [](u32 frame) {
    std::array<float, 4> r = {0, 0, 0, 0};
    FrameGetRect(r.data(), frame);
    return r;
  };
  for (const bool framed : {false, true}) {
    Box(0, framed ? SCORE_BOX_FLAG_FRAMED : 0, 8, 4);
    const u32 box = FrameGetChild(m_boxes, 0);
    ASSERT_NE(box, 0u);
    const u32 icon = FrameGetChild(box, SCORE_BOX_CHILD_ICON);
    ASSERT_NE(icon, 0u) << "kind 4 has an icon";
    const auto value = rect(FrameGetChild(box, SCORE_BOX_CHILD_VALUE));
    const auto image = rect(icon);
    const float middle = (rect(box)[0] + rect(box)[2]) / 2;
    EXPECT_FLOAT_EQ(image[0], value[2]) << "the icon follows the text";
    EXPECT_FLOAT_EQ(image[2] - image[0], SCORE_BOX_ICON_SIZE);
    if (framed)
      EXPECT_FLOAT_EQ((value[0] + image[2]) / 2, middle) << "framed";
    else
      EXPECT_FLOAT_EQ((value[0] + value[2]) / 2, middle) << "unframed";
  }
}

// A box without an icon measures as high as one with an icon.
TEST_F(ScoreBoxTest, ABoxWithoutAnIconKeepsTheIconsHeight) {
  Box(0, 0, 8, 4);
  Box(1, 0, 8, 11);
  ASSERT_NE(FrameGetChild(FrameGetChild(m_boxes, 0), SCORE_BOX_CHILD_ICON), 0u);
  ASSERT_EQ(FrameGetChild(FrameGetChild(m_boxes, 1), SCORE_BOX_CHILD_ICON), 0u);
  float with[2] = {0, 0}, without[2] = {0, 0};
  const float avail[2] = {150, 100};
  FrameMeasure(with, FrameGetChild(m_boxes, 0), avail);
  FrameMeasure(without, FrameGetChild(m_boxes, 1), avail);
  EXPECT_GE(with[1], SCORE_BOX_ICON_SIZE);
  EXPECT_FLOAT_EQ(without[1], with[1]);
}

TEST_F(ScoreBoxTest, TheContainerLaysOutRowsFromItsEdgeAndColumnsWhenTall) {
  for (u32 id : {0u, 1u, 2u, 3u})
    Box(id, 0, 8);
  // In the upper half: the first line at the top, the second below it.
  u32 flags = 0;
  FrameSendMessage(m_boxes, SCORE_BOXES_MSG_FLAGS, nullptr, &flags);
  EXPECT_EQ(flags & (SCORE_BOXES_UPPER | SCORE_BOXES_TALL), SCORE_BOXES_UPPER);
  EXPECT_GT(Y(0), Y(3));
  // Moved to the lower half: laid out again from the bottom.
  Place(0, 20, 466, 208);
  FrameSendMessage(m_boxes, SCORE_BOXES_MSG_FLAGS, nullptr, &flags);
  EXPECT_EQ(flags & SCORE_BOXES_UPPER, 0u);
  EXPECT_LT(Y(0), Y(3));
  // Taller than wide: columns.
  Place(0, 300, 308, 316);
  FrameSendMessage(m_boxes, SCORE_BOXES_MSG_FLAGS, nullptr, &flags);
  EXPECT_NE(flags & SCORE_BOXES_TALL, 0u);
  float size[2] = {0, 0};
  FrameMeasureDefault(size, m_boxes);
  EXPECT_EQ(size[0], 308.0f);
  EXPECT_EQ(size[1], 316.0f);
}

}  // namespace scoresummary_test
