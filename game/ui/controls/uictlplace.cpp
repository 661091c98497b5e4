// The placement handle.
#include "game/ui/controls/uictlplace.h"

#include <cmath>

#include "base/os/errdump/ederror.h"
#include "engine/frame/framecontent.h"
#include "engine/frame/frametext.h"
#include "game/pref/pref.h"
#include "game/uimsg/uimsg.h"

// Named after the file: the library's files compile in batches.
namespace uictlplace_impl {

constexpr u32 GRIP_FIRST = FRAME_NC_SIZE_UPPER_LEFT;
constexpr u32 GRIP_LAST = FRAME_NC_SIZE_LEFT;
constexpr u32 GRIP_MOVE = FRAME_NC_CAPTION;
constexpr u32 WINDOW_STYLE_FORCE_ANCHOR = 0x800;
constexpr u32 KEY_DOWN_ARROW = 28;
constexpr u32 KEY_LEFT_ARROW = 29;
constexpr u32 KEY_RIGHT_ARROW = 30;
constexpr u32 KEY_UP_ARROW = 31;
constexpr u32 STRIPES = 0x0F0F0F0F;
constexpr u32 SOLID = 0xFFFFFFFF;
constexpr u32 LAYER_OUTLINE = 0;
constexpr u32 LAYER_TITLE = 3;
constexpr float APART_SQUARED = 64;

struct Place {
  bool waitingForClientPosition;
  u32 windowChildId;
  u32 grip;
  u32 frame;
  u32 windowPref;
  PrefWindow saved;
};

Place* Get(const FrameMsgHeader* hdr) {
  Place* place = hdr->param ? reinterpret_cast<Place*>(*hdr->param) : nullptr;
  return place;
}

u32 Window(const Place* place) {
  return FrameGetChild(FrameGetParent(place->frame), place->windowChildId);
}

u32 AnchorOf(u32 window, const float pos[2], const float size[2], const float parent[2]) {
  return UiPlacementGetAnchor(pos, size, parent,
                              FrameTestStyles(window, WINDOW_STYLE_FORCE_ANCHOR) != 0);
}

void SetWaiting(Place* place, bool waiting) {
  if (place->waitingForClientPosition == waiting)
    return;
  place->waitingForClientPosition = waiting;
  if (waiting)
    FrameRegisterMessage(place->frame, FRAME_MSG_TICK);
  else
    FrameUnregisterMessage(place->frame, FRAME_MSG_TICK);
}

// Lies over the window once it has a size; waits for a tick until then.
void Sync(Place* place) {
  bool placed = false;
  if (const u32 window = Window(place)) {
    float pos[2], size[2], parent[2];
    FrameGetGeometry(window, pos, size, parent, nullptr);
    if (size[0] > 0 || size[1] > 0) {
      FrameSetAnchoredRect(place->frame, pos, size, AnchorOf(window, pos, size, parent));
      placed = true;
    }
  }
  SetWaiting(place, !placed);
}

void Save(const Place* place) {
  const u32 window = Window(place);
  if (!window)
    return;
  FramePlacement position;
  FrameGetPosition(window, &position);
  PrefWindow record = {};
  PrefWindowFromFrame(place->windowPref, position, &record);
  PrefSetWindow(place->windowPref, record);
}

void PlaceWindowAndHandle(const Place* place, u32 window, const float pos[2], const float size[2],
                          const float parent[2]) {
  const u32 anchor = AnchorOf(window, pos, size, parent);
  FrameSetAnchoredRect(window, pos, size, anchor);
  FrameSetAnchoredRect(place->frame, pos, size, anchor);
}

void OnArrow(Place* place, u32 key) {
  const u32 window = Window(place);
  if (!window)
    return;
  float pos[2], size[2], parent[2];
  FrameGetGeometry(place->frame, pos, size, parent, nullptr);
  const float unit = FrameGetUnitScale();
  switch (key) {
    case KEY_DOWN_ARROW:
      pos[1] -= unit;
      break;
    case KEY_LEFT_ARROW:
      pos[0] -= unit;
      break;
    case KEY_RIGHT_ARROW:
      pos[0] += unit;
      break;
    case KEY_UP_ARROW:
      pos[1] += unit;
      break;
  }
  PlaceWindowAndHandle(place, window, pos, size, parent);
  Save(place);
}

void OnNcZone(Place* place, const FrameNcZoneMsg* zone) {
  const u32 window = Window(place);
  if (!window)
    return;
  if (zone->clickElement)
    FrameSetFocus(place->frame);
  if ((zone->doubleClick & 1) && zone->clickElement == GRIP_MOVE) {
    // Back where it was, keeping whether it is shown now.
    const bool visible = PrefIsWindowVisible(place->windowPref);
    PrefSetWindow(place->windowPref, place->saved);
    PrefSetWindowVisible(place->windowPref, visible);
  }
  place->grip = zone->clickElement;
  FrameClearContentLayers(place->frame, 1u << LAYER_OUTLINE);
}

void OnPlaced(Place* place, const FramePlacedMsg* placed) {
  if (place->waitingForClientPosition)
    return;
  const u32 window = Window(place);
  if (!window)
    return;
  float measured[2];
  FrameMeasure(measured, window, placed->size);
  if (measured[0] == 0)
    measured[0] = placed->size[0];
  if (measured[1] == 0)
    measured[1] = placed->size[1];
  float pos[2];
  UiCtlPlaceDragPosition(pos, place->grip, placed->pos, placed->size, measured);
  FrameSetAnchoredRect(window, pos, measured, AnchorOf(window, pos, measured, placed->parentDims));
  FrameClearContentLayers(place->frame, 1u << LAYER_OUTLINE);
}

void Paint(const Place* place, const FramePaintDoneMsg* done) {
  const u32 window = Window(place);
  if (!window)
    return;
  const bool focus = FrameHasFocus(place->frame);
  if (done->invalidLayers & (1u << LAYER_OUTLINE)) {
    const u32 colour = focus              ? UI_PLACE_COLOR_FOCUS
                       : done->trackElement ? UI_PLACE_COLOR_HOVER
                                            : UI_PLACE_COLOR_NORMAL;
    float pos[2], size[2], parent[2];
    FrameGetGeometry(window, pos, size, parent, nullptr);
    const u32 container = FrameGetParent(place->frame);
    const float corner0[2] = {pos[0], pos[1]};
    const float corner1[2] = {pos[0] + size[0], pos[1] + size[1]};
    float a[2], b[2];
    FrameConvertPoint(a, container, corner0, place->frame);
    FrameConvertPoint(b, container, corner1, place->frame);
    FrameAddColorContent({place->frame, {a[0], a[1], b[0], b[1]}, colour, SOLID, LAYER_OUTLINE,
                          nullptr});
    const float dw = size[0] - done->width;
    const float dh = size[1] - done->height;
    if (dw * dw + dh * dh > APART_SQUARED) {
      FrameAddColorContent({place->frame,
                            {done->frameRect[0], done->frameRect[1], done->frameRect[2],
                             done->frameRect[3]},
                            colour, STRIPES, LAYER_OUTLINE, nullptr});
    }
    if (focus) {
      for (u32 code = GRIP_FIRST; code <= GRIP_LAST; ++code) {
        FrameColorContent grip = {place->frame, {}, colour, SOLID, LAYER_OUTLINE, nullptr};
        UiCtlPlaceGripRect(grip.rect, code, done->frameRect);
        FrameAddColorContent(grip);
      }
    }
  }
  if (done->invalidLayers & (1u << LAYER_TITLE)) {
    const char16_t* title = FrameGetTitle(window);
    if (title && title[0]) {
      const float rect[4] = {done->frameRect[0] + 1, done->frameRect[1] + 1,
                             done->frameRect[2] + 1, done->frameRect[3] + 1};
      FrameAddTextContent(place->frame, title, ~0u, rect, 0, FRAME_TEXT_STYLE_DEFAULT, 64, UI_PLACE_COLOR_FOCUS,
                          nullptr, nullptr, LAYER_TITLE);
    }
  }
}

}  // namespace uictlplace_impl

void UiCtlPlaceGripSquare(float out[4], float x, float y) {
  out[0] = x - UI_PLACE_GRIP_HALF;
  out[1] = y - UI_PLACE_GRIP_HALF;
  out[2] = x + UI_PLACE_GRIP_HALF;
  out[3] = y + UI_PLACE_GRIP_HALF;
}

void UiCtlPlaceGripRect(float out[4], u32 code, const float r[4]) {
  const float midX = (r[0] + r[2]) / 2;
  const float midY = (r[1] + r[3]) / 2;
  switch (code) {
    case 4:
      return UiCtlPlaceGripSquare(out, r[0], r[3]);
    case 5:
      return UiCtlPlaceGripSquare(out, r[2], r[3]);
    case 6:
      return UiCtlPlaceGripSquare(out, r[2], r[1]);
    case 7:
      return UiCtlPlaceGripSquare(out, r[0], r[1]);
    case 8:
      return UiCtlPlaceGripSquare(out, midX, r[3]);
    case 9:
      return UiCtlPlaceGripSquare(out, r[2], midY);
    case 10:
      return UiCtlPlaceGripSquare(out, midX, r[1]);
    case 11:
      return UiCtlPlaceGripSquare(out, r[0], midY);
    case 12:
      for (u32 i = 0; i < 4; ++i)
        out[i] = r[i];
      return;
  }
  out[0] = out[1] = out[2] = out[3] = 0;
}

u32 UiCtlPlaceHitCode(const float point[2], const float size[2]) {
  using namespace uictlplace_impl;
  const float rect[4] = {0, 0, size[0], size[1]};
  for (u32 code = GRIP_FIRST; code <= GRIP_LAST; ++code) {
    float grip[4];
    UiCtlPlaceGripRect(grip, code, rect);
    if (grip[0] <= point[0] && point[0] < grip[2] && grip[1] <= point[1] && point[1] < grip[3])
      return code;
  }
  if (0 <= point[0] && point[0] < size[0] && 0 <= point[1] && point[1] < size[1])
    return GRIP_MOVE;
  return FRAME_NC_NONE;
}

void UiCtlPlaceDragPosition(float out[2], u32 grip, const float pos[2], const float size[2],
                            const float measured[2]) {
  const bool keepRight = grip == 4 || grip == 7 || grip == 11;
  const bool keepBottom = grip == 4 || grip == 5 || grip == 8;
  out[0] = keepRight ? pos[0] + size[0] - measured[0] : pos[0];
  out[1] = keepBottom ? pos[1] : pos[1] + size[1] - measured[1];
}

u32 UiPlacementGetAnchor(const float pos[2], const float size[2], const float container[2],
                         bool force) {
  static const u32 NEAR_END[2] = {8, 16};
  static const u32 NEAR_START[2] = {2, 4};
  u32 bits = 0;
  for (int axis = 0; axis < 2; ++axis) {
    float d = std::abs(pos[axis]);
    float e = std::abs(pos[axis] + size[axis] - container[axis]);
    u32 axisBits = d > e ? NEAR_END[axis] : NEAR_START[axis];
    float centre = std::abs(pos[axis] + size[axis] / 2 - container[axis] / 2);
    if (!force && centre < (d < e ? d : e))
      axisBits = 0;
    bits |= axisBits;
  }
  return bits;
}

u32 UiCtlPlaceProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  using namespace uictlplace_impl;
  switch (hdr->msgId) {
    case FRAME_MSG_GET_CLASS_INFO:
      if (auto* info = static_cast<FrameClassInfo*>(msg); info && info->styles)
        *info->styles |= FRAME_STYLE_POPUP;
      return FrameCallBaseProc(hdr, msg, param);
    case FRAME_MSG_CREATE: {
      ASSERTMSG(hdr->param && !*hdr->param, "!*hdr.param");
      const auto* params =
          msg ? *static_cast<const UiCtlPlaceParams* const*>(msg) : nullptr;
      ASSERTMSG(params, "createParam");
      if (!hdr->param || *hdr->param || !params)
        return FrameCallBaseProc(hdr, msg, param);
      auto* place = new Place{false, params->windowChildId, 0, hdr->frameId, params->windowPref, {}};
      *hdr->param = reinterpret_cast<unsigned_ptr>(place);
      PrefGetWindow(place->windowPref, &place->saved);
      Sync(place);
      for (u32 id : {UI_MSG_CUSTOMIZE_END, UI_MSG_CUSTOMIZE_SHOW, UI_MSG_PREF_WINDOW_CHANGED})
        FrameRegisterMessage(hdr->frameId, id);
      return FrameCallBaseProc(hdr, msg, param);
    }
    case FRAME_MSG_DESTROY:
      delete Get(hdr);
      if (hdr->param)
        *hdr->param = 0;
      return FrameCallBaseProc(hdr, msg, param);
  }
  Place* place = Get(hdr);
  if (!place)
    return FrameCallBaseProc(hdr, msg, param);
  switch (hdr->msgId) {
    case FRAME_MSG_HIT_TEST: {
      const auto* hit = static_cast<const FrameHitTestMsg*>(msg);
      if (!hit || !hit->element)
        return 0;
      if (const u32 code = UiCtlPlaceHitCode(hit->point, hit->size))
        *hit->element = code;
      return 0;
    }
    case FRAME_MSG_PAINT_DONE:
      if (msg)
        Paint(place, static_cast<const FramePaintDoneMsg*>(msg));
      break;
    case FRAME_MSG_KEY_DOWN: {
      const auto* key = static_cast<const FrameKeyMsg*>(msg);
      if (key && key->key >= KEY_DOWN_ARROW && key->key <= KEY_UP_ARROW)
        OnArrow(place, key->key);
      break;
    }
    case FRAME_MSG_FOCUS:
      FrameClearContent(place->frame);
      break;
    case FRAME_MSG_NC_ZONE:
      if (msg)
        OnNcZone(place, static_cast<const FrameNcZoneMsg*>(msg));
      break;
    case FRAME_MSG_PLACED:
      if (msg)
        OnPlaced(place, static_cast<const FramePlacedMsg*>(msg));
      break;
    case FRAME_MSG_NC_MOVE_END:
    case FRAME_MSG_NC_SIZE_END:
      Sync(place);
      Save(place);
      break;
    case FRAME_MSG_TICK:
      ASSERTMSG(place->waitingForClientPosition, "m_waitingForClientPosition");
      Sync(place);
      break;
    case UI_MSG_PREF_WINDOW_CHANGED: {
      const auto* changed = static_cast<const UiMsgPrefWindow*>(msg);
      if (changed && changed->pref == place->windowPref && !place->waitingForClientPosition)
        SetWaiting(place, true);
      break;
    }
    case UI_MSG_CUSTOMIZE_END:
      FrameDestroy(place->frame);
      return 0;
    case UI_MSG_CUSTOMIZE_SHOW:
      FrameShow(place->frame, msg && *static_cast<const u32*>(msg));
      break;
  }
  return FrameCallBaseProc(hdr, msg, param);
}
