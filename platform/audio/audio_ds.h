// The DirectSound-8-class face of the software mixer: a device object with
// cooperative levels, speaker configuration and buffer creation; buffers with
// capabilities, locks, play cursors, volume, pan and frequency; a 3-D
// listener on the primary buffer and 3-D settings on buffers, both deferrable;
// property sets whose support is configured per identifier and whose Set
// calls are recorded (no reverb is rendered); enumeration, the default device
// identifier and driver version data from a small table.
//
// Results are the platform's codes (AUDIO_DS_OK, AUDIO_DS_ERR_*). A test
// configures the face (AudioDsConfig: hardware voices, speaker configuration,
// descriptor sizes accepted, property-set support) and injects faults
// (AudioDsFaults) before the device opens. A fault of "an exception inside
// the platform" is thrown as CAudioDsException.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/audio/audio_mixer.h"

constexpr std::int32_t AUDIO_DS_OK = 0;
constexpr std::int32_t AUDIO_DS_ERR_NODRIVER = static_cast<std::int32_t>(0x88780078u);
constexpr std::int32_t AUDIO_DS_ERR_BUFFERLOST = static_cast<std::int32_t>(0x88780096u);
constexpr std::int32_t AUDIO_DS_ERR_INVALIDPARAM = static_cast<std::int32_t>(0x80070057u);
constexpr std::int32_t AUDIO_DS_ERR_ALLOCATED = static_cast<std::int32_t>(0x8878000Au);
constexpr std::int32_t AUDIO_DS_ERR_UNSUPPORTED = static_cast<std::int32_t>(0x80004001u);
constexpr std::int32_t AUDIO_DS_ERR_NOINTERFACE = static_cast<std::int32_t>(0x80004002u);
constexpr std::int32_t AUDIO_DS_ERR_FAIL = static_cast<std::int32_t>(0x80004005u);

// Buffer capability flags.
constexpr std::uint32_t AUDIO_DSB_PRIMARY = 0x1;
constexpr std::uint32_t AUDIO_DSB_HARDWARE = 0x4;
constexpr std::uint32_t AUDIO_DSB_SOFTWARE = 0x8;
constexpr std::uint32_t AUDIO_DSB_CTRL3D = 0x10;
constexpr std::uint32_t AUDIO_DSB_CTRLFREQUENCY = 0x20;
constexpr std::uint32_t AUDIO_DSB_CTRLPAN = 0x40;
constexpr std::uint32_t AUDIO_DSB_CTRLVOLUME = 0x80;
constexpr std::uint32_t AUDIO_DSB_GLOBALFOCUS = 0x8000;
constexpr std::uint32_t AUDIO_DSB_GETCURRENTPOSITION2 = 0x10000;
constexpr std::uint32_t AUDIO_DSB_MUTE3DATMAX = 0x20000;

constexpr std::uint32_t AUDIO_DS_PLAY_LOOPING = 1;
constexpr std::uint32_t AUDIO_DS_STATUS_PLAYING = 1;
constexpr std::uint32_t AUDIO_DS_STATUS_LOOPING = 4;
constexpr std::uint32_t AUDIO_DS_LEVEL_NORMAL = 1;
constexpr std::uint32_t AUDIO_DS_LEVEL_PRIORITY = 2;
constexpr std::uint32_t AUDIO_DS_SPEAKER_STEREO = 4;
constexpr std::uint32_t AUDIO_DS_SUPPORT_GET = 1;
constexpr std::uint32_t AUDIO_DS_SUPPORT_SET = 2;
constexpr std::uint32_t AUDIO_DS_DESC_SIZE = 36;
constexpr std::uint32_t AUDIO_DS_DESC_SIZE_OLD = 20;

using AudioGuid = std::array<std::uint8_t, 16>;
// A GUID from its usual text "XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX" (the
// first three groups little-endian, as stored).
AudioGuid AudioGuidFromText(const char* text);

struct AudioDsBufferDesc {
  std::uint32_t size;  // 36, or the older 20
  std::uint32_t flags;
  std::uint32_t bufferBytes;
  const AudioWaveFormat* format;  // null for a primary buffer
  AudioGuid algorithm3d;  // read only with a 36-byte descriptor
};

class CAudioDsException {};

// Faults a test injects; each count is the number of calls that fail next.
struct AudioDsFaults {
  std::int32_t createError = 0;  // CreateSoundBuffer of a secondary buffer
  std::uint32_t createCount = 0;
  std::int32_t duplicateError = 0;
  std::uint32_t duplicateCount = 0;
  std::int32_t playError = 0;
  std::uint32_t playCount = 0;
  std::int32_t statusError = 0;
  std::uint32_t statusCount = 0;
  std::uint32_t lockLostCount = 0;   // Lock answers "buffer lost" until restored
  std::uint32_t commitThrowCount = 0;  // CommitDeferredSettings throws
  std::uint32_t initThrowCount = 0;  // SetCooperativeLevel throws
  bool failListenerProperty = false;  // Set on the listener property set fails
};

struct AudioDsEnumEntry {
  AudioGuid guid;
  std::string description;
  std::string module;
};

// A property set call as the face recorded it.
struct AudioDsPropertyCall {
  AudioGuid set;
  std::uint32_t id;
  std::vector<std::uint8_t> data;
  std::uint32_t bufferId;  // the mixer voice id of the buffer it was asked on
};

struct AudioDsConfig {
  bool available = true;  // the library can be loaded and a device made
  std::uint32_t speakerConfig = AUDIO_DS_SPEAKER_STEREO;
  bool grantPriority = true;
  bool accept36 = true;  // descriptors of 36 bytes are accepted
  std::uint32_t hardware2dVoices = 0;
  std::uint32_t hardware3dVoices = 0;
  bool primary3d = true;  // the primary buffer may have 3-D control
  std::map<AudioGuid, std::uint32_t> propertySupport;  // support bits by set
  std::vector<AudioDsEnumEntry> devices;
  AudioGuid defaultDevice{};
  std::uint32_t driverVersionMs = 0, driverVersionLs = 0;
  std::string driverCompany;
};

// The whole face's configuration, faults and record (one per process).
struct AudioDsState {
  std::mutex lock;
  AudioDsConfig config;
  AudioDsFaults faults;
  std::vector<AudioDsPropertyCall> propertyCalls;
  std::vector<std::uint32_t> descriptorSizesSeen;
  std::uint32_t cooperativeLevel = 0;
  std::uint32_t speakerConfigSet = 0;
  AudioWaveFormat primaryFormat{};
  CAudioMixer* mixer = nullptr;  // the open device's mixer
};
AudioDsState& AudioDsGlobal();
// Back to the defaults, no faults, empty record.
void AudioDsResetState();

class CAudioDs;
class CAudioDsBuffer;

class CAudioDsListener {
 public:
  std::int32_t SetDistanceFactor(float metresPerUnit, bool deferred);
  std::int32_t SetRolloffFactor(float rolloff, bool deferred);
  std::int32_t SetPosition(float x, float y, float z, bool deferred);
  std::int32_t SetOrientation(const AudioVec3& front, const AudioVec3& top, bool deferred);
  // May throw CAudioDsException (injected fault).
  std::int32_t CommitDeferredSettings();
  float DistanceFactor() const { return m_distanceFactor; }
  float Rolloff() const { return m_rolloff; }

 private:
  friend class CAudioDsBuffer;
  friend class CAudioDs;
  explicit CAudioDsListener(CAudioMixer* mixer) : m_mixer(mixer) {}
  void Push(bool deferred);
  CAudioMixer* m_mixer;
  AudioVec3 m_position{0, 0, 0}, m_front{0, 1, 0}, m_top{0, 0, -1};
  float m_rolloff = 1.0f;
  float m_distanceFactor = 1.0f;
};

class CAudioDsPropertySet {
 public:
  std::int32_t QuerySupport(const AudioGuid& set, std::uint32_t id, std::uint32_t* support);
  std::int32_t Set(const AudioGuid& set, std::uint32_t id, const void* data, std::uint32_t bytes);
  void Release();

 private:
  friend class CAudioDsBuffer;
  explicit CAudioDsPropertySet(CAudioDsBuffer* buffer) : m_buffer(buffer) {}
  CAudioDsBuffer* m_buffer;
};

class CAudioDsBuffer {
 public:
  std::uint32_t AddRef();
  std::uint32_t Release();
  std::int32_t GetCaps(std::uint32_t* flags, std::uint32_t* bytes);
  std::int32_t GetFormat(AudioWaveFormat* format);
  std::int32_t SetFormat(const AudioWaveFormat& format);  // primary buffer
  std::int32_t Lock(std::uint32_t offset, std::uint32_t bytes, void** region1,
                    std::uint32_t* size1, void** region2, std::uint32_t* size2, std::uint32_t flags);
  std::int32_t Unlock(void* region1, std::uint32_t size1, void* region2, std::uint32_t size2);
  std::int32_t Restore();
  std::int32_t Play(std::uint32_t flags);
  std::int32_t Stop();
  std::int32_t GetStatus(std::uint32_t* status);
  std::int32_t GetCurrentPosition(std::uint32_t* play, std::uint32_t* write);
  std::int32_t SetVolume(std::int32_t millibels);
  std::int32_t SetPan(std::int32_t pan);
  std::int32_t SetFrequency(std::uint32_t hz);
  // 3-D settings (buffers with AUDIO_DSB_CTRL3D only).
  std::int32_t Set3dMinDistance(float d, bool deferred);
  std::int32_t Set3dMaxDistance(float d, bool deferred);
  std::int32_t Set3dPosition(float x, float y, float z, bool deferred);
  // The listener of a 3-D primary buffer, or null (owned by the buffer).
  CAudioDsListener* Listener();
  // A property set on this buffer (release it with its Release), or null
  // when the buffer is not a hardware 3-D buffer.
  CAudioDsPropertySet* QueryPropertySet();
  bool Has3d() const { return (m_flags & AUDIO_DSB_CTRL3D) != 0; }
  CAudioVoice* Voice() const { return m_voice; }

 private:
  friend class CAudioDs;
  friend class CAudioDsPropertySet;
  CAudioDsBuffer() = default;
  ~CAudioDsBuffer();
  std::atomic<std::uint32_t> m_refs{1};
  CAudioDs* m_device = nullptr;
  CAudioVoice* m_voice = nullptr;  // null for the primary buffer
  std::uint32_t m_flags = 0;
  std::uint32_t m_bytes = 0;
  bool m_lost = false;
  AudioVoice3d m_3d;
  CAudioDsListener* m_listener = nullptr;
};

class CAudioDs {
 public:
  std::uint32_t AddRef();
  std::uint32_t Release();
  // May throw CAudioDsException (injected fault).
  std::int32_t SetCooperativeLevel(void* window, std::uint32_t level);
  std::int32_t GetSpeakerConfig(std::uint32_t* config);
  std::int32_t SetSpeakerConfig(std::uint32_t config);
  std::int32_t CreateSoundBuffer(const AudioDsBufferDesc& desc, CAudioDsBuffer** buffer);
  std::int32_t DuplicateSoundBuffer(CAudioDsBuffer* source, CAudioDsBuffer** duplicate);
  CAudioMixer* Mixer() { return &m_mixer; }

 private:
  friend std::int32_t AudioDsCreate(CAudioDs** device);
  friend class CAudioDsBuffer;
  CAudioDs();
  ~CAudioDs() = default;
  std::atomic<std::uint32_t> m_refs{1};
  CAudioMixer m_mixer;
  std::uint32_t m_hardware2d = 0, m_hardware3d = 0;  // live hardware buffers
};

// The entry points a loader finds by name.
bool AudioDsLoadLibrary();  // false when the face is configured unavailable
std::int32_t AudioDsCreate(CAudioDs** device);
using AudioDsEnumProc = bool (*)(const AudioGuid* guid, const char* description, const char* module,
                                 void* context);
std::int32_t AudioDsEnumerate(AudioDsEnumProc proc, void* context);
// The device identifier behind the default-playback identifier.
std::int32_t AudioDsGetDeviceId(const AudioGuid& alias, AudioGuid* device);
// The file version of the driver module and its company name (from the
// configured table): false when the module has no version data.
bool AudioDsDriverVersion(const std::string& module, std::uint32_t* versionMs,
                          std::uint32_t* versionLs, std::string* company);
