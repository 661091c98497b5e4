// Agent sounds: the world sounds of character, gadget and item views.
// Impacts are chosen by armour material and hit kind and add a crowd layer
// when many land within a few seconds; footsteps by surface; whooshes of
// launched projectiles; sounds a model file names as dependent files; plain
// positioned sounds. Every one is a 3-D sound of the sound system played at
// a world point and named by an archive file id. Started by AvInit and
// stopped by AvShutdown; frame thread only.
//
// Outside data that names nothing plays nothing: a model without the
// dependent files, a material past the table, surface 0 (off the terrain);
// hit bits 0 and an effect past the table are logged as well. The one
// invariant asserted is the empty scratch list of AvSoundPickModelFile.
#pragma once

#include "base/rtl/types.h"
#include "engine/gr/grmatrix.h"
#include "engine/model/mdlapi.h"
#include "engine/sound/sndsound.h"

constexpr u32 AV_SOUND_MATERIALS = 8;  // 0 (the model's own sounds) and 1..7
constexpr u32 AV_SOUND_HIT_BITS = 10;  // hit bits 1, 2, 4, ... 512
constexpr u32 AV_SOUND_SURFACE_ENTRIES = 240;
constexpr u32 AV_SOUND_MODEL_KEYS = 6;
constexpr u32 SOUND_EFFECTS = 1;

constexpr u32 AV_SOUND_WHOOSH_FILE = 301114;
constexpr u32 AV_SOUND_CUE_FILE = 276806;
constexpr u32 AV_SOUND_PARAM_WHOOSH_DELAY = 0xF604410C;
constexpr u32 AV_SOUND_PARAM_CUE_A = 0x590BA63D;
constexpr u32 AV_SOUND_PARAM_CUE_C = 0x590BC47E;
constexpr u32 AV_SOUND_PARAM_CUE_BIT = 0x590BC668;
constexpr u32 AV_SOUND_PARAM_IMPACT_A = 0xD2064289;
constexpr u32 AV_SOUND_PARAM_IMPACT_B = 0xD204D98E;

// The impact window: four buckets of 1.5 seconds.
struct AvImpactWindow {
  u32 counters[4];
  u32 index;
  float width;
  float inverse;
  double start;
  u32 total;
};

void AvSoundInit();
void AvSoundShutdown();

// One of the model's dependent files for the key (at random among several),
// or an empty name. The buffer holds the name.
bool AvSoundPickModelFile(HModel model, u32 key, std::u16string* file);

void AvSoundPlay(u32 fileId, const Coord3f& point, bool loud);
void AvSoundPlayImpact(HModel model, u32 material, u32 hitBits, const Coord3f& point,
                       float distanceScale, bool paramA, bool paramB, bool loud);
void AvSoundPlayFootstepLayer(u32 kind, u32 bodyFlags, const Coord3f& point, bool loud);
void AvSoundPlaySurface(HModel model, u32 foot, u32 step, u32 surface, const Coord3f& point,
                        bool loud);
// The playing sound (the caller closes it), or null.
HSound AvSoundPlayModelKey(HModel model, u32 index, const Coord3f& point, bool loud);
// Lets a sound play to its end and closes the caller's handle (null: none).
void AvSoundLetPlay(HSound sound);
void AvSoundPlayWhoosh(float delaySeconds, const Coord3f& from, const Coord3f& to, bool loud);
void AvSoundPlayCue(s32 a, u32 b, s32 c, const Coord3f& point, bool loud);
void AvSoundPlayEffect(u32 effect, const Coord3f& point, bool loud);
u32 AvSoundMaterialOfItemType(u32 itemType);

// For tests: the impact window, the tables, and the sound system seam.
const AvImpactWindow& AvSoundGetImpactWindow();
u32 AvSoundImpactFile(u32 material, u32 bit);  // 0: none
u32 AvSoundCrowdFile(u32 material);            // 0: none
u32 AvSoundSurfaceKey(u32 foot, u32 step, u32 surface);  // 0: outside the table

// What the agent sounds ask of the sound system; by default the sound
// system itself. Tests install a recorder (null restores the default).
struct AvSoundPlayer {
  HSound (*play3d)(const char16_t* name, u32 flags, const SndVec3& point, float distanceScale);
  void (*setParam)(HSound sound, u32 key, s32 value);
  void (*detach)(HSound sound);
  void (*close)(HSound sound);
  s32 (*quality)();
};
void AvSoundSetPlayer(const AvSoundPlayer* player);
