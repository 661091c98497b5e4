// Playing sounds: the public face of the sound system. A caller names a
// sound file and gets an HSound ('asnd') to move, re-volume, stop or detach
// it; behind it a sound object waits for its cache entry's data, plays on
// the device, follows its envelopes, runs its script, or waits as a virtual
// sound until the voice management gives it a voice again.
//
// Contract: frame thread only. A sound that cannot start (no data, its
// category full, too many sounds, out of hearing range) is dropped silently;
// its handle then reports not playing. Closing the handle of a looping or
// scripted sound stops it; a one-shot plays to its end. With the null device
// current SndCreate gives a handle without a sound.
//
// Voice management: every sound has a priority class (looping 6, dialog 5,
// music 4, interface 3, SND_FLAG_PRIORITY 2, effect 1, background 0); with
// 256 sounds active a new one starts only by displacing a sound of a lower
// class. Looping 3-D sounds are ranked by category and distance at each
// listener update; the nearest up to the category's limit play, the others
// become virtual.
#pragma once

#include <list>
#include <set>
#include <vector>

#include "base/rtl/handle.h"
#include "engine/sound/sndcache.h"
#include "engine/sound/sndtypes.h"

using HSound = HHandle;
constexpr u32 SOUND_HANDLE_KEY = HandleKey("asnd");
constexpr u32 SND_MAX_ACTIVE = 256;

struct CSndScriptContext;
class CSoundHandle;

// A place in the active queue: the largest priority value first, then the
// oldest sound.
struct SndActiveKey {
  u32 priority;
  u64 seq;
  CSoundImp* sound;
  bool operator<(const SndActiveKey& o) const {
    return priority != o.priority ? priority > o.priority : seq < o.seq;
  }
};

class CSoundImp {
 public:
  CSoundImp(CSndCacheImp* entry, CSoundHandle* handle, const SndInfo& info);
  ~CSoundImp();

  void Destroy();
  void DetachHandle();
  void SetPosition(const SndVec3& position);
  void SetVolume(float volume);
  bool UpdateStream();
  bool Start();
  bool IsPlaying();
  void AttachScript(CSndScriptCode* code);
  void RefreshTypeVolume(u32 type);
  float GetScriptValue();
  void ResetScript();
  void MakeVirtual();
  void Restart();
  // Recomputes the effective volume; gives a change to the device.
  void RefreshVolume();
  u32 PriorityClass() const;

  std::set<SndActiveKey>::iterator activeIt;
  bool inActive = false;
  std::list<CSoundImp*>::iterator checkIt, updateIt, loopIt, envIt;
  bool inCheck = false, inUpdate = false, inLoop = false, inEnv = false;
  bool inScriptQueue = false;
  u32 due = 0;
  u64 seq = 0;

  SndInfo m_info;
  float listenerDistance = 0.0f;
  CSoundHandle* handle = nullptr;
  SndDeviceSound* m_buffer = nullptr;
  CSndScriptContext* m_context = nullptr;
  CSndCacheImp* source = nullptr;
  u32 startTime = 0, envelopeTime = 0, meterTime = 0;
  HDecodeTask stream = nullptr;
  bool isVirtual = false;
  SndSoundEnvironment environment{};
  float nextOcclusionTest = 0.0f;
  float occlusionTarget = 1.0f;
  SndCategory* m_category = nullptr;
  s32 environmentLevel = 0;
  float environmentFactor = 1.0f;
  bool destroyed = false;
};

class CSoundHandle final : public CRefObject {
 public:
  ~CSoundHandle() override;
  CSoundImp* sound = nullptr;
};

HSound SndPlay(const char16_t* name, u32 flags);
HSound SndPlay3d(const char16_t* name, u32 flags, const SndVec3& position, float distanceScale);
HSound SndCreate(const char16_t* name, const SndInfo* info);
void SndStop(HSound sound, u32 fadeMs);
void SndDetach(HSound sound);
bool SndIsPlaying(HSound sound);
void SndSetVolume(HSound sound, float volume);
bool SndSetPosition(HSound sound, const SndVec3& position);
void SndScriptSetParam(HSound sound, u32 key, s32 value);
float SndGetScriptValue(HSound sound);

// Internal to the sound modules.
CSoundImp* SndSoundOf(HSound sound);
// The priority value of a class (largest first in the active queue).
u32 SndPriorityValue(u32 priorityClass);
// Audible by distance; the squared distance goes to *distanceSquared.
bool SndIsAudible(const SndInfo& info, float* distanceSquared);
u32 SndActiveRootClass();
void SndScriptQueueInsert(CSoundImp* sound, u32 due);
u32 SndScriptQueueCount();
// The environment sources: playing scripted sounds whose script names an
// environment, oldest first.
void SndEnvAddSource(CSoundImp* sound);
std::vector<CSoundImp*> SndEnvSources(u32 most);
