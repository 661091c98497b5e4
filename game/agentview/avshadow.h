// Shadows: every character casts a shadow on the ground as a map overlay,
// either a blob (a round soft texture sized to the model) or a projected
// shadow (the model rendered from the sun into a small render-target
// texture that the overlay shows). Projected shadows are few: a pool of
// texture slots, sized by the shadow preference, is handed each frame to
// the shadows nearest the controlled character, with a 0.25-second fade out
// and in for every change; all other shadows are blobs. Without
// render-to-texture support on the device every shadow is a blob.
//
// The character views create, update and close their shadows ("HShadow"
// handles: closing the last one destroys the shadow, returns its slot and
// closes its overlay). The module is started by AvInit and emptied by
// AvShutdown; frame thread only.
#pragma once

#include "base/rtl/handle.h"
#include "base/rtl/types.h"
#include "engine/gr/grmatrix.h"
#include "engine/model/mdlapi.h"

using HShadow = HHandle;

constexpr u32 AV_SHADOW_BLOB_FILE = 9087;
constexpr u32 AV_SHADOW_PREF_ENUM = 4;      // the preference store's copy
constexpr u32 AV_SHADOW_CAPS_RENDER_TARGET = 0x80000;
constexpr float AV_SHADOW_FADE_RATE = 4.0f;  // 0.25 s
constexpr float AV_SHADOW_LARGE_RADIUS = 150.0f;
constexpr float AV_SHADOW_LARGE_HEIGHT = 200.0f;
constexpr float AV_SHADOW_SUN_MIN = 0.69813174f;  // 40 degrees
constexpr float AV_SHADOW_SUN_MAX = 1.4835298f;   // 85 degrees

void AvShadowsInit();
void AvShadowsShutdown();

HShadow ShadowCreate(HModel model, const Coord3f& point, bool isStatic);
// The per-frame placement and drawing; *drawn reports a projected render.
void ShadowUpdate(HShadow shadow, HModel model, const Coord3f& point, u32 plane, float seconds,
                  float speed, float cameraDistance, bool* drawn);
// A fade out over `seconds`; 0 ends a fade and shows the shadow again.
void ShadowSetFade(HShadow shadow, float seconds);

// The controlled agent's view position (the origin without one) becomes the
// centre of the assignment, which then runs.
void AvShadowsSetCentre(u32 agent);
void AvShadowsSetCentrePoint(const Coord3f& centre);
// Applies finished transitions (the last step of AvUpdate).
void AvShadowsApply();

u32 AvShadowsGetPreference();
void AvShadowsSetPreference(u32 preference);
u32 AvPrefsGetShadows(u32 slot);
void AvPrefsSetShadows(u32 slot, u32 value);

// For tests and the debugging display.
struct AvShadowInfo {
  s32 group;
  s32 slot;
  s32 targetGroup;
  float alpha;
  float rate;
  bool inTransition;
  bool isStatic;
  bool large;
  bool reRender;
  float distanceKey;
  float size;  // the projected overlay's horizontal size
  HHandle overlay;
};
bool AvShadowGetInfo(HShadow shadow, AvShadowInfo* out);
u32 AvShadowsGroupCount();
u32 AvShadowsFreeSlots(u32 group);
u32 AvShadowsPendingArrivals(u32 group);
u32 AvShadowsTransitionCount();
u32 AvShadowsProximityCount();
// The sun as cosine and sine of the clamped elevation.
void AvShadowsGetSun(float* cosine, float* sine);
bool AvShadowsHaveRenderResources();
