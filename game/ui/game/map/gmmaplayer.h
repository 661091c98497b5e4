// What the map window's layers share: the camera they draw through and the
// layer interface the window drives (Update every pre-render, mouse presses
// from the topmost layer down, UI messages, zoom changes, two render
// passes). A layer draws in map pixels placed at (x, -y).
#pragma once

#include "base/rtl/types.h"
#include "game/ui/game/map/gmmaphelp.h"

// The window's camera as the layers read it: the zoom, the centre shown, the
// window's size in frame pixels, the current map's rectangle on the world
// map and its world rectangle (world units, MapGetRect when the window
// opens), which places world points on the map; the window's frame, which
// owns the layers' tooltips (0: none).
struct GmMapCamera {
  u32 frameId = 0;
  float zoom = 1;
  GmMapPoint centre{0, 0};
  float width = 0, height = 0;
  // The whole frame's view when only part of it is on the screen (a fixed
  // camera): the window's -1..1 mouse space spans it. 0: as width/height.
  float frameWidth = 0, frameHeight = 0;
  GmMapPoint frameCentre{0, 0};
  GmMapRect missionRect{0, 0, 0, 0};
  float worldRect[4] = {0, 0, 0, 0};
};

// A world point on the camera's map.
GmMapPoint GmMapCameraWorldToMap(const GmMapCamera& camera, float worldX, float worldY);

// A point of the window (-1..1 across and down, y up) as map pixels.
GmMapPoint GmMapScreenToMap(const GmMapCamera& camera, float px, float py);

// A mouse press or move: the point in the window's -1..1 space, the mouse
// flags (bit 0: double click) and the modifiers (2: Ctrl, 4: Shift).
struct GmMapMouse {
  float x = 0, y = 0;
  u32 flags = 0;
  u32 modifiers = 0;
};

// A layer's tooltip at the pointer: `coded` (a coded markup text) is the
// window's tooltip, anchored 32 frame pixels right of and below the
// pointer; null removes a shown one. Nothing without a frame.
void GmMapSetTooltip(const GmMapCamera& camera, const GmMapMouse& mouse, const char16_t* coded);
// Where GmMapSetTooltip anchors the tooltip: the offset from the frame's
// upper left corner (frame pixels, y up).
void GmMapTooltipOffset(const GmMapCamera& camera, const GmMapMouse& mouse, float out[2]);

class IMapLayer {
 public:
  virtual ~IMapLayer() = default;
  virtual void Update(float /*seconds*/) {}
  // True when the layer took the press.
  virtual bool OnMouseDown(const GmMapMouse& /*mouse*/) { return false; }
  virtual void OnMouseMove(const GmMapMouse& /*mouse*/) {}
  virtual void OnUiMessage(u32 /*id*/, const void* /*payload*/) {}
  virtual void OnZoomChanged() {}
  virtual void Render() {}
  virtual void RenderOverlay() {}
};
