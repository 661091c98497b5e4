// Inside the agent view: the module-wide state the core, the manager and
// the views share.
#pragma once

#include "base/rtl/types.h"
#include "engine/gr/grmatrix.h"

struct AvCamera {
  Coord3f eye = {0, 0, 0};
  Coord3f target = {0, 0, 0};
  Coord3f dir = {1, 0, 0};
  float horizontal[2] = {1, 0};
};

struct AvState {
  bool started = false;
  s32 suspendCount = 0;
  u32 modeFlags = 0;
  u32 shadowsBeforeCinematic = 0;
  u32 skillTextOption = 0;
  AvCamera camera;
};

AvState& IAvState();

// Whether the agent is the local player's own (not an observed one).
bool IAvIsLocalAgent(u32 agent);

// The marker the view is anchored to (0 = none).
u32 ManagerGetMarker();

// Before a new view of the agent: destroys any view it still has, whatever
// its kind (a carried item's included), logging a view of another kind
// that the server's reuse of the id replaces.
void IAvDestroyOlderView(u32 agent, u32 newKind);
