// Times as coded text: the clock, dates, durations and elapsed times. The
// digits are laid out here and handed to the text engine as a literal
// parameter of one of the content's time texts, so the words around them
// (AM, PM, units with their plurals) come from the string files.
#include <cstdio>
#include <ctime>

#include "base/rtl/time.h"
#include "engine/text/text.h"
#include "game/const/const.h"

namespace IConstTime {

constexpr u32 PARAM_NUMBER = 1;
constexpr u32 PARAM_TEXT = 7;
constexpr u64 FILETIME_PER_SECOND = 10000000ull;
constexpr u64 FILETIME_UNIX_EPOCH = 116444736000000000ull;  // 1970-01-01

struct SCalendar {
  int year, month, day, hour, minute;
};

// A file time as calendar fields, in UTC or in the machine's local time.
SCalendar Calendar(u64 fileTime, bool utc) {
  const s64 seconds = fileTime >= FILETIME_UNIX_EPOCH
                          ? s64((fileTime - FILETIME_UNIX_EPOCH) / FILETIME_PER_SECOND)
                          : -s64((FILETIME_UNIX_EPOCH - fileTime) / FILETIME_PER_SECOND);
  const std::time_t t = std::time_t(seconds);
  std::tm tm{};
  if (!(utc ? gmtime_r(&t, &tm) : localtime_r(&t, &tm)))
    return {1970, 1, 1, 0, 0};
  return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min};
}

// A literal in a scratch coded text.
const char16_t* Literal(u32 textId, const char* text) {
  char16_t wide[32];
  u32 n = 0;
  for (; text[n] && n + 1 < 32; ++n)
    wide[n] = char16_t(u8(text[n]));
  wide[n] = 0;
  return TextEncodeParams(textId, PARAM_TEXT, static_cast<const char16_t*>(wide));
}

}  // namespace IConstTime

using namespace IConstTime;

const char16_t* ConstTimeFormatClock(u64 fileTime, u32 flags) {
  const SCalendar c = Calendar(fileTime, flags & CONST_TIME_UTC);
  int hour = c.hour;
  const bool marker = (flags & CONST_TIME_AMPM) && !(flags & CONST_TIME_24H);
  if (!(flags & CONST_TIME_24H)) {
    hour %= 12;
    if (!hour)
      hour = 12;
  }
  char text[16];
  std::snprintf(text, sizeof(text), (flags & CONST_TIME_LEADING_ZERO) ? "%02d:%02d" : "%d:%02d",
                hour, c.minute);
  if (!marker)
    return Literal(CONST_TEXT_TIME_LITERAL, text);
  return Literal(c.hour < 12 ? CONST_TEXT_TIME_AM : CONST_TEXT_TIME_PM, text);
}

const char16_t* ConstTimeFormatDate(u64 fileTime, u32 form) {
  const SCalendar c = Calendar(fileTime, false);
  char text[36];  // room for three numbers of any size and the separators
  if (form == 1)
    std::snprintf(text, sizeof(text), "%d/%d/%d", c.day, c.month, c.year);
  else
    std::snprintf(text, sizeof(text), "%04d-%02d-%02d", c.year, c.month, c.day);
  return Literal(CONST_TEXT_TIME_LITERAL, text);
}

const char16_t* ConstTimeFormatDuration(u32 seconds) {
  char text[24];
  const u32 hours = seconds / 3600, minutes = seconds / 60 % 60, rest = seconds % 60;
  if (hours)
    std::snprintf(text, sizeof(text), "%u:%02u:%02u", hours, minutes, rest);
  else
    std::snprintf(text, sizeof(text), "%02u:%02u", minutes, rest);
  return Literal(CONST_TEXT_TIME_LITERAL, text);
}

const char16_t* ConstTimeFormatElapsedDesc(ConstTimeSplit split) {
  const u32 unit = split.unit <= TIME_UNIT_YEAR ? split.unit : TIME_UNIT_SECOND;
  return TextEncodeParams(CONST_TEXT_TIME_UNITS + unit, PARAM_NUMBER, split.count);
}

const char16_t* ConstTimeFormatElapsed(u32 seconds) {
  TimeUnit unit = TIME_UNIT_SECOND;
  u32 count = 0;
  TimeSplitSeconds(seconds, &unit, &count);
  return ConstTimeFormatElapsedDesc({u32(unit), count});
}
