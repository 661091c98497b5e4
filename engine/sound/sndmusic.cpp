#include "engine/sound/sndmusic.h"

#include <algorithm>
#include <list>

#include "base/os/errdump/ederror.h"
#include "base/rtl/file.h"
#include "base/rtl/log.h"
#include "base/rtl/str.h"
#include "base/services/riff.h"
#include "engine/sound/musicgen/musicgen.h"
#include "engine/sound/sndcache.h"
#include "engine/sound/sndinternal.h"
#include "engine/sound/sndmain.h"
#include "engine/sound/sndthread.h"

namespace {

constexpr u32 MUSIC_FADE_MS = 1000;
constexpr u32 MUSIC_MAX_STOP_FADE_MS = 3500;
constexpr u32 MUSIC_ENVELOPE_STEP_MS = 50;

enum MusicState { CREATED = 0, OPENED = 1, PLAYING = 2, STOPPING = 3, STOPPED = 4 };

struct CMusic;

class CMusicHandle final : public CRefObject {
 public:
  ~CMusicHandle() override;
  CMusic* music = nullptr;
};

struct CMusic {
  CMusicHandle* handle = nullptr;
  HDecodeTask task = nullptr;
  SndInfo info;
  SndDeviceSound* sound = nullptr;
  s32 state = CREATED;
  HFile file = nullptr;
  u32 bufferBytes = 0;
  const void* data = nullptr;
  u32 dataBytes = 0;
  u32 lastEnvelope = 0;
  u32 fadeMs = MUSIC_FADE_MS;
  SndWaveFormat format{};
  std::u16string name;
};

std::list<CMusic*> s_queue;
SndPluginStartRecord s_start = {{1, 0, 0, 0, 0, 0}};

void OnTaskEnded(void* user);

void Delete(CMusic* m) {
  if (m->handle)
    m->handle->music = nullptr;
  if (m->data)
    FileUnlockData(m->file, m->data);
  if (m->task) {
    SndDecodeTaskSetCallback(m->task, nullptr, nullptr);
    HandleClose(m->task);
  }
  HandleCloseSafe(m->file);
  if (m->sound)
    SndGetDevice()->ReleaseSound(m->sound);
  s_queue.remove(m);
  delete m;
}

void Stop(CMusic* m) {
  if (m->state == STOPPING || m->state == STOPPED)
    return;
  if (m->sound) {
    if (SndGetDevice()->IsPlaying(m->sound))
      SndDecodeFadeOut(m->sound, m->fadeMs, m->info.effectiveVolume);
    SndGetDevice()->ReleaseSound(m->sound);
    m->sound = nullptr;
  }
  if (m->task) {
    m->state = STOPPING;
    SndDecodeTaskSetCallback(m->task, &OnTaskEnded, m);
  } else {
    m->state = STOPPED;
  }
}

void OnTaskEnded(void* user) {
  auto* m = static_cast<CMusic*>(user);
  if (!s_queue.empty() && s_queue.front() == m && m->state == STOPPING)
    m->state = STOPPED;
}

CMusicHandle::~CMusicHandle() {
  if (CMusic* m = music) {
    m->handle = nullptr;
    music = nullptr;
    Stop(m);
  }
}

s32 Volume(const CMusic* m) {
  return SndComputeEffectiveVolume(m->info, SndCategoryGet(SND_CATEGORY_MUSIC)->volume);
}


bool Step(CMusic* m) {
  SndDevice* dev = SndGetDevice();
  switch (m->state) {
    case CREATED: {
      u32 instance = 0;
      if (!(m->info.flags & SND_FLAG_MUSIC))
        instance = SndPluginStart(&s_start);
      if (instance) {
        m->task = SndDecodeTaskCreatePlugin(instance);
        m->info.volumeOffset = SndPluginGetVolume(instance);
      } else {
        u32 error = 0;
        m->file = FileOpen(m->name.c_str(), FILE_OPEN_READ, &error);
        if (!m->file) {
          LogPrintf(2, u"Music '%s' failed to open (%d)", SndFileRefName(m->name.c_str()).c_str(),
                    static_cast<s32>(error));
          return false;
        }
      }
      m->state = OPENED;
      return true;
    }
    case OPENED: {
      if (!m->task) {
        if (!FileIsReady(m->file))
          return true;
        m->data = FileLockData(m->file, &m->dataBytes);
        if (!m->dataBytes || RiffGetType(m->dataBytes, m->data) == 8)
          return false;
        m->task = SndDecodeTaskCreate(m->file, m->data, m->dataBytes, SND_FLAG_STREAMING, nullptr);
        return true;
      }
      SndDeviceSound* sound = nullptr;
      if (!SndDecodeTaskGetResult(&m->task, &sound, &m->bufferBytes, &m->format))
        return true;
      if (!sound)
        return false;
      m->sound = sound;
      m->info.effectiveVolume = Volume(m);
      dev->PlaySound(m->info, m->format, m->sound);
      m->lastEnvelope = SndGetNow();
      m->state = PLAYING;
      return true;
    }
    case PLAYING: {
      const u32 now = SndGetNow();
      if (now - m->lastEnvelope >= MUSIC_ENVELOPE_STEP_MS) {
        const u32 advance = now - m->lastEnvelope;
        m->lastEnvelope = now;
        if ((m->info.flags & SND_FLAG_VOLUME_ENVELOPE) && !m->info.volumeEnvelope.Empty()) {
          m->info.volumeOffset = m->info.volumeEnvelope.Evaluate(advance);
          const s32 v = Volume(m);
          if (v != m->info.effectiveVolume) {
            m->info.effectiveVolume = v;
            dev->SetVolume(m->sound, v);
          }
          if (m->info.volumeEnvelope.IsDone())
            m->info.flags &= ~SND_FLAG_VOLUME_ENVELOPE;
        }
      }
      if (!dev->IsPlaying(m->sound))
        Stop(m);
      return true;
    }
    case STOPPING:
      return true;
    case STOPPED:
      return false;
    default:
      ASSERT(!"music state");
      return false;
  }
}

}  // namespace

HMusic SndMusicCreate(const char16_t* name, const SndInfo& info) {
  ASSERT(!(info.flags & SND_FLAG_NO_HANDLE));
  auto* handle = new CMusicHandle;
  HMusic result = HandleCreate(handle, "HMusic", MUSIC_HANDLE_KEY);
  if (SndIsNullDevice())
    return result;
  auto* m = new CMusic;
  m->info = info;
  m->info.flags |= SND_FLAG_STREAMING | SND_FLAG_CATEGORY;
  m->info.categoryId = SND_CATEGORY_MUSIC;
  m->name = name;
  m->handle = handle;
  handle->music = m;
  if (!s_queue.empty() && !(s_queue.front()->info.flags & SND_FLAG_MUSIC_KEEP))
    Stop(s_queue.front());
  s_queue.push_back(m);
  return result;
}

bool SndMusicIsAlive(HMusic music) {
  auto* h = HandleGet<CMusicHandle>(music, MUSIC_HANDLE_KEY);
  return h && h->music;
}

void SndMusicSetVolume(HMusic music, float volume) {
  auto* h = HandleGet<CMusicHandle>(music, MUSIC_HANDLE_KEY);
  ASSERT(h);
  if (CMusic* m = h->music) {
    m->info.volume = SndVolumeToMillibels(std::clamp(volume, 0.0f, 1.0f));
    m->info.effectiveVolume = Volume(m);
    if (m->sound)
      SndGetDevice()->SetVolume(m->sound, m->info.effectiveVolume);
  }
}

void SndMusicOnTypeVolume(u32 type) {
  if (type != SND_TYPE_MUSIC || s_queue.empty())
    return;
  SndMusicRefreshVolume();
}

void SndMusicRefreshVolume() {
  if (s_queue.empty())
    return;
  CMusic* head = s_queue.front();
  head->info.effectiveVolume = Volume(head);
  if (head->sound)
    SndGetDevice()->SetVolume(head->sound, head->info.effectiveVolume);
}

void SndMusicUpdate() {
  if (s_queue.empty())
    return;
  CMusic* head = s_queue.front();
  if (Step(head))
    return;
  Delete(head);
  while (s_queue.size() > 1)
    Delete(s_queue.front());
}

void SndMusicStopAll(u32 fadeMs) {
  while (s_queue.size() > 1)
    Delete(s_queue.back());
  if (!s_queue.empty()) {
    s_queue.front()->fadeMs = std::min(fadeMs, MUSIC_MAX_STOP_FADE_MS);
    Stop(s_queue.front());
  }
}

void SndMusicStopQueued() {
  while (s_queue.size() > 1)
    Delete(s_queue.back());
  if (!s_queue.empty())
    Stop(s_queue.front());
}

void SndMusicDestroyAll() {
  while (!s_queue.empty())
    Delete(s_queue.front());
}

s32 SndMusicGetValue() {
  return SndGetValue(SND_KEY_MUSIC_VALUE);
}

void SndMusicSetScriptValues(u32 a, u32 b, u32 c) {
  s_start.words[3] = a;
  s_start.words[4] = b;
  s_start.words[5] = c;
}

void SndMusicOnValue(u32 key, s32 value) {
  if (key == SND_KEY_MUSIC_MOOD)
    s_start.words[1] = static_cast<u32>(value);
  else if (key == SND_KEY_MUSIC_CONTEXT)
    s_start.words[2] = static_cast<u32>(value);
}

u32 SndMusicQueueLength() {
  return static_cast<u32>(s_queue.size());
}

s32 SndMusicHeadState() {
  return s_queue.empty() ? -1 : s_queue.front()->state;
}
