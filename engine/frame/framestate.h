// A frame procedure's state record: a procedure written without CtlInstance
// keeps its state in a plain record T (a struct with a `u32 frameId`) held
// in its class's data word (FrameMsgHeader::param). The record is made on
// FRAME_MSG_CREATE and freed on FRAME_MSG_DESTROY by the procedure, which
// owns it; in between every message reaches it through FrameProcState.
#pragma once

#include "engine/frame/frame.h"

// The record, nullptr before FRAME_MSG_CREATE made it and after
// FRAME_MSG_DESTROY.
template <class T>
T* FrameProcState(const FrameMsgHeader* hdr) {
  return hdr && hdr->param ? reinterpret_cast<T*>(*hdr->param) : nullptr;
}

// FRAME_MSG_CREATE: a new record for the frame in the data word; nullptr,
// and no record, when there is no word or it holds a record already.
template <class T>
T* FrameProcStateCreate(const FrameMsgHeader* hdr) {
  if (!hdr->param || *hdr->param)
    return nullptr;
  auto* state = new T;
  state->frameId = hdr->frameId;
  *hdr->param = reinterpret_cast<unsigned_ptr>(state);
  return state;
}

// FRAME_MSG_CREATE: the parameter FrameCreate was given, which the message
// points to; nullptr without a message.
inline const void* FrameCreateParam(const void* msg) {
  return msg ? *static_cast<void* const*>(msg) : nullptr;
}
// The same parameter read as a pointer to a T.
template <class T>
const T* FrameCreateParamAs(const void* msg) {
  return static_cast<const T*>(FrameCreateParam(msg));
}

// FRAME_MSG_DESTROY: the record goes with its frame.
template <class T>
void FrameProcStateDestroy(const FrameMsgHeader* hdr) {
  if (!hdr->param)
    return;
  delete reinterpret_cast<T*>(*hdr->param);
  *hdr->param = 0;
}
