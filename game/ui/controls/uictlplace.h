// The placement handle: while the HUD customisation page is open, each
// customisable window of the game view has one of these as a sibling. The
// handle lies over its window, shows its outline and title, and moves or
// resizes the window by mouse (the frame system's non-client drags over
// the handle's grips) or moves it a unit per arrow key, storing the result
// in the window's window preference at once. A double click inside the
// handle puts the window back where it was when the handle was made.
//
// The handle follows its window: whenever the window preference changes it
// waits for the next tick (and every tick until the window has a size) and
// lies over the window again. Customisation's end destroys every handle.
#pragma once

#include "engine/frame/frame.h"

// Create parameter: the window (a sibling of the handle) and its preference.
struct UiCtlPlaceParams {
  u32 windowChildId;
  u32 windowPref;
};

// Colours: with the keyboard focus, under the mouse, otherwise.
constexpr u32 UI_PLACE_COLOR_FOCUS = 0xFFFFFF00;
constexpr u32 UI_PLACE_COLOR_HOVER = 0xFFFFFFFF;
constexpr u32 UI_PLACE_COLOR_NORMAL = 0xFFC8C8C8;
constexpr float UI_PLACE_GRIP_HALF = 4;

u32 UiCtlPlaceProc(const FrameMsgHeader* hdr, void* msg, void* param);

// The 8 x 8 square centred on (x, y).
void UiCtlPlaceGripSquare(float out[4], float x, float y);
// The grip of a hit code (4 to 11 the corners and edges, 12 the whole
// rectangle) within rect {x0, y0, x1, y1}; empty for any other code.
void UiCtlPlaceGripRect(float out[4], u32 code, const float rect[4]);
// The hit code of a point in a handle of the given size: the first corner or
// edge grip holding it, else 12 inside the rectangle, else 0 (no hit).
u32 UiCtlPlaceHitCode(const float point[2], const float size[2]);
// The window's new position after a drag of the grip to pos/size when the
// window measures `measured` there: left-hand grips keep the right edge,
// top grips the bottom edge.
void UiCtlPlaceDragPosition(float out[2], u32 grip, const float pos[2], const float size[2],
                            const float measured[2]);

// The anchor flags of a window at pos with size in its container: 8 or 2
// horizontally (right or left edge nearer), 16 or 4 vertically; 0 on an
// axis when the window's centre is nearer the container's centre than
// either edge, unless `force`.
u32 UiPlacementGetAnchor(const float pos[2], const float size[2], const float container[2],
                         bool force);
