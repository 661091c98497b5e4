// The effect children the skill image stacks on a skill icon: static
// overlays, the adrenaline fill, the timer bar, the unavailable veil, the key
// cap, the icon placeholder, the cycling overlay, the timer sweep, the
// requirement marks and the capture glow (gmctlskcapture). Most draw one cell
// of an image list that lives while any frame of their class exists.
#pragma once

#include "base/rtl/types.h"
#include "engine/frame/frame.h"

// Static family: which overlay a frame shows is its procedure.
u32 GmCtlSkEffectOverlayAProc(const FrameMsgHeader* hdr, void* msg, void* param);
u32 GmCtlSkEffectOverlayBProc(const FrameMsgHeader* hdr, void* msg, void* param);
u32 GmCtlSkEffectHoverProc(const FrameMsgHeader* hdr, void* msg, void* param);
u32 GmCtlSkEffectOverlayCProc(const FrameMsgHeader* hdr, void* msg, void* param);
u32 GmCtlSkEffectHighlightProc(const FrameMsgHeader* hdr, void* msg, void* param);
u32 GmCtlSkEffectSelectedProc(const FrameMsgHeader* hdr, void* msg, void* param);

// Adrenaline fill: 70 the filled fraction (float), 71 the blinking countdown
// (pointer to float seconds).
constexpr u32 GM_CTL_SK_ADRENALINE_MSG_FRACTION = 70;
constexpr u32 GM_CTL_SK_ADRENALINE_MSG_COUNTDOWN = 71;
u32 GmCtlSkEffectAdrenalineProc(const FrameMsgHeader* hdr, void* msg, void* param);

// Timer bar: 70 the bar colour, 71 pointer to {remaining, total} seconds.
constexpr u32 GM_CTL_SK_TIMER_BAR_MSG_COLOUR = 70;
constexpr u32 GM_CTL_SK_TIMER_BAR_MSG_TIME = 71;
constexpr u32 GM_CTL_SK_TIMER_BAR_MAXIMUM = 10000;
u32 GmCtlSkEffectTimerBarProc(const FrameMsgHeader* hdr, void* msg, void* param);

u32 GmCtlSkEffectUnavailableProc(const FrameMsgHeader* hdr, void* msg, void* param);
constexpr u32 GM_CTL_SK_UNAVAILABLE_TINT = 0x80FFFFFF;

// Key cap: 70 the key (117: none).
constexpr u32 GM_CTL_SK_KEY_MSG_SET = 70;
constexpr u32 GM_CTL_SK_KEYS = 117;
u32 GmCtlSkEffectKeyProc(const FrameMsgHeader* hdr, void* msg, void* param);
// The key cap's cell of a key; false for keys without one.
bool GmCtlSkEffectKeyCell(u32 key, u32* cell);

// Icon placeholder; create parameter: the icon's file id (u32*).
u32 GmCtlSkEffectLoadingProc(const FrameMsgHeader* hdr, void* msg, void* param);

u32 GmCtlSkEffectCyclingProc(const FrameMsgHeader* hdr, void* msg, void* param);

// Timer sweep: 70 pointer to {remaining, total} seconds. Notifies its
// parent 6 when its clock ran out.
constexpr u32 GM_CTL_SK_SWEEP_MSG_SET = 70;
constexpr u32 GM_CTL_SK_SWEEP_NOTIFY_DONE = 6;
u32 GmCtlSkEffectSweepProc(const FrameMsgHeader* hdr, void* msg, void* param);

// Requirement marks: 70 (out u32) the failed flag; 71 {provided, target,
// weapon, failed} with out u32 changed.
constexpr u32 GM_CTL_SK_REQ_MSG_GET_FAILED = 70;
constexpr u32 GM_CTL_SK_REQ_MSG_SET = 71;
struct GmCtlSkRequirements {
  u32 provided;  // 6: none
  u32 target;    // 6: none
  u32 weapon;    // 9: none
  u32 failed;
};
constexpr u32 GM_CTL_SK_MARK_NONE = 6;
constexpr u32 GM_CTL_SK_WEAPON_NONE = 9;
u32 GmCtlSkEffectRequirementsProc(const FrameMsgHeader* hdr, void* msg, void* param);
// Cells of the marks' image lists.
u32 GmCtlSkEffectProvidedCell(u32 mark);
u32 GmCtlSkEffectWeaponCell(u32 mark);
u32 GmCtlSkEffectTargetCell(u32 mark);

// The blinking of the adrenaline fill's countdown, one tick at a time (the
// effect's own state, kept out for tests).
struct GmCtlSkBlink {
  float countdown;  // +infinity: none
  float nextBlink;
  bool solid;
};
void GmCtlSkBlinkStart(GmCtlSkBlink* blink, float seconds);
// Returns true when the picture changed; *step gets the blink step taken
// (0 when none).
bool GmCtlSkBlinkTick(GmCtlSkBlink* blink, float elapsed, float* step);

// Capture glow (gmctlskcapture): three turning quads that fade in over
// 0.3 s, hold, fade out over the last 0.3 s and remove the frame after 3 s.
u32 GmCtlSkCaptureProc(const FrameMsgHeader* hdr, void* msg, void* param);
constexpr float GM_CTL_SK_CAPTURE_SECONDS = 3;
// The glow's brightness at a point t (0..1) of its life.
float GmCtlSkCaptureBrightness(float t);
