// Reverb for the world. The listener environment (23 members) is blended
// from the environments that up to four scripted sounds name, weighted by
// their volume, and given to the device at each listener update. Every
// playing 3-D sound has its own record with its reverb send and its
// occlusion: line-of-sight tests through the map (at most three new ones per
// update, every 1.5 to 2 s per sound) pull a blocked sound down by 8 to
// 14 dB, smoothed over time and capped by a fader that scripts move.
// Environments come from a profile file (one section per environment).
// Only with EAX on and a device that supports it is any of it heard.
#pragma once

#include <vector>

#include "engine/sound/sndtypes.h"

class CSoundImp;

constexpr u32 SND_EAX_FILE_ID = 175191;
extern const SndEnvironment SND_ENV_MIN, SND_ENV_MAX, SND_ENV_DEFAULT;
extern const SndSoundEnvironment SND_SOUND_ENV_MIN, SND_SOUND_ENV_MAX, SND_SOUND_ENV_DEFAULT;

bool SndLoadEaxFile(const char16_t* name);
void SndEnvFree();
void SndEnvReset();
void SndEnvUpdate();
void SndSoundEnvInit(SndSoundEnvironment* env);
void SndEnvSetOcclusionLimit(float scale, u32 fadeMs);
void SndEnvBeginFrame();
void SndSoundEnvUpdate(const SndVec3& position, s32 effectsLevel, SndSoundEnvironment* record,
                       float* target, float* nextTestTime);
// The per-sound step for one sound, with its category's send level.
void SndSoundEnvCompute(CSoundImp* sound);
const SndEnvironment& SndEnvCurrent();
u32 SndEnvCount();
