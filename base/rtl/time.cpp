#include "base/rtl/time.h"

#include <atomic>

#include "base/os/errdump/ederror.h"
#include "base/os/exe/memory.h"
#include "base/os/exe/time.h"
#include "base/rtl/propctx.h"

namespace {

enum ITimeMode : u32 { MODE_UNSET, MODE_SIMULATED, MODE_REAL };

struct ITimeRecord {
  u64 realTime;  // 0 = not set
  u32 msClock;
};

struct IRandomState {
  u32 seedZ;
  u32 seedW;
  u32 z;
  u32 w;
};

constexpr u32 DEFAULT_SEED_Z = 0x1F123BB5;
constexpr u32 DEFAULT_SEED_W = 0x159A55E5;
constexpr u32 MINSTD_ZERO_SEED = 123459876;

std::atomic<u32> s_mode{MODE_UNSET};
IRandomState s_defaultRandom = {DEFAULT_SEED_Z, DEFAULT_SEED_W, DEFAULT_SEED_Z, DEFAULT_SEED_W};

ITimeRecord* ISimulatedRecord() {
  if (s_mode.load() != MODE_SIMULATED)
    return nullptr;
  return static_cast<ITimeRecord*>(PropGetSlot(PROP_SLOT_TIME));
}

IRandomState* IRandom() {
  IRandomState* context = static_cast<IRandomState*>(PropGetSlot(PROP_SLOT_RANDOM));
  ASSERT(context);
  return context;
}

const bool s_registered = [] {
  TimeRegisterSlots();
  return true;
}();

}  // namespace

void TimeRegisterSlots() {
  PropRegisterCreateProc(PROP_SLOT_TIME, []() -> void* { return ALLOCZERO(sizeof(ITimeRecord)); });
  PropRegisterDestroyProc(PROP_SLOT_TIME, [](void* state) { FREE(state); });
  PropRegisterCreateProc(PROP_SLOT_RANDOM, []() -> void* {
    IRandomState* state = static_cast<IRandomState*>(ALLOC(sizeof(IRandomState), 0));
    *state = {DEFAULT_SEED_Z, DEFAULT_SEED_W, DEFAULT_SEED_Z, DEFAULT_SEED_W};
    return state;
  });
  PropRegisterDestroyProc(PROP_SLOT_RANDOM, [](void* state) {
    if (state != &s_defaultRandom)
      FREE(state);
  });
  PropDefaultContext()->slots[PROP_SLOT_RANDOM] = &s_defaultRandom;
}

void TimeUseSimulated() {
  s_mode = MODE_SIMULATED;
}

void TimeUseReal() {
  s_mode = MODE_REAL;
}

void TimeSetSimulated(u64 realTime, u32 msClock) {
  ITimeRecord* context = static_cast<ITimeRecord*>(PropGetSlot(PROP_SLOT_TIME));
  ASSERT(context);
  ASSERT(realTime);
  ASSERT(!context->realTime);
  context->realTime = realTime;
  context->msClock = msClock;
}

u32 TimeAdvance(u32 ms) {
  ITimeRecord* context = static_cast<ITimeRecord*>(PropGetSlot(PROP_SLOT_TIME));
  ASSERT(context);
  ASSERT(context->realTime);
  context->realTime += u64{ms} * 10000;
  context->msClock += ms;
  return context->msClock;
}

u32 TimeGetMs() {
  if (ITimeRecord* context = ISimulatedRecord()) {
    ASSERT(context->realTime);
    return context->msClock;
  }
  return ExeTimeGetMs();
}

u32 TimeGetRealMs() {
  return ExeTimeGetMs();
}

u64 TimeGetFileTime() {
  if (ITimeRecord* context = ISimulatedRecord())
    return context->realTime;
  return ExeTimeGetFileTime();
}

u32 TimeGetSeconds() {
  return static_cast<u32>((TimeGetFileTime() - TIME_FILETIME_2001) / 10000000);
}

u32 TimeGetMinutes() {
  return static_cast<u32>(TimeGetFileTime() / 600000000 - 210379680);
}

u64 TimeSecondsToFileTime(u32 seconds) {
  return u64{seconds} * 10000000 + TIME_FILETIME_2001;
}

u64 TimeUnixToFileTime(u32 unixSeconds) {
  return u64{unixSeconds} * 10000000 + TIME_FILETIME_1970;
}

u32 TimeFileTimeToSeconds(u64 fileTime) {
  return static_cast<u32>((fileTime - TIME_FILETIME_2001) / 10000000);
}

void TimeSplitSeconds(u32 seconds, TimeUnit* unit, u32* count) {
  static const u32 LENGTHS[] = {1, 60, 3600, 86400, 604800, 2629744, 31556926};
  u32 index = TIME_UNIT_YEAR;
  while (index > TIME_UNIT_SECOND && seconds < LENGTHS[index])
    --index;
  *unit = static_cast<TimeUnit>(index);
  *count = seconds / LENGTHS[index];
}

void RandomSeed(u32 seedZ, u32 seedW) {
  IRandomState* context = IRandom();
  context->seedZ = context->z = seedZ ? seedZ : DEFAULT_SEED_Z;
  context->seedW = context->w = seedW ? seedW : DEFAULT_SEED_W;
}

u32 RandomGet() {
  IRandomState* context = IRandom();
  context->w = 36969 * (context->w & 0xFFFF) + (context->w >> 16);
  if (!context->w)
    context->w = DEFAULT_SEED_W;
  context->z = 18000 * (context->z & 0xFFFF) + (context->z >> 16);
  if (!context->z)
    context->z = DEFAULT_SEED_Z;
  return context->z + ((context->w & 0xFFFF) << 16);
}

u32 RandomRange(u32 lo, u32 hi) {
  return lo + RandomGet() % (hi - lo);
}

float RandomFloat() {
  const float value = static_cast<float>(RandomGet());
  return value * (1.0f / 4294967296.0f);
}

float RandomFloatRange(float lo, float hi) {
  return lo + RandomFloat() * (hi - lo);
}

void MinStdSeed(MinStd* state, u32 seed) {
  if (!seed)
    seed = MINSTD_ZERO_SEED;
  state->seed = state->state = seed;
}

u32 MinStdNext(MinStd* state) {
  const u32 q = state->state / 44488;
  u32 t = 48271u * state->state - q * 0x7FFFFFFFu;
  if (t > 0x7FFFFFFFu)
    t += 0x80000000u;
  if (!t) {
    state->state = MINSTD_ZERO_SEED;
    return MINSTD_ZERO_SEED;
  }
  state->state = t;
  return t;
}

float MinStdFloat(MinStd* state) {
  return static_cast<float>(MinStdNext(state)) * (1.0f / 2147483648.0f);
}

u32 MinStdRange(MinStd* state, u32 lo, u32 hi) {
  return lo + MinStdNext(state) % (hi - lo + 1);
}
