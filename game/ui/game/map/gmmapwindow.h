// The map window's state apart from its frame: the camera, the stack of
// layers (the map below, the markers above), the click, drag, wheel and
// drop decisions and the follow logic run every pre-render. The frame
// procedure feeds it frame points (-1..1, y up) and draws it.
// Event-pump thread only.
#pragma once

#include <memory>
#include <vector>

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

class CMapWindow {
 public:
  // `fixed`: the world map's inset (zoom 1, always on the current map).
  // `worldRect`: the current map's world rectangle (world units).
  CMapWindow(bool fixed, const float worldRect[4]);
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

 private:
  void ZoomChanged();
  AgentPoint ToWorld(const GmMapPoint& p) const;

  CMapCamera m_camera;
  float m_worldRect[4];
  bool m_restricted = false;
  std::vector<std::unique_ptr<IMapLayer>> m_layers;
  bool m_dragging = false;
  GmMapMouse m_dragPoint;
  GmMapFollow m_follow;
  GmMapPoint m_lastPlayer{0, 0};
};

// The map window's frame procedure (the floating dialog "MapWindow"; style
// 0x1000 gives the fixed camera of an inset). A drop on the map notifies
// the parent with GMMAP_NOTIFY_DROP and the world point (AgentPoint*).
constexpr u32 GMMAP_WINDOW_STYLE_FIXED = 0x1000;
constexpr u32 GMMAP_NOTIFY_DROP = 6;
constexpr u32 GMMAP_WINDOW_TITLE = 699;
constexpr u32 GMMAP_DRAG_CURSOR_FILE = 89821;
struct FrameMsgHeader;
u32 GmMapWindowProc(const FrameMsgHeader* hdr, void* msg, void* param);
// The window object of a map window frame; null for other frames.
CMapWindow* GmMapWindowOf(u32 frameId);
