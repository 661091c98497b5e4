// Window objects in the class's instance word.
#include "engine/controls/ctlinstance.h"

CtlInstance* CtlInstanceGet(const FrameMsgHeader* hdr) {
  ASSERTMSG(hdr->param, "hdr.param");
  if (!hdr->param)
    return nullptr;
  ASSERTMSG(*hdr->param, "*hdr.param");
  return reinterpret_cast<CtlInstance*>(*hdr->param);
}

u32 CtlLayoutFillChild(const FrameMsgHeader* hdr, void* msg, void* param, u32 childId) {
  const u32 frame = hdr->frameId;
  return CtlLayoutThen(hdr, msg, param, [frame, childId](float width, float height) {
    if (const u32 child = FrameGetChild(frame, childId)) {
      const float pos[2] = {0, 0}, size[2] = {width, height};
      FrameSetRect(child, pos, size);
    }
  });
}

void CtlScreenHalves(u32 frame, bool* lower, bool* left) {
  float rect[4] = {0, 0, 0, 0};
  FrameGetRect(rect, frame);
  const float centre[2] = {(rect[0] + rect[2]) / 2, (rect[1] + rect[3]) / 2};
  float screen[2] = {0, 0};
  FrameGetScreenDims(screen);
  if (lower)
    *lower = centre[1] < screen[1] / 2;
  if (left)
    *left = centre[0] < screen[0] / 2;
}

namespace ICtl {

bool InstanceCreateBegin(const FrameMsgHeader* hdr) {
  ASSERTMSG(hdr->param && !*hdr->param, "!*hdr.param");
  return hdr->param && !*hdr->param;
}

void InstanceCreateEnd(const FrameMsgHeader* hdr, CtlInstance* object) {
  *hdr->param = reinterpret_cast<unsigned_ptr>(object);
  ASSERTMSG(CtlInstanceGet(hdr) == object, "Ptr(hdr) == ptr");
  object->m_frameId = hdr->frameId;
  CLayoutSetFrame(&object->m_layout, hdr->frameId);
}

void InstanceDestroy(const FrameMsgHeader* hdr) {
  if (!hdr->param || !*hdr->param)
    return;
  delete reinterpret_cast<CtlInstance*>(*hdr->param);
  *hdr->param = 0;
}

bool InstanceCheck(const FrameMsgHeader* hdr) {
  ASSERTMSG(hdr->param == nullptr || *hdr->param != 0, "hdr.param == NULL || *hdr.param != NULL");
  return hdr->param && *hdr->param;
}

}  // namespace ICtl
