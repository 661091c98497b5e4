#include "engine/sound/sndthread.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <list>
#include <mutex>
#include <vector>

#include "base/os/errdump/ederror.h"
#include "base/os/exe/thread.h"
#include "base/os/exe/time.h"
#include "base/rtl/bytes.h"
#include "base/rtl/log.h"
#include "engine/sound/musicgen/musicgen.h"
#include "engine/sound/sndinternal.h"
#include "engine/sound/sndmain.h"
#include "engine/sound/mp3/mp3api.h"
#include "platform/sys/event.h"

namespace {

constexpr u32 STREAM_GAP = 32;

class CDecodeTask;

class CDecodeTaskHandle final : public CRefObject {
 public:
  ~CDecodeTaskHandle() override;
  std::atomic<CDecodeTask*> task{nullptr};
};

class CDecodeTask {
 public:
  virtual ~CDecodeTask();
  virtual bool Process() = 0;
  virtual u32 GetPeriod() = 0;
  virtual bool IsStream() const { return false; }

  std::atomic<CDecodeTaskHandle*> handle{nullptr};
  u32 flags = 0;
  SndDeviceSound* sound = nullptr;
  std::atomic<bool> done{false};
  u32 bytes = 0;
  SndWaveFormat format{};
  SndLevelFilter* filter = nullptr;
  std::atomic<SndDecodeCallback> callback{nullptr};
  void* user = nullptr;
  bool bufferTask = false;
};

std::mutex s_lock;  // the two lists
std::list<CDecodeTask*> s_activeTasks, s_finished;
SysEvent* s_wake = nullptr;
HThread s_thread = nullptr;
std::atomic<bool> s_running{false};
std::atomic<bool> s_inLoop{false};  // the thread runs its loop (it leaves on a lost device)
u32 s_lastReap = 0;
bool s_reapStarted = false;
std::atomic<u32> s_bufferTasks{0};
std::atomic<u64> s_passes{0};
std::atomic<u64> s_busyTicks{0};  // nanoseconds
bool s_mp3Started = false;

CDecodeTaskHandle::~CDecodeTaskHandle() {
  if (CDecodeTask* t = task.load())
    t->handle = nullptr;
}

CDecodeTask::~CDecodeTask() {
  if (filter)
    SndFilterChainRelease(filter);
  if (sound)
    SndGetDevice()->ReleaseSound(sound);
  if (CDecodeTaskHandle* h = handle.load())
    h->task = nullptr;
  if (bufferTask)
    --s_bufferTasks;
  if (s_running) {
    if (SndDecodeCallback cb = callback.load())
      cb(user);
  }
}

// Reads the trims of an "AMP" prefix.
void ReadPrefix(const u8* data, u32 size, u32* lead, u32* trail) {
  *lead = *trail = 0;
  if (size > 10 && data[0] == 'A' && data[1] == 'M' && data[2] == 'P') {
    *lead = ByteGet32(data + 3);
    *trail = ByteGet32(data + 7);
  }
}

class CDecodeFadeTask final : public CDecodeTask {
 public:
  CDecodeFadeTask(SndDeviceSound* s, u32 duration, s32 startVolume)
      : m_duration(duration), m_start(ExeTimeGetMs()), m_startVolume(startVolume) {
    sound = s;
  }
  bool Process() override {
    float t = 1.0f - static_cast<float>(ExeTimeGetMs() - m_start) / static_cast<float>(m_duration);
    t = std::clamp(t, 0.0f, 1.0f);
    SndGetDevice()->SetVolume(sound,
                              std::max(SndVolumeToMillibels(t) + m_startVolume, SND_MB_SILENT));
    return t != 0.0f;
  }
  u32 GetPeriod() override { return 50; }

 private:
  u32 m_duration;
  u32 m_start;
  s32 m_startVolume;
};

class CDecodeMp3BufferTask final : public CDecodeTask {
 public:
  CDecodeMp3BufferTask(HFile file, const void* data, u32 size, u32 taskFlags, SndLevelFilter* f)
      : m_data(static_cast<const u8*>(data)), m_size(size), m_file(file ? HandleDuplicate(file) : nullptr) {
    flags = taskFlags;
    filter = f;
    bufferTask = true;
    ++s_bufferTasks;
    m_mp3 = std::make_unique<Mp3Decoder>();
    m_ok = Mp3Open(m_mp3.get(), data, static_cast<s32>(size), &format) != 0;
    if (m_ok)
      m_pcm.reserve(ReserveBytes());
    ReadPrefix(m_data, size, &m_lead, &m_trail);
    if (filter && m_ok)
      filter->InitLevel(&format, size);
  }
  ~CDecodeMp3BufferTask() override { HandleCloseSafe(m_file); }
  bool Process() override {
    const u32 n = SndGetDecodeStepsPerPass();
    if (!n)
      return true;
    bool more = m_ok;
    for (u32 i = 0; i < n && more; ++i)
      more = DecodeStep();
    if (more)
      return true;
    if (m_overLimit) {
      // Refused whole: the caller sees no sound and the bytes reached.
      bytes = m_reached;
      done = true;
      return false;
    }
    bytes = static_cast<u32>(m_pcm.size());
    if (bytes) {
      sound = SndGetDevice()->CreateSound(flags, &format, bytes, m_pcm.data());
      if (filter)
        SndFilterChainProcess(filter, m_pcm.data(), bytes);
    }
    done = true;
    return false;
  }
  u32 GetPeriod() override { return 1; }

 private:
  bool DecodeStep() {
    const size_t before = m_pcm.size();
    m_pcm.resize(before + MP3_MAX_FRAME_BYTES);
    u8* dst = m_pcm.data() + before;
    u32 room = MP3_MAX_FRAME_BYTES;
    const int result = Mp3Decode(m_mp3.get(), &dst, &room);
    m_pcm.resize(before + MP3_MAX_FRAME_BYTES - room);
    if (m_pcm.size() > m_limit) {
      m_overLimit = true;
      m_reached = static_cast<u32>(m_pcm.size());
      std::vector<u8>().swap(m_pcm);
      return false;
    }
    if (result > 0)
      return true;
    const u32 bytesPerSample = format.bitsPerSample / 8;
    const u64 d = (static_cast<u64>(m_lead) + m_trail) * bytesPerSample;
    if (d) {
      // Trims come with the file: more than was decoded empties the sound.
      if (d >= m_pcm.size()) {
        m_pcm.clear();
      } else {
        const size_t front = static_cast<size_t>(m_lead) * bytesPerSample;
        m_pcm.erase(m_pcm.begin(), m_pcm.begin() + static_cast<std::ptrdiff_t>(front));
        m_pcm.resize(m_pcm.size() - (static_cast<size_t>(d) - front));
      }
    }
    return false;
  }
  // What the decode can produce: the data in frames of the first frame's
  // length, each giving a frame of PCM, but never more than the limit.
  size_t ReserveBytes() const {
    const Mp3Decoder& mp = *m_mp3;
    const u64 frameBytes = static_cast<u64>(mp.channels) * mp.granules * 1152;
    const u64 frames = mp.frameLength > 0 ? m_size / static_cast<u64>(mp.frameLength) + 1 : 1;
    return static_cast<size_t>(
        std::min<u64>(frames * frameBytes, static_cast<u64>(m_limit) + MP3_MAX_FRAME_BYTES));
  }

  const u8* m_data;
  u32 m_size;
  HFile m_file;
  std::unique_ptr<Mp3Decoder> m_mp3;
  bool m_ok = false;
  std::vector<u8> m_pcm;
  u32 m_lead = 0, m_trail = 0;
  // The cache budget when the task was made: PCM beyond it is never held.
  u32 m_limit = SndGetCacheBudget();
  bool m_overLimit = false;
  u32 m_reached = 0;
};

class CDecodeStreamTask : public CDecodeTask {
 public:
  bool IsStream() const override { return true; }
  bool Process() override {
    bool stay;
    if (!sound) {
      stay = Open();
      done = true;
    } else {
      stay = Refill();
    }
    if (!handle.load() || callback.load())
      return false;
    return stay;
  }
  u32 GetPeriod() override { return SND_STREAM_PERIOD_MS; }

 protected:
  virtual bool Open() = 0;
  virtual bool Read(u8* dst, u32 bytesWanted, u32* written) = 0;

  bool CreateAndPrefill(u32 bufferBytes) {
    SndDevice* dev = SndGetDevice();
    sound = dev->CreateSound(flags, &format, bufferBytes, nullptr);
    if (!sound)
      return false;
    bytes = bufferBytes;
    if (filter)
      filter->InitLevel(&format, bufferBytes);
    void *r1 = nullptr, *r2 = nullptr;
    u32 s1 = 0, s2 = 0;
    if (!dev->Lock(sound, 0, bufferBytes, &r1, &s1, &r2, &s2)) {
      dev->ReleaseSound(sound);
      sound = nullptr;
      return false;
    }
    u32 written = 0;
    Read(static_cast<u8*>(r1), s1, &written);
    written = std::min(written, s1);
    if (filter)
      SndFilterChainProcess(filter, r1, written);
    std::memset(static_cast<u8*>(r1) + written, 0, s1 - written);
    m_write = 0;
    dev->Unlock(sound, r1, s1, r2, s2);
    return true;
  }

  bool Refill() {
    if (!sound)
      return false;
    SndDevice* dev = SndGetDevice();
    u32 play = 0;
    if (!dev->GetPlayPosition(sound, &play))
      return true;
    const u32 free = play >= m_write ? play - m_write : play + bytes - m_write;
    if (m_chunk + STREAM_GAP >= free)
      return true;
    const u32 n = (free - STREAM_GAP) - (free - STREAM_GAP) % m_chunk;
    if (n > bytes)
      return true;
    void *r1 = nullptr, *r2 = nullptr;
    u32 s1 = 0, s2 = 0;
    if (!dev->Lock(sound, m_write, n, &r1, &s1, &r2, &s2))
      return false;
    u32 w1 = 0, w2 = 0;
    bool more = Read(static_cast<u8*>(r1), s1, &w1);
    if (filter)
      SndFilterChainProcess(filter, r1, std::min(w1, s1));
    if (more && r2 && s2) {
      more = Read(static_cast<u8*>(r2), s2, &w2);
      if (filter)
        SndFilterChainProcess(filter, r2, std::min(w2, s2));
    }
    dev->Unlock(sound, r1, s1, r2, s2);
    if (more || m_write + n < bytes) {
      m_write = (m_write + w1 + w2) % bytes;
      return true;
    }
    dev->EndLoop(sound);
    return false;
  }

  u32 m_write = 0;
  u32 m_chunk = 1;
};

class CDecodeMp3StreamTask final : public CDecodeStreamTask {
 public:
  CDecodeMp3StreamTask(HFile file, const void* data, u32 size, u32 taskFlags, SndLevelFilter* f)
      : m_data(data), m_size(size), m_file(file ? HandleDuplicate(file) : nullptr) {
    flags = taskFlags;
    filter = f;
    m_mp3 = std::make_unique<Mp3Decoder>();
  }
  ~CDecodeMp3StreamTask() override { HandleCloseSafe(m_file); }

 protected:
  bool Open() override {
    if (!Mp3Open(m_mp3.get(), m_data, static_cast<s32>(m_size), &format))
      return false;
    flags |= SND_FLAG_STREAMING;
    m_chunk = Mp3GetFrameBytes(format.samplesPerSec, format.channels, 2);
    return CreateAndPrefill(m_chunk * 152);
  }
  bool Read(u8* dst, u32 wanted, u32* written) override {
    *written = wanted;
    u32 room = wanted;
    u8* p = dst;
    bool reopenedWithoutProgress = false;
    while (room) {
      const u32 before = room;
      const int result = Mp3Decode(m_mp3.get(), &p, &room);
      if (result > 0 || result == MP3_DECODE_NO_ROOM) {
        if (room != before)
          reopenedWithoutProgress = false;
        if (result == MP3_DECODE_NO_ROOM && room == before) {
          // A frame larger than what is left: the rest stays silent.
          std::memset(p, 0, room);
          return true;
        }
        continue;
      }
      // A looping stream starts again; a stream whose start gives nothing
      // would spin here forever, so a second empty start ends it.
      if (result == MP3_DECODE_END && (flags & (SND_FLAG_LOOPING | SND_FLAG_TIMED)) &&
          !reopenedWithoutProgress) {
        Mp3Open(m_mp3.get(), m_data, static_cast<s32>(m_size), nullptr);
        reopenedWithoutProgress = true;
        continue;
      }
      std::memset(p, 0, room);
      return false;
    }
    return true;
  }

 private:
  const void* m_data;
  u32 m_size;
  HFile m_file;
  std::unique_ptr<Mp3Decoder> m_mp3;
};

class CDecodePluginStreamTask final : public CDecodeStreamTask {
 public:
  explicit CDecodePluginStreamTask(u32 instance) : m_instance(instance) {
    flags = SND_FLAG_STREAMING;
  }
  ~CDecodePluginStreamTask() override { SndPluginStop(m_instance); }

 protected:
  bool Open() override {
    if (!SndPluginGetFormat(m_instance, &format) || format.formatTag != 1 ||
        format.bitsPerSample != 16 || !format.blockAlign || !format.avgBytesPerSec)
      return false;
    u32 size = static_cast<u32>(static_cast<u64>(format.avgBytesPerSec) * 4000 / 1000);
    size -= size % format.blockAlign;
    m_chunk = std::max<u32>(size / 100, 1);
    return CreateAndPrefill(size);
  }
  bool Read(u8* dst, u32 wanted, u32* written) override {
    const u32 n = SndPluginGetData(m_instance, dst, wanted);
    if (n > 0) {
      *written = std::min(n, wanted);
      return true;
    }
    std::memset(dst, 0, wanted);
    *written = wanted;
    return false;
  }

 private:
  u32 m_instance;
};

u32 DecodeThreadProc(ThreadRecord*) {
  u32 wait = SYS_INFINITE;
  struct LoopMark {
    LoopMark() { s_inLoop = true; }
    ~LoopMark() { s_inLoop = false; }
  } mark;
  for (;;) {
    SysEventWait(s_wake, wait);
    if (!s_running)
      break;
    // Busy time is measured on the machine's clock even when the platform
    // clock is simulated.
    const auto start = std::chrono::steady_clock::now();
    u32 next = SYS_INFINITE;
    std::unique_lock<std::mutex> lock(s_lock);
    std::list<CDecodeTask*> processed;
    while (!s_activeTasks.empty()) {
      CDecodeTask* t = s_activeTasks.front();
      s_activeTasks.pop_front();
      lock.unlock();
      const bool stay = t->Process();
      lock.lock();
      if (stay) {
        next = std::min(next, t->GetPeriod());
        processed.push_back(t);
      } else {
        s_finished.push_back(t);
      }
    }
    s_activeTasks.splice(s_activeTasks.begin(), processed);
    lock.unlock();
    s_busyTicks += static_cast<u64>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                        std::chrono::steady_clock::now() - start)
                                        .count());
    ++s_passes;
    wait = next;
    if (!s_running || SndGetDevice()->IsLost())
      break;
  }
  return 0;
}

void Queue(CDecodeTask* task) {
  {
    std::lock_guard<std::mutex> lock(s_lock);
    s_activeTasks.push_back(task);
  }
  if (s_wake)
    SysEventSet(s_wake);
}

HDecodeTask MakeHandle(CDecodeTask* task) {
  auto* h = new CDecodeTaskHandle;
  h->task = task;
  task->handle = h;
  return HandleCreate(h, "HDecodeTask", DECODE_TASK_KEY);
}

}  // namespace

bool SndDecodeStartup() {
  ASSERT(!s_thread);
  if (!s_mp3Started) {
    Mp3Startup();
    s_mp3Started = true;
  }
  SndPluginLoad();
  if (!s_wake)
    s_wake = SysEventCreate(false, false);
  s_running = true;
  s_inLoop = true;
  s_thread = ThreadCreate(&DecodeThreadProc, nullptr, u"DsDecodeThread");
  if (!s_thread) {
    s_running = false;
    s_inLoop = false;
    SndPluginUnload();
    return false;
  }
  return true;
}

void SndDecodeShutdown() {
  if (s_thread) {
    s_running = false;
    SysEventSet(s_wake);
    ThreadWaitAndClose(s_thread);
    s_thread = nullptr;
  }
  std::list<CDecodeTask*> all;
  {
    std::lock_guard<std::mutex> lock(s_lock);
    all.splice(all.end(), s_activeTasks);
    all.splice(all.end(), s_finished);
  }
  for (CDecodeTask* t : all)
    delete t;
  SndPluginUnload();
}

bool SndDecodeIsRunning() {
  return s_running && s_thread && s_inLoop;
}

HDecodeTask SndDecodeTaskCreate(HFile file, const void* data, u32 bytes, u32 flags,
                                SndLevelFilter* filter) {
  ASSERT(data);
  if (filter)
    SndFilterChainAddRef(filter);
  CDecodeTask* task;
  if (flags & SND_FLAG_STREAMING)
    task = new CDecodeMp3StreamTask(file, data, bytes, flags, filter);
  else
    task = new CDecodeMp3BufferTask(file, data, bytes, flags, filter);
  HDecodeTask handle = MakeHandle(task);
  Queue(task);
  return handle;
}

HDecodeTask SndDecodeTaskCreatePlugin(u32 instance) {
  ASSERT(instance);
  CDecodeTask* task = new CDecodePluginStreamTask(instance);
  HDecodeTask handle = MakeHandle(task);
  Queue(task);
  return handle;
}

bool SndDecodeTaskGetResult(HDecodeTask* task, SndDeviceSound** sound, u32* bytes,
                            SndWaveFormat* format) {
  auto* h = HandleGet<CDecodeTaskHandle>(*task, DECODE_TASK_KEY);
  ASSERT(h);
  *sound = nullptr;
  *bytes = 0;
  CDecodeTask* t = h->task;
  if (!t) {
    HandleClose(*task);
    *task = nullptr;
    return true;
  }
  if (!t->done)
    return false;
  if (t->sound) {
    SndGetDevice()->AddRefSound(t->sound);
    *sound = t->sound;
    *bytes = t->bytes;
    *format = t->format;
  } else if (!t->IsStream()) {
    *bytes = t->bytes;  // what a refused decode reached, else 0
  }
  if (!t->IsStream() || !t->sound) {
    HandleClose(*task);
    *task = nullptr;
  }
  return true;
}

void SndDecodeTaskSetCallback(HDecodeTask task, SndDecodeCallback callback, void* user) {
  auto* h = HandleGet<CDecodeTaskHandle>(task, DECODE_TASK_KEY);
  ASSERT(h);
  CDecodeTask* t = h->task;
  if (!t) {
    if (callback)
      callback(user);
    return;
  }
  t->user = user;
  t->callback = callback;
  if (s_wake)
    SysEventSet(s_wake);
}

void SndDecodeFadeOut(SndDeviceSound* sound, u32 durationMs, s32 startVolume) {
  ASSERT(sound);
  // A fade of no time releases at once (a fade divides by its duration).
  if (!durationMs)
    return;
  SndGetDevice()->AddRefSound(sound);
  Queue(new CDecodeFadeTask(sound, durationMs, startVolume));
}

bool SndDecodeShouldStream(const void* data, u32 bytes, u32 flags) {
  if (bytes <= SND_STREAM_THRESHOLD)
    return false;
  u32 lead, trail;
  ReadPrefix(static_cast<const u8*>(data), bytes, &lead, &trail);
  return (!lead && !trail) || !(flags & (SND_FLAG_LOOPING | SND_FLAG_TIMED));
}

void SndDecodeReap() {
  const u32 now = ExeTimeGetMs();
  if (s_reapStarted && now - s_lastReap < SND_REAP_INTERVAL_MS)
    return;
  s_reapStarted = true;
  s_lastReap = now;
  std::vector<CDecodeTask*> dead;
  {
    std::lock_guard<std::mutex> lock(s_lock);
    while (!s_finished.empty()) {
      CDecodeTask* t = s_finished.front();
      if (!t->handle.load() || t->callback.load()) {
        dead.push_back(t);
        s_finished.pop_front();
      } else {
        s_finished.pop_front();
        s_finished.push_back(t);
        break;
      }
    }
  }
  for (CDecodeTask* t : dead)
    delete t;
}

u32 SndDecodeTaskCount() {
  std::lock_guard<std::mutex> lock(s_lock);
  return static_cast<u32>(s_activeTasks.size() + s_finished.size());
}

u32 SndCacheBufferTasks() {
  return s_bufferTasks;
}

u64 SndDecodePassCount() {
  return s_passes;
}

double SndDecodeBusySeconds() {
  return static_cast<double>(s_busyTicks.load()) / 1e9;
}
