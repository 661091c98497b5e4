#include "engine/model/mdlevents.h"

#include <algorithm>
#include <cstring>

#include "base/os/ospath.h"
#include "base/rtl/bytes.h"
#include "base/rtl/file.h"
#include "base/rtl/log.h"
#include "base/rtl/path.h"
#include "engine/gr/grtrans.h"
#include "engine/model/mdlpass.h"
#include "engine/sound/sndsound.h"

namespace {

constexpr u32 SPAWN_MODEL = 0;

const ModelSoundCalls s_soundSystem = {SndPlay3d, SndSetPosition, SndScriptSetParam};
const ModelSoundCalls* s_sound = &s_soundSystem;
u32 s_buildSpawnDepth = 0;


// A name of the skeleton's tables as a file name: relative names of a model
// opened by its disk path are joined to the model's folder and normalised.
// Empty when the result does not fit a path.
std::u16string Resolve(const ModelInstance* inst, const std::u16string& name) {
  const char16_t* own = inst->skel->name.c_str();
  char16_t dir[FILE_MAX_PATH];
  if (ExtractArchiveFileId(own) || !PathIsRelative(name.c_str()))
    return name;
  PathGetDirectory(dir, own, FILE_MAX_PATH);
  if (!dir[0])
    return name;
  char16_t joined[FILE_MAX_PATH], normal[FILE_MAX_PATH];
  PathCombine(joined, dir, name.c_str(), FILE_MAX_PATH);
  if (!PathFromString(normal, joined, FILE_MAX_PATH))
    return {};
  return normal;
}

void LogMissingName(const ModelInstance* inst, const char* table, u32 index) {
  CFileRefName ref;
  FileRefName(&ref, inst->skel->name.c_str());
  LogPrintf(2, u"Model: '%s' names %S %u its name table lacks", ref.Get(), table, index);
}

// Pushes the instance's placement (rotation and position, no scale) on the
// world slot.
void PushPlacement(const ModelInstance* inst) {
  GrTransformPush(GR_TRANSFORM_WORLD);
  GrTransformLoadIdentity(GR_TRANSFORM_WORLD);
  if (inst->flags & MDLI_ORIENTED) {
    GrRow rows[3];
    ModelBuildOrientation(inst->position, inst->forward, inst->up, 1.0f, rows);
    GrTransformMultiplyAxes(GR_TRANSFORM_WORLD, rows[0], rows[1], rows[2]);
  } else {
    GrTransformTranslate(GR_TRANSFORM_WORLD, inst->position);
  }
}

SndVec3 WorldOf(const Coord3f& offset) {
  Coord3f p = offset;
  GrTransformPoints(GR_TRANSFORM_WORLD, false, 1, &p);
  return {p.x, p.y, p.z};
}

// Starts sound record `e` of the skeleton into `list`.
void StartSound(ModelInstance* inst, u32 e, u32 flags, std::vector<ModelPositionedSound>* list) {
  const MdlSkeleton& k = inst->skel->data;
  const u8* r = k.soundEvents + MDL_SOUND_EVENT_BYTES * e;
  const u32 path = ByteGet32(r + 4);
  if (path >= k.soundPaths.size()) {
    LogMissingName(inst, "sound", path);
    return;
  }
  const std::u16string name = Resolve(inst, k.soundPaths[path]);
  if (name.empty())
    return;
  const Coord3f offset{float(s16(ByteGet16(r + 12))), float(s16(ByteGet16(r + 14))),
                       float(s16(ByteGet16(r + 16)))};
  PushPlacement(inst);
  const SndVec3 at = WorldOf(offset);
  GrTransformPop(GR_TRANSFORM_WORLD, 1);
  const HHandle sound = s_sound->play3d(name.c_str(), flags, at, ByteGetFloat(r + 8));
  list->push_back({sound, offset});
  for (const auto& [key, value] : inst->soundParams) s_sound->setParam(sound, key, value);
  inst->flags |= MDLI_SOUNDS;
}

// Moves the list's sounds with the model; drops those no longer playing.
void FollowModel(ModelInstance* inst, std::vector<ModelPositionedSound>* list) {
  if (list->empty())
    return;
  PushPlacement(inst);
  for (size_t i = 0; i < list->size();) {
    ModelPositionedSound& s = (*list)[i];
    if (s.sound && s_sound->setPosition(s.sound, WorldOf(s.offset))) {
      inst->flags |= MDLI_SOUNDS;
      ++i;
      continue;
    }
    HandleCloseSafe(s.sound);
    s = list->back();
    list->pop_back();
  }
  GrTransformPop(GR_TRANSFORM_WORLD, 1);
}

}  // namespace

const ModelSoundCalls* ModelSetSoundCalls(const ModelSoundCalls* calls) {
  const ModelSoundCalls* old = s_sound;
  s_sound = calls ? calls : &s_soundSystem;
  return old;
}

void ModelFireSequenceEvents(ModelInstance* inst, const MdlSequence* seq, s32 from, s32 to) {
  ModelFireSoundEvents(inst, seq, from - seq->start, to - seq->start);
  ModelFireSpawnEvents(inst, seq, from, to);
}

void ModelFireSoundEvents(ModelInstance* inst, const MdlSequence* seq, s32 from, s32 to) {
  const MdlSkeleton& k = inst->skel->data;
  if (!k.soundEventCount || (inst->flags & MDLI_NO_SOUNDS) || !k.sequences.Count())
    return;
  const u32 d = u32(seq - &k.sequences[0]);
  // First event whose sequence index is not below d.
  u32 lo = 0, hi = k.soundEventCount;
  while (lo < hi) {
    const u32 mid = lo + (hi - lo) / 2;
    if (ByteGet32(k.soundSequences + 4 * mid) < d)
      lo = mid + 1;
    else
      hi = mid;
  }
  const u32 flags =
      (inst->flags & MDLI_PRIORITY_SOUNDS) ? MODEL_SOUND_FLAGS_PRIORITY : MODEL_SOUND_FLAGS;
  // Every event of the sequence is looked at: a file whose events are not in
  // time order still plays each of them once its time is crossed.
  for (u32 e = lo; e < k.soundEventCount && ByteGet32(k.soundSequences + 4 * e) == d; ++e) {
    const s32 time = s32(ByteGet32(k.soundEvents + MDL_SOUND_EVENT_BYTES * e));
    if (time >= from && time < to)
      StartSound(inst, e, flags, &inst->eventSounds);
  }
}

void ModelFireSpawnEvents(ModelInstance* inst, const MdlSequence* seq, s32 from, s32 to) {
  // The spawn table of the sequence's skeleton; the names are the model's.
  const MdlSkeleton& k = inst->skel->SequenceSkeleton(seq);
  for (u32 e = 0; e < k.spawnCount; ++e) {
    const s32 time = s32(ByteGet32(k.spawnTimes + 4 * e));
    if (time >= from && time < to)
      ModelSpawnModel(inst, time, ByteGet32(k.spawnRecords + 8 * e),
                      ByteGet32(k.spawnRecords + 8 * e + 4));
  }
}

ModelInstance* ModelSpawnModel(ModelInstance* inst, s32 time, u32 kind, u32 nameIndex,
                               std::optional<u32>* unlinkedKey) {
  if (kind != SPAWN_MODEL)
    return nullptr;
  const MdlSkeleton& k = inst->skel->data;
  if (nameIndex >= k.spawnNames.size()) {
    LogMissingName(inst, "spawn", nameIndex);
    return nullptr;
  }
  const std::u16string path = Resolve(inst, k.spawnNames[nameIndex]);
  if (path.empty())
    return nullptr;
  const HModel h = ModelCreate(path.c_str(), {0, 0, 0});
  ModelInstance* child = ModelFromHandle(h);
  if (const u32 key = child->skel->data.kind)
    ModelLinkInstance(inst, key, child,
                      time == MODEL_SPAWN_AT_BUILD ? 0 : MODEL_LINK_ONE_SHOT);
  const bool linked = child->flags & MDLI_LINKED;
  // A file that did not load names no key: it may load at a later build.
  if (!linked && unlinkedKey && (child->flags & MDLI_VALID))
    *unlinkedKey = child->skel->data.kind;
  HandleClose(h);  // a child left unlinked goes here
  return linked ? child : nullptr;
}

void ModelSpawnAtBuild(ModelInstance* inst) {
  const MdlSkeleton& k = inst->skel->data;
  if (!k.spawnCount || inst->permanentSpawn)
    return;
  const u32 last = k.spawnCount - 1;
  if (s32(ByteGet32(k.spawnTimes + 4 * last)) != MODEL_SPAWN_AT_BUILD)
    return;
  if (inst->spawnUnlinkable) {
    if (!inst->spawnKey || ModelFindKeyPoint(inst, inst->spawnKey) < 0)
      return;
    inst->spawnUnlinkable = false;
  }
  if (s_buildSpawnDepth >= MODEL_MAX_BUILD_SPAWN_DEPTH) {
    CFileRefName ref;
    FileRefName(&ref, inst->skel->name.c_str());
    LogPrintf(2, u"Model: '%s' spawns models %u levels deep; its spawn is left out", ref.Get(),
              s_buildSpawnDepth);
    return;
  }
  ++s_buildSpawnDepth;
  std::optional<u32> unlinkedKey;
  inst->permanentSpawn =
      ModelSpawnModel(inst, MODEL_SPAWN_AT_BUILD, ByteGet32(k.spawnRecords + 8 * last),
                      ByteGet32(k.spawnRecords + 8 * last + 4), &unlinkedKey);
  --s_buildSpawnDepth;
  if (unlinkedKey) {
    inst->spawnUnlinkable = true;
    inst->spawnKey = *unlinkedKey;
  }
}

void ModelStartAmbientSounds(ModelInstance* inst) {
  const MdlSkeleton& k = inst->skel->data;
  if (inst->flags & MDLI_NO_SOUNDS)
    return;
  // The ambient sounds are the trailing run bound to no sequence.
  u32 first = k.soundEventCount;
  while (first > 0 && ByteGet32(k.soundSequences + 4 * (first - 1)) >= k.sequences.Count())
    --first;
  for (u32 e = first; e < k.soundEventCount; ++e)
    StartSound(inst, e, MODEL_AMBIENT_SOUND_FLAGS, &inst->modelSounds);
}

void ModelUpdateSounds(ModelInstance* inst) {
  inst->flags &= ~MDLI_SOUNDS;
  FollowModel(inst, &inst->eventSounds);
  FollowModel(inst, &inst->modelSounds);
}

void ModelSetSoundParam(HModel model, u32 key, s32 value) {
  ModelInstance* inst = ModelFromHandle(model);
  auto& params = inst->soundParams;
  auto it = std::lower_bound(params.begin(), params.end(), key,
                             [](const std::pair<u32, s32>& p, u32 k) { return p.first < k; });
  if (it != params.end() && it->first == key) {
    if (it->second == value)
      return;
    it->second = value;
  } else {
    params.insert(it, {key, value});
  }
  for (auto* list : {&inst->eventSounds, &inst->modelSounds})
    for (const ModelPositionedSound& s : *list) s_sound->setParam(s.sound, key, value);
}

void ModelReleaseSounds(ModelInstance* inst) {
  for (auto* list : {&inst->eventSounds, &inst->modelSounds}) {
    for (ModelPositionedSound& s : *list) HandleCloseSafe(s.sound);
    list->clear();
  }
}
