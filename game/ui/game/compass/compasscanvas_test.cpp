// The canvas over the real character client: received strokes revealed
// and faded, pings and their limit, the own stroke's knots in batches of at
// most 16 about 250 ms apart, and the limits on others' drawings.
#include "game/ui/game/compass/compasscanvas.h"

#include <algorithm>
#include <cmath>

#include "engine/gr/grmatrix.h"
#include "engine/gr/grmodel.h"
#include "game/ui/game/compass/compasstest_util.h"

namespace compasstest {

namespace {

const float kRect[4] = {0, 10, 100, 110};
const float kCentre[2] = {0, 0};
const float kNorth[2] = {0, 1};

u32 Revealed(const CCompassCanvas& canvas) {
  const std::vector<float>& i = canvas.GetIntensities();
  return u32(std::count_if(i.begin(), i.end(), [](float v) { return v > 0; }));
}

}  // namespace

TEST_F(CompassTest, ReceivedStrokeRevealedEvery25MsAndFades) {
  CCompassCanvas canvas(0, kRect, nullptr);
  const s32 knots[5][2] = {{0, 0}, {5, 0}, {10, 5}, {15, 5}, {20, 10}};
  canvas.OnRemoteStroke(7, 3, 5, knots);
  canvas.PreRender(kCentre, kNorth);
  EXPECT_EQ(canvas.GetIntensities().size(), 5u);
  EXPECT_EQ(Revealed(canvas), 0u) << "the first knot waits 25 ms";
  for (u32 step = 1; step <= 6; ++step) {
    TimeAdvance(25);
    canvas.PreRender(kCentre, kNorth);
    EXPECT_EQ(Revealed(canvas), std::min(step, 5u)) << step * 25 << " ms";
  }
  // From then on each knot fades by 1 - (age / 5)^2 of its own age.
  struct Case {
    u32 atMs;  // since the stroke arrived
    float first;
  } cases[] = {{2500, 0.75f}, {4000, 0.36f}, {4975, 0.01f}};
  u32 now = 150;
  for (const Case& c : cases) {
    TimeAdvance(c.atMs - now);
    now = c.atMs;
    canvas.PreRender(kCentre, kNorth);
    ASSERT_FALSE(canvas.GetIntensities().empty()) << c.atMs;
    EXPECT_NEAR(canvas.GetIntensities()[0], c.first, 0.01) << c.atMs;
    EXPECT_EQ(canvas.GetStrokeCounts(), std::vector<u32>{5}) << c.atMs;
  }
  TimeAdvance(200);  // 5.175 s: every knot older than five seconds
  canvas.PreRender(kCentre, kNorth);
  EXPECT_TRUE(canvas.GetStrokes().empty());
  EXPECT_EQ(canvas.GetVertexCount(), 0u);
}

TEST_F(CompassTest, StripSizeFollowsPointsAndStrokes) {
  CCompassCanvas canvas(0, kRect, nullptr);
  const s32 a[3][2] = {{0, 0}, {5, 0}, {10, 5}};
  const s32 b[4][2] = {{-5, 0}, {-5, 5}, {-10, 5}, {-10, 10}};
  canvas.OnRemoteStroke(7, 1, 3, a);
  canvas.OnRemoteStroke(8, 1, 4, b);
  TimeAdvance(200);
  canvas.PreRender(kCentre, kNorth);
  // I points in J strokes: 2 (4I - 3J) vertices, 24 (I - J) indices.
  EXPECT_EQ(canvas.GetVertexCount(), 2u * (4 * 7 - 3 * 2));
  EXPECT_EQ(canvas.GetIndexCount(), 24u * (7 - 2));
}

TEST_F(CompassTest, PingsLiveThreeSecondsAndTheNinthIsDropped) {
  CCompassCanvas canvas(0, kRect, nullptr);
  for (u32 i = 0; i < 9; ++i)
    canvas.AddPing(float(i) * 100, 0, COMPASS_RED);
  ASSERT_EQ(canvas.GetPingCount(), COMPASS_PINGS);
  EXPECT_EQ(canvas.GetPing(7).x, 700.0f) << "the eighth stays, the ninth is dropped";
  TimeAdvance(2900);
  canvas.PreRender(kCentre, kNorth);
  EXPECT_EQ(canvas.GetPingCount(), 8u);
  TimeAdvance(200);
  canvas.PreRender(kCentre, kNorth);
  EXPECT_EQ(canvas.GetPingCount(), 0u);
  // A ping that follows an agent without a view goes at once.
  canvas.AddPing(0, 0, COMPASS_RED, 4711);
  canvas.PreRender(kCentre, kNorth);
  EXPECT_EQ(canvas.GetPingCount(), 0u);
}

// A ping's pulse is 19.2 units across whatever the compass's size.
TEST_F(CompassTest, APulseKeepsItsSizeOnEveryCompass) {
  struct Case {
    float side;
  } cases[] = {{100}, {256}, {280}};
  for (const Case& c : cases) {
    const float rect[4] = {0, 10, c.side, 10 + c.side};
    CCompassCanvas canvas(0, rect, nullptr);
    canvas.AddPing(1000, 500, COMPASS_RED);
    canvas.PreRender(kCentre, kNorth);
    ASSERT_EQ(canvas.GetPingCount(), 1u) << c.side;
    const HGrModel pulse = canvas.GetPing(0).pulse;
    ASSERT_NE(pulse, nullptr) << c.side;
    const GrMatrix* w = IGrModelGetWorldTransform(IGrModelFromHandle(pulse), 0);
    ASSERT_NE(w, nullptr) << c.side;
    EXPECT_NEAR(std::hypot(w->m00, w->m01), 19.2f, 1e-3) << "a compass of " << c.side;
    EXPECT_NEAR(std::hypot(w->m10, w->m11), 19.2f, 1e-3) << "a compass of " << c.side;
  }
}

TEST_F(CompassTest, OwnStrokeSentInBatchesOfAtMost16About250MsApart) {
  CCompassCanvas canvas(0, kRect, nullptr);
  const float start[2] = {50, 60};
  ASSERT_TRUE(canvas.OnMouseDown(start, false, COMPASS_FLAG_NONE));
  // 20 moves 30 ms apart without a render between them: the first knot and
  // 20 more pend.
  for (u32 i = 1; i <= 20; ++i) {
    TimeAdvance(30);
    const float p[2] = {50 + float(i), 60};
    canvas.OnMouseMove(p);
  }
  EXPECT_EQ(canvas.GetPendingCount(), 21u);
  const float end[2] = {70, 60};
  canvas.OnMouseUp(end);
  EXPECT_EQ(canvas.GetPendingCount(), 22u);
  EXPECT_EQ(canvas.GetPingCount(), 0u) << "a line, not a click";
  canvas.PreRender(kCentre, kNorth);  // 600 ms since the canvas began: send
  std::vector<CharMsgCompassDraw> sent = Drawings();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].count, 16u);
  EXPECT_EQ(sent[1].count, 6u);
  EXPECT_EQ(sent[0].stroke, sent[1].stroke);
  EXPECT_EQ(canvas.GetPendingCount(), 0u);
}

// Batches keep to a 250 ms beat: a frame that comes late is taken off the
// next wait.
TEST_F(CompassTest, BatchesKeepA250MsBeat) {
  CCompassCanvas canvas(0, kRect, nullptr);
  const float p[2] = {50, 60};
  struct Step {
    bool click;       // a click before the render
    u32 advanceMs;    // then the render this much later
    u32 sent;         // messages it sends
  } steps[] = {
      {true, 100, 0}, {false, 100, 0}, {false, 100, 1},  // due at 250, sent at 300
      {true, 100, 0}, {false, 100, 1},                    // due at 500
      {true, 240, 0}, {false, 20, 1},                     // due at 750
  };
  u32 at = 0;
  for (const Step& s : steps) {
    if (s.click) {
      ASSERT_TRUE(canvas.OnMouseDown(p, false, COMPASS_FLAG_NONE));
      canvas.OnMouseUp(p);
    }
    TimeAdvance(s.advanceMs);
    at += s.advanceMs;
    canvas.PreRender(kCentre, kNorth);
    // Sending empties the pending knots (the game connection is looked at
    // once at the end: its round trips move the clock).
    ASSERT_EQ(canvas.GetPendingCount(), 1 - s.sent) << at << " ms";
  }
  const std::vector<CharMsgCompassDraw> sent = Drawings();
  ASSERT_EQ(sent.size(), 3u);
  for (const CharMsgCompassDraw& d : sent)
    EXPECT_EQ(d.count, 1u) << "a click: one knot";
}

TEST_F(CompassTest, PressWhileKnotsPendDrawsNothing) {
  CCompassCanvas canvas(0, kRect, nullptr);
  const float p[2] = {50, 60};
  canvas.OnMouseDown(p, false, COMPASS_FLAG_NONE);
  canvas.OnMouseUp(p);
  ASSERT_EQ(canvas.GetPendingCount(), 1u);
  EXPECT_FALSE(canvas.OnMouseDown(p, false, COMPASS_FLAG_NONE));
  EXPECT_FALSE(canvas.IsDrawing());
}

TEST_F(CompassTest, OthersDrawingsAreBounded) {
  CCompassCanvas canvas(0, kRect, nullptr);
  // A message of 17 knots (more than a message carries) and a stroke that
  // never ends: nothing asserts, the stroke keeps its newest knots.
  s32 knots[17][2];
  for (u32 i = 0; i < 17; ++i) {
    knots[i][0] = s32(i);
    knots[i][1] = -1;
  }
  for (u32 m = 0; m < 100; ++m)
    canvas.OnRemoteStroke(9, 1, 17, knots);
  ASSERT_EQ(canvas.GetStrokes().size(), 1u);
  EXPECT_EQ(canvas.GetStrokes()[0].knots.size(), COMPASS_STROKE_KNOTS_MAX);
  // Strokes past the table's limit are not taken.
  for (u32 id = 0; id < 2 * COMPASS_STROKES_MAX; ++id)
    canvas.OnRemoteStroke(10, id, 2, knots);
  EXPECT_EQ(canvas.GetStrokes().size(), COMPASS_STROKES_MAX);
  canvas.PreRender(kCentre, kNorth);
  EXPECT_LT(canvas.GetVertexCount(), 65536u);
}

}  // namespace compasstest
