// The countdown sweep's fan: the vertices it keeps by elapsed time, its
// edge points, advancing past the end and the shared material's life.
#include "game/ui/game/gmclock.h"

#include <gtest/gtest.h>

#include "base/rtl/handle.h"
#include "engine/gr/grtest_util.h"
#include "tools/testing/qvtest.h"

namespace {

class GmClockTest : public GrDeviceTest {};

TEST_F(GmClockTest, TheFanCoversWhatIsLeftOfTheTurn) {
  struct Case {
    float elapsed, total;
    u32 vertices;  // three per boundary entry still ahead
  };
  const Case cases[] = {{0, 8, 15},      // the whole rectangle: five entries
                        {1.9f, 8, 12},   // past the top-right corner
                        {4, 8, 9},       // half: six o'clock to twelve, entries 3 to 5
                        {7.9f, 8, 3},    // the last eighth: top left to twelve
                        {2, 2, 0}};      // a full turn leaves the geometry as it was
  for (const Case& c : cases) {
    GmClock clock;
    GmClockConstruct(&clock, c.total);
    const float rect[4] = {0, 0, 1, 1};
    HGrModel model = GmClockCreateModel(&clock, rect);
    ASSERT_NE(model, nullptr);
    GmClockSet(&clock, c.elapsed, c.total);
    EXPECT_EQ(clock.vertexCount, c.vertices == 0 ? 15u : c.vertices) << c.elapsed;
    HandleClose(model);
    GmClockDestroy(&clock);
  }
  EXPECT_EQ(GmClockGetCount(), 0u) << "the shared material went with the last clock";
}

TEST_F(GmClockTest, EdgePointsOfEachSide) {
  const float rect[4] = {0, 0, 4, 2};  // centre (2, 1), half sizes 2 and 1
  struct Case {
    u32 side;
    float r, x, y;
  };
  const Case cases[] = {{0, 1, 0, -1}, {1, 1, 1, 0}, {2, -1, 4, -1}, {3, 1, 3, 2}, {3, 0, 2, 2}};
  for (const Case& c : cases) {
    float p[2];
    GmClockEdgePoint(rect, c.side, c.r, p);
    EXPECT_FLOAT_EQ(p[0], c.x) << c.side;
    EXPECT_FLOAT_EQ(p[1], c.y) << c.side;
  }
  float p[2];
  EXPECT_ASSERT(GmClockEdgePoint(rect, 4, 1, p), "No valid case for switch variable 'side'");
}

TEST_F(GmClockTest, AdvancingStopsAtTheTotal) {
  GmClock clock;
  GmClockConstruct(&clock, 3);
  const float rect[4] = {0, 0, 1, 1};
  HGrModel model = GmClockCreateModel(&clock, rect);
  EXPECT_TRUE(GmClockAdvance(&clock, 1));
  EXPECT_FALSE(GmClockAdvance(&clock, 5));
  EXPECT_FLOAT_EQ(clock.elapsed, 3);
  EXPECT_ASSERT(GmClockSet(&clock, 4, 3), "elapsedSeconds <= seconds");
  HandleCloseSafe(model);
  GmClockDestroy(&clock);
}

}  // namespace
