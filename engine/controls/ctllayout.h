// Ui::CLayout places the children of one frame from a flat description:
// nested rows and columns of nodes, each a child control (named by its child
// id), a fixed spacer or a group. A window describes its layout once, calls
// CLayoutMeasure from FRAME_MSG_MEASURE and CLayoutArrange from
// FRAME_MSG_LAYOUT. Placement uses the frame system's margins rectangle:
// every node goes against an edge of what is left and may consume the strip
// it used. Nodes come from a pool of fixed-size blocks; measuring and
// arranging allocate nothing. Misuse (a description that is not one root
// group, wrong placement flags, no frame) asserts.
#pragma once

#include "base/rtl/array.h"
#include "base/rtl/types.h"

namespace Ui {

class CLayout {
 public:
  // Places (hPlace, vPlace) of the add functions.
  static constexpr u32 PLACE_NEAR = 0;    // left, top
  static constexpr u32 PLACE_CENTRE = 1;
  static constexpr u32 PLACE_FAR = 2;     // right, bottom
  static constexpr u32 PLACE_FILL = 3;

  // Margin flags (the frame system's margins flags).
  static constexpr u32 BOTTOM = 0x1;
  static constexpr u32 CENTRE = 0x2;
  static constexpr u32 LEFT = 0x4;
  static constexpr u32 RIGHT = 0x8;
  static constexpr u32 TOP = 0x10;
  static constexpr u32 FILL_H = 0x20;
  static constexpr u32 FILL_V = 0x40;
  static constexpr u32 CONSUME_X = 0x80;
  static constexpr u32 CONSUME_Y = 0x100;
  static constexpr u32 HORIZONTAL_MASK = 0x2E;
  static constexpr u32 VERTICAL_MASK = 0x53;

  static constexpr u32 CODE_COLUMN = 0;
  static constexpr u32 CODE_CONTROL = 1;
  static constexpr u32 CODE_SPACER = 2;
  static constexpr u32 CODE_ROW = 3;

  // Dims types of SetDims.
  static constexpr u32 DIMS_MAX = 0;
  static constexpr u32 DIMS_MIN = 1;
  static constexpr u32 DIMS_EXACT = 2;

  struct SizeNode {
    virtual ~SizeNode() = default;
    virtual void SetDims(const float dims[2], u32 dimsType);
    virtual void SetMargins(const float margins[4]);  // left, bottom, right, top
    virtual void KeepSpaceWhenHidden(bool keep);

    u32 value;  // the child id of a control; the size (a float's bits) of a spacer
    float dims[2];
    u8 dimsType;  // bit 0 maximum, bit 1 minimum, bit 2 exact, bit 3 keep space
    float margins[4];
    u32 m_marginFlags;
    u32 m_nodeType;
  };

  CLayout() = default;
  CLayout(const CLayout&) = delete;
  CLayout& operator=(const CLayout&) = delete;
  virtual ~CLayout() = default;

  // Drops the placement bits that the consume bits do not allow.
  virtual u32 FilterSizeNodeFlags(u32 flags) const;

  u32 m_frameId = 0;
  TArray<SizeNode*> m_nodes{64};  // a null entry closes the innermost open group
};

}  // namespace Ui

void CLayoutInit(Ui::CLayout* layout);
void CLayoutFree(Ui::CLayout* layout);
void CLayoutDestroyNodes(Ui::CLayout* layout);
void CLayoutSetFrame(Ui::CLayout* layout, u32 frameId);
// A column (nodes stacked vertically).
Ui::CLayout::SizeNode* CLayoutBeginGroup(Ui::CLayout* layout, u32 hPlace, u32 vPlace, bool add);
// A row (nodes side by side).
Ui::CLayout::SizeNode* CLayoutBeginGroupEx(Ui::CLayout* layout, u32 hPlace, u32 vPlace, bool add);
void CLayoutEndGroup(Ui::CLayout* layout);
Ui::CLayout::SizeNode* CLayoutAddControl(Ui::CLayout* layout, u32 childCode, u32 hPlace,
                                         u32 vPlace, bool add);
Ui::CLayout::SizeNode* CLayoutAddSize(Ui::CLayout* layout, float size, u32 hPlace, u32 vPlace);
// The size the layout needs; a 0 in the available dims means unbounded.
float* CLayoutMeasure(float out[2], Ui::CLayout* layout, const float availableDims[2]);
// Places every child control inside rect {x0, y0, x1, y1}.
void CLayoutArrange(Ui::CLayout* layout, const float rect[4]);

// A column of children stacked down from the top of a margins rectangle
// {left, bottom, right, top}, walked twice with the same steps: once only
// measured (FRAME_MSG_MEASURE), once placed (apply, FRAME_MSG_LAYOUT). A
// hidden child takes no room. Measuring gathers the size the steps take in
// `occupied`; both walks keep the widest child in `width`.
struct CtlColumn {
  bool apply;
  float margins[4];
  float occupied[2] = {0, 0};
  float width = 0;
  // A gap of `inset` under what is already stacked.
  void Inset(float inset);
  // The child against the top with margins flags `flags`, at least
  // `minWidth` wide when that is given.
  void Place(u32 child, u32 flags, float minWidth = 0);
};
