#include "net/msg/msgperf.h"

#include <atomic>

#include "base/os/critsect.h"
#include "base/os/errdump/ederror.h"
#include "base/os/exe/time.h"

namespace {

constexpr u32 BUCKETS = 8;
constexpr u32 BUCKET_MASK = ~511u;  // 512-ms buckets
constexpr u32 MAX_AGE_MS = 4096;

struct IBucket {
  u32 time;
  bool started;  // a bucket never started holds no total to compare with
  std::atomic<u32> total;
};

struct ICounter {
  u32 current;
  IBucket buckets[BUCKETS];
};

ICounter s_tables[MSG_PERF_COUNTERS];

CritSect& ITrafficLock() {
  static CritSect s_lock;
  return s_lock;
}

}  // namespace

void MsgPerfAdd(u32 counter, u32 bytes) {
  ASSERT(counter < MSG_PERF_COUNTERS);
  ICounter& c = s_tables[counter];
  const u32 now = ExeTimeGetMs() & BUCKET_MASK;
  {
    IBucket& bucket = c.buckets[c.current];
    if (bucket.started && bucket.time == now) {
      bucket.total += bytes;
      return;
    }
  }
  CritSectScope lock(&ITrafficLock());
  const u32 next = (c.current + 1) % BUCKETS;
  IBucket& fresh = c.buckets[next];
  const IBucket& old = c.buckets[c.current];
  if (!(fresh.started && fresh.time == now)) {
    fresh.total = old.total.load();
    fresh.time = now;
    fresh.started = true;
    c.current = next;
  }
  c.buckets[c.current].total += bytes;
}

u32 MsgPerfGetRate(u32 counter) {
  ASSERT(counter < sizeof(s_tables) / sizeof(s_tables[0]));
  const u32 now = ExeTimeGetMs() & BUCKET_MASK;
  CritSectScope lock(&ITrafficLock());
  const ICounter& c = s_tables[counter];
  for (u32 k = 1; k < BUCKETS; ++k) {
    const IBucket& bucket = c.buckets[(c.current + k) % BUCKETS];
    if (!bucket.started)
      continue;
    const u32 age = now - bucket.time;
    if (age > MAX_AGE_MS)
      continue;
    if (!age)
      return 0;
    return (c.buckets[c.current].total.load() - bucket.total.load()) * 1000u / age;
  }
  return 0;
}

void MsgPerfReset() {
  CritSectScope lock(&ITrafficLock());
  for (ICounter& c : s_tables) {
    c.current = 0;
    for (IBucket& b : c.buckets) {
      b.time = 0;
      b.started = false;
      b.total = 0;
    }
  }
}
