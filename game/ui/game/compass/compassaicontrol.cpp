#include "game/ui/game/compass/compassaicontrol.h"

#include <cmath>

#include "base/rtl/file.h"
#include "base/rtl/str.h"
#include "engine/frame/frame.h"
#include "engine/frame/framecontent.h"
#include "engine/gr/grbuild.h"
#include "engine/gr/grmaterial.h"
#include "engine/gr/grtexture.h"
#include "engine/gr/grtrans.h"
#include "engine/text/text.h"
#include "game/char/charcli.h"
#include "game/party/cli/partycli.h"
#include "game/ui/uitip.h"

namespace {

constexpr float ARC_BAND_INNER = 0.129150390625f;  // (92/256)^2
constexpr float ARC_BAND_OUTER = 0.234619140625f;  // (124/256)^2
// Bands of u (x offset / radius): flags 0..3, then clear all.
constexpr float ARC_BANDS[6] = {-0.520667f, -0.251113f, 0.0528229f, 0.337979f, 0.619561f, 0.887481f};
constexpr u32 ARC_TOOLTIPS[7] = {24, 51741, 50495, 51766, 50496, 50496, 50496};
constexpr u32 ARC_CONTENT_RING = 4, ARC_CONTENT_BUTTONS = 5, ARC_CONTENT_CLEAR = 2;

}  // namespace

CompassButtonHit CompassAiControlButtonAt(const float point[2], float side, bool anyPlaced) {
  CompassButtonHit hit{COMPASS_FLAG_NONE, false};
  if (!(side > 0))
    return hit;
  const float dx = point[0] / side - 0.5f, dy = point[1] / side - 0.5f;
  const float d = dx * dx + dy * dy;
  if (!(d > ARC_BAND_INNER && d < ARC_BAND_OUTER && dy < 0))
    return hit;
  const float u = dx / std::sqrt(d);
  for (u32 i = 0; i < COMPASS_FLAG_BUTTONS; ++i) {
    if (u > ARC_BANDS[i] && u < ARC_BANDS[i + 1]) {
      hit.button = i;
      return hit;
    }
  }
  if (u > ARC_BANDS[4] && u < ARC_BANDS[5] && anyPlaced)
    hit.clear = true;
  return hit;
}

bool CompassAiControlInBand(const float point[2], float side) {
  if (!(side > 0))
    return false;
  const float dx = point[0] / side - 0.5f, dy = point[1] / side - 0.5f;
  const float d = dx * dx + dy * dy;
  return d > ARC_BAND_INNER && d < ARC_BAND_OUTER && dy < 0;
}

u32 CompassAiControlButtonImage(u32 i, bool available, bool hovered, bool placed, bool dragged) {
  if (!available)
    return 20 + i;
  if (hovered)
    return (placed || dragged ? 12 : 4) + i;
  if (dragged)
    return 16 + i;
  return (placed ? 8 : 0) + i;
}

u32 CompassAiControlClearImage(bool anyPlaced, bool hovered) {
  if (!anyPlaced)
    return 26;
  return hovered ? 25 : 24;
}

void CompassAiControlButtonRect(u32 i, float side, float out[4]) {
  const float s = side / 256;
  const float x0 = i < COMPASS_FLAG_BUTTONS ? 53 + 32 * float(i) : 165;
  const float y0 = i < COMPASS_FLAG_BUTTONS ? -1 : 14;
  out[0] = x0 * s;
  out[1] = y0 * s;
  out[2] = (x0 + 64) * s;
  out[3] = (y0 + 64) * s;
}

bool CompassAiControlAnyFlagPlaced() {
  for (u32 i = 0; i < COMPASS_FLAG_BUTTONS; ++i)
    if (CompassIsFlagPlaced(i))
      return true;
  return false;
}

u32 CompassAiControlTooltipText(u32 index) {
  return index < 7 ? ARC_TOOLTIPS[index] : 0;
}

CCompassAiControl::CCompassAiControl(float side, HHandle buttonImages) : m_side(side) {
  if (buttonImages)
    m_images = HandleDuplicate(buttonImages);
  // The art's lower half lies under the disc's lower rim.
  if (HGrMaterial material = CompassArtMaterial(COMPASS_ARC_RING_ART)) {
    const float rect[4] = {0, 0, 1, 1}, uv0[2] = {0, 0}, uv1[2] = {1, 1};
    m_ring = FrameQuadCreate(rect, uv0, uv1, material);
    HandleClose(material);
  }
  if (m_ring)
    GrModelSetLayer(m_ring, COMPASS_MODEL_LAYER);
  Resize(side);
}

CCompassAiControl::~CCompassAiControl() {
  if (m_ring)
    HandleClose(m_ring);
  if (m_images)
    HandleClose(m_images);
}

void CCompassAiControl::Resize(float side) {
  m_side = side;
  if (!m_ring)
    return;
  GrTransformPush(GR_TRANSFORM_WORLD);
  GrTransformLoadIdentity(GR_TRANSFORM_WORLD);
  GrTransformScale(GR_TRANSFORM_WORLD, {side, side, 1});
  GrModelSetWorldTransform(m_ring, 0);
  GrTransformPop(GR_TRANSFORM_WORLD, 1);
}

CompassButtonHit CCompassAiControl::ButtonAt(const float point[2]) const {
  return CompassAiControlButtonAt(point, m_side, CompassAiControlAnyFlagPlaced());
}

bool CCompassAiControl::HitTest(const float point[2]) const {
  const CompassButtonHit hit = ButtonAt(point);
  return hit.button != COMPASS_FLAG_NONE || hit.clear || CompassAiControlInBand(point, m_side);
}

bool CCompassAiControl::Hover(const float point[2]) {
  const CompassButtonHit hit = ButtonAt(point);
  if (hit.button != COMPASS_FLAG_NONE && !CompassIsFlagAvailable(hit.button))
    return false;
  if (hit.clear && !CompassAiControlAnyFlagPlaced())
    return false;
  if (hit.button == m_hovered && hit.clear == m_clearHovered)
    return false;
  m_hovered = hit.button;
  m_clearHovered = hit.clear;
  return true;
}

void CCompassAiControl::ForgetHover() {
  m_hovered = COMPASS_FLAG_NONE;
  m_clearHovered = false;
}

void CCompassAiControl::Paint(u32 frame, u32 dragged) {
  if (m_ring)
    FrameAddModels(frame, 1, &m_ring, ARC_CONTENT_RING);
  if (m_images) {
    for (u32 i = 0; i < COMPASS_FLAG_BUTTONS; ++i) {
      float rect[4];
      CompassAiControlButtonRect(i, m_side, rect);
      const u32 image = CompassAiControlButtonImage(i, CompassIsFlagAvailable(i), m_hovered == i,
                                                    CompassIsFlagPlaced(i), dragged == i);
      FrameAddImageListContent(frame, rect, m_images, image, ARC_CONTENT_BUTTONS, nullptr);
    }
    float rect[4];
    CompassAiControlButtonRect(COMPASS_FLAG_BUTTONS, m_side, rect);
    FrameAddImageListContent(frame, rect, m_images,
                             CompassAiControlClearImage(CompassAiControlAnyFlagPlaced(),
                                                        m_clearHovered),
                             ARC_CONTENT_CLEAR, nullptr);
  }
  UpdateTooltip(frame);
}

void CCompassAiControl::UpdateTooltip(u32 frame) {
  float origin[2];
  const float zero[2] = {0, 0};
  FrameClientToScreen(origin, frame, zero);
  float screen[2];
  FrameGetScreenDims(screen);
  const float a = m_side;
  if (origin[0] > screen[0] / 4) {
    const float offset[2] = {a / 4, a * 0.1f};
    FrameSetTooltipRect(frame, 3, 12, offset);
  } else {
    const float offset[2] = {-a / 4, a * 0.1f};
    FrameSetTooltipRect(frame, 5, 10, offset);
  }
  u32 index = COMPASS_TOOLTIP_NONE;
  if (m_clearHovered)
    index = 0;
  else if (m_hovered < COMPASS_FLAG_BUTTONS)
    index = CompassIsFlagPlaced(m_hovered) ? 1
            : m_hovered == 0               ? 2 + (PartyCliIsLeader() ? 1 : 0)
                                           : 3 + m_hovered;
  if (index == COMPASS_TOOLTIP_NONE) {
    m_tooltip = index;
    FrameClearTooltip(frame);
    return;
  }
  if (index == m_tooltip && FrameHasTooltip(frame))
    return;
  m_tooltip = index;
  const char16_t* text;
  if (index >= 4) {
    const char16_t* name = CharCliAgentGetName(CompassGetFlagAgent(index - 3));
    text = TextEncodeParams(ARC_TOOLTIPS[index], TEXT_PARAM_CODED1, name ? name : u"");
  } else {
    text = TextEncode(ARC_TOOLTIPS[index]);
  }
  if (!text)
    return;
  FrameSetTooltip(frame, 0, &UiTipTextProc, const_cast<char16_t*>(text),
                  u32((StrLen(text) + 1) * sizeof(char16_t)));
}
