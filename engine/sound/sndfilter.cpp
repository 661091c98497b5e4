#include "engine/sound/sndfilter.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "base/os/errdump/ederror.h"

void SndLevelFilter::InitLevel(const SndWaveFormat* format, u32 ringSize) {
  ASSERT(format);
  m_format = *format;
  // The reader starts 200 entries in: a smaller ring (a tiny compressed
  // file sizes it) gets room for them.
  m_ringSize = std::max(ringSize, SND_FILTER_READ_START + 1);
  ResetReader();
  m_ring.reset(new std::atomic<float>[m_ringSize]);
  for (u32 i = 0; i < m_ringSize; ++i)
    m_ring[i].store(0.0f, std::memory_order_relaxed);
  m_write = 0;
  m_blockLength = format->samplesPerSec / 1000;
}

void SndLevelFilter::ProcessSamples(const s16* samples, u32 bytes) {
  if (!m_ring)
    return;
  const u32 count = (bytes + 1) / 2;
  float level = m_level.load(std::memory_order_relaxed);
  u32 write = m_write.load(std::memory_order_relaxed);
  for (u32 i = 0; i < count; ++i) {
    if (m_counted == m_blockLength) {
      const float target = m_peak * (1.0f / 32768.0f) * 0.9f;
      float change = (target - level) - m_velocity;
      change = std::clamp(change, -0.00004f, 0.00009f);
      m_velocity += change;
      level += m_velocity;
      if (level < 0.0f) {
        level = 0.0f;
        m_velocity = 0.0f;
      } else if (level > 0.4f) {
        level = 0.4f;
        m_velocity = 0.0f;
      }
      m_ring[write].store(level, std::memory_order_relaxed);
      write = (write + 1) % m_ringSize;
      m_counted = 0;
      m_peak = 0.0f;
    }
    ++m_counted;
    m_peak = std::max(m_peak, static_cast<float>(std::abs(static_cast<s32>(samples[i]))));
  }
  m_level.store(level, std::memory_order_relaxed);
  m_write.store(write, std::memory_order_release);
  m_hasData = true;
}

void SndLevelFilter::ReadLevel(float* out) {
  const u32 step = m_step;
  if (!step || !m_hasData || !m_ring) {
    *out = m_level;
    return;
  }
  u32 read = m_read;
  const u32 write = m_write.load(std::memory_order_acquire);
  if (read == write) {
    *out = 0.0f;
    return;
  }
  *out = m_ring[read].load(std::memory_order_relaxed);
  for (u32 i = 0; i < step && read != write; ++i)
    read = (read + 1) % m_ringSize;
  m_read = read;
}

SndLevelFilter* SndFilterCreate(u32 type) {
  return type == 0 ? new SndLevelFilter : nullptr;
}

void SndFilterChainAddRef(SndLevelFilter* filter) {
  filter->m_refCount.fetch_add(1);
}

void SndFilterChainRelease(SndLevelFilter* filter) {
  const s32 before = filter->m_refCount.fetch_sub(1);
  ASSERT(before > 0);
  if (before == 1)
    delete filter;
}

void SndFilterChainProcess(SndLevelFilter* filter, const void* samples, u32 bytes) {
  // The PCM of a decode task is 2-byte aligned; copy through an aligned block
  // otherwise.
  if (reinterpret_cast<unsigned_ptr>(samples) % 2 == 0) {
    filter->ProcessSamples(static_cast<const s16*>(samples), bytes);
    return;
  }
  s16 block[512];
  const u8* p = static_cast<const u8*>(samples);
  while (bytes) {
    const u32 n = std::min<u32>(bytes, sizeof(block));
    std::memcpy(block, p, n);
    filter->ProcessSamples(block, n);
    p += n;
    bytes -= n;
  }
}

void SndFilterChainReset(SndLevelFilter* filter) {
  filter->ResetReader();
}

void SndFilterChainSetStep(SndLevelFilter* filter, u32 step) {
  filter->SetStep(step);
}
