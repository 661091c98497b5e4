// Frames per second of a reference scene through the whole device: 20,000
// textured, lit, fogged triangles through the generated vs_1_1 shader at
// 1024 x 768, five layers each covering half the screen (2.5 times overdraw),
// drawn back to front with the depth test on so that every pixel is shaded.
// The pixel-shaded variant draws the same scene through a ps_2_0 program
// (texture times diffuse, desaturated by a quarter) instead of the stage.
// Argument: rasteriser threads (the caller's included; 0 = all cores).
// Counters: fps, and Mpix/s of shaded pixels.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

#include "platform/gpu/gpu_raster.h"
#include "platform/gpu/gpu_ps_test_util.h"
#include "platform/gpu/gpu_test_util.h"

using namespace gputest;

namespace {

constexpr std::uint32_t kWidth = 1024, kHeight = 768;
constexpr int kLayers = 5;
constexpr int kGridX = 50, kGridY = 40;  // 4,000 triangles per layer

struct MeshVertex {
  float p[3], n[3], t[2];
};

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
    // A 256 x 256 texture with a full mip chain.
    if (device->CreateTexture(256, 256, 0, 0, GPU_FMT_A8R8G8B8, GPU_POOL_MANAGED, &texture) !=
        GPU_OK)
      return false;
    for (std::uint32_t l = 0; l < texture->GetLevelCount(); ++l) {
      GpuImage& image = texture->Level(0, l);
      for (std::uint32_t y = 0; y < image.height; ++y)
        for (std::uint32_t x = 0; x < image.width; ++x) {
          const std::uint32_t c = 0xFF000000u | ((x * 7 + l * 40) & 0xFF) << 16 |
                                  ((y * 5) & 0xFF) << 8 | (((x ^ y) * 3) & 0xFF);
          std::memcpy(image.Row(y) + x * 4, &c, 4);
        }
    }
    // Layers: planes at depths 3.0 (back) to 2.2 (front), each covering the
    // full width and half the height of the screen, with rippled normals.
    for (int layer = 0; layer < kLayers; ++layer) {
      const float z = 3.0f - 0.2f * layer;
      const float top = 0.125f * layer;  // of the screen height
      std::vector<MeshVertex> v;
      for (int j = 0; j <= kGridY; ++j)
        for (int i = 0; i <= kGridX; ++i) {
          const float sx = float(i) / kGridX, sy = top + 0.5f * float(j) / kGridY;
          // Clip x = 2 * px / z with px in view space; the shader's row 0 doubles x.
          const float px = (sx * 2 - 1) * z / 2, py = (1 - sy * 2) * z / 2;
          const float a = sx * 12 + layer, b = sy * 9;
          const float n[3] = {0.4f * std::sin(a), 0.4f * std::cos(b), -1.0f};
          v.push_back({{px, py, z}, {n[0], n[1], n[2]}, {sx * 6, sy * 4}});
        }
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
    std::vector<std::uint16_t> indices;
    for (int j = 0; j < kGridY; ++j)
      for (int i = 0; i < kGridX; ++i) {
        const std::uint16_t a = std::uint16_t(j * (kGridX + 1) + i), b = a + 1,
                            c = std::uint16_t(a + kGridX + 1), d = c + 1;
        indices.insert(indices.end(), {a, b, c, b, d, c});
      }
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

void RunScene(benchmark::State& state, std::uint32_t mipFilter, bool pixelShader = false) {
  Scene scene;
  scene.mipFilter = mipFilter;
  if (!scene.Build(std::uint32_t(state.range(0))) || (pixelShader && !scene.UsePixelShader())) {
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

void BM_ReferenceScene(benchmark::State& state) {
  RunScene(state, GPU_TEXF_POINT);
}
void BM_ReferenceSceneTrilinear(benchmark::State& state) {
  RunScene(state, GPU_TEXF_LINEAR);
}
void BM_ReferenceScenePixelShader(benchmark::State& state) {
  RunScene(state, GPU_TEXF_POINT, true);
}
BENCHMARK(BM_ReferenceScene)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReferenceSceneTrilinear)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReferenceScenePixelShader)
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
