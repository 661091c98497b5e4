// Writers of the Sight chunk: the Stripped form (header and end tag) and the
// Bloated form from readable nodes, placements and solid models, or from
// raw blobs (to make damaged chunks).
#pragma once

#include <array>

#include "engine/map/sight/mapsight.h"
#include "tools/mapwrite/mapwrite.h"

struct MapWriteSightSolid {
  u32 flags = SIGHT_QUERY_B;
  std::vector<std::array<float, 4>> planes;  // nx, ny, nz, d; inside where <= 0
};
struct MapWriteSightModel {
  std::vector<MapWriteSightSolid> solids;
};
struct MapWriteSightPlacement {
  u32 model = 0;  // index into the models
  float rows[3][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};  // world to model
  u32 id = SIGHT_NO_ID;
};
struct MapWriteSightNode {
  float split = 0.0f;
  std::vector<u32> placements;
  s32 children[2] = {-1, -1};  // indices into the nodes, after this one; -1 none
};
struct MapWriteSightValues {
  std::vector<MapWriteSightNode> nodes;  // nodes[0] is the root
  std::vector<MapWriteSightPlacement> placements;
  std::vector<MapWriteSightModel> models;
};

MapBytes MapWriteSightStripped(u32 version = SIGHT_VERSION);
MapBytes MapWriteSight(const MapWriteSightValues& values);
MapBytes MapWriteSightBlobs(const MapBytes& nodes, const MapBytes& placements,
                            const MapBytes& models, u32 version = SIGHT_VERSION);
