// The full generated map (engine/map/proof/mapfull_build.h) along its camera
// path at 1024 x 768 on the software graphics device through the Direct3D
// 9-class back end: each frame the map's update, its reflection and main
// passes (terrain, props, ground cover, sky and water) and the drawing of
// what they collected, in frames per second.
#include <benchmark/benchmark.h>

#include <string>

#include "base/rtl/exe/exeio_testutil.h"
#include "base/rtl/file.h"
#include "base/rtl/propctx.h"
#include "base/rtl/time.h"
#include "bench/benchdevice.h"
#include "bench/benchmapframe.h"
#include "bench/benchmapscene.h"
#include "engine/gr/grdevice.h"
#include "engine/gr/grmodel.h"
#include "engine/gr/grrender.h"
#include "engine/gr/grtrans.h"
#include "engine/map/map.h"
#include "engine/map/proof/mapfull_build.h"
#include "engine/model/mdlapi.h"
#include "engine/model/mdlview.h"
#include "platform/window/window.h"

namespace {

constexpr u32 kWidth = 1024, kHeight = 768;
constexpr u32 kPathFrames = 1000;

// The device, the in-memory archive and disk with the map's files, and the
// map created from its bloated stream.
struct Scene : BenchMapScene {
  bool Build() {
    device = BenchCreateDevice(kWidth, kHeight);
    if (!device)
      return false;
    context = PropContextCreate(PROP_FLAG_INTERACTIVE);
    PropContextSet(context);
    for (u32 slot = 0; slot < GR_TRANSFORMS; ++slot)
      GrTransformLoadIdentity(slot);
    GrTransformPerspective(GR_TRANSFORM_PROJECTION, 1.2f, 40000.0f, GR_PERSPECTIVE_HORIZONTAL);
    return Open() && BenchCreateFullMap(io);
  }

  // One frame of the path: view, update, both passes, the draw and the
  // end of the frame.
  void Frame(u32 frame) { drawnModels += BenchDrawMapPathFrame(device, io, frame, kPathFrames); }

  u64 drawnModels = 0;
};

void BM_FullMapCameraPath(benchmark::State& state) {
  Scene scene;
  if (!scene.Build()) {
    state.SkipWithError("the map or the device could not be set up");
    return;
  }
  // A first lap outside the timing: the terrain's work and the models' loads
  // around the path are done.
  u32 frame = 0;
  for (; frame < 60; ++frame)
    scene.Frame(frame);
  scene.drawnModels = 0;
  for (auto _ : state)
    scene.Frame(frame++);
  state.counters["frames/s"] =
      benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["models/frame"] = double(scene.drawnModels) / double(state.iterations());
}
// Wall time: the device rasterises on threads of its own.
BENCHMARK(BM_FullMapCameraPath)->Unit(benchmark::kMillisecond)->MinTime(5.0)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
