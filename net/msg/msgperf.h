// Traffic counters of all message connections: bytes received and sent, in
// eight cumulative 512-ms buckets from which a current rate is read.
#pragma once

#include "base/rtl/types.h"

constexpr u32 MSG_PERF_RECEIVED = 0;
constexpr u32 MSG_PERF_SENT = 1;
constexpr u32 MSG_PERF_COUNTERS = 2;

void MsgPerfAdd(u32 counter, u32 bytes);
// Bytes per second over the last few seconds.
u32 MsgPerfGetRate(u32 counter);
// Clears both counters (start-up of a test).
void MsgPerfReset();
