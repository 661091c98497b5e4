// Fuzz target of reading a map image: loading it as a Bloated client map,
// bloating it as a Stripped one, and refining visibility heights from it.
#include <vector>

#include "engine/map/mapint.h"
#include "engine/map/mapvisdata.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > 0xFFFFFFFF)
    return 0;
  // The image sits in a buffer of its own size so reads past it are caught.
  std::vector<u8> image(data, data + size);
  MsProgress progress;
  if (MapContext* map =
          MapDataLoad(MAP_TYPE_CLIENT, u"\x110\x100", 0, u32(size), image.data(), &progress)) {
    float tops[MAP_VISDATA_CELLS] = {};
    for (u32 cy = 0; map->visData && cy < map->visData->rows && cy < 8; ++cy)
      for (u32 cx = 0; cx < map->visData->columns && cx < 8; ++cx)
        MapVisDataRefine(map->visData, cx, cy, tops);
    MapDataDestroy(map);
  }
  progress.Init(nullptr, 0);
  TArray<u8> out;
  MapDataConvert(u"\x110\x100", u32(size), image.data(), MAP_TYPE_CLIENT, MAP_STAGE_BLOAT,
                 &progress, &out);
  return 0;
}
