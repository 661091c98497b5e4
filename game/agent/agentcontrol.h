// Inside the game layer: what the controlled character's controller (the
// character client) asks of the agent world. The controller moves its own
// agent at once and tells the server itself; server moves addressed to the
// controlled agent are ignored, only placements correct it, and the tracker
// reports its movement. Every call does nothing while no agent is
// controlled.
#pragma once

#include "base/rtl/types.h"
#include "game/agent/agent.h"

// The agent the player controls (0: none).
void IAgentSetControlled(u32 agent);
u32 IAgentGetControlled();
// A path move to a goal, a walk along a direction (any length), a stop
// where it stands, a new facing (any length).
void IAgentSetLocalPath(const AgentPoint& goal);
void IAgentSetLocalDir(const float dir[2]);
void IAgentStop();
void IAgentSetFacing(const float facing[2]);
// The keyboard's turn: each update turns the standing controlled agent by
// rate x elapsed seconds (radians, counter-clockwise), unless the
// controller set its facing since the previous update. 0 stops turning.
void IAgentSetTurnRate(float radiansPerSecond);
// The map rectangle {x0, y0, x1, y1} the agent world clamps to; false while
// none is set.
bool IAgentGetWorldRect(float rect[4]);
