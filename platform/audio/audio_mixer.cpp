#include "platform/audio/audio_mixer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/audio/audio_sink.h"
#include "platform/sys/clock.h"

namespace {

constexpr std::uint32_t CHUNK_FRAMES = 1024;
// Longest stretch of real time one catch-up renders (after a stall the rest
// is skipped rather than rendered late).
constexpr std::uint32_t MAX_REAL_CATCH_UP_MS = 1000;

float MillibelsToGain(std::int32_t mb) {
  if (mb <= AUDIO_MB_SILENT)
    return 0.0f;
  return std::pow(10.0f, static_cast<float>(mb) / 2000.0f);
}

std::uint32_t FrameCount(const CAudioSamples* s) {
  return s->format.blockAlign ? static_cast<std::uint32_t>(s->bytes.size() / s->format.blockAlign)
                              : 0;
}

}  // namespace

bool AudioFormatIsValid(const AudioWaveFormat& f) {
  return f.formatTag == 1 && (f.channels == 1 || f.channels == 2) && f.bitsPerSample == 16 &&
         f.blockAlign == f.channels * 2 && f.samplesPerSec >= 100 && f.samplesPerSec <= 200000;
}

AudioWaveFormat AudioPcmFormat(std::uint16_t channels, std::uint32_t rate) {
  AudioWaveFormat f{};
  f.formatTag = 1;
  f.channels = channels;
  f.samplesPerSec = rate;
  f.blockAlign = static_cast<std::uint16_t>(channels * 2);
  f.avgBytesPerSec = rate * f.blockAlign;
  f.bitsPerSample = 16;
  return f;
}

CAudioMixer::CAudioMixer(IAudioSink* sink) : m_sink(sink) {
  m_clockLast = SysClockMs();
  if (m_sink)
    m_sink->Attach(this);
}

CAudioMixer::~CAudioMixer() {
  if (m_sink)
    m_sink->Detach();
}

CAudioVoice* CAudioMixer::CreateVoice(const AudioWaveFormat& format, std::uint32_t bytes,
                                      bool is3d) {
  auto* samples = new CAudioSamples;
  samples->format = format;
  samples->bytes.assign(bytes - bytes % std::max<std::uint16_t>(format.blockAlign, 1), 0);
  CAudioVoice* voice = CreateVoiceOn(samples, is3d);
  ReleaseSamples(samples);
  return voice;
}

CAudioVoice* CAudioMixer::CreateVoiceOn(CAudioSamples* samples, bool is3d) {
  AddRefSamples(samples);
  auto* voice = new CAudioVoice;
  voice->samples = samples;
  voice->is3d = is3d;
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  voice->id = m_nextId++;
  ++m_live;
  return voice;
}

CAudioVoice* CAudioMixer::ShareVoice(CAudioVoice* source) {
  CAudioVoice* voice = CreateVoiceOn(source->samples, source->is3d);
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  voice->volumeMb = source->volumeMb;
  voice->panMb = source->panMb;
  voice->frequency = source->frequency;
  voice->muteAtMax = source->muteAtMax;
  voice->live = source->live;
  return voice;
}

void CAudioMixer::AddRef(CAudioVoice* voice) {
  voice->refs.fetch_add(1);
}

std::int32_t CAudioMixer::Release(CAudioVoice* voice) {
  const std::int32_t left = voice->refs.fetch_sub(1) - 1;
  if (left == 0) {
    {
      std::lock_guard<std::recursive_mutex> lock(m_lock);
      CatchUpLocked();
      Unlink(voice);
      --m_live;
    }
    ReleaseSamples(voice->samples);
    delete voice;
  }
  return left;
}

void CAudioMixer::AddRefSamples(CAudioSamples* samples) {
  samples->refs.fetch_add(1);
}

std::int32_t CAudioMixer::ReleaseSamples(CAudioSamples* samples) {
  const std::int32_t left = samples->refs.fetch_sub(1) - 1;
  if (left == 0)
    delete samples;
  return left;
}

bool CAudioMixer::Lock(CAudioVoice* voice, std::uint32_t offset, std::uint32_t bytes,
                       void** region1, std::uint32_t* size1, void** region2,
                       std::uint32_t* size2) {
  std::vector<std::uint8_t>& store = voice->samples->bytes;
  const std::uint32_t size = static_cast<std::uint32_t>(store.size());
  if (bytes > size || (offset >= size && size))
    return false;
  const std::uint32_t first = std::min(bytes, size - offset);
  *region1 = store.data() + offset;
  *size1 = first;
  if (region2)
    *region2 = first < bytes ? store.data() : nullptr;
  if (size2)
    *size2 = bytes - first;
  return true;
}

void CAudioMixer::Play(CAudioVoice* voice, bool looping) {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  CatchUpLocked();
  voice->looping = looping;
  voice->paused = false;
  if (!voice->playing) {
    voice->playing = true;
    if (!voice->inPlayingList) {
      voice->nextPlaying = m_playing;
      m_playing = voice;
      voice->inPlayingList = true;
    }
    Record(AUDIO_EVENT_PLAY, voice);
  }
}

void CAudioMixer::Stop(CAudioVoice* voice) {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  CatchUpLocked();
  if (voice->playing)
    Record(AUDIO_EVENT_STOP, voice);
  voice->playing = false;
}

void CAudioMixer::SetLooping(CAudioVoice* voice, bool looping) {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  CatchUpLocked();
  voice->looping = looping;
}

void CAudioMixer::SetPaused(CAudioVoice* voice, bool paused) {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  CatchUpLocked();
  voice->paused = paused;
}

bool CAudioMixer::IsPlaying(CAudioVoice* voice) {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  CatchUpLocked();
  return voice->playing;
}

std::uint32_t CAudioMixer::GetPosition(CAudioVoice* voice) {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  CatchUpLocked();
  return static_cast<std::uint32_t>(voice->cursor >> 32) * voice->samples->format.blockAlign;
}

void CAudioMixer::SetPosition(CAudioVoice* voice, std::uint32_t bytes) {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  CatchUpLocked();
  const std::uint32_t align = std::max<std::uint16_t>(voice->samples->format.blockAlign, 1);
  voice->cursor = static_cast<std::uint64_t>(std::min(bytes / align, FrameCount(voice->samples)))
                  << 32;
}

void CAudioMixer::SetVolume(CAudioVoice* voice, std::int32_t millibels) {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  CatchUpLocked();
  voice->volumeMb = std::clamp(millibels, AUDIO_MB_SILENT, 0);
}

void CAudioMixer::SetPan(CAudioVoice* voice, std::int32_t panMb) {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  CatchUpLocked();
  voice->panMb = std::clamp(panMb, -10000, 10000);
}

void CAudioMixer::SetFrequency(CAudioVoice* voice, std::uint32_t hz) {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  CatchUpLocked();
  voice->frequency = hz;
}

void CAudioMixer::Set3d(CAudioVoice* voice, const AudioVoice3d& settings, bool muteAtMax,
                        bool deferred) {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  CatchUpLocked();
  voice->muteAtMax = muteAtMax;
  if (deferred) {
    voice->deferred = settings;
    voice->hasDeferred = true;
  } else {
    voice->live = settings;
    voice->deferred = settings;
    voice->hasDeferred = false;
  }
}

void CAudioMixer::SetListener(const AudioVec3& position, const AudioVec3& front,
                              const AudioVec3& top, float rolloff, bool deferred) {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  CatchUpLocked();
  m_defPos = position;
  m_defFront = front;
  m_defTop = top;
  m_defRolloff = rolloff;
  m_listenerDeferred = true;
  if (!deferred)
    CommitDeferred();
}

void CAudioMixer::CommitDeferred() {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  CatchUpLocked();
  if (m_listenerDeferred) {
    m_listenerPos = m_defPos;
    m_listenerFront = m_defFront;
    m_listenerTop = m_defTop;
    m_rolloff = m_defRolloff;
    m_listenerDeferred = false;
  }
  // Deferred voice settings of voices that are not playing wait in the voice
  // and are taken here as well: commits are rare and voices few.
  for (CAudioVoice* v = m_playing; v; v = v->nextPlaying) {
    if (v->hasDeferred) {
      v->live = v->deferred;
      v->hasDeferred = false;
    }
  }
}

std::int32_t CAudioMixer::VoiceVolume(CAudioVoice* voice) {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  return voice->volumeMb;
}

std::uint32_t CAudioMixer::VoiceFrequency(CAudioVoice* voice) {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  return voice->frequency ? voice->frequency : voice->samples->format.samplesPerSec;
}

std::int32_t CAudioMixer::VoicePan(CAudioVoice* voice) {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  return voice->panMb;
}

void CAudioMixer::Unlink(CAudioVoice* voice) {
  if (!voice->inPlayingList)
    return;
  for (CAudioVoice** link = &m_playing; *link; link = &(*link)->nextPlaying) {
    if (*link == voice) {
      *link = voice->nextPlaying;
      break;
    }
  }
  voice->inPlayingList = false;
  voice->nextPlaying = nullptr;
}

void CAudioMixer::Record(AudioEventKind kind, const CAudioVoice* voice) {
  if (m_recording)
    m_events.push_back({m_frames, kind, voice->id});
}

void CAudioMixer::RecordEvents(bool on) {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  CatchUpLocked();
  m_recording = on;
}

std::vector<AudioEvent> CAudioMixer::TakeEvents() {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  CatchUpLocked();
  std::vector<AudioEvent> events;
  events.swap(m_events);
  return events;
}

std::uint64_t CAudioMixer::FramesRendered() {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  CatchUpLocked();
  return m_frames;
}

std::uint32_t CAudioMixer::PlayingVoices() {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  CatchUpLocked();
  std::uint32_t n = 0;
  for (CAudioVoice* v = m_playing; v; v = v->nextPlaying)
    n += v->playing;
  return n;
}

std::uint32_t CAudioMixer::LiveVoices() {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  return m_live;
}

void CAudioMixer::CatchUp() {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  CatchUpLocked();
}

void CAudioMixer::CatchUpLocked() {
  if (!m_sink || m_sink->Pulls())
    return;
  const std::uint32_t now = SysClockMs();
  std::int32_t delta = static_cast<std::int32_t>(now - m_clockLast);
  if (delta <= 0)
    return;
  m_clockLast = now;
  if (!SysClockIsSimulated() && static_cast<std::uint32_t>(delta) > MAX_REAL_CATCH_UP_MS)
    delta = MAX_REAL_CATCH_UP_MS;
  const std::uint64_t msBefore = m_clockFrames;
  m_clockFrames += static_cast<std::uint32_t>(delta);
  std::uint64_t frames =
      m_clockFrames * AUDIO_OUTPUT_RATE / 1000 - msBefore * AUDIO_OUTPUT_RATE / 1000;
  std::int16_t chunk[CHUNK_FRAMES * 2];
  while (frames) {
    const std::uint32_t n = static_cast<std::uint32_t>(std::min<std::uint64_t>(frames, CHUNK_FRAMES));
    RenderLocked(chunk, n);
    m_sink->Write(chunk, n);
    frames -= n;
  }
}

void CAudioMixer::Render(std::int16_t* out, std::uint32_t frames) {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  RenderLocked(out, frames);
}

void CAudioMixer::Gains(const CAudioVoice* v, float* left, float* right) const {
  float gain = MillibelsToGain(v->volumeMb);
  float l = gain, r = gain;
  if (v->is3d && v->samples->format.channels == 1) {
    const AudioVec3 d = {v->live.position.x - m_listenerPos.x, v->live.position.y - m_listenerPos.y,
                         v->live.position.z - m_listenerPos.z};
    const float dist = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    const float minD = std::max(v->live.minDistance, 1e-6f);
    const float maxD = std::max(v->live.maxDistance, minD);
    float att = 1.0f;
    if (v->muteAtMax && dist > maxD) {
      att = 0.0f;
    } else if (dist > minD) {
      const float clamped = std::min(dist, maxD);
      att = minD / (minD + m_rolloff * (clamped - minD));
    }
    // Constant-power pan by where the sound lies across the listener's
    // right-hand axis (top x front).
    const AudioVec3& t = m_listenerTop;
    const AudioVec3& f = m_listenerFront;
    const AudioVec3 rightAxis = {t.y * f.z - t.z * f.y, t.z * f.x - t.x * f.z, t.x * f.y - t.y * f.x};
    const float axisLen = std::sqrt(rightAxis.x * rightAxis.x + rightAxis.y * rightAxis.y +
                                    rightAxis.z * rightAxis.z);
    float x = 0.0f;
    if (dist > 1e-6f && axisLen > 1e-6f)
      x = (d.x * rightAxis.x + d.y * rightAxis.y + d.z * rightAxis.z) / (dist * axisLen);
    x = std::clamp(x, -1.0f, 1.0f);
    const float angle = (x + 1.0f) * 0.78539816f;
    l = gain * att * std::cos(angle);
    r = gain * att * std::sin(angle);
  } else if (v->panMb < 0) {
    r *= MillibelsToGain(v->panMb);
  } else if (v->panMb > 0) {
    l *= MillibelsToGain(-v->panMb);
  }
  *left = l;
  *right = r;
}

void CAudioMixer::RenderLocked(std::int16_t* out, std::uint32_t frames) {
  if (m_accum.size() < frames * 2u)
    m_accum.resize(frames * 2u);
  std::fill(m_accum.begin(), m_accum.begin() + frames * 2u, 0);
  std::int32_t* acc = m_accum.data();
  for (CAudioVoice** link = &m_playing; *link;) {
    CAudioVoice* v = *link;
    if (!v->playing) {
      *link = v->nextPlaying;
      v->inPlayingList = false;
      v->nextPlaying = nullptr;
      continue;
    }
    link = &v->nextPlaying;
    if (v->paused)
      continue;
    const CAudioSamples* s = v->samples;
    const std::uint32_t total = FrameCount(s);
    if (!total) {
      v->playing = false;
      Record(AUDIO_EVENT_END, v);
      continue;
    }
    float gl, gr;
    Gains(v, &gl, &gr);
    const std::uint32_t rate = v->frequency ? v->frequency : s->format.samplesPerSec;
    const std::uint64_t step = (static_cast<std::uint64_t>(rate) << 32) / AUDIO_OUTPUT_RATE;
    const auto* pcm = reinterpret_cast<const std::int16_t*>(s->bytes.data());
    const std::uint32_t ch = s->format.channels;
    const std::uint64_t end = static_cast<std::uint64_t>(total) << 32;
    std::uint64_t cursor = v->cursor;
    const bool silent = gl == 0.0f && gr == 0.0f;
    for (std::uint32_t i = 0; i < frames; ++i) {
      if (!silent) {
        const std::uint32_t pos = static_cast<std::uint32_t>(cursor >> 32);
        std::uint32_t next = pos + 1;
        if (next >= total)
          next = v->looping ? 0 : pos;
        const float frac = static_cast<float>(cursor & 0xFFFFFFFFu) * (1.0f / 4294967296.0f);
        float a = pcm[pos * ch], b = pcm[next * ch];
        const float left = a + (b - a) * frac;
        float right = left;
        if (ch == 2) {
          a = pcm[pos * 2 + 1];
          b = pcm[next * 2 + 1];
          right = a + (b - a) * frac;
        }
        acc[2 * i] += static_cast<std::int32_t>(left * gl);
        acc[2 * i + 1] += static_cast<std::int32_t>(right * gr);
      }
      cursor += step;
      if (cursor >= end) {
        if (v->looping) {
          cursor %= end;
        } else {
          cursor = 0;
          v->playing = false;
          break;
        }
      }
    }
    v->cursor = cursor;
    if (!v->playing) {
      const std::uint64_t saved = m_frames;
      m_frames += frames;  // the end is recorded at the close of this block
      Record(AUDIO_EVENT_END, v);
      m_frames = saved;
    }
  }
  for (std::uint32_t i = 0; i < frames * 2u; ++i)
    out[i] = static_cast<std::int16_t>(std::clamp(acc[i], -32768, 32767));
  m_frames += frames;
}
