// The FMOD-Ex-class face of the software mixer: a C interface over a system
// object (outputs, drivers and their capabilities, mixing buffer, speaker
// mode, 3-D settings and listener), sounds made from memory (raw 16-bit PCM
// described by an extended-information record) and channels that play them.
//
// Every call returns AUDIO_KIT_OK or an error code. Channels are handles that
// stay safe after the channel ended: calls on an ended channel answer
// AUDIO_KIT_ERR_INVALID_HANDLE (IsPlaying answers false). Sounds keep their
// own copy of the data given at creation. A test configures the driver table
// (AudioKitConfig) before the system is created.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "platform/audio/audio_mixer.h"

constexpr std::int32_t AUDIO_KIT_OK = 0;
constexpr std::int32_t AUDIO_KIT_ERR_INVALID_PARAM = 37;
constexpr std::int32_t AUDIO_KIT_ERR_INVALID_HANDLE = 36;
constexpr std::int32_t AUDIO_KIT_ERR_OUTPUT_INIT = 60;
constexpr std::int32_t AUDIO_KIT_ERR_UNINITIALIZED = 77;
constexpr std::int32_t AUDIO_KIT_ERR_CHANNEL_ALLOC = 11;

// Mode bits of a sound.
constexpr std::uint32_t AUDIO_KIT_LOOP_OFF = 0x1;
constexpr std::uint32_t AUDIO_KIT_LOOP_NORMAL = 0x2;
constexpr std::uint32_t AUDIO_KIT_2D = 0x8;
constexpr std::uint32_t AUDIO_KIT_3D = 0x10;
constexpr std::uint32_t AUDIO_KIT_SOFTWARE = 0x40;
constexpr std::uint32_t AUDIO_KIT_OPENMEMORY = 0x800;
constexpr std::uint32_t AUDIO_KIT_OPENRAW = 0x1000;
constexpr std::uint32_t AUDIO_KIT_3D_WORLDRELATIVE = 0x80000;

constexpr std::int32_t AUDIO_KIT_OUTPUT_WINMM = 7;
constexpr std::int32_t AUDIO_KIT_OUTPUT_ASIO = 10;
constexpr std::uint32_t AUDIO_KIT_CAPS_EMULATED = 0x2;
constexpr std::uint32_t AUDIO_KIT_CAPS_EAX2 = 0x100;
constexpr std::uint32_t AUDIO_KIT_CAPS_EAX3 = 0x200;
constexpr std::uint32_t AUDIO_KIT_CAPS_EAX4 = 0x400;
constexpr std::int32_t AUDIO_KIT_SPEAKER_STEREO = 2;
constexpr std::int32_t AUDIO_KIT_FORMAT_PCM16 = 2;
constexpr std::uint32_t AUDIO_KIT_TIMEUNIT_PCMBYTES = 4;
constexpr std::uint32_t AUDIO_KIT_EXINFO_BYTES = 108;

// The extended information of a raw sound: the 108-byte record's fields that
// matter, at their offsets (size 0, length 4, channels 12, default frequency
// 16, format 20), unpacked.
struct AudioKitExInfo {
  std::int32_t size;  // 108
  std::uint32_t length;
  std::int32_t channels;
  std::int32_t defaultFrequency;
  std::int32_t format;  // AUDIO_KIT_FORMAT_PCM16
};

struct AudioKitDriver {
  std::string name;
  std::uint32_t caps = 0;
  std::int32_t minRate = 0, maxRate = 0;
  std::int32_t speakerMode = AUDIO_KIT_SPEAKER_STEREO;
};

struct AudioKitConfig {
  std::vector<AudioKitDriver> drivers{{"Primary Sound Driver", 0, 8000, 48000, 2},
                                      {"Software Output", 0, 8000, 48000, 2}};
  std::int32_t hardware2d = 0, hardware3d = 0;
  bool failCreate = false;
  bool failInit = false;
};

// What the system was told, for tests.
struct AudioKitRecord {
  std::int32_t output = 0;
  std::uint32_t dspBufferLength = 0;
  std::int32_t dspBufferCount = 0;
  std::int32_t speakerMode = 0;
  std::int32_t softwareChannels = 0;
  std::int32_t initChannels = 0;
  float dopplerScale = 0, distanceFactor = 0, rolloffScale = 0;
  std::vector<std::uint32_t> soundModes;  // mode of every created sound
};

struct AudioKitGlobalState {
  std::mutex lock;
  AudioKitConfig config;
  AudioKitRecord record;
  CAudioMixer* mixer = nullptr;  // the open system's mixer
};
AudioKitGlobalState& AudioKitGlobal();
void AudioKitResetState();

struct AudioKitSystem;
struct AudioKitSound;
struct AudioKitChannel;  // a handle value, never dereferenced

std::int32_t AudioKitSystemCreate(AudioKitSystem** system);
std::int32_t AudioKitSystemRelease(AudioKitSystem* system);
std::int32_t AudioKitSystemSetOutput(AudioKitSystem* system, std::int32_t output);
std::int32_t AudioKitSystemGetNumDrivers(AudioKitSystem* system, std::int32_t* count);
std::int32_t AudioKitSystemGetDriverInfo(AudioKitSystem* system, std::int32_t id, char* name,
                                         std::int32_t nameChars, void* guid);
std::int32_t AudioKitSystemGetDriverCaps(AudioKitSystem* system, std::int32_t id,
                                         std::uint32_t* caps, std::int32_t* minRate,
                                         std::int32_t* maxRate, std::int32_t* speakerMode);
std::int32_t AudioKitSystemSetDSPBufferSize(AudioKitSystem* system, std::uint32_t length,
                                            std::int32_t count);
std::int32_t AudioKitSystemSetSpeakerMode(AudioKitSystem* system, std::int32_t mode);
std::int32_t AudioKitSystemSetSoftwareChannels(AudioKitSystem* system, std::int32_t count);
std::int32_t AudioKitSystemInit(AudioKitSystem* system, std::int32_t maxChannels,
                                std::uint32_t flags, void* extra);
std::int32_t AudioKitSystemUpdate(AudioKitSystem* system);
std::int32_t AudioKitSystemSet3DSettings(AudioKitSystem* system, float dopplerScale,
                                         float distanceFactor, float rolloffScale);
std::int32_t AudioKitSystemSet3DListenerAttributes(AudioKitSystem* system, std::int32_t listener,
                                                   const AudioVec3* position,
                                                   const AudioVec3* velocity,
                                                   const AudioVec3* forward, const AudioVec3* up);
std::int32_t AudioKitSystemGetHardwareChannels(AudioKitSystem* system, std::int32_t* num2d,
                                               std::int32_t* num3d, std::int32_t* total);
std::int32_t AudioKitSystemCreateSound(AudioKitSystem* system, const void* data,
                                       std::uint32_t mode, const AudioKitExInfo* info,
                                       AudioKitSound** sound);
// channelIndex -1: a free channel.
std::int32_t AudioKitSystemPlaySound(AudioKitSystem* system, std::int32_t channelIndex,
                                     AudioKitSound* sound, bool paused, AudioKitChannel** channel);
CAudioMixer* AudioKitSystemMixer(AudioKitSystem* system);

std::int32_t AudioKitSoundRelease(AudioKitSound* sound);
std::int32_t AudioKitSoundLock(AudioKitSound* sound, std::uint32_t offset, std::uint32_t length,
                               void** ptr1, void** ptr2, std::uint32_t* len1, std::uint32_t* len2);
std::int32_t AudioKitSoundUnlock(AudioKitSound* sound, void* ptr1, void* ptr2, std::uint32_t len1,
                                 std::uint32_t len2);

std::int32_t AudioKitChannelStop(AudioKitChannel* channel);
std::int32_t AudioKitChannelSetPaused(AudioKitChannel* channel, bool paused);
std::int32_t AudioKitChannelSetVolume(AudioKitChannel* channel, float volume);
std::int32_t AudioKitChannelSetFrequency(AudioKitChannel* channel, float frequency);
std::int32_t AudioKitChannelSetPan(AudioKitChannel* channel, float pan);
std::int32_t AudioKitChannelGetPosition(AudioKitChannel* channel, std::uint32_t* position,
                                        std::uint32_t unit);
std::int32_t AudioKitChannelSet3DAttributes(AudioKitChannel* channel, const AudioVec3* position,
                                            const AudioVec3* velocity);
std::int32_t AudioKitChannelSet3DMinMaxDistance(AudioKitChannel* channel, float minDistance,
                                                float maxDistance);
std::int32_t AudioKitChannelIsPlaying(AudioKitChannel* channel, bool* playing);
// -1 endless, 0 stop at the end of the current pass.
std::int32_t AudioKitChannelSetLoopCount(AudioKitChannel* channel, std::int32_t count);
// The mixer voice of a live channel, or null (for tests).
CAudioVoice* AudioKitChannelVoice(AudioKitChannel* channel);
