// The effect floater's key tracks and run, the upkeep information's lines,
// and the agent status dot's marks, layout and messages.
#include "game/ui/game/controls/gmeffectfloater.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctltest_util.h"
#include "engine/controls/ctltext.h"
#include "engine/frame/frameimagelist.h"
#include "game/agentview/av.h"
#include "game/agentview/avcharaction.h"
#include "tools/testing/qvtest.h"

namespace gmeffectfloater_test {

using namespace ctltest;

// ---- key tracks ----

TEST(GmEffectFloater, ScalarTrackByEasing) {
  // Keys at 0, 1 and 3 s: 0 → 10 by the second key's easing, then 10 → 20
  // by the third's.
  struct Case {
    u32 easing;
    float t, value;
  };
  for (const Case& c : std::vector<Case>{{1, 0.5f, 5},
                                         {2, 0.5f, 1.25f},
                                         {3, 0.125f, 5},
                                         {0, 0.99f, 0},  // held until the key's time
                                         {0, 1, 10},     // then jumps
                                         {7, 0.5f, 0},   // unknown easing holds too
                                         {1, 2, 15},
                                         {1, 3, 20},
                                         {1, 100, 20},  // past the last key
                                         {1, -1, 0}}) {
    GmFloaterScalarKey keys[] = {{5, 3, 0}, {1, c.easing, 10}, {2, 1, 20}};
    GmEffectFloaterTimes(keys, 3);
    EXPECT_FLOAT_EQ(keys[0].duration, 0) << "the first key starts at 0 whatever it says";
    EXPECT_EQ(keys[0].easing, 0u);
    EXPECT_FLOAT_EQ(keys[2].duration, 3);
    EXPECT_NEAR(GmEffectFloaterEvalScalar(keys, 3, c.t, -1), c.value, 1e-4)
        << "easing " << c.easing << " at " << c.t;
  }
  EXPECT_FLOAT_EQ(GmEffectFloaterEvalScalar(nullptr, 0, 1, 0.75f), 0.75f) << "no keys";
  GmFloaterScalarKey one[] = {{0, 0, 4}};
  EXPECT_FLOAT_EQ(GmEffectFloaterEvalScalar(one, 1, 0.5f, 0), 4);
}

TEST(GmEffectFloater, PointTrackFollowsTheNextKeysEasing) {
  struct Case {
    u32 easing;
    float t, x, y;
  };
  for (const Case& c : std::vector<Case>{
           {1, 1, 5, 10}, {2, 1, 1.25f, 2.5f}, {0, 1, 0, 0}, {1, 2, 10, 20}, {1, 9, 10, 20}}) {
    GmFloaterPointKey keys[] = {{0, 0, 0, 0}, {2, c.easing, 10, 20}};
    GmEffectFloaterTimes(keys, 2);
    float out[2] = {-1, -1};
    GmEffectFloaterEvalPoint(out, keys, 2, c.t);
    EXPECT_NEAR(out[0], c.x, 1e-4) << c.easing << " " << c.t;
    EXPECT_NEAR(out[1], c.y, 1e-4) << c.easing << " " << c.t;
  }
}

class GmEffectFloaterTest : public CtlTextFixture {
 protected:
  // Ticks of 250 ms and more reach the frames unsmoothed.
  static void Tick(float seconds) { FrameTick(u32(seconds * 1000 + 0.5f)); }
  static GmEffectFloaterState State(u32 f) {
    GmEffectFloaterState s = {};
    EXPECT_TRUE(GmEffectFloaterGetState(f, &s));
    return s;
  }
  size_t Done(u32 f) {
    size_t n = 0;
    for (const Notified& note : NotifyLog())
      n += note.frameId == f && note.notifyId == GM_EFFECT_FLOATER_NOTIFY_DONE;
    return n;
  }
};

TEST_F(GmEffectFloaterTest, RunsTheLongestTrackThenHoldsAndNotifiesOnce) {
  // Opacity 0.5 s, position 1.0 s, scale 0.75 s.
  const GmFloaterScalarKey opacity[] = {{0, 0, 0}, {0.5f, 1, 1}};
  const GmFloaterPointKey position[] = {{0, 0, 0, 0}, {0.25f, 1, 10, 0}, {0.75f, 1, 10, 40}};
  const GmFloaterScalarKey scale[] = {{0, 0, 0.5f}, {0.75f, 1, 2}};
  GmEffectFloaterCreate create = {nullptr, 0, 0, 32, 32, 32, 32, opacity, 2, position, 3, scale, 2};
  const u32 f = FrameCreate(parent, 0x80, 3, &GmEffectFloaterProc, &create, nullptr);
  ASSERT_NE(f, 0u);
  GmEffectFloaterState s = State(f);
  EXPECT_FLOAT_EQ(s.duration, 1.0f);
  EXPECT_FLOAT_EQ(s.opacity, 0) << "the values at time 0 from the start";
  EXPECT_FLOAT_EQ(s.scale, 0.5f);
  struct Step {
    float dt;
    float elapsed, opacity, scale, x, y;
    bool done;
  };
  for (const Step& step : std::vector<Step>{{0.25f, 0.25f, 0.5f, 1, 10, 0, false},
                                            {0.5f, 0.75f, 1, 2, 10, 26.666666f, false},
                                            {0.5f, 1.0f, 1, 2, 10, 40, true}}) {
    SCOPED_TRACE(step.elapsed);
    Tick(step.dt);
    s = State(f);
    EXPECT_FLOAT_EQ(s.elapsed, step.elapsed) << "clamped to the duration";
    EXPECT_NEAR(s.opacity, step.opacity, 1e-5);
    EXPECT_NEAR(s.scale, step.scale, 1e-5);
    EXPECT_NEAR(s.position[0], step.x, 1e-4);
    EXPECT_NEAR(s.position[1], step.y, 1e-4);
    EXPECT_EQ(s.done, step.done);
  }
  EXPECT_EQ(Done(f), 1u);
  Tick(0.5f);
  EXPECT_EQ(Done(f), 1u) << "told once";
  EXPECT_FLOAT_EQ(State(f).elapsed, 1.0f);
  FrameDestroy(f);
}

TEST_F(GmEffectFloaterTest, EmptyTracksEndAtOnceAndAnEmptyRectangleIsNotDrawn) {
  GmEffectFloaterCreate create = {nullptr, 5, 5, 5, 9, 32, 32, nullptr, 0, nullptr, 0, nullptr, 0};
  const u32 f = FrameCreate(parent, 0, 3, &GmEffectFloaterProc, &create, nullptr);
  ASSERT_NE(f, 0u);
  const GmEffectFloaterState s = State(f);
  EXPECT_FLOAT_EQ(s.duration, 0);
  EXPECT_FLOAT_EQ(s.opacity, 1);
  EXPECT_FLOAT_EQ(s.scale, 1);
  Tick(0.25f);
  EXPECT_EQ(Done(f), 1u);
  GmEffectFloaterState other = {};
  EXPECT_FALSE(GmEffectFloaterGetState(parent, &other)) << "not a floater";
  FrameDestroy(f);
}

// ---- the upkeep information ----

TEST_F(GmEffectFloaterTest, UpkeepInformationLinesAndColours) {
  // A skill id past the table and no caster: both logged or replaced, never
  // asserted.
  GmUpkeepInfoCreate create = {12, 99999, 0};
  const u32 tip = FrameCreate(parent, 0, 4, &GmUpkeepInfoProc, &create, nullptr);
  ASSERT_NE(tip, 0u);
  Finish();
  struct Case {
    u32 child;
    u32 colour;
  };
  for (const Case& c : std::vector<Case>{{GM_UPKEEP_INFO_CHILD_SKILL, 0xFFFFFF80},
                                         {GM_UPKEEP_INFO_CHILD_CASTER, 0xFFFFFFFF},
                                         {GM_UPKEEP_INFO_CHILD_LINE, 0xFFFFFFFF}}) {
    const u32 text = FrameGetChild(tip, c.child);
    ASSERT_NE(text, 0u) << c.child;
    u32 colour = 0;
    FrameSendMessage(text, CTLTEXT_MSG_GET_COLOR, nullptr, &colour);
    EXPECT_EQ(colour, c.colour) << c.child;
  }
  // No caster: text 704; the last line text 1114; an unknown skill shows
  // text 704 too.
  struct Line {
    u32 child, text;
  };
  for (const Line& l : std::vector<Line>{{GM_UPKEEP_INFO_CHILD_SKILL, 704},
                                         {GM_UPKEEP_INFO_CHILD_CASTER, 704},
                                         {GM_UPKEEP_INFO_CHILD_LINE, 1114}}) {
    TArray<char16_t> stored;
    FrameSendMessage(FrameGetChild(tip, l.child), CTLTEXT_MSG_GET_TEXT, nullptr, &stored);
    EXPECT_EQ(std::u16string(stored.Ptr()), Coded(l.text)) << l.child;
  }
  bool logged = false;
  for (const std::u16string& line : LogLines())
    logged = logged || Narrow(line).find("unknown skill 99999") != std::string::npos;
  EXPECT_TRUE(logged);
  // The lines stack from the top: the tip is as high as the three.
  float dims[2] = {0, 0};
  const float avail[2] = {300, 200};
  FrameMeasure(dims, tip, avail);
  float one[2] = {0, 0};
  FrameMeasure(one, FrameGetChild(tip, GM_UPKEEP_INFO_CHILD_LINE), avail);
  EXPECT_GE(dims[1], 3 * one[1]);
  FrameDestroy(tip);
}

// ---- the agent status dot ----

struct StatusMsg {
  u32 agent, flags, changed;
};

class GmStatusDotTest : public GmEffectFloaterTest {
 protected:
  // The agent as the create parameter; no agent view runs here, so it is
  // not a character: the marks start hidden and follow the messages.
  u32 Dot(u32 agent) {
    return FrameCreate(parent, 0, 5, &GmAgentStatusDotProc,
                       reinterpret_cast<void*>(unsigned_ptr(agent)), nullptr);
  }
  static std::vector<u32> Shown(u32 d) {
    std::vector<u32> ids;
    for (u32 i = 0; i <= GM_STATUS_DOT_STATUS_CHILDREN; ++i)
      if (const u32 c = FrameGetChild(d, i); c && FrameIsVisible(c))
        ids.push_back(i);
    return ids;
  }
  static void Status(u32 agent, u32 flags, u32 changed) {
    StatusMsg m = {agent, flags, changed};
    FrameBroadcastMessage(UI_MSG_AGENT_STATUS_CHANGED, &m, nullptr);
  }
  static void Combo(u32 agent, u32 state) {
    UiMsgAgentMark m = {agent, state};
    FrameBroadcastMessage(UI_MSG_AGENT_MARK_CHANGED, &m, nullptr);
  }
};

TEST_F(GmStatusDotTest, StatusFlagsShowTheirMarks) {
  struct Case {
    u32 flags, changed;
    std::vector<u32> shown;
    float width;
  };
  for (const Case& c :
       std::vector<Case>{{0x80 | 0x8000, 0x80 | 0x8000, {1, 4}, 32},
                         {0x2 | 0x800, 0x8882, {2, 3}, 32},
                         {0x8882, 0x8882, {1, 2, 3, 4}, 64},
                         {0x8882, 0x1, {}, 0},  // a change of other flags leaves the marks
                         {0x10, 0x8882, {}, 0}}) {
    SCOPED_TRACE(c.flags);
    const u32 d = Dot(7);
    EXPECT_TRUE(Shown(d).empty()) << "hidden at creation";
    Status(7, c.flags, c.changed);
    Status(8, 0x8882, 0x8882);  // another agent's
    EXPECT_EQ(Shown(d), c.shown);
    float dims[2] = {0, 0};
    const float avail[2] = {200, 16};
    FrameMeasure(dims, d, avail);
    EXPECT_FLOAT_EQ(dims[0], c.width);
    EXPECT_FLOAT_EQ(dims[1], 16);
    FrameDestroy(d);
  }
}

TEST_F(GmStatusDotTest, ShownMarksLineUpFromTheRightCentred) {
  const u32 d = Dot(7);
  Place(d, 0, 0, 100, 20);
  Status(7, 0x80 | 0x8000, 0x8882);
  Combo(7, 2);
  FrameLayoutPass();
  struct Case {
    u32 child;
    float x;
  };
  // Child order 0, 1, 4 from the right edge leftward, 16 square, y = 2.
  for (const Case& c : std::vector<Case>{{0, 84}, {1, 68}, {4, 52}}) {
    float rect[4];
    FrameGetRect(rect, FrameGetChild(d, c.child));
    EXPECT_FLOAT_EQ(rect[0], c.x) << c.child;
    EXPECT_FLOAT_EQ(rect[1], 2) << c.child;
    EXPECT_FLOAT_EQ(rect[2] - rect[0], 16) << c.child;
    EXPECT_FLOAT_EQ(rect[3] - rect[1], 16) << c.child;
  }
  // A 10-high space makes 10-unit marks.
  float dims[2] = {0, 0};
  const float avail[2] = {200, 10};
  FrameMeasure(dims, d, avail);
  EXPECT_FLOAT_EQ(dims[0], 30);
  EXPECT_FLOAT_EQ(dims[1], 10);
  FrameDestroy(d);
}

TEST_F(GmStatusDotTest, ComboMarkFollowsTheOwnAgentOnly) {
  const u32 d = Dot(7);
  struct Step {
    u32 agent, state;
    bool shown;
    u32 cell;
  };
  for (const Step& s : std::vector<Step>{{7, 1, true, 0},
                                         {7, 3, true, 2},
                                         {9, 2, false, 2},  // another agent hides it
                                         {7, 2, true, 1},
                                         {7, 0, false, 1},
                                         {7, 4, false, 1},  // out of range: logged, hidden
                                         {7, 0xFFFFFFFF, false, 1}}) {
    SCOPED_TRACE(s.state);
    Combo(s.agent, s.state);
    const u32 c = FrameGetChild(d, GM_STATUS_DOT_CHILD_COMBO);
    EXPECT_EQ(FrameIsVisible(c), s.shown);
    HFrameImageList list = nullptr;
    u32 cell = 99;
    CtlImageListGetImage(c, &list, &cell);
    HandleCloseSafe(list);
    EXPECT_EQ(cell, s.cell);
  }
  bool logged = false;
  for (const std::u16string& line : LogLines())
    logged = logged || Narrow(line).find("combo state 4 out of range") != std::string::npos;
  EXPECT_TRUE(logged);
  FrameDestroy(d);
}

TEST_F(GmStatusDotTest, AnAgentWithoutACharacterViewShowsNothing) {
  // The status control names the agent with control message 70 too.
  const u32 d = Dot(0);
  const u32 seven = 7;
  FrameSendMessage(d, GM_STATUS_DOT_MSG_SET_AGENT, const_cast<u32*>(&seven), nullptr);
  Status(7, 0x8882, 0x8882);
  Combo(7, 1);
  EXPECT_EQ(Shown(d).size(), 5u);
  const u32 stranger = 12345;
  GmAgentStatusDotSetAgent(d, stranger);
  EXPECT_TRUE(Shown(d).empty());
  GmAgentStatusDotSetAgent(parent, stranger);  // not a status dot: ignored
  FrameDestroy(d);
}

}  // namespace gmeffectfloater_test
