#include "game/ui/game/map/gmmapcamera.h"

#include <algorithm>
#include <cmath>

#include "game/ui/game/context/gmcontext.h"

namespace {

constexpr float MOVED_SQUARED = 0.0004f;
constexpr float OBSERVER_MARGIN = 0.125f;

float ClampAxis(float c, float b0, float b1, float extent) {
  if (extent < b1 - b0)
    return std::clamp(c, b0 + extent / 2, b1 - extent / 2);
  return (b0 + b1) / 2;
}

}  // namespace

CMapCamera::CMapCamera(bool fixed) : m_fixed(fixed) { Sync(); }

void CMapCamera::SetSize(float width, float height) {
  m_full[0] = m_view.width = width;
  m_full[1] = m_view.height = height;
  m_offset[0] = m_offset[1] = 0;
  Sync();
}

void CMapCamera::AdjustVisible(const float frameRect[4], const float screen[2]) {
  if (!m_fixed)
    return;
  const float left = std::max(frameRect[0], 0.0f), right = std::min(frameRect[2], screen[0]);
  const float bottom = std::max(frameRect[1], 0.0f), top = std::min(frameRect[3], screen[1]);
  if (!(right > left) || !(top > bottom) || !(frameRect[2] > frameRect[0]) ||
      !(frameRect[3] > frameRect[1])) {
    // Nothing of it on the screen (or no size yet): the whole frame.
    m_view.width = m_full[0];
    m_view.height = m_full[1];
    m_offset[0] = m_offset[1] = 0;
    Sync();
    return;
  }
  // Frame units to map pixels: the frame's size spans the camera's.
  const float sx = m_full[0] / (frameRect[2] - frameRect[0]);
  const float sy = m_full[1] / (frameRect[3] - frameRect[1]);
  m_view.width = (right - left) * sx;
  m_view.height = (top - bottom) * sy;
  // Map pixels grow downwards, frame units upwards.
  m_offset[0] = ((left + right) - (frameRect[0] + frameRect[2])) / 2 * sx;
  m_offset[1] = -((bottom + top) - (frameRect[1] + frameRect[3])) / 2 * sy;
  Sync();
}

void CMapCamera::SetWorldRect(const float rect[4]) {
  std::copy(rect, rect + 4, m_view.worldRect);
}

float CMapCamera::GetZoom() const {
  if (m_fixed)
    return 1;
  const float zoom = GmContextGet()->mapZoom;
  return std::isfinite(zoom) ? std::clamp(zoom, GMMAP_ZOOM_MIN, GMMAP_ZOOM_MAX) : GMMAP_ZOOM_MIN;
}

void CMapCamera::SetZoom(float zoom) {
  if (!std::isfinite(zoom))
    return;
  if (!m_fixed)
    GmContextGet()->mapZoom = std::clamp(zoom, GMMAP_ZOOM_MIN, GMMAP_ZOOM_MAX);
  SetCentre(GetTarget(), true);
}

GmMapPoint CMapCamera::ClampCentre(const GmMapPoint& point) const {
  const float zoom = GetZoom();
  return {ClampAxis(point.x, m_bounds.x0, m_bounds.x1, m_full[0] / zoom),
          ClampAxis(point.y, m_bounds.y0, m_bounds.y1, m_full[1] / zoom)};
}

void CMapCamera::SetCentre(const GmMapPoint& point, bool immediate) {
  GmMapPoint p = point;
  if (m_fixed) {
    const GmMapRect& r = m_view.missionRect;
    p = {(r.x0 + r.x1) / 2, (r.y0 + r.y1) / 2};
    immediate = true;
  }
  if (!std::isfinite(p.x) || !std::isfinite(p.y))
    return;
  p = ClampCentre(p);
  m_smooth.target[0] = p.x;
  m_smooth.target[1] = p.y;
  if (immediate) {
    m_smooth.value[0] = p.x;
    m_smooth.value[1] = p.y;
    m_smooth.velocity[0] = m_smooth.velocity[1] = 0;
  }
  Sync();
}

void CMapCamera::Advance(float seconds) {
  if (seconds > 0)
    MathSmoothDamp2(&m_smooth, seconds);
  Sync();
}

void CMapCamera::Sync() {
  m_view.zoom = GetZoom();
  m_view.centre = {m_smooth.value[0] + m_offset[0], m_smooth.value[1] + m_offset[1]};
  m_view.frameWidth = m_full[0];
  m_view.frameHeight = m_full[1];
  m_view.frameCentre = {m_smooth.value[0], m_smooth.value[1]};
}

void GmMapFollowStep(CMapCamera* camera, GmMapFollow* follow, const GmMapPoint& player,
                     float seconds, bool dragging, bool observer) {
  const float dx = player.x - follow->last.x, dy = player.y - follow->last.y;
  const bool moved = dx * dx + dy * dy > MOVED_SQUARED;
  follow->last = player;
  if (follow->hold != 0)
    follow->hold = std::max(0.0f, follow->hold - seconds);
  camera->Advance(seconds);
  if (dragging) {
    if (observer)
      follow->hold = GMMAP_OBSERVER_FOLLOW_HOLD;
    else if (moved)
      follow->hold = GMMAP_FOLLOW_HOLD;
    return;
  }
  if (follow->hold != 0)
    return;
  if (observer) {
    const GmMapCamera& v = camera->View();
    const float vw = v.width / v.zoom, vh = v.height / v.zoom;
    const float margin = std::min(vw, vh) * OBSERVER_MARGIN;
    const bool inside = player.x >= v.centre.x - vw / 2 + margin &&
                        player.x <= v.centre.x + vw / 2 - margin &&
                        player.y >= v.centre.y - vh / 2 + margin &&
                        player.y <= v.centre.y + vh / 2 - margin;
    if (!inside)
      camera->SetCentre(player, false);
  } else if (moved) {
    camera->SetCentre(player, false);
  }
}
