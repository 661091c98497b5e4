// The grid walker: visits, in order, the cells of a uniform 2-D grid on the
// world's x/y plane that a ray crosses (rows count down from the top edge,
// the largest y). Start or StartSegment finds the first cell; each Step
// moves to the next; callers read m_cell between calls. When a ray passes
// exactly through a corner it moves vertically first. Beside it, a
// winding-number point-in-polygon test and a polygon centroid. A walker is
// a plain value owned by one caller.
#pragma once

#include "base/rtl/types.h"

struct GridVec2 {
  float x;
  float y;
};

// An edge of a cell: origin and delta.
struct GridSegment {
  GridVec2 origin;
  GridVec2 delta;
};

enum : u32 { GRID_EDGE_TOP, GRID_EDGE_BOTTOM, GRID_EDGE_LEFT, GRID_EDGE_RIGHT, GRID_EDGES };

class CGridWalker {
 public:
  // bounds {x0, y0, x1, y1}; cells {columns, rows}.
  void Init(const float bounds[4], const u32 cells[2]);
  // Walks from `from` toward `to` over their distance; true when a first
  // cell was found.
  bool Start(GridVec2 from, GridVec2 to);
  // Walks from `start` along `direction` (used as given) without a distance
  // limit, over the cells that cover `rect` clipped to the bounds.
  bool StartSegment(GridVec2 start, GridVec2 direction, const float rect[4]);
  // Moves to the next cell; false when the walk leaves the grid (or the
  // window) or runs out of distance.
  bool Step();
  // The four edges of a rectangle {x0, y0, x1, y1}: top, bottom, left, right.
  static void GetCellEdges(const float rect[4], GridSegment out[GRID_EDGES]);
  // The current cell's {left, bottom, right, top}.
  void GetCellRect(float out[4]) const;

  u32 m_windowed = 0;
  u32 m_window[4] = {0, 0, 0, 0};
  float m_remaining = 0;
  u32 m_cells[2] = {0, 0};
  float m_bounds[4] = {0, 0, 0, 0};
  GridVec2 m_position = {0, 0};
  GridVec2 m_direction = {0, 0};
  u32 m_cell[2] = {0, 0};  // {column, row}; rows count from the top
  GridSegment m_edges[GRID_EDGES] = {};
  float m_cellWidth = 0;
  float m_cellHeight = 0;

 private:
  bool Begin();
  bool HitEdge(const GridSegment& edge, float* best) const;
  bool ExitEdge(u32 edge);
  void MoveEdges(float dx, float dy);
};

// True when the point lies inside the polygon (non-zero winding number).
// Cross products are truncated to integers, so a point within less than one
// unit of an edge's line counts as on it. count must not be 0.
bool PolygonContainsPoint(GridVec2 point, const GridVec2* polygon, u32 count);
// The mean of the points and the largest squared distance of a point from
// it; with no points, the origin and 0.
void GridPolygonCentroid(const GridVec2* points, u32 count, GridVec2* centre, float* radiusSq);
