// Streaks of a model instance: one graphics streak per record, placed by
// its transform (world space for -1), with the emitters that name it. Each
// streak is a component of the instance's graphics model.
#include <algorithm>
#include <vector>

#include "engine/gr/grstreak.h"
#include "engine/model/mdleffects.h"
#include "engine/model/mdlfx_util.h"

namespace {

constexpr u32 STREAK_BYTES = 16;
constexpr u32 STREAK_EMITTER_BYTES = 84;
constexpr u32 FLAG_SEQUENCE_TIME = 0x8;

// 1-based number of the skeleton colour track with the hash, 0 none.
u32 ColorTrack(const MdlSkeleton& k, u32 hash) {
  if (hash)
    for (u32 i = 0; i < k.colorTracks.Count(); ++i)
      if (k.colorTracks[i].hash == hash)
        return i + 1;
  return 0;
}

}  // namespace

void ModelBuildStreaks(ModelInstance* inst, std::vector<HHandle>* components,
                       std::vector<u32>* materials) {
  const MdlGeometry& g = inst->geom->data;
  if (!g.streaks)
    return;
  std::vector<HGrStreak> made(g.streakCount, nullptr);
  for (u32 i = 0; i < g.streakCount; ++i) {
    const u8* r = g.streaks + STREAK_BYTES * i;
    made[i] = GrStreakCreate(MdlFxTransform(inst, ByteGet32(r + 8)));
    inst->streaks.push_back(made[i]);
    components->push_back(made[i]);
    materials->push_back(ByteGet32(r + 4));
  }
  const u8* emitters = g.streaks + STREAK_BYTES * g.streakCount;
  for (u32 e = 0; e < g.streakEmitterCount; ++e) {
    const u8* r = emitters + STREAK_EMITTER_BYTES * e;
    const u32 streak = ByteGet32(r + 4);
    const u32 added =
        streak < g.streakCount
            ? GrStreakAddEmitter(made[streak], ByteGetFloat(r + 68), ByteGetFloat(r + 72),
                                 ByteGetFloat(r + 76), ByteGet32(r) & 7)
            : 0xFFFFFFFF;
    if (added == 0xFFFFFFFF) {
      MdlFxLogRefused(inst, u"streak emitter", e);
      continue;
    }
    ModelStreakEmitterRef ref{};
    ref.point = ByteGet32(r + 12);
    ref.secondPoint = ByteGet32(r + 16);
    ref.streak = streak;
    ref.emitter = added;
    ref.colorTrack = ColorTrack(inst->skel->data, ByteGet32(r + 80));
    ref.followsSequence = r[0] & FLAG_SEQUENCE_TIME;
    ref.vectors[0] = ref.world[0] = MdlFxVec(r + 44);
    ref.vectors[1] = ref.world[1] = MdlFxVec(r + 56);
    inst->streakEmitters.push_back(ref);
  }
  std::stable_sort(inst->streakEmitters.begin(), inst->streakEmitters.end(),
                   [](const ModelStreakEmitterRef& a, const ModelStreakEmitterRef& b) {
                     return a.point < b.point;
                   });
}

void ModelReleaseStreaks(ModelInstance* inst) {
  for (HHandle h : inst->streaks) HandleCloseSafe(h);
  inst->streaks.clear();
  inst->streakEmitters.clear();
}
