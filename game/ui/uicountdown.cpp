// Dialog countdowns.
#include "game/ui/uicountdown.h"

#include <cstdio>

#include "base/rtl/mathutil.h"
#include "engine/text/text.h"

namespace {

constexpr u32 TEXT_COUNTDOWN = 1130;
// Literal text parameters of a coded string.
constexpr u32 PARAM_LITERAL_1 = 7;
constexpr u32 PARAM_LITERAL_2 = 8;

}  // namespace

void UiCountdownSet(UiCountdown* countdown, s32 seconds) {
  countdown->value = float(seconds);
}

void UiCountdownAdvance(UiCountdown* countdown, float seconds, bool* changed) {
  int before = MathFloorToInt(countdown->value);
  countdown->value += seconds;
  if (changed)
    *changed = MathFloorToInt(countdown->value) != before;
}

s32 UiCountdownGetSeconds(const UiCountdown* countdown) {
  return MathFloorToInt(countdown->value);
}

const char16_t* UiCountdownFormat(const UiCountdown* countdown) {
  s64 whole = MathFloorToInt(countdown->value);
  u64 total = whole < 0 ? u64(-whole) : u64(whole);
  char16_t minutes[24];
  char16_t seconds[24];
  char narrow[24];
  std::snprintf(narrow, sizeof(narrow), "%02llu", static_cast<unsigned long long>(total / 60));
  for (size_t i = 0; i < sizeof(narrow); ++i)
    if (!(minutes[i] = char16_t(narrow[i])))
      break;
  std::snprintf(narrow, sizeof(narrow), "%02llu", static_cast<unsigned long long>(total % 60));
  for (size_t i = 0; i < sizeof(narrow); ++i)
    if (!(seconds[i] = char16_t(narrow[i])))
      break;
  return TextEncodeParams(TEXT_COUNTDOWN, PARAM_LITERAL_1, static_cast<const char16_t*>(minutes),
                          PARAM_LITERAL_2, static_cast<const char16_t*>(seconds));
}
