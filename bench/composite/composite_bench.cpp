// Repainting a full-size (512 x 512) player composite: the eight components
// painted into the skin and armour textures, each dyed through its mask,
// against copying the same rectangles without dye. Prints composites per
// second and the ratio.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/rtl/propctx.h"
#include "bench/benchreport.h"
#include "engine/gr/grdevice.h"
#include "engine/gr/grimage.h"
#include "engine/gr/grrecord.h"
#include "engine/gr/grtexmod.h"
#include "game/composite/compositeint.h"
#include "game/const/const.h"
#include "game/const/constqct.h"
#include "tools/constwrite/constwrite.h"

namespace {

constexpr u32 COMPONENTS = 8;

// Rectangles of profession 1, sex 0: each component a 64 x 64 band in the
// 512 x 512 skin texture and a 32 x 32 one in the 256 x 256 armour texture.
bool LoadRectangles() {
  std::string source = "row\trectangles\n";
  for (u32 blit : {0u, 1u})
    for (u32 c = 0; c < COMPONENTS; ++c) {
      const u32 size = blit == 0 ? 64 : 32;
      const u32 row = ((1 * 2 + 0) * 6 + blit) * 8 + c;
      source += std::to_string(row) + "\t" + std::to_string(c * size) + ";0;" +
                std::to_string(c * size + size) + ";" + std::to_string(size) + "\n";
    }
  const ConstTableSchema* schema = ConstTableFindSchema("composite");
  ConstWriteTable table;
  std::string error;
  if (!schema || !ConstWriteParse(*schema, source, "composite", &table, &error))
    return false;
  const std::vector<u8> bytes = ConstWriteBytes(table);
  return ConstTableLoad(schema->id, bytes.data(), u32(bytes.size()));
}

HGrTexture Solid(u32 size, u32 argb, bool halfMask) {
  const Coord2u dims{size, size};
  u8** bits = GrImageAlloc(GR_FORMAT_ARGB_8888, dims, 1, nullptr);
  for (u32 y = 0; y < size; ++y)
    for (u32 x = 0; x < size; ++x) {
      const u32 v = halfMask ? (x < size / 2 ? 0xFFFFFFFF : 0) : argb;
      std::memcpy(bits[0] + 4 * (y * size + x), &v, 4);
    }
  HGrTexture t = GrTextureCreate(bits, GR_FORMAT_ARGB_8888, dims, 1, 0);
  GrImageFree(bits);
  return t;
}

struct Scene {
  PropContext* context = nullptr;
  CGrRecorder recorder;
  HGrDevice device = nullptr;
  HGrTexture skin = nullptr, armour = nullptr, piece = nullptr, mask = nullptr;
  CompositeColor colour{{0.1f, 1.0f, 2.0f, 0.8f, 0.9f}};
  Scene() {
    context = PropContextCreate(PROP_FLAG_INTERACTIVE);
    PropContextSet(context);
    device = GrDeviceCreate(DDI_INTERFACE_DX9, 0, nullptr);
    GrTextureSetModificationLimit(false);
    LoadRectangles();
    skin = ICompositeTextureCreate(0, 0, 0);
    armour = ICompositeTextureCreate(1, 0, 0);
    piece = Solid(64, 0xFF806040, false);
    mask = Solid(64, 0, true);
  }
  ~Scene() {
    for (HGrTexture t : {skin, armour, piece, mask})
      HandleClose(t);
    GrTextureSetModificationLimit(true);
    if (device)
      HandleClose(device);
    ConstTablesReset();
    PropContextSet(nullptr);
    PropContextDestroy(context);
  }
  void Paint(bool dyed) {
    for (u32 c = 0; c < COMPONENTS; ++c) {
      ICompositePaintInto(skin, piece, 1, 0, 0, c, 0, COMPOSITE_BLT_BLEND,
                          dyed ? &colour : nullptr, dyed ? mask : nullptr);
      ICompositePaintInto(armour, piece, 1, 0, 1, c, 0, 0, dyed ? &colour : nullptr,
                          dyed ? mask : nullptr);
    }
    // What a device would see: every queued change applied.
    Coord2u dims;
    u32 levels, flags;
    for (HGrTexture t : {skin, armour})
      DdiTextureGetLevelInfo(IGrTextureGetId(IGrTextureFromHandle(t)), &dims, &levels, &flags);
  }
};

void BM_Repaint(benchmark::State& state) {
  Scene scene;
  for (auto _ : state)
    scene.Paint(true);
  state.SetItemsProcessed(int64_t(state.iterations()));
}

void BM_CopyWithoutDye(benchmark::State& state) {
  Scene scene;
  for (auto _ : state)
    scene.Paint(false);
  state.SetItemsProcessed(int64_t(state.iterations()));
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::RegisterBenchmark("composite/repaint_dyed", BM_Repaint);
  benchmark::RegisterBenchmark("composite/copy_plain", BM_CopyWithoutDye);
  benchmark::Initialize(&argc, argv);
  CollectingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const std::string ours = "composite/repaint_dyed";
  const std::string reference = "composite/copy_plain";
  if (reporter.times.count(ours) && reporter.times.count(reference))
    std::printf("\n512 x 512 player composite: %.0f dyed repaints/s, %.0f plain copies/s; dyeing "
                "runs at %.3f of the plain copy\n",
                1e9 / reporter.times[ours], 1e9 / reporter.times[reference],
                reporter.Ratio(reference, ours));
  return 0;
}
