// The sound system core: device choice, settings, the per-frame pass, the
// listener and headroom; the sound types' volumes and the keyed values.

#include "engine/sound/sndmain.h"

#include <algorithm>
#include <unordered_map>
#include <vector>

#include "base/os/errdump/ederror.h"
#include "base/os/exe/memory.h"
#include "base/os/exe/time.h"
#include "base/os/sysinfo.h"
#include "base/rtl/log.h"
#include "base/rtl/time.h"
#include "engine/sound/sndinternal.h"

const SndQualityPreset SND_QUALITY_PRESETS[SND_NUM_QUALITIES] = {
    {6, 80, 200, 100, 4, 1296.0f, 0.9702957f},
    {8, 60, 150, 50, 6, 900.0f, 0.97437006f},
    {10, 40, 100, 0, 8, 576.0f, 0.97814763f},
    {12, 30, 50, 0, 10, 324.0f, 0.98162717f},
    {14, 20, 25, 0, 12, 144.0f, 0.98480773f},
};
const u32 SND_QUALITY_VOICE_LIMITS[SND_NUM_QUALITIES] = {28, 36, 44, 60, 92};

namespace {

constexpr u32 MAX_ELAPSED_MS = 200;

struct SndState {
  SndDevice* device = SndNullDevice();
  s32 deviceOption = SND_DEVICE_AUTO;
  void* window = nullptr;
  s32 eax = 0;
  s32 hardware3d = 0;
  s32 globalFocus = 0;
  s32 optimizeStereo = 0;
  s32 appActive = 1;
  s32 quality = 2;
  SndQualityPreset preset = SND_QUALITY_PRESETS[2];
  u32 voiceLimit = 32;
  s32 hardwareMode = 2;
  SndVec3 listenerPos{0, 0, 0};
  SndVec3 listenerForward{0, 1, 0};
  float audibleRangeSquared = 0.0f;
  s32 dirty3d = 0;
  s32 listenerCalled = 0;
  u32 now = 0;
  u32 elapsed = 0;
  u32 previousPass = 0, previousFader = 0, previousListener = 0;
  bool passStarted = false, faderStarted = false;
  float headroom = 1.0f;
};
SndState s;

// Type volumes and faders survive shutdown.
s32 s_volume[SND_NUM_TYPES] = {-193, -193, -193, -193, -193};
SndTypeState s_typeState[SND_NUM_TYPES];

struct ValueHook {
  SndValueHookProc fn;
  u32 user;
};
std::unordered_map<u32, s32> s_values;
std::unordered_multimap<u32, ValueHook> s_hooks;

void UpdateHardwareMode() {
  if (!s.hardware3d) {
    s.hardwareMode = 2;
    s.eax = 0;
    SndEnvReset();
  } else {
    s.hardwareMode = s.device->GetHardware2dVoices() >= 28 ? 0 : 1;
  }
}

void UpdateVoiceLimit() {
  const u32 limit = SND_QUALITY_VOICE_LIMITS[s.quality];
  switch (s.hardwareMode) {
    case 2:
      s.voiceLimit = limit;
      break;
    case 1:
      s.voiceLimit = SND_QUALITY_VOICE_LIMITS[0];
      break;
    default:
      s.voiceLimit = std::min(s.device->GetHardware3dVoices(), limit);
      break;
  }
}

void ResetListenerAndParameters() {
  SndSet3dParameters(1.0f, 0.3f, 100.0f, 1080.0f);
  SndSetListener({0, 0, 0}, {0, 1, 0});
  s.dirty3d = 1;
}

void Reinitialize() {
  SndSoundsResetScripts();
  SndMusicDestroyAll();
  s.device->ClearLost();
  SndDecodeShutdown();
  SndCacheKeepScripts();
  s.device->Shutdown();
  s.device = (s.deviceOption == SND_DEVICE_DSOUND || s.hardwareMode != 2) ? SndDsDevice()
                                                                           : SndFmodDevice();
  s.device->SetOptimizeStereo(s.optimizeStereo != 0);
  if (!s.device->Initialize()) {
    LogPrintfAnsi(2, "Sound failed to re-initialize");
    SndShutdown();
    return;
  }
  if (!SndDecodeStartup()) {
    LogPrintfAnsi(2, "Sound decode thread failed to re-initialize");
    SndShutdown();
    return;
  }
  UpdateVoiceLimit();
  ResetListenerAndParameters();
}

void UpdateHeadroom() {
  float ratio = static_cast<float>(SndGetStat(0)) / static_cast<float>(s.voiceLimit);
  ratio = std::clamp(ratio, 0.0f, 1.0f);
  const float target = 1.0f - ratio;
  const float dt = static_cast<float>(s.elapsed) / 1000.0f;
  float h = s.headroom;
  if (target > h + 0.1f)
    h += std::min(target - h, 0.03f) * dt;
  else if (target < h - 0.1f)
    h -= std::min(h - target, 0.5f) * dt;
  s.headroom = std::clamp(h, 0.0f, 1.0f);
}

}  // namespace

// --- lifecycle ----------------------------------------------------------------

void SndSetDeviceType(s32 option) {
  s.deviceOption = option;
}

void SndSetWindow(void* window) {
  s.window = window;
}

void* SndGetWindow() {
  return s.window;
}

void SndInitialize(u32 seed) {
  s.now = ExeTimeGetMs();
  s.previousPass = s.previousListener = s.previousFader = s.now;
  s.passStarted = s.faderStarted = true;
  SndSetValue(SND_KEY_INIT, 0);
  SndScriptSeed(seed ? seed : RandomGet());
  SndSetCacheBudget();
  for (SndTypeState& t : s_typeState)
    t.SetScale(1.0f, 0);
  switch (s.deviceOption) {
    case SND_DEVICE_AUTO:
      s.device = s.hardwareMode == 2 ? SndFmodDevice() : SndDsDevice();
      break;
    case SND_DEVICE_FMOD:
      s.device = SndFmodDevice();
      break;
    case SND_DEVICE_DSOUND:
      s.device = SndDsDevice();
      break;
    case SND_DEVICE_MUTE:
      s.device = SndMuteDevice();
      break;
    case SND_DEVICE_NULL:
      s.device = SndNullDevice();
      return;
    default:
      break;
  }
  if (!s.device)
    s.device = SndNullDevice();
  s.device->SetOptimizeStereo(s.optimizeStereo != 0);
  if (!s.device->Initialize()) {
    LogPrintfAnsi(2, "Sound failed to init");
    SndShutdown();
    return;
  }
  if (!SndDecodeStartup()) {
    LogPrintfAnsi(2, "Sound decode thread failed to init");
    SndShutdown();
    return;
  }
  UpdateHardwareMode();
  UpdateVoiceLimit();
  ResetListenerAndParameters();
  OsSetSoundDeviceInfo(s.device->GetName(), s.device->GetVendor(), s.device->GetHardware2dVoices(),
                       s.device->GetHardware3dVoices(), s.device->GetEaxVersion());
  SndSetValue(SND_KEY_MUSIC_MOOD, 0);
  SndSetValue(SND_KEY_MUSIC_VALUE, 0);
  SndSetValue(SND_KEY_MUSIC_CONTEXT, 0);
}

void SndShutdown() {
  s_hooks.clear();
  s_values.clear();
  SndSoundsDestroyAll();
  SndMusicDestroyAll();
  s.device->ClearLost();
  SndDecodeShutdown();
  SndCacheShutdown();
  s.device->Shutdown();
  SndEnvFree();
  SndCategoryDestroyAll();
  s.device = SndNullDevice();
}

void SndFrameUpdate() {
  s.now = ExeTimeGetMs();
  if (!s.passStarted) {
    s.previousPass = s.now;
    s.previousListener = s.now;
    s.passStarted = true;
  }
  const u32 elapsed = s.now - s.previousPass;
  s.elapsed = elapsed >= MAX_ELAPSED_MS ? MAX_ELAPSED_MS : elapsed;

  SndDecodeReap();
  SndSoundsCheckStep();
  SndCacheUpdatePending();
  SndScriptStep();

  const u32 sinceListener = s.now - s.previousListener;
  if (s.hardwareMode == 2) {
    if (sinceListener >= s.preset.softwareListenerInterval)
      s.dirty3d = 1;
    else if (s.quality <= 1)
      s.dirty3d = 0;
  } else if (sinceListener >= s.preset.hardwareListenerInterval) {
    s.dirty3d = 1;
  }
  if (s.device == SndFmodDevice() || (s.dirty3d && s.listenerCalled)) {
    s.device->UpdateListener(s.listenerPos, s.listenerForward);
    SndEnvUpdate();
    SndVoiceAllocate();
    s.dirty3d = 0;
    s.listenerCalled = 0;
    s.previousListener = s.now;
  }
  SndSoundsUpdateStep();
  SndSoundsEnvStep();
  SndMusicUpdate();

  if (!s.faderStarted) {
    s.previousFader = s.now;
    s.faderStarted = true;
  }
  if (s.now - s.previousFader >= s.preset.updateInterval) {
    s.previousFader = s.now;
    for (u32 type = 0; type < SND_NUM_TYPES; ++type) {
      if (!s_typeState[type].IsActive())
        continue;
      s_typeState[type].Update();
      SndCacheRefreshType(type);
      SndMusicOnTypeVolume(type);
    }
  }
  SndCacheTrim();
  UpdateHeadroom();
  SndCategoryUpdateAll();
  s.device->Update();
  if (s.device->IsLost()) {
    LogPrintfAnsi(2, "A serious sound error occurred, turning off sound.");
    SndShutdown();
  }
  s.previousPass = s.now;
}

void SndStopAll(u32 fadeMs) {
  SndSoundsFadeOutAll(fadeMs);
  SndMusicStopAll(fadeMs);
  SndSoundsDestroyAll();
  SndMusicDestroyAll();
}

void SndFadeOutAll(u32 fadeMs) {
  SndSoundsFadeOutAll(fadeMs);
}

void SndSetGlobalParam(s32 active) {
  s.appActive = active;
  SndSoundsRefreshActive();
  SndMusicRefreshVolume();
}

// --- settings -----------------------------------------------------------------

void SndSetQuality(s32 quality) {
  quality = quality < 0 ? 0 : quality > 3 ? 4 : quality;
  if (quality == s.quality)
    return;
  s.quality = quality;
  s.preset = SND_QUALITY_PRESETS[quality];
  UpdateVoiceLimit();
}

s32 SndGetQuality() {
  return s.quality;
}

void SndSetHardware3d(s32 on) {
  const bool changed = on != s.hardware3d;
  s.hardware3d = on;
  UpdateHardwareMode();
  if (changed && !SndIsNullDevice())
    Reinitialize();
}

s32 SndGetHardware3d() {
  return s.hardware3d;
}

void SndSetOptimizeStereo(s32 on) {
  const bool changed = on != s.optimizeStereo;
  s.optimizeStereo = on;
  UpdateHardwareMode();
  if (changed && !SndIsNullDevice())
    Reinitialize();
}

s32 SndGetOptimizeStereo() {
  return s.optimizeStereo;
}

void SndSetEax(s32 on) {
  s.eax = on;
  if (!on)
    SndEnvReset();
}

s32 SndGetEax() {
  return s.eax;
}

void SndSetGlobalFocus(s32 on) {
  s.globalFocus = on;
}

s32 SndGetGlobalFocus() {
  return s.globalFocus;
}

void SndResetSettings() {
  s.globalFocus = 0;
  SndSetHardware3d(0);
  SndSetEax(0);
  SndSetQuality(2);
  SndSetOptimizeStereo(0);
  for (u32 type = 0; type < SND_NUM_TYPES; ++type)
    SndSetTypeVolume(type, 0.8f);
}

u32 SndGetSpeakerMode() {
  return s.device->GetSpeakerMode();
}

u32 SndGetMusicPluginState() {
  return SndPluginGetState();
}

bool SndDeviceHasEax() {
  return s.device->GetEaxVersion() != 0;
}

bool SndDeviceHas3dHardware() {
  return s.device->GetHardware3dVoices() > 15;
}

// --- 3-D ----------------------------------------------------------------------

void SndSet3dParameters(float rolloff, float minDistance, float maxDistance, float distanceScale) {
  ASSERT(rolloff >= 0);
  ASSERT(rolloff <= 10);
  s.dirty3d = 1;
  const float range = maxDistance * distanceScale;
  s.audibleRangeSquared = range * range;
  s.device->Set3dParameters(rolloff, minDistance, maxDistance, distanceScale);
}

void SndSetListener(const SndVec3& position, const SndVec3& forward) {
  s.listenerCalled = 1;
  const float dx = position.x - s.listenerPos.x, dy = position.y - s.listenerPos.y,
              dz = position.z - s.listenerPos.z;
  const float moved = dx * dx + dy * dy + dz * dz;
  const float dot = forward.x * s.listenerForward.x + forward.y * s.listenerForward.y +
                    forward.z * s.listenerForward.z;
  if (moved > s.preset.listenerMoveSquared || std::abs(dot) < s.preset.listenerTurnCosine) {
    s.listenerPos = position;
    s.listenerForward = forward;
  }
}

const SndVec3* SndGetListenerPosition() {
  return &s.listenerPos;
}

const SndVec3* SndGetListenerForward() {
  return &s.listenerForward;
}

u32 SndGetStat(u32 index) {
  switch (index) {
    case 0:
      return SndSoundsActiveCount() - SndSoundsStreamingCount();
    case 1:
      return SndSoundsStreamingCount();
    case 2:
      return SndScriptWaitingCount();
    case 3:
      return SndCacheBytes();
    case 4:
      return SndCacheBufferTasks();
    default:
      return 0;
  }
}

// --- accessors ----------------------------------------------------------------

SndDevice* SndGetDevice() {
  return s.device;
}
bool SndIsNullDevice() {
  return s.device == SndNullDevice();
}
u32 SndGetNow() {
  return s.now;
}
float SndGetNowSeconds() {
  return static_cast<float>(s.now) / 1000.0f;
}
u32 SndGetElapsed() {
  return s.elapsed;
}
float SndGetElapsedSeconds() {
  return static_cast<float>(s.elapsed) / 1000.0f;
}
float SndGetAudibleRangeSquared() {
  return s.audibleRangeSquared;
}
u32 SndGetUpdateInterval() {
  return s.preset.updateInterval;
}
u32 SndGetMaxDecodeTasks() {
  return s.preset.maxDecodeTasks;
}
float SndGetListenerMoveThreshold() {
  return s.preset.listenerMoveSquared;
}
u32 SndGetDecodeStepsPerPass() {
  return s.preset.decodeStepsPerPass;
}
s32 SndGetHardwareMode() {
  return s.hardwareMode;
}
u32 SndGetVoiceLimit() {
  return s.voiceLimit;
}
float SndGetHeadroom() {
  return s.headroom;
}
void SndSetHeadroomForTest(float headroom) {
  s.headroom = headroom;
}
s32 SndGetAppActive() {
  return s.appActive;
}
void SndMark3dDirty() {
  s.dirty3d = 1;
}

// --- types and volumes ----------------------------------------------------------

void SndSetTypeVolume(u32 type, float volume) {
  ASSERT(type < SND_NUM_TYPES);
  volume = std::clamp(volume, 0.0f, 1.0f);
  const s32 mb = SndVolumeToMillibels(volume);
  if (mb == s_volume[type])
    return;
  s_volume[type] = mb;
  SndCacheRefreshType(type);
  SndMusicOnTypeVolume(type);
}

float SndGetTypeVolume(u32 type) {
  ASSERT(type < SND_NUM_TYPES);
  return std::clamp(SndMillibelsToVolume(s_volume[type]), 0.0f, 1.0f);
}

void SndSetTypeScale(u32 type, float scale, u32 fadeMs) {
  ASSERT(type < SND_NUM_TYPES);
  ASSERT(scale >= 0.0f && scale <= 1.0f);
  s_typeState[type].SetScale(scale, fadeMs);
}

void SndSetMasterVolume(float volume) {
  volume = std::clamp(volume, 0.0f, 1.0f);
  for (SndTypeState& t : s_typeState)
    t.SetMaster(volume);
}

s32 SndGetTypeLevel(u32 type) {
  ASSERT(type < SND_NUM_TYPES);
  return s_typeState[type].GetLevel() + s_volume[type];
}

s32 SndComputeEffectiveVolume(const SndInfo& info, s32 categoryVolume) {
  if (!s.appActive && !s.globalFocus)
    return SND_MB_SILENT;
  const u32 type = info.flags & SND_TYPE_MASK;
  s32 v = SndGetTypeLevel(type < SND_NUM_TYPES ? type : 0) + info.volumeOffset + info.volume;
  if (info.flags & SND_FLAG_CATEGORY)
    v += categoryVolume;
  return std::clamp(v, SND_MB_SILENT, 0);
}

// --- keyed values ---------------------------------------------------------------

void SndSetValue(u32 key, s32 value) {
  s_values[key] = value;
  if (key == SND_KEY_MUSIC_MOOD || key == SND_KEY_MUSIC_VALUE || key == SND_KEY_MUSIC_CONTEXT)
    SndMusicOnValue(key, value);
}

s32 SndGetValue(u32 key) {
  auto it = s_values.find(key);
  return it == s_values.end() ? 0 : it->second;
}

s32 SndGetMusicMood() {
  return SndGetValue(SND_KEY_MUSIC_MOOD);
}

void SndSetMusicMood(s32 first, s32 second) {
  SndSetValue(SND_KEY_MUSIC_MOOD, first);
  SndSetValue(SND_KEY_MUSIC_VALUE, second);
}

void SndSetMusicContext(s32 value) {
  SndSetValue(SND_KEY_MUSIC_CONTEXT, value);
}

void SndRegisterValueHook(SndValueHookProc fn, u32 key, u32 user) {
  ASSERT(fn);
  s_hooks.emplace(key, ValueHook{fn, user});
}

void SndUnregisterValueHook(u32 key) {
  auto range = s_hooks.equal_range(key);
  if (range.first != range.second)
    s_hooks.erase(range.first);
}

void SndCallValueHook(u32 key) {
  auto range = s_hooks.equal_range(key);
  if (range.first != range.second)
    range.first->second.fn(range.first->second.user);
}
