// Layout of child controls over the frame system's margins placement.
#include "engine/controls/ctllayout.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "base/os/errdump/ederror.h"
#include "base/rtl/mathutil.h"
#include "engine/controls/ctlmodule.h"
#include "engine/frame/frame.h"

using Ui::CLayout;
using SizeNode = Ui::CLayout::SizeNode;

namespace {

constexpr float UNBOUNDED = 100000.0f;
constexpr u8 DIMS_BIT_MAX = 0x1;
constexpr u8 DIMS_BIT_MIN = 0x2;
constexpr u8 DIMS_BIT_EXACT = 0x4;
constexpr u8 DIMS_BIT_KEEP_SPACE = 0x8;
constexpr u32 CONSUME = CLayout::CONSUME_X | CLayout::CONSUME_Y;

u32 PlaceFlags(u32 hPlace, u32 vPlace, bool add) {
  u32 flags = 0;
  switch (hPlace) {
    case CLayout::PLACE_NEAR: flags |= CLayout::LEFT; break;
    case CLayout::PLACE_CENTRE: flags |= CLayout::CENTRE; break;
    case CLayout::PLACE_FAR: flags |= CLayout::RIGHT; break;
    case CLayout::PLACE_FILL: flags |= CLayout::FILL_H; break;
    default: ASSERTMSG(false, "No valid case for switch variable 'hPlace'"); break;
  }
  switch (vPlace) {
    case CLayout::PLACE_NEAR: flags |= CLayout::TOP; break;
    case CLayout::PLACE_CENTRE: flags |= CLayout::CENTRE; break;
    case CLayout::PLACE_FAR: flags |= CLayout::BOTTOM; break;
    case CLayout::PLACE_FILL: flags |= CLayout::FILL_V; break;
    default: ASSERTMSG(false, "No valid case for switch variable 'vPlace'"); break;
  }
  if (add && hPlace != CLayout::PLACE_CENTRE)
    flags |= CLayout::CONSUME_X;
  if (add && vPlace != CLayout::PLACE_CENTRE)
    flags |= CLayout::CONSUME_Y;
  return flags;
}

void ValidateFlags(u32 marginFlags) {
  ASSERTMSG(marginFlags & CLayout::HORIZONTAL_MASK, "marginFlags & HORIZONTAL_MASK");
  ASSERTMSG(marginFlags & CLayout::VERTICAL_MASK, "marginFlags & VERTICAL_MASK");
  ASSERTMSG((marginFlags & (CLayout::LEFT | CLayout::RIGHT)) != (CLayout::LEFT | CLayout::RIGHT),
            "!(IS_TRUE(marginFlags & LEFT) && IS_TRUE(marginFlags & RIGHT))");
  ASSERTMSG((marginFlags & (CLayout::BOTTOM | CLayout::TOP)) != (CLayout::BOTTOM | CLayout::TOP),
            "!(IS_TRUE(marginFlags & BOTTOM) && IS_TRUE(marginFlags & TOP))");
  ASSERTMSG(!((marginFlags & CLayout::FILL_H) && (marginFlags & (CLayout::LEFT | CLayout::RIGHT))),
            "!(IS_TRUE(marginFlags & FILL_H) && IS_TRUE(marginFlags & (LEFT | RIGHT)))");
  ASSERTMSG(!((marginFlags & CLayout::FILL_V) && (marginFlags & (CLayout::BOTTOM | CLayout::TOP))),
            "!(IS_TRUE(marginFlags & FILL_V) && IS_TRUE(marginFlags & (BOTTOM | TOP)))");
}

SizeNode* NewNode(CLayout* layout, u32 nodeType, u32 value, u32 marginFlags) {
  void* block = BlockPoolAlloc(ICtl::LayoutNodePool(), sizeof(SizeNode), "Ui::CLayout");
  SizeNode* node = new (block) SizeNode();
  node->value = value;
  node->dims[0] = node->dims[1] = UNBOUNDED;
  node->dimsType = DIMS_BIT_MAX;
  node->m_marginFlags = marginFlags;
  node->m_nodeType = nodeType;
  layout->m_nodes.Push(node);
  return node;
}

SizeNode* BeginGroup(CLayout* layout, u32 nodeType, u32 hPlace, u32 vPlace, bool add) {
  u32 flags = PlaceFlags(hPlace, vPlace, add);
  if (flags || layout->m_nodes.Count())
    ValidateFlags(flags);
  return NewNode(layout, nodeType, 0, flags);
}

bool IsCentredX(u32 flags) {
  return (flags & CLayout::CENTRE) && !(flags & (CLayout::LEFT | CLayout::RIGHT | CLayout::FILL_H));
}
bool IsCentredY(u32 flags) {
  return (flags & CLayout::CENTRE) && !(flags & (CLayout::BOTTOM | CLayout::TOP | CLayout::FILL_V));
}

// Measuring and arranging: one walk over the flat node array.
class CWalk {
 public:
  explicit CWalk(CLayout* layout) : m_layout(layout), m_nodes(layout->m_nodes) {}

  // The node's flags with the consume bits the enclosing group allows.
  static u32 MaskedFlags(const SizeNode* node, u32 mask) {
    u32 flags = node->m_marginFlags;
    if ((flags & ~CONSUME) == CLayout::CENTRE)
      return flags & ~CONSUME;
    return (flags & ~CONSUME) | (flags & CONSUME & mask);
  }

  bool IsGroup(const SizeNode* node) const {
    return node->m_nodeType == CLayout::CODE_COLUMN || node->m_nodeType == CLayout::CODE_ROW;
  }

  u32 ChildFrame(const SizeNode* node) const {
    return FrameGetChild(m_layout->m_frameId, node->value);
  }

  bool IsVisible(const SizeNode* node) const {
    if (node->m_nodeType != CLayout::CODE_CONTROL)
      return true;
    u32 child = ChildFrame(node);
    return child && (FrameIsShown(child) || (node->dimsType & DIMS_BIT_KEEP_SPACE));
  }

  float SpacerSize(const SizeNode* node) const {
    float size;
    static_assert(sizeof(size) == sizeof(node->value));
    std::memcpy(&size, &node->value, sizeof(size));
    return size;
  }

  // The node at index, or null past the end (a malformed description).
  SizeNode* At(u32 index) const {
    if (index >= m_nodes.Count()) {
      ASSERTMSG(false, "index < m_nodes.Count()");
      return nullptr;
    }
    return m_nodes[index];
  }

  // Checks that the child fits the group's axis.
  static void CheckAxis(const SizeNode* group, const SizeNode* node) {
    ASSERTMSG(group->m_nodeType != CLayout::CODE_ROW ||
                  (node->m_marginFlags & CLayout::HORIZONTAL_MASK),
              "thisNode->m_nodeType != CODE_ROW || IS_TRUE(node->m_marginFlags & HORIZONTAL_MASK)");
    ASSERTMSG(group->m_nodeType != CLayout::CODE_COLUMN ||
                  (node->m_marginFlags & CLayout::VERTICAL_MASK),
              "thisNode->m_nodeType != CODE_COLUMN || IS_TRUE(node->m_marginFlags & VERTICAL_MASK)");
  }

  // Measures the node at *index and leaves *index on its last entry (a
  // group's closing null).
  void Measure(u32* index, const float avail[2], u32 mask, float out[2]) {
    out[0] = out[1] = 0;
    SizeNode* node = At(*index);
    if (!node)
      return;
    const u32 flags = MaskedFlags(node, mask);
    float localMax[2] = {avail[0], avail[1]};
    if (node->dimsType & DIMS_BIT_MAX) {
      localMax[0] = std::min(localMax[0], node->dims[0]);
      localMax[1] = std::min(localMax[1], node->dims[1]);
    }
    bool skipQuery = false;
    if (node->dimsType & DIMS_BIT_EXACT) {
      if (node->dims[0] == 0 && node->dims[1] != 0)
        localMax[1] = node->dims[1];
      else if (node->dims[0] != 0 && node->dims[1] == 0)
        localMax[0] = node->dims[0];
      else if (node->dims[0] != 0 && node->dims[1] != 0)
        skipQuery = true;
    }
    localMax[0] = std::max(localMax[0] - node->margins[0] - node->margins[2], 0.0f);
    localMax[1] = std::max(localMax[1] - node->margins[1] - node->margins[3], 0.0f);

    const bool visible = IsVisible(node);
    if (IsGroup(node)) {
      MeasureGroup(index, node, localMax, skipQuery, out);
    } else if (node->m_nodeType == CLayout::CODE_SPACER) {
      u32 filtered = m_layout->FilterSizeNodeFlags(flags);
      if (filtered & (CLayout::LEFT | CLayout::RIGHT))
        out[0] = SpacerSize(node);
      else if (filtered & (CLayout::BOTTOM | CLayout::TOP))
        out[1] = SpacerSize(node);
    } else if (visible && !skipQuery) {
      FrameMeasure(out, ChildFrame(node), localMax);
    }
    if (!visible)
      return;
    if (node->dimsType & DIMS_BIT_EXACT) {
      for (u32 i = 0; i < 2; ++i) {
        if (node->dims[i] != 0)
          out[i] = node->dims[i];
      }
    } else if (node->dimsType & DIMS_BIT_MIN) {
      for (u32 i = 0; i < 2; ++i) {
        if (node->dims[i] != 0)
          out[i] = std::max(out[i], node->dims[i]);
      }
    }
    out[0] += node->margins[0] + node->margins[2];
    out[1] += node->margins[1] + node->margins[3];
    for (u32 i = 0; i < 2; ++i) {
      if (localMax[i] == 0)
        out[i] = avail[i];
    }
  }

  void MeasureGroup(u32* index, const SizeNode* group, float localMax[2], bool skipQuery,
                    float out[2]) {
    const bool row = group->m_nodeType == CLayout::CODE_ROW;
    const u32 childMask = row ? CLayout::CONSUME_X : CLayout::CONSUME_Y;
    // The children are walked even when the group's size is fixed, to find
    // its end.
    float room[2] = {localMax[0], localMax[1]};
    for (++*index; *index < m_nodes.Count() && m_nodes[*index]; ++*index) {
      SizeNode* node = m_nodes[*index];
      CheckAxis(group, node);
      float got[2];
      Measure(index, room, childMask, got);
      if (skipQuery)
        continue;
      got[0] = std::min(got[0], room[0]);
      got[1] = std::min(got[1], room[1]);
      const bool consumes = MaskedFlags(node, childMask) & CONSUME;
      if (row) {
        if (consumes) {
          out[0] += got[0];
          room[0] -= got[0];
          ASSERTMSG(room[0] >= 0.0f, "localMaxDims.x >= 0.0f");
        }
        out[1] = std::max(out[1], got[1]);
      } else {
        if (consumes) {
          out[1] += got[1];
          room[1] -= got[1];
          ASSERTMSG(room[1] >= 0.0f, "localMaxDims.y >= 0.0f");
        }
        out[0] = std::max(out[0], got[0]);
      }
    }
  }

  // Arranges the node at *index inside margins, which it consumes from.
  void Arrange(u32* index, float margins[4], u32 mask) {
    SizeNode* node = At(*index);
    if (!node)
      return;
    const u32 flags = MaskedFlags(node, mask);
    float local[4] = {margins[0], margins[1], margins[2], margins[3]};
    float avail[2] = {local[2] - local[0], local[3] - local[1]};
    if (node->dimsType & DIMS_BIT_MAX) {
      avail[0] = std::min(avail[0], node->dims[0]);
      avail[1] = std::min(avail[1], node->dims[1]);
    }
    const bool visible = IsVisible(node);
    const float* m = node->margins;
    if (visible) {
      if (flags & CLayout::LEFT || IsCentredX(flags) || flags & CLayout::FILL_H)
        local[0] += m[0];
      if (flags & CLayout::RIGHT || IsCentredX(flags) || flags & CLayout::FILL_H)
        local[2] -= m[2];
      if (flags & CLayout::BOTTOM || IsCentredY(flags) || flags & CLayout::FILL_V)
        local[1] += m[1];
      if (flags & CLayout::TOP || IsCentredY(flags) || flags & CLayout::FILL_V)
        local[3] -= m[3];
    }
    if (IsGroup(node)) {
      ArrangeGroup(index, node, flags, local, avail);
    } else if (node->m_nodeType == CLayout::CODE_SPACER) {
      u32 filtered = m_layout->FilterSizeNodeFlags(flags);
      if (filtered & FRAME_MARGINS_EDGE_FLAGS)
        FrameMarginsApply(SpacerSize(node), filtered & FRAME_MARGINS_EDGE_FLAGS, local);
    } else if (visible) {
      FrameMarginsParams request = {};
      SizeRequest(node, flags, &request);
      FrameMarginsPlaceChild(ChildFrame(node), flags, local, &request);
    }
    if (visible) {
      if (flags & CLayout::CONSUME_X) {
        if (flags & CLayout::LEFT)
          local[0] = std::min(local[0] + m[2], local[2]);
        else if (flags & CLayout::RIGHT)
          local[2] = std::max(local[2] - m[0], local[0]);
      } else if (m[0] != 0 || m[2] != 0) {
        local[0] = margins[0];
        local[2] = margins[2];
      }
      if (flags & CLayout::CONSUME_Y) {
        if (flags & CLayout::BOTTOM)
          local[1] = std::min(local[1] + m[3], local[3]);
        else if (flags & CLayout::TOP)
          local[3] = std::max(local[3] - m[1], local[1]);
      } else if (m[1] != 0 || m[3] != 0) {
        local[1] = margins[1];
        local[3] = margins[3];
      }
    }
    ASSERTMSG(MathRectIsValid(local), "MathRectIsValid(localMargins)");
    std::copy(local, local + 4, margins);
  }

  static void SizeRequest(const SizeNode* node, u32 flags, FrameMarginsParams* request) {
    static constexpr u32 EXACT[2] = {FrameMarginsParams::INPUT_WIDTH,
                                     FrameMarginsParams::INPUT_HEIGHT};
    static constexpr u32 AT_LEAST[2] = {FrameMarginsParams::INPUT_WIDTH_MIN,
                                        FrameMarginsParams::INPUT_HEIGHT_MIN};
    static constexpr u32 AT_MOST[2] = {FrameMarginsParams::INPUT_WIDTH_MAX,
                                       FrameMarginsParams::INPUT_HEIGHT_MAX};
    const bool filled[2] = {(flags & CLayout::FILL_H) != 0, (flags & CLayout::FILL_V) != 0};
    const float margins[2] = {node->margins[0] + node->margins[2],
                              node->margins[1] + node->margins[3]};
    float size[2] = {0, 0};
    for (u32 i = 0; i < 2; ++i) {
      float dim = node->dims[i];
      if (dim == 0)
        continue;
      if ((node->dimsType & DIMS_BIT_EXACT) && !filled[i]) {
        request->inputMask |= EXACT[i];
        size[i] = dim;
      } else if (node->dimsType & DIMS_BIT_MIN) {
        request->inputMask |= AT_LEAST[i];
        size[i] = dim;
      } else {
        request->inputMask |= AT_MOST[i];
        size[i] = std::max(dim - margins[i], 0.0f);
      }
    }
    request->width = size[0];
    request->height = size[1];
  }

  void ArrangeGroup(u32* index, const SizeNode* group, u32 flags, float local[4],
                    const float avail[2]) {
    u32 start = *index;
    float measured[2];
    Measure(&start, avail, CONSUME, measured);
    const float w = std::max(measured[0] - group->margins[0] - group->margins[2], 0.0f);
    const float h = std::max(measured[1] - group->margins[1] - group->margins[3], 0.0f);
    float fixed[4] = {local[0], local[1], local[2], local[3]};
    if (flags & CLayout::LEFT) {
      fixed[2] = std::min(local[0] + w, local[2]);
    } else if (flags & CLayout::RIGHT) {
      fixed[0] = std::max(local[2] - w, local[0]);
    } else if (IsCentredX(flags)) {
      float x = local[0] + (local[2] - local[0] - w) / 2;
      fixed[0] = x;
      fixed[2] = x + w;
    }
    if (flags & CLayout::BOTTOM) {
      fixed[3] = std::min(local[1] + h, local[3]);
    } else if (flags & CLayout::TOP) {
      fixed[1] = std::max(local[3] - h, local[1]);
    } else if (IsCentredY(flags)) {
      float y = local[1] + (local[3] - local[1] - h) / 2;
      fixed[1] = y;
      fixed[3] = y + h;
    }
    const u32 childMask = group->m_nodeType == CLayout::CODE_ROW ? CLayout::CONSUME_X
                                                                  : CLayout::CONSUME_Y;
    for (++*index; *index < m_nodes.Count() && m_nodes[*index]; ++*index)
      Arrange(index, fixed, childMask);
    if (flags & CLayout::CONSUME_Y) {
      if (flags & (CLayout::BOTTOM | CLayout::TOP))
        FrameMarginsApply(h, flags & (CLayout::BOTTOM | CLayout::TOP), local);
    } else if (flags & CLayout::CONSUME_X) {
      if (flags & (CLayout::LEFT | CLayout::RIGHT))
        FrameMarginsApply(w, flags & (CLayout::LEFT | CLayout::RIGHT), local);
    }
  }

  void CheckEnd(u32 index) const {
    ASSERTMSG(index == m_nodes.Count() - 1, "index == m_nodes.Count() - 1");
    ASSERTMSG(m_nodes.Count() && !m_nodes[m_nodes.Count() - 1], "*m_nodes.Top() == NULL");
  }

 private:
  CLayout* m_layout;
  TArray<SizeNode*>& m_nodes;
};

void ReleaseNodes(CLayout* layout) {
  for (SizeNode* node : layout->m_nodes) {
    if (node) {
      node->~SizeNode();
      BlockPoolFree(ICtl::LayoutNodePool(), node);
    }
  }
}

}  // namespace

void CLayout::SizeNode::SetDims(const float newDims[2], u32 type) {
  ASSERTMSG(type <= DIMS_EXACT, "dimsType <= DIMS_EXACT");
  dims[0] = newDims[0];
  dims[1] = newDims[1];
  if (type == DIMS_MAX) {
    for (float& d : dims) {
      if (d == 0)
        d = UNBOUNDED;
    }
  }
  dimsType = static_cast<u8>((dimsType & DIMS_BIT_KEEP_SPACE) | (1u << std::min(type, 2u)));
}

void CLayout::SizeNode::SetMargins(const float newMargins[4]) {
  std::copy(newMargins, newMargins + 4, margins);
}

void CLayout::SizeNode::KeepSpaceWhenHidden(bool keep) {
  dimsType = static_cast<u8>(keep ? dimsType | DIMS_BIT_KEEP_SPACE
                                  : dimsType & ~DIMS_BIT_KEEP_SPACE);
}

u32 CLayout::FilterSizeNodeFlags(u32 flags) const {
  if (!(flags & CONSUME_X))
    flags &= ~HORIZONTAL_MASK;
  if (!(flags & CONSUME_Y))
    flags &= ~VERTICAL_MASK;
  return flags;
}

void CLayoutInit(CLayout* layout) {
  layout->m_frameId = 0;
  layout->m_nodes.Free();
}

void CLayoutFree(CLayout* layout) {
  ReleaseNodes(layout);
  layout->m_nodes.Free();
}

void CLayoutDestroyNodes(CLayout* layout) {
  ReleaseNodes(layout);
  layout->m_nodes.SetCount(0);
}

void CLayoutSetFrame(CLayout* layout, u32 frameId) {
  layout->m_frameId = frameId;
}

CLayout::SizeNode* CLayoutBeginGroup(CLayout* layout, u32 hPlace, u32 vPlace, bool add) {
  return BeginGroup(layout, CLayout::CODE_COLUMN, hPlace, vPlace, add);
}

CLayout::SizeNode* CLayoutBeginGroupEx(CLayout* layout, u32 hPlace, u32 vPlace, bool add) {
  return BeginGroup(layout, CLayout::CODE_ROW, hPlace, vPlace, add);
}

void CLayoutEndGroup(CLayout* layout) {
  ASSERTMSG(layout->m_nodes.Count(), "m_nodes.Count()");
  if (layout->m_nodes.Count())
    layout->m_nodes.Push(nullptr);
}

CLayout::SizeNode* CLayoutAddControl(CLayout* layout, u32 childCode, u32 hPlace, u32 vPlace,
                                     bool add) {
  ASSERTMSG(layout->m_nodes.Count(), "m_nodes.Count()");
  u32 flags = PlaceFlags(hPlace, vPlace, add);
  ValidateFlags(flags);
  return NewNode(layout, CLayout::CODE_CONTROL, childCode, flags);
}

CLayout::SizeNode* CLayoutAddSize(CLayout* layout, float size, u32 hPlace, u32 vPlace) {
  ASSERTMSG(layout->m_nodes.Count(), "m_nodes.Count()");
  u32 flags = PlaceFlags(hPlace, vPlace, true);
  ASSERTMSG(flags, "marginFlags");
  ASSERTMSG(!(flags & (CLayout::FILL_H | CLayout::FILL_V)),
            "!IS_TRUE(marginFlags & (FILL_H | FILL_V))");
  u32 value;
  std::memcpy(&value, &size, sizeof(value));
  return NewNode(layout, CLayout::CODE_SPACER, value, flags);
}

float* CLayoutMeasure(float out[2], CLayout* layout, const float availableDims[2]) {
  out[0] = out[1] = 0;
  if (!layout->m_nodes.Count())
    return out;
  ASSERTMSG(layout->m_frameId, "m_frameId");
  const float avail[2] = {availableDims[0] ? availableDims[0] : UNBOUNDED,
                          availableDims[1] ? availableDims[1] : UNBOUNDED};
  CWalk walk(layout);
  u32 index = 0;
  walk.Measure(&index, avail, CLayout::CONSUME_Y, out);
  walk.CheckEnd(index);
  return out;
}

void CLayoutArrange(CLayout* layout, const float rect[4]) {
  if (!layout->m_nodes.Count())
    return;
  ASSERTMSG(layout->m_frameId, "m_frameId");
  if (!layout->m_frameId)
    return;
  float margins[4] = {rect[0], rect[1], rect[2], rect[3]};
  CWalk walk(layout);
  u32 index = 0;
  walk.Arrange(&index, margins, CLayout::CONSUME_Y);
  walk.CheckEnd(index);
}

void CtlColumn::Inset(float inset) {
  if (apply)
    FrameMarginsApply(inset, FRAME_MARGINS_TOP, margins);
  else
    FrameMarginsMeasureInset(inset, FRAME_MARGINS_TOP, margins, occupied);
}

void CtlColumn::Place(u32 child, u32 flags, float minWidth) {
  if (!child || !FrameIsShown(child))
    return;
  FrameMarginsParams p = {};
  if (minWidth > 0) {
    p.inputMask = FrameMarginsParams::INPUT_WIDTH_MIN;
    p.width = minWidth;
  }
  if (apply)
    FrameMarginsPlaceChild(child, flags, margins, &p);
  else
    FrameMarginsMeasureChild(child, flags, margins, occupied, &p);
  width = std::max(width, p.outWidth);
}
