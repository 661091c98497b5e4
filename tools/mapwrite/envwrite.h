// The Environment chunk writer: tables of raw rows (the row helpers below
// pack readable values), the global environment, regions, tags and
// optional polygons, as tagged Stripped-form sub-chunks. Rows and
// references are written as given, so damaged chunks are easy to make.
#pragma once

#include <array>
#include <optional>
#include <vector>

#include "tools/mapwrite/mapwrite.h"

struct MapWriteEnvRegion {
  std::array<u16, 8> refs;  // cloud, bloom, fog, light, name, sky, water, wind
  s32 x, y;
  u32 innerRadius, outerRadius;
};
struct MapWriteEnvTag {
  u16 tag;
  u16 envIndex;  // 0xFFFF: the global environment
  u8 flags;
};
struct MapWriteEnvPolygon {
  u16 envIndex;
  std::vector<std::array<float, 2>> points;
};
struct MapWriteEnvValues {
  u32 version = 16;
  std::array<std::vector<MapBytes>, 8> tables;  // rows of tags 0..7
  std::array<u16, 8> globalRefs{};
  u8 lightElevation = 32;
  std::vector<MapWriteEnvRegion> regions;
  std::vector<MapWriteEnvTag> tags;
  std::optional<std::vector<MapWriteEnvPolygon>> polygons;
};

// One row of each table from readable values (file units: bytes, integers).
MapBytes MapWriteEnvCloudRow(u8 opacity, u8 fadeBand, u32 altitude, u8 scale, u8 speed,
                             u16 texture);
MapBytes MapWriteEnvFogRow(const std::array<u8, 3>& bgr, u32 fogStart, u32 fogEnd,
                           s32 hazeStart, s32 hazeEnd);
MapBytes MapWriteEnvWaterRow(u8 kind, u32 flags, float height, u16 patternFile,
                             u16 perturbationFile);
MapBytes MapWriteEnvWindRow(u8 azimuth, u8 elevation, u8 gust, u8 speed);
// A row of zero bytes of table `table` (sky rows as wide as the version says).
MapBytes MapWriteEnvZeroRow(u32 table, u32 version = 16);
// Every table holding one zero row (the water row of kind 0).
MapWriteEnvValues MapWriteEnvMinimal();

MapBytes MapWriteEnvironment(const MapWriteEnvValues& values);
