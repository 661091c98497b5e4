// Map lights: omni lights placed by the map file, each a global light of
// the graphics core that lives as long as the map. The reader refuses short
// or mismatching data.
#pragma once

#include "base/rtl/array.h"
#include "base/rtl/handle.h"
#include "base/rtl/types.h"

constexpr u32 MAP_LIGHT_MAGIC = 0x4554494c;  // the bytes "LITE"
constexpr u8 MAP_LIGHT_VERSION = 2;
constexpr u32 MAP_LIGHT_RECORD_BYTES = 24;
constexpr float MAP_LIGHT_INTENSITY_SCALE = 0.234375f;
constexpr float MAP_LIGHT_INTENSITY_BIAS = -30.0f;

struct MapLightRecord {
  float position[3];
  u8 color[4];  // three colour bytes in file order, then 0
  float intensity;
  float nearRange;
  float farRange;
};

struct MapLight {
  TArray<MapLightRecord> records{9};
  TArray<HHandle> lights{64};
};

MapLight* MapLightCreate();
void MapLightDestroy(MapLight* light);
bool MapLightLoad(MapLight* light, u32 bytes, const u8* data);
