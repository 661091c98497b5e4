// Time and random numbers per property context, so that recorded and
// replayed sessions see their own clock and their own random sequence.
//
// Time: every clock read of the game goes through TimeGetMs and its siblings,
// which read the OS clocks, or, in simulated mode, the time record of the
// current property context, which its owner advances. "Seconds" and
// "minutes" count from 2001-01-01 00:00 UTC; file times count 100 ns units
// from 1601-01-01.
#pragma once

#include "base/rtl/types.h"

constexpr u64 TIME_FILETIME_2001 = 126227808000000000ull;
constexpr u64 TIME_FILETIME_1970 = 116444736000000000ull;

// Time units of TimeSplitSeconds.
enum TimeUnit : u32 {
  TIME_UNIT_SECOND,
  TIME_UNIT_MINUTE,
  TIME_UNIT_HOUR,
  TIME_UNIT_DAY,
  TIME_UNIT_WEEK,
  TIME_UNIT_MONTH,
  TIME_UNIT_YEAR,
};

// Registers the factories of the time and random-number slots of property
// contexts and presets the default context's generator. A start-up
// initialiser does it; it may be repeated.
void TimeRegisterSlots();

void TimeUseSimulated();
void TimeUseReal();
void TimeSetSimulated(u64 realTime, u32 msClock);
u32 TimeAdvance(u32 ms);
u32 TimeGetMs();
u32 TimeGetRealMs();
u64 TimeGetFileTime();
u32 TimeGetSeconds();
u32 TimeGetMinutes();
u64 TimeSecondsToFileTime(u32 seconds);
// Unix seconds (from 1970-01-01 00:00 UTC) as a file time.
u64 TimeUnixToFileTime(u32 unixSeconds);
u32 TimeFileTimeToSeconds(u64 fileTime);
void TimeSplitSeconds(u32 seconds, TimeUnit* unit, u32* count);

// The two-lane generator of the current property context.
void RandomSeed(u32 seedZ, u32 seedW);
u32 RandomGet();
// In [lo, hi); hi must exceed lo.
u32 RandomRange(u32 lo, u32 hi);
// In [0, 1].
float RandomFloat();
float RandomFloatRange(float lo, float hi);

// The minimal-standard generator, for values that must follow from a seed.
struct MinStd {
  u32 seed;
  u32 state;
};
void MinStdSeed(MinStd* state, u32 seed);
u32 MinStdNext(MinStd* state);
float MinStdFloat(MinStd* state);
// In [lo, hi].
u32 MinStdRange(MinStd* state, u32 lo, u32 hi);
