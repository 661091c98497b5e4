// The C library's classic linear congruential generator, kept as our own
// copy so that effects driven by it (particle clouds, lightning) replay the
// same on every machine: state = state x 214013 + 2531011, each draw
// (state >> 16) & 0x7FFF, so every value lies in 0 .. CRAND_MAX. The state
// is per thread and starts at 1 on every thread; tests and replays seed it
// with CRandSeed.
#pragma once

#include "base/rtl/types.h"

constexpr u32 CRAND_MAX = 0x7FFF;

void CRandSeed(u32 seed);
u32 CRand();
