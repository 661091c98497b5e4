#include "base/rtl/crand.h"

namespace {
thread_local u32 s_state = 1;
}  // namespace

void CRandSeed(u32 seed) {
  s_state = seed;
}

u32 CRand() {
  s_state = s_state * 214013u + 2531011u;
  return (s_state >> 16) & CRAND_MAX;
}
