// The sound system: its current device, settings and quality presets, the
// per-frame pass, the listener, the five sound types with their volumes and
// faders under one master volume, and the keyed values shared with scripts
// and music.
//
// Contract: every function runs on the frame thread. Before SndInitialize
// and after SndShutdown the null device is current and every call is
// harmless. SndFrameUpdate drives the other sound modules in a fixed order;
// when the device reports itself lost, the pass logs "A serious sound error
// occurred, turning off sound." and shuts sound down. Settings, type volumes,
// faders and the master volume survive SndShutdown; keyed values and hooks
// do not. Time is ExeTimeGetMs, so the simulated platform clock drives it.
#pragma once

#include "base/rtl/types.h"
#include "engine/sound/snddevice.h"
#include "engine/sound/sndtypes.h"

// Device options of SndSetDeviceType.
constexpr s32 SND_DEVICE_AUTO = 0;
constexpr s32 SND_DEVICE_FMOD = 1;
constexpr s32 SND_DEVICE_DSOUND = 2;
constexpr s32 SND_DEVICE_MUTE = 3;
constexpr s32 SND_DEVICE_NULL = 4;

// Keyed values with a fixed meaning.
constexpr u32 SND_KEY_INIT = 0x30001F5E;
constexpr u32 SND_KEY_MUSIC_MOOD = 0x4DD95B92;
constexpr u32 SND_KEY_MUSIC_VALUE = 0x9735747C;
constexpr u32 SND_KEY_MUSIC_CONTEXT = 0x9F0460BA;
constexpr u32 SND_KEY_FAST_BUFFER = 0x636FFF0F;
constexpr u32 SND_KEY_WINMM = 0x30311CD0;
constexpr u32 SND_KEY_ASIO = 0x30027BEA;

struct SndQualityPreset {
  u32 maxDecodeTasks;
  u32 updateInterval;
  u32 softwareListenerInterval;
  u32 hardwareListenerInterval;
  u32 decodeStepsPerPass;
  float listenerMoveSquared;
  float listenerTurnCosine;
};
constexpr u32 SND_NUM_QUALITIES = 5;
extern const SndQualityPreset SND_QUALITY_PRESETS[SND_NUM_QUALITIES];
extern const u32 SND_QUALITY_VOICE_LIMITS[SND_NUM_QUALITIES];

// Lifecycle and the per-frame pass.
void SndSetDeviceType(s32 option);
void SndSetWindow(void* window);
void* SndGetWindow();
void SndInitialize(u32 seed);
void SndShutdown();
void SndFrameUpdate();
void SndStopAll(u32 fadeMs);
// Fades every playing sound out over fadeMs; the sounds stay until they end.
void SndFadeOutAll(u32 fadeMs);
void SndSetGlobalParam(s32 active);

// Settings.
void SndSetQuality(s32 quality);
s32 SndGetQuality();
void SndSetHardware3d(s32 on);
s32 SndGetHardware3d();
void SndSetOptimizeStereo(s32 on);
s32 SndGetOptimizeStereo();
void SndSetEax(s32 on);
s32 SndGetEax();
void SndSetGlobalFocus(s32 on);
s32 SndGetGlobalFocus();
void SndResetSettings();

// Device facts, and the music plug-in's state (0 none, 1 failed, 2 idle,
// 3 playing).
u32 SndGetSpeakerMode();
u32 SndGetMusicPluginState();
bool SndDeviceHasEax();
bool SndDeviceHas3dHardware();

// 3-D.
void SndSet3dParameters(float rolloff, float minDistance, float maxDistance, float distanceScale);
void SndSetListener(const SndVec3& position, const SndVec3& forward);
const SndVec3* SndGetListenerPosition();
const SndVec3* SndGetListenerForward();

u32 SndGetStat(u32 index);

// Accessors for the sound modules.
SndDevice* SndGetDevice();
bool SndIsNullDevice();
u32 SndGetNow();
float SndGetNowSeconds();
u32 SndGetElapsed();
float SndGetElapsedSeconds();
float SndGetAudibleRangeSquared();
u32 SndGetUpdateInterval();
u32 SndGetMaxDecodeTasks();
float SndGetListenerMoveThreshold();
u32 SndGetDecodeStepsPerPass();
s32 SndGetHardwareMode();
u32 SndGetVoiceLimit();
float SndGetHeadroom();
void SndSetHeadroomForTest(float headroom);
s32 SndGetAppActive();
void SndMark3dDirty();

// Types, volumes and the effective volume.
void SndSetTypeVolume(u32 type, float volume);
float SndGetTypeVolume(u32 type);
void SndSetTypeScale(u32 type, float scale, u32 fadeMs);
void SndSetMasterVolume(float volume);
s32 SndGetTypeLevel(u32 type);
// The effective volume of a sound description (category volume given
// separately: it is added only with SND_FLAG_CATEGORY).
s32 SndComputeEffectiveVolume(const SndInfo& info, s32 categoryVolume);

// Keyed values and hooks.
using SndValueHookProc = void (*)(u32 user);
void SndSetValue(u32 key, s32 value);
s32 SndGetValue(u32 key);
s32 SndGetMusicMood();
void SndSetMusicMood(s32 first, s32 second);
void SndSetMusicContext(s32 value);
void SndRegisterValueHook(SndValueHookProc fn, u32 key, u32 user);
void SndUnregisterValueHook(u32 key);
void SndCallValueHook(u32 key);
