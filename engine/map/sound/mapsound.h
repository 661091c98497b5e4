// The map's ambient sound: a map-wide pair of default sounds and positioned
// sources, each with a sound for each of two channels and three radii
// (inner, middle, outer). Each frame the listener's ground position decides
// what plays: channel A sums the ambience of every source in reach and tops
// it up with default sound A; channel B plays the one zone sound of the
// nearest source (by zone, then distance), cross-fading with default sound
// B. Distances are squared 2-D distances and every fade is linear in them.
// A channel (mixer) keeps at most four sounds, normalised so their volumes
// sum to at most 1; a sound that fails to start stays marked and is not
// retried. Sound names are interned in one process-wide table with atomic
// reference counts. Everything else runs on the map's frame thread.
//
// The Sound chunk has one form in every stage (no bloat): magic, version 2,
// sub-chunk 0 with the default pair, sub-chunk 1 with the sources (24-byte
// records: name indices A and B, x, y, inner, outer, middle radius), end
// tag. Anything that does not fit, a wrong magic or version, a missing tag
// or a name index past the list refuses the chunk; sources with an inner
// radius of 0 or a middle radius outside [inner, outer] are dropped.
#pragma once

#include <vector>

#include "base/rtl/handle.h"
#include "base/rtl/types.h"

constexpr u32 MAP_SOUND_MAGIC = 0x6D736E64;
constexpr u32 MAP_SOUND_VERSION = 2;
constexpr u32 MAP_SOUND_TAG_DEFAULTS = 0;
constexpr u32 MAP_SOUND_TAG_SOURCES = 1;
constexpr u32 MAP_SOUND_RECORD_BYTES = 24;
constexpr u16 MAP_SOUND_NO_NAME = 0xFFFF;
constexpr u32 MAP_SOUND_MAX_PLAYING = 4;
constexpr u32 MAP_SOUND_DROP_FADE_MS = 1000;
constexpr u32 MAP_SOUND_DISABLE_FADE_MS = 500;
constexpr u32 MAP_SOUND_FLAGS_A = 0;
constexpr u32 MAP_SOUND_FLAGS_B = 3;
constexpr s32 MAP_SOUND_DEFAULT_KEY = -1;

struct MapSoundSource {
  const char16_t* soundA = nullptr;  // interned
  const char16_t* soundB = nullptr;
  float x = 0.0f, y = 0.0f;
  float innerSq = 0.0f, middleSq = 0.0f, outerSq = 0.0f;
};

struct MapSoundEntry {
  bool failed;
  u32 stamp;
  s32 key;  // source index, or MAP_SOUND_DEFAULT_KEY
  const char16_t* name;
  HHandle sound;
  float volume;
};

struct MapSoundMixer {
  bool enabled = true;
  u32 stamp = 0;
  std::vector<MapSoundEntry> entries;
};

struct MapSound {
  MapSoundSource defaults;  // only the two names count
  std::vector<MapSoundSource> sources;
  MapSoundMixer mixerA;
  MapSoundMixer mixerB;
};

MapSound* MapSoundCreate();
// fileNames: NUL-terminated names one after another, ended by an empty one,
// or null. Null when the chunk does not read.
MapSound* MapSoundImport(u32 bytes, const u8* data, const char16_t* fileNames);
void MapSoundDestroy(MapSound* sound);
// Suspending map updates passes (false, true): channel B fades out.
void MapSoundSetEnabled(MapSound* sound, bool enableB, bool enableA);
// listener: a world point of which x and y count.
void MapSoundUpdate(MapSound* sound, const float listener[3]);

// The interned names (null is neither added nor released).
const char16_t* MapSoundNameAddRef(const char16_t* name);
void MapSoundNameRelease(const char16_t* name);
u32 MapSoundNameRefCount(const char16_t* name);  // 0 when not interned

// What the mixers call to play sounds: the sound system unless a test puts
// its own recorder in (null restores the sound system).
struct MapSoundPlayer {
  HHandle (*play)(const char16_t* name, u32 flags);
  void (*setVolume)(HHandle sound, float volume);
  void (*stop)(HHandle sound, u32 fadeMs);
  void (*close)(HHandle sound);
};
void MapSoundSetPlayer(const MapSoundPlayer* player);
