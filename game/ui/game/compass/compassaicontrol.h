// The compass's arc of flag buttons: four buttons on the lower rim of the
// disc pick the party flag (0) or the flags of the first three heroes, a
// fifth button clears every placed flag. Flags 4..7 are reached by keys
// only. The arc works in the square (0, 0)-(a, a) of frame coordinates.
// Event-pump thread only.
#pragma once

#include "base/rtl/handle.h"
#include "base/rtl/types.h"
#include "engine/gr/grmodel.h"
#include "game/ui/game/compass/compassint.h"

constexpr u32 COMPASS_ARC_RING_ART = 256680;
constexpr u32 COMPASS_TOOLTIP_NONE = 7;

struct CompassButtonHit {
  u32 button;  // 0..3, COMPASS_FLAG_NONE when none
  bool clear;  // the clear-all button (only while some flag is placed)
};
// The button under a point of the square of side a.
CompassButtonHit CompassAiControlButtonAt(const float point[2], float side, bool anyPlaced);
// Whether the point lies in the arc's band (any angle).
bool CompassAiControlInBand(const float point[2], float side);
// Cell of the 27-cell image list for flag button i.
u32 CompassAiControlButtonImage(u32 i, bool available, bool hovered, bool placed, bool dragged);
u32 CompassAiControlClearImage(bool anyPlaced, bool hovered);
// The rect (x0, y0, x1, y1) of button i (4: clear all).
void CompassAiControlButtonRect(u32 i, float side, float out[4]);
// Whether one of flags 0..3 is placed.
bool CompassAiControlAnyFlagPlaced();
// Tooltip text of an index (0 clear all, 1 placed, 2/3 party flag out of
// or in a party, 4..6 hero flags).
u32 CompassAiControlTooltipText(u32 index);

class CCompassAiControl {
 public:
  CCompassAiControl(float side, HHandle buttonImages);
  ~CCompassAiControl();
  CCompassAiControl(const CCompassAiControl&) = delete;
  CCompassAiControl& operator=(const CCompassAiControl&) = delete;

  void Resize(float side);
  float GetSide() const { return m_side; }
  // Adds the ring and the buttons to the frame's content; dragged: the
  // compass's dragged flag.
  void Paint(u32 frame, u32 dragged);
  bool HitTest(const float point[2]) const;
  CompassButtonHit ButtonAt(const float point[2]) const;
  // Hover update: answers whether the frame should repaint.
  bool Hover(const float point[2]);
  void ForgetHover();
  void UpdateTooltip(u32 frame);
  u32 GetHovered() const { return m_hovered; }
  bool IsClearHovered() const { return m_clearHovered; }

 private:
  u32 m_hovered = COMPASS_FLAG_NONE;
  u32 m_tooltip = COMPASS_TOOLTIP_NONE;
  HHandle m_images = nullptr;
  bool m_clearHovered = false;
  float m_side;
  HGrModel m_ring = nullptr;
};
