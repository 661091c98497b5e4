// The map's terrain pipeline on a 512 x 512-cell terrain (16 x 16 chunks):
// the bloat of the Stripped image (height decode, intensity bake, bloated
// writer) and the load of the Bloated one (import into the map store), in
// cells per second.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "base/rtl/file.h"
#include "engine/map/mapchunk.h"
#include "engine/map/mapint.h"
#include "tools/mapwrite/mapwrite.h"
#include "tools/mapwrite/terrainwrite.h"

namespace {

using namespace ITerrain;

constexpr u32 CHUNKS = 16;
constexpr u32 CELLS = CHUNKS * 32;
constexpr u32 FILE_ID = 0x10;

std::u16string Name() {
  char16_t name[3];
  FileIdToName(FILE_ID, name);
  return std::u16string(name, 2);
}

MapBytes StrippedMap() {
  TrnStrippedHeaderCodes header;
  TrnWriteChunkValues values;
  values.dimsX = values.dimsY = CELLS;
  std::vector<TrnHeightChunkCode> codes;
  for (u32 c = 0; c < CHUNKS * CHUNKS; ++c)
    codes.push_back(TrnReliefChunk(c + 1));
  const size_t cells = size_t(CELLS) * CELLS;
  for (size_t i = 0; i < cells; ++i)
    values.tileIds.push_back(u8((i / 7) % 3));
  values.tileTypes = {4, 5, 6};
  values.tileFlags = {0x01, 0x05, 0x7F};
  for (size_t i = 0; i < cells / 4; ++i)
    values.variants.push_back(u8(i * 37));
  const float side = 96.0f * CELLS;
  MapWriteParamsValues params{{-side / 2, -side / 2, side / 2, side / 2}, 3u << 24, {1, 2, 3, 4}};
  CMapFileWriter w;
  w.AddChunk(MAP_CHUNKID_HEADER, MAP_STAGE_STRIP, MapWriteHeader());
  w.AddChunk(MAP_CHUNKID_MAP_PARAMETERS, MAP_STAGE_STRIP, MapWriteParams(params, Name()));
  w.AddChunk(MAP_CHUNKID_TERRAIN, MAP_STAGE_STRIP, TrnWriteStrippedChunk(header, codes, values));
  w.AddDependencies(MAP_CHUNKID_TERRAIN, MAP_STAGE_STRIP, {u"tiles/grass.tex", u"tiles/rock.tex"});
  return w.Image();
}

bool Bloat(const MapBytes& stripped, TArray<u8>* out) {
  MsProgress progress;
  out->SetCount(0);
  return MapDataConvert(Name().c_str(), u32(stripped.size()), stripped.data(), MAP_TYPE_CLIENT,
                        MAP_STAGE_BLOAT, &progress, out);
}

void BM_TerrainBloat(benchmark::State& state) {
  const MapBytes stripped = StrippedMap();
  TArray<u8> out;
  for (auto _ : state) {
    if (!Bloat(stripped, &out)) {
      state.SkipWithError("bloat failed");
      return;
    }
    benchmark::DoNotOptimize(out.Ptr());
  }
  state.counters["cells"] = benchmark::Counter(double(CELLS) * CELLS * double(state.iterations()),
                                               benchmark::Counter::kIsRate);
}
BENCHMARK(BM_TerrainBloat)->Unit(benchmark::kMillisecond);

void BM_TerrainLoad(benchmark::State& state) {
  TArray<u8> bloated;
  if (!Bloat(StrippedMap(), &bloated)) {
    state.SkipWithError("bloat failed");
    return;
  }
  for (auto _ : state) {
    MsProgress progress;
    MapContext* map = MapDataLoad(MAP_TYPE_CLIENT, Name().c_str(), 0, bloated.Count(),
                                  bloated.Ptr(), &progress);
    if (!map) {
      state.SkipWithError("load failed");
      return;
    }
    MapDataDestroy(map);
  }
  state.counters["cells"] = benchmark::Counter(double(CELLS) * CELLS * double(state.iterations()),
                                               benchmark::Counter::kIsRate);
}
BENCHMARK(BM_TerrainLoad)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
