// The Zones chunk writer: definitions (layers of models), the cluster model
// list, zones (polygons with a definition, seed and altitude), in the
// Stripped form as distributed or in the Bloated form with coverage bytes
// as given. The models' file names go into the chunk's Dependencies list in
// the order the definitions consume them (MapWriteZoneNames).
#pragma once

#include <array>
#include <string>
#include <vector>

#include "base/rtl/types.h"
#include "tools/mapwrite/mapwrite.h"

struct MapWriteZoneModel {
  float probability;
  u32 flags;
  std::u16string name;
};

struct MapWriteZoneLayer {
  u32 fadeClass;
  float spacing;
  float keepOut;
  float density;
  float scale;
  u8 pattern;
  std::vector<MapWriteZoneModel> models;
};

struct MapWriteZoneDef {
  u32 id;
  std::u16string name;  // Stripped form only
  std::vector<MapWriteZoneLayer> layers;
};

struct MapWriteZone {
  u32 defId;
  u8 seed;
  u16 altitudeCode;  // Stripped form
  float altitude;    // Bloated form
  std::vector<std::array<float, 2>> vertices;
  u32 coverageOffset;     // Bloated form
  s32 coverageRect[4];    // Bloated form
};

struct MapWriteZoneCluster {
  u32 nameIndex;  // among the names the definitions consume
  u8 sizeCode;    // 0 to 15
};

struct MapWriteZoneValues {
  std::vector<MapWriteZoneDef> defs;
  std::vector<MapWriteZoneCluster> clusters;
  std::vector<MapWriteZone> zones;
  std::vector<u8> coverage;  // Bloated form
};

MapBytes MapWriteZones(const MapWriteZoneValues& values);
MapBytes MapWriteZonesBloated(const MapWriteZoneValues& values);
// The model names of every definition, in order: the Dependencies list.
std::vector<std::u16string> MapWriteZoneNames(const MapWriteZoneValues& values);
