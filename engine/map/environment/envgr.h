// Graphics helpers shared by the parts of the sky pass (sky, cloud layers,
// fireworks): their vertex, handle closing and model placement. Frame
// thread only.
#pragma once

#include "base/rtl/handle.h"
#include "base/rtl/types.h"
#include "engine/gr/grfvf.h"
#include "engine/gr/grmatrix.h"

// Position, packed colour, texture coordinate (vertex format 265).
constexpr GR_FVF ENV_VERTEX_FVF = GR_FVF_POSITION | GR_FVF_DIFFUSE | GR_FVF_TEXCOORD0;
struct EnvVertex {
  float x, y, z;
  u32 color;
  float u, v;
};
static_assert(sizeof(EnvVertex) == 24);

// Closes a handle that may be null, and clears it.
void EnvCloseHandle(HHandle* handle);
// World transform 0 of the model: scaled about the origin, then moved.
void EnvPlaceModel(HHandle model, const Coord3f& translation, float scale = 1.0f);
