// Frames per second of a reference scene through the whole device: 20,000
// textured, lit, fogged triangles through the generated vs_1_1 shader at
// 1024 x 768, five layers each covering half the screen (2.5 times overdraw),
// drawn back to front with the depth test on so that every pixel is shaded.
// Each runs on one thread and on every core (our threads include the
// caller), beside the same scene through Mesa's llvmpipe (llvmpipe_scene.h)
// with as many threads; after the timings it prints the frames per second
// and the ratios.
// The pixel-shaded variant draws the same scene through a ps_2_0 program
// (texture times diffuse, desaturated by a quarter) instead of the stage.
// Counters: fps, and Mpix/s of shaded pixels.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "bench/benchreport.h"
#include "bench/gpu/llvmpipe_scene.h"
#include "bench/gpu/reference_scene.h"
#include "platform/gpu/gpu_raster.h"
#include "platform/gpu/gpu_ps_test_util.h"
#include "platform/gpu/gpu_test_util.h"

using namespace gputest;

namespace {

struct Scene {
  CGpuCaptureTarget capture{kWidth, kHeight};
  CGpuFactory* factory = nullptr;
  CGpuDevice* device = nullptr;
  CGpuVertexShader* shader = nullptr;
  CGpuPixelShader* pixelShader = nullptr;
  CGpuTexture* texture = nullptr;
  CGpuVertexBuffer* vb[kLayers] = {};
  CGpuIndexBuffer* ib = nullptr;
  std::uint32_t vertexCount = 0, triangleCount = 0;
  std::uint32_t mipFilter = GPU_TEXF_POINT;

  bool Build(std::uint32_t threads) {
    factory = GpuFactoryCreate();
    GpuPresentParams p = WindowedParams();
    p.backBufferWidth = kWidth;
    p.backBufferHeight = kHeight;
    p.target = &capture;
    if (factory->CreateDevice(0, GPU_DEVTYPE_HAL, &capture, GPU_CREATE_HARDWARE_VERTEXPROCESSING,
                              &p, &device) != GPU_OK)
      return false;
    device->SetRasterThreads(threads);
    const auto tokens = GeneratedLitShader();
    if (device->CreateVertexShader(tokens.data(), tokens.size(), &shader) != GPU_OK)
      return false;
    if (device->CreateTexture(kTextureSide, kTextureSide, 0, 0, GPU_FMT_A8R8G8B8, GPU_POOL_MANAGED,
                              &texture) != GPU_OK)
      return false;
    for (std::uint32_t l = 0; l < texture->GetLevelCount(); ++l) {
      GpuImage& image = texture->Level(0, l);
      for (std::uint32_t y = 0; y < image.height; ++y)
        for (std::uint32_t x = 0; x < image.width; ++x) {
          const std::uint32_t c = SceneTexel(x, y, l);
          std::memcpy(image.Row(y) + x * 4, &c, 4);
        }
    }
    for (int layer = 0; layer < kLayers; ++layer) {
      const std::vector<MeshVertex> v = SceneLayer(layer);
      vertexCount = std::uint32_t(v.size());
      if (device->CreateVertexBuffer(std::uint32_t(v.size() * sizeof(MeshVertex)),
                                     GPU_USAGE_WRITEONLY, 0, GPU_POOL_MANAGED,
                                     &vb[layer]) != GPU_OK)
        return false;
      void* data = nullptr;
      vb[layer]->Lock(0, 0, &data, 0);
      std::memcpy(data, v.data(), v.size() * sizeof(MeshVertex));
      vb[layer]->Unlock();
    }
    const std::vector<std::uint16_t> indices = SceneIndices();
    triangleCount = std::uint32_t(indices.size() / 3);
    if (device->CreateIndexBuffer(std::uint32_t(indices.size() * 2), GPU_USAGE_WRITEONLY,
                                  GPU_FMT_INDEX16, GPU_POOL_MANAGED, &ib) != GPU_OK)
      return false;
    void* data = nullptr;
    ib->Lock(0, 0, &data, 0);
    std::memcpy(data, indices.data(), indices.size() * 2);
    ib->Unlock();

    float constants[14][4];
    std::memcpy(constants, kGeneratedLitConstants, sizeof(constants));
    // x and y doubled without offset, so that the layers fill the screen's width.
    const float xRow[4] = {2, 0, 0, 0};
    const float depthRow[4] = {0, 0, 0.5f, -0.75f};
    std::memcpy(constants[0], xRow, sizeof(xRow));
    std::memcpy(constants[2], depthRow, sizeof(depthRow));
    device->SetVertexShaderConstantF(0, &constants[0][0], 14);
    device->SetFVF(GPU_FVF_XYZ | GPU_FVF_NORMAL | (1 << 8));
    device->SetVertexShader(shader);
    device->SetIndices(ib);
    device->SetTexture(0, texture);
    device->SetSamplerState(0, GPU_SAMP_MAGFILTER, GPU_TEXF_LINEAR);
    device->SetSamplerState(0, GPU_SAMP_MINFILTER, GPU_TEXF_LINEAR);
    device->SetRenderState(GPU_RS_ZENABLE, 1);
    device->SetRenderState(GPU_RS_FOGENABLE, 1);
    device->SetRenderState(GPU_RS_FOGCOLOR, 0xFF406080u);
    device->SetRenderState(GPU_RS_CULLMODE, GPU_CULL_NONE);
    return true;
  }

  // Draws the pixels through a ps_2_0 program from now on.
  bool UsePixelShader() {
    namespace ps = pstest;
    const std::uint32_t V = ps::V20;
    const float luminance[4] = {0.3f, 0.59f, 0.11f, 0};
    const float quarter[4] = {0.25f, 0.25f, 0.25f, 0};
    const auto tokens =
        Join({{V}, ps::Dcl(ps::TEX, 0x80000000u, 0x3), ps::Dcl(ps::INPUT), ps::Dcl2D(0),
              ps::Def(V, 0, luminance), ps::Def(V, 1, quarter),
              {ps::Op(V, GPU_PSOP_TEX, 3), ps::Dst(ps::TEMP), ps::Src(ps::TEX), ps::Src(ps::SAMPLER),
               ps::Op(V, GPU_PSOP_MUL, 3), ps::Dst(ps::TEMP), ps::Src(ps::TEMP), ps::Src(ps::INPUT),
               ps::Op(V, GPU_PSOP_DP3, 3), ps::Dst(ps::TEMP | 1), ps::Src(ps::TEMP),
               ps::Src(ps::CONST),
               ps::Op(V, GPU_PSOP_LRP, 4), ps::Dst(ps::TEMP, 0x7), ps::Src(ps::CONST | 1),
               ps::Src(ps::TEMP | 1), ps::Src(ps::TEMP),
               ps::Op(V, GPU_PSOP_MOV, 2), ps::Dst(ps::COLOROUT), ps::Src(ps::TEMP), ps::END}});
    if (device->CreatePixelShader(tokens.data(), tokens.size(), &pixelShader) != GPU_OK)
      return false;
    return device->SetPixelShader(pixelShader) == GPU_OK;
  }

  bool Frame() {
    device->SetSamplerState(0, GPU_SAMP_MIPFILTER, mipFilter);
    device->Clear(0, nullptr, GPU_CLEAR_TARGET | GPU_CLEAR_ZBUFFER, 0xFF102030u, 1.0f, 0);
    device->BeginScene();
    for (int layer = 0; layer < kLayers; ++layer) {
      device->SetStreamSource(0, vb[layer], 0, sizeof(MeshVertex));
      if (device->DrawIndexedPrimitive(GPU_PT_TRIANGLELIST, 0, 0, vertexCount, 0, triangleCount) !=
          GPU_OK)
        return false;
    }
    device->EndScene();
    return device->Present() == GPU_OK;
  }

  ~Scene() {
    if (device) {
      device->SetStreamSource(0, nullptr, 0, 0);
      device->SetIndices(nullptr);
      device->SetTexture(0, nullptr);
      device->SetVertexShader(nullptr);
      device->SetPixelShader(nullptr);
    }
    if (pixelShader)
      pixelShader->Release();
    for (CGpuVertexBuffer* b : vb)
      if (b)
        b->Release();
    if (ib)
      ib->Release();
    if (texture)
      texture->Release();
    if (shader)
      shader->Release();
    if (device)
      device->Release();
    if (factory)
      factory->Release();
  }
};

void RunScene(benchmark::State& state, std::uint32_t mipFilter, std::uint32_t threads,
              bool pixelShader) {
  Scene scene;
  scene.mipFilter = mipFilter;
  if (!scene.Build(threads) || (pixelShader && !scene.UsePixelShader())) {
    state.SkipWithError("scene setup failed");
    return;
  }
  for (auto _ : state) {
    if (!scene.Frame()) {
      state.SkipWithError("frame failed");
      return;
    }
  }
  const double frames = double(state.iterations());
  const double pixels = frames * kLayers * kWidth * (kHeight / 2.0);
  state.counters["threads"] = scene.device->SoftwareRasterizer()->Threads();
  state.counters["triangles"] = kLayers * scene.triangleCount;
  state.counters["fps"] = benchmark::Counter(frames, benchmark::Counter::kIsRate);
  state.counters["Mpix/s"] = benchmark::Counter(pixels / 1e6, benchmark::Counter::kIsRate);
}

std::string s_llvmpipeError;  // why the peer could not run, if it could not

void RunLlvmpipe(benchmark::State& state, bool linearMips, std::uint32_t threads) {
  CLlvmpipeScene scene;
  if (!scene.Build(threads, linearMips, &s_llvmpipeError)) {
    state.SkipWithError(("llvmpipe: " + s_llvmpipeError).c_str());
    return;
  }
  for (auto _ : state) {
    if (!scene.Frame()) {
      s_llvmpipeError = "a frame failed";
      state.SkipWithError("llvmpipe: frame failed");
      return;
    }
  }
  const double frames = double(state.iterations());
  state.counters["threads"] = threads;
  state.counters["fps"] = benchmark::Counter(frames, benchmark::Counter::kIsRate);
  state.counters["Mpix/s"] = benchmark::Counter(frames * kLayers * kWidth * (kHeight / 2.0) / 1e6,
                                                benchmark::Counter::kIsRate);
}

// Mean difference per colour channel (0..255) between one frame of ours and
// one of llvmpipe, both with point mip filtering on every core: a check that
// the two draw the same scene. Negative when llvmpipe cannot run.
double PictureDifference(std::uint32_t threads) {
  CLlvmpipeScene peer;
  std::string error;
  if (!peer.Build(threads, false, &error) || !peer.Frame())
    return -1;
  Scene ours;
  ours.mipFilter = GPU_TEXF_POINT;
  if (!ours.Build(threads) || !ours.Frame())
    return -1;
  const std::vector<std::uint32_t> theirs = peer.Picture();
  const std::vector<std::uint32_t>& mine = ours.capture.Pixels();
  if (mine.size() != theirs.size())
    return -1;
  double sum = 0;
  for (std::size_t i = 0; i < mine.size(); ++i)
    for (int shift = 0; shift < 24; shift += 8)
      sum += std::abs(int((mine[i] >> shift) & 0xFF) - int((theirs[i] >> shift) & 0xFF));
  return sum / (3.0 * double(mine.size()));
}

}  // namespace

int main(int argc, char** argv) {
  const std::uint32_t cores = std::max(1u, std::thread::hardware_concurrency());
  const std::uint32_t threadCounts[] = {1, cores};
  const struct {
    const char* name;
    std::uint32_t mipFilter;
  } filters[] = {{"point_mips", GPU_TEXF_POINT}, {"linear_mips", GPU_TEXF_LINEAR}};
  auto name = [](const char* filter, const char* who, std::uint32_t threads) {
    return std::string("scene/") + filter + "/" + who + "/" + std::to_string(threads) + "t";
  };
  for (const auto& f : filters)
    for (std::uint32_t threads : threadCounts) {
      benchmark::RegisterBenchmark(name(f.name, "ours", threads).c_str(), RunScene, f.mipFilter,
                                   threads, false)
          ->Unit(benchmark::kMillisecond)
          ->UseRealTime();
      benchmark::RegisterBenchmark(name(f.name, "llvmpipe", threads).c_str(), RunLlvmpipe,
                                   f.mipFilter == GPU_TEXF_LINEAR, threads)
          ->Unit(benchmark::kMillisecond)
          ->UseRealTime();
    }
  for (std::uint32_t threads : threadCounts)
    benchmark::RegisterBenchmark(name("point_mips", "ours_pixel_shader", threads).c_str(), RunScene,
                                 GPU_TEXF_POINT, threads, true)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
  benchmark::Initialize(&argc, argv);
  CollectingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);

  std::printf(
      "\nReference scene, frames per second by wall time, and how many times faster ours "
      "is than llvmpipe with the same number of threads (llvmpipe: LP_NUM_THREADS, 0 for "
      "one thread)\n");
  for (const auto& f : filters)
    for (std::uint32_t threads : threadCounts) {
      const std::string ours = name(f.name, "ours", threads) + "/real_time";
      const std::string theirs = name(f.name, "llvmpipe", threads) + "/real_time";
      if (!reporter.realTimes.count(ours))
        continue;
      const double oursFps = 1e3 / reporter.realTimes[ours];
      if (!reporter.realTimes.count(theirs)) {
        std::printf("  %-11s %u thread%s: ours %.1f fps\n", f.name, threads, threads > 1 ? "s" : "",
                    oursFps);
        continue;
      }
      std::printf("  %-11s %u thread%s: ours %.1f fps, llvmpipe %.1f fps, ratio %.2f\n", f.name,
                  threads, threads > 1 ? "s" : "", oursFps, 1e3 / reporter.realTimes[theirs],
                  reporter.RealRatio(theirs, ours));
    }
  if (!s_llvmpipeError.empty()) {
    std::printf("  llvmpipe skipped: %s\n", s_llvmpipeError.c_str());
    return 0;
  }
  const double difference = PictureDifference(cores);
  if (difference >= 0)
    std::printf("  mean difference between the two pictures: %.2f of 255 per channel\n",
                difference);
  return 0;
}
