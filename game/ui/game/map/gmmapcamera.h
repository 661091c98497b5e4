// The map window's camera: where the window looks and how far it is zoomed.
// A following camera keeps its zoom in the game view context, so every map
// window shares it, eases its centre towards a target (smooth time 1 s) and
// keeps the visible area inside its bounds; a fixed camera (the world map's
// inset) always shows the current map's rectangle at zoom 1. The follow
// logic holds the camera still for a while after the player panned.
#pragma once

#include "base/rtl/mathutil.h"
#include "game/ui/game/map/gmmaplayer.h"

constexpr float GMMAP_ZOOM_MIN = 1.0f;
constexpr float GMMAP_ZOOM_MAX = 3.5f;
constexpr float GMMAP_WHEEL_STEP = 240.0f;  // wheel units per zoom step
constexpr float GMMAP_FOLLOW_HOLD = 1.0f;
constexpr float GMMAP_OBSERVER_FOLLOW_HOLD = 6.0f;

class CMapCamera {
 public:
  explicit CMapCamera(bool fixed);

  // What the layers read; zoom and centre are kept current by every call.
  const GmMapCamera& View() const { return m_view; }
  void SetSize(float width, float height);
  void SetFrame(u32 frameId) { m_view.frameId = frameId; }
  void SetBounds(const GmMapRect& bounds) { m_bounds = bounds; }
  void SetMissionRect(const GmMapRect& rect) { m_view.missionRect = rect; }
  void SetWorldRect(const float rect[4]);
  const GmMapRect& GetBounds() const { return m_bounds; }

  float GetZoom() const;
  // Clamps to 1..3.5, keeps it (following camera) and re-clamps the centre.
  void SetZoom(float zoom);
  void Wheel(s32 delta) { SetZoom(GetZoom() + float(delta) / GMMAP_WHEEL_STEP); }
  // The centre confined to the bounds: per axis, within half the visible
  // extent of either edge, or the bounds' middle when the view is wider.
  GmMapPoint ClampCentre(const GmMapPoint& point) const;
  // The target; with `immediate` also the current centre. A fixed camera
  // centres on the mission rectangle whatever it is given.
  void SetCentre(const GmMapPoint& point, bool immediate);
  GmMapPoint GetTarget() const { return {m_smooth.target[0], m_smooth.target[1]}; }
  GmMapPoint GetCentre() const { return {m_smooth.value[0], m_smooth.value[1]}; }
  void Advance(float seconds);
  // A fixed camera shows only the part of its frame on the screen: given
  // the frame's rectangle {left, bottom, right, top} and the screen's size
  // (frame units, y up), the visible size becomes that part's and the
  // centre moves with the part's middle, so what stays on the screen does
  // not move. A following camera ignores it.
  void AdjustVisible(const float frameRect[4], const float screen[2]);

 private:
  void Sync();

  bool m_fixed;
  float m_full[2] = {0, 0};    // the frame's size (SetSize)
  float m_offset[2] = {0, 0};  // the visible part's middle from the frame's, map pixels
  GmMapRect m_bounds{0, 0, 0, 0};
  MathSmooth2 m_smooth{1.0f, {0, 0}, {0, 0}, {0, 0}};
  GmMapCamera m_view;
};

// Following the player: after a pan the camera waits GMMAP_FOLLOW_HOLD
// seconds (observers GMMAP_OBSERVER_FOLLOW_HOLD) after the player last
// moved; observers are followed only when they near the visible edge.
struct GmMapFollow {
  float hold = 0;
  GmMapPoint last{0, 0};
};
void GmMapFollowStep(CMapCamera* camera, GmMapFollow* follow, const GmMapPoint& player,
                     float seconds, bool dragging, bool observer);
