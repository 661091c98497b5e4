// The map window's state apart from its frame: the camera, the stack of
// layers (the map below, the markers above), the click, drag, wheel and
// drop decisions and the follow logic run every pre-render. The frame
// procedure feeds it frame points (-1..1, y up) and draws it.
// Event-pump thread only.
#pragma once

#include <memory>
#include <vector>

#include "engine/gr/grmodel.h"
#include "game/agent/agent.h"
#include "game/ui/game/map/gmmapcamera.h"

// What a press did.
enum class GmMapClick { Move, Layer, Drag };

constexpr u32 GMMAP_MOD_CTRL = 0x2;
constexpr u32 GMMAP_MOD_SHIFT = 0x4;
constexpr u32 GMMAP_BUTTON_LEFT = 0x1;
constexpr u32 GMMAP_BUTTON_RIGHT = 0x2;
constexpr float GMMAP_RESTRICTED_ZOOM = 2.5f;
constexpr float GMMAP_DRAG_ZOOM_RATE = 0.25f;

constexpr u32 GMMAP_ARROW_FILE = 23867;
constexpr u32 GMMAP_OBSERVER_ARROW_FILE = 158487;

// The player arrow's placement: its map point (drawn at (x, -y)), its axes
// (local y along the view direction, x to its right) and its scale.
struct GmMapArrowPose {
  GmMapPoint point;
  float axisX[2], axisY[2];
  float scale;
};
// The arrow at map point `p` turned to the view direction `direction`
// (world x and y; normalised here, a zero or broken one points north),
// drawn at 1 / zoom so it keeps its screen size.
GmMapArrowPose GmMapPlaceArrow(const GmMapCamera& camera, const GmMapPoint& p,
                               const float direction[2]);
// Whether a mission rectangle has an inside (the arrow is drawn only then).
bool GmMapRectHasArea(const GmMapRect& rect);

// The callout of an inset towards the point it stands for: the content
// rectangle moved in by the border (+5, +4, -4, +3 on x0, y0, x1, y1) and
// the anchor give four vertices (the anchor, the nearest corner and the
// corners beside it); a triangle from the nearer horizontal edge when the
// anchor lies above or below the rectangle, one from the nearer vertical
// edge when it lies left or right. Answers the triangles (0..2).
struct GmMapCallout {
  float vertices[4][3];
  u16 indices[6];
  u32 triangles;
};
GmMapCallout GmMapBuildCallout(const float contentRect[4], const float anchor[2]);
constexpr u32 GMMAP_CALLOUT_COLOUR = 0x60000000;

class CMapWindow {
 public:
  // `fixed`: the world map's inset (zoom 1, always on the current map).
  // `worldRect`: the current map's world rectangle (world units).
  // `frameId`: the window's frame, which shows the layers' tooltips (0:
  // none).
  CMapWindow(bool fixed, const float worldRect[4], u32 frameId = 0);
  ~CMapWindow();
  CMapWindow(const CMapWindow&) = delete;
  CMapWindow& operator=(const CMapWindow&) = delete;

  CMapCamera& Camera() { return m_camera; }
  const std::vector<std::unique_ptr<IMapLayer>>& Layers() const { return m_layers; }
  bool IsRestricted() const { return m_restricted; }
  bool IsDragging() const { return m_dragging; }

  void Layout(float width, float height);
  GmMapClick MouseDown(const GmMapMouse& mouse);
  // A move: drags (left button pans, right zooms) or goes to the layers.
  void MouseMove(const GmMapMouse& mouse, u32 buttons);
  void MouseUp() { m_dragging = false; }
  void Wheel(s32 delta);
  // A drop at a frame point: the world point when it lies on the map.
  bool DropPoint(float px, float py, AgentPoint* world) const;
  // Whether a drag with this data word may be dropped there.
  bool DropQuery(float px, float py, u32 dataWord) const;
  void PreRender(float seconds);
  void UiMessage(u32 id, const void* payload);
  void Render();
  // The player's map position: the controlled agent, else the current
  // marker, else the last one found.
  GmMapPoint PlayerPosition();
  // The player arrow: its model (null when its art is missing), its last
  // placement and whether Render draws it.
  HGrModel GetArrowModel() const { return m_arrow; }
  const GmMapArrowPose& GetArrowPose() const { return m_arrowPose; }
  bool DrawsArrow() const { return m_arrow && GmMapRectHasArea(m_camera.View().missionRect); }
  // Control message 70: the point (in the parent's coordinates) an inset's
  // callout points at.
  void SetAnchor(const float point[2]);
  const float* GetAnchor() const { return m_anchor; }

 private:
  void ZoomChanged();
  void PlaceArrow(const GmMapPoint& p);
  AgentPoint ToWorld(const GmMapPoint& p) const;

  CMapCamera m_camera;
  float m_worldRect[4];
  bool m_restricted = false;
  std::vector<std::unique_ptr<IMapLayer>> m_layers;
  bool m_dragging = false;
  GmMapMouse m_dragPoint;
  GmMapFollow m_follow;
  GmMapPoint m_lastPlayer{0, 0};
  u32 m_frameId = 0;
  HGrModel m_arrow = nullptr;
  float m_arrowOpacity = 1;
  GmMapArrowPose m_arrowPose{};
  float m_anchor[2] = {0, 0};
};

// The map window's frame procedure (the floating dialog "MapWindow"; style
// 0x1000 gives the fixed camera of an inset). A drop on the map notifies
// the parent with GMMAP_NOTIFY_DROP and the world point (AgentPoint*).
constexpr u32 GMMAP_WINDOW_STYLE_FIXED = 0x1000;
constexpr u32 GMMAP_NOTIFY_DROP = 6;
constexpr u32 GMMAP_WINDOW_TITLE = 699;
constexpr u32 GMMAP_WINDOW_TITLE_NAMED = 55784;  // "%str1% - %str2%": the title and the map's name
constexpr u32 GMMAP_MSG_SET_ANCHOR = 70;          // msg: float[2], the callout's point
constexpr u32 GMMAP_DRAG_CURSOR_FILE = 89821;
struct FrameMsgHeader;
u32 GmMapWindowProc(const FrameMsgHeader* hdr, void* msg, void* param);
// The window object of a map window frame; null for other frames.
CMapWindow* GmMapWindowOf(u32 frameId);
