#include "base/rtl/time.h"

#include "base/rtl/propctx.h"
#include "tools/testing/qvtest.h"

namespace {

// Other tests of this program replace the slot factories; these tests use
// the real ones.
class Time : public ::testing::Test {
 protected:
  void SetUp() override { TimeRegisterSlots(); }
};
using Random = Time;

TEST_F(Time, SplitSecondsPicksTheLargestUnitReached) {
  struct Case {
    u32 seconds;
    TimeUnit unit;
    u32 count;
  } cases[] = {
      {0, TIME_UNIT_SECOND, 0},      {59, TIME_UNIT_SECOND, 59},   {60, TIME_UNIT_MINUTE, 1},
      {3599, TIME_UNIT_MINUTE, 59},  {7200, TIME_UNIT_HOUR, 2},    {86400, TIME_UNIT_DAY, 1},
      {604800, TIME_UNIT_WEEK, 1},   {2629743, TIME_UNIT_WEEK, 4}, {2629744, TIME_UNIT_MONTH, 1},
      {31556926, TIME_UNIT_YEAR, 1},
  };
  for (const Case& c : cases) {
    TimeUnit unit;
    u32 count;
    TimeSplitSeconds(c.seconds, &unit, &count);
    EXPECT_EQ(unit, c.unit) << c.seconds;
    EXPECT_EQ(count, c.count) << c.seconds;
  }
}

TEST_F(Time, SimulatedContextsKeepTheirOwnClock) {
  PropContext* context = PropContextCreate(PROP_FLAG_INTERACTIVE);
  PropContextSet(context);
  TimeUseSimulated();
  EXPECT_ASSERT(TimeGetMs(), "context->realTime");
  TimeSetSimulated(TimeSecondsToFileTime(10), 0xFFFFFFF0u);
  EXPECT_EQ(TimeGetSeconds(), 10u) << "2001-01-01 00:00:10";
  EXPECT_EQ(TimeGetMs(), 0xFFFFFFF0u);
  EXPECT_EQ(TimeAdvance(0x20), 0x10u) << "the clock wraps";
  EXPECT_EQ(TimeGetFileTime(), TimeSecondsToFileTime(10) + 0x20 * 10000);
  EXPECT_ASSERT(TimeSetSimulated(1, 0), "!context->realTime");
  // A thread without a context reads the OS clock even in simulated mode.
  PropContextSet(nullptr);
  EXPECT_NE(TimeGetMs(), 0x10u);
  TimeUseReal();
  PropContextDestroy(context);
  EXPECT_EQ(TimeFileTimeToSeconds(TimeSecondsToFileTime(123456)), 123456u);
  EXPECT_EQ(TimeGetMinutes(), TimeGetSeconds() / 60);
}

TEST(TimeUnix, UnixSecondsAsFileTimes) {
  // 2001-01-01 00:00 UTC is 978307200 Unix seconds and second 0 of ours.
  EXPECT_EQ(TimeUnixToFileTime(978307200), TimeSecondsToFileTime(0));
  EXPECT_EQ(TimeUnixToFileTime(0), 116444736000000000ull) << "1970 in 100 ns units from 1601";
  EXPECT_EQ(TimeUnixToFileTime(0xFFFFFFFF) - TimeUnixToFileTime(0), 0xFFFFFFFFull * 10000000)
      << "no wrap at the top";
}

TEST_F(Random, SequencesBelongToTheirContext) {
  PropContext* a = PropContextCreate(0);
  PropContext* b = PropContextCreate(0);
  PropContextSet(a);
  const u32 first = RandomGet();
  const u32 second = RandomGet();
  PropContextSet(b);
  EXPECT_EQ(RandomGet(), first) << "a fresh context starts from the default seeds";
  RandomSeed(0, 0);
  EXPECT_EQ(RandomGet(), first) << "zero seeds take the defaults";
  EXPECT_EQ(RandomGet(), second);
  for (int i = 0; i < 100; ++i) {
    EXPECT_EQ(RandomRange(5, 6), 5u);
    const float f = RandomFloat();
    EXPECT_GE(f, 0.0f);
    EXPECT_LE(f, 1.0f);
  }
  PropContextSet(nullptr);
  PropContextDestroy(a);
  PropContextDestroy(b);
}

TEST_F(Random, FirstStepOfTheDefaultSeeds) {
  // w = 36969 * 0x55E5 + 0x159A, z = 18000 * 0x3BB5 + 0x1F12.
  const u32 w = 36969u * 0x55E5u + 0x159Au;
  const u32 z = 18000u * 0x3BB5u + 0x1F12u;
  PropContext* context = PropContextCreate(0);
  PropContextSet(context);
  EXPECT_EQ(RandomGet(), z + ((w & 0xFFFF) << 16));
  PropContextSet(nullptr);
  PropContextDestroy(context);
}

TEST(MinStd, StepsFollowTheSeed) {
  MinStd state;
  MinStdSeed(&state, 0);
  EXPECT_EQ(state.seed, 123459876u);
  MinStd reference;
  MinStdSeed(&reference, 123459876);
  EXPECT_EQ(MinStdNext(&state), MinStdNext(&reference));
  MinStdSeed(&state, 1);
  EXPECT_EQ(MinStdNext(&state), 48271u);
  for (int i = 0; i < 1000; ++i) {
    const u32 value = MinStdRange(&state, 3, 5);
    EXPECT_GE(value, 3u);
    EXPECT_LE(value, 5u);
    EXPECT_LT(MinStdFloat(&state), 1.0f);
  }
}

}  // namespace
