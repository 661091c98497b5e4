// Writers of the CubeMap chunk and of the DDS cube images its probes carry.
#pragma once

#include "tools/mapwrite/mapwrite.h"

struct MapWriteCubeProbe {
  float x, y, z;
  u32 flags;
  MapBytes image;  // stored as given (it may be damaged on purpose)
};

// Signature, version 2, the probe list and the end tag.
MapBytes MapWriteCubeMap(const std::vector<MapWriteCubeProbe>& probes, u32 version = 2);
// A DDS cube of six side x side ARGB 8888 faces of one level; face f is
// filled with colours[f].
MapBytes MapWriteCubeImage(u32 side, const u32 colours[6]);
