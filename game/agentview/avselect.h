// Agent selection: the manual target (what the player clicked or cycled
// to), the automatic target (chosen by the client while no manual choice
// overrides it) and the hovered agent. The selection marks the chosen views
// (target ring, secondary ring, hover highlight), tells the game server the
// shown target (CharCliSendMsg191), broadcasts every change and keeps a
// manual target that left view to select it again when it comes back. The
// automatic target is picked every second frame, by facing (a score that
// favours agents near the focus point and ahead of the camera) or by
// nearness. Frame thread only; state cleared by AvInit.
#pragma once

#include "base/rtl/types.h"
#include "engine/gr/grmatrix.h"
#include "engine/map/overlays/mapoverlay.h"

struct Ghost;

constexpr u32 UI_MSG_AGENT_SELECTION_CHANGED = 0x10000020;
constexpr u32 SELECT_ART = 3;
constexpr u32 SELECT_TEXTURE_FILE = 9089;
constexpr u32 SELECT_TEXTURE_DASHED_FILE = 9091;
constexpr u32 SELECT_FACING_FILTER = 0x1F808;
constexpr u32 SELECT_NEAREST_FILTER = 0x301FE80;
constexpr float SELECT_HYSTERESIS_SECONDS = 0.2f;

struct UiMsgAgentSelection {
  u32 shown;
  u32 shownChanged;
  u32 automatic;
  u32 automaticChanged;
  u32 manual;
  u32 manualChanged;
};

// The facing score of an agent at horizontal distance d whose direction
// makes cosine c with the camera's viewing direction.
float IAvSelectFacingScore(float d, float c);

void IAvSelectInit();
void IAvSelectShutdown();
void IAvSelectSetTargets(u32 manual, u32 automatic);
void IAvSelectSetManual(u32 agent);
void IAvSelectSetHover(u32 agent);
void IAvSelectUpdateAuto();
void IAvSelectTick(float seconds);
void IAvSelectOnAgentCreated(u32 agent);
void IAvSelectOnAgentLeaving(u32 agent, bool remember);
void IAvSelectOnAgentChanged(u32 agent);
// 1 suspends, 0 resumes.
void IAvSelectSuspend(bool suspend);
// A ring overlay of the art (0..2) for the radius (null without a map).
HMapOverlay IAvSelectCreateArt(float radius, u32 art);
void IAvSelectOnCursorGone(Ghost* ghost);
// The best agent by facing score, 0 when none (for tests as well).
u32 IAvSelectBestFacing();
u32 IAvSelectBestNearest();
float IAvSelectHysteresisTimer();
Ghost* IAvSelectMoveTarget();
u32 IAvSelectRemembered();

// ---- the agent-view API ----
u32 AvSelectGetTarget();
u32 AvSelectGetAuto();
u32 AvSelectGetManual();
u32 AvSelectGetHover();
u32 AvSelectNearest(u32 filter);
u32 AvSelectNext(u32 filter);
u32 AvSelectPrevious(u32 filter);
u32 AvSelectNextRight(u32 filter);
u32 AvSelectNextLeft(u32 filter);
void AvSelectClear();
void AvSelectSetHighlightA(u32 value);  // facing mode
void AvSelectSetHighlightB(u32 value);  // nearest mode
void AvSelectSetHover(u32 agent);
void AvSelectSetManual(u32 agent);
void AvSelectShowMoveTarget(const Coord3f& point);
// The unit horizontal viewing direction of the camera.
void AvGetCameraHorizontalDir(float out[2]);
