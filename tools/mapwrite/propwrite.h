// Writers of the Props chunk in its Stripped and Bloated stages.
#pragma once

#include <array>
#include <optional>
#include <utility>

#include "engine/map/props/props.h"
#include "tools/mapwrite/mapwrite.h"

using MapWritePropPair = std::pair<u16, u16>;

struct MapWritePropStripped {
  u16 name = 0;
  float x = 0, y = 0, z = 0;
  u8 angles[3] = {0, 0, 0};
  u8 scaleCode = 128;  // about 1.0
  u8 flags = 0;
  std::vector<std::array<s16, 2>> points;  // footprint offsets from x, y
};
struct MapWritePropsStrippedValues {
  u8 version = PROPS_VERSION_ALT;
  std::vector<MapWritePropStripped> props;
  std::vector<MapWritePropPair> ids;  // (prop id, prop index)
  std::optional<std::vector<MapWritePropPair>> textures;  // (prop index, name index)
};
MapBytes MapWritePropsStripped(const MapWritePropsStrippedValues& values);

struct MapWritePropBloated {
  u16 name = 0;
  PropVec3 position{};
  PropVec3 up{0, 0, -1};
  PropVec3 forward{0, 1, 0};
  float scale = 1.0f;
  float radius = 0.0f;
  u8 flags = 0;
  std::vector<PropPoint2> points;
};
struct MapWritePropsBloatedValues {
  u8 version = PROPS_VERSION;
  std::vector<MapWritePropBloated> props;
  std::vector<PropCollisionPoint> collision;
  std::vector<u16> groups;
  std::vector<PropPoint2> portals;
  std::vector<MapWritePropPair> ids;
  std::optional<std::vector<MapWritePropPair>> textures;
  u8 texturesLeadByte = 0;  // must be 0 in a good chunk
};
MapBytes MapWritePropsBloated(const MapWritePropsBloatedValues& values);
