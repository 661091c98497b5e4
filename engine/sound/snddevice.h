// The sound device interface: the one object all playback goes through.
//
// Contract: exactly one device is current (SndGetDevice). A device sound is
// an opaque, reference-counted playable 16-bit PCM buffer: CreateSound and
// DuplicateSound return it holding one reference, the last ReleaseSound
// stops and frees it. Operations are called from the update thread and the
// decode thread at once, also on the same sound; reference counts change
// atomically. A device reports IsLost once its back end lost its driver;
// the sound system then turns sound off. Play positions of looping buffers
// are byte offsets that wrap at the buffer size (the stream protocol).
#pragma once

#include "base/rtl/types.h"
#include "engine/sound/sndtypes.h"

struct SndDeviceSound;  // opaque; each device has its own

class SndDevice {
 public:
  virtual ~SndDevice() = default;
  virtual void AddRefSound(SndDeviceSound* sound) = 0;
  virtual SndDeviceSound* CreateSound(u32 flags, const SndWaveFormat* format, u32 bytes,
                                      const void* data) = 0;
  virtual void Shutdown() = 0;
  virtual SndDeviceSound* DuplicateSound(SndDeviceSound* sound) = 0;
  virtual bool IsLost() = 0;
  virtual u32 GetHardwareSoundCount() = 0;
  virtual const char* GetName() = 0;
  virtual u32 GetEaxVersion() = 0;
  virtual u32 GetHardware2dVoices() = 0;
  virtual u32 GetHardware3dVoices() = 0;
  virtual bool GetPlayPosition(SndDeviceSound* sound, u32* position) = 0;
  virtual u32 GetSpeakerMode() = 0;
  virtual const char* GetVendor() = 0;
  virtual bool Initialize() = 0;
  virtual bool Lock(SndDeviceSound* sound, u32 offset, u32 bytes, void** region1, u32* size1,
                    void** region2, u32* size2) = 0;
  virtual void PlaySound(const SndInfo& info, const SndWaveFormat& format,
                         SndDeviceSound* sound) = 0;
  virtual bool IsPlaying(SndDeviceSound* sound) = 0;
  virtual void ReleaseSound(SndDeviceSound* sound) = 0;
  virtual void SetMaxEaxVersion(u32 version) = 0;
  virtual void SetOption(u32 value) = 0;
  virtual void SetOptimizeStereo(bool on) = 0;
  virtual void Set3dParameters(float rolloff, float minDistance, float maxDistance,
                               float distanceScale) = 0;
  virtual void ClearLost() = 0;
  virtual void EndLoop(SndDeviceSound* sound) = 0;
  virtual void Update() = 0;
  virtual void SetFrequency(SndDeviceSound* sound, u32 rate) = 0;
  virtual void UpdateListener(const SndVec3& position, const SndVec3& front) = 0;
  virtual void SetEnvironment(const SndEnvironment& environment) = 0;
  virtual void SetPan(SndDeviceSound* sound, float pan) = 0;
  virtual void SetSoundPosition(SndDeviceSound* sound, const SndVec3& position) = 0;
  virtual void SetSoundEnvironment(SndDeviceSound* sound, const SndSoundEnvironment& env) = 0;
  virtual void SetVolume(SndDeviceSound* sound, s32 millibels) = 0;
  virtual void Unlock(SndDeviceSound* sound, void* region1, u32 size1, void* region2,
                      u32 size2) = 0;
};

// The four devices (static singletons).
SndDevice* SndNullDevice();
SndDevice* SndMuteDevice();
SndDevice* SndDsDevice();
SndDevice* SndFmodDevice();

// 3-D parameters every device starts with.
constexpr float SND_DEVICE_DEFAULT_ROLLOFF = 1.0f;
constexpr float SND_DEVICE_DEFAULT_MIN_DISTANCE = 0.15f;
constexpr float SND_DEVICE_DEFAULT_MAX_DISTANCE = 15.0f;
constexpr float SND_DEVICE_DEFAULT_DISTANCE_SCALE = 600.0f;
// World units are inches.
constexpr float SND_METRES_PER_UNIT = 0.025400052f;

// What a device reports when its driver names no device or vendor.
inline constexpr char SND_DEVICE_UNKNOWN_NAME[] = "Unknown Device";
inline constexpr char SND_DEVICE_UNKNOWN_VENDOR[] = "Unknown Vendor";

// For tests: the mute device's live sounds; the DirectSound-class device's
// EAX version in use and buffer descriptor size.
u32 SndMuteSoundCount();
u32 SndDsEaxInUse();
u32 SndDsDescriptorSize();
