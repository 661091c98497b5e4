// Margins placement: children stacked against the edges of a shrinking free
// area of their parent.
#include <algorithm>

#include "base/rtl/mathutil.h"
#include "engine/frame/frame.h"
#include "engine/frame/framepriv.h"

using namespace IFrame;

void FrameMarginsApply(float inset, u32 marginsFlags, float margins[4]) {
  ASSERTMSG(margins, "margins");
  ASSERTMSG(marginsFlags & FRAME_MARGINS_EDGE_FLAGS, "marginsFlags & EDGE_FLAGS");
  if (!margins)
    return;
  if (marginsFlags & FRAME_MARGINS_BOTTOM)
    margins[1] = std::min(margins[1] + inset, margins[3]);
  if (marginsFlags & FRAME_MARGINS_LEFT)
    margins[0] = std::min(margins[0] + inset, margins[2]);
  if (marginsFlags & FRAME_MARGINS_RIGHT)
    margins[2] = std::max(margins[2] - inset, margins[0]);
  if (marginsFlags & FRAME_MARGINS_TOP)
    margins[3] = std::max(margins[3] - inset, margins[1]);
}

void FrameMarginsPlace(u32 frameId, u32 flags, float margins[4], FrameMarginsParams* params,
                       bool apply) {
  ASSERTMSG(frameId, "frameId");
  ASSERTMSG(margins, "margins");
  if (!frameId || !margins)
    return;
  ASSERTMSG(MathRectIsValid(margins), "MathRectIsValid(*margins)");
  u32 mask = params ? params->inputMask : 0;
  if (mask >= FrameMarginsParams::INPUT_ILLEGAL_BIT_FIRST) {
    ASSERTMSG(false, "params->inputMask < FrameMarginsParams::INPUT_ILLEGAL_BIT_FIRST");
    return;
  }
  FrameRecord* frame = FromId(frameId);
  if (!frame)
    return;
  float marginsWidth = margins[2] - margins[0];
  float marginsHeight = margins[3] - margins[1];
  float givenWidth = params ? params->width : 0;
  float givenHeight = params ? params->height : 0;
  float avail[2] = {(mask & FrameMarginsParams::INPUT_WIDTH) ? givenWidth : marginsWidth,
                    (mask & FrameMarginsParams::INPUT_HEIGHT) ? givenHeight : marginsHeight};
  bool fixedWidth = (flags & FRAME_MARGINS_FILL_WIDTH) || (mask & FrameMarginsParams::INPUT_WIDTH);
  bool fixedHeight =
      (flags & FRAME_MARGINS_FILL_HEIGHT) || (mask & FrameMarginsParams::INPUT_HEIGHT);
  float measured[2] = {0, 0};
  if (!fixedWidth || !fixedHeight) {
    Measure(measured, frame, avail);
    if (!IsLive(frameId))
      return;
  }
  auto pick = [](bool fill, float marginsSize, u32 mask, u32 given, u32 atMost, u32 atLeast,
                 float givenSize, float measuredSize) {
    if (fill)
      return marginsSize;
    if (mask & given)
      return givenSize;
    if (mask & atMost)
      return std::min(givenSize, measuredSize);
    if (mask & atLeast)
      return std::max(givenSize, measuredSize);
    return measuredSize;
  };
  float width = pick(flags & FRAME_MARGINS_FILL_WIDTH, marginsWidth, mask,
                     FrameMarginsParams::INPUT_WIDTH, FrameMarginsParams::INPUT_WIDTH_MAX,
                     FrameMarginsParams::INPUT_WIDTH_MIN, givenWidth, measured[0]);
  float height = pick(flags & FRAME_MARGINS_FILL_HEIGHT, marginsHeight, mask,
                      FrameMarginsParams::INPUT_HEIGHT, FrameMarginsParams::INPUT_HEIGHT_MAX,
                      FrameMarginsParams::INPUT_HEIGHT_MIN, givenHeight, measured[1]);

  float x;
  if (flags & (FRAME_MARGINS_LEFT | FRAME_MARGINS_FILL_WIDTH)) {
    x = margins[0];
  } else if (flags & FRAME_MARGINS_RIGHT) {
    x = margins[2] - width;
  } else if (flags & FRAME_MARGINS_CENTRE) {
    x = margins[0] + (marginsWidth - width) / 2;
  } else {
    ASSERTMSG(false, "No horizontal placement flags were specified.");
    x = 0;
  }
  float y;
  if (flags & (FRAME_MARGINS_BOTTOM | FRAME_MARGINS_FILL_HEIGHT)) {
    y = margins[1];
  } else if (flags & FRAME_MARGINS_TOP) {
    y = margins[3] - height;
  } else if (flags & FRAME_MARGINS_CENTRE) {
    y = margins[1] + (marginsHeight - height) / 2;
  } else {
    ASSERTMSG(false, "No vertical placement flags were specified.");
    y = 0;
  }

  if (apply) {
    const float pos[2] = {x, y};
    const float size[2] = {width, height};
    SetAnchored(frame, pos, size, FRAME_PLACE_LEFT | FRAME_PLACE_BOTTOM);
  }
  if (flags & FRAME_MARGINS_CONSUME_X) {
    if (flags & FRAME_MARGINS_FILL_WIDTH)
      margins[0] = margins[2] = (margins[0] + margins[2]) / 2;
    else
      FrameMarginsApply(width, flags & (FRAME_MARGINS_LEFT | FRAME_MARGINS_RIGHT), margins);
  }
  if (flags & FRAME_MARGINS_CONSUME_Y) {
    if (flags & FRAME_MARGINS_FILL_HEIGHT)
      margins[1] = margins[3] = (margins[1] + margins[3]) / 2;
    else
      FrameMarginsApply(height, flags & (FRAME_MARGINS_BOTTOM | FRAME_MARGINS_TOP), margins);
  }
  if (params) {
    params->outX = x;
    params->outY = y;
    params->outWidth = width;
    params->outHeight = height;
  }
}

void FrameMarginsPlaceChild(u32 frameId, u32 flags, float margins[4], FrameMarginsParams* params) {
  ASSERTMSG(margins, "margins");
  if (margins)
    FrameMarginsPlace(frameId, flags, margins, params, true);
}

void FrameMarginsMeasureChild(u32 frameId, u32 flags, float margins[4], float occupiedDims[2],
                              FrameMarginsParams* params) {
  ASSERTMSG(margins, "margins");
  ASSERTMSG(occupiedDims, "occupiedDims");
  if (!margins || !occupiedDims)
    return;
  FrameMarginsParams local = {};
  if (params)
    local = *params;
  FrameMarginsPlace(frameId, flags, margins, &local, false);
  if (params)
    *params = local;
  if (flags & FRAME_MARGINS_CONSUME_X)
    occupiedDims[0] += local.outWidth;
  else
    occupiedDims[0] = std::max(occupiedDims[0], local.outWidth);
  if (flags & FRAME_MARGINS_CONSUME_Y)
    occupiedDims[1] += local.outHeight;
  else
    occupiedDims[1] = std::max(occupiedDims[1], local.outHeight);
}

void FrameMarginsMeasureInset(float inset, u32 marginsFlags, float margins[4],
                              float occupiedDims[2]) {
  ASSERTMSG(margins, "margins");
  ASSERTMSG(occupiedDims, "occupiedDims");
  if (!margins || !occupiedDims)
    return;
  float before[4] = {margins[0], margins[1], margins[2], margins[3]};
  FrameMarginsApply(inset, marginsFlags, margins);
  occupiedDims[0] += (before[2] - margins[2]) + (margins[0] - before[0]);
  occupiedDims[1] += (before[3] - margins[3]) + (margins[1] - before[1]);
}
