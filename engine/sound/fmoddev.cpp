// The kit device: software mixing and 3-D channels through the kit's C
// interface; every call into the kit is taken under one lock. No reverb.

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "base/os/errdump/ederror.h"
#include "base/rtl/log.h"
#include "engine/sound/snddevice.h"
#include "engine/sound/sndinternal.h"
#include "engine/sound/sndmain.h"
#include "platform/audio/audio_kit.h"

namespace {

constexpr u32 ZERO_BUFFER_BYTES = 1411200;  // 8 s of 44 100 Hz 16-bit stereo
constexpr s32 KIT_CHANNELS = 128;
constexpr u32 DSP_BUFFER_LENGTH = 1024;

struct SampleHolder {
  std::atomic<s32> refs{1};
  AudioKitSound* sound = nullptr;
};

struct KitSound {
  std::atomic<s32> refs{1};
  SampleHolder* holder = nullptr;
  AudioKitChannel* channel = nullptr;
};

KitSound* Kit(SndDeviceSound* s) {
  ASSERT(s);
  return reinterpret_cast<KitSound*>(s);
}

class CFmodDevice final : public SndDevice {
 public:
  bool Initialize() override {
    if (!Init()) {
      LogPrintfAnsi(2, "Unable to initialize FMod.");
      return false;
    }
    return true;
  }

  void Shutdown() override {
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_system)
      AudioKitSystemRelease(m_system);
    m_system = nullptr;
  }

  SndDeviceSound* CreateSound(u32 flags, const SndWaveFormat* format, u32 bytes,
                              const void* data) override {
    AudioKitExInfo info{static_cast<s32>(AUDIO_KIT_EXINFO_BYTES), bytes, format->channels,
                        static_cast<s32>(format->samplesPerSec), AUDIO_KIT_FORMAT_PCM16};
    const u32 mode = ModeOf(flags);
    AudioKitSound* sound = nullptr;
    {
      std::lock_guard<std::mutex> lock(m_lock);
      if (!m_system)
        return nullptr;
      const void* source = data;
      if (!data) {
        // A buffer without data is filled by its owner; larger than the zero
        // source it cannot be made.
        if (bytes > ZERO_BUFFER_BYTES)
          return nullptr;
        std::memset(m_zero.data(), 0, bytes);
        source = m_zero.data();
      }
      if (AudioKitSystemCreateSound(m_system, source, mode, &info, &sound) != AUDIO_KIT_OK)
        return nullptr;
    }
    auto* s = new KitSound;
    s->holder = new SampleHolder;
    s->holder->sound = sound;
    return reinterpret_cast<SndDeviceSound*>(s);
  }

  SndDeviceSound* DuplicateSound(SndDeviceSound* sound) override {
    auto* s = new KitSound;
    s->holder = Kit(sound)->holder;
    s->holder->refs.fetch_add(1);
    return reinterpret_cast<SndDeviceSound*>(s);
  }

  void AddRefSound(SndDeviceSound* sound) override { Kit(sound)->refs.fetch_add(1); }

  void ReleaseSound(SndDeviceSound* sound) override {
    KitSound* s = Kit(sound);
    const s32 before = s->refs.fetch_sub(1);
    ASSERT(before > 0);
    if (before != 1)
      return;
    std::lock_guard<std::mutex> lock(m_lock);
    if (s->channel)
      AudioKitChannelStop(s->channel);
    if (s->holder->refs.fetch_sub(1) == 1) {
      if (s->holder->sound)
        AudioKitSoundRelease(s->holder->sound);
      delete s->holder;
    }
    delete s;
  }

  void PlaySound(const SndInfo& info, const SndWaveFormat& format, SndDeviceSound* sound) override {
    KitSound* s = Kit(sound);
    ASSERT(s->holder->sound);
    {
      std::lock_guard<std::mutex> lock(m_lock);
      AudioKitChannel* channel = nullptr;
      if (AudioKitSystemPlaySound(m_system, -1, s->holder->sound, true, &channel) != AUDIO_KIT_OK)
        return;
      s->channel = channel;
    }
    SetVolume(sound, info.effectiveVolume);
    std::lock_guard<std::mutex> lock(m_lock);
    if (info.flags & (SND_FLAG_LOOPING | SND_FLAG_STREAMING))
      AudioKitChannelSetLoopCount(s->channel, -1);
    if (info.flags & SND_FLAG_PAN)
      AudioKitChannelSetPan(s->channel, info.pan);
    if (info.flags & SND_FLAG_FREQUENCY)
      AudioKitChannelSetFrequency(s->channel,
                                  static_cast<float>(format.samplesPerSec) * info.frequencyScale);
    if (!m_lost && (info.flags & SND_FLAG_3D)) {
      const float d = (info.flags & SND_FLAG_DISTANCE_SCALE) ? info.distanceScale : m_distanceScale;
      AudioKitChannelSet3DMinMaxDistance(s->channel, d * m_minDistance, d * m_maxDistance);
      const AudioVec3 pos{info.position.x, info.position.y, info.position.z}, zero{0, 0, 0};
      AudioKitChannelSet3DAttributes(s->channel, &pos, &zero);
    }
    AudioKitChannelSetPaused(s->channel, false);
  }

  bool IsPlaying(SndDeviceSound* sound) override {
    KitSound* s = Kit(sound);
    if (!s->channel)
      return false;
    std::lock_guard<std::mutex> lock(m_lock);
    bool playing = false;
    AudioKitChannelIsPlaying(s->channel, &playing);
    return playing;
  }

  bool GetPlayPosition(SndDeviceSound* sound, u32* position) override {
    KitSound* s = Kit(sound);
    if (!s->channel)
      return false;
    std::lock_guard<std::mutex> lock(m_lock);
    return AudioKitChannelGetPosition(s->channel, position, AUDIO_KIT_TIMEUNIT_PCMBYTES) ==
           AUDIO_KIT_OK;
  }

  bool Lock(SndDeviceSound* sound, u32 offset, u32 bytes, void** region1, u32* size1,
            void** region2, u32* size2) override {
    KitSound* s = Kit(sound);
    ASSERT(s->holder->sound);
    std::lock_guard<std::mutex> lock(m_lock);
    return AudioKitSoundLock(s->holder->sound, offset, bytes, region1, region2, size1, size2) ==
           AUDIO_KIT_OK;
  }

  void Unlock(SndDeviceSound* sound, void* region1, u32 size1, void* region2, u32 size2) override {
    KitSound* s = Kit(sound);
    ASSERT(s->holder->sound);
    std::lock_guard<std::mutex> lock(m_lock);
    AudioKitSoundUnlock(s->holder->sound, region1, region2, size1, size2);
  }

  void EndLoop(SndDeviceSound* sound) override {
    KitSound* s = Kit(sound);
    ASSERT(s->channel);
    std::lock_guard<std::mutex> lock(m_lock);
    AudioKitChannelSetLoopCount(s->channel, 0);
  }

  void SetVolume(SndDeviceSound* sound, s32 millibels) override {
    KitSound* s = Kit(sound);
    ASSERT(s->channel);
    const s32 v = std::clamp(millibels, SND_MB_SILENT, 0);
    std::lock_guard<std::mutex> lock(m_lock);
    AudioKitChannelSetVolume(s->channel, std::pow(10.0f, static_cast<float>(v) / 2000.0f));
  }

  void SetFrequency(SndDeviceSound* sound, u32 rate) override {
    KitSound* s = Kit(sound);
    ASSERT(s->channel);
    std::lock_guard<std::mutex> lock(m_lock);
    AudioKitChannelSetFrequency(s->channel, static_cast<float>(rate));
  }

  void SetPan(SndDeviceSound* sound, float pan) override {
    KitSound* s = Kit(sound);
    ASSERT(s->channel);
    std::lock_guard<std::mutex> lock(m_lock);
    AudioKitChannelSetPan(s->channel, pan);
  }

  void SetSoundPosition(SndDeviceSound* sound, const SndVec3& p) override {
    KitSound* s = Kit(sound);
    ASSERT(s->channel);
    ASSERT(m_system);
    std::lock_guard<std::mutex> lock(m_lock);
    const AudioVec3 pos{p.x, p.y, p.z}, zero{0, 0, 0};
    AudioKitChannelSet3DAttributes(s->channel, &pos, &zero);
  }

  void UpdateListener(const SndVec3& position, const SndVec3& front) override {
    ASSERT(m_system);
    std::lock_guard<std::mutex> lock(m_lock);
    const AudioVec3 pos{position.x, position.y, position.z}, zero{0, 0, 0},
        fwd{front.x, front.y, front.z}, up{0, 0, -1};
    AudioKitSystemSet3DListenerAttributes(m_system, 0, &pos, &zero, &fwd, &up);
  }

  void Update() override {
    ASSERT(m_system);
    std::lock_guard<std::mutex> lock(m_lock);
    AudioKitSystemUpdate(m_system);
  }

  void Set3dParameters(float rolloff, float minDistance, float maxDistance,
                       float distanceScale) override {
    ASSERT(m_system);
    m_rolloff = rolloff;
    m_minDistance = minDistance;
    m_maxDistance = maxDistance;
    m_distanceScale = distanceScale;
    std::lock_guard<std::mutex> lock(m_lock);
    AudioKitSystemSet3DSettings(m_system, 1.0f, SND_METRES_PER_UNIT, rolloff);
  }

  void SetMaxEaxVersion(u32 version) override { m_maxEax = version; }
  void SetOption(u32) override {}
  void SetOptimizeStereo(bool on) override { m_optimizeStereo = on; }
  void SetEnvironment(const SndEnvironment&) override {}
  void SetSoundEnvironment(SndDeviceSound*, const SndSoundEnvironment&) override {}
  bool IsLost() override { return m_lost; }
  void ClearLost() override { m_lost = false; }
  u32 GetHardwareSoundCount() override { return 0; }
  const char* GetName() override { return m_name.c_str(); }
  const char* GetVendor() override { return SND_DEVICE_UNKNOWN_VENDOR; }
  u32 GetEaxVersion() override { return m_eaxInUse; }
  u32 GetHardware2dVoices() override { return m_hw2d; }
  u32 GetHardware3dVoices() override { return m_hw3d; }
  u32 GetSpeakerMode() override { return m_speakerMode; }

 private:
  static u32 ModeOf(u32 flags) {
    u32 mode = AUDIO_KIT_OPENMEMORY | AUDIO_KIT_OPENRAW | AUDIO_KIT_SOFTWARE;
    mode |= (flags & SND_FLAG_3D) ? AUDIO_KIT_3D | AUDIO_KIT_3D_WORLDRELATIVE : AUDIO_KIT_2D;
    mode |= (flags & SND_FLAG_DEVICE_LOOPING) ? AUDIO_KIT_LOOP_NORMAL : AUDIO_KIT_LOOP_OFF;
    return mode;
  }

  bool Init() {
    std::lock_guard<std::mutex> lock(m_lock);
    if (!SndGetWindow())
      return false;
    if (AudioKitSystemCreate(&m_system) != AUDIO_KIT_OK)
      return false;
    if (m_zero.size() < ZERO_BUFFER_BYTES)
      m_zero.resize(ZERO_BUFFER_BYTES);
    m_name = SND_DEVICE_UNKNOWN_NAME;
    s32 drivers = 0;
    AudioKitSystemGetNumDrivers(m_system, &drivers);
    u32 refCaps = 0;
    s32 refMin = 0, refMax = 0, refSpeaker = 2;
    m_eaxDetected = 0;
    for (s32 i = 0; i < drivers; ++i) {
      char name[128] = {};
      AudioKitSystemGetDriverInfo(m_system, i, name, 128, nullptr);
      u32 caps = 0;
      s32 minRate = 0, maxRate = 0, speaker = 0;
      if (!std::strcmp(name, "Primary Sound Driver")) {
        AudioKitSystemGetDriverCaps(m_system, i, &refCaps, &refMin, &refMax, &refSpeaker);
        continue;
      }
      AudioKitSystemGetDriverCaps(m_system, i, &caps, &minRate, &maxRate, &speaker);
      if (caps == refCaps && minRate == refMin && maxRate == refMax && speaker == refSpeaker) {
        m_name = std::string(name).substr(0, 47);
        m_eaxDetected = (caps & AUDIO_KIT_CAPS_EAX4)   ? 4
                        : (caps & AUDIO_KIT_CAPS_EAX3) ? 3
                        : (caps & AUDIO_KIT_CAPS_EAX2) ? 2
                                                       : 0;
        break;
      }
    }
    m_eaxInUse = std::min(m_eaxDetected, m_maxEax);
    if (AudioKitSystemSetSoftwareChannels(m_system, KIT_CHANNELS) != AUDIO_KIT_OK)
      return false;
    u32 caps0 = 0;
    s32 speaker0 = 0;
    if (AudioKitSystemGetDriverCaps(m_system, 0, &caps0, nullptr, nullptr, &speaker0) !=
        AUDIO_KIT_OK)
      return false;
    switch (speaker0) {
      case 3:
        m_speakerMode = 1;
        break;
      case 4:
        m_speakerMode = 2;
        break;
      case 5:
        m_speakerMode = 3;
        break;
      case 6:
        m_speakerMode = 4;
        break;
      default:
        m_speakerMode = 0;
        break;
    }
    AudioKitSystemSetSpeakerMode(m_system, m_optimizeStereo ? AUDIO_KIT_SPEAKER_STEREO : speaker0);
    s32 buffers;
    if (caps0 & AUDIO_KIT_CAPS_EMULATED)
      buffers = 10;
    else if (SndGetValue(SND_KEY_FAST_BUFFER))
      buffers = 4;
    else
      buffers = SndGetQuality() <= 1 ? 8 : SndGetQuality() == 2 ? 6 : 4;
    AudioKitSystemSetDSPBufferSize(m_system, DSP_BUFFER_LENGTH, buffers);
    if (SndGetValue(SND_KEY_WINMM)) {
      AudioKitSystemSetOutput(m_system, AUDIO_KIT_OUTPUT_WINMM);
      AudioKitSystemSetDSPBufferSize(m_system, DSP_BUFFER_LENGTH, 10);
    } else if (SndGetValue(SND_KEY_ASIO)) {
      AudioKitSystemSetOutput(m_system, AUDIO_KIT_OUTPUT_ASIO);
    }
    if (AudioKitSystemInit(m_system, KIT_CHANNELS, 0, nullptr) != AUDIO_KIT_OK)
      return false;
    s32 hw2d = 0, hw3d = 0, total = 0;
    if (AudioKitSystemGetHardwareChannels(m_system, &hw2d, &hw3d, &total) != AUDIO_KIT_OK)
      return false;
    m_hw2d = static_cast<u32>(hw2d);
    m_hw3d = static_cast<u32>(hw3d);
    if (!m_reportMade) {
      ErrorReportSection("DirectSound Device Info",
                         SndDeviceReportTail(m_hw3d, m_hw2d, m_eaxDetected,
                                             static_cast<u32>(drivers))
                             .c_str());
      m_reportMade = true;
    }
    return true;
  }

  std::mutex m_lock;  // every call into the kit
  AudioKitSystem* m_system = nullptr;
  std::atomic<bool> m_lost{false};
  u32 m_eaxDetected = 0, m_eaxInUse = 0;
  u32 m_hw2d = 0, m_hw3d = 0;
  u32 m_speakerMode = 0;
  std::string m_name = SND_DEVICE_UNKNOWN_NAME;
  bool m_reportMade = false;
  std::vector<u8> m_zero;
  float m_minDistance = SND_DEVICE_DEFAULT_MIN_DISTANCE;
  float m_maxDistance = SND_DEVICE_DEFAULT_MAX_DISTANCE;
  float m_distanceScale = SND_DEVICE_DEFAULT_DISTANCE_SCALE;
  float m_rolloff = SND_DEVICE_DEFAULT_ROLLOFF;
  u32 m_maxEax = 3;
  bool m_optimizeStereo = false;
};

CFmodDevice s_fmod;

}  // namespace

SndDevice* SndFmodDevice() {
  return &s_fmod;
}
