// Sequence events: while a sequence plays, the stretches of time its clock
// crosses fire the skeleton's sound events (positioned 3-D sounds that then
// follow the model) and spawn events (another model, linked to an action
// point as a one-shot effect and removed when it has finished). Also the
// sounds that follow a model each frame, the model's own ambient sounds
// started at build, and the keyed sound parameters of an instance, given to
// every sound it starts.
//
// Names come from the file: a sound or spawn name index the file's name
// table lacks is logged and skipped, a relative name of a model opened by
// its disk path is taken from the model's folder. A model that spawns
// models when it is built (a permanent spawn) is followed only a few
// levels deep, so a file spawning itself cannot recurse without end.
// Frame thread only.
#pragma once

#include <optional>

#include "engine/model/mdlinst.h"
#include "engine/sound/sndtypes.h"

// Sound start flags: an effect sound that moves (0x2801 with priority),
// and a looping ambient sound.
constexpr u32 MODEL_SOUND_FLAGS = 0x801;
constexpr u32 MODEL_SOUND_FLAGS_PRIORITY = 0x2801;
constexpr u32 MODEL_AMBIENT_SOUND_FLAGS = 0x811;
// A spawn event at this time is never reached by a clock: it spawns once,
// permanently, at build.
constexpr s32 MODEL_SPAWN_AT_BUILD = 0x7FFFFFFF;
constexpr u32 MODEL_MAX_BUILD_SPAWN_DEPTH = 4;

// The sound calls the events make; tests put recorders in their place.
struct ModelSoundCalls {
  HHandle (*play3d)(const char16_t* name, u32 flags, const SndVec3& position, float distanceScale);
  bool (*setPosition)(HHandle sound, const SndVec3& position);
  void (*setParam)(HHandle sound, u32 key, s32 value);
};
// Returns the calls in place before; null restores the sound system's.
const ModelSoundCalls* ModelSetSoundCalls(const ModelSoundCalls* calls);

// Events of the clock's interval [from, to) of the sequence (model times on
// the skeleton's timeline); called by the sequence clock.
void ModelFireSequenceEvents(ModelInstance* inst, const MdlSequence* seq, s32 from, s32 to);
// from, to relative to the sequence start.
void ModelFireSoundEvents(ModelInstance* inst, const MdlSequence* seq, s32 from, s32 to);
// from, to absolute.
void ModelFireSpawnEvents(ModelInstance* inst, const MdlSequence* seq, s32 from, s32 to);
// The spawned child when it was linked (the link holds it), else null; a
// child made from a valid file but left unlinked puts the key point it
// wanted (0: none) in `unlinkedKey` when given.
ModelInstance* ModelSpawnModel(ModelInstance* inst, s32 time, u32 kind, u32 nameIndex,
                               std::optional<u32>* unlinkedKey = nullptr);
// Build: the ambient sounds and the permanent spawn (made again by a
// rebuild that finds it no longer linked, unless it found no key point
// and the dressing still lacks it).
void ModelStartAmbientSounds(ModelInstance* inst);
void ModelSpawnAtBuild(ModelInstance* inst);
// Each frame while sounds follow the model: moves them, drops finished ones.
void ModelUpdateSounds(ModelInstance* inst);
void ModelSetSoundParam(HModel model, u32 key, s32 value);
// Destruction: closes every sound of the instance.
void ModelReleaseSounds(ModelInstance* inst);
