// The game camera: one static camera for the whole run. It owns the camera
// state, at most one controller and the camera effects of the controlled
// character. Callers raise or drop mode requests (0..10) and the camera
// switches to the controller kind of the highest-priority request. The game
// view calls GmCamUpdate once per frame for the eye, look-at point and
// field of view. World z points down. Main thread only.
#pragma once

#include "base/rtl/types.h"
#include "game/ui/game/camera/gmcamstate.h"

constexpr u32 GMCAM_MODES = 11;

// Runs once before main: state defaults, then a reset.
void GmViewInitCamera();
void GmCamReset();

void GmCamSetModeActive(u32 mode, bool on);
bool GmCamIsModeActive(u32 mode);
// The controller kind 0..9 of the current requests.
u32 GmCamGetControllerKind();
void GmCamSetAgent(u32 agent);
void GmCamOnAgentRemoved(u32 agent);
void GmCamSetMarker(u32 marker);
void GmCamSetLookAtAgent(u32 agent);

// record: {effect type, value, effect id}.
void GmCamAddEffect(const u32 record[3]);
void GmCamRemoveEffect(u32 effectId);
bool GmCamIsPairEffect(u32 type);

// Leaves the outputs as they are when no controller could drive the view.
void GmCamUpdate(float dt, float outEye[3], float outLookAt[3], float* outFov);
void GmCamGetView(float eye[3], float lookAt[3], float* fov);
void GmCamGetViewDirection(float out[3], bool allowReverse);
void GmCamGetDefaultView(const float point[2], float yaw, float outEye[3], float outLookAt[3]);

void GmCamSetFovDegrees(float degrees);
void GmCamSetRotateFactor(float factor);
void GmCamSetInvertPitch(bool on);
void GmCamSetFreeLook(bool on);
bool GmCamIsFreeLook();
void GmCamSetRotateVelocity(const float vec[2]);
// Keyboard turning stopped: the rotation velocity is cleared.
void GmCamClearTurnState();
void GmCamInputDrag(u32 kind, const float vec[2]);
void GmCamInputWheel(s32 clicks);
void GmCamNoteWalk();
void GmCamNoteTarget();
void GmCamNoteSelect();
void GmCamSetReverseView(bool on);
void GmCamShakeJitter(float amplitude, float duration);
void GmCamShakeSmooth(float amplitude, float period, float duration);
void GmCamShakeAdvance();
// The free camera's keys (frame-system key codes): a press sets its bit and
// clears the opposite one, a release clears it; 7 and 8 slow down and speed
// up. *handled becomes 1 for every key but 0 (print the view).
void GmCamFreeKeyDown(u32 key, u32* handled);
void GmCamFreeKeyUp(u32 key, u32* handled);
// Binds the free camera's keys to the frame, so that it receives them
// without the focus.
void GmCamBindFreeKeys(u32 frame);
// Posts the view (look-at, eye, angle, elevation, distance, field of view)
// as a notice line in the chat.
void GmCamPrintView(const GmCamState& state);

// The opacity 0..255 the controlled character gets at a squared
// eye-to-look-at distance: 0 within 55 units, 255 from 65 on.
u8 GmCamFadeOpacity(float distanceSquared);
// The agent faded last and its opacity (0 and 255 when none).
u32 GmCamGetFadedAgent(u8* opacity);

// For tests and the read-outs of other windows.
GmCamState* GmCamGetState();
class CCamController;
CCamController* GmCamGetController();
