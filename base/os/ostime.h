// Small services over the system's clocks and calendar, and the identity
// values the login sends: the high-resolution counter, calendar records of
// file times, the day-and-minute stamps of server data, the user's time
// format, new GUIDs, and the computer's and the user's names.
#pragma once

#include "base/rtl/types.h"

u64 OsPerfCounterGet();
// Conversions of counter ticks (differences of counter values); the product
// is formed in 64 bits without an overflow check.
u64 OsPerfCounterToMs(u64 ticks);
u32 OsPerfCounterToUs(u64 ticks);

// A calendar record: year, month (1 to 12), day (1 to 31), day of week (0
// Sunday to 6), hour, minute, second.
struct OsTimeDesc {
  s32 year;
  s32 month;
  s32 day;
  s32 dayOfWeek;
  s32 hour;
  s32 minute;
  s32 second;
};

// File times count 100 ns units since 1601-01-01 UTC.
void OsTimeToDesc(u64 fileTime, OsTimeDesc* desc);
void OsTimeToLocalDesc(u64 fileTime, OsTimeDesc* desc);
// From the low 16 bits of year, month, day, hour, minute and second (the day
// of week is ignored); 0 for a date that does not exist.
u64 OsTimeFromDesc(const OsTimeDesc* desc);
// A stamp whose low 16 bits count days since 1900-01-01 and whose high 16
// bits count minutes into that day (UTC).
u64 OsTimeFromDayMinutes(u32 stamp);

// Time-format bits: 4 two-digit hours; 1 a 24-hour clock, else 2 an AM/PM
// marker.
constexpr u32 OS_TIME_FORMAT_TWO_DIGIT_HOURS = 4;
constexpr u32 OS_TIME_FORMAT_24_HOURS = 1;
constexpr u32 OS_TIME_FORMAT_AM_PM = 2;
u32 OsGetTimeFormatFlags();
// The bits of a time picture such as "HH:mm:ss" or "h:mm tt".
u32 OsTimeFormatFlagsOf(const char* picture);
// The picture of a C library time format such as "%H:%M:%S".
void OsTimePictureFromFormat(char* picture, unsigned chars, const char* format);

// A new random GUID; false (and 16 zero bytes) when none could be made.
bool OsCreateGuid(u8 guid[16]);

// The names, cut to `chars` characters; empty when the system cannot tell.
// The computer name holds at most 15 characters.
void OsGetComputerName(unsigned chars, char16_t* dest);
void OsGetUserName(unsigned chars, char16_t* dest);
