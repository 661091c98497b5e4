// What the sound modules ask of each other inside engine/sound; the per-frame
// pass of sndmain calls these in its fixed order. Not for use outside.
#pragma once

#include <string>

#include "base/rtl/types.h"
#include "engine/sound/snddevice.h"
#include "engine/sound/sndtypes.h"

// A file name as log lines show it: "%#08x" of the file id for a file-id
// name, else the name itself (sndutility).
std::u16string SndFileRefName(const char16_t* name);
// The lines on channels and reverb of the device report (sndutility).
std::string SndDeviceReportTail(u32 voices3d, u32 voices2d, u32 eaxVersion, u32 devices);

// The decode thread (sndthread).
bool SndDecodeStartup();
void SndDecodeShutdown();
void SndDecodeReap();
void SndDecodeFadeOut(SndDeviceSound* sound, u32 durationMs, s32 startVolume);

// Sounds (sndsound).
void SndSoundsCheckStep();
void SndSoundsUpdateStep();
void SndSoundsDestroyAll();
void SndSoundsFadeOutAll(u32 fadeMs);
void SndSoundsRefreshActive();
void SndSoundsResetScripts();
void SndSoundsEnvStep();
void SndVoiceAllocate();
u32 SndSoundsActiveCount();
u32 SndSoundsStreamingCount();

// Cache and categories (sndcache).
void SndSetCacheBudget();
u32 SndGetCacheBudget();
void SndCacheUpdatePending();
void SndCacheTrim();
void SndCacheShutdown();
void SndCacheKeepScripts();
void SndCacheRefreshType(u32 type);
u32 SndCacheBytes();
u32 SndCacheBufferTasks();
void SndCategoryUpdateAll();
void SndCategoryDestroyAll();

// Scripts (sndscript).
void SndScriptStep();
void SndScriptSeed(u32 seed);
u32 SndScriptWaitingCount();

// Music (sndmusic).
void SndMusicUpdate();
void SndMusicStopAll(u32 fadeMs);
void SndMusicDestroyAll();
void SndMusicOnTypeVolume(u32 type);
void SndMusicRefreshVolume();
void SndMusicOnValue(u32 key, s32 value);

// Environments (sndeax).
void SndEnvUpdate();
void SndEnvBeginFrame();
void SndEnvFree();
void SndEnvReset();

// The music plug-in (musicgen).
u32 SndPluginGetState();
