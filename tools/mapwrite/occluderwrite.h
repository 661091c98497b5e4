// The Occluders chunk writer: signature, version, the occluder list (tag 0,
// u16 count, records of point count, value and points) and the end tag.
#pragma once

#include <array>
#include <vector>

#include "base/rtl/types.h"
#include "tools/mapwrite/mapwrite.h"

struct MapWriteOccluder {
  u32 value;
  std::vector<std::array<float, 3>> points;  // four corners in order for the client
};

MapBytes MapWriteOccluders(const std::vector<MapWriteOccluder>& occluders);
