// The countdown sweep laid over a skill icon while it recharges: a
// translucent dark pie over the part of a full turn still to run, shrinking
// clockwise from twelve o'clock. Its geometry is a fan of triangles from the
// rectangle's centre to points on the rectangle's edges.
#pragma once

#include "base/rtl/types.h"
#include "engine/gr/grgeom.h"
#include "engine/gr/grmodel.h"

// Colour of the shared material: black with alpha 160.
constexpr u32 GM_CLOCK_COLOUR = 0xA0000000;
constexpr u32 GM_CLOCK_MATERIAL_FLAGS = 992;
// Vertex format: position, a 32-bit colour and one texture-coordinate set.
constexpr u32 GM_CLOCK_FVF = 265;

struct GmClock {
  HGrDynaset geometry = nullptr;
  float elapsed = 0;
  float rect[4] = {0, 0, 0, 0};  // left, bottom, right, top
  float total = 0;
  u32 vertexCount = 0;  // of the last rebuild (diagnostics and tests)
};

void GmClockConstruct(GmClock* clock, float total);
void GmClockDestroy(GmClock* clock);
// elapsed must not pass total.
void GmClockSet(GmClock* clock, float elapsed, float total);
// Moves the elapsed time on (never past the total) and rebuilds; true while
// time is left.
bool GmClockAdvance(GmClock* clock, float seconds);
// Stores the rectangle, rebuilds and makes the model (layer 6) of the
// geometry with the shared material; the caller closes it.
HGrModel GmClockCreateModel(GmClock* clock, const float rect[4]);
// The point where a ray from the centre with slope r meets the side (0 left,
// 1 bottom, 2 right, 3 top).
void GmClockEdgePoint(const float rect[4], u32 side, float r, float out[2]);
// Number of live clocks (they share the material).
u32 GmClockGetCount();
