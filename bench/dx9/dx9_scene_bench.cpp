// The reference scene of bench/gpu (five layers of 4,000 textured, lit,
// fogged triangles at 1024 x 768) drawn two ways on the software device:
// through the graphics core and the Direct3D 9 back end (geosets, a
// material, a directional light and fog; each frame a clear, one draw batch
// of five draws queued on the core device, and the end of frame, which
// flushes and presents into the headless window), and straight on the device
// with the same kind of generated vertex shader (bench/gpu/device_scene.h),
// one raster thread each. It prints the frames per
// second of both and the ratio, which is the back end's cost.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/benchreport.h"
#include "bench/gpu/device_scene.h"
#include "bench/gpu/reference_scene.h"
#include "bench/benchdevice.h"
#include "engine/gr/dx9/dxbind.h"
#include "engine/gr/dx9/dxexec.h"
#include "engine/gr/grdevice.h"
#include "engine/gr/grfvf.h"
#include "engine/gr/grgeoset.h"
#include "engine/gr/grid.h"
#include "engine/gr/grmaterial.h"
#include "engine/gr/grtexture.h"
#include "engine/gr/grtrans.h"
#include "engine/gr/img/imgmem.h"
#include "platform/gpu/gpu_device.h"
#include "platform/gpu/gpu_png.h"
#include "platform/window/window.h"

namespace {

constexpr GR_FVF kFvf = GR_FVF_POSITION | GR_FVF_NORMAL | GR_FVF_TEXCOORD0;
static_assert(sizeof(MeshVertex) == 32);

// Appends a record to the core device's frame queue (after the clear), as its
// model rendering does.
template <class T>
T* Queue(u32 deviceId, u32 bytes, u32 type) {
  auto* record = static_cast<T*>(IGrDeviceAllocCommand(deviceId, 2, bytes));
  record->hdr.type = type;
  return record;
}

struct CoreScene {
  HGrDevice device = nullptr;
  std::vector<HHandle> handles;
  u32 deviceId = 0;
  u32 geosets[kLayers] = {};
  GrMaterialRenderInfo material = {};
  u32 snapshot = 0;

  bool Build(std::uint32_t threads) {
    device = BenchCreateDevice(kWidth, kHeight);
    if (!device)
      return false;
    deviceId = u32(IGrDeviceGetDefaultId());
    IDxContext(deviceId)->device->SetRasterThreads(threads);
    // The texture with its full chain.
    u32 levels = 0;
    for (u32 side = kTextureSide; side; side >>= 1)
      ++levels;
    u8** bits = ImgMemAlloc(GR_FORMAT_ARGB_8888, {kTextureSide, kTextureSide}, levels, nullptr);
    for (u32 l = 0, side = kTextureSide; l < levels; ++l, side >>= 1)
      for (u32 y = 0; y < side; ++y)
        for (u32 x = 0; x < side; ++x) {
          const u32 c = SceneTexel(x, y, l);
          std::memcpy(bits[l] + (y * side + x) * 4, &c, 4);
        }
    const HGrTexture texture =
        GrTextureCreate(bits, GR_FORMAT_ARGB_8888, {kTextureSide, kTextureSide}, levels,
                        GR_TEXTURE_TRANSFER_OWNERSHIP | GR_TEXTURE_FORCE_MIP_LEVELS);
    handles.push_back(texture);
    // Texture times the lit vertex colour, opaque.
    const u32 blend = 0, stages = 1, args = 0x1 | 0x400 | 0x2, colorOp = 13, alphaOp = 0,
              texFlags = 0x20;
    const HGrMaterial m =
        GrMaterialCreatePasses(1, &blend, &stages, 1, &args, &texture, &colorOp, &alphaOp,
                               &texFlags, nullptr, nullptr, GR_MATERIAL_DISABLE_CULLING, 1);
    if (!m)
      return false;
    handles.push_back(m);
    material = IGrMaterialGetRenderInfo(IGrMaterialFromHandle(m));
    const std::vector<u16> indices = SceneIndices();
    for (int layer = 0; layer < kLayers; ++layer) {
      std::vector<MeshVertex> v = SceneLayer(layer);
      const HGrGeoset g = GrGeosetCreate(u32(v.size()), kFvf, v.data(), u32(indices.size()),
                                         const_cast<u16*>(indices.data()), 0);
      if (!g)
        return false;
      handles.push_back(g);
      geosets[layer] = IGrGeosetGetIdentity(IGrGeosetFromHandle(g));
    }
    // Clip x and y are twice the view-space x and y, w the depth.
    GrTransformLoadIdentity(GR_TRANSFORM_VIEW);
    GrTransformLoadIdentity(GR_TRANSFORM_WORLD);
    GrTransformLoadIdentity(GR_TRANSFORM_PROJECTION);
    GrTransformFrustum(GR_TRANSFORM_PROJECTION, {-10, -10, 10, 10},
                       20);  // the rect lies at the far distance
    snapshot = IGrTransformGetId(IGrTransformGetCurrent());
    GrDeviceSetFog(device, 0x406080, 2.0f, 4.0f);
    auto* light = Queue<DdiCmdSetLight>(deviceId, sizeof(DdiCmdSetLight), DDI_CMD_SET_LIGHT);
    light->slot = 0;
    light->lightType = 0;
    light->color[0] = light->color[1] = light->color[2] = 0.8f;
    light->ambient[0] = light->ambient[1] = light->ambient[2] = 0.25f;
    light->vector[0] = 0;
    light->vector[1] = -0.6f;
    light->vector[2] = 0.8f;
    light->farDistance = 100;
    return GrDeviceFlush(device);
  }

  bool Frame() {
    GrDeviceClear(device, 3, 0xFF102030);
    const u32 bytes = u32(sizeof(DdiCmdDrawBatch) + sizeof(DdiCmdDrawShader) +
                          sizeof(DdiCmdDrawMaterial) + kLayers * sizeof(DdiCmdDraw));
    auto* batch = Queue<DdiCmdDrawBatch>(deviceId, bytes, DDI_CMD_DRAW_BATCH);
    batch->ambient = 0;
    batch->batchBytes = bytes;
    auto* at = reinterpret_cast<u8*>(batch + 1);
    auto* shader = reinterpret_cast<DdiCmdDrawShader*>(at);
    shader->hdr = {sizeof(DdiCmdDrawShader), DDI_CMD_DRAW_SHADER};
    shader->shaderId = material.shaderId;
    shader->shaderFlags = material.shaderFlags | 0x80000;  // lit
    at += sizeof(DdiCmdDrawShader);
    auto* collage = reinterpret_cast<DdiCmdDrawMaterial*>(at);
    collage->hdr = {sizeof(DdiCmdDrawMaterial), DDI_CMD_DRAW_MATERIAL};
    collage->collageId = material.collageId;
    collage->nearestDepth = 2.2f;
    at += sizeof(DdiCmdDrawMaterial);
    for (int layer = 0; layer < kLayers; ++layer) {
      auto* draw = reinterpret_cast<DdiCmdDraw*>(at);
      *draw = {};
      draw->hdr = {sizeof(DdiCmdDraw), DDI_CMD_DRAW_BUFFER};
      draw->modelId = DDI_INVALID_ID;
      draw->geometryId = geosets[layer];
      draw->snapshotId = snapshot;
      draw->color = 0xFFFFFFFF;
      draw->lights = 1;
      at += sizeof(DdiCmdDraw);
    }
    GrDeviceEndFrame(device);
    return true;
  }

  ~CoreScene() {
    for (HHandle h : handles)
      HandleClose(h);
    if (device)
      HandleClose(device);
    WinShutdown();
  }
};

template <class Scene>
void Run(benchmark::State& state, std::uint32_t threads) {
  Scene scene;
  if (!scene.Build(threads)) {
    state.SkipWithError("scene setup failed");
    return;
  }
  for (auto _ : state) {
    if (!scene.Frame()) {
      state.SkipWithError("frame failed");
      return;
    }
  }
  state.counters["fps"] =
      benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

}  // namespace

int main(int argc, char** argv) {
  // One raster thread on both sides, so that the back end's own work shows.
  benchmark::RegisterBenchmark("scene/core_and_back_end", Run<CoreScene>, 1u)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();
  benchmark::RegisterBenchmark("scene/device", Run<DeviceScene>, 1u)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();
  benchmark::Initialize(&argc, argv);
  CollectingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const std::string core = "scene/core_and_back_end/real_time";
  const std::string direct = "scene/device/real_time";
  if (reporter.realTimes.count(core) && reporter.realTimes.count(direct))
    std::printf(
        "\nReference scene by wall time: through the core and the back end %.1f fps, straight on "
        "the device %.1f fps; the back end's frame rate is %.2f times the device's\n",
        1e3 / reporter.realTimes[core], 1e3 / reporter.realTimes[direct],
        reporter.RealRatio(direct, core));
  // QV_DX9_BENCH_PICTURE=file.png writes one frame of the back end's scene.
  if (const char* path = std::getenv("QV_DX9_BENCH_PICTURE")) {
    CoreScene scene;
    u32 w = 0, h = 0;
    std::vector<u32> pixels;
    if (scene.Build(0) && scene.Frame() &&
        WinHeadlessGetFrame(IDxContext(scene.deviceId)->devWindow, &w, &h, &pixels))
      GpuPngWrite(path, w, h, pixels.data());
    DeviceScene direct;
    if (direct.Build(0) && direct.Frame())
      GpuPngWrite(std::string(path) + ".device.png", kWidth, kHeight,
                  direct.capture.Pixels().data());
  }
  return 0;
}
