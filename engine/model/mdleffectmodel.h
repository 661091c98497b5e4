// Effect models: a second graphics model an instance can carry that shows
// data of its file instead of its surface, for the map's prop display
// modes: collision planes, walls and walk paths, collision layers, vertex
// normals, skin influence counts, the size extents, a marker on models
// with lights and the places of sound events. The kind is kept by the
// instance and the effect model is made again whenever the instance is
// rebuilt. Files that hold nothing of the kind (no collision file, no
// lights, no sound events) give no effect model. Frame thread only.
#pragma once

#include <array>
#include <vector>

#include "engine/model/mdlinst.h"

constexpr u32 MODEL_EFFECT_MODEL_NONE = 0;
constexpr u32 MODEL_EFFECT_MODEL_PLANES = 1;
constexpr u32 MODEL_EFFECT_MODEL_WALLS = 2;
constexpr u32 MODEL_EFFECT_MODEL_COLLISION = 3;
constexpr u32 MODEL_EFFECT_MODEL_PATHS = 4;
constexpr u32 MODEL_EFFECT_MODEL_NORMALS = 5;
constexpr u32 MODEL_EFFECT_MODEL_SKIN = 6;
constexpr u32 MODEL_EFFECT_MODEL_EXTENT0 = 7;
constexpr u32 MODEL_EFFECT_MODEL_EXTENT1 = 8;
constexpr u32 MODEL_EFFECT_MODEL_LIGHTS = 9;
constexpr u32 MODEL_EFFECT_MODEL_SOUNDS = 10;

// State bit: the effect model draws the geosets in place of the model's
// surface (normals and skin views).
constexpr u32 MDLS_EFFECT_GEOSETS = 0x400;

// Replaces the effect model by one of the kind (0 none); false, with no
// effect model, for a kind above 10.
bool ModelSetEffectModel(HModel model, u32 kind);
u32 ModelGetEffectModelKind(HModel model);
// Makes the effect model of the stored kind again (after a rebuild).
void ModelRebuildEffectModel(ModelInstance* inst);

// The faces of the volume a group of planes (a, b, c, d: a point p with
// (a, b, c) . p + d above 1e-8 is outside) bounds: each plane's square of
// half side 100000 around its point nearest the origin, clipped by every
// other plane of the group in turn, fanned into triangles. A plane whose
// normal is not of unit length is left out with a line naming the file.
void ModelPlaneGroupPolygons(const std::array<float, 4>* planes, u32 count, const char16_t* name,
                             std::vector<Coord3f>* corners, std::vector<u16>* indices);

// Collision path records (chunk 4004): byte 0 flags, byte 2 kind, the
// point at byte 4.
constexpr u8 MODEL_FLAG_COLLISION_SINGLE = 0x1;
constexpr u8 MODEL_FLAG_COLLISION_END = 0x2;
