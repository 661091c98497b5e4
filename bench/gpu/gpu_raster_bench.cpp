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
// The GPU device (our device drawing through OpenGL 3.3 core, here on
// llvmpipe with as many threads) draws the same scene through the same
// calls: the vertex program translated and run by OpenGL from buffers kept
// there, the pixels by OpenGL, each frame read back at Present.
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
#include "bench/gpu/device_scene.h"
#include "bench/gpu/llvmpipe_scene.h"
#include "bench/gpu/reference_scene.h"
#include "platform/gpu/gl/gl_api.h"
#include "platform/gpu/gl/gl_device.h"
#include "platform/gpu/gpu_log.h"
#include "platform/gpu/gpu_ps_test_util.h"
#include "platform/gpu/gpu_raster.h"
#include "platform/gpu/gpu_test_util.h"

using namespace gputest;

namespace {

std::string s_gpuError;  // why the GPU device could not run, if it could not

// Makes the next OpenGL context start llvmpipe with `threads` threads (1:
// everything on the calling thread): the display is initialised afresh.
void LlvmpipeThreads(std::uint32_t threads) {
  setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
  setenv("GALLIUM_DRIVER", "llvmpipe", 1);
  setenv("LP_NUM_THREADS", std::to_string(threads > 1 ? threads : 0).c_str(), 1);
  const auto getDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
      eglGetProcAddress("eglGetPlatformDisplayEXT"));
  if (getDisplay)
    eglTerminate(getDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr));
}

void RunScene(benchmark::State& state, std::uint32_t mipFilter, std::uint32_t threads,
              bool pixelShader, bool gpu) {
  GpuDeviceChoice choice;
  if (gpu) {
    LlvmpipeThreads(threads);
    const GpuLogSink old = GpuSetLogSink([](const char*) {});
    choice = GpuChooseDevice(GPU_DEVICE_GPU);
    GpuSetLogSink(old);
    if (!choice.gpu) {
      s_gpuError = choice.reason;
      state.SkipWithError(("GPU device: " + choice.reason).c_str());
      return;
    }
  }
  DeviceScene scene;
  scene.mipFilter = mipFilter;
  if (!scene.Build(threads, gpu ? &choice.config : nullptr) ||
      (pixelShader && !scene.UsePixelShader())) {
    state.SkipWithError("scene setup failed");
    return;
  }
  // The first frame starts the threads and touches every buffer for the
  // first time: it is drawn before the timing starts.
  if (!scene.Frame()) {
    state.SkipWithError("frame failed");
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
  // As for ours: the first frame (where llvmpipe compiles its shaders) is
  // not timed.
  if (!scene.Frame()) {
    s_llvmpipeError = "a frame failed";
    state.SkipWithError("llvmpipe: frame failed");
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
  DeviceScene ours;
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
                                   threads, false, false)
          ->Unit(benchmark::kMillisecond)
          ->UseRealTime();
      benchmark::RegisterBenchmark(name(f.name, "gpu_device", threads).c_str(), RunScene,
                                   f.mipFilter, threads, false, true)
          ->Unit(benchmark::kMillisecond)
          ->UseRealTime();
      benchmark::RegisterBenchmark(name(f.name, "llvmpipe", threads).c_str(), RunLlvmpipe,
                                   f.mipFilter == GPU_TEXF_LINEAR, threads)
          ->Unit(benchmark::kMillisecond)
          ->UseRealTime();
    }
  for (std::uint32_t threads : threadCounts)
    benchmark::RegisterBenchmark(name("point_mips", "ours_pixel_shader", threads).c_str(), RunScene,
                                 GPU_TEXF_POINT, threads, true, false)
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
      const std::string gpu = name(f.name, "gpu_device", threads) + "/real_time";
      if (reporter.realTimes.count(gpu))
        std::printf("  %-11s %u thread%s: GPU device %.1f fps, software device %.1f fps, ratio %.2f\n",
                    f.name, threads, threads > 1 ? "s" : "", 1e3 / reporter.realTimes[gpu],
                    oursFps, reporter.RealRatio(ours, gpu));
      if (!reporter.realTimes.count(theirs)) {
        std::printf("  %-11s %u thread%s: ours %.1f fps\n", f.name, threads, threads > 1 ? "s" : "",
                    oursFps);
        continue;
      }
      std::printf("  %-11s %u thread%s: ours %.1f fps, llvmpipe %.1f fps, ratio %.2f\n", f.name,
                  threads, threads > 1 ? "s" : "", oursFps, 1e3 / reporter.realTimes[theirs],
                  reporter.RealRatio(theirs, ours));
    }
  if (!s_gpuError.empty())
    std::printf("  GPU device skipped: %s\n", s_gpuError.c_str());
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
