// Window objects: most game windows keep one object per frame in their
// class's instance word and reach it with CtlInstanceGet. A CtlInstance holds
// the frame id and a Ui::CLayout bound to that frame; a window's own class
// extends it. CtlInstanceProc<T> is the one procedure template such windows
// follow: the object is made on FRAME_MSG_CREATE (the window makes its
// children in T's constructor step OnCreate, then the layout hook runs),
// deleted on FRAME_MSG_DESTROY, and every other message of a live frame goes
// to T::OnMessage with the object. The procedure owns the object; nothing
// else frees it.
#pragma once

#include "base/os/errdump/ederror.h"
#include "engine/controls/ctllayout.h"
#include "engine/frame/frame.h"

class CtlInstance {
 public:
  CtlInstance() { CLayoutInit(&m_layout); }
  virtual ~CtlInstance() { CLayoutFree(&m_layout); }
  CtlInstance(const CtlInstance&) = delete;
  CtlInstance& operator=(const CtlInstance&) = delete;

  // Called last on creation, with the layout bound to the frame.
  virtual void OnLayoutReady(Ui::CLayout* layout) { (void)layout; }

  u32 m_frameId = 0;
  Ui::CLayout m_layout;
};

// The object stored in the class's instance word.
CtlInstance* CtlInstanceGet(const FrameMsgHeader* hdr);

template <class T>
T* CtlInstanceGetAs(const FrameMsgHeader* hdr) {
  return static_cast<T*>(CtlInstanceGet(hdr));
}

namespace ICtl {
// The steps of the template that do not depend on the window's type.
bool InstanceCreateBegin(const FrameMsgHeader* hdr);
void InstanceCreateEnd(const FrameMsgHeader* hdr, CtlInstance* object);
void InstanceDestroy(const FrameMsgHeader* hdr);
bool InstanceCheck(const FrameMsgHeader* hdr);
}  // namespace ICtl

// T derives from CtlInstance and offers:
//   void OnCreate(void* createParam);  // makes the children
//   u32 OnMessage(const FrameMsgHeader* hdr, void* msg, void* param);
// and a static BaseInfo(FrameClassInfo*) when the window names a base class.
template <class T>
u32 CtlInstanceProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  switch (hdr->msgId) {
    case FRAME_MSG_GET_CLASS_INFO:
      T::BaseInfo(static_cast<FrameClassInfo*>(msg));
      return 0;
    case FRAME_MSG_CLASS_INIT:
    case FRAME_MSG_CLASS_SHUTDOWN:
      return 0;
    case FRAME_MSG_CREATE: {
      if (!ICtl::InstanceCreateBegin(hdr))
        return 0;
      T* object = new T();
      ICtl::InstanceCreateEnd(hdr, object);
      // OnCreate may stack more classes on the frame, which moves the class
      // records hdr->param points into: only the frame id is read after it.
      const u32 frame = hdr->frameId;
      object->OnCreate(*static_cast<void**>(msg));
      if (FrameIsValid(frame))
        object->OnLayoutReady(&object->m_layout);
      return 0;
    }
    case FRAME_MSG_DESTROY:
      ICtl::InstanceDestroy(hdr);
      return 0;
  }
  if (!ICtl::InstanceCheck(hdr))
    return FrameCallBaseProc(hdr, msg, param);
  return CtlInstanceGetAs<T>(hdr)->OnMessage(hdr, msg, param);
}

// The two layout messages of a window that measures and places its own
// children. FRAME_MSG_MEASURE: measure(availW, availH, outDims) when the
// message asks; answers 0.
template <class Measure>
u32 CtlMeasureWith(void* msg, Measure&& measure) {
  if (auto* m = static_cast<FrameMeasureMsg*>(msg); m && m->outDims)
    measure(m->availWidth, m->availHeight, m->outDims);
  return 0;
}
// FRAME_MSG_MEASURE of a window of one size: width by height; answers 0.
inline u32 CtlMeasureFixed(void* msg, float width, float height) {
  return CtlMeasureWith(msg, [=](float, float, float* out) {
    out[0] = width;
    out[1] = height;
  });
}
// FRAME_MSG_MEASURE of a row as wide as the room it is given and `height`
// high; answers 0.
inline u32 CtlMeasureRow(void* msg, float height) {
  return CtlMeasureWith(msg, [=](float availWidth, float, float* out) {
    out[0] = availWidth;
    out[1] = height;
  });
}
// The height `frame` measures given availWidth and availHeight, its width
// in *outWidth when asked; 0 (and width 0) for no frame or a hidden one,
// which takes no room.
inline float CtlMeasuredHeight(u32 frame, float availWidth, float availHeight = 0,
                               float* outWidth = nullptr) {
  float dims[2] = {0, 0};
  if (frame && FrameIsShown(frame)) {
    const float avail[2] = {availWidth, availHeight};
    FrameMeasure(dims, frame, avail);
  }
  if (outWidth)
    *outWidth = dims[0];
  return dims[1];
}
// FRAME_MSG_LAYOUT: the base procedure first, then arrange(width, height);
// answers the base's result.
template <class Arrange>
u32 CtlLayoutThen(const FrameMsgHeader* hdr, void* msg, void* param, Arrange&& arrange) {
  const u32 result = FrameCallBaseProc(hdr, msg, param);
  if (const auto* l = static_cast<const FrameLayoutMsg*>(msg))
    arrange(l->width, l->height);
  return result;
}
// FRAME_MSG_LAYOUT of a window that one child covers: the base procedure
// first, then child `childId` (when there is one) over the whole frame;
// answers the base's result.
u32 CtlLayoutFillChild(const FrameMsgHeader* hdr, void* msg, void* param, u32 childId);

// Whether the frame's centre lies in the lower half (frame y grows upward)
// and in the left half of the screen; either answer may be left unasked.
void CtlScreenHalves(u32 frame, bool* lower, bool* left);
