// The compass: the circular radar of the combat HUD, the game view's child
// 13 ("Compass"). Around the controlled character it shows the minimap, the
// map markers, the agents nearby, the active quest, the placed flags, pings
// and the party's drawings; the player draws and pings on it for the party
// and places the flags of heroes and henchmen with its arc of buttons, its
// markers, the world or key commands.
//
// Control messages (from the game view and the world view's notices):
// 70 screen point (answers whether a flag drag was active; places the flag
// where the point meets the world), 71 world point (AgentPoint), 72 whether
// a flag drag is active, 73 {count, points} shows a path, 74 key command
// (agent-view flag 0..7, 8 cancel), 75 clears every flag, 76 the dragged
// flag, 77 whether a flag is placed. Event-pump thread only.
#pragma once

#include "base/rtl/handle.h"
#include "base/rtl/types.h"
#include "engine/frame/frame.h"
#include "game/ui/game/compass/compassaicontrol.h"
#include "game/ui/game/compass/compasscanvas.h"
#include "game/ui/game/compass/compassint.h"
#include "game/ui/game/compass/compassmap.h"
#include "game/ui/game/compass/compassmarker.h"
#include "game/ui/game/compass/compasstarget.h"

constexpr u32 COMPASS_TITLE = 735;
constexpr u32 COMPASS_CURSOR_REFUSED = 89820;
constexpr u32 COMPASS_FLAG_CURSORS[COMPASS_FLAG_BUTTONS] = {265536, 265538, 265540, 265542};
constexpr float COMPASS_KEY_SECONDS = 0.2f;

// msg of control message 73.
struct CompassPathMsg {
  u32 count;
  const float (*points)[2];
};

// The object behind a compass frame.
struct Compass {
  u32 dragged = COMPASS_FLAG_NONE;
  CompassGeometry geometry;
  float view[2] = {0, 1};
  bool startDrag = false;
  u32 pending = COMPASS_FLAG_NONE;
  u32 frame = 0;
  u32 hoveredMarker = 0;  // marker id + 1
  float centre[2] = {0, 0};
  float target[2] = {0, 0};
  float velocity[2] = {0, 0};
  CCompassAiControl* arc = nullptr;
  CCompassCanvas* canvas = nullptr;
  CCompassModel* ring = nullptr;
  CCompassMap* map = nullptr;
  CCompassMarkers* markers = nullptr;
  CCompassTarget* agents = nullptr;
  HHandle buttonImages = nullptr;
  HHandle flagImages = nullptr;
  // The minimap's setup for a compass made by a test (null: the program's
  // compass reads the map and the clients).
  const CompassMapSetup* mapSetup = nullptr;
};

u32 CompassFrameProc(const FrameMsgHeader* hdr, void* msg, void* param);
// The object of a compass frame, null for another frame.
Compass* CompassOf(u32 frame);
// One pre-render step (frame message 67).
void CompassOnPreRender(Compass* c, float elapsed);
// Places the dragged flag where a normalised screen point meets the world.
bool CompassPlaceFlagAtScreenPoint(u32 flag, const float point[2]);
void CompassPlaceFlagAtWorldPoint(u32 flag, const float point[2]);
