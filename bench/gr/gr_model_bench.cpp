// Culling and binning of 10,000 models per frame, as the renderer does it
// once per frame: every model's submodel is tested against the view
// snapshot and the visible ones are appended to their sort group with
// their depth. About a quarter of the models lie outside the view. The
// static scene only culls; the moving scene also sets every model's world
// transform each frame, so the combiner runs and the bounds are recomputed.
#include <benchmark/benchmark.h>

#include <vector>

#include "engine/gr/grdevice.h"
#include "engine/gr/grmodel.h"
#include "engine/gr/grrecord.h"
#include "engine/gr/grtexture.h"
#include "engine/gr/grtrans.h"

namespace {

constexpr u32 MODELS = 10000;
constexpr u32 GRID = 100;  // models on a 100 x 100 grid

class Scene {
 public:
  Scene() {
    device = GrDeviceCreate(DDI_INTERFACE_DX9, 0, nullptr);
    deviceId = u32(IGrDeviceGetDefaultId());
    for (u32 slot = 0; slot < GR_TRANSFORMS; ++slot) GrTransformLoadIdentity(slot);
    GrTransformFrustum(GR_TRANSFORM_PROJECTION, {-500, -500, 500, 500}, 1000);
    texture = GrTextureCreateBlank(GR_FORMAT_DXT1, {4, 4}, 0, 0);
    const u32 op = 0;
    material = GrMaterialCreate(1, &texture, &op, nullptr, nullptr, nullptr, 0, 0);
    float v[] = {1, -1, 0, -1, -1, 0, 0, 1, 0};
    u16 i[] = {0, 1, 2};
    geoset = GrGeosetCreate(3, GR_FVF_POSITION, v, 3, i, 0);
    for (u32 n = 0; n < MODELS; ++n) {
      HGrModel model = GrModelCreate(1, &geoset, &material, nullptr, nullptr);
      models.push_back(model);
      objects.push_back(IGrModelFromHandle(model));
      Place(n, 0);
    }
    GrModelSetTransforms(MODELS, models.data());
    lists.resize(GR_SORTS);
  }
  ~Scene() {
    IGrModelReleaseQueue(deviceId);
    for (HGrModel model : models) HandleClose(model);
    HandleClose(geoset);
    HandleClose(material);
    HandleClose(texture);
    HandleClose(device);
  }
  // Model n on the grid, x from -300 to 300 and depth 50 to 950 (the view
  // is as wide as half the depth), shifted by `offset` along x.
  void Place(u32 n, float offset) {
    GrTransformLoadIdentity(GR_TRANSFORM_WORLD);
    const float x = float(n % GRID) * 6 - 300 + offset;
    const float z = float(n / GRID) * 9 + 50;
    GrTransformTranslate(GR_TRANSFORM_WORLD, {x, 0, z});
    GrModelSetWorldTransform(models[n], 0);
  }
  u32 Frame() {
    for (auto& list : lists) list.clear();
    for (CGrModel* model : objects) {
      IGrModelQueue(deviceId, model, triangles, 0xFFFFFFFF, 0, lists.data());
    }
    IGrModelReleaseQueue(deviceId);
    u32 binned = 0;
    for (const auto& list : lists) binned += u32(list.size());
    return binned;
  }

  CGrRecorder recorder;
  HGrDevice device = nullptr;
  u32 deviceId = 0;
  HGrTexture texture = nullptr;
  HGrMaterial material = nullptr;
  HGrGeoset geoset = nullptr;
  std::vector<HGrModel> models;
  std::vector<CGrModel*> objects;
  std::vector<std::vector<GrSubmodel*>> lists;
  float triangles[GR_MODEL_LAYERS] = {};
};

void Report(benchmark::State& state, u32 binned) {
  state.SetItemsProcessed(int64_t(state.iterations()) * MODELS);
  state.counters["binned"] = binned;
  state.counters["frames_per_second"] =
      benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_CullAndBinStatic(benchmark::State& state) {
  Scene scene;
  u32 binned = 0;
  for (auto _ : state) {
    binned = scene.Frame();
    benchmark::DoNotOptimize(binned);
  }
  Report(state, binned);
}

void BM_CullAndBinMoving(benchmark::State& state) {
  Scene scene;
  u32 binned = 0;
  u32 frame = 0;
  for (auto _ : state) {
    const float offset = float(frame++ % 4);
    for (u32 n = 0; n < MODELS; ++n) scene.Place(n, offset);
    binned = scene.Frame();
    benchmark::DoNotOptimize(binned);
  }
  Report(state, binned);
}

BENCHMARK(BM_CullAndBinStatic)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CullAndBinMoving)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
