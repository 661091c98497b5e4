// Mannequins and flags: two small displays that are not agents. A
// mannequin is a player figure built from a composite appearance and a list
// of items, standing where the character client places it (numbers 0..63).
// A flag is one of up to eight ground markers the compass places, shown as
// an endless ghost. Both live until AvShutdown. Frame thread only.
#pragma once

#include "base/rtl/array.h"
#include "base/rtl/handle.h"
#include "base/rtl/types.h"
#include "engine/gr/grmatrix.h"
#include "engine/model/mdlapi.h"

constexpr u32 AV_MANNEQUINS = 64;
constexpr u32 AV_FLAGS = 8;
constexpr u32 AV_MANNEQUIN_ANIMATION = 0x8985FC38;
constexpr float AV_MANNEQUIN_SCALE = 2.5f;
constexpr float AV_MANNEQUIN_RANGE_SQ = 25000000.0f;

struct Ghost;

void AvMannequinCreate(u32 number, u32 appearance, u32 count, const u32* compositeIds,
                       const u32* colours, const u32* variants);
void AvMannequinDestroy(u32 number);
void AvMannequinSetPlacement(u32 number, const Coord3f& position, const float facing[2]);
void AvFlagAdd(u32 flag, const Coord3f& point);
void AvFlagRemove(u32 flag);

// Whether a mannequin at the point is near enough the eye to be drawn.
bool IAvMannequinInRange(const Coord3f& position, const Coord3f& eye);
// The manager's draw collection: mannequins within 5000 units of the eye.
void IAvMannequinCollect(ModelRenderList* list);
void IAvMannequinShutdown();
void IAvFlagShutdown();

// For tests.
HModel IAvMannequinModel(u32 number);
bool IAvMannequinExists(u32 number);
Ghost* IAvFlagGhost(u32 flag);
