// The null device (sound turned off) and the mute device (everything runs,
// nothing is heard: sounds play for as long as they would with output; its
// clock ticks with every pass of the sound system).

#include <atomic>
#include <mutex>
#include <vector>

#include "base/os/errdump/ederror.h"
#include "engine/sound/snddevice.h"
#include "engine/sound/sndmain.h"

namespace {

// Creates nothing and answers every question with "nothing"; the mute
// device builds on it.
class CNullDevice : public SndDevice {
 public:
  void AddRefSound(SndDeviceSound*) override {}
  SndDeviceSound* CreateSound(u32, const SndWaveFormat*, u32, const void*) override {
    return nullptr;
  }
  void Shutdown() override {}
  SndDeviceSound* DuplicateSound(SndDeviceSound*) override { return nullptr; }
  bool IsLost() override { return false; }
  u32 GetHardwareSoundCount() override { return 0; }
  const char* GetName() override { return SND_DEVICE_UNKNOWN_NAME; }
  u32 GetEaxVersion() override { return 0; }
  u32 GetHardware2dVoices() override { return 0; }
  u32 GetHardware3dVoices() override { return 0; }
  bool GetPlayPosition(SndDeviceSound*, u32*) override { return false; }
  u32 GetSpeakerMode() override { return 0; }
  const char* GetVendor() override { return SND_DEVICE_UNKNOWN_VENDOR; }
  bool Initialize() override { return false; }
  bool Lock(SndDeviceSound*, u32, u32, void**, u32*, void**, u32*) override { return false; }
  void PlaySound(const SndInfo&, const SndWaveFormat&, SndDeviceSound*) override {}
  bool IsPlaying(SndDeviceSound*) override { return false; }
  void ReleaseSound(SndDeviceSound*) override {}
  void SetMaxEaxVersion(u32) override {}
  void SetOption(u32) override {}
  void SetOptimizeStereo(bool) override {}
  void Set3dParameters(float, float, float, float) override {}
  void ClearLost() override {}
  void EndLoop(SndDeviceSound*) override {}
  void Update() override {}
  void SetFrequency(SndDeviceSound*, u32) override {}
  void UpdateListener(const SndVec3&, const SndVec3&) override {}
  void SetEnvironment(const SndEnvironment&) override {}
  void SetPan(SndDeviceSound*, float) override {}
  void SetSoundPosition(SndDeviceSound*, const SndVec3&) override {}
  void SetSoundEnvironment(SndDeviceSound*, const SndSoundEnvironment&) override {}
  void SetVolume(SndDeviceSound*, s32) override {}
  void Unlock(SndDeviceSound*, void*, u32, void*, u32) override {}
};

// A sound of the mute device.
struct CMuteSound {
  std::atomic<s32> refs{1};
  SndWaveFormat format;
  u32 flags;
  bool playing = false;
  bool looping;
  u32 size;
  u32 position = 0;
};

constexpr u32 MUTE_SCRATCH_BYTES = 4410000;

class CMuteDevice final : public CNullDevice {
 public:
  void AddRefSound(SndDeviceSound* sound) override { Mute(sound)->refs.fetch_add(1); }
  SndDeviceSound* CreateSound(u32 flags, const SndWaveFormat* format, u32 bytes,
                              const void*) override {
    auto* s = new CMuteSound;
    s->format = *format;
    s->flags = flags;
    s->looping = (flags & SND_FLAG_DEVICE_LOOPING) != 0;
    s->size = bytes;
    std::lock_guard<std::mutex> lock(m_lock);
    m_sounds.push_back(s);
    return reinterpret_cast<SndDeviceSound*>(s);
  }
  void Shutdown() override {
    std::vector<u8>().swap(m_scratch);
  }
  SndDeviceSound* DuplicateSound(SndDeviceSound* sound) override {
    Mute(sound)->refs.fetch_add(1);
    return sound;
  }
  bool GetPlayPosition(SndDeviceSound* sound, u32* position) override {
    std::lock_guard<std::mutex> lock(m_lock);
    *position = Mute(sound)->position;
    return true;
  }
  bool Initialize() override {
    if (m_scratch.size() < MUTE_SCRATCH_BYTES)
      m_scratch.resize(MUTE_SCRATCH_BYTES);
    return true;
  }
  bool Lock(SndDeviceSound*, u32, u32 bytes, void** region1, u32* size1, void** region2,
            u32* size2) override {
    ASSERT(!m_locked);
    m_locked = true;
    if (m_scratch.size() < static_cast<size_t>(bytes) + 4096)
      m_scratch.resize(static_cast<size_t>(bytes) + 4096);
    *region1 = m_scratch.data();
    *size1 = bytes;
    if (region2)
      *region2 = nullptr;
    if (size2)
      *size2 = 0;
    return true;
  }
  void PlaySound(const SndInfo&, const SndWaveFormat&, SndDeviceSound* sound) override {
    std::lock_guard<std::mutex> lock(m_lock);
    Mute(sound)->position = 0;
    Mute(sound)->playing = true;
  }
  bool IsPlaying(SndDeviceSound* sound) override {
    std::lock_guard<std::mutex> lock(m_lock);
    return Mute(sound)->playing;
  }
  void ReleaseSound(SndDeviceSound* sound) override {
    CMuteSound* s = Mute(sound);
    const s32 before = s->refs.fetch_sub(1);
    ASSERT(before > 0);
    if (before == 1) {
      std::lock_guard<std::mutex> lock(m_lock);
      std::erase(m_sounds, s);
      delete s;
    }
  }
  void EndLoop(SndDeviceSound* sound) override {
    std::lock_guard<std::mutex> lock(m_lock);
    Mute(sound)->looping = false;
  }
  // The playback clock ticks with every pass of the sound system, by the
  // pass's elapsed time, so sounds last as long as they would with output
  // whether or not the listener moves.
  void Update() override {
    const u32 elapsed = SndGetElapsed();
    std::lock_guard<std::mutex> lock(m_lock);
    for (CMuteSound* s : m_sounds) {
      if (!s->playing)
        continue;
      s->position += static_cast<u32>(static_cast<u64>(elapsed) * s->format.avgBytesPerSec / 1000);
      if (s->position >= s->size) {
        if (s->looping && s->size) {
          s->position %= s->size;
        } else {
          s->playing = false;
          s->position = s->size ? s->size - 1 : 0;
        }
      }
    }
  }
  void Unlock(SndDeviceSound*, void*, u32, void*, u32) override {
    ASSERT(m_locked);
    m_locked = false;
  }
  u32 Count() {
    std::lock_guard<std::mutex> lock(m_lock);
    return static_cast<u32>(m_sounds.size());
  }

 private:
  static CMuteSound* Mute(SndDeviceSound* sound) {
    ASSERT(sound);
    return reinterpret_cast<CMuteSound*>(sound);
  }
  std::mutex m_lock;  // the list and the sounds' play state
  std::vector<CMuteSound*> m_sounds;
  std::vector<u8> m_scratch;
  bool m_locked = false;
};

CNullDevice s_null;
CMuteDevice s_mute;

}  // namespace

SndDevice* SndNullDevice() {
  return &s_null;
}

SndDevice* SndMuteDevice() {
  return &s_mute;
}

u32 SndMuteSoundCount() {
  return s_mute.Count();
}
