#include "platform/audio/audio_kit.h"

#include <cmath>
#include <cstring>
#include <memory>

#include "platform/audio/audio_sink.h"

struct AudioKitSound {
  CAudioSamples* samples;
  bool is3d;
  bool looping;
};

namespace {

struct ChannelSlot {
  CAudioVoice* voice = nullptr;
  std::uint32_t generation = 0;
};

}  // namespace

struct AudioKitSystem {
  std::unique_ptr<CAudioMixer> mixer;
  std::vector<ChannelSlot> slots;
  bool initialised = false;
  float rolloff = 1.0f;
  AudioVec3 position{0, 0, 0}, forward{0, 1, 0}, up{0, 0, -1};
};

namespace {

// One system at a time, as the devices use it; channels find it here.
std::mutex s_systemLock;
AudioKitSystem* s_system = nullptr;

std::int32_t ToMillibels(float volume) {
  if (!(volume > 0.0f))
    return AUDIO_MB_SILENT;
  const float mb = 2000.0f * std::log10(volume);
  return mb < -10000.0f ? AUDIO_MB_SILENT : mb > 0.0f ? 0 : static_cast<std::int32_t>(mb);
}

std::uintptr_t HandleOf(std::uint32_t slot, std::uint32_t generation) {
  return (static_cast<std::uintptr_t>(generation) << 16) | (slot + 1);
}

// The live voice behind a channel handle, or null when it ended (its slot is
// then freed). Called with s_systemLock held.
CAudioVoice* LiveVoice(AudioKitChannel* channel) {
  if (!s_system || !channel)
    return nullptr;
  const auto value = reinterpret_cast<std::uintptr_t>(channel);
  const std::uint32_t slot = static_cast<std::uint32_t>(value & 0xFFFF) - 1;
  const std::uint32_t generation = static_cast<std::uint32_t>(value >> 16);
  if (slot >= s_system->slots.size())
    return nullptr;
  ChannelSlot& s = s_system->slots[slot];
  if (!s.voice || s.generation != generation)
    return nullptr;
  if (!s.voice->paused && !s_system->mixer->IsPlaying(s.voice)) {
    s_system->mixer->Release(s.voice);
    s.voice = nullptr;
    return nullptr;
  }
  return s.voice;
}

}  // namespace

AudioKitGlobalState& AudioKitGlobal() {
  static AudioKitGlobalState state;
  return state;
}

void AudioKitResetState() {
  AudioKitGlobalState& g = AudioKitGlobal();
  std::lock_guard<std::mutex> lock(g.lock);
  g.config = AudioKitConfig();
  g.record = AudioKitRecord();
}

std::int32_t AudioKitSystemCreate(AudioKitSystem** system) {
  *system = nullptr;
  {
    AudioKitGlobalState& g = AudioKitGlobal();
    std::lock_guard<std::mutex> lock(g.lock);
    if (g.config.failCreate)
      return AUDIO_KIT_ERR_OUTPUT_INIT;
  }
  std::lock_guard<std::mutex> lock(s_systemLock);
  if (s_system)
    return AUDIO_KIT_ERR_INVALID_PARAM;
  s_system = new AudioKitSystem;
  *system = s_system;
  return AUDIO_KIT_OK;
}

std::int32_t AudioKitSystemRelease(AudioKitSystem* system) {
  std::lock_guard<std::mutex> lock(s_systemLock);
  if (!system || system != s_system)
    return AUDIO_KIT_ERR_INVALID_HANDLE;
  for (ChannelSlot& s : system->slots) {
    if (s.voice)
      system->mixer->Release(s.voice);
  }
  {
    AudioKitGlobalState& g = AudioKitGlobal();
    std::lock_guard<std::mutex> glock(g.lock);
    if (system->mixer && g.mixer == system->mixer.get())
      g.mixer = nullptr;
  }
  delete system;
  s_system = nullptr;
  return AUDIO_KIT_OK;
}

std::int32_t AudioKitSystemSetOutput(AudioKitSystem* system, std::int32_t output) {
  if (!system)
    return AUDIO_KIT_ERR_INVALID_HANDLE;
  std::lock_guard<std::mutex> lock(AudioKitGlobal().lock);
  AudioKitGlobal().record.output = output;
  return AUDIO_KIT_OK;
}

std::int32_t AudioKitSystemGetNumDrivers(AudioKitSystem* system, std::int32_t* count) {
  if (!system)
    return AUDIO_KIT_ERR_INVALID_HANDLE;
  std::lock_guard<std::mutex> lock(AudioKitGlobal().lock);
  *count = static_cast<std::int32_t>(AudioKitGlobal().config.drivers.size());
  return AUDIO_KIT_OK;
}

std::int32_t AudioKitSystemGetDriverInfo(AudioKitSystem* system, std::int32_t id, char* name,
                                         std::int32_t nameChars, void*) {
  if (!system)
    return AUDIO_KIT_ERR_INVALID_HANDLE;
  std::lock_guard<std::mutex> lock(AudioKitGlobal().lock);
  const auto& drivers = AudioKitGlobal().config.drivers;
  if (id < 0 || id >= static_cast<std::int32_t>(drivers.size()) || !name || nameChars <= 0)
    return AUDIO_KIT_ERR_INVALID_PARAM;
  std::strncpy(name, drivers[id].name.c_str(), static_cast<size_t>(nameChars) - 1);
  name[nameChars - 1] = 0;
  return AUDIO_KIT_OK;
}

std::int32_t AudioKitSystemGetDriverCaps(AudioKitSystem* system, std::int32_t id,
                                         std::uint32_t* caps, std::int32_t* minRate,
                                         std::int32_t* maxRate, std::int32_t* speakerMode) {
  if (!system)
    return AUDIO_KIT_ERR_INVALID_HANDLE;
  std::lock_guard<std::mutex> lock(AudioKitGlobal().lock);
  const auto& drivers = AudioKitGlobal().config.drivers;
  if (id < 0 || id >= static_cast<std::int32_t>(drivers.size()))
    return AUDIO_KIT_ERR_INVALID_PARAM;
  const AudioKitDriver& d = drivers[id];
  if (caps)
    *caps = d.caps;
  if (minRate)
    *minRate = d.minRate;
  if (maxRate)
    *maxRate = d.maxRate;
  if (speakerMode)
    *speakerMode = d.speakerMode;
  return AUDIO_KIT_OK;
}

std::int32_t AudioKitSystemSetDSPBufferSize(AudioKitSystem* system, std::uint32_t length,
                                            std::int32_t count) {
  if (!system || system->initialised)
    return AUDIO_KIT_ERR_INVALID_PARAM;
  std::lock_guard<std::mutex> lock(AudioKitGlobal().lock);
  AudioKitGlobal().record.dspBufferLength = length;
  AudioKitGlobal().record.dspBufferCount = count;
  return AUDIO_KIT_OK;
}

std::int32_t AudioKitSystemSetSpeakerMode(AudioKitSystem* system, std::int32_t mode) {
  if (!system)
    return AUDIO_KIT_ERR_INVALID_HANDLE;
  std::lock_guard<std::mutex> lock(AudioKitGlobal().lock);
  AudioKitGlobal().record.speakerMode = mode;
  return AUDIO_KIT_OK;
}

std::int32_t AudioKitSystemSetSoftwareChannels(AudioKitSystem* system, std::int32_t count) {
  if (!system || system->initialised || count < 0)
    return AUDIO_KIT_ERR_INVALID_PARAM;
  std::lock_guard<std::mutex> lock(AudioKitGlobal().lock);
  AudioKitGlobal().record.softwareChannels = count;
  return AUDIO_KIT_OK;
}

std::int32_t AudioKitSystemInit(AudioKitSystem* system, std::int32_t maxChannels, std::uint32_t,
                                void*) {
  if (!system || system->initialised || maxChannels <= 0 || maxChannels > 4093)
    return AUDIO_KIT_ERR_INVALID_PARAM;
  AudioKitGlobalState& g = AudioKitGlobal();
  {
    std::lock_guard<std::mutex> lock(g.lock);
    if (g.config.failInit)
      return AUDIO_KIT_ERR_OUTPUT_INIT;
    g.record.initChannels = maxChannels;
  }
  system->mixer = std::make_unique<CAudioMixer>(AudioGetSink());
  system->slots.resize(static_cast<size_t>(maxChannels));
  system->initialised = true;
  std::lock_guard<std::mutex> lock(g.lock);
  g.mixer = system->mixer.get();
  return AUDIO_KIT_OK;
}

std::int32_t AudioKitSystemUpdate(AudioKitSystem* system) {
  if (!system || !system->initialised)
    return AUDIO_KIT_ERR_UNINITIALIZED;
  system->mixer->CatchUp();
  return AUDIO_KIT_OK;
}

std::int32_t AudioKitSystemSet3DSettings(AudioKitSystem* system, float dopplerScale,
                                         float distanceFactor, float rolloffScale) {
  if (!system || !system->initialised)
    return AUDIO_KIT_ERR_UNINITIALIZED;
  {
    std::lock_guard<std::mutex> lock(AudioKitGlobal().lock);
    AudioKitRecord& r = AudioKitGlobal().record;
    r.dopplerScale = dopplerScale;
    r.distanceFactor = distanceFactor;
    r.rolloffScale = rolloffScale;
  }
  system->rolloff = rolloffScale;
  system->mixer->SetListener(system->position, system->forward, system->up, system->rolloff, false);
  return AUDIO_KIT_OK;
}

std::int32_t AudioKitSystemSet3DListenerAttributes(AudioKitSystem* system, std::int32_t listener,
                                                   const AudioVec3* position, const AudioVec3*,
                                                   const AudioVec3* forward, const AudioVec3* up) {
  if (!system || !system->initialised)
    return AUDIO_KIT_ERR_UNINITIALIZED;
  if (listener != 0)
    return AUDIO_KIT_ERR_INVALID_PARAM;
  if (position)
    system->position = *position;
  if (forward)
    system->forward = *forward;
  if (up)
    system->up = *up;
  system->mixer->SetListener(system->position, system->forward, system->up, system->rolloff, false);
  return AUDIO_KIT_OK;
}

std::int32_t AudioKitSystemGetHardwareChannels(AudioKitSystem* system, std::int32_t* num2d,
                                               std::int32_t* num3d, std::int32_t* total) {
  if (!system || !system->initialised)
    return AUDIO_KIT_ERR_UNINITIALIZED;
  std::lock_guard<std::mutex> lock(AudioKitGlobal().lock);
  const AudioKitConfig& c = AudioKitGlobal().config;
  if (num2d)
    *num2d = c.hardware2d;
  if (num3d)
    *num3d = c.hardware3d;
  if (total)
    *total = c.hardware2d + c.hardware3d;
  return AUDIO_KIT_OK;
}

std::int32_t AudioKitSystemCreateSound(AudioKitSystem* system, const void* data,
                                       std::uint32_t mode, const AudioKitExInfo* info,
                                       AudioKitSound** sound) {
  *sound = nullptr;
  if (!system || !system->initialised)
    return AUDIO_KIT_ERR_UNINITIALIZED;
  if (!data || !info || info->size != static_cast<std::int32_t>(AUDIO_KIT_EXINFO_BYTES) ||
      info->format != AUDIO_KIT_FORMAT_PCM16 || !(mode & AUDIO_KIT_OPENMEMORY) ||
      !(mode & AUDIO_KIT_OPENRAW) || info->channels < 1 || info->channels > 2)
    return AUDIO_KIT_ERR_INVALID_PARAM;
  const AudioWaveFormat format = AudioPcmFormat(static_cast<std::uint16_t>(info->channels),
                                                static_cast<std::uint32_t>(info->defaultFrequency));
  if (!AudioFormatIsValid(format) || !info->length)
    return AUDIO_KIT_ERR_INVALID_PARAM;
  {
    std::lock_guard<std::mutex> lock(AudioKitGlobal().lock);
    AudioKitGlobal().record.soundModes.push_back(mode);
  }
  auto* samples = new CAudioSamples;
  samples->format = format;
  const std::uint32_t bytes = info->length - info->length % format.blockAlign;
  const auto* p = static_cast<const std::uint8_t*>(data);
  samples->bytes.assign(p, p + bytes);
  *sound = new AudioKitSound{samples, (mode & AUDIO_KIT_3D) != 0, (mode & AUDIO_KIT_LOOP_NORMAL) != 0};
  return AUDIO_KIT_OK;
}

std::int32_t AudioKitSystemPlaySound(AudioKitSystem* system, std::int32_t channelIndex,
                                     AudioKitSound* sound, bool paused, AudioKitChannel** channel) {
  *channel = nullptr;
  std::lock_guard<std::mutex> lock(s_systemLock);
  if (!system || system != s_system || !system->initialised)
    return AUDIO_KIT_ERR_UNINITIALIZED;
  if (!sound || channelIndex != -1)
    return AUDIO_KIT_ERR_INVALID_PARAM;
  std::uint32_t free = static_cast<std::uint32_t>(system->slots.size());
  for (std::uint32_t i = 0; i < system->slots.size(); ++i) {
    ChannelSlot& s = system->slots[i];
    if (s.voice && !s.voice->paused && !system->mixer->IsPlaying(s.voice)) {
      system->mixer->Release(s.voice);
      s.voice = nullptr;
    }
    if (!s.voice) {
      free = i;
      break;
    }
  }
  if (free == system->slots.size())
    return AUDIO_KIT_ERR_CHANNEL_ALLOC;
  ChannelSlot& s = system->slots[free];
  s.voice = system->mixer->CreateVoiceOn(sound->samples, sound->is3d);
  ++s.generation;
  s.generation &= 0xFFFF;
  system->mixer->SetPaused(s.voice, true);
  system->mixer->Play(s.voice, sound->looping);
  system->mixer->SetPaused(s.voice, paused);
  *channel = reinterpret_cast<AudioKitChannel*>(HandleOf(free, s.generation));
  return AUDIO_KIT_OK;
}

CAudioMixer* AudioKitSystemMixer(AudioKitSystem* system) {
  return system ? system->mixer.get() : nullptr;
}

std::int32_t AudioKitSoundRelease(AudioKitSound* sound) {
  if (!sound)
    return AUDIO_KIT_ERR_INVALID_HANDLE;
  CAudioMixer::ReleaseSamples(sound->samples);
  delete sound;
  return AUDIO_KIT_OK;
}

std::int32_t AudioKitSoundLock(AudioKitSound* sound, std::uint32_t offset, std::uint32_t length,
                               void** ptr1, void** ptr2, std::uint32_t* len1, std::uint32_t* len2) {
  if (!sound)
    return AUDIO_KIT_ERR_INVALID_HANDLE;
  std::vector<std::uint8_t>& store = sound->samples->bytes;
  const std::uint32_t size = static_cast<std::uint32_t>(store.size());
  if (length > size || offset >= size)
    return AUDIO_KIT_ERR_INVALID_PARAM;
  const std::uint32_t first = std::min(length, size - offset);
  *ptr1 = store.data() + offset;
  *len1 = first;
  if (ptr2)
    *ptr2 = first < length ? store.data() : nullptr;
  if (len2)
    *len2 = length - first;
  return AUDIO_KIT_OK;
}

std::int32_t AudioKitSoundUnlock(AudioKitSound* sound, void*, void*, std::uint32_t,
                                 std::uint32_t) {
  return sound ? AUDIO_KIT_OK : AUDIO_KIT_ERR_INVALID_HANDLE;
}

#define KIT_CHANNEL_OR_FAIL(channel, voice)             \
  std::lock_guard<std::mutex> lock(s_systemLock);       \
  CAudioVoice* voice = LiveVoice(channel);              \
  if (!voice)                                           \
    return AUDIO_KIT_ERR_INVALID_HANDLE;

std::int32_t AudioKitChannelStop(AudioKitChannel* channel) {
  KIT_CHANNEL_OR_FAIL(channel, voice);
  s_system->mixer->Stop(voice);
  voice->paused = false;
  LiveVoice(channel);  // frees the slot
  return AUDIO_KIT_OK;
}

std::int32_t AudioKitChannelSetPaused(AudioKitChannel* channel, bool paused) {
  KIT_CHANNEL_OR_FAIL(channel, voice);
  s_system->mixer->SetPaused(voice, paused);
  return AUDIO_KIT_OK;
}

std::int32_t AudioKitChannelSetVolume(AudioKitChannel* channel, float volume) {
  KIT_CHANNEL_OR_FAIL(channel, voice);
  s_system->mixer->SetVolume(voice, ToMillibels(volume));
  return AUDIO_KIT_OK;
}

std::int32_t AudioKitChannelSetFrequency(AudioKitChannel* channel, float frequency) {
  KIT_CHANNEL_OR_FAIL(channel, voice);
  if (!(frequency >= 100.0f && frequency <= 200000.0f))
    return AUDIO_KIT_ERR_INVALID_PARAM;
  s_system->mixer->SetFrequency(voice, static_cast<std::uint32_t>(frequency + 0.5f));
  return AUDIO_KIT_OK;
}

std::int32_t AudioKitChannelSetPan(AudioKitChannel* channel, float pan) {
  KIT_CHANNEL_OR_FAIL(channel, voice);
  if (!(pan >= -1.0f && pan <= 1.0f))
    return AUDIO_KIT_ERR_INVALID_PARAM;
  // The same law as the other face: the far side loses |pan| x 100 dB.
  s_system->mixer->SetPan(voice, static_cast<std::int32_t>(pan * 10000.0f));
  return AUDIO_KIT_OK;
}

std::int32_t AudioKitChannelGetPosition(AudioKitChannel* channel, std::uint32_t* position,
                                        std::uint32_t unit) {
  KIT_CHANNEL_OR_FAIL(channel, voice);
  if (unit != AUDIO_KIT_TIMEUNIT_PCMBYTES)
    return AUDIO_KIT_ERR_INVALID_PARAM;
  *position = s_system->mixer->GetPosition(voice);
  return AUDIO_KIT_OK;
}

std::int32_t AudioKitChannelSet3DAttributes(AudioKitChannel* channel, const AudioVec3* position,
                                            const AudioVec3*) {
  KIT_CHANNEL_OR_FAIL(channel, voice);
  AudioVoice3d settings = voice->live;
  if (position)
    settings.position = *position;
  s_system->mixer->Set3d(voice, settings, false, false);
  return AUDIO_KIT_OK;
}

std::int32_t AudioKitChannelSet3DMinMaxDistance(AudioKitChannel* channel, float minDistance,
                                                float maxDistance) {
  KIT_CHANNEL_OR_FAIL(channel, voice);
  if (!(minDistance > 0.0f) || maxDistance < minDistance)
    return AUDIO_KIT_ERR_INVALID_PARAM;
  AudioVoice3d settings = voice->live;
  settings.minDistance = minDistance;
  settings.maxDistance = maxDistance;
  s_system->mixer->Set3d(voice, settings, false, false);
  return AUDIO_KIT_OK;
}

std::int32_t AudioKitChannelIsPlaying(AudioKitChannel* channel, bool* playing) {
  std::lock_guard<std::mutex> lock(s_systemLock);
  *playing = LiveVoice(channel) != nullptr;
  return *playing ? AUDIO_KIT_OK : AUDIO_KIT_ERR_INVALID_HANDLE;
}

std::int32_t AudioKitChannelSetLoopCount(AudioKitChannel* channel, std::int32_t count) {
  KIT_CHANNEL_OR_FAIL(channel, voice);
  s_system->mixer->SetLooping(voice, count != 0);
  return AUDIO_KIT_OK;
}

CAudioVoice* AudioKitChannelVoice(AudioKitChannel* channel) {
  std::lock_guard<std::mutex> lock(s_systemLock);
  return LiveVoice(channel);
}
