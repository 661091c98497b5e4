#include "base/os/ostime.h"

#include <langinfo.h>
#include <locale.h>
#include <sys/random.h>
#include <time.h>

#include <string>

#include "base/os/errdump/ederror.h"
#include "base/rtl/mem.h"
#include "base/rtl/str.h"
#include "platform/sys/clock.h"
#include "platform/sys/user.h"

namespace {

constexpr u64 FILE_TIME_1970 = 116444736000000000ull;
constexpr u64 FILE_TIME_1900 = 94354848000000000ull;
constexpr u64 TICKS_PER_SECOND = 10000000;
constexpr u64 TICKS_PER_DAY = 864000000000ull;
constexpr u64 TICKS_PER_MINUTE = 600000000;

void IFromTm(const struct tm& tm, OsTimeDesc* desc) {
  desc->year = tm.tm_year + 1900;
  desc->month = tm.tm_mon + 1;
  desc->day = tm.tm_mday;
  desc->dayOfWeek = tm.tm_wday;
  desc->hour = tm.tm_hour;
  desc->minute = tm.tm_min;
  desc->second = tm.tm_sec;
}

time_t IToUnix(u64 fileTime) {
  return static_cast<time_t>((static_cast<s64>(fileTime - FILE_TIME_1970)) /
                             static_cast<s64>(TICKS_PER_SECOND));
}

// Days from 1970-01-01 to a date of the proleptic Gregorian calendar.
s64 IDaysFromCivil(s64 year, unsigned month, unsigned day) {
  year -= month <= 2;
  const s64 era = (year >= 0 ? year : year - 399) / 400;
  const unsigned yearOfEra = static_cast<unsigned>(year - era * 400);
  const unsigned dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * 146097 + static_cast<s64>(dayOfEra) - 719468;
}

bool IIsLeap(unsigned year) {
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

}  // namespace

u64 OsPerfCounterGet() {
  return SysPerfCounter();
}

u64 OsPerfCounterToMs(u64 ticks) {
  const u64 frequency = SysPerfFrequency();
  ASSERTMSG(frequency, "result");
  return ticks * 1000 / frequency;
}

u32 OsPerfCounterToUs(u64 ticks) {
  const u64 frequency = SysPerfFrequency();
  ASSERTMSG(frequency, "result");
  return static_cast<u32>(ticks * 1000000 / frequency);
}

namespace {

void IToDesc(u64 fileTime, OsTimeDesc* desc, struct tm* (*convert)(const time_t*, struct tm*)) {
  ASSERT(desc);
  const time_t seconds = IToUnix(fileTime);
  struct tm tm {};
  convert(&seconds, &tm);
  IFromTm(tm, desc);
}

}  // namespace

void OsTimeToDesc(u64 fileTime, OsTimeDesc* desc) {
  IToDesc(fileTime, desc, gmtime_r);
}

void OsTimeToLocalDesc(u64 fileTime, OsTimeDesc* desc) {
  IToDesc(fileTime, desc, localtime_r);
}

u64 OsTimeFromDesc(const OsTimeDesc* desc) {
  const unsigned year = static_cast<u16>(desc->year);
  const unsigned month = static_cast<u16>(desc->month);
  const unsigned day = static_cast<u16>(desc->day);
  const unsigned hour = static_cast<u16>(desc->hour);
  const unsigned minute = static_cast<u16>(desc->minute);
  const unsigned second = static_cast<u16>(desc->second);
  static const unsigned DAYS[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (year < 1601 || month < 1 || month > 12 || day < 1 || hour > 23 || minute > 59 || second > 59)
    return 0;
  const unsigned monthDays = DAYS[month - 1] + (month == 2 && IIsLeap(year) ? 1 : 0);
  if (day > monthDays)
    return 0;
  const s64 days = IDaysFromCivil(year, month, day);
  const s64 seconds = days * 86400 + hour * 3600 + minute * 60 + second;
  return FILE_TIME_1970 + static_cast<u64>(seconds * static_cast<s64>(TICKS_PER_SECOND));
}

u64 OsTimeFromDayMinutes(u32 stamp) {
  return (stamp & 0xFFFF) * TICKS_PER_DAY + (stamp >> 16) * TICKS_PER_MINUTE + FILE_TIME_1900;
}

void OsTimePictureFromFormat(char* picture, unsigned chars, const char* format) {
  std::string out;
  for (const char* p = format; *p; ++p) {
    if (*p != '%' || !p[1]) {
      out += *p;
      continue;
    }
    switch (*++p) {
      case 'H':
        out += "HH";
        break;
      case 'k':
        out += "H";
        break;
      case 'I':
        out += "hh";
        break;
      case 'l':
        out += "h";
        break;
      case 'M':
        out += "mm";
        break;
      case 'S':
        out += "ss";
        break;
      case 'p':
      case 'P':
        out += "tt";
        break;
      case 'r':
        out += "hh:mm:ss tt";
        break;
      case 'T':
        out += "HH:mm:ss";
        break;
      case 'R':
        out += "HH:mm";
        break;
      default:
        break;  // fields other than the time of day
    }
  }
  StrCopyAnsi(picture, out.c_str(), chars);
}

u32 OsTimeFormatFlagsOf(const char* picture) {
  u32 flags = StrStrIAnsi(picture, "hh") ? OS_TIME_FORMAT_TWO_DIGIT_HOURS : 0;
  if (StrChrAnsi(picture, 'H'))
    flags |= OS_TIME_FORMAT_24_HOURS;
  else if (StrChrAnsi(picture, 't'))
    flags |= OS_TIME_FORMAT_AM_PM;
  return flags;
}

u32 OsGetTimeFormatFlags() {
  // The user's locale, read without changing the process's own.
  const char* format = "%H:%M:%S";
  locale_t user = newlocale(LC_TIME_MASK, "", static_cast<locale_t>(0));
  if (user)
    format = nl_langinfo_l(T_FMT, user);
  char picture[80];
  OsTimePictureFromFormat(picture, sizeof(picture), format);
  if (user)
    freelocale(user);
  return OsTimeFormatFlagsOf(picture);
}

bool OsCreateGuid(u8 guid[16]) {
  if (getrandom(guid, 16, 0) != 16) {
    MemZero(guid, 16);
    return false;
  }
  // A random (version 4) GUID in the layout of its three little-endian
  // fields and eight bytes.
  guid[7] = static_cast<u8>((guid[7] & 0x0F) | 0x40);
  guid[8] = static_cast<u8>((guid[8] & 0x3F) | 0x80);
  return true;
}

namespace {

// A name read into `readChars` characters (as the system would give it),
// then cut to the caller's buffer.
void ICopyName(const std::string& name, unsigned readChars, unsigned chars, char16_t* dest) {
  ASSERT(dest);
  ASSERT(chars);
  char16_t wide[257];
  StrFromUtf8(wide, name.c_str(), readChars);
  StrCopy(dest, wide, chars);
}

}  // namespace

void OsGetComputerName(unsigned chars, char16_t* dest) {
  ICopyName(SysGetHostName(), 16, chars, dest);
}

void OsGetUserName(unsigned chars, char16_t* dest) {
  ICopyName(SysGetUserName(), 257, chars, dest);
}
