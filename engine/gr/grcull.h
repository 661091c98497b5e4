// The view culling grid: which cells of a regular grid on the ground plane
// (the world x/y plane, cells gridStep wide from the origin) the current
// camera can see. The view volume of the current transform snapshot is
// projected straight down; its outline is at most five lines, and each grid
// row is clipped against them. The result is conservative: every cell that
// the ground projection touches lies in its row's range.
#pragma once

#include "base/rtl/types.h"

// {first cell, end cell} of one row; {0, 0} for a row not covered.
struct GrCullRowRange {
  s32 first;
  s32 end;
};

struct GrCullLineRange {
  s32 min;
  s32 max;
};

// rows: output for rows min .. max - 1 of lineRange, or null with an empty
// range; overallBounds: {x0, y0, x1, y1} of the whole volume, or null.
void GrCullBuildGridRanges(const float gridStep[2], const GrCullLineRange& lineRange,
                           GrCullRowRange* rows, s32 overallBounds[4]);

// Whether the 2-D point lies inside the polygon of count points {x, y},
// closed by repeating its first point: its winding number about the
// polygon is not 0, whichever way it winds (a point inside a loop wound
// twice is inside too). A point exactly on an edge may fall either way.
bool GridPointInPolygon(const float point[2], u32 count, const float (*points)[2]);
