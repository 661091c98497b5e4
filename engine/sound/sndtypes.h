// The shared vocabulary of the sound system: sound flags, the sound
// description SndInfo with its three envelopes, the PCM format record, the
// two reverb records, millibel conversion and the per-type fader.
//
// Millibels are signed 32-bit values from -10000 (silence) to 0 (full);
// linear gain = 10^(millibels / 2000). A volume below 0.01 converts to
// -10000. Envelopes hold keys {value, ms} whose times never decrease and
// start at 0; Evaluate moves along them by the time given.
#pragma once

#include <vector>

#include "base/rtl/types.h"
#include "engine/sound/mp3/mp3api.h"

// The 18-byte PCM format record (tag, channels, rate, bytes per second,
// block alignment, bits, extra size), unpacked.
using SndWaveFormat = Mp3WaveFormat;

constexpr u32 SND_NUM_TYPES = 5;
constexpr u32 SND_TYPE_MASK = 0xF;
constexpr u32 SND_TYPE_BACKGROUND = 0;
constexpr u32 SND_TYPE_EFFECT = 1;
constexpr u32 SND_TYPE_UI = 2;
constexpr u32 SND_TYPE_MUSIC = 3;
constexpr u32 SND_TYPE_DIALOG = 4;

constexpr u32 SND_FLAG_LOOPING = 0x10;
constexpr u32 SND_FLAG_UNIQUE = 0x20;
constexpr u32 SND_FLAG_NO_HANDLE = 0x40;
constexpr u32 SND_FLAG_VOLUME_OFFSET = 0x80;
constexpr u32 SND_FLAG_PAN = 0x100;
constexpr u32 SND_FLAG_FREQUENCY = 0x200;
constexpr u32 SND_FLAG_3D = 0x400;
constexpr u32 SND_FLAG_MOVABLE = 0x800;
constexpr u32 SND_FLAG_DISTANCE_SCALE = 0x1000;
constexpr u32 SND_FLAG_PRIORITY = 0x2000;
constexpr u32 SND_FLAG_TIMED = 0x4000;
constexpr u32 SND_FLAG_MUSIC_KEEP = 0x8000;
constexpr u32 SND_FLAG_FILTER = 0x10000;
constexpr u32 SND_FLAG_CATEGORY = 0x40000;
constexpr u32 SND_FLAG_VOLUME_ENVELOPE = 0x80000;
constexpr u32 SND_FLAG_FREQUENCY_ENVELOPE = 0x100000;
constexpr u32 SND_FLAG_PAN_ENVELOPE = 0x200000;
constexpr u32 SND_FLAG_MUSIC = 0x10000000;
constexpr u32 SND_FLAG_COUNTED = 0x20000000;
constexpr u32 SND_FLAG_STREAMING = 0x40000000;
constexpr u32 SND_FLAG_NO_HANDLE_INTERNAL = 0x80000000;
constexpr u32 SND_FLAG_ENVELOPES =
    SND_FLAG_VOLUME_ENVELOPE | SND_FLAG_FREQUENCY_ENVELOPE | SND_FLAG_PAN_ENVELOPE;
// A device buffer loops with any of these.
constexpr u32 SND_FLAG_DEVICE_LOOPING = SND_FLAG_LOOPING | SND_FLAG_TIMED | SND_FLAG_STREAMING;

constexpr s32 SND_MB_SILENT = -10000;
constexpr float SND_MIN_VOLUME = 0.0f;
constexpr float SND_MAX_VOLUME = 1.0f;

s32 SndVolumeToMillibels(float volume);
float SndMillibelsToVolume(s32 millibels);

// Keys over time: i32 millibels for volume, f32 for frequency and pan.
template <typename T>
class TSndEnvelope {
 public:
  struct Key {
    T value;
    u32 time;
  };
  bool AddKey(T value, u32 time);
  T Evaluate(u32 advance);
  bool IsDone() const { return m_keys.empty() || m_index + 1 >= m_keys.size(); }
  bool Empty() const { return m_keys.empty(); }
  void Clear() {
    m_keys.clear();
    m_index = 0;
    m_elapsed = 0;
  }
  const std::vector<Key>& Keys() const { return m_keys; }

 private:
  std::vector<Key> m_keys;
  u32 m_index = 0;
  u32 m_elapsed = 0;
};
using SndVolumeEnvelope = TSndEnvelope<s32>;
using SndFloatEnvelope = TSndEnvelope<float>;

struct SndVec3 {
  float x, y, z;
};

struct SndInfo {
  u32 flags = 0;
  s32 volumeOffset = 0;
  s32 volume = 0;
  s32 effectiveVolume = 0;
  float pan = 0.0f;
  float frequencyScale = 0.0f;
  float distanceScale = 0.0f;
  u32 duration = 0;
  SndVec3 position{0, 0, 0};
  u32 categoryId = 0;
  SndVolumeEnvelope volumeEnvelope;
  SndFloatEnvelope frequencyEnvelope;
  SndFloatEnvelope panEnvelope;
};

// The fader of one sound type.
struct SndTypeState {
  float master = 1.0f;
  float startScale = 1.0f;
  float targetScale = 1.0f;
  u32 startTime = 0;
  u32 endTime = 0;
  s32 level = 0;
  s32 active = 0;

  void SetScale(float scale, u32 fadeMs);
  void SetMaster(float volume);
  void Update();
  s32 GetLevel() const { return level; }
  bool IsActive() const { return active != 0; }
};
void SndTypeStateInit(SndTypeState* state);

// The listener reverb: 23 members (integers are millibels).
struct SndEnvironment {
  s32 roomEffect, roomEffectHF, roomEffectLF;
  float roomRolloffFactor, decayTime, decayHFRatio, decayLFRatio;
  s32 reflections;
  float reflectionsDelay;
  float reflectionsPan[3];
  float echoTime, echoDepth, modulationTime, modulationDepth;
  s32 reverb;
  float reverbDelay;
  float reverbPan[3];
  float environmentDiffusion, airAbsorptionHF;
};

// A sound's send and occlusion: 12 members.
struct SndSoundEnvironment {
  s32 direct, directHF, room, roomHF;
  float roomRolloffFactor;
  s32 obstruction;
  float reservedRatio, obstructionLFRatio;
  s32 occlusion;
  float occlusionLFRatio;
  s32 exclusion;
  float exclusionLFRatio;
};
