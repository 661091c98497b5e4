// The environment's lights: the sun as a directional light in the global
// light zone (with its secondary colour), a copy of it in a world light zone
// for the map's own models, and a white camera light in a camera light zone
// that follows the view. The sun travels along (cos e, 0, sin e) for the
// elevation e: with z pointing down, e = pi / 4 shines down towards +x.
// Colour and direction calls reach the graphics core only when the values
// change between frames; the camera light is turned every frame. Everything
// runs on the map's frame thread.
#pragma once

#include "base/rtl/handle.h"
#include "base/rtl/types.h"

struct EnvLightValues;

constexpr float ENV_CAMERA_LIGHT_SCALE = 0.35f;
constexpr float ENV_CAMERA_LIGHT_TURN = 1.0471976f;  // pi / 3
constexpr u32 ENV_LIGHT_ZONE_PARTITION_TILES = 32;

// Zones EnvLightSelectZone makes current.
constexpr u32 ENV_LIGHT_ZONE_GLOBAL = 0;
constexpr u32 ENV_LIGHT_ZONE_CAMERA = 1;
constexpr u32 ENV_LIGHT_ZONE_WORLD = 2;

struct EnvLight {
  HHandle cameraLight = nullptr;
  HHandle cameraZone = nullptr;
  HHandle mainLight = nullptr;
  float direction[3] = {0.0f, 0.0f, 0.0f};
  HHandle worldLight = nullptr;
  HHandle worldZone = nullptr;
};

// The sun's direction of travel for an elevation angle.
void EnvLightDirection(float elevation, float out[3]);

// mapRect is {x0, y0, x1, y1}: the global zone's partition (none when null).
void EnvLightSetup(EnvLight* light, const float mapRect[4], const EnvLightValues& values);
// viewDir is the unit view direction; was holds last frame's values.
void EnvLightUpdate(EnvLight* light, const float viewDir[3], const EnvLightValues& was,
                    const EnvLightValues& now);
void EnvLightSelectZone(const EnvLight& light, u32 zone);
void EnvLightDestroy(EnvLight* light);
