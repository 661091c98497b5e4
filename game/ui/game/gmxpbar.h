// Small pieces of the game view's HUD: the experience bar (the level's
// progress, with a hint link while attribute points wait to be spent), the
// match introduction that shows the teams of a competitive map round a
// circle, a plain colour overlay, and the easing curve the effect floaters
// move along. Frames are children of the game view; everything runs on the
// interactive thread.
#pragma once

#include "engine/frame/frame.h"

// ---- the experience bar ("LevelProgress") ----
constexpr u32 GM_XPBAR_CHILD_HINT = 0;
constexpr u32 GM_XPBAR_CHILD_BAR = 1;
// Flag preference 49: the hint link to the attributes is shown.
constexpr u32 GM_XPBAR_PREF_HINT = 49;
constexpr u32 GM_XPBAR_NOTIFY_HINT = 6;
u32 GmLevelProgressProc(const FrameMsgHeader* hdr, void* msg, void* param);

// ---- the match introduction ----
// The match frame's child id under the game view (a free id of its HUD).
constexpr u32 GM_MATCH_CHILD = 5;
// The circle's radius for a team count.
float GmMatchRadius(u32 teams);
// Seconds before entry `index` of `teams` fades in.
float GmMatchEntryDelay(u32 index, u32 teams);
// On a game map of type 3, 12 or 16 with more than one team, the match
// frame under the game view; 0 otherwise.
u32 GmMatchCreate(u32 gameView);
u32 GmMatchProc(const FrameMsgHeader* hdr, void* msg, void* param);
u32 GmMatchTeamProc(const FrameMsgHeader* hdr, void* msg, void* param);

// ---- the overlay: one solid colour (create parameter: the ARGB word as a
// value) over the frame's whole size on content layer 8 ----
u32 GmOverlayProc(const FrameMsgHeader* hdr, void* msg, void* param);

// ---- easing ----
// out = from + f(t) (to - from) for x and y, f(t) = t (1), t^3 (2),
// t^(1/3) (3); any other easing leaves `from`.
void GmEffectFloaterInterpolate(float out[2], u32 easing, const float from[2],
                                const float to[2], float t);
