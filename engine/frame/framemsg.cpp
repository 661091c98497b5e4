// Frame procedures: the class stack of each frame, the class registry and
// message delivery.
#include <cstring>

#include "engine/frame/frame.h"
#include "engine/frame/framepriv.h"

namespace IFrame {

namespace {

// Every procedure that became a class since the last frame died, sorted by
// address.
TArray<FrameProc> s_classRegistry;
u32 s_liveFrames = 0;

unsigned_ptr Address(FrameProc proc) {
  return reinterpret_cast<unsigned_ptr>(proc);
}

void RegistryEnter(FrameProc proc) {
  u32 lo = 0;
  u32 hi = s_classRegistry.Count();
  while (lo < hi) {
    u32 mid = (lo + hi) / 2;
    if (Address(s_classRegistry[mid]) < Address(proc))
      lo = mid + 1;
    else
      hi = mid;
  }
  if (lo < s_classRegistry.Count() && s_classRegistry[lo] == proc)
    return;
  s_classRegistry.InsertAt(lo, proc);
  FrameMsgHeader hdr = {0, FRAME_MSG_CLASS_INIT, nullptr, 0, 0, 0};
  proc(&hdr, nullptr, nullptr);
}

u32 Call(FrameRecord* frame, u32 index, u32 msgId, void* msg, void* param) {
  ClassEntry& entry = frame->classes[index];
  FrameMsgHeader hdr = {frame->id, msgId, &entry.param, frame->styles, entry.flags, index};
  return entry.proc(&hdr, msg, param);
}

}  // namespace

void ClassRegistryFrameBorn() {
  ++s_liveFrames;
}

void ClassRegistryFrameDied() {
  ASSERT(s_liveFrames);
  if (--s_liveFrames)
    return;
  TArray<FrameProc> procs(std::move(s_classRegistry));
  s_classRegistry = TArray<FrameProc>();
  for (u32 i = procs.Count(); i-- > 0;) {
    FrameMsgHeader hdr = {0, FRAME_MSG_CLASS_SHUTDOWN, nullptr, 0, 0, 0};
    procs[i](&hdr, nullptr, nullptr);
  }
}

u32 ClassRegistryCount() {
  return s_classRegistry.Count();
}

void BuildClasses(FrameRecord* frame, FrameProc proc, void* createParam, u32 parentId) {
  TArray<void*> createParams;
  void* param = createParam;
  u32 flags = 0;
  while (proc) {
    RegistryEnter(proc);
    frame->classes.Push(ClassEntry{proc, 0, flags});
    createParams.Push(param);
    FrameProc baseProc = nullptr;
    u32 baseFlags = 0;
    void* baseParam = param;
    FrameClassInfo info = {parentId, &frame->styles, param, &baseProc, &baseFlags, &baseParam};
    FrameMsgHeader hdr = {0, FRAME_MSG_GET_CLASS_INFO, nullptr, 0, 0, 0};
    proc(&hdr, &info, nullptr);
    ASSERTMSG(!(baseFlags & CLASS_FLAG_DISPATCHABLE), "!(baseFlags & CLASS_FLAG_DISPATCHABLE)");
    ASSERTMSG(baseProc != proc, "baseProc != proc");
    if (baseProc == proc)
      break;
    proc = baseProc;
    flags = baseFlags & ~CLASS_FLAG_DISPATCHABLE;
    param = baseParam;
  }
  u32 count = frame->classes.Count();
  for (u32 i = 0; i < count / 2; ++i) {
    std::swap(frame->classes[i], frame->classes[count - 1 - i]);
    std::swap(createParams[i], createParams[count - 1 - i]);
  }

  CreateHooks(frame);

  for (u32 i = 0; i < count; ++i) {
    ClassEntry& entry = frame->classes[i];
    FrameMsgHeader hdr = {frame->id, FRAME_MSG_CREATE, &entry.param, frame->styles, entry.flags, 0};
    entry.flags |= CLASS_FLAG_DISPATCHABLE;
    void* word = createParams[i];
    entry.proc(&hdr, &word, nullptr);
  }
}

void DestroyClasses(FrameRecord* frame) {
  for (u32 i = frame->classes.Count(); i-- > 0;) {
    ClassEntry& entry = frame->classes[i];
    if (!entry.proc)
      continue;
    FrameMsgHeader hdr = {frame->id,     FRAME_MSG_DESTROY, &entry.param,
                          frame->styles, entry.flags,       0};
    entry.proc(&hdr, nullptr, nullptr);
    frame->classes[i].flags &= ~CLASS_FLAG_DISPATCHABLE;
  }
  frame->classes.Free();
}

u32 Send(FrameRecord* frame, u32 msgId, void* msg, void* param) {
  ASSERTMSG(msgId != FRAME_MSG_CREATE, "msgId != FRAME_MSG_CREATE");
  ASSERTMSG(msgId != FRAME_MSG_DESTROY, "msgId != FRAME_MSG_DESTROY");
  for (u32 i = frame->classes.Count(); i-- > 0;) {
    const ClassEntry& entry = frame->classes[i];
    if (entry.proc && (entry.flags & CLASS_FLAG_DISPATCHABLE))
      return Call(frame, i, msgId, msg, param);
  }
  return 0;
}

}  // namespace IFrame

using namespace IFrame;

u32 FrameCallBaseProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  ASSERTMSG(hdr, "hdr");
  if (!hdr || !hdr->frameId || !IsLive(hdr->frameId))
    return 0;
  if (hdr->msgId == FRAME_MSG_CREATE || hdr->msgId == FRAME_MSG_DESTROY)
    return 0;
  FrameRecord* frame = FromId(hdr->frameId);
  if (hdr->reserved >= frame->classes.Count()) {
    ASSERTMSG(false, "hdr.reserved < frame->msg.m_classes.Count()");
    return 0;
  }
  for (u32 i = hdr->reserved; i-- > 0;) {
    ClassEntry& entry = frame->classes[i];
    if (!entry.proc)
      continue;
    FrameMsgHeader base = {hdr->frameId, hdr->msgId, &entry.param, hdr->styles, entry.flags, i};
    return entry.proc(&base, msg, param);
  }
  return 0;
}

u32 FrameBaseProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  if (hdr->msgId != FRAME_MSG_PAINT)
    return FrameCallBaseProc(hdr, msg, param);
  return BasePaint(hdr, static_cast<const FramePaintRecord*>(msg));
}

void FrameSetClass(u32 frameId, u32 index, FrameProc proc, u32 flags) {
  FrameRecord* frame = Checked(frameId);
  if (!frame)
    return;
  if (index >= frame->classes.Count()) {
    ASSERTMSG(false, "index < m_classes.Count()");
    return;
  }
  if (frame->classes[index].param) {
    ASSERTMSG(false, "!m_classes[index].param");
    return;
  }
  if (frame->classes[index].proc) {
    ClassEntry& old = frame->classes[index];
    FrameMsgHeader hdr = {frameId, FRAME_MSG_DESTROY, &old.param, frame->styles, old.flags, index};
    old.proc(&hdr, nullptr, nullptr);
    if (!IsLive(frameId))
      return;
  }
  frame->classes[index].proc = proc;
  frame->classes[index].flags = flags | CLASS_FLAG_DISPATCHABLE;
  if (!proc)
    return;
  RegistryEnter(proc);
  ClassEntry& entry = frame->classes[index];
  FrameMsgHeader hdr = {frameId, FRAME_MSG_CREATE, &entry.param, frame->styles, entry.flags, index};
  void* word = nullptr;
  proc(&hdr, &word, nullptr);
}

u32 FrameAddClass(u32 frameId, FrameProc proc, u32 flags) {
  FrameRecord* frame = Checked(frameId);
  if (!frame)
    return 0;
  u32 index = frame->classes.PushCount(ClassEntry{nullptr, 0, 0});
  FrameSetClass(frameId, index, proc, flags);
  return index;
}

void FrameRemoveClass(u32 frameId, u32 index) {
  FrameRecord* frame = Checked(frameId);
  if (!frame)
    return;
  if (!frame->classes.Count() || index != frame->classes.Count() - 1) {
    ASSERTMSG(false, "index == m_classes.Count() - 1");
    return;
  }
  frame->classes.Trim(index);
}

bool FrameHasClass(u32 frameId, FrameProc proc) {
  FrameRecord* frame = Checked(frameId);
  if (!frame)
    return false;
  for (const ClassEntry& entry : frame->classes) {
    if (entry.proc == proc)
      return true;
  }
  return false;
}

void FrameSetClassFlags(u32 frameId, FrameProc subclassFrameProc, u32 set, u32 clear) {
  FrameRecord* frame = Checked(frameId);
  ASSERTMSG(subclassFrameProc, "subclassFrameProc");
  ASSERTMSG(!(set & CLASS_FLAG_DISPATCHABLE), "!(set & CLASS_FLAG_DISPATCHABLE)");
  ASSERTMSG(!(clear & CLASS_FLAG_DISPATCHABLE), "!(clear & CLASS_FLAG_DISPATCHABLE)");
  if (!frame || !subclassFrameProc || ((set | clear) & CLASS_FLAG_DISPATCHABLE))
    return;
  for (ClassEntry& entry : frame->classes) {
    if (entry.proc == subclassFrameProc)
      entry.flags = set | (entry.flags & ~clear);
  }
}

u32 FrameSendMessage(u32 frameId, u32 msgId, void* msg, void* param) {
  if (msgId < FRAME_MSG_EX) {
    ASSERTMSG(false, "msgId >= FRAME_MSG_EX");
    return 0;
  }
  FrameRecord* frame = Checked(frameId);
  return frame ? Send(frame, msgId, msg, param) : 0;
}

u32 FrameSendTextMessage(u32 frameId, u32 msgId, const char16_t* text, u32 textStyle,
                         const float rect[4], u32 word1, u32 word2, u32 word3, unsigned_ptr data,
                         void* outList) {
  if (msgId < FRAME_MSG_EX) {
    ASSERTMSG(false, "msgId >= FRAME_MSG_EX");
    return 0;
  }
  if (!text) {
    ASSERTMSG(false, "text");
    return 0;
  }
  FrameRecord* frame = Checked(frameId);
  if (!frame)
    return 0;
  FrameTextLayoutRecord record = {text,  textStyle, {0, 0, 0, 0}, word1,
                                  word2, word3,     data,         outList};
  if (rect)
    std::memcpy(record.rect, rect, sizeof(record.rect));
  return Send(frame, msgId, &record, nullptr);
}

u32 FrameSendContentMessage(u32 frameId, u32 word1, u32 word2, const float rect[4], u32 layer,
                            void** outModel) {
  FrameRecord* frame = Checked(frameId);
  if (!frame)
    return 0;
  FramePaintRecord record = {word1, word2, {0, 0, 0, 0}, layer, outModel};
  if (rect)
    std::memcpy(record.rect, rect, sizeof(record.rect));
  return Send(frame, FRAME_MSG_PAINT, &record, nullptr);
}
