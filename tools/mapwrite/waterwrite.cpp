#include "tools/mapwrite/waterwrite.h"

#include "engine/map/water/mapwater.h"

MapBytes MapWriteWater(u8 quality) {
  const u32 v = MAP_WATER_VERSION;
  return {u8(v), u8(v >> 8), u8(v >> 16), u8(v >> 24), quality};
}
