// Layout anchors: each places one child of a frame in one of nine regions
// of the frame (a 3 x 3 grid) or next to an earlier anchored child; the
// same anchors also tell how large the frame must be to hold its children.
#include <algorithm>
#include <cmath>

#include "base/rtl/mathutil.h"
#include "engine/frame/frame.h"
#include "engine/frame/framepriv.h"

namespace IFrame {

namespace {

constexpr u32 VECTOR_FLAGS = FRAME_LAYOUT_MAX_SIZE | FRAME_LAYOUT_MIN_SIZE | FRAME_LAYOUT_OFFSET;
constexpr u32 RELATION_FLAGS =
    FRAME_LAYOUT_AFTER_Y | FRAME_LAYOUT_AFTER_X | FRAME_LAYOUT_BEFORE_X | FRAME_LAYOUT_BEFORE_Y;

struct Rect4 {
  float v[4];
};

struct LayoutState {
  float dims[2];
  Rect4 regions[9];
  TArray<u32> anchorFlags{64};
  TArray<u32> keys{64};
  TArray<Rect4> rects{16};

  explicit LayoutState(const float d[2]) {
    dims[0] = d[0];
    dims[1] = d[1];
    float w = d[0];
    float h = d[1];
    const float points[9][2] = {{w / 2, 0}, {0, 0},     {w, 0}, {w / 2, h / 2}, {0, h / 2},
                                {w, h / 2}, {w / 2, h}, {0, h}, {w, h}};
    for (u32 i = 0; i < 9; ++i)
      regions[i] = Rect4{{points[i][0], points[i][1], points[i][0], points[i][1]}};
  }
};

u32 RegionIndex(u32 flags) {
  u32 column = (flags & FRAME_LAYOUT_MIN_X) ? 1 : (flags & FRAME_LAYOUT_MAX_X) ? 2 : 0;
  u32 row = (flags & FRAME_LAYOUT_MIN_Y) ? 0 : (flags & FRAME_LAYOUT_MAX_Y) ? 6 : 3;
  return row + column;
}

bool InCentreColumn(u32 region) {
  return region % 3 == 0;
}

bool InMiddleRow(u32 region) {
  return region / 3 == 1;
}

float Spacing() {
  return FrameGetStyleLineHeight(0);
}

// Horizontal (axis 0) or vertical (axis 1) extent of a region; regions of
// the centre column (middle row) count twice their larger distance from
// the centre line, so that they stay centred.
float Extent(const LayoutState& state, u32 region, u32 axis) {
  const float* r = state.regions[region].v;
  bool centred = axis ? InMiddleRow(region) : InCentreColumn(region);
  if (!centred)
    return r[axis + 2] - r[axis];
  float mid = state.dims[axis] / 2;
  return 2 * std::max(std::fabs(r[axis] - mid), std::fabs(r[axis + 2] - mid));
}

bool RegionEmpty(const LayoutState& state, u32 region) {
  const float* r = state.regions[region].v;
  return !(r[0] < r[2] && r[1] < r[3]);
}

float LineNeed(const LayoutState& state, u32 a, u32 c, u32 b, u32 axis) {
  bool emptyA = RegionEmpty(state, a);
  bool emptyB = RegionEmpty(state, b);
  u32 n = (emptyA ? 0 : 1) + (emptyB ? 0 : 1);
  float spacing = Spacing();
  if (RegionEmpty(state, c)) {
    if (emptyA && emptyB)
      return 0;
    return Extent(state, a, axis) + Extent(state, b, axis) + (static_cast<float>(n) - 1) * spacing;
  }
  return Extent(state, c, axis) + 2 * std::max(Extent(state, a, axis), Extent(state, b, axis)) +
         static_cast<float>(n) * spacing;
}

// The band (row or column) of a region, from the current region rectangles.
Rect4 Band(const LayoutState& state, u32 flags) {
  auto lowest = [&](u32 a, u32 b, u32 c, u32 axis) {
    return std::min({state.regions[a].v[axis], state.regions[b].v[axis], state.regions[c].v[axis]});
  };
  auto highest = [&](u32 a, u32 b, u32 c, u32 axis) {
    return std::max(
        {state.regions[a].v[axis + 2], state.regions[b].v[axis + 2], state.regions[c].v[axis + 2]});
  };
  // Per axis: the low, centre and high band of regions and the region
  // triple that makes up each.
  const u32 lowBit[2] = {FRAME_LAYOUT_MIN_X, FRAME_LAYOUT_MIN_Y};
  const u32 highBit[2] = {FRAME_LAYOUT_MAX_X, FRAME_LAYOUT_MAX_Y};
  const u32 lines[2][3][3] = {{{1, 4, 7}, {0, 3, 6}, {2, 5, 8}}, {{0, 1, 2}, {3, 4, 5}, {6, 7, 8}}};
  Rect4 band;
  for (u32 axis = 0; axis < 2; ++axis) {
    const u32* low = lines[axis][0];
    const u32* mid = lines[axis][1];
    const u32* high = lines[axis][2];
    if (flags & lowBit[axis]) {
      band.v[axis] = 0;
      band.v[axis + 2] = highest(low[0], low[1], low[2], axis);
    } else if (flags & highBit[axis]) {
      band.v[axis] = lowest(high[0], high[1], high[2], axis);
      band.v[axis + 2] = state.dims[axis];
    } else {
      band.v[axis] = lowest(mid[0], mid[1], mid[2], axis);
      band.v[axis + 2] = highest(mid[0], mid[1], mid[2], axis);
    }
  }
  return band;
}

// Index of the sibling item: for -1 the last placed item, else the last
// item placed for that child id; -1 for none.
s32 FindSibling(const LayoutState& state, s32 sibling, u32 before) {
  if (sibling == -1)
    return static_cast<s32>(before) - 1;
  for (u32 i = before; i-- > 0;) {
    if (state.keys[i] == static_cast<u32>(sibling))
      return static_cast<s32>(i);
  }
  return -1;
}

}  // namespace

class CFrameLayoutItem {
 public:
  virtual ~CFrameLayoutItem() = default;
  virtual void AddMeasure(LayoutState* state, float dims[2]) { (void)state, (void)dims; }
  virtual void Place(LayoutState* state, FrameRecord* frame, bool apply) = 0;
  virtual bool IsKey(u32 key) const {
    (void)key;
    return false;
  }
};

namespace {

constexpr u32 AFTER[2] = {FRAME_LAYOUT_AFTER_X, FRAME_LAYOUT_AFTER_Y};
constexpr u32 BEFORE[2] = {FRAME_LAYOUT_BEFORE_X, FRAME_LAYOUT_BEFORE_Y};
constexpr u32 LOW[2] = {FRAME_LAYOUT_MIN_X, FRAME_LAYOUT_MIN_Y};
constexpr u32 HIGH[2] = {FRAME_LAYOUT_MAX_X, FRAME_LAYOUT_MAX_Y};

// Where an item of the given extent goes along one axis: in the frame's
// grid by the region flags, or against the sibling by the anchor's flags.
float Position(float frameExtent, u32 axis, u32 flags, u32 region, const Rect4& sib, float extent,
               float spacing) {
  float lo = sib.v[axis];
  float hi = sib.v[axis + 2];
  if (!(flags & FRAME_LAYOUT_GRID)) {
    if (flags & AFTER[axis])
      return hi + spacing;
    if (flags & BEFORE[axis])
      return lo - extent - spacing;
    if (flags & LOW[axis])
      return lo;
    if (flags & FRAME_LAYOUT_CENTRE)
      return (lo + hi) / 2 - extent / 2;
    if (flags & HIGH[axis])
      return hi - extent;
  }
  if (region & LOW[axis])
    return 0;
  if (region & HIGH[axis])
    return frameExtent - extent;
  return (frameExtent - extent) / 2;
}

class CFrameLayoutAnchor : public CFrameLayoutItem {
 public:
  CFrameLayoutAnchor(u32 key, u32 flags, s32 sibling)
      : m_key(key), m_flags(flags), m_sibling(sibling) {}

  bool IsKey(u32 key) const override { return key == m_key; }

  void Place(LayoutState* state, FrameRecord* frame, bool apply) override {
    m_placedIndex = -1;
    FrameRecord* child = FindChild(frame, m_key);
    bool topLevel = child && (child->styles & (FRAME_STYLE_POPUP | FRAME_STYLE_OVERLAY));
    if (!apply && topLevel)
      return;
    u32 flags = m_flags;
    float w = state->dims[0];
    float h = state->dims[1];
    float offset[2] = {0, 0};
    if (flags & FRAME_LAYOUT_OFFSET) {
      offset[0] = m_vector1[0];
      offset[1] = m_vector1[1];
    }
    float spacing = (flags & FRAME_LAYOUT_SPACED) ? Spacing() : 0;

    s32 siblingIndex = FindSibling(*state, m_sibling, state->keys.Count());
    Rect4 sib = {{0, 0, 0, 0}};
    if (siblingIndex >= 0) {
      sib = state->rects[static_cast<u32>(siblingIndex)];
      if (flags & FRAME_LAYOUT_SIBLING_BAND) {
        Rect4 band = Band(*state, state->anchorFlags[static_cast<u32>(siblingIndex)]);
        if (flags & FRAME_LAYOUT_AFTER_X)
          sib.v[2] = band.v[2];
        if (flags & FRAME_LAYOUT_BEFORE_X)
          sib.v[0] = band.v[0];
        if (flags & FRAME_LAYOUT_AFTER_Y)
          sib.v[3] = band.v[3];
        if (flags & FRAME_LAYOUT_BEFORE_Y)
          sib.v[1] = band.v[1];
      }
    }
    // The sibling's extent across the direction of a relative anchor.
    u32 crossAxis = (flags & (FRAME_LAYOUT_AFTER_X | FRAME_LAYOUT_BEFORE_X)) ? 1 : 0;
    float sibCross = sib.v[crossAxis + 2] - sib.v[crossAxis];

    float size[2] = {0, 0};
    bool sized = child && !((flags & FRAME_LAYOUT_HIDDEN_EMPTY) && NotVisible(child));
    if (sized && !PlaceSize(state, child, apply, offset, spacing, sib, crossAxis, sibCross, size))
      return;

    u32 region = (flags & FRAME_LAYOUT_GRID) ? flags
                 : siblingIndex >= 0         ? state->anchorFlags[static_cast<u32>(siblingIndex)]
                                             : 0;
    float pos[2];
    for (u32 axis = 0; axis < 2; ++axis)
      pos[axis] = Position(state->dims[axis], axis, flags, region, sib, size[axis], spacing);
    float x = pos[0];
    float y = pos[1];
    x += offset[0];
    y += offset[1];
    if (child && !(child->styles & FRAME_STYLE_POPUP)) {
      x = std::max(0.0f, std::min(x, w - size[0]));
      y = std::max(0.0f, std::min(y, h - size[1]));
    }

    Rect4 rect = {{x, y, x + size[0], y + size[1]}};
    float* r = state->regions[RegionIndex(region)].v;
    r[0] = std::min(r[0], rect.v[0]);
    r[1] = std::min(r[1], rect.v[1]);
    r[2] = std::max(r[2], rect.v[2]);
    r[3] = std::max(r[3], rect.v[3]);
    m_placedIndex = static_cast<s32>(state->keys.Count());
    state->anchorFlags.Push(region);
    state->keys.Push(m_key);
    state->rects.Push(rect);

    if (apply && child) {
      const float pos[2] = {x, y};
      SetAnchored(child, pos, size, FRAME_PLACE_LEFT | FRAME_PLACE_BOTTOM);
    }
  }

  void AddMeasure(LayoutState* state, float dims[2]) override {
    if (!(m_flags & FRAME_LAYOUT_GRID) || !(m_flags & RELATION_FLAGS) || m_placedIndex < 0)
      return;
    s32 ref = FindSibling(*state, m_sibling, static_cast<u32>(m_placedIndex));
    if (ref < 0)
      return;
    u32 own = RegionIndex(state->anchorFlags[static_cast<u32>(m_placedIndex)]);
    u32 other = RegionIndex(state->anchorFlags[static_cast<u32>(ref)]);
    float spacing = Spacing();
    auto need = [&](u32 axis, bool (*centred)(u32)) {
      float er = Extent(*state, own, axis);
      float es = Extent(*state, other, axis);
      if (centred(own))
        return 2 * (es + spacing) + er;
      if (centred(other))
        return 2 * (er + spacing) + es;
      return er + es + spacing;
    };
    if (m_flags & (FRAME_LAYOUT_AFTER_X | FRAME_LAYOUT_BEFORE_X))
      dims[0] = std::max(dims[0], need(0, InCentreColumn));
    if (m_flags & (FRAME_LAYOUT_AFTER_Y | FRAME_LAYOUT_BEFORE_Y))
      dims[1] = std::max(dims[1], need(1, InMiddleRow));
  }

 private:
  // The child's size; false when the child died while it was measured.
  bool PlaceSize(LayoutState* state, FrameRecord* child, bool apply, const float offset[2],
                 float spacing, const Rect4& sib, u32 crossAxis, float sibCross, float size[2]) {
    u32 flags = m_flags;
    float w = state->dims[0];
    float h = state->dims[1];
    if (!(flags & VECTOR_FLAGS)) {
      size[0] = m_vector1[0];
      size[1] = m_vector1[1];
    }
    float avail[2];
    if (child->styles & (FRAME_STYLE_POPUP | FRAME_STYLE_OVERLAY)) {
      avail[0] = avail[1] = 1;
    } else if (flags & FRAME_LAYOUT_GRID) {
      avail[0] = w;
      avail[1] = h;
    } else {
      for (u32 axis = 0; axis < 2; ++axis) {
        float extent = state->dims[axis];
        float centre = (sib.v[axis] + sib.v[axis + 2]) / 2;
        float a;
        if (flags & AFTER[axis])
          a = extent - sib.v[axis + 2] - offset[axis] - spacing;
        else if (flags & BEFORE[axis])
          a = offset[axis] + sib.v[axis] - spacing;
        else if (flags & LOW[axis])
          a = extent - sib.v[axis] - offset[axis];
        else if (flags & FRAME_LAYOUT_CENTRE)
          a = 2 * std::min(centre + offset[axis], extent - centre - offset[axis]);
        else if (flags & HIGH[axis])
          a = offset[axis] + sib.v[axis + 2];
        else
          a = extent;
        avail[axis] = a;
      }
      avail[0] = std::min(avail[0], w);
      avail[1] = std::min(avail[1], h);
    }
    if (apply && (flags & FRAME_LAYOUT_FILL_WIDTH))
      size[0] = avail[0];
    if (apply && (flags & FRAME_LAYOUT_FILL_HEIGHT))
      size[1] = avail[1];
    if (flags & FRAME_LAYOUT_MAX_SIZE) {
      const float* limit = (flags & FRAME_LAYOUT_MIN_SIZE) ? m_vector2 : m_vector1;
      for (u32 i = 0; i < 2; ++i) {
        if (limit[i])
          avail[i] = std::min(avail[i], limit[i]);
      }
    }
    if (flags & FRAME_LAYOUT_MAX_SIBLING)
      avail[crossAxis] = std::min(avail[crossAxis], sibCross);
    if (flags & FRAME_LAYOUT_MIN_SIZE) {
      avail[0] = std::max(avail[0], m_vector1[0]);
      avail[1] = std::max(avail[1], m_vector1[1]);
    }
    if (flags & FRAME_LAYOUT_MIN_SIBLING)
      avail[crossAxis] = std::max(avail[crossAxis], sibCross);
    if (flags & FRAME_LAYOUT_MATCH_SIBLING)
      size[crossAxis] = sibCross;
    if (!size[0] || !size[1]) {
      u32 childId = child->id;
      float measureAvail[2] = {size[0] ? size[0] : avail[0], size[1] ? size[1] : avail[1]};
      float measured[2];
      Measure(measured, child, measureAvail);
      if (!IsLive(childId))
        return false;
      child->rect.measured = true;
      for (u32 i = 0; i < 2; ++i) {
        if (!size[i])
          size[i] = measured[i];
      }
    }
    if (flags & FRAME_LAYOUT_MIN_SIZE) {
      size[0] = std::max(size[0], m_vector1[0]);
      size[1] = std::max(size[1], m_vector1[1]);
    }
    if (flags & FRAME_LAYOUT_MIN_SIBLING)
      size[crossAxis] = std::max(size[crossAxis], sibCross);
    if (!apply && (flags & FRAME_LAYOUT_NO_MEASURE_WIDTH))
      size[0] = 0;
    if (!apply && (flags & FRAME_LAYOUT_NO_MEASURE_HEIGHT))
      size[1] = 0;
    size[0] = std::max(size[0], 0.0f);
    size[1] = std::max(size[1], 0.0f);
    return true;
  }

  u32 m_key;
  u32 m_flags;
  s32 m_sibling;
  float m_vector1[2] = {0, 0};
  float m_vector2[2] = {0, 0};
  s32 m_placedIndex = -1;
};

}  // namespace

void LayoutArrange(FrameRecord* frame, const float dims[2]) {
  if (!frame->layoutItems.Count())
    return;
  float rect[4] = {0, 0, dims[0], dims[1]};
  ASSERTMSG(MathRectIsValid(rect), "MathRectIsValid(rect)");
  u32 id = frame->id;
  LayoutState state(dims);
  for (u32 i = 0; i < frame->layoutItems.Count(); ++i) {
    frame->layoutItems[i]->Place(&state, frame, true);
    if (!IsLive(id))
      return;
  }
}

void LayoutMeasure(float out[2], FrameRecord* frame, const float avail[2]) {
  out[0] = out[1] = 0;
  if (!frame->layoutItems.Count())
    return;
  u32 id = frame->id;
  LayoutState state(avail);
  for (u32 i = 0; i < frame->layoutItems.Count(); ++i) {
    frame->layoutItems[i]->Place(&state, frame, false);
    if (!IsLive(id))
      return;
  }
  const u32 rows[3][3] = {{1, 0, 2}, {4, 3, 5}, {7, 6, 8}};
  const u32 columns[3][3] = {{1, 4, 7}, {0, 3, 6}, {2, 5, 8}};
  for (u32 i = 0; i < 3; ++i) {
    out[0] = std::max(out[0], LineNeed(state, rows[i][0], rows[i][1], rows[i][2], 0));
    out[1] = std::max(out[1], LineNeed(state, columns[i][0], columns[i][1], columns[i][2], 1));
  }
  for (u32 i = 0; i < frame->layoutItems.Count(); ++i)
    frame->layoutItems[i]->AddMeasure(&state, out);
}

void LayoutTeardown(FrameRecord* frame) {
  for (u32 i = frame->layoutItems.Count(); i-- > 0;)
    delete frame->layoutItems[i];
  frame->layoutItems.Free();
}

}  // namespace IFrame

using namespace IFrame;

void FrameLayoutAdd(u32 frameId, u32 key, u32 flags, s32 sibling) {
  FrameRecord* frame = Checked(frameId);
  if (!frame)
    return;
  if (!frame->layoutItems.Count())
    flags |= FRAME_LAYOUT_GRID;
  frame->layoutItems.Push(new CFrameLayoutAnchor(key, flags, sibling));
  FrameUpdateLayout(frameId);
  if (IsLive(frameId))
    Queue(frame);
}
