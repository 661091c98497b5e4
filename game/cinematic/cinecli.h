// The cut-scene client: plays the scripted camera and the timed events of a
// cut-scene the game server starts, and ends it when the script runs out or
// the server says so. Its state lives in slot 12 of the property context
// (PROP_SLOT_CINEMATIC) and runs on the thread that pumps the client's event
// context. A scene, once begun, always ends through one path: the map's
// updates are suspended and the agent view enters its cinematic mode at the
// start, and both are undone exactly once at the end, whatever ends it (the
// script's end, the server's end, a damaged script, a reset). Scripts are
// QCS1 files of the data archive (cinescript.h); a missing or damaged one
// is logged and ends the scene at once.
#pragma once

#include "base/rtl/types.h"

// The camera of the running scene.
constexpr u32 CINE_CAMERA_ENDED = 0x1;   // the scene's camera is done
constexpr u32 CINE_CAMERA_SMOOTH = 0x2;  // moving smoothly rather than cutting

struct CineCamera {
  float eye[3];
  float look[3];
  u32 flags;
  float fov;  // radians, never 0
};

// Registers the cut-scene rows (send 97, receive 253..255) into channel 0.
// Call after NetCliInitialize, again after every NetCliInitialize.
void CinematicCliInitialize();
void CinematicCliShutdown();
// Ends a running scene (the mission client, on leaving a map and before
// entering one).
void CinematicCliReset();

// True while a cut-scene script is loaded and playing.
bool CinematicCliIsRunning();
// Advances the scene to the agent clock: fires every event now due (each
// once, in order, also when a frame jumps past several), ends the scene
// when its script has run out, and writes the camera (flag bit 0 once the
// scene has ended or when none runs).
void CinematicCliUpdateCamera(CineCamera* out);
// While a scene runs, asks the game server to skip it.
void CinematicCliRequestSkip();
