// The Shore chunk writer: signature, version, the chains (flags, height,
// opacity, frequency, points, texture index into the kind's Dependencies
// list) and the sized end tag.
#pragma once

#include <array>
#include <vector>

#include "base/rtl/types.h"
#include "tools/mapwrite/mapwrite.h"

struct MapWriteShoreChain {
  bool loop;
  float height;
  float opacity;
  float frequency;
  std::vector<std::array<float, 2>> points;
  u32 texture;
};

MapBytes MapWriteShore(const std::vector<MapWriteShoreChain>& chains);
