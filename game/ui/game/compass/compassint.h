// What the compass's layers share: its geometry (the disc square, the
// layer rect every layer but the flag arc draws into), the projection of
// world positions onto the disc and back, and the flags of heroes and
// henchmen (which are available, placed, whose agent they follow, sending
// and clearing their positions).
//
// The compass shows a world radius of COMPASS_WORLD_RADIUS world units at
// COMPASS_RADIUS (104/256) of the disc size from its centre. Event-pump
// thread only.
#pragma once

#include "base/rtl/types.h"
#include "base/rtl/handle.h"
#include "game/agent/agent.h"

constexpr float COMPASS_WORLD_RADIUS = 4500.0f;
constexpr float COMPASS_RADIUS = 0.40625f;          // 104 / 256 of the disc
constexpr float COMPASS_RADIUS_SQUARED = 0.1650390625f;
constexpr float COMPASS_RIM_RADIUS = 0.375f;        // pings and stroke points
constexpr float COMPASS_HEIGHT_RATIO = 1.1f;        // frame height / width
constexpr float COMPASS_KNOT_UNITS = 96.0f;         // world units of a knot step
constexpr u32 COMPASS_FLAGS = 8;                    // AI command flags 0..7
constexpr u32 COMPASS_FLAG_NONE = 8;
constexpr u32 COMPASS_FLAG_BUTTONS = 4;
constexpr u32 COMPASS_PREF_LOCK = 92;               // flag preference: north up

// Art and image lists of the compass.
constexpr u32 COMPASS_BUTTON_ART = 256681;  // 27 cells of 64 x 64 in 256 x 512
constexpr u32 COMPASS_BUTTON_CELLS = 27;
constexpr u32 COMPASS_FLAG_ART = 256682;    // 8 cells of 32 x 32 in 128 x 64
constexpr u32 COMPASS_FLAG_CELLS = 8;

// The layer rect (x0, y0, x1, y1) and the disc square's side a of a frame
// of width x height.
struct CompassGeometry {
  float width = 0, height = 0;
  float side = 0;
  float rect[4] = {0, 0, 0, 0};
};
CompassGeometry CompassComputeGeometry(float width, float height);
// The size the compass asks for within (width, height).
void CompassMeasure(float width, float height, float out[2]);

// A world position on the compass: the point relative to the layer rect's
// origin (y0 not added) and whether it lies within radius fraction k. The
// offset (e, f) is the world offset in disc units, before turning.
struct CompassPoint {
  float x, y;
  bool inside;
  float e, f;
};
CompassPoint CompassProject(float px, float py, const float centre[2], const float rotation[2],
                            float k, const float rect[4]);
// The same pinned to the circle of radius k when it lies outside.
CompassPoint CompassProjectClamped(float px, float py, const float centre[2],
                                   const float rotation[2], float k, const float rect[4]);

// A point of the frame (y counted from the frame's bottom) as a world
// position, for the given centre and rotation.
void CompassPointToWorld(const float point[2], const float rect[4], const float centre[2],
                         const float rotation[2], float out[2]);
// The centre and rotation the compass draws with now: the controlled
// character's position and the camera's direction (north up with the
// lock); without a valid character (0, 0) and (1, 0).
void CompassGetView(float centre[2], float rotation[2]);
// CompassPointToWorld with the current view (CompassCanvasToWorld).
void CompassCanvasToWorld(const float point[2], const float rect[4], float out[2]);
bool CompassIsNorthUp();

// Flags. Flag 0 is the party flag (all heroes and henchmen), flags 1..7
// follow the first to seventh active hero.
bool CompassIsFlagAvailable(u32 flag);
bool CompassIsFlagPlaced(u32 flag);
// The agent of active hero k (1..7), 0 when there is none.
u32 CompassGetFlagAgent(u32 flag);
// Sends a flag's position (x +infinity removes it).
void CompassSendFlag(u32 flag, const AgentPoint& point);
// Removes the flag, or every placed flag for COMPASS_FLAG_NONE.
void CompassClearFlags(u32 flag);
// The agent view's world flags map one to one onto the command flags.
u32 CompassCommandFlagToAvFlag(u32 flag);
u32 CompassAvFlagToCommandFlag(u32 flag);

// A blended material over an art file (null when it cannot be read).
using HGrMaterialHandle = HHandle;
HGrMaterialHandle CompassArtMaterial(u32 file, u32 materialFlags = 0);

// Model layer of every compass model.
constexpr u32 COMPASS_MODEL_LAYER = 6;
// Closes the handle when there is one and forgets it.
void CompassClose(HHandle* handle);
// Refills a dynaset with count vertices of vertexSize bytes and the indices.
void CompassDynasetFill(HHandle dynaset, const void* vertices, u32 count, u32 vertexSize,
                        const u16* indices, u32 indexCount, const Coord3f& lo, const Coord3f& hi);
// Gives a model the identity world transform (its vertices are frame
// coordinates).
void CompassIdentityTransform(HHandle model);
