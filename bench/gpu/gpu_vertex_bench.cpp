// Vertices per second through a skinned, lit vs_1_1 shader of the kind the
// back end generates: one bone per vertex from the palette at c53, one
// directional light with ambient, one texture coordinate set and fog.
#include <benchmark/benchmark.h>

#include <vector>

#include "platform/gpu/gpu_test_util.h"

using namespace gputest;

namespace {

struct SkinnedVertex {
  float position[3];
  std::uint8_t bone[4];
  float normal[3];
  float tex[2];
};

constexpr std::uint32_t kVertices = 65536;
constexpr std::uint32_t kBones = 67;

std::vector<SkinnedVertex> MakeVertices() {
  std::vector<SkinnedVertex> v(kVertices);
  for (std::uint32_t i = 0; i < kVertices; ++i) {
    const float f = float(i) / kVertices;
    v[i] = {{f, 1.0f - f, 0.5f}, {std::uint8_t(i % kBones), 0, 0, 0}, {0.0f, f, 1.0f}, {f, f}};
  }
  return v;
}

std::vector<float> MakeConstants() {
  std::vector<float> c(256 * 4, 0.0f);
  for (int r = 0; r < 4; ++r)
    c[r * 4 + r] = 1.0f;  // view-projection
  for (int i = 0; i < 4; ++i)
    c[4 * 4 + i] = 0.25f;  // ambient
  c[8 * 4 + 2] = -1.0f;    // light direction
  for (int i = 0; i < 4; ++i)
    c[9 * 4 + i] = 0.5f;                          // light colour
  c[10 * 4 + 2] = 0.0625f, c[10 * 4 + 3] = 1.0f;  // fog
  c[13 * 4 + 2] = 1.0f;                           // view row 2
  for (std::uint32_t k = 0; k < kBones; ++k) {
    float* rows = &c[(53 + k * 3) * 4];
    rows[0] = 1, rows[3] = float(k), rows[5] = 1, rows[10] = 1;
  }
  return c;
}

// The interpreter alone, vertices already in its registers.
void BM_SkinnedLitInterpreter(benchmark::State& state) {
  const auto tokens = SkinnedLitShader();
  GpuVsProgram program;
  if (GpuVsValidate(tokens.data(), tokens.size(), 256, &program, nullptr) != GPU_VS_OK) {
    state.SkipWithError("shader rejected");
    return;
  }
  const auto constants = MakeConstants();
  GpuVsContext context = {};
  GpuVsPrepareConstants(program, reinterpret_cast<const float(*)[4]>(constants.data()), 256,
                        &context);
  float sink = 0;
  std::uint32_t i = 0;
  for (auto _ : state) {
    for (std::uint32_t lane = 0; lane < GPU_VS_LANES; ++lane, ++i) {
      const float position[4] = {float(i & 255) * 0.01f, 0, 0, 1};
      const float bone[4] = {0, 0, float(i % kBones) / 255.0f, 0};
      const float normal[4] = {0, 0, 1, 1};
      context.SetInput(0, lane, position);
      context.SetInput(1, lane, bone);
      context.SetInput(2, lane, normal);
    }
    GpuVsRun(program, &context);
    sink += context.Output(GPU_VSOUT_POS, 0);
  }
  benchmark::DoNotOptimize(sink);
  state.SetItemsProcessed(state.iterations() * GPU_VS_LANES);
}
BENCHMARK(BM_SkinnedLitInterpreter);

// Whole draws through the device: fetch by declaration, shader, output records.
// Argument: worker threads besides the caller's.
void BM_SkinnedLitDraw(benchmark::State& state) {
  DeviceFixture f;
  f.device->SetRasterizer(nullptr);
  f.device->SetVertexThreads(std::uint32_t(state.range(0)));
  const auto tokens = SkinnedLitShader();
  CGpuVertexShader* vs = nullptr;
  CGpuVertexBuffer* vb = nullptr;
  if (f.device->CreateVertexShader(tokens.data(), tokens.size(), &vs) != GPU_OK ||
      f.device->CreateVertexBuffer(kVertices * sizeof(SkinnedVertex), GPU_USAGE_WRITEONLY, 0,
                                   GPU_POOL_MANAGED, &vb) != GPU_OK) {
    state.SkipWithError("setup failed");
    return;
  }
  void* data = nullptr;
  vb->Lock(0, 0, &data, 0);
  const auto vertices = MakeVertices();
  std::memcpy(data, vertices.data(), vertices.size() * sizeof(SkinnedVertex));
  vb->Unlock();
  const auto constants = MakeConstants();
  f.device->SetVertexShaderConstantF(0, constants.data(), 256);
  f.device->SetFVF(GPU_FVF_XYZB1 | GPU_FVF_LASTBETA_D3DCOLOR | GPU_FVF_NORMAL | 0x100);
  f.device->SetVertexShader(vs);
  f.device->SetStreamSource(0, vb, 0, sizeof(SkinnedVertex));
  f.device->BeginScene();
  for (auto _ : state) {
    if (f.device->DrawPrimitive(GPU_PT_POINTLIST, 0, kVertices) != GPU_OK) {
      state.SkipWithError("draw failed");
      break;
    }
  }
  f.device->EndScene();
  state.SetItemsProcessed(state.iterations() * kVertices);
  vs->Release();
  vb->Release();
}
BENCHMARK(BM_SkinnedLitDraw)->Arg(0)->Arg(3)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
