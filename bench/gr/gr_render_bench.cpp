// Model rendering per frame: 10,000 one-triangle models (a tenth of them
// behind the camera) with 64 materials spread over the opaque, state-sorted,
// translucent and far-to-near groups go through GrDeviceRenderModels:
// culling against the snapshot, binning, nearest depths, sorting and batch
// emission into the device's queue, which a no-op back end then empties.
// The lit variant turns on debug mode 4, so every item also has 8 global
// lights selected into the light slots.
#include <benchmark/benchmark.h>

#include <vector>

#include "engine/gr/grdevice.h"
#include "engine/gr/grlight.h"
#include "engine/gr/grmodel.h"
#include "engine/gr/grperf.h"
#include "engine/gr/grrecord.h"
#include "engine/gr/grrender.h"
#include "engine/gr/grtexture.h"
#include "engine/gr/grtrans.h"

namespace {

constexpr u32 MODELS = 10000;
constexpr u32 MATERIALS = 64;

u32 NoBackEnd(u32, u32, const void*) {
  return DDI_RESULT_OK;
}

// A device, its models and their materials; the recording back end answers
// the device's creation, then a back end that does nothing takes over.
class Scene {
 public:
  explicit Scene(u32 lights) {
    device = GrDeviceCreate(DDI_INTERFACE_DX9, 0, nullptr);
    deviceId = u32(IGrDeviceGetDefaultId());
    recorded = GrDdiSetExecute(DDI_INTERFACE_DX9, NoBackEnd);
    for (u32 slot = 0; slot < GR_TRANSFORMS; ++slot)
      GrTransformLoadIdentity(slot);
    GrTransformFrustum(GR_TRANSFORM_PROJECTION, {-50, -50, 50, 50}, 100);

    const u32 groups[4] = {0, 5, 12, 14};
    std::vector<HGrMaterial> materials;
    for (u32 i = 0; i < MATERIALS; ++i) {
      HGrTexture texture = Keep(GrTextureCreateBlank(GR_FORMAT_DXT1, {4, 4}, 0, 0));
      u32 op = (i % 5 == 0) ? 7 : GR_TEXOP_LOAD;  // every fifth translucent
      materials.push_back(Keep(GrMaterialCreate(1, &texture, &op, nullptr, nullptr, nullptr, 0,
                                                op == 7 ? 0 : groups[i % 4])));
    }
    float v[] = {1, -1, 0, -1, -1, 0, 0, 1, 0};
    u16 index[] = {0, 1, 2};
    HGrGeoset geoset = Keep(GrGeosetCreate(3, GR_FVF_POSITION, v, 3, index, 0));
    u32 seed = 12345;
    auto next = [&seed]() {
      seed = seed * 1103515245 + 12345;
      return float((seed >> 8) & 0xFFFF) / 65536.0f;
    };
    for (u32 i = 0; i < MODELS; ++i) {
      HGrMaterial material = materials[i % MATERIALS];
      HGrModel model = GrModelCreate(1, &geoset, &material, nullptr, nullptr);
      float z = (i % 10 == 0) ? -20.0f : 5 + 90 * next();
      GrTransformLoadIdentity(GR_TRANSFORM_WORLD);
      GrTransformTranslate(GR_TRANSFORM_WORLD, {80 * next() - 40, 80 * next() - 40, z});
      GrModelSetWorldTransform(model, 0);
      models.push_back(model);
    }
    GrTransformLoadIdentity(GR_TRANSFORM_WORLD);
    GrModelSetTransforms(MODELS, models.data());
    const u8 white[3] = {255, 255, 255};
    for (u32 i = 0; i < lights; ++i)
      lightHandles.push_back(GrLightCreateGlobal(GR_LIGHT_DIRECTIONAL, white, 0.1f));
    if (lights)
      GrDeviceSetDebugMode(device, 4);
  }
  ~Scene() {
    GrDeviceSetDebugMode(device, 0);
    for (HGrModel model : models)
      HandleClose(model);
    for (HHandle light : lightHandles)
      HandleClose(light);
    for (auto it = handles.rbegin(); it != handles.rend(); ++it)
      HandleClose(*it);
    GrDdiSetExecute(DDI_INTERFACE_DX9, recorded);
    HandleClose(device);
  }
  void Frame() {
    GrDeviceRenderModels(device, MODELS, models.data(), 0);
    IGrDeviceFlush(deviceId);
    IGrModelReleaseQueue(deviceId);
    GrLightResetSlots();
  }

 private:
  HHandle Keep(HHandle handle) {
    handles.push_back(handle);
    return handle;
  }
  CGrRecorder recorder;
  HGrDevice device = nullptr;
  u32 deviceId = 0;
  DdiExecuteProc recorded = nullptr;
  std::vector<HHandle> handles;
  std::vector<HGrModel> models;
  std::vector<HHandle> lightHandles;
};

void Run(benchmark::State& state, u32 lights) {
  Scene scene(lights);
  // How many submodels one frame draws (the rest are culled).
  u32 before = GrPerfGetCounter(GR_COUNTER_SUBMODELS_BINNED, GR_PERIOD_CURRENT_FRAME);
  scene.Frame();
  state.counters["drawn"] =
      double(GrPerfGetCounter(GR_COUNTER_SUBMODELS_BINNED, GR_PERIOD_CURRENT_FRAME) - before);
  for (auto _ : state)
    scene.Frame();
  state.SetItemsProcessed(state.iterations() * MODELS);
}

void BM_RenderModels(benchmark::State& s) { Run(s, 0); }
void BM_RenderModelsLit(benchmark::State& s) { Run(s, 8); }

BENCHMARK(BM_RenderModels)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RenderModelsLit)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
