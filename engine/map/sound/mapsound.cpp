#include "engine/map/sound/mapsound.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <string>
#include <unordered_map>

#include "base/os/errdump/ederror.h"
#include "base/rtl/bytes.h"
#include "base/rtl/str.h"
#include "engine/map/mapchunk.h"
#include "engine/map/services/mschunk.h"
#include "engine/map/services/msnames.h"
#include "engine/sound/sndsound.h"

namespace {

// --- interned names -----------------------------------------------------------

using INameTable = std::unordered_map<std::u16string, std::atomic<u32>, MsNameHashI, MsNameEqualI>;

INameTable& INames() {
  static INameTable table(8);
  return table;
}

// --- the player -----------------------------------------------------------------

const MapSoundPlayer SOUND_SYSTEM = {
    [](const char16_t* name, u32 flags) -> HHandle { return SndPlay(name, flags); },
    [](HHandle sound, float volume) { SndSetVolume(sound, volume); },
    [](HHandle sound, u32 fadeMs) { SndStop(sound, fadeMs); },
    [](HHandle sound) { HandleClose(sound); },
};
const MapSoundPlayer* s_player = &SOUND_SYSTEM;

void IStopEntry(MapSoundEntry* entry, u32 fadeMs) {
  if (!entry->sound)
    return;
  s_player->stop(entry->sound, fadeMs);
  s_player->close(entry->sound);
  entry->sound = nullptr;
}

// --- mixers -----------------------------------------------------------------------

void IMixerAdd(MapSoundMixer* mixer, s32 key, const char16_t* name, float volume) {
  if (!mixer->enabled)
    return;
  for (MapSoundEntry& e : mixer->entries) {
    if (e.key != key)
      continue;
    if (e.stamp == mixer->stamp) {
      e.volume += volume;
    } else {
      e.stamp = mixer->stamp;
      e.volume = volume;
    }
    return;
  }
  mixer->entries.push_back({false, mixer->stamp, key, name, nullptr, volume});
}

void IMixerUpdate(MapSoundMixer* mixer, u32 playFlags) {
  std::vector<MapSoundEntry>& entries = mixer->entries;
  if (!mixer->enabled || entries.empty())
    return;
  std::stable_sort(entries.begin(), entries.end(),
                   [](const MapSoundEntry& a, const MapSoundEntry& b) {
                     return a.stamp != b.stamp ? a.stamp < b.stamp : a.volume > b.volume;
                   });
  float total = 0.0f;
  for (size_t i = 0; i < entries.size();) {
    MapSoundEntry& e = entries[i];
    if (e.stamp != mixer->stamp || i >= MAP_SOUND_MAX_PLAYING) {
      IStopEntry(&e, MAP_SOUND_DROP_FADE_MS);
      e = entries.back();
      entries.pop_back();
      continue;
    }
    total += e.volume;
    if (!e.sound && !e.failed) {
      e.sound = s_player->play(e.name, playFlags);
      e.failed = e.sound == nullptr;
    }
    ++i;
  }
  const float divisor = std::max(total, 1.0f);
  for (MapSoundEntry& e : entries) {
    if (e.sound)
      s_player->setVolume(e.sound, e.volume / divisor);
  }
}

void IMixerSetEnabled(MapSoundMixer* mixer, bool enabled) {
  mixer->enabled = enabled;
  if (enabled)
    return;
  for (MapSoundEntry& e : mixer->entries)
    IStopEntry(&e, MAP_SOUND_DISABLE_FADE_MS);
  mixer->entries.clear();
}

// --- import -------------------------------------------------------------------------

// The i-th name of the list (MAP_SOUND_NO_NAME: none); false past the list.
bool IResolve(const std::vector<const char16_t*>& names, u16 index, const char16_t** out) {
  if (index == MAP_SOUND_NO_NAME) {
    *out = nullptr;
    return true;
  }
  if (index >= names.size())
    return false;
  *out = names[index];
  return true;
}

void IInternPair(MapSoundSource* source) {
  source->soundA = MapSoundNameAddRef(source->soundA);
  source->soundB = MapSoundNameAddRef(source->soundB);
}

void IReleasePair(MapSoundSource* source) {
  MapSoundNameRelease(source->soundA);
  MapSoundNameRelease(source->soundB);
  source->soundA = source->soundB = nullptr;
}

bool IReadHeader(const u8** cursor, const u8* end) {
  const u8* header = MsCursorTake(cursor, end, 8);
  return header && ByteGet32(header) == MAP_SOUND_MAGIC &&
         ByteGet32(header + 4) == MAP_SOUND_VERSION;
}

bool IReadDefaults(MapSound* sound, const std::vector<const char16_t*>& names, const u8** cursor,
                   const u8* end) {
  if (!MsChunkRead(MAP_STAGE_STRIP, cursor, end, MAP_SOUND_TAG_DEFAULTS))
    return false;
  const u8* pair = MsCursorTake(cursor, end, 4);
  MapSoundSource defaults;
  if (!pair || !IResolve(names, ByteGet16(pair), &defaults.soundA) ||
      !IResolve(names, ByteGet16(pair + 2), &defaults.soundB))
    return false;
  IInternPair(&defaults);
  sound->defaults = defaults;
  return true;
}

bool IReadSources(MapSound* sound, const std::vector<const char16_t*>& names, const u8** cursor,
                  const u8* end) {
  u16 count = 0;
  if (!MsChunkRead(MAP_STAGE_STRIP, cursor, end, MAP_SOUND_TAG_SOURCES) ||
      !MsCursorGet16(cursor, end, &count))
    return false;
  sound->sources.reserve(sound->sources.size() + count);
  for (u32 i = 0; i < count; ++i) {
    const u8* r = MsCursorTake(cursor, end, MAP_SOUND_RECORD_BYTES);
    if (!r)
      return false;
    const u32 inner = ByteGet32(r + 12), outer = ByteGet32(r + 16), middle = ByteGet32(r + 20);
    const float x = std::bit_cast<float>(ByteGet32(r + 4));
    const float y = std::bit_cast<float>(ByteGet32(r + 8));
    // A position that is not a number would carry into the mixers' volumes.
    if (inner == 0 || middle < inner || middle > outer || !std::isfinite(x) || !std::isfinite(y))
      continue;
    MapSoundSource source;
    source.x = x;
    source.y = y;
    source.innerSq = float(inner) * float(inner);
    source.middleSq = float(middle) * float(middle);
    source.outerSq = float(outer) * float(outer);
    if (!IResolve(names, ByteGet16(r), &source.soundA) ||
        !IResolve(names, ByteGet16(r + 2), &source.soundB))
      return false;
    IInternPair(&source);
    sound->sources.push_back(source);
  }
  return true;
}

std::vector<const char16_t*> ISplitNames(const char16_t* list) {
  std::vector<const char16_t*> names;
  names.reserve(64);
  for (const char16_t* name = list; name && *name; name += StrLen(name) + 1)
    names.push_back(name);
  return names;
}

}  // namespace

// --- names ----------------------------------------------------------------------------

const char16_t* MapSoundNameAddRef(const char16_t* name) {
  if (!name)
    return nullptr;
  auto [it, added] = INames().try_emplace(std::u16string(name), 0u);
  it->second.fetch_add(1);
  return it->first.c_str();
}

void MapSoundNameRelease(const char16_t* name) {
  if (!name)
    return;
  INameTable& table = INames();
  auto it = table.find(std::u16string(name));
  ASSERTMSG(it != table.end(), "obj");
  if (it != table.end() && it->second.fetch_sub(1) == 1)
    table.erase(it);
}

u32 MapSoundNameRefCount(const char16_t* name) {
  if (!name)
    return 0;
  auto it = INames().find(std::u16string(name));
  return it == INames().end() ? 0 : it->second.load();
}

void MapSoundSetPlayer(const MapSoundPlayer* player) {
  s_player = player ? player : &SOUND_SYSTEM;
}

// --- lifecycle and the frame -------------------------------------------------------------

MapSound* MapSoundCreate() {
  return new MapSound;
}

MapSound* MapSoundImport(u32 bytes, const u8* data, const char16_t* fileNames) {
  const std::vector<const char16_t*> names = ISplitNames(fileNames);
  auto* sound = new MapSound;
  sound->sources.reserve(9);
  const u8* cursor = data;
  const u8* end = data ? data + bytes : nullptr;
  if (!data || !IReadHeader(&cursor, end) || !IReadDefaults(sound, names, &cursor, end) ||
      !IReadSources(sound, names, &cursor, end) ||
      !MsChunkRead(MAP_STAGE_STRIP, &cursor, end, MS_CHUNK_END)) {
    MapSoundDestroy(sound);
    return nullptr;
  }
  return sound;
}

void MapSoundDestroy(MapSound* sound) {
  if (!sound)
    return;
  IReleasePair(&sound->defaults);
  for (MapSoundSource& source : sound->sources)
    IReleasePair(&source);
  for (MapSoundMixer* mixer : {&sound->mixerA, &sound->mixerB}) {
    for (MapSoundEntry& e : mixer->entries) {
      if (e.sound)
        s_player->close(e.sound);
    }
  }
  delete sound;
}

void MapSoundSetEnabled(MapSound* sound, bool enableB, bool enableA) {
  IMixerSetEnabled(&sound->mixerB, enableB);
  IMixerSetEnabled(&sound->mixerA, enableA);
}

void MapSoundUpdate(MapSound* sound, const float listener[3]) {
  ++sound->mixerA.stamp;
  ++sound->mixerB.stamp;
  float sum = 0.0f;
  const MapSoundSource* candidate = nullptr;
  s32 candidateKey = 0;
  u32 candidateZone = 0;
  float candidateD = 0.0f;
  for (size_t i = 0; i < sound->sources.size(); ++i) {
    const MapSoundSource& s = sound->sources[i];
    const float dx = listener[0] - s.x, dy = listener[1] - s.y;
    const float d = dx * dx + dy * dy;
    if (d > s.outerSq)
      continue;
    // At or inside the inner radius the source plays fully; this also keeps
    // a source whose radii are all equal from dividing by zero.
    const float v = d <= s.innerSq ? 1.0f : (s.outerSq - d) / (s.outerSq - s.innerSq);
    if (s.soundA) {
      IMixerAdd(&sound->mixerA, s32(i), s.soundA, v);
      sum += v;
    }
    if (s.soundB) {
      const u32 zone = d <= s.innerSq ? 0 : d <= s.middleSq ? 1 : 2;
      if (!candidate || zone < candidateZone || (zone == candidateZone && d <= candidateD)) {
        candidate = &s, candidateKey = s32(i), candidateZone = zone, candidateD = d;
      }
    }
  }
  if (sum < 1.0f && sound->defaults.soundA)
    IMixerAdd(&sound->mixerA, MAP_SOUND_DEFAULT_KEY, sound->defaults.soundA, 1.0f - sum);

  const char16_t* defaultB = sound->defaults.soundB;
  if (!candidate) {
    if (defaultB)
      IMixerAdd(&sound->mixerB, MAP_SOUND_DEFAULT_KEY, defaultB, 1.0f);
  } else if (candidateD > candidate->middleSq) {
    if (defaultB)
      IMixerAdd(&sound->mixerB, MAP_SOUND_DEFAULT_KEY, defaultB,
                (candidateD - candidate->middleSq) / (candidate->outerSq - candidate->middleSq));
  } else {
    const float v =
        candidateD <= candidate->innerSq
            ? 1.0f
            : (candidate->middleSq - candidateD) / (candidate->middleSq - candidate->innerSq);
    IMixerAdd(&sound->mixerB, candidateKey, candidate->soundB, v);
  }
  IMixerUpdate(&sound->mixerA, MAP_SOUND_FLAGS_A);
  IMixerUpdate(&sound->mixerB, MAP_SOUND_FLAGS_B);
}
