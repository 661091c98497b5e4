// Shared by the camera tests and benchmark: a generated terrain loaded
// through the map pipeline into slot 5, its vertex heights given by a
// function of the vertex column and row (row 0 at the north edge, y =
// maxY), after one frame of the map. The map rectangle is {0, 0, cols x 3072, rows x 3072}.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "base/rtl/propctx.h"
#include "engine/map/map.h"
#include "engine/map/mapint.h"
#include "engine/map/maptest_util.h"
#include "engine/map/terrain/terrain.h"
#include "engine/map/terrain/trnupdate.h"
#include "engine/map/visibility/mapvis.h"
#include "tools/mapwrite/terrainwrite.h"

namespace CamTest {

// Nullptr when the map did not load; the log lines, if any, in *log.
inline MapContext* LoadTerrainMap(u32 cols, u32 rows, const std::function<float(u32, u32)>& height,
                                  std::vector<std::string>* log = nullptr) {
  using namespace MapTest;
  ITerrain::TrnBloatedHeaderValues header;
  header.dimsX = cols * 32;
  header.dimsY = rows * 32;
  std::vector<float> heights;  // chunk by chunk from the north-west, rows of 32 inside
  for (u32 cy = 0; cy < rows; ++cy)
    for (u32 cx = 0; cx < cols; ++cx)
      for (u32 y = 0; y < 32; ++y)
        for (u32 x = 0; x < 32; ++x)
          heights.push_back(height(cx * 32 + x, cy * 32 + y));
  const std::vector<u8> intensity(heights.size(), 200);
  ITerrain::TrnWriteChunkValues values;
  values.dimsX = header.dimsX;
  values.dimsY = header.dimsY;
  CMapFileWriter w;
  w.AddChunk(MAP_CHUNKID_HEADER, MAP_STAGE_BLOAT, MapWriteHeader());
  const MapWriteParamsValues params{{0.0f, 0.0f, cols * 3072.0f, rows * 3072.0f}, 3u << 24, {}};
  w.AddChunk(MAP_CHUNKID_MAP_PARAMETERS, MAP_STAGE_BLOAT, MapWriteParams(params, IdName(0x10)));
  w.AddChunk(MAP_CHUNKID_TERRAIN, MAP_STAGE_BLOAT,
             ITerrain::TrnWriteBloatedChunk(header, heights, intensity, values));
  CLogCapture capture;
  MapContext* map = LoadImage(w.Image(), 0x10);
  if (log)
    *log = capture.Take();
  if (!map)
    return nullptr;
  PropContextSetSlot(PROP_SLOT_MAP, map);
  // One frame over the middle builds the terrain's chunk records, which
  // the profile queries read.
  MapVisReset();
  ITerrain::TrnSetWorkLevel(map->terrain, 2);
  const float cx = cols * 1536.0f, cy = rows * 1536.0f;
  Coord3f dir;
  MapUpdate(0.016f, {cx, cy, -3000.0f}, {cx + 1.0f, cy, 0.0f}, {0, 0, -1}, &dir);
  return map;
}

}  // namespace CamTest
