// The drag frame: the image that follows the mouse while something is
// dragged. It is a popup child of the root that never takes mouse input.
#include "engine/frame/frame.h"
#include "engine/frame/framepriv.h"

namespace IFrame {

namespace {

struct DragState {
  u32 frameId = 0;
  float hotspot[2] = {0, 0};
  float size[2] = {0, 0};
  float mouse[2] = {0, 0};  // the last mouse position, window fractions
};
DragState s_drag;

FrameRecord* DragFrame() {
  return s_drag.frameId && IsLive(s_drag.frameId) ? FromId(s_drag.frameId) : nullptr;
}

// Puts the drag frame at the mouse, less its hot spot, with its size.
void PlaceAtMouse(FrameRecord* frame) {
  float screen[2];
  ScreenDims(screen);
  const float pos[2] = {s_drag.mouse[0] * screen[0] - s_drag.hotspot[0],
                        s_drag.mouse[1] * screen[1] - s_drag.hotspot[1]};
  SetAnchored(frame, pos, s_drag.size, FRAME_PLACE_LEFT | FRAME_PLACE_BOTTOM);
}

}  // namespace

void DragMouseMove(const float fractions[2]) {
  s_drag.mouse[0] = fractions[0];
  s_drag.mouse[1] = fractions[1];
  if (FrameRecord* frame = DragFrame())
    PlaceAtMouse(frame);
}

void DragReset() {
  s_drag = DragState();
}

}  // namespace IFrame

using namespace IFrame;

u32 FrameCreateDragFrame(u32 styles, FrameProc frameProc, void* createParam, const float size[2],
                         const float hotspot[2]) {
  bool exists = DragFrame() != nullptr;
  ASSERTMSG(frameProc && !exists, "frameProc && !s_dragFrame");
  if (!frameProc || exists)
    return 0;
  s_drag.hotspot[0] = hotspot[0];
  s_drag.hotspot[1] = hotspot[1];
  s_drag.size[0] = size[0];
  s_drag.size[1] = size[1];
  u32 id = 0;
  FrameRecord* frame = CreateRecord(Root(), styles | FRAME_STYLE_POPUP, FRAME_CHILD_DRAG, frameProc,
                                    createParam, nullptr, &id);
  if (!frame)
    return 0;
  s_drag.frameId = id;
  frame->mouseMask = 0;
  PlaceAtMouse(frame);
  return id;
}

void FrameDestroyDragFrame() {
  if (FrameRecord* frame = DragFrame())
    DestroyRecord(frame);
  s_drag.frameId = 0;
}

bool FrameIsDragFrame(u32 frameId) {
  return frameId && frameId == s_drag.frameId && IsLive(frameId);
}
