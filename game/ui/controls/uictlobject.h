// The window object behind a frame: a control proc keeps a pointer to its
// own object in the frame's param word. The object is made after the base
// proc has created the frame and deleted after the base proc has torn the
// frame down, so the base classes never see a half-built or stale object.
#pragma once

#include "engine/frame/frame.h"

// The object a frame's proc keeps, or null before it is made.
template <class T>
T* UiCtlObjectOf(const FrameMsgHeader* hdr) {
  return hdr->param ? reinterpret_cast<T*>(*hdr->param) : nullptr;
}

// FRAME_MSG_CREATE: runs the base proc, makes a T, keeps it in the frame's
// param word and hands it to `init` (which binds it to the frame and builds
// its children). Returns the base proc's result.
template <class T, class Init>
u32 UiCtlObjectCreate(const FrameMsgHeader* hdr, void* msg, void* param, Init&& init) {
  const u32 result = FrameCallBaseProc(hdr, msg, param);
  T* object = new T;
  *hdr->param = reinterpret_cast<unsigned_ptr>(object);
  init(*object);
  return result;
}

// FRAME_MSG_DESTROY: runs the base proc, then deletes the object (null is
// allowed) and clears the param word. Returns the base proc's result.
template <class T>
u32 UiCtlObjectDestroy(const FrameMsgHeader* hdr, void* msg, void* param, T* self) {
  const u32 result = FrameCallBaseProc(hdr, msg, param);
  delete self;
  *hdr->param = 0;
  return result;
}

// FRAME_MSG_LAYOUT: runs the base proc, then lets the object place its
// children in the frame's new size.
template <class T>
u32 UiCtlObjectLayout(const FrameMsgHeader* hdr, void* msg, void* param, T* self) {
  const u32 result = FrameCallBaseProc(hdr, msg, param);
  if (const auto* l = static_cast<const FrameLayoutMsg*>(msg))
    self->Layout(l->width, l->height);
  return result;
}

// FRAME_MSG_MEASURE: the object measures itself in the width offered,
// writing its size to the message's outDims; a message without outDims goes
// to the base proc.
template <class T>
u32 UiCtlObjectMeasure(const FrameMsgHeader* hdr, void* msg, void* param, T* self) {
  auto* m = static_cast<FrameMeasureMsg*>(msg);
  if (!m || !m->outDims)
    return FrameCallBaseProc(hdr, msg, param);
  self->Measure(m->availWidth, m->outDims);
  return 0;
}
