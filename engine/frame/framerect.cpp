// Frame rectangles: placements, the layout queue and pass, measuring, the
// screen size and frame units, hit testing, coordinate conversion and the
// resize drag.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/rtl/mathutil.h"
#include "engine/frame/frame.h"
#include "engine/frame/framepriv.h"
#include "engine/frame/frametext.h"
#include "engine/gr/grtrans.h"

namespace IFrame {

namespace {

constexpr float TOLERANCE = 0.1f;
constexpr float UNBOUNDED = 100000.0f;
constexpr float REFERENCE_ASPECT = 1.3333334f;

struct RectState {
  TList<FrameRecord> queue{LINK_OFFSET(FrameRecord, rect.queueLink)};
  float W = 1024;
  float H = 768;
  float px = 1;
  u32 lastPixels[2] = {0, 0};
  u32 windowPixels[2] = {1024, 768};
  u32 uiSize = 0;
  u32 language = 0;
  // resize drag
  bool dragStarted = false;
  float dragStartPoint[2] = {0, 0};
  float dragStartSize[2] = {0, 0};
  float dragStartPos[2] = {0, 0};
};

RectState& S() {
  static RectState s_state;
  return s_state;
}

bool Differs(const float* a, const float* b, u32 count) {
  for (u32 i = 0; i < count; ++i) {
    if (std::fabs(a[i] - b[i]) >= TOLERANCE)
      return true;
  }
  return false;
}

void SetRect(float out[4], float x0, float y0, float x1, float y1) {
  out[0] = x0;
  out[1] = y0;
  out[2] = x1;
  out[3] = y1;
}

void ScreenRect(float out[4]) {
  SetRect(out, 0, 0, S().W, S().H);
}

bool OnScreenLevel(const FrameRecord* frame) {
  return !frame->rel.parent || (frame->styles & (FRAME_STYLE_POPUP | FRAME_STYLE_OVERLAY));
}

// The area a frame is visible in: its parent's clip rectangle, or the
// screen for a popup, an overlay or the root.
void ClipArea(float out[4], const FrameRecord* frame) {
  if (OnScreenLevel(frame))
    ScreenRect(out);
  else
    std::memcpy(out, frame->rel.parent->rect.clip, sizeof(float) * 4);
}

void ParentClientDims(float out[2], const FrameRecord* frame) {
  if (const FrameRecord* parent = frame->rel.parent) {
    out[0] = parent->rect.client[2] - parent->rect.client[0];
    out[1] = parent->rect.client[3] - parent->rect.client[1];
  } else {
    ScreenDims(out);
  }
}

void ParentClientOrigin(float out[2], const FrameRecord* frame) {
  if (const FrameRecord* parent = frame->rel.parent) {
    out[0] = parent->rect.client[0];
    out[1] = parent->rect.client[1];
  } else {
    out[0] = out[1] = 0;
  }
}

// The placement's edges read back against the parent's client size.
void PlacementRect(float out[4], const FrameRecord* frame) {
  if (!frame->rel.parent) {
    ScreenRect(out);
    return;
  }
  float dims[2];
  ParentClientDims(dims, frame);
  const RectPart& r = frame->rect;
  for (u32 axis = 0; axis < 2; ++axis) {
    u32 nearBit = axis ? FRAME_PLACE_BOTTOM : FRAME_PLACE_LEFT;
    u32 farBit = axis ? FRAME_PLACE_TOP : FRAME_PLACE_RIGHT;
    float pw = dims[axis];
    float en = r.edges[axis];
    float ef = r.edges[axis + 2];
    float lo;
    float hi;
    bool n = r.anchorFlags & nearBit;
    bool f = r.anchorFlags & farBit;
    if (n && f) {
      lo = en;
      hi = std::max(en, pw - ef);
    } else if (n) {
      lo = en;
      hi = ef;
    } else if (f) {
      lo = pw - en;
      hi = pw - ef;
    } else {
      lo = pw / 2 - en;
      hi = ef + pw / 2;
    }
    out[axis] = std::min(lo, hi);
    out[axis + 2] = hi;
  }
}

void BorderInsets(float out[4], FrameRecord* frame) {
  out[0] = out[1] = out[2] = out[3] = 0;
  Send(frame, FRAME_MSG_GET_BORDERS, nullptr, out);
}

// The frame rectangle that the frame's placement asks for; false when the
// frame died while it was measured.
bool ComputeRect(float out[4], FrameRecord* frame) {
  if (!frame->rel.parent) {
    ScreenRect(out);
    return true;
  }
  if (frame->styles & FRAME_STYLE_FILL_PARENT) {
    std::memcpy(out, frame->rel.parent->rect.client, sizeof(float) * 4);
    return true;
  }
  u32 id = frame->id;
  float parentDims[2];
  ParentClientDims(parentDims, frame);
  float place[4];
  PlacementRect(place, frame);
  float size[2] = {place[2] - place[0], place[3] - place[1]};
  if (!size[0] || !size[1]) {
    float control[2];
    ControlGetSize(control, frame, parentDims);
    for (u32 i = 0; i < 2; ++i) {
      if (!size[i])
        size[i] = control[i];
    }
  }
  if (!size[0] || !size[1]) {
    float avail[2] = {size[0] ? size[0] : S().W, size[1] ? size[1] : S().H};
    float measured[2];
    Measure(measured, frame, avail);
    if (!IsLive(id))
      return false;
    for (u32 i = 0; i < 2; ++i) {
      if (!size[i])
        size[i] = measured[i];
    }
  }
  float def[2];
  GetDefSize(def, frame);
  size[0] = std::max(size[0], def[0]);
  size[1] = std::max(size[1], def[1]);

  float offset[2];
  u32 flags = frame->rect.anchorFlags;
  if (!(flags & FRAME_PLACE_FORM)) {
    offset[0] = place[0];
    offset[1] = place[1];
    if ((flags & FRAME_PLACE_TOP) && place[3] - place[1] == 0)
      offset[1] = place[1] - size[1];
  } else if (HasControl(frame)) {
    const FrameRecord* parent = frame->rel.parent;
    float parentOffset[2] = {parent->rect.client[0], S().H - parent->rect.client[3]};
    float pos[2];
    ControlGetPos(pos, frame, parentOffset, parentDims, size);
    offset[0] = pos[0];
    offset[1] = parentDims[1] - pos[1] - size[1];
  } else {
    offset[0] = offset[1] = 0;
  }

  float x;
  float y;
  if ((frame->styles & (FRAME_STYLE_POPUP | FRAME_STYLE_MODAL)) ==
      (FRAME_STYLE_POPUP | FRAME_STYLE_MODAL)) {
    x = (S().W - size[0]) / 2;
    y = (S().H - size[1]) / 2;
  } else {
    float origin[2];
    ParentClientOrigin(origin, frame);
    const s16* scroll = frame->rel.parent->rect.scroll;
    x = origin[0] + scroll[0] + offset[0];
    y = origin[1] + scroll[1] + offset[1];
  }
  SetRect(out, std::min(x, x + size[0]), std::min(y, y + size[1]), x + size[0], y + size[1]);
  return true;
}

// Stores a computed rectangle and tells the frame what changed; false when
// the frame died in one of its messages.
bool ApplyRect(FrameRecord* frame, const float rectIn[4]) {
  ASSERTMSG(MathRectIsValid(rectIn), "MathRectIsValid(rect)");
  u32 id = frame->id;
  RectPart& r = frame->rect;
  float rect[4];
  std::memcpy(rect, rectIn, sizeof(rect));
  if (frame->styles & FRAME_STYLE_POPUP) {
    float limit[2] = {S().W, S().H};
    for (u32 axis = 0; axis < 2; ++axis) {
      float d = 0;
      if (rect[axis] < 0)
        d = -rect[axis];
      else if (rect[axis + 2] > limit[axis])
        d = limit[axis] - rect[axis + 2];
      rect[axis] = std::max(0.0f, rect[axis] + d);
      rect[axis + 2] = std::min(limit[axis], rect[axis + 2] + d);
    }
  }

  bool frameChanged = Differs(rect, r.frame, 4);
  const float oldFrameSize[2] = {r.frame[2] - r.frame[0], r.frame[3] - r.frame[1]};
  const float newFrameSize[2] = {rect[2] - rect[0], rect[3] - rect[1]};
  bool frameResized = Differs(oldFrameSize, newFrameSize, 2);
  if (frameChanged)
    std::memcpy(r.frame, rect, sizeof(rect));

  float area[4];
  ClipArea(area, frame);
  bool clipped = std::max(area[0], r.frame[0]) >= std::min(area[2], r.frame[2]) ||
                 std::max(area[1], r.frame[1]) >= std::min(area[3], r.frame[3]);
  if (clipped != Test(frame, FRAME_STATE_CLIPPED))
    SetState(frame, clipped ? FRAME_STATE_CLIPPED : 0, clipped ? 0 : FRAME_STATE_CLIPPED, 0);

  float borders[4];
  BorderInsets(borders, frame);
  if (!IsLive(id))
    return false;
  float client[4];
  SetRect(client, r.frame[0] + borders[0], r.frame[1] + borders[1], r.frame[2] - borders[2],
          r.frame[3] - borders[3]);
  client[0] = std::min(client[0], client[2]);
  client[1] = std::min(client[1], client[3]);
  bool clientChanged = Differs(client, r.client, 4);
  float oldSize[2] = {r.client[2] - r.client[0], r.client[3] - r.client[1]};
  float newSize[2] = {client[2] - client[0], client[3] - client[1]};
  bool clientResized = Differs(oldSize, newSize, 2);
  if (clientChanged)
    std::memcpy(r.client, client, sizeof(client));

  float clip[4];
  if (!frame->rel.parent) {
    ScreenRect(clip);
  } else if (!(frame->styles & FRAME_STYLE_NORMALIZED_MOUSE) &&
             !Test(frame, FRAME_STATE_SCROLLED)) {
    ClipArea(clip, frame);
  } else {
    const float* pc = frame->rel.parent->rect.clip;
    SetRect(clip, std::max(r.client[0], pc[0]), std::max(r.client[1], pc[1]),
            std::min(r.client[2], pc[2]), std::min(r.client[3], pc[3]));
  }
  clip[0] = std::min(clip[0], clip[2]);
  clip[1] = std::min(clip[1], clip[3]);
  bool clipChanged = Differs(clip, r.clip, 4);
  if (clipChanged)
    std::memcpy(r.clip, clip, sizeof(clip));

  if (clientChanged || clipChanged)
    MoveChildrenToQueue(frame);
  if (frameChanged || clientChanged || clipChanged)
    ContentRectChanged(frame, frameResized || clientResized);

  if (clientResized || Test(frame, FRAME_STATE_LAYOUT_PENDING)) {
    SetState(frame, 0, FRAME_STATE_LAYOUT_PENDING, 0);
    FrameLayoutMsg msg = {r.client[2] - r.client[0],
                          r.client[3] - r.client[1],
                          {r.frame[0] - r.client[0], r.frame[1] - r.client[1],
                           r.frame[2] - r.client[0], r.frame[3] - r.client[1]}};
    Send(frame, FRAME_MSG_LAYOUT, &msg, nullptr);
    if (!IsLive(id))
      return false;
  }

  if ((frameChanged || !Test(frame, FRAME_STATE_PLACED)) && frame->rel.parent) {
    float origin[2];
    float dims[2];
    ParentClientOrigin(origin, frame);
    ParentClientDims(dims, frame);
    FramePlacedMsg msg = {{r.frame[0] - origin[0], r.frame[1] - origin[1]},
                          {r.frame[2] - r.frame[0], r.frame[3] - r.frame[1]},
                          {dims[0], dims[1]}};
    Send(frame, FRAME_MSG_PLACED, &msg, nullptr);
    if (!IsLive(id))
      return false;
  }
  return true;
}

void ResetTree(FrameRecord* frame) {
  SetState(frame, 0, FRAME_STATE_PLACED, 0);
  std::memset(frame->rect.client, 0, sizeof(frame->rect.client));
  std::memset(frame->rect.clip, 0, sizeof(frame->rect.clip));
  std::memset(frame->rect.frame, 0, sizeof(frame->rect.frame));
  Queue(frame);
  for (FrameRecord* child = Relative(frame, FRAME_RELATION_FIRST_CHILD, nullptr); child;
       child = Relative(frame, FRAME_RELATION_NEXT_SIBLING, child))
    ResetTree(child);
}

void UpdateLayout(FrameRecord* frame) {
  u32 id = frame->id;
  if (FrameRecord* parent = frame->rel.parent) {
    // Both styles may be set, and then both apply.
    u32 parentId = parent->id;
    u32 styles = frame->styles;
    if (styles & FRAME_STYLE_PARENT_REMEASURE)
      UpdateLayout(parent);
    if ((styles & FRAME_STYLE_PARENT_RELAYOUT) && IsLive(parentId))
      FrameInvalidateLayout(parentId);
    if (!IsLive(id))
      return;
    Notify(frame, FRAME_NOTIFY_SIZE, 0, 0);
    if (!IsLive(id))
      return;
  }
  float place[4];
  PlacementRect(place, frame);
  float def[2];
  GetDefSize(def, frame);
  if ((place[2] - place[0] == 0 && !def[0]) || (place[3] - place[1] == 0 && !def[1]))
    Queue(frame);
}

// Changes a frame's parent relation when it is created or destroyed.
void ParentHook(FrameRecord* frame) {
  FrameRecord* parent = frame->rel.parent;
  if (!parent)
    return;
  u32 parentId = parent->id;
  u32 styles = frame->styles;
  if (styles & FRAME_STYLE_PARENT_REMEASURE)
    UpdateLayout(parent);
  if ((styles & FRAME_STYLE_PARENT_RELAYOUT) && IsLive(parentId))
    FrameInvalidateLayout(parentId);
}

void SetEdges(float* nearEdge, float* farEdge, u32 flags, u32 nearBit, u32 farBit, float pos,
              float size, float parent) {
  bool n = flags & nearBit;
  bool f = flags & farBit;
  if (n && f) {
    *nearEdge = pos;
    *farEdge = parent - pos - size;
  } else if (n) {
    *nearEdge = pos;
    *farEdge = pos + size;
  } else if (f) {
    *nearEdge = parent - pos;
    *farEdge = parent - pos - size;
  } else {
    *nearEdge = parent / 2 - pos;
    *farEdge = pos + size - parent / 2;
  }
}

void SetExtent(float* nearEdge, float* farEdge, u32 flags, u32 nearBit, u32 farBit, float size) {
  if (size < 0)
    size = 1;
  bool n = flags & nearBit;
  bool f = flags & farBit;
  if (n && f)
    return;
  if (n) {
    *farEdge = *nearEdge + size;
  } else if (f) {
    *nearEdge = *farEdge + size;
  } else {
    float d = (*farEdge - *nearEdge) / 2;
    *nearEdge = size / 2 - d;
    *farEdge = size / 2 + d;
  }
}

}  // namespace

void RectConstruct(FrameRecord* frame) {
  S().queue.LinkTail(frame);
}

void RectCreateHook(FrameRecord* frame) {
  ParentHook(frame);
}

void RectTeardown(FrameRecord* frame) {
  ParentHook(frame);
  frame->rect.queueLink.Unlink();
}

void Queue(FrameRecord* frame) {
  S().queue.LinkTail(frame);
}

void MoveChildrenToQueue(FrameRecord* frame) {
  for (FrameRecord* child = Relative(frame, FRAME_RELATION_FIRST_CHILD, nullptr); child;
       child = Relative(frame, FRAME_RELATION_NEXT_SIBLING, child))
    Queue(child);
}

void ScreenDims(float out[2]) {
  out[0] = S().W;
  out[1] = S().H;
}

void GetDefSize(float out[2], FrameRecord* frame) {
  const s16* stored = frame->rect.defSize;
  if (stored[0] && stored[1]) {
    out[0] = stored[0];
    out[1] = stored[1];
    return;
  }
  float form[2];
  FormGetDefSize(form, frame);
  float control[2];
  ControlGetDefSize(control, frame);
  for (u32 i = 0; i < 2; ++i)
    out[i] = stored[i] ? stored[i] : (form[i] ? form[i] : control[i]);
}

void Measure(float out[2], FrameRecord* frame, const float availIn[2]) {
  u32 id = frame->id;
  float def[2];
  GetDefSize(def, frame);
  float avail[2];
  for (u32 i = 0; i < 2; ++i)
    avail[i] = availIn[i] <= 0 ? UNBOUNDED : std::max(availIn[i], def[i]);
  float borders[4];
  BorderInsets(borders, frame);
  out[0] = out[1] = 0;
  if (!IsLive(id))
    return;
  float border[2] = {borders[0] + borders[2], borders[1] + borders[3]};
  float inner[2] = {std::max(0.0f, avail[0] - border[0]), std::max(0.0f, avail[1] - border[1])};
  float size[2] = {0, 0};
  FrameMeasureMsg msg = {inner[0], inner[1], size};
  Send(frame, FRAME_MSG_MEASURE, &msg, nullptr);
  if (!IsLive(id))
    return;
  float form[2];
  FormGetDefSize(form, frame);
  for (u32 i = 0; i < 2; ++i) {
    if (!size[i])
      size[i] = std::min(inner[i], form[i]);
  }
  if (!size[0] || !size[1]) {
    float anchors[2];
    LayoutMeasure(anchors, frame, inner);
    if (!IsLive(id))
      return;
    for (u32 i = 0; i < 2; ++i) {
      if (!size[i])
        size[i] = anchors[i];
    }
  }
  out[0] = size[0] + border[0];
  out[1] = size[1] + border[1];
}

void SetAnchored(FrameRecord* frame, const float pos[2], const float size[2], u32 flags) {
  // The root always covers the screen.
  if (!frame->rel.parent)
    return;
  RectPart& r = frame->rect;
  r.anchorFlags = flags;
  float dims[2];
  ParentClientDims(dims, frame);
  SetEdges(&r.edges[0], &r.edges[2], flags, FRAME_PLACE_LEFT, FRAME_PLACE_RIGHT, pos[0], size[0],
           dims[0]);
  SetEdges(&r.edges[1], &r.edges[3], flags, FRAME_PLACE_BOTTOM, FRAME_PLACE_TOP, pos[1], size[1],
           dims[1]);
  Queue(frame);
}

void SetWidth(FrameRecord* frame, float width) {
  RectPart& r = frame->rect;
  SetExtent(&r.edges[0], &r.edges[2], r.anchorFlags, FRAME_PLACE_LEFT, FRAME_PLACE_RIGHT, width);
}

void SetHeight(FrameRecord* frame, float height) {
  RectPart& r = frame->rect;
  SetExtent(&r.edges[1], &r.edges[3], r.anchorFlags, FRAME_PLACE_BOTTOM, FRAME_PLACE_TOP, height);
}

void RectReset() {
  S().queue.UnlinkAll();
  S().dragStarted = false;
  S().lastPixels[0] = S().lastPixels[1] = 0;
  S().uiSize = 0;
  S().language = 0;
}

// Loads the drawing transforms for a frame's content: the projection maps
// the rectangle R, snapped outward to the pixel grid, onto the viewport, and
// the view moves client coordinates to the snapped client origin.
void LoadDrawTransforms(FrameRecord* frame, const float rect[4]) {
  float px = S().px;
  float snapped[4] = {std::floor(rect[0] / px + 0.01f) * px, std::floor(rect[1] / px + 0.01f) * px,
                      std::ceil(rect[2] / px - 0.01f) * px, std::ceil(rect[3] / px - 0.01f) * px};
  GrTransformLoadIdentity(GR_TRANSFORM_PROJECTION);
  GrTransformLoadIdentity(GR_TRANSFORM_VIEW);
  float w = snapped[2] - snapped[0];
  float h = snapped[3] - snapped[1];
  if (w > 0 && h > 0) {
    const float k[3] = {2 / w, 2 / h, 1};
    Coord3f u;
    GrTransformUnprojectPoint(&u, k[0], k[1], false);
    const Coord3f scale = {k[0] * u.z, k[1] * u.z, k[2] * u.z};
    const Coord3f centre = {-(snapped[0] + snapped[2]) / 2 * scale.x,
                            -(snapped[1] + snapped[3]) / 2 * scale.y, 0};
    GrTransformScaleTranslate(GR_TRANSFORM_PROJECTION, scale, centre);
  }
  GrTransformLoadIdentity(GR_TRANSFORM_VIEW);
  float origin[2] = {frame->rect.client[0], frame->rect.client[1]};
  FrameSnapPoint(origin, origin);
  GrTransformTranslate(GR_TRANSFORM_VIEW, Coord3f{origin[0], origin[1], 1});
}

void SetDrawTransforms(FrameRecord* frame, bool useClipArea) {
  float rect[4];
  if (useClipArea)
    ClipArea(rect, frame);
  else
    std::memcpy(rect, frame->rect.clip, sizeof(rect));
  LoadDrawTransforms(frame, rect);
}

bool StageRect(FrameRecord* frame, bool client, float out[4]) {
  const RectPart& r = frame->rect;
  if (OnScreenLevel(frame) && frame->rel.parent) {
    if (client)
      std::memcpy(out, r.client, sizeof(float) * 4);
    else
      ScreenRect(out);
  } else {
    // Both stages are cut to the clip rectangle: the client content of a
    // frame inside a scrolled parent (a scroll view's page) stays within
    // the parent's client area like the frame's background does.
    const float* area = client ? r.client : r.frame;
    SetRect(out, std::max(area[0], r.clip[0]), std::max(area[1], r.clip[1]),
            std::min(area[2], r.clip[2]), std::min(area[3], r.clip[3]));
  }
  out[0] = std::max(out[0], 0.0f);
  out[1] = std::max(out[1], 0.0f);
  out[2] = std::min(out[2], S().W);
  out[3] = std::min(out[3], S().H);
  return out[2] > out[0] && out[3] > out[1];
}

}  // namespace IFrame

using namespace IFrame;

void FrameSetScreenPixels(u32 width, u32 height) {
  float w = static_cast<float>(width);
  float h = static_cast<float>(height);
  S().windowPixels[0] = width;
  S().windowPixels[1] = height;
  float W = w;
  float H = h;
  float c = FrameGetFontScaleFactor();
  if (width < 792 || height < 536) {
    float e = std::min(h / 536.0f, w / 792.0f);
    if (e > 0) {
      W = W / e;
      H = H / e;
    }
  } else if (w * w + h * h < 1638400.0f) {
    c = c * 0.9f;
  }
  S().px = 1 / c;
  S().W = W * S().px;
  S().H = H * S().px;
  if (width != S().lastPixels[0] || height != S().lastPixels[1]) {
    S().lastPixels[0] = width;
    S().lastPixels[1] = height;
    Broadcast(FRAME_MSG_SCREEN_SIZE, nullptr, nullptr);
  }
}

void FrameResetAllPlacements() {
  if (FrameRecord* root = Root())
    ResetTree(root);
}

void FrameSetUiSize(u32 size) {
  S().uiSize = size;
  FrameFontFlush();
  FrameSetScreenPixels(S().windowPixels[0], S().windowPixels[1]);
  FrameResetAllPlacements();
}

u32 FrameGetUiSize() {
  return S().uiSize;
}

namespace IFrame {

u32 FrameLanguage() {
  return S().language;
}

s32 FrameUiSizeSigned() {
  return static_cast<s32>(S().uiSize);
}

}  // namespace IFrame

bool FrameIsUiSizeAuto() {
  return false;
}

void FrameSetLanguage(u32 language, u32 flags) {
  S().language = language;
  FrameNcRedecodeAll();
  if (!(flags & 1)) {
    FrameFontFlush();
    FrameSetScreenPixels(S().windowPixels[0], S().windowPixels[1]);
    FrameResetAllPlacements();
  }
  FrameLanguageMsg msg = {language, (flags >> 1) & 1};
  Broadcast(FRAME_MSG_LANGUAGE, &msg, nullptr);
}

void FrameLayoutPass() {
  while (FrameRecord* frame = S().queue.Head()) {
    S().queue.Unlink(frame);
    FrameRecord* parent = frame->rel.parent;
    if (parent && !Test(parent, FRAME_STATE_PLACED))
      continue;
    u32 id = frame->id;
    float rect[4];
    if (!ComputeRect(rect, frame))
      continue;
    if (!ApplyRect(frame, rect))
      continue;
    const float* client = frame->rect.client;
    float dims[2] = {client[2] - client[0], client[3] - client[1]};
    LayoutArrange(frame, dims);
    if (!IsLive(id))
      continue;
    SetState(frame, FRAME_STATE_PLACED, 0, 0);
  }
}

void FrameSetRect(u32 frameId, const float pos[2], const float size[2]) {
  FrameSetAnchoredRect(frameId, pos, size, FRAME_PLACE_LEFT | FRAME_PLACE_BOTTOM);
}

void FrameSetAnchoredRect(u32 frameId, const float pos[2], const float size[2], u32 anchorFlags) {
  if (FrameRecord* frame = Checked(frameId))
    SetAnchored(frame, pos, size, anchorFlags);
}

void FrameSetPos(u32 frameId, const float pos[2]) {
  FrameRecord* frame = Checked(frameId);
  if (!frame)
    return;
  float place[4];
  PlacementRect(place, frame);
  float size[2] = {place[2] - place[0], place[3] - place[1]};
  SetAnchored(frame, pos, size, FRAME_PLACE_LEFT | FRAME_PLACE_BOTTOM);
}

void FrameSetSize(u32 frameId, const float size[2]) {
  FrameRecord* frame = Checked(frameId);
  if (!frame)
    return;
  SetWidth(frame, size[0]);
  SetHeight(frame, size[1]);
  Queue(frame);
}

void FrameSetWidth(u32 frameId, float width) {
  if (FrameRecord* frame = Checked(frameId)) {
    SetWidth(frame, width);
    Queue(frame);
  }
}

void FrameSetHeight(u32 frameId, float height) {
  if (FrameRecord* frame = Checked(frameId)) {
    SetHeight(frame, height);
    Queue(frame);
  }
}

void FrameSetPlacement(u32 frameId, const FramePlacement* placement) {
  FrameRecord* frame = Checked(frameId);
  ASSERTMSG(placement, "placement");
  if (!frame || !placement)
    return;
  frame->rect.anchorFlags = placement->anchorFlags;
  std::memcpy(frame->rect.edges, placement->edges, sizeof(frame->rect.edges));
  Queue(frame);
}

void FrameGetPosition(u32 frameId, FramePlacement* position) {
  FrameRecord* frame = Checked(frameId);
  ASSERTMSG(position, "position");
  if (!frame || !position)
    return;
  position->anchorFlags = frame->rect.anchorFlags;
  std::memcpy(position->edges, frame->rect.edges, sizeof(position->edges));
}

static bool StoreDims(s16 stored[2], const u32 dims[2]) {
  s16 value[2] = {static_cast<s16>(dims[0]), static_cast<s16>(dims[1])};
  if (value[0] == stored[0] && value[1] == stored[1])
    return false;
  stored[0] = value[0];
  stored[1] = value[1];
  return true;
}

void FrameSetSizeLimits(u32 frameId, const u32 dims[2]) {
  FrameRecord* frame = Checked(frameId);
  if (frame && StoreDims(frame->rect.sizeLimits, dims))
    Queue(frame);
}

void FrameSetDefSize(u32 frameId, const u32 dims[2]) {
  FrameRecord* frame = Checked(frameId);
  if (frame && StoreDims(frame->rect.defSize, dims))
    Queue(frame);
}

float* FrameGetDefSize(float out[2], u32 frameId) {
  out[0] = out[1] = 0;
  if (FrameRecord* frame = Checked(frameId))
    GetDefSize(out, frame);
  return out;
}

void FrameSetScrollOffset(u32 frameId, const float offset[2]) {
  FrameRecord* frame = Checked(frameId);
  if (!frame)
    return;
  s16 value[2] = {static_cast<s16>(std::lround(offset[0])),
                  static_cast<s16>(std::lround(offset[1]))};
  s16* stored = frame->rect.scroll;
  if (Test(frame, FRAME_STATE_SCROLLED) && value[0] == stored[0] && value[1] == stored[1])
    return;
  stored[0] = value[0];
  stored[1] = value[1];
  if (!Test(frame, FRAME_STATE_SCROLLED)) {
    SetState(frame, FRAME_STATE_SCROLLED, 0, 0);
    Queue(frame);
  }
  MoveChildrenToQueue(frame);
}

void FrameInvalidateLayout(u32 frameId) {
  if (FrameRecord* frame = Checked(frameId)) {
    SetState(frame, FRAME_STATE_LAYOUT_PENDING, 0, 0);
    Queue(frame);
  }
}

void FrameUpdateLayout(u32 frameId) {
  if (FrameRecord* frame = Checked(frameId))
    UpdateLayout(frame);
}

float* FrameMeasure(float out[2], u32 frameId, const float avail[2]) {
  out[0] = out[1] = 0;
  if (FrameRecord* frame = Checked(frameId))
    Measure(out, frame, avail);
  return out;
}

float* FrameMeasureDefault(float out[2], u32 frameId) {
  const float avail[2] = {0, 0};
  return FrameMeasure(out, frameId, avail);
}

void FrameGetBorderMetrics(float out[4], u32 frameId) {
  out[0] = out[1] = out[2] = out[3] = 0;
  if (FrameRecord* frame = Checked(frameId))
    BorderInsets(out, frame);
}

void FrameGetClipRect(float out[4], u32 frameId) {
  std::memset(out, 0, sizeof(float) * 4);
  if (FrameRecord* frame = Checked(frameId))
    std::memcpy(out, frame->rect.clip, sizeof(float) * 4);
}

void FrameGetRect(float out[4], u32 frameId) {
  std::memset(out, 0, sizeof(float) * 4);
  if (FrameRecord* frame = Checked(frameId))
    std::memcpy(out, frame->rect.frame, sizeof(float) * 4);
}

void FrameGetClientRect(float out[4], u32 frameId) {
  std::memset(out, 0, sizeof(float) * 4);
  if (FrameRecord* frame = Checked(frameId))
    std::memcpy(out, frame->rect.client, sizeof(float) * 4);
}

void FrameGetGeometry(u32 frameId, float outPos[2], float outSize[2], float outParentDims[2],
                      u32* outAnchorFlags) {
  FrameRecord* frame = Checked(frameId);
  float origin[2] = {0, 0};
  float dims[2] = {0, 0};
  const float zero[4] = {0, 0, 0, 0};
  const float* rect = zero;
  if (frame) {
    ParentClientOrigin(origin, frame);
    ParentClientDims(dims, frame);
    rect = frame->rect.frame;
  }
  if (outPos) {
    outPos[0] = frame ? rect[0] - origin[0] : 0;
    outPos[1] = frame ? rect[1] - origin[1] : 0;
  }
  if (outSize) {
    outSize[0] = rect[2] - rect[0];
    outSize[1] = rect[3] - rect[1];
  }
  if (outParentDims) {
    outParentDims[0] = dims[0];
    outParentDims[1] = dims[1];
  }
  if (outAnchorFlags)
    *outAnchorFlags = frame ? frame->rect.anchorFlags : 0;
}

float* FrameGetTopLeftOffset(float out[2], u32 frameId) {
  out[0] = out[1] = 0;
  FrameRecord* frame = Checked(frameId);
  if (!frame || !frame->rel.parent)
    return out;
  const float* pc = frame->rel.parent->rect.client;
  out[0] = frame->rect.frame[0] - pc[0];
  out[1] = pc[3] - frame->rect.frame[3];
  return out;
}

float* FrameGetScreenDims(float out[2]) {
  ScreenDims(out);
  return out;
}

float* FrameClientToScreen(float out[2], u32 frameId, const float point[2]) {
  out[0] = out[1] = 0;
  if (FrameRecord* frame = Checked(frameId)) {
    const float* c = frame->rect.client;
    out[0] = (point[0] + 1) / 2 * (c[2] - c[0]);
    out[1] = (point[1] + 1) / 2 * (c[3] - c[1]);
  }
  return out;
}

float* FramePointToClientNormal(float out[2], u32 frameId, const float point[2]) {
  out[0] = out[1] = 0;
  if (FrameRecord* frame = Checked(frameId)) {
    const float* c = frame->rect.client;
    float w = c[2] - c[0];
    float h = c[3] - c[1];
    out[0] = w ? 2 * point[0] / w - 1 : 0;
    out[1] = h ? 2 * point[1] / h - 1 : 0;
  }
  return out;
}

float* FrameConvertPoint(float out[2], u32 srcFrameId, const float point[2], u32 dstFrameId) {
  out[0] = out[1] = 0;
  if (srcFrameId == dstFrameId) {
    ASSERTMSG(false, "srcFrameId != dstFrameId");
    return out;
  }
  FrameRecord* src = FromIdOrRoot(srcFrameId);
  FrameRecord* dst = FromIdOrRoot(dstFrameId);
  if (!src || !dst)
    return out;
  out[0] = point[0] + src->rect.client[0] - dst->rect.client[0];
  out[1] = point[1] + src->rect.client[1] - dst->rect.client[1];
  return out;
}

u32 FrameHitTest(u32 frameId, const float point[2]) {
  FrameRecord* frame = Checked(frameId);
  if (!frame)
    return 0;
  u32 element = 0;
  float area[4];
  ClipArea(area, frame);
  if (point[0] < area[0] || point[0] >= area[2] || point[1] < area[1] || point[1] >= area[3])
    return 0;
  const float* r = frame->rect.frame;
  if (point[0] >= r[0] && point[0] < r[2] && point[1] >= r[1] && point[1] < r[3])
    element = 1;
  FrameHitTestMsg msg = {{point[0] - r[0], point[1] - r[1]}, {r[2] - r[0], r[3] - r[1]}, &element};
  Send(frame, FRAME_MSG_HIT_TEST, &msg, nullptr);
  if (element == 1 && IsLive(frameId)) {
    const float* c = frame->rect.client;
    FrameHitTestMsg client = {
        {point[0] - c[0], point[1] - c[1]}, {c[2] - c[0], c[3] - c[1]}, &element};
    Send(frame, FRAME_MSG_HIT_TEST_CLIENT, &client, nullptr);
  }
  return element;
}

float FrameSnapValue(float value) {
  float px = S().px;
  return std::ceil(value / px - 0.01f) * px;
}

float* FrameSnapPoint(float out[2], const float point[2]) {
  float px = S().px;
  float x = std::round(point[0] / px) * px;
  float y = std::round(point[1] / px) * px;
  out[0] = x;
  out[1] = y;
  return out;
}

float FrameGetUnitScale() {
  return S().px;
}

void FrameSetProjection(u32 frameId, float fov, float zFar, u32 aspectMode) {
  FrameRecord* frame = Checked(frameId);
  ASSERTMSG(fov > 0.0f, "fov > 0.0f");
  ASSERTMSG(zFar > 0.0f, "zFar > 0.0f");
  if (!frame || !(fov > 0.0f) || !(zFar > 0.0f))
    return;
  const float* clip = frame->rect.clip;
  float w = clip[2] - clip[0];
  float h = clip[3] - clip[1];
  if (!(w > 0) || !(h > 0))
    return;
  // The field of view is given for the reference screen shape; the
  // perspective then follows the clip rectangle's own shape.
  auto type = static_cast<EGrPerspectiveType>(std::min(aspectMode, 2u));
  if (aspectMode)
    fov = GrTransformConvertFieldOfView(fov, REFERENCE_ASPECT, GR_PERSPECTIVE_DIAGONAL, type);
  GrTransformPerspectiveAspect(GR_TRANSFORM_PROJECTION, fov, zFar, w / h, type);
}

void FrameResizeDragBegin(u32 frameId, const float startPoint[2]) {
  FrameRecord* frame = Checked(frameId);
  if (!frame)
    return;
  RectState& s = S();
  s.dragStarted = false;
  s.dragStartPoint[0] = startPoint[0];
  s.dragStartPoint[1] = startPoint[1];
  s.dragStartSize[0] = frame->rect.frame[2] - frame->rect.frame[0];
  s.dragStartSize[1] = frame->rect.frame[3] - frame->rect.frame[1];
  float topLeft[2];
  FrameGetTopLeftOffset(topLeft, frameId);
  s.dragStartPos[0] = topLeft[0];
  s.dragStartPos[1] = topLeft[1];
}

void FrameResizeDrag(u32 frameId, u32 zone, const float mouse[2]) {
  FrameRecord* frame = Checked(frameId);
  if (!frame)
    return;
  RectState& s = S();
  float dx = (mouse[0] - s.dragStartPoint[0]) * s.W;
  float dy = (mouse[1] - s.dragStartPoint[1]) * s.H;
  if (!s.dragStarted && dx * dx + dy * dy <= 16)
    return;
  float w = s.dragStartSize[0];
  float h = s.dragStartSize[1];
  if (zone == 4 || zone == 7 || zone == 11)
    w = s.dragStartSize[0] - dx;
  else if (zone == 5 || zone == 6 || zone == 9)
    w = s.dragStartSize[0] + dx;
  if (zone == 4 || zone == 5 || zone == 8)
    h = s.dragStartSize[1] + dy;
  else if (zone == 6 || zone == 7 || zone == 10)
    h = s.dragStartSize[1] - dy;
  w = std::max(w, 10.0f);
  h = std::max(h, 10.0f);
  float def[2];
  GetDefSize(def, frame);
  float size[2] = {w, h};
  for (u32 i = 0; i < 2; ++i) {
    if (def[i])
      size[i] = std::max(size[i], def[i]);
    if (frame->rect.sizeLimits[i])
      size[i] = std::min(size[i], static_cast<float>(frame->rect.sizeLimits[i]));
  }
  float left = s.dragStartPos[0];
  float top = s.dragStartPos[1];
  if (zone == 4 || zone == 7 || zone == 11)
    left += s.dragStartSize[0] - size[0];
  if (zone == 4 || zone == 5 || zone == 8)
    top += s.dragStartSize[1] - size[1];
  if (!s.dragStarted) {
    s.dragStarted = true;
    SetState(frame, FRAME_STATE_NC_SIZING, 0, 0);
    Send(frame, FRAME_MSG_NC_SIZE_BEGIN, nullptr, nullptr);
    if (!IsLive(frameId))
      return;
  }
  float dims[2];
  ParentClientDims(dims, frame);
  float pos[2] = {left, dims[1] - top - size[1]};
  SetAnchored(frame, pos, size, FRAME_PLACE_LEFT | FRAME_PLACE_TOP);
}

void FrameResizeDragEnd(u32 frameId) {
  S().dragStarted = false;
  if (FrameRecord* frame = Checked(frameId))
    SetState(frame, 0, FRAME_STATE_NC_SIZING, 0);
}
