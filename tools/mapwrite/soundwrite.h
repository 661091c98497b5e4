// The Sound chunk writer: the default pair and the sources, as tagged
// Stripped-form sub-chunks (the chunk's only form). Values are written as
// given, so damaged chunks are easy to make.
#pragma once

#include <vector>

#include "tools/mapwrite/mapwrite.h"

struct MapWriteSoundSource {
  u16 soundA, soundB;  // name indices, 0xFFFF for none
  float x, y;
  u32 inner, outer, middle;
};
struct MapWriteSoundValues {
  u32 magic = 0x6D736E64;
  u32 version = 2;
  u16 defaultA = 0xFFFF;
  u16 defaultB = 0xFFFF;
  std::vector<MapWriteSoundSource> sources;
};

MapBytes MapWriteSound(const MapWriteSoundValues& values);
