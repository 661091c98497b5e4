// The sound cache and the sound categories.
//
// Contract: a file name (path or file-id pseudo-name) and the flag class
// (flags & 0x700) name one cache entry, which opens the file once, decodes
// it once on the decode thread (or streams it, or recognises sound script
// code) and shares the result: each sound plays a duplicate of the entry's
// prototype device sound. Entries without sounds wait in LRU order and are
// forgotten, oldest first, while the decoded bytes reach the budget (16, 32
// or 64 MiB by the machine's memory). A file that cannot be opened is logged
// ("Sound '%S' not found") and its entry fails until it is trimmed.
//
// Categories are named groups read from a profile file (one section per
// category, names of at most seven characters): volume, environment send,
// default type, 3-D mode, solo and mute, and a number of sounds allowed at
// once that moves between MinSounds and MaxSounds with the headroom.
// Frame thread only.
#pragma once

#include <string>
#include <vector>

#include "base/rtl/file.h"
#include "engine/sound/snddevice.h"
#include "engine/sound/sndfilter.h"
#include "engine/sound/sndthread.h"

class CSoundImp;
struct CSndScriptCode;

constexpr u32 SND_CATEGORY_DEFAULT = 0xD2FA8D3F;
constexpr u32 SND_CATEGORY_MUSIC = 0x300A2B5B;
constexpr u32 SND_CACHE_KEY_FLAGS = 0x700;

struct SndCategory {
  u32 id = 0;
  s32 volume = 0;
  s32 effects = 0;
  s32 playing = 0;
  s32 maxSounds = 0;
  s32 currentMax = 0;
  s32 minSounds = 0;
  s32 soundType = 0;
  s32 mode3d = 0;
  s32 solo = 0;
  s32 mute = 0;
  char name[8] = {};
};

// The category id of a name of at most seven 8-bit characters.
u32 SndCategoryIdOf(const char* name);
void SndLoadCategoryFile(const char16_t* name);
SndCategory* SndCategoryGet(u32 id);
void SndCategoryUpdate(SndCategory* category);
u32 SndGetDefaultCategoryId();
u32 SndGetMusicCategoryId();

class CSndCacheImp {
 public:
  enum State { LOADING, LOADED, FAILED };
  std::u16string name;
  u32 hash = 0;
  u32 flags = 0;
  State state = LOADING;
  std::vector<CSoundImp*> sounds;
  HFile file = nullptr;
  const void* fileData = nullptr;
  u32 fileBytes = 0;
  SndWaveFormat format{};
  SndDeviceSound* prototype = nullptr;
  u32 cacheBytes = 0;
  u32 bufferBytes = 0;
  CSndScriptCode* script = nullptr;
  HDecodeTask decodeTask = nullptr;
  SndLevelFilter* meter = nullptr;
  float level = 0.0f;
  bool pending = false;
  bool inLru = false;
  bool dropped = false;  // failed only for the moment: loaded again on request

  void AddSound(CSoundImp* sound);
  void RemoveSound(CSoundImp* sound);
  SndDeviceSound* CreateDeviceSound();
  // A new stream task for a sound of a streamed entry.
  HDecodeTask CreateStream(u32 soundFlags);
  void AddStreamBytes();
  void ReleaseStreamBytes();
  void MarkFailed() { state = FAILED; }
  void AdvanceFilter(u32 elapsedMs);
  bool HasScript() const { return script != nullptr; }
  bool IsStreamed() const { return (flags & SND_FLAG_STREAMING) != 0; }
};

// Creates a sound on the entry of `name` (SndCreate's step); `handle` may be
// null. Returns the sound, or null when SND_FLAG_UNIQUE kept it from being
// made.
CSoundImp* SndCacheCreateSound(const char16_t* name, void* handle, const SndInfo& info);
u32 SndCacheEntryCount();
void SndSetCacheBudgetBytes(u32 bytes);
