#include "engine/sound/sndsound.h"

#include <algorithm>
#include <cmath>
#include <list>

#include "base/os/errdump/ederror.h"
#include "base/rtl/log.h"
#include "engine/sound/sndeax.h"
#include "engine/sound/sndinternal.h"
#include "engine/sound/sndmain.h"
#include "engine/sound/sndscript.h"

namespace {

std::set<SndActiveKey> s_active;
std::list<CSoundImp*> s_check;
std::list<CSoundImp*> s_update;
std::list<CSoundImp*> s_loop3d;
std::list<CSoundImp*> s_envSources;
std::vector<CSoundImp*> s_scripts;  // the script queue
std::set<CSoundImp*> s_all;
u32 s_streaming = 0;
u64 s_seq = 0;
std::vector<CSoundImp*> s_scratch;

void Unlist(std::list<CSoundImp*>& list, std::list<CSoundImp*>::iterator it, bool* in) {
  if (*in) {
    list.erase(it);
    *in = false;
  }
}

void EnterActive(CSoundImp* s) {
  if (s->inActive)
    return;
  s->activeIt = s_active.insert({SndPriorityValue(s->PriorityClass()), ++s_seq, s}).first;
  s->inActive = true;
}

void LeaveActive(CSoundImp* s) {
  if (s->inActive) {
    s_active.erase(s->activeIt);
    s->inActive = false;
  }
}

void LeaveScriptQueue(CSoundImp* s) {
  if (s->inScriptQueue) {
    std::erase(s_scripts, s);
    s->inScriptQueue = false;
  }
}

bool EnvelopeStep(CSoundImp* s, u32 now) {
  if (now - s->envelopeTime < SndGetUpdateInterval() || !s->m_buffer)
    return false;
  const u32 advance = now - s->envelopeTime;
  s->envelopeTime = now;
  SndInfo& info = s->m_info;
  SndDevice* dev = SndGetDevice();
  if (info.flags & SND_FLAG_VOLUME_ENVELOPE) {
    const s32 v = info.volumeEnvelope.Evaluate(advance);
    if (v != info.volumeOffset) {
      info.volumeOffset = v;
      s->RefreshVolume();
    }
    if (info.volumeEnvelope.IsDone())
      info.flags &= ~SND_FLAG_VOLUME_ENVELOPE;
  }
  if (info.flags & SND_FLAG_FREQUENCY_ENVELOPE) {
    const float f = info.frequencyEnvelope.Evaluate(advance);
    if (f != info.frequencyScale) {
      info.frequencyScale = f;
      dev->SetFrequency(s->m_buffer, static_cast<u32>(std::lround(
                                         static_cast<double>(s->source->format.samplesPerSec) * f)));
    }
    if (info.frequencyEnvelope.IsDone())
      info.flags &= ~SND_FLAG_FREQUENCY_ENVELOPE;
  }
  if (info.flags & SND_FLAG_PAN_ENVELOPE) {
    const float p = info.panEnvelope.Evaluate(advance);
    if (p != info.pan) {
      info.pan = p;
      dev->SetPan(s->m_buffer, p);
    }
    if (info.panEnvelope.IsDone())
      info.flags &= ~SND_FLAG_PAN_ENVELOPE;
  }
  return true;
}

}  // namespace

u32 SndPriorityValue(u32 priorityClass) {
  return static_cast<u32>(-static_cast<s32>(priorityClass) - 1);
}

bool SndIsAudible(const SndInfo& info, float* distanceSquared) {
  if (!(info.flags & SND_FLAG_3D))
    return true;
  const SndVec3* l = SndGetListenerPosition();
  const float dx = info.position.x - l->x, dy = info.position.y - l->y,
              dz = info.position.z - l->z;
  const float d2 = dx * dx + dy * dy + dz * dz;
  if (distanceSquared)
    *distanceSquared = d2;
  float limit = SndGetAudibleRangeSquared();
  if ((info.flags & SND_FLAG_DISTANCE_SCALE) && info.distanceScale != 0.0f)
    limit *= info.distanceScale * info.distanceScale;
  return d2 < limit;
}

// --- the sound object -------------------------------------------------------------

CSoundImp::CSoundImp(CSndCacheImp* entry, CSoundHandle* h, const SndInfo& info)
    : m_info(info), handle(h), source(entry) {
  SndSoundEnvInit(&environment);
  if (handle)
    handle->sound = this;
  s_all.insert(this);
  entry->AddSound(this);
  if (!(m_info.flags & SND_FLAG_CATEGORY)) {
    m_info.categoryId = SND_CATEGORY_DEFAULT;
    m_info.flags |= SND_FLAG_CATEGORY;
  }
  if (!(m_info.flags & SND_FLAG_VOLUME_OFFSET))
    m_info.volumeOffset = 0;
  if (m_info.flags & (SND_FLAG_FILTER | SND_FLAG_ENVELOPES)) {
    s_update.push_back(this);
    updateIt = std::prev(s_update.end());
    inUpdate = true;
    if ((m_info.flags & SND_FLAG_VOLUME_ENVELOPE) && !m_info.volumeEnvelope.Empty())
      m_info.volumeOffset = m_info.volumeEnvelope.Evaluate(0);
    if ((m_info.flags & SND_FLAG_FREQUENCY_ENVELOPE) && !m_info.frequencyEnvelope.Empty())
      m_info.frequencyScale = m_info.frequencyEnvelope.Evaluate(0);
    if ((m_info.flags & SND_FLAG_PAN_ENVELOPE) && !m_info.panEnvelope.Empty())
      m_info.pan = m_info.panEnvelope.Evaluate(0);
    // An envelope flag without keys has nothing to follow.
    if (m_info.volumeEnvelope.Empty())
      m_info.flags &= ~SND_FLAG_VOLUME_ENVELOPE;
    if (m_info.frequencyEnvelope.Empty())
      m_info.flags &= ~SND_FLAG_FREQUENCY_ENVELOPE;
    if (m_info.panEnvelope.Empty())
      m_info.flags &= ~SND_FLAG_PAN_ENVELOPE;
  }
  m_category = SndCategoryGet(m_info.categoryId);
  if (!(m_info.flags & SND_TYPE_MASK))
    m_info.flags |= static_cast<u32>(m_category->soundType) & SND_TYPE_MASK;
  m_info.effectiveVolume = SndComputeEffectiveVolume(m_info, m_category->volume);
  EnterActive(this);
}

CSoundImp::~CSoundImp() = default;

u32 CSoundImp::PriorityClass() const {
  const u32 type = m_info.flags & SND_TYPE_MASK;
  if (m_info.flags & SND_FLAG_LOOPING)
    return 6;
  if (type == SND_TYPE_DIALOG)
    return 5;
  if (type == SND_TYPE_MUSIC)
    return 4;
  if (type == SND_TYPE_UI)
    return 3;
  if (m_info.flags & SND_FLAG_PRIORITY)
    return 2;
  if (type == SND_TYPE_EFFECT)
    return 1;
  return 0;
}

void CSoundImp::Destroy() {
  if (destroyed)
    return;
  destroyed = true;
  DetachHandle();
  if ((m_info.flags & SND_FLAG_STREAMING) && m_buffer) {
    source->ReleaseStreamBytes();
    --s_streaming;
  }
  source->RemoveSound(this);
  if (m_buffer)
    SndGetDevice()->ReleaseSound(m_buffer);
  m_buffer = nullptr;
  if (m_info.flags & SND_FLAG_COUNTED) {
    ASSERT(m_category->playing);
    --m_category->playing;
  }
  if (m_context)
    SndScriptContextDestroy(m_context);
  m_context = nullptr;
  if (stream)
    HandleClose(stream);
  stream = nullptr;
  LeaveActive(this);
  LeaveScriptQueue(this);
  Unlist(s_check, checkIt, &inCheck);
  Unlist(s_update, updateIt, &inUpdate);
  Unlist(s_loop3d, loopIt, &inLoop);
  Unlist(s_envSources, envIt, &inEnv);
  s_all.erase(this);
  delete this;
}

void CSoundImp::DetachHandle() {
  if (handle)
    handle->sound = nullptr;
  handle = nullptr;
}

void CSoundImp::RefreshVolume() {
  const s32 v = SndComputeEffectiveVolume(m_info, m_category ? m_category->volume : 0);
  if (v != m_info.effectiveVolume) {
    m_info.effectiveVolume = v;
    if (m_buffer)
      SndGetDevice()->SetVolume(m_buffer, v);
  }
}

void CSoundImp::SetPosition(const SndVec3& position) {
  if (!(m_info.flags & SND_FLAG_MOVABLE))
    return;
  const float dx = position.x - m_info.position.x, dy = position.y - m_info.position.y,
              dz = position.z - m_info.position.z;
  if (dx * dx + dy * dy + dz * dz < SndGetListenerMoveThreshold())
    return;
  m_info.position = position;
  SndMark3dDirty();
  if (m_buffer)
    SndGetDevice()->SetSoundPosition(m_buffer, position);
  if (m_context)
    SndScriptSetPosition(m_context, position);
}

void CSoundImp::SetVolume(float volume) {
  ASSERT(volume >= SND_MIN_VOLUME);
  ASSERT(volume <= SND_MAX_VOLUME);
  m_info.volume = SndVolumeToMillibels(volume);
  RefreshVolume();
  if (m_context)
    SndScriptSetVolume(m_context, volume);
}

bool CSoundImp::UpdateStream() {
  if (!(m_info.flags & SND_FLAG_STREAMING)) {
    stream = source->CreateStream(m_info.flags);
    m_info.flags |= SND_FLAG_STREAMING;
    return false;
  }
  if (!stream) {
    source->MarkFailed();
    return true;
  }
  SndDeviceSound* sound = nullptr;
  u32 bytes = 0;
  SndWaveFormat format{};
  if (!SndDecodeTaskGetResult(&stream, &sound, &bytes, &format))
    return false;
  if (!sound) {
    source->MarkFailed();
    return true;
  }
  m_buffer = sound;
  source->format = format;
  source->bufferBytes = bytes;
  source->AddStreamBytes();
  ++s_streaming;
  return true;
}

bool CSoundImp::Start() {
  ASSERT(m_category);
  const u32 now = SndGetNow();
  startTime = envelopeTime = meterTime = now;
  if ((m_info.flags & (SND_FLAG_3D | SND_FLAG_MOVABLE)) && source->format.channels > 1) {
    m_info.flags &= ~(SND_FLAG_3D | SND_FLAG_MOVABLE);
    LogPrintf(0, u"CSoundImp: 3d sound not mono (%s)", source->name.c_str());
  }
  const bool streamed = (m_info.flags & SND_FLAG_STREAMING) != 0;
  if ((m_info.flags & SND_FLAG_3D) && (m_info.flags & SND_FLAG_LOOPING)) {
    if (!inLoop) {
      s_loop3d.push_back(this);
      loopIt = std::prev(s_loop3d.end());
      inLoop = true;
    }
    MakeVirtual();
    return true;
  }
  if ((m_info.flags & SND_FLAG_3D) && !streamed && !SndIsAudible(m_info, &listenerDistance))
    return false;
  if (s_active.size() >= SND_MAX_ACTIVE) {
    CSoundImp* root = s_active.begin()->sound;
    if (PriorityClass() <= root->PriorityClass())
      return false;
    root->Destroy();
  }
  if (m_category->playing >= m_category->currentMax)
    return false;
  if (!streamed) {
    ASSERT(!m_buffer);
    m_buffer = source->CreateDeviceSound();
  }
  if (!m_buffer)
    return false;
  m_info.flags |= SND_FLAG_COUNTED;
  ++m_category->playing;
  if (!(m_info.flags & SND_FLAG_LOOPING) && !inCheck) {
    s_check.push_back(this);
    checkIt = std::prev(s_check.end());
    inCheck = true;
  }
  m_info.effectiveVolume = SndComputeEffectiveVolume(m_info, m_category->volume);
  if (m_info.flags & SND_FLAG_3D) {
    SndSoundEnvCompute(this);
    SndMark3dDirty();
  }
  SndGetDevice()->PlaySound(m_info, source->format, m_buffer);
  return true;
}

bool CSoundImp::IsPlaying() {
  if (m_info.flags & SND_FLAG_TIMED)
    return static_cast<s32>(SndGetNow() - startTime) < static_cast<s32>(m_info.duration);
  if (isVirtual || m_context)
    return true;
  return m_buffer && SndGetDevice()->IsPlaying(m_buffer);
}

void CSoundImp::AttachScript(CSndScriptCode* code) {
  ASSERT(!m_buffer);
  ASSERT(!m_context);
  m_context = SndScriptContextCreate(code, m_info.position, m_info.distanceScale,
                                     m_info.flags & 0x8001A000);
  LeaveActive(this);
  SndScriptQueueInsert(this, SndGetNow());
}

void CSoundImp::RefreshTypeVolume(u32 type) {
  if ((m_info.flags & SND_TYPE_MASK) == type)
    RefreshVolume();
}

float CSoundImp::GetScriptValue() {
  if (m_context)
    return SndScriptGetValue(m_context);
  return source->level;
}

void CSoundImp::ResetScript() {
  if (m_context)
    SndScriptReset(m_context);
}

void CSoundImp::MakeVirtual() {
  if (m_context || isVirtual)
    return;
  isVirtual = true;
  LeaveActive(this);
  if (m_buffer && !(m_info.flags & SND_FLAG_STREAMING)) {
    SndGetDevice()->ReleaseSound(m_buffer);
    m_buffer = nullptr;
  }
}

void CSoundImp::Restart() {
  isVirtual = false;
  EnterActive(this);
  if (!m_buffer)
    m_buffer = source->CreateDeviceSound();
  if (!m_buffer)
    return;
  m_info.effectiveVolume = SndComputeEffectiveVolume(m_info, m_category->volume);
  SndSoundEnvCompute(this);
  SndGetDevice()->SetSoundEnvironment(m_buffer, environment);
  SndMark3dDirty();
  SndGetDevice()->PlaySound(m_info, source->format, m_buffer);
}

CSoundHandle::~CSoundHandle() {
  if (CSoundImp* s = sound) {
    s->handle = nullptr;
    sound = nullptr;
    if ((s->m_info.flags & SND_FLAG_LOOPING) || s->m_context)
      s->Destroy();
  }
}

// --- the lists and queues -----------------------------------------------------------

void SndSoundsCheckStep() {
  while (!s_check.empty()) {
    CSoundImp* head = s_check.front();
    if (head->IsPlaying()) {
      s_check.splice(s_check.end(), s_check, s_check.begin());
      return;
    }
    head->Destroy();
  }
}

void SndSoundsUpdateStep() {
  const u32 now = SndGetNow();
  for (auto it = s_update.begin(); it != s_update.end();) {
    CSoundImp* s = *it++;
    if (s->m_info.flags & SND_FLAG_ENVELOPES)
      EnvelopeStep(s, now);
    if ((s->m_info.flags & SND_FLAG_FILTER) && s->IsPlaying()) {
      s->source->AdvanceFilter(std::max<u32>(now - s->meterTime, 1));
      s->meterTime = now;
    }
    if (!(s->m_info.flags & (SND_FLAG_ENVELOPES | SND_FLAG_FILTER)))
      Unlist(s_update, s->updateIt, &s->inUpdate);
  }
}

void SndSoundsDestroyAll() {
  while (!s_all.empty())
    (*s_all.begin())->Destroy();
}

void SndSoundsFadeOutAll(u32 fadeMs) {
  for (const SndActiveKey& key : s_active) {
    CSoundImp* s = key.sound;
    if (!s->isVirtual && s->m_buffer)
      SndDecodeFadeOut(s->m_buffer, fadeMs, s->m_info.effectiveVolume);
  }
}

void SndSoundsRefreshActive() {
  for (const SndActiveKey& key : s_active)
    key.sound->RefreshVolume();
}

void SndSoundsResetScripts() {
  std::vector<CSoundImp*> all(s_all.begin(), s_all.end());
  for (CSoundImp* s : all) {
    if (s->m_context)
      s->ResetScript();
    else if (s_all.count(s))
      s->Destroy();
  }
}

void SndSoundsEnvStep() {
  SndEnvBeginFrame();
  std::vector<CSoundImp*> active;
  for (const SndActiveKey& key : s_active)
    active.push_back(key.sound);
  for (CSoundImp* s : active) {
    if (!s->m_buffer || !(s->m_info.flags & SND_FLAG_3D))
      continue;
    SndSoundEnvCompute(s);
    SndGetDevice()->SetSoundEnvironment(s->m_buffer, s->environment);
  }
}

void SndVoiceAllocate() {
  s_scratch.clear();
  std::vector<CSoundImp*> loops(s_loop3d.begin(), s_loop3d.end());
  for (CSoundImp* s : loops) {
    if (SndIsAudible(s->m_info, &s->listenerDistance))
      s_scratch.push_back(s);
    else
      s->MakeVirtual();
  }
  std::sort(s_scratch.begin(), s_scratch.end(), [](const CSoundImp* a, const CSoundImp* b) {
    if (a->m_info.categoryId != b->m_info.categoryId)
      return a->m_info.categoryId < b->m_info.categoryId;
    return a->listenerDistance < b->listenerDistance;
  });
  s32 counter = 0;
  u32 previous = 0;
  bool first = true;
  for (CSoundImp* s : s_scratch) {
    if (first || s->m_info.categoryId != previous)
      counter = 0;
    first = false;
    previous = s->m_info.categoryId;
    if (counter < s->m_category->currentMax) {
      ++counter;
      if (!s->m_context && s->isVirtual)
        s->Restart();
    } else {
      s->MakeVirtual();
    }
  }
}

u32 SndSoundsActiveCount() {
  return static_cast<u32>(s_active.size());
}

u32 SndSoundsStreamingCount() {
  return s_streaming;
}

u32 SndActiveRootClass() {
  return s_active.empty() ? 0 : s_active.begin()->sound->PriorityClass();
}

void SndScriptQueueInsert(CSoundImp* sound, u32 due) {
  sound->due = due;
  sound->seq = ++s_seq;
  if (!sound->inScriptQueue) {
    s_scripts.push_back(sound);
    sound->inScriptQueue = true;
  }
}

u32 SndScriptQueueCount() {
  return static_cast<u32>(s_scripts.size());
}

u32 SndScriptWaitingCount() {
  return SndScriptQueueCount();
}

void SndScriptStep() {
  const u32 now = SndGetNow();
  for (;;) {
    CSoundImp* head = nullptr;
    for (CSoundImp* s : s_scripts) {
      if (!head || static_cast<s32>(s->due - head->due) < 0 ||
          (s->due == head->due && s->seq < head->seq))
        head = s;
    }
    if (!head || static_cast<s32>(head->due - now) > 0)
      return;
    const u32 wait = SndScriptRun(head->m_context);
    if (SndScriptTakeEnvironmentChange(head->m_context))
      SndEnvAddSource(head);
    if (!wait) {
      head->Destroy();
      continue;
    }
    if (now + wait != head->due)
      SndScriptQueueInsert(head, now + wait);
    else
      return;  // due again at once would run it twice in one pass
  }
}

void SndEnvAddSource(CSoundImp* sound) {
  Unlist(s_envSources, sound->envIt, &sound->inEnv);
  s_envSources.push_back(sound);
  sound->envIt = std::prev(s_envSources.end());
  sound->inEnv = true;
}

std::vector<CSoundImp*> SndEnvSources(u32 most) {
  std::vector<CSoundImp*> out;
  for (CSoundImp* s : s_envSources) {
    if (out.size() >= most)
      break;
    out.push_back(s);
  }
  return out;
}

// --- the API -------------------------------------------------------------------------

CSoundImp* SndSoundOf(HSound sound) {
  auto* h = HandleGet<CSoundHandle>(sound, SOUND_HANDLE_KEY);
  ASSERT(h);
  return h->sound;
}

HSound SndPlay(const char16_t* name, u32 flags) {
  constexpr u32 NOT_ALLOWED = 0xF0001F80;
  ASSERT(! (flags & NOT_ALLOWED));
  SndInfo info;
  info.flags = flags;
  return SndCreate(name, &info);
}

HSound SndPlay3d(const char16_t* name, u32 flags, const SndVec3& position, float distanceScale) {
  constexpr u32 NOT_ALLOWED = 0xF0000380;
  ASSERT(! (flags & NOT_ALLOWED));
  SndInfo info;
  info.flags = flags | SND_FLAG_3D | SND_FLAG_DISTANCE_SCALE;
  info.position = position;
  info.distanceScale = distanceScale;
  return SndCreate(name, &info);
}

HSound SndCreate(const char16_t* name, const SndInfo* infoIn) {
  ASSERT(name && "filename");
  SndInfo info = *infoIn;
  HSound result = nullptr;
  CSoundHandle* handle = nullptr;
  if (info.flags & SND_FLAG_NO_HANDLE) {
    ASSERT((info.flags & SND_FLAG_LOOPING) == 0);
    info.flags |= SND_FLAG_NO_HANDLE_INTERNAL;
  } else {
    handle = new CSoundHandle;
    result = HandleCreate(handle, "HSound", SOUND_HANDLE_KEY);
  }
  if (SndIsNullDevice())
    return result;
  if (info.distanceScale == 0.0f)
    info.flags &= ~SND_FLAG_DISTANCE_SCALE;
  if (info.flags & SND_FLAG_PAN)
    info.flags &= ~SND_FLAG_3D;
  SndCacheCreateSound(name, handle, info);
  return result;
}

void SndStop(HSound sound, u32 fadeMs) {
  CSoundImp* s = SndSoundOf(sound);
  if (!s)
    return;
  if (s->m_context)
    SndScriptStop(s->m_context, fadeMs);
  if (fadeMs > 0 && s->m_buffer)
    SndDecodeFadeOut(s->m_buffer, fadeMs, s->m_info.effectiveVolume);
  s->Destroy();
}

void SndDetach(HSound sound) {
  if (CSoundImp* s = SndSoundOf(sound))
    s->DetachHandle();
}

bool SndIsPlaying(HSound sound) {
  return SndSoundOf(sound) != nullptr;
}

void SndSetVolume(HSound sound, float volume) {
  ASSERT(volume >= SND_MIN_VOLUME);
  ASSERT(volume <= SND_MAX_VOLUME);
  if (CSoundImp* s = SndSoundOf(sound))
    s->SetVolume(volume);
}

bool SndSetPosition(HSound sound, const SndVec3& position) {
  CSoundImp* s = SndSoundOf(sound);
  if (!s)
    return false;
  s->SetPosition(position);
  return true;
}

void SndScriptSetParam(HSound sound, u32 key, s32 value) {
  CSoundImp* s = SndSoundOf(sound);
  if (s && s->m_context)
    SndScriptSetValue(s->m_context, key, value);
}

float SndGetScriptValue(HSound sound) {
  CSoundImp* s = SndSoundOf(sound);
  return s ? s->GetScriptValue() : 0.0f;
}
