// The optional music plug-in: a shared object named by the settings value
// MusicPath of the key "Software\MusicPlugin" (machine scope first, then the
// user's), loaded at sound start. It offers eight exports (MusicGenInitialize,
// MusicGenDestroy, MusicGenSetLogging, MusicGenStart, MusicGenStop,
// MusicGenGetFormat, MusicGenGetData, MusicGenGetVolume); when a piece of
// music starts it is asked first and, if it accepts, its PCM plays instead
// of the music file.
//
// Contract: load, unload, start, stop and volume run on the update thread,
// format and data on the decode thread; calls into the plug-in are
// serialised by one lock. A library that others than its owner may change,
// or that belongs to another user than root or the player, is refused.
#pragma once

#include "base/rtl/types.h"
#include "engine/sound/sndtypes.h"

// Plug-in states.
constexpr u32 SND_PLUGIN_NONE = 0;
constexpr u32 SND_PLUGIN_FAILED = 1;
constexpr u32 SND_PLUGIN_IDLE = 2;
constexpr u32 SND_PLUGIN_PLAYING = 3;

// The library's file name inside the registered folder.
extern const char SND_PLUGIN_FILE[];

// The six words given to a piece when it starts.
struct SndPluginStartRecord {
  u32 words[6];
};

bool SndPluginLoad();
void SndPluginUnload();
u32 SndPluginStart(const SndPluginStartRecord* record);
void SndPluginStop(u32 instance);
bool SndPluginGetFormat(u32 instance, SndWaveFormat* format);
u32 SndPluginGetData(u32 instance, void* dst, u32 bytes);
s32 SndPluginGetVolume(u32 instance);
u32 SndPluginGetState();
u32 SndPluginCurrentInstance();

// Where the plug-in's folder is looked up: the settings store by default;
// tests give a folder of their own (null: back to the store).
using SndPluginFolderProc = bool (*)(char16_t* folder, u32 chars);
void SndPluginSetFolderProc(SndPluginFolderProc proc);
