#include "base/os/exe/time.h"

#include "base/os/exe/simclock_testutil.h"

namespace {

// Distance from a clock value to the next crossing of 0x80000000 or of 0.
u32 ToNextWrap(u32 value) {
  const u32 toHalf = 0x80000000u - value;
  const u32 toZero = 0u - value;
  return toHalf < toZero ? toHalf : toZero;
}

TEST(ExeTime, FirstValueLiesWithin65536MsOfAWrap) {
  const u32 raws[] = {0,       1,          0x7F,       0x80,       0xFF,       0xFFFF,
                      0x10000, 0x12345678, 0x7FFFFFFF, 0x80000000, 0xDEADBEEF, 0xFFFFFFFF};
  for (u32 raw : raws) {
    const u32 offset = ExeTimeOffsetFor(raw);
    EXPECT_NE(offset, 0u) << raw;
    EXPECT_EQ(offset & 1, 1u) << raw;
    const u32 first = raw + offset;
    EXPECT_LE(ToNextWrap(first), 65536u) << std::hex << raw << " gives " << first;
  }
}

class ExeTimeSim : public SimClockTest {};

TEST_F(ExeTimeSim, ClockCrossesAWrapInTheFirstMinuteAndKeepsCounting) {
  const u32 first = ExeTimeGetMs();
  const u32 toWrap = ToNextWrap(first);
  SysClockAdvance(toWrap - 1);
  const u32 before = ExeTimeGetMs();
  SysClockAdvance(2);
  const u32 after = ExeTimeGetMs();
  EXPECT_EQ(after - before, 2u);
  EXPECT_GT(static_cast<s32>(after - before), 0) << "later by the signed difference";
  EXPECT_TRUE((before ^ after) & 0x80000000u) << "the top bit flipped: a wrap was crossed";
}

TEST_F(ExeTimeSim, HiResClockFollowsTheMillisecondClock) {
  CHiResClock clock;
  const u32 start = clock.Now();
  EXPECT_EQ(start, ExeTimeGetMs());
  SysClockAdvance(3000);
  EXPECT_EQ(clock.Now(), start + 3000);
  SysClockAdvance(250);
  EXPECT_EQ(clock.Now(), start + 3250) << "re-anchoring by whole seconds loses nothing";

  // The system timer jumps ahead: the reading takes the millisecond clock.
  SysClockShiftMs(500);
  EXPECT_EQ(clock.Now(), ExeTimeGetMs());
  const u32 afterJump = clock.Now();
  // It jumps back: the reading stays at the last value until time catches up.
  SysClockShiftMs(-2000);
  EXPECT_EQ(clock.Now(), afterJump);
  SysClockAdvance(10);
  EXPECT_EQ(clock.Now(), afterJump) << "never backwards";
}

}  // namespace
