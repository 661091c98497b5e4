// Map overlays: textured shapes laid onto the ground of the world, round
// or rectangular, following the terrain under them, with up to several
// texture layers that can pulse in brightness, pulse in size and rotate.
// Callers (agent view, game view, map UI) make them on the current map and
// hold them by handle (access key 'ovrl', type "HMapOverlay"); the map keeps
// the list of its overlays and adds their models to the main pass. An
// overlay lives while a handle refers to it. When the map goes first, its
// overlays are taken off the map (device objects closed, never drawn again)
// and the last HandleClose deletes them: a late close is safe.
//
// Geometry is rebuilt in the main pass for an overlay marked dirty (placed,
// resized, retextured) or after the camera moved. Misuse by the caller (a
// layer index or parameter out of range, parameters that break the layer
// invariant, a scale above 1) is reported by assertion and changes nothing.
// Everything runs on the map's thread.
#pragma once

#include "base/rtl/array.h"
#include "base/rtl/handle.h"
#include "base/rtl/types.h"
#include "engine/map/map.h"

using HMapOverlay = HHandle;

constexpr u32 MAP_OVERLAY_ACCESS_KEY = HandleKey("ovrl");

// Overlay flags.
constexpr u32 MAP_OVERLAY_ROUND = 1;
constexpr u32 MAP_OVERLAY_DIRTY = 2;
constexpr u32 MAP_OVERLAY_HIDDEN = 4;

// Layer flags.
constexpr u32 MAP_OVERLAY_LAYER_PULSE_ALPHA = 1;
constexpr u32 MAP_OVERLAY_LAYER_ALT_OP = 2;
constexpr u32 MAP_OVERLAY_LAYER_PULSE_SCALE = 4;
constexpr u32 MAP_OVERLAY_LAYER_MATERIAL_8 = 8;
constexpr u32 MAP_OVERLAY_LAYER_ROTATE = 0x10;

// Layer parameters: alpha pulse depth, phase (s), frequency (Hz); scale
// pulse depth, phase, frequency; rotation speed (radians per second).
constexpr u32 MAP_OVERLAY_PARAMS = 7;
enum MapOverlayParam : u32 {
  MAP_OVERLAY_ALPHA_DEPTH,
  MAP_OVERLAY_ALPHA_PHASE,
  MAP_OVERLAY_ALPHA_FREQUENCY,
  MAP_OVERLAY_SCALE_DEPTH,
  MAP_OVERLAY_SCALE_PHASE,
  MAP_OVERLAY_SCALE_FREQUENCY,
  MAP_OVERLAY_ROTATION_SPEED,
};

struct MapOverlayRect {
  float x0, y0, x1, y1;  // relative to the placement
};

struct MapOverlayParamRecord {
  u32 layerIndex;
  u32 param;
  float value;
};

// New overlays on the current map (none without one): `textures` are
// duplicated; `layerFlags` may be null (all 0). Not placed yet and not
// dirty: the geometry comes with the first main pass after the camera moves
// or after a change.
HMapOverlay MapOverlayCreate(const MapOverlayRect& rect, u32 layerCount, const HHandle* textures,
                             const u32* layerFlags);
HMapOverlay MapOverlayCreateRadius(float radius, u32 layerCount, const HHandle* textures,
                                   const u32* layerFlags);
// Hides (no longer drawn) and shows again; the overlay stays.
void MapOverlayDestroy(HMapOverlay overlay);
void MapOverlayUndestroy(HMapOverlay overlay);
// Colour as ARGB (alpha in the top byte); the alpha byte alone.
void MapOverlaySetColor(HMapOverlay overlay, u32 colour);
void MapOverlaySetAlpha(HMapOverlay overlay, u8 alpha);
void MapOverlaySetParam(HMapOverlay overlay, u32 count, const MapOverlayParamRecord* records);
// Position (plane 0 = terrain, else a prop layer of the path map) and the
// direction (ox, oy) that turns the shape.
void MapOverlaySetPlacement(HMapOverlay overlay, const MapPathPoint& point,
                            const float orientation[2]);
void MapOverlaySetScale(HMapOverlay overlay, float scale);  // at most 1
void MapOverlaySetRect(HMapOverlay overlay, const MapOverlayRect& rect);
void MapOverlaySetRadius(HMapOverlay overlay, float radius);
void MapOverlaySetLayerTexture(HMapOverlay overlay, u32 layerIndex, HHandle texture);
// A new handle on the layer's texture (the caller closes it), or null.
HHandle MapOverlayGetLayerTexture(HMapOverlay overlay, u32 layerIndex);

// What tests and the map read of an overlay.
struct MapOverlayState {
  u32 flags;
  u32 colour;
  float rect[4];
  float radius;
  float textureScale[2];
  float scaleFactor;
  u32 layerCount;
  HHandle model;  // the drawable model, or null
};
bool MapOverlayGetState(HMapOverlay overlay, MapOverlayState* out);

// ---- the map's side ----

struct MapContext;
struct MapOverlayManager;

MapOverlayManager* MapOverlayManagerCreate();
// Takes every listed overlay off the map (see above) and frees the manager.
void MapOverlayManagerDestroy(MapOverlayManager* manager);
// The camera moved: every overlay's geometry is rebuilt in the next pass.
void MapOverlayInvalidateAll(MapOverlayManager* manager);
// The main pass: advances the clock by dt, rebuilds what is due and
// appends the models of the shown overlays, animated.
void MapOverlayRenderAll(MapOverlayManager* manager, MapContext* map, float dt,
                         TArray<HHandle>* models);
// The overlay clock in seconds (0 while the list is empty).
double MapOverlayGetClock(const MapOverlayManager* manager);
