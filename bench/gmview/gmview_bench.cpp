// The game view over the demo map "valley" of the built content at 1024 x
// 768 on the software device: 600 frames of the frame system's draw, in
// which the game view runs its world pass (map update, agents, the
// reflection and main passes) and its scene render, the camera circling
// the map's centre. Printed beside it, in the same process, the map's own
// frame along the generated full map's camera path (map_frame_bench's
// run), and the ratio of the two (wall time: the device rasterises on
// threads of its own).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "base/rtl/exe/archsync.h"
#include "base/rtl/exe/exeio_testutil.h"
#include "base/rtl/file.h"
#include "base/rtl/propctx.h"
#include "base/rtl/time.h"
#include "bench/benchcontent.h"
#include "bench/benchdevice.h"
#include "bench/benchmapframe.h"
#include "bench/benchreport.h"
#include "engine/frame/frame.h"
#include "engine/frame/framepriv.h"
#include "engine/gr/grdevice.h"
#include "engine/gr/grmodel.h"
#include "engine/gr/grrender.h"
#include "engine/gr/grtrans.h"
#include "engine/map/map.h"
#include "engine/map/proof/mapfull_build.h"
#include "engine/model/mdlapi.h"
#include "engine/model/mdlview.h"
#include "game/param/param.h"
#include "game/pref/pref.h"
#include "game/ui/game/gmview.h"
#include "platform/window/window.h"

namespace {

constexpr u32 kWidth = 1024, kHeight = 768;
constexpr u32 kGameViewFrames = 600;
constexpr u32 kPathFrames = 1000;

void BM_GameViewValley(benchmark::State& state) {
  HGrDevice device = BenchCreateDevice(kWidth, kHeight);
  if (!device) {
    state.SkipWithError("no device");
    return;
  }
  {
    BenchContext context;
    BenchDisk disk;
    std::vector<u8> image;
    const u32 map = disk.Open() ? BenchLoadContent(&disk, &image) : 0;
    if (!BenchCreateContentMap(&disk, map, image)) {
      state.SkipWithError("the valley could not be loaded (build the content first)");
    } else {
      FrameInitialize(kWidth, kHeight);
      const u32 root = FrameCreate(0, 0, 0, &FrameBaseProc, nullptr, nullptr);
      float screen[2];
      FrameGetScreenDims(screen);
      const float pos[2] = {0, 0};
      FrameSetRect(root, pos, screen);
      u32 connectFlags = 0;
      const u32 view = FrameCreate(root, 0x80, 6, &GmViewProc, &connectFlags, nullptr);
      float rect[4];
      MapGetRect(rect);
      const float cx = (rect[0] + rect[2]) * 0.5f, cy = (rect[1] + rect[3]) * 0.5f;
      const float radius = (rect[2] - rect[0]) * 0.3f;
      const float ground = MapQueryTerrainAltitude(cx, cy, 0.0f);
      GmViewState* s = GmViewGetState();
      s->cameraFov = 1.3089970f;
      u32 frame = 0;
      auto draw = [&] {
        const float angle = 6.2831853f * float(frame % kGameViewFrames) / kGameViewFrames;
        s->cameraPosition[0] = cx + radius * std::cos(angle);
        s->cameraPosition[1] = cy + radius * std::sin(angle);
        s->cameraPosition[2] = ground - 900.0f;
        s->cameraTarget[0] = cx;
        s->cameraTarget[1] = cy;
        s->cameraTarget[2] = ground - 100.0f;
        TimeAdvance(16);
        FrameLayoutPass();
        IFrame::SysDrawFrame(1.0f / 60);
        disk.io.RunAll();
        GrDeviceEndFrame(device);
        ++frame;
      };
      // A first lap outside the timing: the textures and models load.
      for (u32 i = 0; i < 60; ++i)
        draw();
      for (auto _ : state)
        draw();
      state.counters["frames/s"] =
          benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
      FrameDestroy(view);
      FrameShutdown();
    }
  }
  HandleClose(device);
  WinShutdown();
}

// The map's own frame along the generated full map's camera path, as
// map_frame_bench measures it.
void BM_MapCameraPath(benchmark::State& state) {
  HGrDevice device = BenchCreateDevice(kWidth, kHeight);
  if (!device) {
    state.SkipWithError("no device");
    return;
  }
  {
    BenchContext context;
    GrTransformPerspective(GR_TRANSFORM_PROJECTION, 1.2f, 40000.0f, GR_PERSPECTIVE_HORIZONTAL);
    BenchDisk disk;
    bool built = disk.Open();
    if (built) {
      built = BenchCreateFullMap(disk.io);
    }
    if (!built) {
      state.SkipWithError("the full map could not be built");
    } else {
      u32 frame = 0;
      auto draw = [&] { BenchDrawMapPathFrame(device, disk.io, frame++, kPathFrames); };
      for (u32 i = 0; i < 60; ++i)
        draw();
      for (auto _ : state)
        draw();
      state.counters["frames/s"] =
          benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    }
  }
  HandleClose(device);
  WinShutdown();
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::RegisterBenchmark("gmview/valley", BM_GameViewValley)
      ->Iterations(kGameViewFrames)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();
  benchmark::RegisterBenchmark("map/camera_path", BM_MapCameraPath)
      ->Iterations(kGameViewFrames)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();
  benchmark::Initialize(&argc, argv);
  CollectingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const std::string ours = "gmview/valley/iterations:600/real_time";
  const std::string reference = "map/camera_path/iterations:600/real_time";
  if (reporter.realTimes.count(ours) && reporter.realTimes.count(reference))
    std::printf("\nthe game view over the valley draws at %.3f of the map's camera-path frame rate\n",
                reporter.RealRatio(reference, ours));
  return 0;
}
