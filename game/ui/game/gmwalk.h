// Walking input: the movement keys, left presses on the ground, a held left
// button and the game view's steering vector become movement requests of
// the controlled character, and the camera is told which follow modes to
// use (3 steering, 4 keyboard walking and about face, 6 hold walking). One
// module-level state (there is one controlled character), driven by the
// game view: it starts and stops it, forwards key actions, mouse events and
// the steering vector and calls GmWalkUpdate on every tick. Screen points
// are the game view's normalized points (-1 .. 1 across it). Draws nothing.
// Main thread only; the double-tap timers are event timers of the active
// context.
#pragma once

#include "base/rtl/types.h"
#include "game/agent/agent.h"

// Key actions walking serves.
constexpr u32 GMWALK_KEY_STRAFE_MINUS = 145;
constexpr u32 GMWALK_KEY_STRAFE_PLUS = 146;
constexpr u32 GMWALK_KEY_TURN_PLUS = 162;
constexpr u32 GMWALK_KEY_TURN_MINUS = 163;
constexpr u32 GMWALK_KEY_BACKWARD = 172;
constexpr u32 GMWALK_KEY_FORWARD = 173;
constexpr u32 GMWALK_KEY_ABOUT_FACE = 177;
constexpr u32 GMWALK_KEY_AUTO_RUN = 183;

// Double-tap states: code 1 forward, 2 backward.
constexpr u32 GMWALK_KEYSTATES = 7;

// Flags.
constexpr u32 GMWALK_FLAG_DOUBLE_TAP = 0x1;
constexpr u32 GMWALK_FLAG_COMMANDED = 0x2;  // a command drives the character

// Mouse bits: 0 left held; 1 and 2 as the game view reports them (it gives
// bit 2 for the right button, bit 1 for the middle one).
constexpr u8 GMWALK_MOUSE_LEFT = 0x1;
constexpr u8 GMWALK_MOUSE_BIT1 = 0x2;
constexpr u8 GMWALK_MOUSE_BIT2 = 0x4;

// Plane word of a stored direction move.
constexpr u32 GMWALK_PLANE_DIRECTION = 0xFFFFFFFF;

struct GmWalkState {
  u32 playerId = 0;  // 0 = stopped
  u32 flags = 0;
  u32 autoRun = 0, forward = 0, backward = 0;
  u32 strafeMinus = 0, strafePlus = 0;
  u32 turnPlus = 0, turnMinus = 0;
  u32 doubleTap[GMWALK_KEYSTATES] = {};
  u32 aboutFacePending = 0;
  u32 aboutFaceMs = 0;
  u8 mouse = 0;
  float holdPoint[2] = {0, 0};
  u32 holdMs = 0;  // 0 = none
  u32 holdWalking = 0;
  float steer[2] = {0, 0};
  u32 steerActive = 0;
  u32 steerMs = 0;
  float turnSeconds = 0;
  float turnSent = 0;
  AgentPoint target = {__builtin_huge_valf(), __builtin_huge_valf(), 0, 0};
  s32 lastForward = 0, lastSideways = 0;
  float lastTurn = 0;
  u32 lastSendMs = 0;
  u32 headingActive = 0;  // camera mode 4 requested
};

// For tests and read-outs.
const GmWalkState* GmWalkGetState();

void GmWalkStart(u32 playerId);
void GmWalkStop();
void GmWalkReset();
void GmWalkSetDoubleTap(bool on);
// Binds the walking key actions to the frame (binding flags 4).
void GmWalkAddKeyBindings(u32 frame);
// Whether an OS key mapped to the key action is down.
bool GmWalkIsActionKeyDown(u32 keyAction);
void GmWalkKeyDown(u32 keyAction, u32* handled);
void GmWalkKeyUp(u32 keyAction, u32* handled);
void GmWalkAboutFace();
void GmWalkSetSteer(const float vector[2]);

void GmWalkMousePress(const float screen[2]);
void GmWalkMousePressElsewhere();
void GmWalkMouseMove(const float screen[2]);
void GmWalkMouseButtons(u32 bits, bool clearCommanded);
void GmWalkMouseRelease();

// The point of the map under a screen point: the ray from the near to the
// far plane against the map's props and terrain.
bool GmWalkCastPoint(const float screen[2], AgentPoint* out);
void GmWalkClickToMove(const float screen[2]);
void GmWalkMoveToMissionEntry(u32 index);
void GmWalkMoveToPoint(const AgentPoint& point);
// Starts walking toward the point when walking runs (the core actions'
// approach of a target that cannot be acted on).
void GmWalkToPoint(const AgentPoint& point);
void GmWalkTakeCommand();
void GmWalkAutoRunOff();
// A new selected target ends the command that drove the character: the
// keys and the mouse steer again at once.
void GmWalkTargetChanged();
void GmWalkUpdate(float elapsedSeconds);
