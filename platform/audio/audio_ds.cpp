#include "platform/audio/audio_ds.h"

#include <cstdio>
#include <cstring>

#include "platform/audio/audio_sink.h"

namespace {

// Takes one injected failure of a kind: its code while the count lasts.
std::int32_t TakeFault(std::int32_t code, std::uint32_t* count) {
  if (!*count)
    return AUDIO_DS_OK;
  --*count;
  return code;
}

}  // namespace

AudioGuid AudioGuidFromText(const char* text) {
  AudioGuid g{};
  unsigned a = 0, b = 0, c = 0, d[8] = {};
  std::sscanf(text, "%8x-%4x-%4x-%2x%2x-%2x%2x%2x%2x%2x%2x", &a, &b, &c, &d[0], &d[1], &d[2],
              &d[3], &d[4], &d[5], &d[6], &d[7]);
  for (int i = 0; i < 4; ++i)
    g[i] = static_cast<std::uint8_t>(a >> (8 * i));
  g[4] = static_cast<std::uint8_t>(b);
  g[5] = static_cast<std::uint8_t>(b >> 8);
  g[6] = static_cast<std::uint8_t>(c);
  g[7] = static_cast<std::uint8_t>(c >> 8);
  for (int i = 0; i < 8; ++i)
    g[8 + i] = static_cast<std::uint8_t>(d[i]);
  return g;
}

AudioDsState& AudioDsGlobal() {
  static AudioDsState state;
  return state;
}

void AudioDsResetState() {
  AudioDsState& s = AudioDsGlobal();
  std::lock_guard<std::mutex> lock(s.lock);
  s.config = AudioDsConfig();
  s.faults = AudioDsFaults();
  s.propertyCalls.clear();
  s.descriptorSizesSeen.clear();
  s.cooperativeLevel = 0;
  s.speakerConfigSet = 0;
  s.primaryFormat = AudioWaveFormat();
}

// --- listener ---------------------------------------------------------------

void CAudioDsListener::Push(bool deferred) {
  m_mixer->SetListener(m_position, m_front, m_top, m_rolloff, deferred);
}

std::int32_t CAudioDsListener::SetDistanceFactor(float metresPerUnit, bool) {
  m_distanceFactor = metresPerUnit;  // only Doppler would use it; velocities are zero
  return AUDIO_DS_OK;
}

std::int32_t CAudioDsListener::SetRolloffFactor(float rolloff, bool deferred) {
  m_rolloff = rolloff;
  Push(deferred);
  return AUDIO_DS_OK;
}

std::int32_t CAudioDsListener::SetPosition(float x, float y, float z, bool deferred) {
  m_position = {x, y, z};
  Push(deferred);
  return AUDIO_DS_OK;
}

std::int32_t CAudioDsListener::SetOrientation(const AudioVec3& front, const AudioVec3& top,
                                              bool deferred) {
  m_front = front;
  m_top = top;
  Push(deferred);
  return AUDIO_DS_OK;
}

std::int32_t CAudioDsListener::CommitDeferredSettings() {
  AudioDsState& s = AudioDsGlobal();
  {
    std::lock_guard<std::mutex> lock(s.lock);
    if (s.faults.commitThrowCount) {
      --s.faults.commitThrowCount;
      throw CAudioDsException();
    }
  }
  m_mixer->CommitDeferred();
  return AUDIO_DS_OK;
}

// --- property sets ----------------------------------------------------------

std::int32_t CAudioDsPropertySet::QuerySupport(const AudioGuid& set, std::uint32_t,
                                               std::uint32_t* support) {
  AudioDsState& s = AudioDsGlobal();
  std::lock_guard<std::mutex> lock(s.lock);
  auto it = s.config.propertySupport.find(set);
  *support = it == s.config.propertySupport.end() ? 0 : it->second;
  return it == s.config.propertySupport.end() ? AUDIO_DS_ERR_UNSUPPORTED : AUDIO_DS_OK;
}

std::int32_t CAudioDsPropertySet::Set(const AudioGuid& set, std::uint32_t id, const void* data,
                                      std::uint32_t bytes) {
  AudioDsState& s = AudioDsGlobal();
  std::lock_guard<std::mutex> lock(s.lock);
  if (s.faults.failListenerProperty)
    return AUDIO_DS_ERR_FAIL;
  auto it = s.config.propertySupport.find(set);
  if (it == s.config.propertySupport.end() || !(it->second & AUDIO_DS_SUPPORT_SET))
    return AUDIO_DS_ERR_UNSUPPORTED;
  const auto* p = static_cast<const std::uint8_t*>(data);
  s.propertyCalls.push_back({set, id, std::vector<std::uint8_t>(p, p + bytes),
                             m_buffer->m_voice ? m_buffer->m_voice->id : 0});
  return AUDIO_DS_OK;
}

void CAudioDsPropertySet::Release() {
  m_buffer->Release();
  delete this;
}

// --- buffers ----------------------------------------------------------------

CAudioDsBuffer::~CAudioDsBuffer() {
  delete m_listener;
  if (m_voice) {
    m_device->m_mixer.Stop(m_voice);  // a released buffer is silent at once
    m_device->m_mixer.Release(m_voice);
  }
  if (m_flags & AUDIO_DSB_HARDWARE) {
    if (m_flags & AUDIO_DSB_CTRL3D)
      --m_device->m_hardware3d;
    else
      --m_device->m_hardware2d;
  }
  m_device->Release();
}

std::uint32_t CAudioDsBuffer::AddRef() {
  return m_refs.fetch_add(1) + 1;
}

std::uint32_t CAudioDsBuffer::Release() {
  const std::uint32_t left = m_refs.fetch_sub(1) - 1;
  if (!left)
    delete this;
  return left;
}

std::int32_t CAudioDsBuffer::GetCaps(std::uint32_t* flags, std::uint32_t* bytes) {
  if (flags)
    *flags = m_flags;
  if (bytes)
    *bytes = m_bytes;
  return AUDIO_DS_OK;
}

std::int32_t CAudioDsBuffer::GetFormat(AudioWaveFormat* format) {
  if (!m_voice)
    *format = AudioDsGlobal().primaryFormat;
  else
    *format = m_voice->samples->format;
  return AUDIO_DS_OK;
}

std::int32_t CAudioDsBuffer::SetFormat(const AudioWaveFormat& format) {
  if (m_voice || !AudioFormatIsValid(format))
    return AUDIO_DS_ERR_INVALIDPARAM;
  std::lock_guard<std::mutex> lock(AudioDsGlobal().lock);
  AudioDsGlobal().primaryFormat = format;
  return AUDIO_DS_OK;
}

std::int32_t CAudioDsBuffer::Lock(std::uint32_t offset, std::uint32_t bytes, void** region1,
                                  std::uint32_t* size1, void** region2, std::uint32_t* size2,
                                  std::uint32_t) {
  if (!m_voice)
    return AUDIO_DS_ERR_INVALIDPARAM;
  {
    AudioDsState& s = AudioDsGlobal();
    std::lock_guard<std::mutex> lock(s.lock);
    if (s.faults.lockLostCount && !m_lost) {
      --s.faults.lockLostCount;
      m_lost = true;
    }
  }
  if (m_lost)
    return AUDIO_DS_ERR_BUFFERLOST;
  return m_device->m_mixer.Lock(m_voice, offset, bytes, region1, size1, region2, size2)
             ? AUDIO_DS_OK
             : AUDIO_DS_ERR_INVALIDPARAM;
}

std::int32_t CAudioDsBuffer::Unlock(void*, std::uint32_t, void*, std::uint32_t) {
  return m_voice ? AUDIO_DS_OK : AUDIO_DS_ERR_INVALIDPARAM;
}

std::int32_t CAudioDsBuffer::Restore() {
  m_lost = false;
  return AUDIO_DS_OK;
}

std::int32_t CAudioDsBuffer::Play(std::uint32_t flags) {
  if (!m_voice)
    return AUDIO_DS_OK;  // the primary buffer keeps the mixer running anyway
  {
    AudioDsState& s = AudioDsGlobal();
    std::lock_guard<std::mutex> lock(s.lock);
    if (std::int32_t hr = TakeFault(s.faults.playError, &s.faults.playCount))
      return hr;
  }
  m_device->m_mixer.Play(m_voice, (flags & AUDIO_DS_PLAY_LOOPING) != 0);
  return AUDIO_DS_OK;
}

std::int32_t CAudioDsBuffer::Stop() {
  if (m_voice)
    m_device->m_mixer.Stop(m_voice);
  return AUDIO_DS_OK;
}

std::int32_t CAudioDsBuffer::GetStatus(std::uint32_t* status) {
  {
    AudioDsState& s = AudioDsGlobal();
    std::lock_guard<std::mutex> lock(s.lock);
    if (std::int32_t hr = TakeFault(s.faults.statusError, &s.faults.statusCount))
      return hr;
  }
  *status = 0;
  if (m_voice && m_device->m_mixer.IsPlaying(m_voice))
    *status = AUDIO_DS_STATUS_PLAYING | (m_voice->looping ? AUDIO_DS_STATUS_LOOPING : 0);
  return AUDIO_DS_OK;
}

std::int32_t CAudioDsBuffer::GetCurrentPosition(std::uint32_t* play, std::uint32_t* write) {
  if (!m_voice)
    return AUDIO_DS_ERR_INVALIDPARAM;
  const std::uint32_t pos = m_device->m_mixer.GetPosition(m_voice);
  if (play)
    *play = pos;
  if (write)
    *write = m_bytes ? (pos + 4 * m_voice->samples->format.blockAlign) % m_bytes : 0;
  return AUDIO_DS_OK;
}

std::int32_t CAudioDsBuffer::SetVolume(std::int32_t millibels) {
  if (!m_voice || millibels > 0 || millibels < AUDIO_MB_SILENT)
    return AUDIO_DS_ERR_INVALIDPARAM;
  m_device->m_mixer.SetVolume(m_voice, millibels);
  return AUDIO_DS_OK;
}

std::int32_t CAudioDsBuffer::SetPan(std::int32_t pan) {
  if (!m_voice || !(m_flags & AUDIO_DSB_CTRLPAN) || pan < -10000 || pan > 10000)
    return AUDIO_DS_ERR_INVALIDPARAM;
  m_device->m_mixer.SetPan(m_voice, pan);
  return AUDIO_DS_OK;
}

std::int32_t CAudioDsBuffer::SetFrequency(std::uint32_t hz) {
  if (!m_voice || !(m_flags & AUDIO_DSB_CTRLFREQUENCY) || (hz && (hz < 100 || hz > 200000)))
    return AUDIO_DS_ERR_INVALIDPARAM;
  m_device->m_mixer.SetFrequency(m_voice, hz);
  return AUDIO_DS_OK;
}

std::int32_t CAudioDsBuffer::Set3dMinDistance(float d, bool deferred) {
  if (!m_voice || !Has3d())
    return AUDIO_DS_ERR_INVALIDPARAM;
  m_3d.minDistance = d;
  m_device->m_mixer.Set3d(m_voice, m_3d, (m_flags & AUDIO_DSB_MUTE3DATMAX) != 0, deferred);
  return AUDIO_DS_OK;
}

std::int32_t CAudioDsBuffer::Set3dMaxDistance(float d, bool deferred) {
  if (!m_voice || !Has3d())
    return AUDIO_DS_ERR_INVALIDPARAM;
  m_3d.maxDistance = d;
  m_device->m_mixer.Set3d(m_voice, m_3d, (m_flags & AUDIO_DSB_MUTE3DATMAX) != 0, deferred);
  return AUDIO_DS_OK;
}

std::int32_t CAudioDsBuffer::Set3dPosition(float x, float y, float z, bool deferred) {
  if (!m_voice || !Has3d())
    return AUDIO_DS_ERR_INVALIDPARAM;
  m_3d.position = {x, y, z};
  m_device->m_mixer.Set3d(m_voice, m_3d, (m_flags & AUDIO_DSB_MUTE3DATMAX) != 0, deferred);
  return AUDIO_DS_OK;
}

CAudioDsListener* CAudioDsBuffer::Listener() {
  return m_listener;
}

CAudioDsPropertySet* CAudioDsBuffer::QueryPropertySet() {
  if (!m_voice || !(m_flags & AUDIO_DSB_HARDWARE) || !Has3d())
    return nullptr;
  AddRef();
  return new CAudioDsPropertySet(this);
}

// --- device -----------------------------------------------------------------

CAudioDs::CAudioDs() : m_mixer(AudioGetSink()) {}

std::uint32_t CAudioDs::AddRef() {
  return m_refs.fetch_add(1) + 1;
}

std::uint32_t CAudioDs::Release() {
  const std::uint32_t left = m_refs.fetch_sub(1) - 1;
  if (!left) {
    AudioDsState& s = AudioDsGlobal();
    {
      std::lock_guard<std::mutex> lock(s.lock);
      if (s.mixer == &m_mixer)
        s.mixer = nullptr;
    }
    delete this;
  }
  return left;
}

std::int32_t CAudioDs::SetCooperativeLevel(void* window, std::uint32_t level) {
  AudioDsState& s = AudioDsGlobal();
  std::lock_guard<std::mutex> lock(s.lock);
  if (s.faults.initThrowCount) {
    --s.faults.initThrowCount;
    throw CAudioDsException();
  }
  if (!window)
    return AUDIO_DS_ERR_INVALIDPARAM;
  if (level == AUDIO_DS_LEVEL_PRIORITY && !s.config.grantPriority)
    return AUDIO_DS_ERR_ALLOCATED;
  s.cooperativeLevel = level;
  return AUDIO_DS_OK;
}

std::int32_t CAudioDs::GetSpeakerConfig(std::uint32_t* config) {
  AudioDsState& s = AudioDsGlobal();
  std::lock_guard<std::mutex> lock(s.lock);
  *config = s.config.speakerConfig;
  return AUDIO_DS_OK;
}

std::int32_t CAudioDs::SetSpeakerConfig(std::uint32_t config) {
  AudioDsState& s = AudioDsGlobal();
  std::lock_guard<std::mutex> lock(s.lock);
  s.speakerConfigSet = config;
  return AUDIO_DS_OK;
}

std::int32_t CAudioDs::CreateSoundBuffer(const AudioDsBufferDesc& desc, CAudioDsBuffer** out) {
  *out = nullptr;
  AudioDsState& s = AudioDsGlobal();
  const bool primary = (desc.flags & AUDIO_DSB_PRIMARY) != 0;
  const bool hardware = (desc.flags & AUDIO_DSB_HARDWARE) != 0;
  const bool is3d = (desc.flags & AUDIO_DSB_CTRL3D) != 0;
  {
    std::lock_guard<std::mutex> lock(s.lock);
    s.descriptorSizesSeen.push_back(desc.size);
    if (desc.size != AUDIO_DS_DESC_SIZE && desc.size != AUDIO_DS_DESC_SIZE_OLD)
      return AUDIO_DS_ERR_INVALIDPARAM;
    if (desc.size == AUDIO_DS_DESC_SIZE && !s.config.accept36)
      return AUDIO_DS_ERR_INVALIDPARAM;
    if (primary) {
      if (is3d && !s.config.primary3d)
        return AUDIO_DS_ERR_UNSUPPORTED;
    } else {
      if (std::int32_t hr = TakeFault(s.faults.createError, &s.faults.createCount))
        return hr;
      if (!desc.format || !AudioFormatIsValid(*desc.format) || !desc.bufferBytes ||
          (is3d && desc.format->channels != 1))
        return AUDIO_DS_ERR_INVALIDPARAM;
      if (hardware && is3d && m_hardware3d >= s.config.hardware3dVoices)
        return AUDIO_DS_ERR_ALLOCATED;
      if (hardware && !is3d && m_hardware2d >= s.config.hardware2dVoices)
        return AUDIO_DS_ERR_ALLOCATED;
    }
    if (hardware && !primary)
      ++(is3d ? m_hardware3d : m_hardware2d);
  }
  auto* buffer = new CAudioDsBuffer;
  buffer->m_device = this;
  AddRef();
  buffer->m_flags = desc.flags;
  if (primary) {
    if (is3d)
      buffer->m_listener = new CAudioDsListener(&m_mixer);
  } else {
    buffer->m_bytes = desc.bufferBytes - desc.bufferBytes % desc.format->blockAlign;
    buffer->m_voice = m_mixer.CreateVoice(*desc.format, buffer->m_bytes, is3d);
  }
  *out = buffer;
  return AUDIO_DS_OK;
}

std::int32_t CAudioDs::DuplicateSoundBuffer(CAudioDsBuffer* source, CAudioDsBuffer** out) {
  *out = nullptr;
  AudioDsState& s = AudioDsGlobal();
  if (!source || !source->m_voice)
    return AUDIO_DS_ERR_INVALIDPARAM;
  const bool hardware = (source->m_flags & AUDIO_DSB_HARDWARE) != 0;
  const bool is3d = source->Has3d();
  {
    std::lock_guard<std::mutex> lock(s.lock);
    if (std::int32_t hr = TakeFault(s.faults.duplicateError, &s.faults.duplicateCount))
      return hr;
    if (hardware && is3d && m_hardware3d >= s.config.hardware3dVoices)
      return AUDIO_DS_ERR_ALLOCATED;
    if (hardware && !is3d && m_hardware2d >= s.config.hardware2dVoices)
      return AUDIO_DS_ERR_ALLOCATED;
    if (hardware)
      ++(is3d ? m_hardware3d : m_hardware2d);
  }
  auto* buffer = new CAudioDsBuffer;
  buffer->m_device = this;
  AddRef();
  buffer->m_flags = source->m_flags;
  buffer->m_bytes = source->m_bytes;
  buffer->m_3d = source->m_3d;
  buffer->m_voice = m_mixer.ShareVoice(source->m_voice);
  *out = buffer;
  return AUDIO_DS_OK;
}

bool AudioDsLoadLibrary() {
  AudioDsState& s = AudioDsGlobal();
  std::lock_guard<std::mutex> lock(s.lock);
  return s.config.available;
}

std::int32_t AudioDsCreate(CAudioDs** device) {
  *device = nullptr;
  AudioDsState& s = AudioDsGlobal();
  {
    std::lock_guard<std::mutex> lock(s.lock);
    if (!s.config.available)
      return AUDIO_DS_ERR_NODRIVER;
  }
  auto* ds = new CAudioDs;
  std::lock_guard<std::mutex> lock(s.lock);
  s.mixer = &ds->m_mixer;
  *device = ds;
  return AUDIO_DS_OK;
}

std::int32_t AudioDsEnumerate(AudioDsEnumProc proc, void* context) {
  std::vector<AudioDsEnumEntry> devices;
  {
    AudioDsState& s = AudioDsGlobal();
    std::lock_guard<std::mutex> lock(s.lock);
    devices = s.config.devices;
  }
  for (const AudioDsEnumEntry& d : devices) {
    if (!proc(&d.guid, d.description.c_str(), d.module.c_str(), context))
      break;
  }
  return AUDIO_DS_OK;
}

std::int32_t AudioDsGetDeviceId(const AudioGuid&, AudioGuid* device) {
  AudioDsState& s = AudioDsGlobal();
  std::lock_guard<std::mutex> lock(s.lock);
  *device = s.config.defaultDevice;
  return AUDIO_DS_OK;
}

bool AudioDsDriverVersion(const std::string&, std::uint32_t* versionMs, std::uint32_t* versionLs,
                          std::string* company) {
  AudioDsState& s = AudioDsGlobal();
  std::lock_guard<std::mutex> lock(s.lock);
  if (!s.config.driverVersionMs && !s.config.driverVersionLs)
    return false;
  *versionMs = s.config.driverVersionMs;
  *versionLs = s.config.driverVersionLs;
  *company = s.config.driverCompany;
  return true;
}
