// Agent sounds: impact, crowd, footstep, whoosh, cue, model and effect
// sounds of the views, all positioned 3-D sounds of the sound system.
#include "game/agentview/avsound.h"

#include <bit>
#include <cmath>
#include <string>
#include <vector>

#include "base/os/errdump/ederror.h"
#include "base/rtl/file.h"
#include "base/rtl/handle.h"
#include "base/rtl/time.h"
#include "engine/model/mdlinfo.h"
#include "engine/sound/sndmain.h"
#include "game/agentview/av.h"
#include "game/agentview/avseq.h"

namespace {

// Impact sound files by material 1..7 and hit bit position 0..9.
constexpr u32 IMPACT_FILES[7][AV_SOUND_HIT_BITS] = {
    {79815, 87269, 79822, 79828, 175198, 89729, 79839, 79840, 175204, 79839},
    {78310, 111855, 78332, 78343, 175210, 111855, 78354, 78522, 175214, 78354},
    {78959, 78970, 78981, 78986, 175220, 111856, 79008, 79019, 175221, 79008},
    {175238, 175249, 175260, 175271, 175272, 175283, 175294, 175300, 175311, 175294},
    {205556, 205567, 205578, 205589, 205590, 205601, 205612, 205623, 205634, 205612},
    {205645, 205656, 205667, 205678, 205679, 205690, 205701, 205712, 205723, 205701},
    {80405, 79041, 79050, 79504, 175316, 111857, 79085, 79096, 175320, 79085},
};

constexpr u32 CROWD_FILES[AV_SOUND_MATERIALS] = {0, 0, 78952, 78953, 175227, 205545, 0, 35027};

// Material 0: the model's own impact sounds, two keys per hit bit.
constexpr u32 MODEL_IMPACT_KEYS[AV_SOUND_HIT_BITS][2] = {
    {0x301369CE, 0x314AC299}, {0x34BCBF43, 0x33D97C67}, {0x3002959E, 0x314AC299},
    {0x32F8E42D, 0x4C0EC2AB}, {0x3732DB6D, 0x32F8E42D}, {0x33D97C67, 0x34BCBF43},
    {0x4C0EC2AB, 0x32F8E42D}, {0x314AC299, 0x301369CE}, {0x300F55E9, 0x314AC299},
    {0x4C0EC2AB, 0x32F8E42D}};
constexpr u32 MODEL_IMPACT_COMMON_KEY = 0x371374D6;

constexpr u32 MODEL_KEYS[AV_SOUND_MODEL_KEYS] = {0x300F0AA8, 0xC0933155, 0x9D240AA8,
                                                 0x4FA575C2, 0x7F99CF5D, 0x3282286F};

// The footstep surface keys are ours: the demo models name their footstep
// sounds under 0x5F700000 + the entry's index.
constexpr u32 SURFACE_KEY_BASE = 0x5F700000;

constexpr u32 FOOTSTEP_LAYERS[2][4] = {{230139, 230040, 230106, 230073},   // kind 0
                                       {230128, 230029, 230095, 230062}};  // kind 1

// The sound effects table: no effect has a sound yet.
constexpr u32 SOUND_EFFECT_FILES[SOUND_EFFECTS] = {0};

constexpr u32 FLAGS_LOUD_HANDLELESS = 0x2041;
constexpr u32 FLAGS_HANDLELESS = 0x41;
constexpr u32 FLAGS_LOUD = 0x2001;
constexpr u32 FLAGS_PLAIN = 0x1;

void RealClose(HSound sound) { HandleClose(sound); }

const AvSoundPlayer SOUND_SYSTEM = {&SndPlay3d, &SndScriptSetParam, &SndDetach, &RealClose,
                                    &SndGetQuality};

struct SoundState {
  const AvSoundPlayer* player = &SOUND_SYSTEM;
  AvImpactWindow window{};
  std::vector<std::u16string> reusableFiles;  // s_reusableFileArray
};

SoundState& State() {
  static SoundState state;
  return state;
}

const AvSoundPlayer& Player() { return *State().player; }

std::u16string IdName(u32 fileId) {
  char16_t name[FILE_ID_MAX_PATH] = {};
  FileIdToName(fileId, name);
  return name;
}

SndVec3 Vec(const Coord3f& p) { return {p.x, p.y, p.z}; }

HSound PlayName(const std::u16string& name, u32 flags, const Coord3f& point, float scale) {
  return Player().play3d(name.c_str(), flags, Vec(point), scale);
}

void ResetWindow() {
  AvImpactWindow& w = State().window;
  w = {};
  w.width = 1.5f;
  w.inverse = 2.0f / 3.0f;
}

// Counts one impact; the total of the last four buckets.
u32 CountImpact() {
  AvImpactWindow& w = State().window;
  const double t = AvGetClock();
  const double d = t - w.start;
  u32 offset;
  if (d >= 8.0 * w.width) {
    w.total = 0;
    for (u32& c : w.counters)
      c = 0;
    w.index = 0;
    offset = 0;
    w.start = t;
  } else {
    const u32 g = static_cast<u32>(d * w.inverse);
    if (g < 4) {
      offset = g;
    } else {
      for (u32 i = 0; i < g - 3; ++i) {
        w.start += w.width;
        w.total -= w.counters[w.index];
        w.counters[w.index] = 0;
        w.index = (w.index + 1) % 4;
      }
      offset = 3;
    }
  }
  ++w.counters[(w.index + offset) % 4];
  return ++w.total;
}

u32 FlagsFor(bool loud) { return loud ? FLAGS_LOUD_HANDLELESS : FLAGS_HANDLELESS; }

}  // namespace

void AvSoundInit() {
  ResetWindow();
  State().reusableFiles.clear();
}

void AvSoundShutdown() {
  State().reusableFiles.clear();
  State().reusableFiles.shrink_to_fit();
}

void AvSoundSetPlayer(const AvSoundPlayer* player) {
  State().player = player ? player : &SOUND_SYSTEM;
}

const AvImpactWindow& AvSoundGetImpactWindow() { return State().window; }

u32 AvSoundImpactFile(u32 material, u32 bit) {
  if (material < 1 || material > 7 || !std::has_single_bit(bit) || bit > 512)
    return 0;
  return IMPACT_FILES[material - 1][std::countr_zero(bit)];
}

u32 AvSoundCrowdFile(u32 material) {
  return material < AV_SOUND_MATERIALS ? CROWD_FILES[material] : 0;
}

u32 AvSoundSurfaceKey(u32 foot, u32 step, u32 surface) {
  if (step == 0)
    step = 2;
  const s64 index = 2 * s64(step) + 20 * s64(surface) + s64(foot) - 22;
  if (index < 0 || index >= AV_SOUND_SURFACE_ENTRIES)
    return 0;
  return SURFACE_KEY_BASE + u32(index);
}

bool AvSoundPickModelFile(HModel model, u32 key, std::u16string* file) {
  std::vector<std::u16string>& files = State().reusableFiles;
  ASSERTMSG(files.empty(), "!s_reusableFileArray.Count()");
  files.clear();
  file->clear();
  if (!model)
    return false;
  ModelGetDependentFiles(model, key, &files);
  if (files.size() == 1)
    *file = files[0];
  else if (files.size() > 1)
    *file = files[RandomGet() % files.size()];
  files.clear();
  return !file->empty();
}

void AvSoundPlay(u32 fileId, const Coord3f& point, bool loud) {
  if (fileId)
    PlayName(IdName(fileId), FlagsFor(loud), point, 0);
}

void AvSoundPlayImpact(HModel model, u32 material, u32 hitBits, const Coord3f& point, float scale,
                       bool paramA, bool paramB, bool loud) {
  const u32 total = CountImpact();
  const u32 crowd = AvSoundCrowdFile(material);
  if (total > 15 && crowd && RandomGet() % 6 == 0)
    PlayName(IdName(crowd), FLAGS_HANDLELESS, point, scale);

  if (hitBits == 0) {
    // The hit kinds come from the server's damage: none is logged, no sound.
    AvLog(2, u"Impact sound without a hit kind (material %u)", material);
    return;
  }
  u32 bits = hitBits;
  const u32 count = static_cast<u32>(std::popcount(bits));
  if (count > 1) {
    const u32 r = RandomGet() % count;
    for (u32 i = 0; i < r; ++i)
      bits &= bits - 1;  // drops the lowest set bit
  }
  const u32 bit = bits & (~bits + 1);
  const u32 position = static_cast<u32>(std::countr_zero(bit));

  std::u16string name;
  if (material != 0) {
    if (position < AV_SOUND_HIT_BITS && material <= 7)
      if (u32 id = AvSoundImpactFile(material, bit))
        name = IdName(id);
  } else if (position < AV_SOUND_HIT_BITS) {
    if (!AvSoundPickModelFile(model, MODEL_IMPACT_KEYS[position][0], &name) &&
        !AvSoundPickModelFile(model, MODEL_IMPACT_KEYS[position][1], &name) &&
        !AvSoundPickModelFile(model, MODEL_IMPACT_COMMON_KEY, &name)) {
      name = IdName(AvSoundImpactFile(3, bit));
    }
  }
  if (name.empty())
    return;
  HSound sound = PlayName(name, loud ? FLAGS_LOUD : FLAGS_PLAIN, point, scale);
  if (!sound)
    return;
  if (paramA)
    Player().setParam(sound, AV_SOUND_PARAM_IMPACT_A, 1);
  if (paramB)
    Player().setParam(sound, AV_SOUND_PARAM_IMPACT_B, 1);
  Player().detach(sound);
  Player().close(sound);
}

void AvSoundPlayFootstepLayer(u32 kind, u32 bodyFlags, const Coord3f& point, bool loud) {
  const s32 quality = Player().quality();
  if (quality <= 0 || (!loud && quality < 2) || kind > 1)
    return;
  u32 slot;
  if (bodyFlags & 0x20)
    slot = 0;
  else if (bodyFlags & 0x2)
    slot = 1;
  else if (bodyFlags & 0x200)
    slot = 2;
  else if (bodyFlags & 0x40)
    slot = 3;
  else
    return;
  PlayName(IdName(FOOTSTEP_LAYERS[kind][slot]), FlagsFor(loud), point, 0);
}

void AvSoundPlaySurface(HModel model, u32 foot, u32 step, u32 surface, const Coord3f& point,
                        bool loud) {
  if (surface == 0) {
    // Off the terrain or an unmarked prop (map data): no footstep.
    return;
  }
  const u32 key = AvSoundSurfaceKey(foot, step, surface);
  if (!key)
    return;
  std::u16string name;
  if (AvSoundPickModelFile(model, key, &name))
    PlayName(name, FlagsFor(loud), point, 0);
}

HSound AvSoundPlayModelKey(HModel model, u32 index, const Coord3f& point, bool loud) {
  if (!model || index >= AV_SOUND_MODEL_KEYS)
    return nullptr;
  std::u16string name;
  if (!AvSoundPickModelFile(model, MODEL_KEYS[index], &name))
    return nullptr;
  return PlayName(name, loud ? FLAGS_LOUD : FLAGS_PLAIN, point, 0);
}

void AvSoundLetPlay(HSound sound) {
  if (!sound)
    return;
  Player().detach(sound);
  Player().close(sound);
}

void AvSoundPlayWhoosh(float delay, const Coord3f& from, const Coord3f& to, bool loud) {
  const Coord3f at{from.x + 0.9f * (to.x - from.x), from.y + 0.9f * (to.y - from.y),
                   from.z + 0.9f * (to.z - from.z)};
  HSound sound = PlayName(IdName(AV_SOUND_WHOOSH_FILE), loud ? FLAGS_LOUD : FLAGS_PLAIN, at, 0);
  if (!sound)
    return;
  const s32 ms = static_cast<s32>((delay - 0.22f) * 1000.0f);
  Player().setParam(sound, AV_SOUND_PARAM_WHOOSH_DELAY, ms > 100 ? ms : 100);
  Player().detach(sound);
  Player().close(sound);
}

void AvSoundPlayCue(s32 a, u32 b, s32 c, const Coord3f& point, bool loud) {
  HSound sound = PlayName(IdName(AV_SOUND_CUE_FILE), loud ? FLAGS_LOUD : FLAGS_PLAIN, point, 0);
  if (!sound)
    return;
  Player().setParam(sound, AV_SOUND_PARAM_CUE_A, a);
  Player().setParam(sound, AV_SOUND_PARAM_CUE_C, c);
  Player().setParam(sound, AV_SOUND_PARAM_CUE_BIT, b ? 31 - std::countl_zero(b) : -1);
  Player().detach(sound);
  Player().close(sound);
}

void AvSoundPlayEffect(u32 effect, const Coord3f& point, bool loud) {
  if (effect >= SOUND_EFFECTS) {
    AvLog(2, u"Unknown sound effect %u", effect);
    return;
  }
  AvSoundPlay(SOUND_EFFECT_FILES[effect], point, loud);
}

u32 AvSoundMaterialOfItemType(u32 type) {
  switch (type) {
    case 3: return 9;
    case 4: return 12;
    case 5: return 13;
    case 6: return 8;
    case 7:
    case 13: return 10;
    case 8: return 14;
    case 11: return 11;
    default: return 3;
  }
}
