#include "base/os/ostime.h"

#include "base/rtl/time.h"
#include "platform/sys/clock.h"
#include "tools/testing/qvtest.h"

namespace {

TEST(OsTime, CalendarRecordsOfFileTimes) {
  // 2001-01-01 00:00:10 UTC was a Monday.
  OsTimeDesc desc{};
  OsTimeToDesc(TimeSecondsToFileTime(10), &desc);
  EXPECT_EQ(desc.year, 2001);
  EXPECT_EQ(desc.month, 1);
  EXPECT_EQ(desc.day, 1);
  EXPECT_EQ(desc.dayOfWeek, 1);
  EXPECT_EQ(desc.hour, 0);
  EXPECT_EQ(desc.minute, 0);
  EXPECT_EQ(desc.second, 10);
  EXPECT_EQ(OsTimeFromDesc(&desc), TimeSecondsToFileTime(10)) << "round trip";

  struct Case {
    OsTimeDesc desc;
    bool valid;
  } cases[] = {
      {{2005, 2, 30, 0, 0, 0, 0}, false},  {{2004, 2, 29, 0, 0, 0, 0}, true},
      {{1900, 2, 29, 0, 0, 0, 0}, false},  {{2000, 2, 29, 0, 0, 0, 0}, true},
      {{2005, 13, 1, 0, 0, 0, 0}, false},  {{2005, 1, 1, 0, 24, 0, 0}, false},
      {{2005, 1, 1, 0, 23, 59, 59}, true}, {{1600, 12, 31, 0, 0, 0, 0}, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(OsTimeFromDesc(&c.desc) != 0, c.valid) << c.desc.year << "-" << c.desc.month;
}

TEST(OsTime, DayMinuteStamps) {
  OsTimeDesc desc{};
  OsTimeToDesc(OsTimeFromDayMinutes(0), &desc);
  EXPECT_EQ(desc.year, 1900);
  EXPECT_EQ(desc.month, 1);
  EXPECT_EQ(desc.day, 1);
  OsTimeToDesc(OsTimeFromDayMinutes(1 + (60u << 16)), &desc);
  EXPECT_EQ(desc.day, 2);
  EXPECT_EQ(desc.hour, 1);
  EXPECT_EQ(desc.minute, 0);
}

TEST(OsTime, TimeFormatFlags) {
  struct Case {
    const char* format;
    u32 flags;
  } cases[] = {
      {"%H:%M:%S", 5},  // 24 hours, two digits
      {"%l:%M %p", 2},  // 12 hours, one digit, AM/PM
      {"%I:%M:%S %p", 6}, {"%r", 6}, {"%k:%M", 1},
  };
  for (const Case& c : cases) {
    char picture[80];
    OsTimePictureFromFormat(picture, sizeof(picture), c.format);
    EXPECT_EQ(OsTimeFormatFlagsOf(picture), c.flags) << c.format << " as " << picture;
  }
  const u32 flags = OsGetTimeFormatFlags();
  EXPECT_TRUE(flags & (OS_TIME_FORMAT_24_HOURS | OS_TIME_FORMAT_AM_PM));
}

TEST(OsTime, CounterConversionsAndIdentity) {
  SysClockSimulate(0);
  const u64 start = OsPerfCounterGet();
  SysClockAdvance(1500);
  EXPECT_EQ(OsPerfCounterToMs(OsPerfCounterGet() - start), 1500u);
  EXPECT_EQ(OsPerfCounterToUs(OsPerfCounterGet() - start), 1500000u);
  SysClockUseReal();

  u8 a[16], b[16];
  ASSERT_TRUE(OsCreateGuid(a));
  ASSERT_TRUE(OsCreateGuid(b));
  EXPECT_NE(std::string(a, a + 16), std::string(b, b + 16));
  EXPECT_EQ(a[7] >> 4, 4) << "a random GUID";

  char16_t name[64];
  OsGetComputerName(64, name);
  EXPECT_NE(name[0], 0);
  EXPECT_LE(std::u16string(name).size(), 15u);
  OsGetUserName(3, name);
  EXPECT_LE(std::u16string(name).size(), 2u) << "cut to the buffer";
}

}  // namespace
