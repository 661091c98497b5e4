// The rows of an options page.
#include "game/ui/dialog/dlgoptrows.h"

#include <algorithm>

#include "engine/frame/frame.h"

namespace dlgoptrows_impl {

constexpr float LABEL_GAP = 10;
constexpr float MAX_CONTROL_WIDTH = 300;

void Measure(u32 child, float avail, float out[2]) {
  out[0] = out[1] = 0;
  if (!child)
    return;
  const float dims[2] = {avail, 0};
  FrameMeasure(out, child, dims);
}

void Place(u32 child, float x, float y, float w, float h) {
  if (!child)
    return;
  const float pos[2] = {x, y};
  const float size[2] = {std::max(w, 0.0f), std::max(h, 0.0f)};
  FrameSetRect(child, pos, size);
}

}  // namespace dlgoptrows_impl

void OptRowsArrange(u32 frame, const std::vector<OptRow>& rows, float width, float height,
                    bool apply, float out[2]) {
  using namespace dlgoptrows_impl;
  float labelWidth = 0;
  for (const OptRow& row : rows) {
    if (row.label == OPT_ROW_NONE)
      continue;
    float dims[2];
    Measure(FrameGetChild(frame, row.label), 0, dims);
    labelWidth = std::max(labelWidth, dims[0]);
  }
  if (labelWidth > 0)
    labelWidth += LABEL_GAP;
  float top = 0, needWidth = 0;
  bool first = true;
  for (const OptRow& row : rows) {
    const u32 control = FrameGetChild(frame, row.control);
    if (!control)
      continue;
    const u32 label = row.label == OPT_ROW_NONE ? 0 : FrameGetChild(frame, row.label);
    const u32 second = row.second == OPT_ROW_NONE ? 0 : FrameGetChild(frame, row.second);
    if (!first)
      top += row.gapBefore;
    first = false;
    const float x = label || row.inControlColumn ? labelWidth : row.indent;
    float labelDims[2], controlDims[2], secondDims[2];
    Measure(label, 0, labelDims);
    Measure(control, 0, controlDims);
    Measure(second, 0, secondDims);
    const float span = std::max(row.minWidth, std::min(width - x, MAX_CONTROL_WIDTH));
    if (row.minWidth > 0 && !row.inControlColumn)
      controlDims[0] = span;
    const float rowHeight = std::max({labelDims[1], controlDims[1], secondDims[1]});
    const float secondX = row.inControlColumn && row.minWidth > 0
                              ? x + span - secondDims[0]
                              : x + controlDims[0] + LABEL_GAP;
    needWidth = std::max(needWidth, second ? secondX + secondDims[0] : x + controlDims[0]);
    if (apply) {
      const float y = height - top - rowHeight;
      Place(label, 0, y + (rowHeight - labelDims[1]) / 2, labelWidth - LABEL_GAP, labelDims[1]);
      Place(control, x, y + (rowHeight - controlDims[1]) / 2, controlDims[0], controlDims[1]);
      Place(second, secondX, y + (rowHeight - secondDims[1]) / 2, secondDims[0], secondDims[1]);
    }
    top += rowHeight;
  }
  if (out) {
    out[0] = needWidth;
    out[1] = top;
  }
}
