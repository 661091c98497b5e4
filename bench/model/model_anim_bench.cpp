// The per-frame animation pass in animated instances per second: 1,000
// instances of a 40-bone model (every bone keyed in position and rotation,
// a chain of four-bone limbs), each rendered once per frame, which advances
// its sequence, poses every bone and hands the transforms to its graphics
// model.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "base/rtl/exe/exeio_testutil.h"
#include "engine/gr/grdevice.h"
#include "engine/gr/grrecord.h"
#include "engine/gr/grtrans.h"
#include "engine/model/mdlseq.h"
#include "engine/model/mdlview.h"
#include "tools/model/mdlwrite.h"

namespace {

constexpr u32 INSTANCES = 1000;
constexpr u32 BONES = 40;
constexpr u32 LIMB = 4;

std::vector<u8> ModelFile() {
  MdlGeosetOut set;
  set.fvf = 0x3;  // position and group index
  for (u32 b = 0; b < BONES; ++b) {
    for (float dx : {1.0f, -1.0f, 0.0f}) {
      const float v[3] = {dx, float(b), dx == 0 ? 1.0f : 0.0f};
      const u8* p = reinterpret_cast<const u8*>(v);
      set.vertices.insert(set.vertices.end(), p, p + 12);
      const u8 group[4] = {u8(b), 0, 0, 0};
      set.vertices.insert(set.vertices.end(), group, group + 4);
      set.indices[0].push_back(u16(set.vertexCount++));
    }
    set.groupMatrixCounts.push_back(1);
    set.matrixIndices.push_back(b);
  }
  MdlGeometryOut g;
  g.layered.resize(1);
  g.layered[0].stages.resize(1);
  g.geosets.push_back(set);

  MdlSkeletonOut s;
  s.extents = {{0, 36, 72, 0}};
  for (u32 b = 0; b < BONES; ++b) {
    MdlBoneOut bone;
    bone.pivot[1] = float(b % LIMB) * 2;
    bone.flags = (b % LIMB == 0 && b) ? LIMB : 0;  // each limb climbs back to the root
    for (s32 k = 0; k <= 10; ++k) {
      const float a = 0.05f * float(k) + 0.01f * float(b);
      bone.positions.push_back({k * 10000, {0, 0.1f * float(k % 3), 0}});
      bone.rotations.push_back({k * 10000, {0, 0, std::sin(a), std::cos(a)}});
    }
    s.bones.push_back(bone);
  }
  s.stackDepth = LIMB;
  MdlSequenceOut seq;
  seq.id = 1;
  seq.end = 100000;
  s.sequences.push_back(seq);
  return MdlWriteContainer(2, {{MDL_CHUNK_GEOMETRY, MdlWriteGeometry(g)},
                               {MDL_CHUNK_SKELETON, MdlWriteSkeleton(s)},
                               MdlStringTableChunk(MDL_CHUNK_TEXTURE_PATHS, {u"skin.blp"})});
}

void BM_AnimateInstances(benchmark::State& state) {
  ExeIoTest::CTestIo io;
  CGrRecorder recorder;  // the recording back end: only the model side is timed
  io.m_disk[u"/bench/limbs.mdl"] = ModelFile();
  HGrDevice device = GrDeviceCreate(DDI_INTERFACE_DX9, 0, nullptr);
  for (u32 slot = 0; slot < GR_TRANSFORMS; ++slot) GrTransformLoadIdentity(slot);
  ModelSetView(0, -100, 0, 0, 1, 0);
  std::vector<HModel> models;
  for (u32 i = 0; i < INSTANCES; ++i) {
    HModel m = ModelCreate(u"/bench/limbs.mdl", {float(i % 32) * 10, float(i / 32) * 10, 0});
    ModelPlaySequence(m, 0, SEQ_PLAY_CUT);  // no cross-fade at the start
    models.push_back(m);
  }
  if (!ModelIsReady(models[0]))
    state.SkipWithError("the model did not load");
  ModelRenderList list;
  list.reserve(INSTANCES);
  for (auto _ : state) {
    list.clear();
    for (HModel m : models) ModelRender(m, 1.0f / 60, &list, 0);
    benchmark::DoNotOptimize(list.data());
  }
  state.counters["instances/s"] =
      benchmark::Counter(double(state.iterations()) * INSTANCES, benchmark::Counter::kIsRate);
  for (HModel m : models) HandleClose(m);
  ModelDestroyAll();
  HandleClose(device);
}

BENCHMARK(BM_AnimateInstances)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
