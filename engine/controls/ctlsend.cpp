// The generic senders of control messages.
#include "engine/controls/ctl.h"

namespace {

void* Value(unsigned_ptr value) {
  return reinterpret_cast<void*>(value);
}

}  // namespace

u32 CtlSendMsg70Void(u32 frameId) {
  return FrameSendMessage(frameId, 70, nullptr, nullptr);
}

u32 CtlSendMsg70Param(u32 frameId, void* pointer) {
  return FrameSendMessage(frameId, 70, nullptr, pointer);
}

u32 CtlSendMsg71(u32 frameId, unsigned_ptr value) {
  return FrameSendMessage(frameId, 71, Value(value), nullptr);
}

u32 CtlSendMsg73Void(u32 frameId) {
  return FrameSendMessage(frameId, 73, nullptr, nullptr);
}

u32 CtlSendMsg73Args(u32 frameId, void* args) {
  return FrameSendMessage(frameId, 73, args, nullptr);
}

u32 CtlSendMsg74(u32 frameId, unsigned_ptr value) {
  return FrameSendMessage(frameId, 74, Value(value), nullptr);
}

u32 CtlSendMsg74Query(u32 frameId, unsigned_ptr value) {
  u32 out = 0;
  FrameSendMessage(frameId, 74, Value(value), &out);
  return out;
}

u32 CtlSendMsg84(u32 frameId, void* pointer) {
  return FrameSendMessage(frameId, 84, pointer, nullptr);
}

u32 CtlSendMsg88(u32 frameId, unsigned_ptr value) {
  return FrameSendMessage(frameId, 88, Value(value), nullptr);
}

u32 CtlSendMsg77(u32 frameId, unsigned_ptr value) {
  return FrameSendMessage(frameId, 77, Value(value), nullptr);
}

u32 CtlSendMsg78(u32 frameId, unsigned_ptr value) {
  return FrameSendMessage(frameId, 78, Value(value), nullptr);
}

u32 CtlSendMsg79(u32 frameId, unsigned_ptr value) {
  return FrameSendMessage(frameId, 79, Value(value), nullptr);
}

u32 CtlSendMsg79Void(u32 frameId) {
  return FrameSendMessage(frameId, 79, nullptr, nullptr);
}

u32 CtlSendMsg80(u32 frameId, unsigned_ptr value) {
  return FrameSendMessage(frameId, 80, Value(value), nullptr);
}

u32 CtlSendMsg80Args(u32 frameId, void* args) {
  return FrameSendMessage(frameId, 80, args, nullptr);
}

u32 CtlSendMsg81(u32 frameId, unsigned_ptr value) {
  return FrameSendMessage(frameId, 81, Value(value), nullptr);
}

u32 CtlSendMsg82(u32 frameId, unsigned_ptr value) {
  return FrameSendMessage(frameId, 82, Value(value), nullptr);
}

u32 CtlSendMsg83Pair(u32 frameId, u32 a, u32 b) {
  u32 pair[2] = {a, b};
  return FrameSendMessage(frameId, 83, pair, nullptr);
}

u32 CtlGetMsg71(u32 frameId) {
  u32 word = 0;
  FrameSendMessage(frameId, 71, nullptr, &word);
  return word;
}

u32 CtlGetMsg72(u32 frameId) {
  u32 word = 0;
  FrameSendMessage(frameId, 72, nullptr, &word);
  return word;
}

u32 CtlGetMsg73(u32 frameId) {
  u32 word = 0;
  FrameSendMessage(frameId, 73, nullptr, &word);
  return word;
}

u32 CtlReadMsg74(u32 frameId) {
  u32 word = 0;
  FrameSendMessage(frameId, 74, &word, nullptr);
  return word;
}

u32 CtlReadMsg76(u32 frameId) {
  u32 word = 0;
  FrameSendMessage(frameId, 76, &word, nullptr);
  return word;
}
