// Shorelines: textured strips laid along the water's edge, each drawn twice
// half a wave period apart with its texture sliding inland and its alpha
// swelling and fading. The Shore chunk holds the chains (open or closed
// polylines with a texture, height, opacity and wave frequency). The map is
// cut into cells of one terrain chunk (3072 units); strips are built only
// for the cells around the camera (at most 10 x 10, in an 11 x 11 grid that
// scrolls by moving records), and animated every frame. The chunk is
// checked as it is read: anything short, mis-signed, out of range or naming
// a texture past the Dependencies list is refused (null), never asserted.
#pragma once

#include <vector>

#include "base/rtl/array.h"
#include "base/rtl/handle.h"
#include "base/rtl/types.h"

constexpr u32 MAP_SHORE_SIGNATURE = 0x53484F52;  // "ROHS"
constexpr u32 MAP_SHORE_VERSION = 3;
constexpr u32 MAP_SHORE_LOOP = 1;
constexpr float MAP_SHORE_CELL = 3072.0f;
constexpr u32 MAP_SHORE_GRID = 11;
constexpr u32 MAP_SHORE_REACH = 5;  // cells kept on each side of the camera's
constexpr u32 MAP_SHORE_WHITE = 0x00FFFFFF;
constexpr u32 MAP_SHORE_FLAG_UNTESTED = 1;  // two-stage material not validated yet
constexpr u32 MAP_SHORE_FLAG_TWO_STAGE = 2;

struct ShorePoint {
  float x, y;
};

struct ShoreChain {
  float frequency = 0.0f;  // waves per unit of time; 0 = still
  float bounds[4] = {};    // min x, min y, max x, max y
  float height = 0.0f;
  bool loop = false;
  float opacity = 0.0f;
  u32 texWidth = 0, texHeight = 0;  // 0 = not read yet
  TArray<char16_t> texture{16};
  TArray<ShorePoint> points{16};
};

struct ShoreVertex {
  float x, y, z;
  u32 colour;  // alpha in the top byte
  float u, v;
};

// One chain's strip inside one cell, and its look this frame in each copy.
struct ShoreStrip {
  std::vector<ShoreVertex> vertices;
  std::vector<u16> indices;
  float period = 0.0f;  // 1 / frequency, or 0
  u32 chain = 0;
  float offset[2][2] = {};  // texture translation (u, v) of copies A and B
  u8 alpha[2] = {};
};

struct ShoreCell {
  std::vector<ShoreStrip> strips;
  float z = 0.0f;  // world z offset of both copies
  // Both copies as graphics models (strip i is submodel i with texture
  // transform i), or null without a graphics core to make them on.
  HHandle model[2] = {nullptr, nullptr};
};

struct ShoreRect {
  s32 x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // half-open
  bool Empty() const { return x1 <= x0 || y1 <= y0; }
};

struct MapShore {
  TArray<ShoreChain*> chains{64};
  float camera[3] = {};
  ShoreRect active;
  ShoreRect mapCells;
  ShoreCell grid[MAP_SHORE_GRID * MAP_SHORE_GRID];
  s32 origin[2] = {};  // map cell held at grid index 0
  float time = 0.0f;
  float lightDir[3] = {};
  u8 lightColour[3] = {255, 255, 255};
  float mapRect[4] = {};
  u32 flags = MAP_SHORE_FLAG_UNTESTED;
};

MapShore* MapShoreCreate(const float mapRect[4]);
// `names`: the Dependencies list (names with terminators, an empty one at
// the end), or null.
MapShore* MapShoreLoad(const float mapRect[4], u32 bytes, const u8* data, const char16_t* names);
void MapShoreDestroy(MapShore* shore);
void MapShoreUpdate(MapShore* shore, float dt, float waterLevel, const float eye[3]);
void MapShoreSetLight(MapShore* shore, const float lightDir[3], const u8 colourA[3],
                      float intensityA, const u8 colourB[3], float intensityB);
// Appends both copies of every active cell that the view's visibility
// (level 4) sees from the camera's chunk.
void MapShoreCollectModels(const MapShore* shore, TArray<HHandle>* list);
// The cell record of map cell (x, y) while it is active, else null.
const ShoreCell* MapShoreGetCell(const MapShore* shore, s32 x, s32 y);

// Reads a texture's width and height; false when it cannot. Without a
// reader every shore texture is laid out as 128 x 128 (with a log line).
using MapShoreTextureDims = bool (*)(const char16_t* fileName, u32* width, u32* height);
void MapShoreSetTextureDimsReader(MapShoreTextureDims reader);

// The strip of one chain inside the world rectangle r (x0, y0, x1, y1).
void MapShoreBuildStrip(const ShoreChain& chain, const float r[4], u32 texWidth, u32 texHeight,
                        std::vector<ShoreVertex>* vertices, std::vector<u16>* indices);
// The smoothed outward normal of a chain at point k.
ShorePoint MapShoreChainNormal(const ShoreChain& chain, u32 k);
