// Model floaters: numbers and texts drawn as models that rise, scale and
// fade along fixed splines. The rules their frames follow, exposed for
// tests and benchmarks (the procedures are in atbase.h).
#pragma once

#include "base/rtl/types.h"

constexpr u32 FLOATER_SPLINES = 3;
constexpr u32 FLOATER_CHARACTERS = 12;  // digits 0..9, minus 10, plus 11
constexpr u32 FLOATER_GLYPH_MINUS = 10;
constexpr u32 FLOATER_GLYPH_PLUS = 11;
constexpr u32 FLOATER_MAX_GLYPHS = 6;   // a sign and the five lowest digits

// The three curves of a spline.
constexpr u32 FLOATER_CURVE_SCALE = 0;
constexpr u32 FLOATER_CURVE_OPACITY = 1;
constexpr u32 FLOATER_CURVE_RISE = 2;

struct AtFloaterKey {
  float time;
  float value;
};
struct AtFloaterCurve {
  const AtFloaterKey* keys;
  u32 count;
  bool cubic;  // Catmull-Rom with clamped neighbours, else linear
};

float AtFloaterSplineEval(const AtFloaterKey* keys, u32 count, float t, bool cubic);
const AtFloaterCurve& AtFloaterGetCurve(u32 spline, u32 curve);
float AtFloaterEval(u32 spline, u32 curve, float t);
// The largest last-key time of the spline's curves.
float AtFloaterDuration(u32 spline);

// The glyphs of an amount from left to right (the sign, then the kept
// digits from the most significant); returns their count. Amount 0 is the
// single glyph 0. Every 32-bit amount is safe, -2^31 included.
u32 AtModelNumberGlyphs(s32 amount, u32 out[FLOATER_MAX_GLYPHS]);
// Unscaled size of a number model: 16 per glyph by 52; an icon of kind 1
// adds 42.
float AtModelNumberWidth(s32 amount, u32 iconKind, u32 icon);
constexpr float AT_NUMBER_HEIGHT = 52;
constexpr u32 AT_ICON_KIND_QUAD = 1;
constexpr u32 AT_ICON_KIND_LABEL = 2;
// The digit material (0..4) of a number: kind, amount and whether the
// source agent is valid and not hostile.
u32 AtModelNumberMaterial(u32 kind, s32 amount, bool friendlySource);
// The spline a number takes: 1 for amounts <= 0, else 0.
inline u32 AtModelNumberSpline(s32 amount) {
  return amount <= 0 ? 1 : 0;
}
// The base scale from the font scale, value preference 7 and, for a valid
// agent, its squared camera distance; at least 0.5.
float AtModelBaseScale(float fontScale, u32 sizePref, bool agentValid, float distanceSquared);
