// Streaks of a model instance: one graphics streak per record, placed by
// its transform (world space for -1), with the emitters that name it. Each
// streak is a component of the instance's graphics model.
#include <vector>

#include "engine/gr/grstreak.h"
#include "engine/model/mdleffects.h"
#include "engine/model/mdlfx_util.h"

namespace {

constexpr u32 STREAK_BYTES = 16;
constexpr u32 EMITTER_BYTES = 84;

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
    const u8* r = emitters + EMITTER_BYTES * e;
    const u32 streak = ByteGet32(r + 4);
    const u32 added =
        streak < g.streakCount
            ? GrStreakAddEmitter(made[streak], MdlFxF32(r + 68), MdlFxF32(r + 72),
                                 MdlFxF32(r + 76), ByteGet32(r) & 7)
            : 0xFFFFFFFF;
    if (added == 0xFFFFFFFF)
      MdlFxLogRefused(inst, u"streak emitter", e);
  }
}

void ModelReleaseStreaks(ModelInstance* inst) {
  for (HHandle h : inst->streaks) HandleCloseSafe(h);
  inst->streaks.clear();
}
