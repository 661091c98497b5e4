// Streamed music: one piece at a time from streamed MP3 files, or from the
// music plug-in when one is installed and accepts the piece. Pieces form a
// queue: the head plays; a new piece asks the head to fade out (1000 ms)
// and waits behind it; when the head is gone only the most recently queued
// piece survives and plays. Scripts start, stop and adjust music through an
// HMusic ('amus'). Frame thread only.
#pragma once

#include "base/rtl/handle.h"
#include "engine/sound/sndtypes.h"

using HMusic = HHandle;
constexpr u32 MUSIC_HANDLE_KEY = HandleKey("amus");

HMusic SndMusicCreate(const char16_t* name, const SndInfo& info);
bool SndMusicIsAlive(HMusic music);
void SndMusicSetVolume(HMusic music, float volume);
void SndMusicStopAll(u32 fadeMs);
void SndMusicStopQueued();
void SndMusicDestroyAll();
s32 SndMusicGetValue();
void SndMusicSetScriptValues(u32 a, u32 b, u32 c);
// For tests: records queued, and the state of the head (-1 when none).
u32 SndMusicQueueLength();
s32 SndMusicHeadState();
