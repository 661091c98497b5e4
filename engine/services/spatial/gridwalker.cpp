#include "engine/services/spatial/gridwalker.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/os/errdump/ederror.h"
#include "base/rtl/mathutil.h"

void CGridWalker::Init(const float bounds[4], const u32 cells[2]) {
  m_windowed = 0;
  std::copy(bounds, bounds + 4, m_bounds);
  m_cells[0] = cells[0];
  m_cells[1] = cells[1];
  m_cellWidth = (bounds[2] - bounds[0]) / static_cast<float>(cells[0]);
  m_cellHeight = (bounds[3] - bounds[1]) / static_cast<float>(cells[1]);
}

bool CGridWalker::Start(GridVec2 from, GridVec2 to) {
  GridVec2 d = {to.x - from.x, to.y - from.y};
  if (d.x != 0 || d.y != 0) {
    float length = std::sqrt(d.x * d.x + d.y * d.y);
    m_direction = {d.x / length, d.y / length};
    m_remaining = length;
  } else {
    m_direction = {0, 0};
    m_remaining = 0;
  }
  m_position = from;
  return Begin();
}

bool CGridWalker::StartSegment(GridVec2 start, GridVec2 direction, const float r[4]) {
  m_windowed = 1;
  m_position = start;
  m_direction = direction;
  m_remaining = std::numeric_limits<float>::infinity();
  float c[4] = {std::max(r[0], m_bounds[0]), std::max(r[1], m_bounds[1]),
                std::min(r[2], m_bounds[2]), std::min(r[3], m_bounds[3])};
  if (c[0] > c[2] || c[1] > c[3]) {
    // Nothing of the rectangle lies on the grid: an empty window.
    std::fill(m_window, m_window + 4, 0u);
  } else {
    m_window[0] = MathFloorToUnsigned((c[0] - m_bounds[0]) / m_cellWidth);
    m_window[1] = MathFloorToUnsigned((m_bounds[3] - c[3]) / m_cellHeight);
    m_window[2] = MathCeilToUnsigned((c[2] - m_bounds[0]) / m_cellWidth);
    m_window[3] = MathCeilToUnsigned((m_bounds[3] - c[1]) / m_cellHeight);
  }
  return Begin();
}

bool CGridWalker::HitEdge(const GridSegment& edge, float* best) const {
  float t;
  float s;
  if (!MathIntersectLines2(&edge.origin.x, &edge.delta.x, &m_position.x, &m_direction.x, &t, &s))
    return false;
  if (t < 0 || t > 1 || s < 0 || s > *best)
    return false;
  *best = s;
  return true;
}

bool CGridWalker::Begin() {
  const float* b = m_bounds;
  bool inside = m_position.x >= b[0] && m_position.x < b[2] && m_position.y >= b[1] &&
                m_position.y < b[3];
  if (!inside) {
    if (m_direction.x == 0 && m_direction.y == 0)
      return false;
    GridSegment edges[GRID_EDGES];
    GetCellEdges(b, edges);
    float s = m_remaining;
    bool hit = false;
    for (const GridSegment& edge : edges)
      hit |= HitEdge(edge, &s);
    if (!hit)
      return false;
    m_remaining -= s;
    m_position.x += m_direction.x * s;
    m_position.y += m_direction.y * s;
  }
  float x = std::min(std::max(m_position.x, b[0]), b[2]);
  float y = std::max(std::min(m_position.y, b[3]), b[1]);
  u32 column = std::min(MathFloorToUnsigned((x - b[0]) / m_cellWidth), m_cells[0] - 1);
  u32 row = std::min(MathFloorToUnsigned((b[3] - y) / m_cellHeight), m_cells[1] - 1);
  if (m_windowed && !(column >= m_window[0] && column < m_window[2] && row >= m_window[1] &&
                      row < m_window[3]))
    return false;
  m_cell[0] = column;
  m_cell[1] = row;
  float left = m_cellWidth * static_cast<float>(column) + b[0];
  float top = b[3] - m_cellHeight * static_cast<float>(row);
  float rect[4] = {left, top - m_cellHeight, left + m_cellWidth, top};
  GetCellEdges(rect, m_edges);
  return true;
}

void CGridWalker::GetCellEdges(const float r[4], GridSegment out[GRID_EDGES]) {
  float width = r[2] - r[0];
  float height = r[3] - r[1];
  out[GRID_EDGE_TOP] = {{r[0], r[3]}, {width, 0}};
  out[GRID_EDGE_BOTTOM] = {{r[2], r[1]}, {-width, 0}};
  out[GRID_EDGE_LEFT] = {{r[0], r[1]}, {0, height}};
  out[GRID_EDGE_RIGHT] = {{r[2], r[3]}, {0, -height}};
}

void CGridWalker::GetCellRect(float out[4]) const {
  out[0] = m_edges[GRID_EDGE_LEFT].origin.x;
  out[1] = m_edges[GRID_EDGE_BOTTOM].origin.y;
  out[2] = m_edges[GRID_EDGE_RIGHT].origin.x;
  out[3] = m_edges[GRID_EDGE_TOP].origin.y;
}

bool CGridWalker::ExitEdge(u32 edge) {
  float s = m_remaining;
  if (!HitEdge(m_edges[edge], &s))
    return false;
  m_position.x += m_direction.x * s;
  m_position.y += m_direction.y * s;
  m_remaining -= s;
  return true;
}

void CGridWalker::MoveEdges(float dx, float dy) {
  for (GridSegment& edge : m_edges) {
    edge.origin.x += dx;
    edge.origin.y += dy;
  }
}

bool CGridWalker::Step() {
  if (m_direction.y > 0 && ExitEdge(GRID_EDGE_TOP)) {
    --m_cell[1];
    MoveEdges(0, m_cellHeight);
  } else if (m_direction.y < 0 && ExitEdge(GRID_EDGE_BOTTOM)) {
    ++m_cell[1];
    MoveEdges(0, -m_cellHeight);
  } else if (m_direction.x > 0) {
    if (!ExitEdge(GRID_EDGE_RIGHT))
      return false;
    ++m_cell[0];
    MoveEdges(m_cellWidth, 0);
  } else if (m_direction.x < 0) {
    if (!ExitEdge(GRID_EDGE_LEFT))
      return false;
    --m_cell[0];
    MoveEdges(-m_cellWidth, 0);
  } else {
    return false;
  }
  if (m_windowed) {
    return m_cell[0] >= m_window[0] && m_cell[0] < m_window[2] && m_cell[1] >= m_window[1] &&
           m_cell[1] < m_window[3];
  }
  // A step off the low side wraps the unsigned index and fails here too.
  return m_cell[0] < m_cells[0] && m_cell[1] < m_cells[1];
}

bool PolygonContainsPoint(GridVec2 p, const GridVec2* polygon, u32 count) {
  ASSERT(count);
  s32 winding = 0;
  for (u32 i = 0; i < count; ++i) {
    GridVec2 a = polygon[i];
    GridVec2 b = polygon[i + 1 == count ? 0 : i + 1];
    float cross = (b.x - a.x) * (p.y - a.y) - (p.x - a.x) * (b.y - a.y);
    float k = std::trunc(cross);  // below one unit counts as on the line
    if (a.y <= p.y) {
      if (b.y > p.y && k > 0)
        ++winding;
    } else if (b.y <= p.y && k < 0) {
      --winding;
    }
  }
  return winding != 0;
}

void GridPolygonCentroid(const GridVec2* points, u32 count, GridVec2* centre, float* radiusSq) {
  *centre = {0, 0};
  *radiusSq = 0;
  if (!count)
    return;
  float sx = 0;
  float sy = 0;
  for (u32 i = 0; i < count; ++i) {
    sx += points[i].x;
    sy += points[i].y;
  }
  *centre = {sx / static_cast<float>(count), sy / static_cast<float>(count)};
  for (u32 i = 0; i < count; ++i) {
    float dx = points[i].x - centre->x;
    float dy = points[i].y - centre->y;
    *radiusSq = std::max(*radiusSq, dx * dx + dy * dy);
  }
}
