// The rows of an options page: one control alone, or a label with its
// control beside it in a second column as wide as the widest label + 10.
// A control with a minimum width takes the space left in its row, between
// that minimum and 300 units, whatever it measures (a slider measures its
// whole range). Rows are stacked from the top, 3 units apart unless a row asks for more;
// children that were never created (an id the page skipped) take no row.
#pragma once

#include <vector>

#include "base/rtl/types.h"

constexpr u32 OPT_ROW_NONE = 0xFFFFFFFF;

struct OptRow {
  u32 label;             // child id, OPT_ROW_NONE for a control alone
  u32 control;           // child id
  float gapBefore = 3;   // units above the row
  float indent = 0;      // of a control alone
  float minWidth = 0;    // of the control
  u32 second = OPT_ROW_NONE;  // a child beside the control (same row)
  // A control alone that starts in the controls' column, its second child
  // at the far end of minWidth (the ends of a slider above it).
  bool inControlColumn = false;
};

// Places the rows in a frame of `width` x `height` when `apply`, and
// answers the size they need in out (either may be null / false).
void OptRowsArrange(u32 frame, const std::vector<OptRow>& rows, float width, float height,
                    bool apply, float out[2]);
