#include "base/os/exe/time.h"

#include <atomic>

#include "base/os/errdump/ederror.h"
#include "platform/sys/clock.h"

namespace {

std::atomic<u32> s_offset{0};

u32 IOffset() {
  u32 offset = s_offset.load(std::memory_order_relaxed);
  if (!offset) {
    // Two first callers may race; both offsets are valid choices.
    offset = ExeTimeOffsetFor(SysClockMs());
    s_offset.store(offset, std::memory_order_relaxed);
  }
  return offset;
}

// The clock is chosen before the program's main, like every other start-up
// value of the OS layer.
[[maybe_unused]] const u32 s_startOffset = IOffset();

}  // namespace

u32 ExeTimeOffsetFor(u32 t) {
  const u32 x = (~(t << 24) & 0xFFFF0000u) | (t & 0xFFFFu) | 0x7FFF0000u;
  return (x - t) | 1u;
}

void ExeTimeResetOffset() {
  s_offset.store(ExeTimeOffsetFor(SysClockMs()), std::memory_order_relaxed);
}

u32 ExeTimeGetMs() {
  return SysClockMs() + IOffset();
}

u64 ExeTimeGetFileTime() {
  return SysFileTimeNow();
}

CHiResClock::CHiResClock() {
  m_frequency = SysPerfFrequency();
  ASSERTMSG(m_frequency, "result");
  m_anchorCounter = SysPerfCounter();
  m_anchorMs = m_last = ExeTimeGetMs();
}

u32 CHiResClock::Now() {
  const u64 counter = SysPerfCounter();
  const u32 ms = ExeTimeGetMs();
  // 128-bit product: a nanosecond counter times 1000 leaves 64 bits after
  // about five hours without a reading.
  const u32 elapsed = static_cast<u32>(static_cast<unsigned __int128>(counter - m_anchorCounter) *
                                       1000 / m_frequency);
  const u32 value = m_anchorMs + elapsed;
  if (value - ms <= 100 || ms - value <= 100) {
    m_last = value;
    // Re-anchor one whole second at a time.
    if (elapsed > 1000 && ms - m_anchorMs > 1000) {
      m_anchorMs += 1000;
      m_anchorCounter += m_frequency;
    }
    return value;
  }
  // The clocks disagree by more than 100 ms: follow the millisecond clock,
  // but never backwards.
  u32 result = ms;
  if (m_last - ms < 0x7FFFFFFFu)
    result = m_last;
  m_anchorCounter = counter;
  m_anchorMs = m_last = result;
  return result;
}
