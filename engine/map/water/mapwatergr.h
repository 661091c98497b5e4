// Inside the water module: the water's objects on the graphics device. The
// technique logic (mapwater.cpp) calls these only when the device part is
// wanted (MapWaterDevice::resources); each works on the current device.
#pragma once

#include "engine/map/water/mapwater.h"

// Closes the model, every material and every texture (the reflection
// target included); programs and constant ids stay for the object's life.
void MapWaterGrRelease(MapWater* water);
// Closes the programs as well (the object's end).
void MapWaterGrDestroy(MapWater* water);
// Colour, Fresnel, noise, pattern and perturbation textures (a fresh build).
void MapWaterGrCreateTextures(MapWater* water);
// The specular texture and, once per object, the programs and constants.
void MapWaterGrCreateExtras(MapWater* water);
// Makes the reflection target match the water's reflection dims (none for
// 0 x 0); true when a target was made.
bool MapWaterGrSizeTarget(MapWater* water);
// Builds layer `layer` of technique t's materials into res.material[layer]
// (closing what was there); false when the material cannot be made.
bool MapWaterGrBuildMaterial(MapWater* water, u32 technique, u32 layer, u32 caps);
// Whether the device can draw res.material[0].
bool MapWaterGrValidate(const MapWater* water);
// Closes the textures the technique does not use.
void MapWaterGrReleaseUnused(MapWater* water);
// The disc model over res.material[0], layer 7.
void MapWaterGrBuildModel(MapWater* water);
// The per-frame look: colours, world and texture transforms, constants and
// the noise layer's material. `colourChanged`: the colour texture is to be
// refreshed from water->colour.
void MapWaterGrAnimate(MapWater* water, float dt, const float viewPoint[3], const float lightDir[3],
                       const MapWaterParams& params, bool colourChanged);
