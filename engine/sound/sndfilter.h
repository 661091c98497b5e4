// The level meter of SND_FLAG_FILTER sounds: a peak follower over blocks of
// one millisecond of decoded PCM, smoothed (it rises by at most 0.00009 and
// falls by at most 0.00004 per block squared, within 0..0.4) and kept in a
// ring that the reader follows 200 entries behind the writer.
//
// Contract: ProcessSamples runs on the decode thread; ReadLevel, ResetReader
// and the step on the update thread. The ring entries are atomic, so a
// reading may see the ring while it is written but never a torn value.
// Reference counts are atomic; the last release frees the filter.
#pragma once

#include <atomic>
#include <memory>

#include "base/rtl/types.h"
#include "engine/sound/sndtypes.h"

constexpr u32 SND_FILTER_READ_START = 200;

class SndLevelFilter {
 public:
  std::atomic<s32> m_refCount{1};
  void InitLevel(const SndWaveFormat* format, u32 ringSize);
  void ReadLevel(float* out);
  void ProcessSamples(const s16* samples, u32 bytes);
  void ResetReader() { m_read = SND_FILTER_READ_START; }
  void SetStep(u32 step) { m_step = step; }
  float Level() const { return m_level; }

 private:
  SndWaveFormat m_format{};
  u32 m_ringSize = 0;
  std::atomic<u32> m_step{0};
  std::unique_ptr<std::atomic<float>[]> m_ring;
  std::atomic<u32> m_read{SND_FILTER_READ_START};
  std::atomic<u32> m_write{0};
  u32 m_blockLength = 0;
  u32 m_counted = 0;
  float m_peak = 0.0f;
  std::atomic<float> m_level{0.0f};
  float m_velocity = 0.0f;
  std::atomic<bool> m_hasData{false};
};

// Type 0 makes a level filter; any other type gives null.
SndLevelFilter* SndFilterCreate(u32 type);
void SndFilterChainAddRef(SndLevelFilter* filter);
void SndFilterChainRelease(SndLevelFilter* filter);
void SndFilterChainProcess(SndLevelFilter* filter, const void* samples, u32 bytes);
void SndFilterChainReset(SndLevelFilter* filter);
void SndFilterChainSetStep(SndLevelFilter* filter, u32 step);
