// Lightnings of a model instance: one graphics lightning per record, in
// world space, with its bolts (sources) and simple bolts (targets) placed
// at default points until the animation pass moves them to their key
// points. Each is a component of the instance's graphics model.
#include <vector>

#include "engine/gr/grlightning.h"
#include "engine/model/mdleffects.h"
#include "engine/model/mdlfx_util.h"
#include "engine/model/mdltracks.h"

namespace {

constexpr Coord3f BOLT_DEFAULT = {-100, 0, 0};
constexpr Coord3f SIMPLE_BOLT_DEFAULT = {100, 0, 0};

// The targets' colour keys, when the lightning's material has a colour
// track.
void SetTargetColours(ModelInstance* inst, HGrLightning lightning, u32 material) {
  std::vector<float> times;
  std::vector<u32> colours;
  if (ModelMaterialColorRamp(inst, material, &times, &colours))
    GrLightningSetTargets(lightning, u32(times.size()), times.data(), colours.data());
}

u32 Kind(u32 stored) {
  return stored <= 2 ? stored : 0;
}

}  // namespace

void ModelBuildLightnings(ModelInstance* inst, std::vector<HHandle>* components,
                          std::vector<u32>* materials) {
  const MdlGeometry& g = inst->geom->data;
  if (!g.lightnings)
    return;
  u64 boltTotal = 0;
  for (u32 i = 0; i < g.lightningCount; ++i)
    boltTotal += ByteGet32(g.lightnings + MDL_FX_LIGHTNING_BYTES * i + 40);
  const u8* bolts = g.lightnings + MDL_FX_LIGHTNING_BYTES * g.lightningCount;
  const u8* simpleBolts = bolts + MDL_FX_BOLT_BYTES * boltTotal;
  const u32 transform = inst->worldCount;
  for (u32 i = 0; i < g.lightningCount; ++i) {
    const u8* r = g.lightnings + MDL_FX_LIGHTNING_BYTES * i;
    const u32 boltCount = ByteGet32(r + 40);
    const u32 simpleCount = ByteGet32(r + 44);
    GrLightningParams params = {};
    params.lifetime = MdlFxRange(r + 8);
    params.flags = (r[0] & 0x4) ? GR_LIGHTNING_RANDOM_PHASE : 0;
    params.flickerRate = ByteGetFloat(r + 16);
    params.numSegments = ByteGet32(r + 20);
    params.scrollSpeed = ByteGetFloat(r + 24);
    params.textureLength = ByteGetFloat(r + 28);
    params.halfWidth = ByteGetFloat(r + 32);
    params.jitter = ByteGetFloat(r + 36);
    // The graphics lightning holds at most GR_LIGHTNING_MAX_TARGETS targets
    // and GR_LIGHTNING_MAX_SEGMENTS segments a bolt.
    HGrLightning lightning = nullptr;
    if (params.numSegments > GR_LIGHTNING_MAX_SEGMENTS)
      MdlFxLogOverLimit(inst, u"lightning", i, u"segments", params.numSegments,
                        GR_LIGHTNING_MAX_SEGMENTS);
    else if (simpleCount <= GR_LIGHTNING_MAX_TARGETS)
      lightning = GrLightningCreate(transform, params);
    if (lightning) {
      for (u32 b = 0; b < boltCount; ++b) {
        const u8* bolt = bolts + MDL_FX_BOLT_BYTES * b;
        GrLightningAddBolt(lightning, Kind(ByteGet32(bolt + 4)), ByteGetFloat(bolt + 8),
                           MdlFxRange(bolt + 12), BOLT_DEFAULT, ByteGet32(bolt + 20));
      }
      for (u32 b = 0; b < simpleCount; ++b) {
        const u8* bolt = simpleBolts + MDL_FX_SIMPLE_BOLT_BYTES * b;
        const float value = ByteGetFloat(bolt + 8);
        GrLightningAddBoltSimple(lightning, Kind(ByteGet32(bolt + 4)), {value, value},
                                 SIMPLE_BOLT_DEFAULT);
      }
      SetTargetColours(inst, lightning, ByteGet32(r + 4));
      inst->lightnings.push_back(lightning);
      inst->lightningRecords.push_back(i);
      components->push_back(lightning);
      materials->push_back(ByteGet32(r + 4));
    } else if (params.numSegments <= GR_LIGHTNING_MAX_SEGMENTS) {
      MdlFxLogRefused(inst, u"lightning", i);
    }
    bolts += MDL_FX_BOLT_BYTES * u64(boltCount);
    simpleBolts += MDL_FX_SIMPLE_BOLT_BYTES * u64(simpleCount);
  }
}

void ModelReleaseLightnings(ModelInstance* inst) {
  for (HHandle h : inst->lightnings) HandleCloseSafe(h);
  inst->lightnings.clear();
  inst->lightningRecords.clear();
}
